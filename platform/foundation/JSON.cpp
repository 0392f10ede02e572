/*
 * Reads JSON in two stages and writes it back out. checkedStorage validates the whole text once
 * (UTF-8, grammar, nesting depth) and keeps only byte offsets into it; everything after that reads
 * the checked text by position, with no bounds or grammar checks, trusting its shape. JSONNode and
 * the keyed and unkeyed containers are a shared storage reference plus such positions, and
 * decoding errors rebuild their coding path by walking down from the root only when thrown.
 * JSONDocument keeps its own copy of the text, while a borrowed document refers to the caller's
 * bytes. JSONSerialization converts between text and Value trees.
 */
#include "platform/foundation/JSON.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Text.h"

namespace Foundation {

namespace {
// The deepest nesting of arrays and objects the checker accepts. It also sizes the checker's stack
// of open containers and bounds toValue's recursion over checked text.
constexpr std::size_t kMaxDepth = 512;
// The one message that every dataCorrupted error from this file carries.
constexpr const char* kNotValidJSON = "The given data was not valid JSON.";

// Only JSON's four whitespace bytes count: a form feed or vertical tab is not space.
bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Returns text.size() when only spaces remain, and leaves i as it is when it already lies past the
// end, npos included.
std::size_t skipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && isSpace(text[i])) ++i;
    return i;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bytes that end a run of plain string content: the quote, the backslash and the control characters.
constexpr std::array<bool, 256> kStringSpecial = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

// The cast maps bytes 0x80 and above to indexes 128 to 255 instead of negative ones.
bool stringSpecial(char c) {
    return kStringSpecial[static_cast<unsigned char>(c)];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Multiplying a byte by this repeats it in all eight lanes: kOnes * '"' has the quote in each
// byte.
constexpr std::uint64_t kOnes = 0x0101010101010101;

// The top bit of each byte of the word that is below n (n at most 0x80); a byte above a flagged one may be
// flagged wrongly, the lowest flagged byte never is.
constexpr std::uint64_t hasByteBelow(std::uint64_t word, std::uint64_t n) {
    // Subtracting n from every lane borrows into the top bit of lanes below n, and masking with
    // ~word drops lanes whose top bit was already set, so bytes 0x80 and up never match. With n =
    // 0x20, a lane holding 0x0A gives 0xEA and is flagged, while a lane holding 0x41 gives 0x21
    // and is not.
    return (word - kOnes * n) & ~word & (kOnes * 0x80);
}

// The index of the lowest flagged byte, which comes first in the text when words are loaded little-endian.
static_assert(std::endian::native == std::endian::little);
std::size_t firstFlaggedByte(std::uint64_t flags) {
    // Callers pass non-zero flags; bit 23 set gives byte 2.
    return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
}

// The code unit of the four hex digits at i, or -1.
long hex4(std::string_view text, std::size_t i) {
    // Four digits must fit before the end: "00e9" gives 0xE9, while "00g9" or a short tail gives
    // -1.
    if (i + 4 > text.size()) return -1;
    long unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int digit = hexValue(text[i + k]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// ---- checking the whole text once

// The end of the string whose opening quote is at i, or npos when it is not a valid string: escapes known,
// a \u high surrogate followed by a low one, no control character.
std::size_t checkedStringEnd(std::string_view text, std::size_t i) {
    constexpr auto npos = std::string_view::npos;
    for (++i;;) {
        // Eight bytes at a time while none of them is a quote, a backslash or a control character.
        for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
            // memcpy loads the eight bytes at any alignment.
            std::memcpy(&word, text.data() + i, 8);
            // XOR zeroes the lanes equal to the quote or the backslash, so "below 1" finds exactly
            // those; lanes below 0x20 are the control characters.
            auto found = hasByteBelow(word, 0x20) | hasByteBelow(word ^ (kOnes * '"'), 1) |
                         hasByteBelow(word ^ (kOnes * '\\'), 1);
            if (found) {
                // Only the lowest flag is trusted, and the byte-by-byte scan below resumes from
                // it.
                i += firstFlaggedByte(found);
                break;
            }
        }
        while (i < text.size() && !stringSpecial(text[i])) ++i;
        // The text ended inside the string.
        if (i >= text.size()) return npos;
        char c = text[i];
        if (c == '"') return i + 1;
        // Fails on a control character, or on a backslash as the last byte.
        if (c != '\\' || i + 1 >= text.size()) return npos;
        char escape = text[i + 1];
        if (escape == 'u') {
            long unit = hex4(text, i + 2);
            if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return npos;
            i += 6;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 >= text.size() || text[i] != '\\' || text[i + 1] != 'u') return npos;
                long low = hex4(text, i + 2);
                if (low < 0xDC00 || low > 0xDFFF) return npos;
                i += 6;
            }
        } else if (escape != '\0' && std::strchr("\"\\/bfnrt", escape)) {
            // One of the eight single-letter escapes. The separate '\0' test is needed because
            // strchr finds its own set's terminator when asked for a NUL.
            i += 2;
        } else {
            return npos;
        }
    }
}

// The end of the number at i in JSON's grammar (no range check), or npos.
std::size_t checkedNumberEnd(std::string_view text, std::size_t i) {
    constexpr auto npos = std::string_view::npos;
    // Advances i over a run of digits and tells whether there was at least one.
    auto digits = [&] {
        auto start = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    // A leading zero is a whole integer part: in "01" the number ends after the 0, and the stray 1
    // later fails the caller.
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (!digits())
        return npos;
    if (i < text.size() && text[i] == '.') {
        ++i;
        // A point needs digits after it, so "1." fails.
        if (!digits()) return npos;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        // An exponent takes an optional sign and needs digits: "1e+5" passes and "1e" fails;
        // "-0.5e3" ends 6 bytes from its start.
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return npos;
    }
    return i;
}

// The end of the scalar at i, or npos when none starts there.
std::size_t checkedScalarEnd(std::string_view text, std::size_t i) {
    constexpr auto npos = std::string_view::npos;
    auto literal = [&](std::string_view word) {
        // substr stops at the end of the text, so a cut-off "tru" fails the comparison.
        return text.substr(i, word.size()) == word ? i + word.size() : npos;
    };
    // Callers pass an i inside the text. Any other first byte goes to the number check, which
    // fails for anything but '-' or a digit.
    switch (text[i]) {
        case '"':
            return checkedStringEnd(text, i);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return checkedNumberEnd(text, i);
    }
}

// Whether the text is one JSON value with only whitespace around it, nested at most kMaxDepth levels deep.
// Numbers are checked for their grammar only: their range matters when they are read.
bool wellFormed(std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    // Indexed by depth, so the check needs no recursion however deeply the containers nest.
    std::array<bool, kMaxDepth> inObject{};  // per open container: an object (or an array)
    std::size_t depth = 0;
    // After an object's opening brace or a comma inside it: the key, the colon, and where the value starts.
    auto member = [&](std::size_t i) {
        if (i >= text.size() || text[i] != '"') return npos;
        // An invalid key yields npos, which skipSpace passes through and the test below then
        // rejects.
        i = skipSpace(text, checkedStringEnd(text, i));
        if (i >= text.size() || text[i] != ':') return npos;
        return skipSpace(text, i + 1);
    };
    // Leading whitespace is allowed; an empty or all-space text fails at the next check.
    std::size_t i = skipSpace(text, 0);
    for (;;) {
        // A value starts at i.
        if (i >= text.size()) return false;
        if (text[i] == '{' || text[i] == '[') {
            // Opening a 513th nested container fails the text.
            if (depth == kMaxDepth) return false;
            bool object = text[i] == '{';
            i = skipSpace(text, i + 1);
            if (i < text.size() && text[i] == (object ? '}' : ']')) {
                // An empty container needs no stack entry.
                ++i;  // empty: a value that has ended
            } else {
                inObject[depth++] = object;
                // For an object, the key and colon are consumed here, so i is at the member's
                // value; for an array, i is already at the first element.
                if (object && (i = member(i)) == npos) return false;
                continue;
            }
        } else if ((i = checkedScalarEnd(text, i)) == npos) {
            return false;
        }
        // A value ended at i: close what ends here, then a comma leads to the next value.
        for (;;) {
            i = skipSpace(text, i);
            // At top level only trailing whitespace may follow, so "1 2" fails.
            if (depth == 0) return i == text.size();
            if (i >= text.size()) return false;
            bool object = inObject[depth - 1];
            if (text[i] == (object ? '}' : ']')) {
                --depth;
                ++i;
            } else if (text[i] == ',') {
                // A value must follow the comma, so the trailing comma in "[1,]" fails when ']'
                // reaches the number check.
                i = skipSpace(text, i + 1);
                if (object && (i = member(i)) == npos) return false;
                break;
            } else {
                return false;
            }
        }
    }
}

// ---- reading a checked text

// The end of the string whose opening quote is at i.
std::size_t stringEnd(std::string_view text, std::size_t i) {
    // Relies on the text being checked: the closing quote exists, so the scan needs no bounds
    // test.
    for (++i;;) {
        for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
            std::memcpy(&word, text.data() + i, 8);
            // Control characters are already ruled out, so only the quote and the backslash are
            // searched for.
            auto found = hasByteBelow(word ^ (kOnes * '"'), 1) | hasByteBelow(word ^ (kOnes * '\\'), 1);
            if (found) {
                i += firstFlaggedByte(found);
                break;
            }
        }
        while (text[i] != '"' && text[i] != '\\') ++i;
        if (text[i] == '"') return i + 1;
        i += 2;  // past the escaped character
    }
}

// Where a skip over an array or object stops: quotes and brackets.
constexpr std::array<bool, 256> kContainerSpecial = [] {
    std::array<bool, 256> table{};
    // Brackets and braces of both kinds, plus the quote, so that strings can be skipped whole.
    for (char c : {'"', '{', '}', '[', ']'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isNumberCharacter(char c) {
    // Looser than the grammar, which the checked text already satisfies.
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Returns the offset just past the value at i, found without validation because the text is
// checked.
std::size_t valueEnd(std::string_view text, std::size_t i) {
    switch (text[i]) {
        case '"':
            return stringEnd(text, i);
        case '{':
        case '[': {
            // One counter serves both bracket kinds because checked text nests them properly. For
            // example, [{"a":"]"}] ends after its last ], since the quoted ] is skipped with its
            // string.
            std::size_t depth = 0;
            for (;; ++i) {
                while (!kContainerSpecial[static_cast<unsigned char>(text[i])]) ++i;
                char c = text[i];
                if (c == '"') {
                    // Minus one because the loop's ++i moves past the closing quote.
                    i = stringEnd(text, i) - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0) return i + 1;
                }
            }
        }
        case 't':
        case 'n':
            // true and null are four bytes long, false five.
            return i + 4;
        case 'f':
            return i + 5;
        default:
            while (i < text.size() && isNumberCharacter(text[i])) ++i;
            return i;
    }
}

// The contents of the string at i, its escapes resolved.
std::string stringValue(std::string_view text, std::size_t i) {
    // raw is the content between the quotes.
    auto raw = text.substr(i + 1, stringEnd(text, i) - i - 2);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t k = 0; k < raw.size();) {
        auto plain = raw.find('\\', k);
        // Copies the plain run up to the next backslash, or the rest of the string when there is
        // none.
        out.append(raw.substr(k, plain - k));
        if (plain == std::string_view::npos) break;
        char escape = raw[plain + 1];
        k = plain + 2;
        switch (escape) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // k is past the 'u', and the four hex digits are consumed next.
                auto code = static_cast<std::uint32_t>(hex4(raw, k));
                k += 4;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint32_t>(hex4(raw, k + 2)) - 0xDC00);
                    k += 6;
                }
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xF0 | (code >> 18));
                    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default:  // " \ /
                out += escape;
        }
    }
    return out;
}

