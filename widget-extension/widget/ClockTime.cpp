#include "platform/foundation/Text.h"
#include "widget-extension/widget/SpotForecastProvider.h"

std::optional<std::string> clockTime(std::string_view text) {
    // Counted in characters as a user sees them: a "T" with a combining mark is another character.
    auto characters = Foundation::graphemeClusters(text);
    std::size_t t = 0;
    while (t < characters.size() && characters[t] != "T") ++t;
    if (t == characters.size() || characters.size() - t - 1 <= 4) return std::nullopt;
    std::string out;
    for (std::size_t i = t + 1; i <= t + 5; ++i) out += characters[i];
    return out;
}
