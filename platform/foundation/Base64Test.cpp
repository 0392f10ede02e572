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
    EXPECT_EQ(base64Encoded(Data{0xFB, 0xFF, 0xBF}), "+/+/");
    EXPECT_EQ(base64Encoded(Data{0x00, 0x00, 0x00, 0xFF}), "AAAA/w==");
}
