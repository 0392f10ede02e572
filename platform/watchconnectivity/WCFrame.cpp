/*
 * Turns WCFrame values into bytes and back for the watch link. encodeFrame writes a type byte and
 * then the fields that type uses, through Writer; decodeFrame reads them back through Reader,
 * which checks every length, flag and tag and throws WCFrameError on any malformed input,
 * including bytes left over at the end. Integers, reals and dates take eight bytes, most
 * significant first, while lengths and counts use seven-bit groups. Writer and Reader apply the
 * same nesting limit, WCFrame::maximumDepth, and both ends refuse bodies larger than
 * WCFrame::maximumSize.
 */
#include "platform/watchconnectivity/WCFrame.h"

#include <bit>
#include <string>

namespace WatchConnectivity {

using Foundation::Value;

namespace {

// The tag numbers are the wire format both ends read and write.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagFalse = 1,
    tagTrue = 2,
    tagInteger = 3,
    tagReal = 4,
    tagString = 5,
    tagData = 6,
    tagDate = 7,
    tagArray = 8,
    tagDictionary = 9,
};

// kindByte and decodeFrame map between these wire numbers and WCPayload::Kind.
enum Kind : std::uint8_t { kindMessage = 0, kindUserInfo = 1, kindContext = 2, kindFile = 3 };

class Writer {
public:
    std::vector<std::uint8_t> bytes;

