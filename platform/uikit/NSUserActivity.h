#pragma once

#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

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

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    const Foundation::Dictionary& userInfo() const { return userInfo_; }
    void setUserInfo(Foundation::Dictionary userInfo) { userInfo_ = std::move(userInfo); }

private:
    std::string activityType_;
    std::optional<Foundation::URL> webpageURL_;
    std::string title_;
    Foundation::Dictionary userInfo_;
};

}  // namespace UIKit