// Whether the key whose opening quote is at i reads as `key`.
bool keyEquals(std::string_view text, std::size_t i, std::string_view key) {
    auto close = stringEnd(text, i) - 1;
    auto raw = text.substr(i + 1, close - i - 1);
    if (raw.find('\\') == std::string_view::npos) return raw == key;
    return stringValue(text, i) == key;
}

// Walks the members of the object at `object`: visit(key, value) for each until it returns true; gives the
// value's position then, or 0.
template <typename Visit>
std::size_t findMember(std::string_view text, std::size_t object, Visit visit) {
    // object may be any offset whose next non-space byte starts a member or closes the object;
    // find passes a comma here.
    auto i = skipSpace(text, object + 1);
    if (text[i] == '}') return 0;
    for (;;) {
        auto key = i;
        // Moves past the key, the spaces, the colon and the spaces again, to reach the value.
        auto value = skipSpace(text, skipSpace(text, stringEnd(text, key)) + 1);
        if (visit(key, value)) return value;
        i = skipSpace(text, valueEnd(text, value));
        // Anything but a comma here is the closing brace. Position 0 can mean "none" because no
        // member value can start at offset 0.
        if (text[i] != ',') return 0;
        i = skipSpace(text, i + 1);
    }
}

// The element after the one at `element` of an array, or 0.
std::size_t nextElement(std::string_view text, std::size_t element) {
    auto i = skipSpace(text, valueEnd(text, element));
    return text[i] == ',' ? skipSpace(text, i + 1) : 0;
}

