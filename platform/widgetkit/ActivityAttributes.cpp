/*
 * Implements the hashing and JSON writing that Live Activity records use. Hasher folds each field
 * into one running size_t. JSONEncodingContainer appends key:value pairs to a body string, and
 * json() wraps that body in braces. Numbers take one path through each, so equal doubles hash
 * alike and whole numbers print without an exponent.
 */
#include "platform/widgetkit/ActivityAttributes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/foundation/Error.h"

namespace ActivityKit {

void Hasher::mix(std::size_t value) {
    // The shifts of the old state make the result depend on the order of fields, so combining a
    // then b usually differs from b then a.
    state_ ^= value + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
}

void Hasher::combine(double value) {
    // -0.0 == 0 is true, so any zero is replaced by +0.0 before hashing; otherwise the sign bit
    // could give the two different hashes.
    mix(std::hash<double>{}(value == 0 ? 0.0 : value));
}

void Hasher::combine(const std::optional<double>& value) {
    // The presence flag first, so that an absent value and a present one never feed the same bits.
    mix(value ? 1 : 0);
    if (value) combine(*value);
}

void Hasher::combine(std::string_view text) {
    mix(std::hash<std::string_view>{}(text));
}

void JSONEncodingContainer::key(std::string_view name) {
    // A comma goes before every pair but the first, so pairs land in the order they are encoded.
    if (!body_.empty()) body_ += ",";
    body_ += Foundation::jsonQuoted(name) + ":";
}

void JSONEncodingContainer::encode(std::string_view name, std::string_view text) {
    key(name);
    body_ += Foundation::jsonQuoted(text);
}

void JSONEncodingContainer::encode(std::string_view name, double number) {
    if (!std::isfinite(number))
        throw Foundation::Error("NSCocoaErrorDomain", 4866,
                                "Unable to encode Double " + std::to_string(number) + " directly in JSON.");
    key(name);
    char buffer[40];
    // Whole numbers as integers (epoch milliseconds read as 1700000000000, not 1.7e+12).
    if (std::fabs(number) < 9007199254740992.0 && number == std::trunc(number)) {
        std::snprintf(buffer, sizeof buffer, "%.0f", number);
        body_ += buffer;
        return;
    }
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    body_.append(buffer, result.ptr);
}

void JSONEncodingContainer::encodeIfPresent(std::string_view name, const std::optional<double>& number) {
    if (number) encode(name, *number);
}

}  // namespace ActivityKit
