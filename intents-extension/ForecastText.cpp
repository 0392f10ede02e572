#include "intents-extension/ForecastText.h"

#include <cmath>
#include <cstdint>

#include "platform/foundation/Text.h"

namespace BrookwiseIntents {

std::string scoreText(std::optional<double> score) {
    if (!score || !std::isfinite(*score)) return "—";
    double rounded = std::round(*score);  // halves away from zero
    // 2^63 is exact in a double; the range below is [-2^63, 2^63). Beyond it the widget shows "—" too: the
    // two readers of one document must not speak and show different scores.
    if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0) {
        return std::to_string(static_cast<std::int64_t>(rounded));
    }
    return "—";
}

std::optional<std::string> clockTime(std::string_view localDateTime) {
    auto characters = Foundation::graphemeClusters(localDateTime);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] != "T") continue;
        if (characters.size() - i - 1 <= 4) return std::nullopt;
        std::string time;
        for (std::size_t k = i + 1; k <= i + 5; ++k) time += characters[k];
        return time;
    }
    return std::nullopt;
}

}  // namespace BrookwiseIntents