std::size_t firstElement(std::string_view text, std::size_t array) {
    auto i = skipSpace(text, array + 1);
    // Returns 0 for an empty array, which cannot clash with a real element, since the array's
    // bracket comes first.
    return text[i] == ']' ? 0 : i;
}

// A number literal's value, or nullopt when it lies out of a double's range: infinite, or rounded to zero
// from non-zero digits.
std::optional<double> doubleValue(std::string_view literal) {
    double value = 0;
    auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    (void)end;
    // An error from from_chars, or an infinite result, counts as out of range.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    if (value == 0) {
        auto mantissa = literal.substr(0, literal.find_first_of("eE"));
        // A zero read from a mantissa with a non-zero digit means underflow: 1e-400 is rejected,
        // while 0e999 and -0.0 stay zero.
        if (mantissa.find_first_of("123456789") != std::string_view::npos) return std::nullopt;
    }
    return value;
}
}  // namespace

// A checked text, in place or in a copy of its own.
class detail::JSONStorage : public detail::JSONStorageCount {
  public:
    std::string_view text;  // without a byte order mark
    std::string copy;       // the text, when the document keeps it
    std::size_t root = 0;   // where the top-level value starts

    // The copy holds the same bytes at the same offsets, so positions already handed out stay
    // valid after the switch.
    void keepCopy() {
        copy.assign(text);
        text = copy;
    }
    std::vector<std::string> pathTo(std::size_t target) const;
};

