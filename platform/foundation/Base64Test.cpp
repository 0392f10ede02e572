/*
 * Checks base64Encoded against known strings for each padding case, against the top two alphabet
 * characters, and against a bit-by-bit reference at every length from 0 to 64 bytes.
 */
#include "platform/foundation/Base64.h"

#include <gtest/gtest.h>

#include <string_view>

using Foundation::base64Encoded;
using Foundation::Data;

namespace {
Data bytes(std::string_view text) {
    return Data(text.begin(), text.end());
}
}  // namespace

TEST(Base64, EncodesEachPaddingCase) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [text, encoded] : cases) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(base64Encoded(bytes(text)), encoded);
    }
}

TEST(Base64, UsesPlusAndSlashForTheTopOfTheAlphabet) {
    // The sextets here are 62, 63, 62, 63, which map to '+' and '/'; the second case exercises the
    // 1-byte tail after a whole block.
    EXPECT_EQ(base64Encoded(Data{0xFB, 0xFF, 0xBF}), "+/+/");
    EXPECT_EQ(base64Encoded(Data{0x00, 0x00, 0x00, 0xFF}), "AAAA/w==");
}

// Every length around the encoder's 6-byte and 3-byte steps, against a bit-by-bit reading of the alphabet.
TEST(Base64, MatchesABitByBitEncodingAtEveryLength) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Reads bits most significant first, fills a sextet that runs past the end with zeros, then
    // pads the result to a multiple of four.
    auto reference = [](const Data& data) {
        std::string out;
        std::size_t bits = data.size() * 8;
        for (std::size_t bit = 0; bit < bits; bit += 6) {
            unsigned sextet = 0;
            for (std::size_t k = bit; k < bit + 6; ++k) {
                bool set = k < bits && (data[k / 8] >> (7 - k % 8)) & 1;
                sextet = sextet << 1 | (set ? 1u : 0u);
            }
            out += alphabet[sextet];
        }
        while (out.size() % 4) out += '=';
        return out;
    };
    Data data;
    // The data grows after each check, so the lengths run from 0 through 64 and cover every
    // remainder of the 6-byte and 3-byte steps.
    for (std::size_t length = 0; length <= 64; ++length) {
        EXPECT_EQ(base64Encoded(data), reference(data)) << length << " bytes";
        data.push_back(static_cast<std::uint8_t>(length * 151 + 7));  // spread over the byte range
    }
}
