// Any bytes as JSON text, read both ways the platform reads it. Text that reads as a Value is written, read
// and written again: the two writings are the same, compact or pretty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        (void)Foundation::JSONDocument::parse(bytes).root().isNull();
    } catch (const Foundation::DecodingError&) {
    }

    auto value = jsonValue(bytes);
    if (!value) return 0;
    std::string written = Foundation::JSONSerialization::data(*value);
    Foundation::Value reread = Foundation::JSONSerialization::jsonObject(written);
    FUZZ_CHECK(Foundation::JSONSerialization::data(reread) == written);
    std::string pretty = Foundation::JSONSerialization::data(*value, true);
    FUZZ_CHECK(Foundation::JSONSerialization::data(Foundation::JSONSerialization::jsonObject(pretty)) ==
               written);
    (void)value->debugDescription();
    return 0;
}