namespace detail {

JSONStorageRef::JSONStorageRef(JSONStorage* adopted) noexcept : count_(adopted) {}

JSONStorage* JSONStorageRef::get() const noexcept {
    return static_cast<JSONStorage*>(count_);
}

// Deletes through the JSONStorage type, so the kept copy is freed along with it.
void JSONStorageRef::destroy() noexcept {
    delete static_cast<JSONStorage*>(count_);
}

std::vector<std::string> JSONStorage::pathTo(std::size_t target) const {
    std::vector<std::string> path;
    // A value contains target when target lies in the half-open span from the value's start to its
    // end.
    auto contains = [&](std::size_t value) { return value <= target && target < valueEnd(text, value); };
    // Descends one level per step, to the member or element whose span holds target. In
    // {"best":{"endLocal":5}} the 5 gives ["best", "endLocal"], and in [1,2,3] the 3 gives ["Index
    // 2"].
    for (auto at = root; at != target;) {
        std::size_t next = 0;
        if (text[at] == '{') {
            next = findMember(text, at, [&](std::size_t key, std::size_t value) {
                if (!contains(value)) return false;
                path.push_back(stringValue(text, key));
                return true;
            });
        } else if (text[at] == '[') {
            std::size_t index = 0;
            for (auto item = firstElement(text, at); item; item = nextElement(text, item), ++index) {
                if (contains(item)) {
                    path.push_back("Index " + std::to_string(index));
                    next = item;
                    break;
                }
            }
        }
        if (!next) break;  // not a position of this document
        at = next;
    }
    return path;
}

}  // namespace detail

namespace {
using detail::JSONStorage;
using detail::JSONStorageRef;

// Checks the text (invalid UTF-8 anywhere fails it as a whole) and refers to it where it lies.
JSONStorageRef checkedStorage(std::string_view bytes) {
    // Drops a leading byte order mark before checking; offsets are measured in the text without
    // it.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Invalid UTF-8 fails the text before its grammar is looked at.
    if (!isValidUTF8(bytes) || !wellFormed(bytes))
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, kNotValidJSON);
    JSONStorageRef storage(new JSONStorage());
    // No copy is made here: text points at the caller's bytes, which must outlive the storage
    // unless keepCopy is called.
    storage.get()->text = bytes;
    storage.get()->root = skipSpace(bytes, 0);
    return storage;
}

const char* describe(char first) {
    // Checked text lets the first byte name the type; anything else is a number.
    switch (first) {
        case '[':
            return "an array";
        case '{':
            return "a dictionary";
        case '"':
            return "a string";
        case 't':
        case 'f':
            return "a boolean";
        case 'n':
            return "null";
        default:
            return "a number";
    }
}

