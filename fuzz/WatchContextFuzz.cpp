// Any application context the phone might send, as JSON read into a dictionary: the watch reads it whole and
// never fails, and what the screen writes from it (the score, the time until the next window) never fails
// either.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"
#include "watch-app/screens/ContentView.h"
#include "watch-app/session/WatchContext.h"
#include "widget-extension/score-rules/ScoreRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = jsonValue(bytes);
    if (!value) return 0;
    const auto* context = value->asDictionary();
    if (!context) return 0;
    WatchContext watch = decodeWatchContext(*context);
    FUZZ_CHECK(decodeWatchContext(*context) == watch);
    (void)scoreText(watch.score);
    if (watch.updatedAt) (void)watch.updatedAt->iso8601();
    if (watch.nextWindow) {
        (void)scoreText(watch.nextWindow->peakScore);
        (void)minutesUntil(Foundation::Date::fromEpochMilliseconds(watch.nextWindow->peakTs));
    }
    return 0;
}
