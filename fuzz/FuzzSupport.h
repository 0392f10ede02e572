#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"

// A broken property is a finding: say which, then abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

// The bytes read as a JSON value, or nothing when they are not JSON.
inline std::optional<Foundation::Value> jsonValue(std::string_view bytes) {
    try {
        return Foundation::JSONSerialization::jsonObject(bytes);
    } catch (const Foundation::DecodingError&) {
        return std::nullopt;
    }
}