// The errors find their coding path in the document only when thrown.
[[noreturn]] void throwCorrupted(const JSONStorage& storage, std::size_t at) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, storage.pathTo(at), kNotValidJSON);
}

[[noreturn]] void throwMismatch(const JSONStorage& storage, std::size_t at, std::string_view expected) {
    // Produces messages such as "Expected to decode String but found a number instead."
    throw DecodingError(DecodingError::Kind::typeMismatch, storage.pathTo(at),
                        "Expected to decode " + std::string(expected) + " but found " +
                            describe(storage.text[at]) + " instead.");
}

[[noreturn]] void throwNull(const JSONStorage* storage, std::size_t at, std::string_view expected) {
    // A node without storage has no document to walk, so its path is empty.
    throw DecodingError(DecodingError::Kind::valueNotFound,
                        storage ? storage->pathTo(at) : std::vector<std::string>{},
                        "Expected " + std::string(expected) + " value but found null instead.");
}

bool isNull(const JSONStorage* storage, std::size_t at) {
    // A node without storage reads as null.
    return !storage || storage->text[at] == 'n';
}

bool isNumber(char first) {
    return first == '-' || isDigit(first);
}

std::string decodeString(const JSONStorage* storage, std::size_t at) {
    // null is tested before the type, so a null gives valueNotFound rather than typeMismatch.
    if (isNull(storage, at)) throwNull(storage, at, "String");
    if (storage->text[at] != '"') throwMismatch(*storage, at, "String");
    return stringValue(storage->text, at);
}

double decodeDouble(const JSONStorage* storage, std::size_t at) {
    if (isNull(storage, at)) throwNull(storage, at, "Double");
    const auto& text = storage->text;
    if (!isNumber(text[at])) throwMismatch(*storage, at, "Double");
    // Integers decode as doubles too; a literal beyond a double's range, like 1e400, is
    // dataCorrupted at its path.
    auto value = doubleValue(text.substr(at, valueEnd(text, at) - at));
    if (!value) throwCorrupted(*storage, at);
    return *value;
}

void checkObject(const JSONStorage* storage, std::size_t at) {
    if (isNull(storage, at)) throwNull(storage, at, "Dictionary<String, Any>");
    if (storage->text[at] != '{') throwMismatch(*storage, at, "Dictionary<String, Any>");
}

bool decodeBool(const JSONStorage* storage, std::size_t at) {
    if (isNull(storage, at)) throwNull(storage, at, "Bool");
    switch (storage->text[at]) {
        case 't':
            return true;
        case 'f':
            return false;
        default:
            // throwMismatch does not return, so no value is needed after the switch.
            throwMismatch(*storage, at, "Bool");
    }
}
}  // namespace

// ---- JSONNode

bool JSONNode::isNull() const {
    return Foundation::isNull(storage_.get(), position_);
}

KeyedDecodingContainer JSONNode::keyedContainer() const& {
    // Copies the node and hands the copy to the rvalue overload, which leaves this node intact.
    return JSONNode(*this).keyedContainer();
}

KeyedDecodingContainer JSONNode::keyedContainer() && {
    // Throws before the container is built when the value is null or not an object.
    checkObject(storage_.get(), position_);
    KeyedDecodingContainer container;
    container.point(std::move(*this));
    return container;
}

UnkeyedDecodingContainer JSONNode::unkeyedContainer() const {
    const auto* storage = storage_.get();
    if (Foundation::isNull(storage, position_)) throwNull(storage, position_, "Array<Any>");
    if (storage->text[position_] != '[') throwMismatch(*storage, position_, "Array<Any>");
    UnkeyedDecodingContainer container;
    container.node_ = *this;
    return container;
}

std::string JSONNode::decodeString() const {
    return Foundation::decodeString(storage_.get(), position_);
}

double JSONNode::decodeDouble() const {
    return Foundation::decodeDouble(storage_.get(), position_);
}

bool JSONNode::decodeBool() const {
    return Foundation::decodeBool(storage_.get(), position_);
}

std::vector<std::string> JSONNode::codingPath() const {
    if (!storage_.get()) return {};
    return storage_.get()->pathTo(position_);
}

// ---- KeyedDecodingContainer

