#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

namespace Foundation {

namespace detail {
// The platform's C library writes a NaN as "nan" whatever its sign bit; glibc writes "-nan" when it is set.
template <typename T>
T platformPrintfArgument(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value)) return std::fabs(value);
    }
    return value;
}
}  // namespace detail

// String(format:) with C conversions (%d, %.1f, %s, ...): printf in the C locale, so the decimal separator is
// always a point, with NaN and the infinities written as the platform writes them ("nan", "inf", "-inf").
template <typename... Args>
std::string stringWithFormat(const char* format, Args... args) {
    int length = std::snprintf(nullptr, 0, format, detail::platformPrintfArgument(args)...);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, detail::platformPrintfArgument(args)...);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace Foundation
