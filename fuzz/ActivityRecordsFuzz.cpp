// Any bytes a Live Activity push might carry, read as each attributes record and each content state: a record
// or a DecodingError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"
#include "widget-extension/live-activities/EarSessionAttributes.h"
#include "widget-extension/live-activities/FishingSessionAttributes.h"
#include "widget-extension/live-activities/GoldenWindowAttributes.h"

namespace {
template <typename Record>
void read(std::string_view bytes) {
    try {
        (void)Foundation::JSONDecoder().decode<Record>(bytes);
    } catch (const Foundation::DecodingError&) {
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    read<EarSessionAttributes>(bytes);
    read<EarSessionAttributes::ContentState>(bytes);
    read<FishingSessionAttributes>(bytes);
    read<FishingSessionAttributes::ContentState>(bytes);
    read<GoldenWindowAttributes>(bytes);
    read<GoldenWindowAttributes::ContentState>(bytes);
    return 0;
}