void KeyedDecodingContainer::point(JSONNode node) {
    node_ = std::move(node);
    // Resets the index, so a container pointed at a new object keeps nothing from the last one.
    indexed_ = unindexed_ = end_ = 0;
    const auto& text = node_.storage_.get()->text;
    auto key = skipSpace(text, node_.position_ + 1);
    if (text[key] == '}') {
        end_ = key + 1;
        return;
    }
    for (;;) {
        auto keyEnd = stringEnd(text, key);
        auto value = skipSpace(text, skipSpace(text, keyEnd) + 1);
        auto raw = text.substr(key + 1, keyEnd - key - 2);
        // Records the key's quote offset, its raw length, the value's offset, and whether the key
        // must be decoded before comparing.
        members_[indexed_++] = {key, raw.size(), value, raw.find('\\') != raw.npos};
        // Indexing stops after kIndexedMembers members, or at a member whose value is an array or
        // object. That value is recorded in unindexed_, so find can resume after it and the
        // container is not scanned now.
        if (indexed_ == kIndexedMembers || text[value] == '{' || text[value] == '[') {
            unindexed_ = value;
            return;
        }
        auto after = skipSpace(text, valueEnd(text, value));
        if (text[after] != ',') {
            // All members are indexed: end_ lies just past the closing brace, which lets
            // UnkeyedDecodingContainer::next skip the object without rescanning it.
            end_ = after + 1;
            return;
        }
        key = skipSpace(text, after + 1);
    }
}

std::size_t KeyedDecodingContainer::find(std::string_view key) const {
    const auto* storage = node_.storage_.get();
    if (!storage) return 0;
    const auto& text = storage->text;
    // The first member with the key: a later duplicate never counts.
    for (std::size_t m = 0; m < indexed_; ++m) {
        const auto& member = members_[m];
        // Escaped keys are decoded before comparing; plain ones compare their raw bytes.
        if (member.keyEscaped ? stringValue(text, member.key) == key
                              : text.substr(member.key + 1, member.keyLength) == key)
            return member.value;
    }
    // With no unindexed members, every member was indexed, so the key is absent.
    if (!unindexed_) return 0;
    // The members after the indexed ones; findMember starts after an opening brace, which the comma before
    // them stands for.
    auto comma = skipSpace(text, valueEnd(text, unindexed_));
    // A closing brace after the recorded value leaves nothing more to search.
    if (text[comma] != ',') return 0;
    return findMember(text, comma, [&](std::size_t at, std::size_t) { return keyEquals(text, at, key); });
}

std::size_t KeyedDecodingContainer::require(std::string_view key) const {
    if (auto at = find(key)) return at;
    auto path = codingPath();
    path.emplace_back(key);
    // For example, a missing "endLocal" in the container at ["best"] reports the path ["best",
    // "endLocal"].
    throw DecodingError(DecodingError::Kind::keyNotFound, std::move(path),
                        "No value associated with key \"" + std::string(key) + "\".");
}

KeyedDecodingContainer KeyedDecodingContainer::nested(std::size_t position) const {
    JSONNode node;
    node.storage_ = node_.storage_;
    node.position_ = position;
    return std::move(node).keyedContainer();
}

bool KeyedDecodingContainer::contains(std::string_view key) const {
    // True as well for a key whose value is null.
    return find(key) != 0;
}

std::size_t KeyedDecodingContainer::present(std::string_view key) const {
    auto at = find(key);
    // A key present with a null value counts as absent.
    return at && !Foundation::isNull(node_.storage_.get(), at) ? at : 0;
}

bool KeyedDecodingContainer::decodeNil(std::string_view key) const {
    // True when the key is missing or its value is null.
    return present(key) == 0;
}

std::string KeyedDecodingContainer::decodeString(std::string_view key) const {
    // A missing key throws keyNotFound, a null value valueNotFound, and a wrong type typeMismatch.
    return Foundation::decodeString(node_.storage_.get(), require(key));
}

double KeyedDecodingContainer::decodeDouble(std::string_view key) const {
    return Foundation::decodeDouble(node_.storage_.get(), require(key));
}

bool KeyedDecodingContainer::decodeBool(std::string_view key) const {
    return Foundation::decodeBool(node_.storage_.get(), require(key));
}

std::optional<std::string> KeyedDecodingContainer::decodeStringIfPresent(std::string_view key) const {
    // Missing or null gives nullopt; a value of the wrong type still throws.
    auto at = present(key);
    if (!at) return std::nullopt;
    return Foundation::decodeString(node_.storage_.get(), at);
}

std::optional<double> KeyedDecodingContainer::decodeDoubleIfPresent(std::string_view key) const {
    auto at = present(key);
    if (!at) return std::nullopt;
    return Foundation::decodeDouble(node_.storage_.get(), at);
}