    void byte(std::uint8_t b) { bytes.push_back(b); }
    // Most significant byte first: 258 becomes six zero bytes, then 01, then 02.
    void u64(std::uint64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8) byte(static_cast<std::uint8_t>(v >> shift));
    }
    // Lengths and counts: seven bits a byte, low bits first.
    void count(std::uint64_t v) {
        // For 300 (0x12C), the first byte is the low seven bits 0x2C with the high bit set, 0xAC,
        // then 300 >> 7 = 2 as 0x02. Reader rebuilds it as 0x2C + (2 << 7) = 300.
        while (v >= 0x80) {
            byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        byte(static_cast<std::uint8_t>(v));
    }
    void text(const std::string& s) {
        count(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void dictionary(const Foundation::Dictionary& d, int depth) {
        // The check sits on the dictionary itself, so the top-level body at depth 0 and each
        // dictionary nested through value are limited alike.
        if (depth > WCFrame::maximumDepth) throw WCFrameError("the payload is nested too deeply to send");
        count(d.size());
        for (const auto& [key, item] : d) {
            text(key);
            // Items stay at their dictionary's depth; only a nested container adds one.
            value(item, depth);
        }
    }
    void value(const Value& v, int depth) {
        switch (v.type()) {
            case Value::Type::null: byte(tagNull); break;
            // A boolean is carried by its tag alone, with no payload byte.
            case Value::Type::boolean: byte(*v.asBool() ? tagTrue : tagFalse); break;
            case Value::Type::integer:
                byte(tagInteger);
                // A negative integer keeps its two's-complement bits, which Reader casts back to
                // signed.
                u64(static_cast<std::uint64_t>(*v.asInteger()));
                break;
            case Value::Type::real:
                byte(tagReal);
                // Reals and dates are sent as their IEEE bit patterns, so they come back bit for
                // bit.
                u64(std::bit_cast<std::uint64_t>(*v.asNumber()));
                break;
            case Value::Type::string:
                byte(tagString);
                text(*v.asString());
                break;
            case Value::Type::data:
                byte(tagData);
                count(v.asData()->size());
                bytes.insert(bytes.end(), v.asData()->begin(), v.asData()->end());
                break;
            case Value::Type::date:
                byte(tagDate);
                u64(std::bit_cast<std::uint64_t>(v.asDate()->timeIntervalSince1970));
                break;
            case Value::Type::array:
                // A throw abandons the whole encoding, so no partial frame is ever returned.
                if (depth + 1 > WCFrame::maximumDepth) throw WCFrameError("the payload is nested too deeply to send");
                byte(tagArray);
                count(v.asArray()->size());
                for (const auto& item : *v.asArray()) value(item, depth + 1);
                break;
            case Value::Type::dictionary:
                byte(tagDictionary);
                dictionary(*v.asDictionary(), depth + 1);
                break;
        }
    }
};

// Reads from a borrowed span with a single cursor. Every read first checks the bytes left and
// fails with a message naming what was being read.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }
    std::size_t left() const { return bytes_.size() - at_; }

    std::uint8_t byte(const char* what) {
        if (atEnd()) fail(std::string("it ends inside ") + what);
        return bytes_[at_++];
    }
    std::uint64_t u64(const char* what) {
        if (left() < 8) fail(std::string("it ends inside ") + what);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | bytes_[at_++];
        return v;
    }
    // A count of items that each take at least one byte, so never more than the bytes left.
    std::size_t count(const char* what) {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            // Allows ten groups, at shifts 0 through 63; an eleventh continuation byte is refused.
            if (shift > 63) fail(std::string("the length of ") + what + " is too long");
            auto b = byte(what);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        // Because each item takes at least one byte, a count above the bytes left cannot be valid.
        // Rejecting it here keeps the string, data and array sizes below within the frame: a count
        // of 1000 with 10 bytes left fails.
        if (v > left()) fail(std::string("the length of ") + what + " runs past the frame");
        return static_cast<std::size_t>(v);
    }
    std::string text(const char* what) {
        auto n = count(what);
        // count has already shown that n bytes remain, so the copy stays inside the span.
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }
    Foundation::Dictionary dictionary(int depth) {
        if (depth > WCFrame::maximumDepth) fail("it nests deeper than " + std::to_string(WCFrame::maximumDepth));
        Foundation::Dictionary d;
        auto n = count("a dictionary");
        for (std::size_t i = 0; i < n; ++i) {
            auto key = text("a key");
            auto item = value(depth);
            // A repeated key fails the frame rather than silently replacing the earlier item.
            if (!d.emplace(std::move(key), std::move(item)).second) fail("a dictionary holds a key twice");
        }
        return d;
    }
    Value value(int depth) {
        switch (byte("a value")) {
            case tagNull: return Value(nullptr);
            case tagFalse: return Value(false);
            case tagTrue: return Value(true);
            // The eight bytes are read back as signed, reversing Writer's cast.
            case tagInteger: return Value(static_cast<std::int64_t>(u64("an integer")));
            case tagReal: return Value(std::bit_cast<double>(u64("a number")));
            case tagString: return Value(text("a text"));
            case tagData: {
                auto n = count("data");
                Foundation::Data data(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                      bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
                at_ += n;
                return Value(std::move(data));
            }
            case tagDate: return Value(Foundation::Date{std::bit_cast<double>(u64("a date"))});
            case tagArray: {
                if (depth + 1 > WCFrame::maximumDepth)
                    fail("it nests deeper than " + std::to_string(WCFrame::maximumDepth));
                auto n = count("an array");
                Foundation::Array array;
                // n is at most the bytes left, since each element takes at least its tag byte.
                array.reserve(n);
                for (std::size_t i = 0; i < n; ++i) array.push_back(value(depth + 1));
                return Value(std::move(array));
            }
            case tagDictionary: return Value(dictionary(depth + 1));
            default: fail("a value has an unknown type"); return {};
        }
    }

    // Static, so decodeFrame can fail before a Reader exists and from its own checks.
    [[noreturn]] static void fail(const std::string& why) { throw WCFrameError(why); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::uint8_t kindByte(WCPayload::Kind kind) {
    switch (kind) {
        case WCPayload::Kind::message: return kindMessage;
        case WCPayload::Kind::userInfo: return kindUserInfo;
        case WCPayload::Kind::applicationContext: return kindContext;
        case WCPayload::Kind::file: return kindFile;
    }
    // Reached only for a value outside the enumerators, which is then sent as a message.
    return kindMessage;
}

}  // namespace

// After the type byte: hello carries the device (0 phone, 1 watch) and the activation flag;
// sessionState carries the flag; payload carries id, kind, reply flag and body, plus URL text and
// optional metadata for a file; ack carries the id and an optional error code; reply carries the
// id and a dictionary.
std::vector<std::uint8_t> encodeFrame(const WCFrame& frame) {
    Writer w;
    w.byte(static_cast<std::uint8_t>(frame.type));
    switch (frame.type) {
        case WCFrame::Type::hello:
            w.byte(frame.device == WCDevice::phone ? 0 : 1);
            w.byte(frame.sessionActivated ? 1 : 0);
            break;
        case WCFrame::Type::sessionState: w.byte(frame.sessionActivated ? 1 : 0); break;
        case WCFrame::Type::payload: {
            const auto& p = frame.payload;
            w.u64(frame.id);
            w.byte(kindByte(p.kind));
            w.byte(p.expectsReply ? 1 : 0);
            w.dictionary(p.body, 0);
            if (p.kind == WCPayload::Kind::file) {
                // A file payload with no file sends an empty URL text and no metadata.
                w.text(p.file ? p.file->fileURL.absoluteString() : std::string());
                bool metadata = p.file && p.file->metadata;
                w.byte(metadata ? 1 : 0);
                if (metadata) w.dictionary(*p.file->metadata, 0);
            }
            break;
        }
        case WCFrame::Type::ack:
            w.u64(frame.id);
            w.byte(frame.error ? 1 : 0);
            if (frame.error) w.u64(static_cast<std::uint64_t>(*frame.error));
            break;
        case WCFrame::Type::reply:
            w.u64(frame.id);
            w.dictionary(frame.reply, 0);
            break;
    }
    // The limit applies to the encoded body, and decodeFrame refuses the same size on arrival.
    if (w.bytes.size() > WCFrame::maximumSize) throw WCFrameError("the payload is too large to send");
    return std::move(w.bytes);
}

// Fails on too few bytes, on a flag other than 0 or 1, on an unknown type, kind or device, and on
// any leftover bytes.
WCFrame decodeFrame(std::span<const std::uint8_t> body) {
    if (body.size() > WCFrame::maximumSize)
        Reader::fail("it is larger than " + std::to_string(WCFrame::maximumSize) + " bytes");
    Reader r(body);
    WCFrame frame;
    auto flag = [&](const char* what) {
        auto b = r.byte(what);
        if (b > 1) Reader::fail(std::string(what) + " is neither 0 nor 1");
        return b == 1;
    };
    auto type = r.byte("the frame type");
    switch (type) {
        case static_cast<std::uint8_t>(WCFrame::Type::hello): {
            frame.type = WCFrame::Type::hello;
            auto device = r.byte("the device");
            if (device > 1) Reader::fail("the device is neither phone nor watch");
            frame.device = device == 0 ? WCDevice::phone : WCDevice::watch;
            frame.sessionActivated = flag("the session state");
            break;
        }
        case static_cast<std::uint8_t>(WCFrame::Type::sessionState):
            frame.type = WCFrame::Type::sessionState;
            frame.sessionActivated = flag("the session state");
            break;
        case static_cast<std::uint8_t>(WCFrame::Type::payload): {
            frame.type = WCFrame::Type::payload;
            frame.id = r.u64("the payload's id");
            auto& p = frame.payload;
            switch (r.byte("the payload's kind")) {
                case kindMessage: p.kind = WCPayload::Kind::message; break;
                case kindUserInfo: p.kind = WCPayload::Kind::userInfo; break;
                case kindContext: p.kind = WCPayload::Kind::applicationContext; break;
                case kindFile: p.kind = WCPayload::Kind::file; break;
                default: Reader::fail("the payload's kind is unknown");
            }
            p.expectsReply = flag("the reply flag");
            // Only a message may carry the reply flag.
            if (p.expectsReply && p.kind != WCPayload::Kind::message) Reader::fail("only a message expects a reply");
            p.body = r.dictionary(0);
            if (p.kind == WCPayload::Kind::file) {
                auto text = r.text("the file's URL");
                auto url = Foundation::URL::parse(text);
                if (!url) Reader::fail("the file's URL \"" + text + "\" is no URL");
                WCSessionFile file{*url, std::nullopt};
                // Metadata stays absent unless its flag is 1.
                if (flag("the metadata flag")) file.metadata = r.dictionary(0);
                p.file = std::move(file);
            }
            break;
        }
        case static_cast<std::uint8_t>(WCFrame::Type::ack):
            frame.type = WCFrame::Type::ack;
            frame.id = r.u64("the acknowledged id");
            // Any eight-byte value becomes the code; WCError::descriptionFor gives the generic
            // text for codes not listed.
            if (flag("the error flag")) frame.error = static_cast<WCError::Code>(r.u64("the error code"));
            break;
        case static_cast<std::uint8_t>(WCFrame::Type::reply):
            frame.type = WCFrame::Type::reply;
            frame.id = r.u64("the replied id");
            frame.reply = r.dictionary(0);
            break;
        default: Reader::fail("its type " + std::to_string(type) + " is unknown");
    }
    // Bytes after the last field make the frame invalid, so each body holds exactly one frame.
    if (!r.atEnd()) Reader::fail(std::to_string(r.left()) + " bytes follow its end");
    return frame;
}

}  // namespace WatchConnectivity
