// Any JSON value as a native function's argument, converted to each kind of parameter the modules declare. A
// value either converts or is an ArgumentError; a converted value sent back to the script converts again to
// the same native value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"
#include "platform/module-framework/Convert.h"

namespace {

struct Transfer {
    std::string uri;
    double process = 0;
    bool paused = false;
    std::optional<std::int64_t> size;
    std::vector<std::int32_t> parts;
    bool operator==(const Transfer&) const = default;
    static constexpr auto recordFields() {
        return std::make_tuple(
            Modules::field("uri", &Transfer::uri), Modules::field("process", &Transfer::process),
            Modules::field("paused", &Transfer::paused), Modules::field("size", &Transfer::size),
            Modules::field("parts", &Transfer::parts));
    }
};

template <typename T>
void convert(const Foundation::Value& value) {
    std::optional<T> native;
    try {
        native = Modules::fromValue<T>(value);
    } catch (const Modules::ArgumentError&) {
        return;
    }
    FUZZ_CHECK(Modules::fromValue<T>(Modules::toValue(*native)) == *native);
}

template <typename... T>
void convertToEach(const Foundation::Value& value) {
    (convert<T>(value), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = jsonValue(bytes);
    if (!value) return 0;
    convertToEach<bool, std::int8_t, std::uint8_t, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t,
                  double, float, std::string, Foundation::URL, Foundation::Dictionary, Foundation::Array,
                  Foundation::Data, Foundation::Date, std::optional<std::string>, std::vector<double>,
                  std::vector<Transfer>, std::optional<Transfer>>(*value);
    return 0;
}
