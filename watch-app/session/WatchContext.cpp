/*
 * Reads a phone dictionary into a WatchContext one key at a time. The three helpers turn a missing
 * key or a value of the wrong type into nullopt or nullptr, so each field keeps its default
 * instead of failing.
 */
#include "watch-app/session/WatchContext.h"

namespace {
const Foundation::Value* lookup(const Foundation::Dictionary& dictionary, std::string_view key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

std::optional<double> number(const Foundation::Dictionary& dictionary, std::string_view key) {
    auto value = lookup(dictionary, key);
    return value ? value->asNumber() : std::nullopt;
}

const std::string* text(const Foundation::Dictionary& dictionary, std::string_view key) {
    auto value = lookup(dictionary, key);
    return value ? value->asString() : nullptr;
}
}  // namespace

WatchContext decodeWatchContext(const Foundation::Dictionary& context) {
    WatchContext result;
    result.score = number(context, "currentZoneScore");
    if (auto name = text(context, "currentZoneName")) result.zoneName = *name;
    if (auto trip = lookup(context, "activeTrip")) result.activeTrip = trip->asBool().value_or(false);
    // Milliseconds become seconds: 1500 gives a Date of 1.5.
    if (auto ms = number(context, "updatedAt")) result.updatedAt = Foundation::Date::fromEpochMilliseconds(*ms);
    if (auto value = lookup(context, "nextBiteWindow")) {
        if (auto window = value->asDictionary()) {
            auto peakTs = number(*window, "peakTs");
            auto peakScore = number(*window, "peakScore");
            if (peakTs && peakScore) {
                auto zone = text(*window, "zoneName");
                // The fallback uses result.zoneName, so that field must be read above. A window
                // without a text zoneName of its own takes the context's name, or "" if that is
                // missing too.
                result.nextWindow = NextBiteWindow{*peakTs, *peakScore, zone ? *zone : result.zoneName};
            }
        }
    }
    return result;
}
