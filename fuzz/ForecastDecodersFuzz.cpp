// Any bytes the forecast service might send, read by the widget's decoders and by the shortcut's own reader:
// each yields a record or throws its DecodingError; anything else (a crash, another exception, a hang) is a
// finding. A document the widget reads, the shortcut reads too, to the same name, country, score and window.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "intents-extension/OpenBrookwiseIntent.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

namespace {

std::optional<BrookwiseIntents::SpotForecastPayload> shortcutReads(std::string_view bytes) {
    try {
        return Foundation::JSONDecoder().decode<BrookwiseIntents::SpotForecastPayload>(bytes);
    } catch (const Foundation::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto spoken = shortcutReads(bytes);
    try {
        auto forecast = BrookwiseAPI::decodeForecast(bytes);
        // JSON has no literal for these; a decoder that produced one read something that is not there.
        FUZZ_CHECK(!forecast.score || std::isfinite(*forecast.score));
        FUZZ_CHECK(spoken);
        FUZZ_CHECK(spoken->name == forecast.name && spoken->country == forecast.country);
        FUZZ_CHECK(spoken->score == forecast.score);
        FUZZ_CHECK(spoken->best.has_value() == forecast.best.has_value());
        if (forecast.best) {
            FUZZ_CHECK(spoken->best->startLocal == forecast.best->startLocal);
            FUZZ_CHECK(spoken->best->endLocal == forecast.best->endLocal);
        }
    } catch (const Foundation::DecodingError&) {
    }
    try {
        auto list = BrookwiseAPI::decodeSpotList(bytes);
        for (const auto& spot : list.spots) FUZZ_CHECK(std::isfinite(spot.lat) && std::isfinite(spot.lon));
    } catch (const Foundation::DecodingError&) {
    }
    return 0;
}
