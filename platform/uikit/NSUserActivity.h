#pragma once

#include <optional>
#include <string>

#include "platform/foundation/URL.h"

namespace UIKit {

// The type of an activity that continues a web page (a universal link).
inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

// A user activity that the system hands to the app to continue.
class NSUserActivity {
public:
    explicit NSUserActivity(std::string activityType) : activityType_(std::move(activityType)) {}

    const std::string& activityType() const { return activityType_; }

    const std::optional<Foundation::URL>& webpageURL() const { return webpageURL_; }
    void setWebpageURL(std::optional<Foundation::URL> url) { webpageURL_ = std::move(url); }

private:
    std::string activityType_;
    std::optional<Foundation::URL> webpageURL_;
};

}  // namespace UIKit
