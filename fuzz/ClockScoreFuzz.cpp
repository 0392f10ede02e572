// The widget and the shortcut each have their own clockTime and scoreText; the same document must show and
// speak the same clock times and scores. Any text is a local date-time; its first eight bytes, and the number
// it spells, are scores.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "intents-extension/ForecastText.h"
#include "widget-extension/score-rules/ScoreRules.h"
#include "widget-extension/widget/SpotForecastProvider.h"

namespace {

void sameScoreText(double score) {
    auto shown = scoreText(score);
    FUZZ_CHECK(shown == BrookwiseIntents::scoreText(score));
    FUZZ_CHECK(scoreText(std::nullopt) == BrookwiseIntents::scoreText(std::nullopt));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(clockTime(text) == BrookwiseIntents::clockTime(text));

    if (size >= sizeof(double)) {
        double raw;
        std::memcpy(&raw, data, sizeof raw);
        sameScoreText(raw);
    }
    sameScoreText(std::strtod(text.c_str(), nullptr));
    return 0;
}
