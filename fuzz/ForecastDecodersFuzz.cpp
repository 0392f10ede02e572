// Any bytes the forecast service might send: each decoder either yields a record or throws its DecodingError;
// anything else (a crash, another exception, a hang) is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/Error.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto forecast = BrookwiseAPI::decodeForecast(bytes);
        // JSON has no literal for these; a decoder that produced one read something that is not there.
        if (forecast.score && !std::isfinite(*forecast.score)) std::abort();
    } catch (const Foundation::DecodingError&) {
    }
    try {
        auto list = BrookwiseAPI::decodeSpotList(bytes);
        for (const auto& spot : list.spots)
            if (!std::isfinite(spot.lat) || !std::isfinite(spot.lon)) std::abort();
    } catch (const Foundation::DecodingError&) {
    }
    return 0;
}