std::optional<bool> KeyedDecodingContainer::decodeBoolIfPresent(std::string_view key) const {
    auto at = present(key);
    if (!at) return std::nullopt;
    return Foundation::decodeBool(node_.storage_.get(), at);
}

KeyedDecodingContainer KeyedDecodingContainer::nestedContainer(std::string_view key) const {
    return nested(require(key));
}

std::optional<KeyedDecodingContainer> KeyedDecodingContainer::nestedContainerIfPresent(
    std::string_view key) const {
    auto at = present(key);
    if (!at) return std::nullopt;
    return nested(at);
}

UnkeyedDecodingContainer KeyedDecodingContainer::nestedUnkeyedContainer(std::string_view key) const {
    JSONNode node;
    node.storage_ = node_.storage_;
    node.position_ = require(key);
    return node.unkeyedContainer();
}

// ---- UnkeyedDecodingContainer

std::size_t UnkeyedDecodingContainer::first() const {
    const auto* storage = node_.storage_.get();
    // A node without storage decodes as an empty array.
    return storage ? firstElement(storage->text, node_.position_) : 0;
}

std::size_t UnkeyedDecodingContainer::next(std::size_t position) const {
    return nextElement(node_.storage_.get()->text, position);
}

std::size_t UnkeyedDecodingContainer::next(const KeyedDecodingContainer& element) const {
    // With end_ set, the element's object was fully indexed, so the scan starts just past its
    // closing brace; otherwise it skips the element from its start.
    if (!element.end_) return next(element.node_.position_);
    const auto& text = node_.storage_.get()->text;
    auto i = skipSpace(text, element.end_);
    return text[i] == ',' ? skipSpace(text, i + 1) : 0;
}

std::size_t UnkeyedDecodingContainer::count() const {
    std::size_t count = 0;
    // Walks the array from its first element on every call.
    for (auto at = first(); at; at = next(at)) ++count;
    return count;
}

JSONNode UnkeyedDecodingContainer::at(std::size_t index) const {
    auto position = first();
    // Walks from the first element, so reaching index n takes n steps.
    for (std::size_t i = 0; i < index && position; ++i) position = next(position);
    if (!position) {
        auto path = node_.codingPath();
        path.push_back("Index " + std::to_string(index));
        // Past the end, the path names the index asked for, e.g. "Index 3" in a three-element
        // array.
        throw DecodingError(DecodingError::Kind::valueNotFound, std::move(path),
                            "Unkeyed container is at end.");
    }
    JSONNode node;
    node.storage_ = node_.storage_;
    node.position_ = position;
    return node;
}

void UnkeyedDecodingContainer::point(KeyedDecodingContainer& container, std::size_t position) const {
    checkObject(node_.storage_.get(), position);
    JSONNode node;
    // Takes the container's own storage reference when it holds one, and otherwise shares this
    // container's.
    node.storage_ = container.node_.storage_.get() ? std::move(container.node_.storage_) : node_.storage_;
    node.position_ = position;
    container.point(std::move(node));
}

// ---- JSONDocument

JSONDocument JSONDocument::parse(std::string_view bytes) {
    JSONDocument document;
    auto storage = checkedStorage(bytes);
    // The document keeps its own copy, so the caller's bytes may go away after parse returns.
    storage.get()->keepCopy();
    document.root_.position_ = storage.get()->root;
    document.root_.storage_ = std::move(storage);
    return document;
}

detail::BorrowedJSONDocument::BorrowedJSONDocument(std::string_view bytes) : storage_(checkedStorage(bytes)) {}

detail::BorrowedJSONDocument::~BorrowedJSONDocument() {
    auto* storage = storage_.get();
    // Another holder still refers to the storage, so its text is copied before the borrowed
    // caller's bytes can go away.
    if (storage->references.load(std::memory_order_acquire) != 1) storage->keepCopy();
}

KeyedDecodingContainer detail::BorrowedJSONDocument::rootObject() const {
    JSONNode root;
    root.storage_ = storage_;
    root.position_ = storage_.get()->root;
    // The root must be an object; anything else throws, as keyedContainer does.
    return std::move(root).keyedContainer();
}

// ---- JSONSerialization

