#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/URL.h"

// One entry of the spot widget's timeline; set when made, never changed.
struct SpotTimelineEntry {
    Foundation::Date date;
    std::optional<std::string> spotName;
    std::optional<std::string> country;
    std::optional<double> score;
    std::optional<std::string> subtitle;
    Foundation::URL deepLink;
};
