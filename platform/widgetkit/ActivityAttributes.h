#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JSON.h"

namespace ActivityKit {

// The largest attributes or content state, in bytes of JSON, that the system takes from a push.
inline constexpr std::size_t maximumPayloadBytes = 4096;

// Feeds the fields of a value into one hash, in order. Numbers hash by value, so 0 and -0 (which compare
// equal) hash alike.
class Hasher {
  public:
    void combine(double value);
    void combine(const std::optional<double>& value);
    void combine(std::string_view text);
    std::size_t finalize() const { return state_; }

  private:
    void mix(std::size_t value);
    std::size_t state_ = 0x9e3779b97f4a7c15ULL;
};

// Writes one record as a compact JSON object, keys in the order they are encoded. A number that JSON cannot
// hold (infinite or NaN) fails with a Foundation::Error, as the platform's encoder does.
class JSONEncodingContainer {
  public:
    void encode(std::string_view key, std::string_view text);
    void encode(std::string_view key, double number);
    void encodeIfPresent(std::string_view key, const std::optional<double>& number);  // absent: left out
    std::string json() const { return "{" + body_ + "}"; }

  private:
    void key(std::string_view key);
    std::string body_;
};

template <typename T>
concept ActivityRecord = std::copyable<T> && requires(const T& value, JSONEncodingContainer& encoder,
                                                      const Foundation::KeyedDecodingContainer& decoder) {
    { T::decode(decoder) } -> std::same_as<T>;
    value.encode(encoder);
};

// The attributes of a Live Activity: fixed for its life, with a nested ContentState that each update
// replaces. Both travel as JSON; a content state compares and hashes by value.
template <typename A>
concept ActivityAttributes = ActivityRecord<A> && ActivityRecord<typename A::ContentState> &&
    std::equality_comparable<typename A::ContentState> &&
    requires(const typename A::ContentState& state, Hasher& hasher) {
    state.hash(hasher);
};

template <ActivityRecord T>
std::string encodeJSON(const T& value) {
    JSONEncodingContainer container;
    value.encode(container);
    return container.json();
}

template <ActivityRecord T>
T decodeJSON(std::string_view json) {
    return Foundation::JSONDecoder().decode<T>(json);
}

template <typename T>
requires requires(const T& value, Hasher& hasher) {
    value.hash(hasher);
}
std::size_t hashValue(const T& state) {
    Hasher hasher;
    state.hash(hasher);
    return hasher.finalize();
}

}  // namespace ActivityKit