namespace {
Value toValue(const JSONStorage& storage, std::size_t at) {
    const auto& text = storage.text;
    switch (text[at]) {
        case 't':
            return Value(true);
        case 'f':
            return Value(false);
        case 'n':
            return Value();
        case '"':
            return Value(stringValue(text, at));
        case '[': {
            Array array;
            for (auto item = firstElement(text, at); item; item = nextElement(text, item))
                array.push_back(toValue(storage, item));
            return Value(std::move(array));
        }
        case '{': {
            Dictionary dictionary;
            findMember(text, at, [&](std::size_t key, std::size_t value) {
                auto name = stringValue(text, key);
                // The first of duplicates stays.
                if (!dictionary.contains(name)) dictionary.emplace(std::move(name), toValue(storage, value));
                // Returning false keeps findMember walking through every member.
                return false;
            });
            return Value(std::move(dictionary));
        }
        default: {
            auto literal = text.substr(at, valueEnd(text, at) - at);
            // An integer has no negative zero; a real keeps the sign.
            if (literal.find_first_of(".eE") == std::string_view::npos && literal != "-0") {
                std::int64_t integer = 0;
                // An integer too big for int64, such as 9223372036854775808, falls through to a
                // double.
                if (std::from_chars(literal.data(), literal.data() + literal.size(), integer).ec == std::errc())
                    return Value(integer);
            }
            auto value = doubleValue(literal);
            // Out-of-range reals fail with no coding path.
            if (!value) throw DecodingError(DecodingError::Kind::dataCorrupted, {}, kNotValidJSON);
            return Value(*value);
        }
    }
}

void appendNumber(std::string& out, double value) {
    // NaN and infinities have no JSON form and are written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    // to_chars gives the shortest text that reads back to the same double: 0.1 writes "0.1", and
    // 2.0 writes "2", which toValue reads back as an integer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void write(std::string& out, const Value& value, bool pretty, int depth) {
    auto newline = [&](int level) {
        if (!pretty) return;
        out += '\n';
        // Pretty output indents two spaces per level.
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    switch (value.type()) {
        case Value::Type::null:
            out += "null";
            break;
        case Value::Type::boolean:
            out += *value.asBool() ? "true" : "false";
            break;
        case Value::Type::integer:
            out += std::to_string(*value.asInteger());
            break;
        case Value::Type::real:
            appendNumber(out, *value.asNumber());
            break;
        case Value::Type::string:
            appendQuoted(out, *value.asString());
            break;
        case Value::Type::data:
            // Data is written as a base64 string and a Date as its seconds since 1970, so neither
            // reads back as its own type.
            appendQuoted(out, base64Encoded(*value.asData()));
            break;
        case Value::Type::date:
            appendNumber(out, value.asDate()->timeIntervalSince1970);
            break;
        case Value::Type::array: {
            const auto& array = *value.asArray();
            out += '[';
            for (std::size_t i = 0; i < array.size(); ++i) {
                if (i > 0) out += ',';
                newline(depth + 1);
                write(out, array[i], pretty, depth + 1);
            }
            // Empty arrays and objects print as [] and {}, with no line break inside.
            if (!array.empty()) newline(depth);
            out += ']';
            break;
        }
        case Value::Type::dictionary: {
            const auto& dictionary = *value.asDictionary();
            out += '{';
            bool first = true;
            auto entry = [&](const std::string& key, const Value& item) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                appendQuoted(out, key);
                // Pretty output puts spaces around the colon, as in "key" : value.
                out += pretty ? " : " : ":";
                write(out, item, pretty, depth + 1);
            };
            // Keys follow their recorded order when the Value has one, and otherwise the
            // dictionary's own iteration order.
            if (value.hasKeyOrder()) {
                for (const auto* e : value.entriesInOrder()) entry(e->first, e->second);
            } else {
                for (const auto& [key, item] : dictionary) entry(key, item);
            }
            if (!dictionary.empty()) newline(depth);
            out += '}';
            break;
        }
    }
}
}  // namespace

Value JSONSerialization::jsonObject(std::string_view bytes) {
    auto storage = checkedStorage(bytes);
    // No copy is kept: the Value tree holds its own strings, and the storage is dropped on return.
    return toValue(*storage.get(), storage.get()->root);
}

std::string JSONSerialization::data(const Value& value, bool prettyPrinted) {
    std::string out;
    write(out, value, prettyPrinted, 0);
    return out;
}

std::string jsonQuoted(std::string_view text) {
    std::string out;
    appendQuoted(out, text);
    return out;
}

}  // namespace Foundation
