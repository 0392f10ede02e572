/*
 * Gives the delegate methods their default answers, keeps one shared application that is created
 * on first use, and counts the holds that keep the application open. Each holdOpen returns a
 * token, and when the last token is released, the stored callback is posted to the main queue.
 * HandlingReport collects the names noted between begin and finish.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/DispatchQueue.h"

namespace UIKit {

// By default, launching succeeds, while opening a URL or continuing an activity reports that it
// was not handled.
bool UIApplicationDelegate::applicationDidFinishLaunchingWithOptions(
    UIApplication&, const std::optional<Foundation::Dictionary>&) {
    return true;
}

bool UIApplicationDelegate::applicationOpenURL(UIApplication&, const Foundation::URL&,
                                               const Foundation::Dictionary&) {
    return false;
}

bool UIApplicationDelegate::applicationContinueUserActivity(UIApplication&, const NSUserActivity&,
                                                            const RestorationHandler&) {
    return false;
}

// The application and every token hold this through shared_ptr, so a token released after the
// application is gone still finds its count.
struct detail::ApplicationHolds {
    std::mutex mutex;
    int count = 0;
    std::function<void()> onLastReleased;
};

UIApplication::UIApplication() : holds_(std::make_shared<detail::ApplicationHolds>()) {}

UIApplication::~UIApplication() = default;

namespace {
std::mutex sharedMutex;
std::shared_ptr<UIApplication>& sharedSlot() {
    // Never destroyed: the app and its delegate live until the process ends.
    static auto* slot = new std::shared_ptr<UIApplication>();
    return *slot;
}
}  // namespace

UIApplication& UIApplication::sharedApplication() {
    std::lock_guard lock(sharedMutex);
    auto& slot = sharedSlot();
    // When nothing has been set, a plain UIApplication is made on first use; a later
    // setSharedApplication replaces it.
    if (!slot) slot = std::make_shared<UIApplication>();
    return *slot;
}

void UIApplication::setSharedApplication(std::shared_ptr<UIApplication> application) {
    std::lock_guard lock(sharedMutex);
    sharedSlot() = std::move(application);
}

std::shared_ptr<UIApplicationDelegate> UIApplication::delegate() const {
    return delegate_;
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
}

namespace {
struct HoldToken {
    explicit HoldToken(std::shared_ptr<detail::ApplicationHolds> h) : holds(std::move(h)) {}
    HoldToken(const HoldToken&) = delete;
    HoldToken& operator=(const HoldToken&) = delete;
    ~HoldToken();
    std::shared_ptr<detail::ApplicationHolds> holds;
};
}  // namespace

std::shared_ptr<void> UIApplication::holdOpen() {
    {
        std::lock_guard lock(holds_->mutex);
        ++holds_->count;
    }
    return std::make_shared<HoldToken>(holds_);
}

HoldToken::~HoldToken() {
    std::function<void()> callback;
    {
        std::lock_guard lock(holds->mutex);
        // The callback is copied under the lock and posted after the lock is released, so it never
        // runs inside the destructor or while holding the mutex. A hold taken before it runs does
        // not stop it from running.
        if (--holds->count == 0) callback = holds->onLastReleased;
    }
    if (callback) Foundation::DispatchQueue::main().async(std::move(callback));
}

bool UIApplication::isHeldOpen() const {
    std::lock_guard lock(holds_->mutex);
    return holds_->count > 0;
}

void UIApplication::setOnLastHoldReleased(std::function<void()> callback) {
    std::lock_guard lock(holds_->mutex);
    holds_->onLastReleased = std::move(callback);
}

namespace {
std::mutex reportMutex;
std::optional<std::vector<std::string>> openReport;
}  // namespace

void HandlingReport::begin() {
    std::lock_guard lock(reportMutex);
    openReport.emplace();
}

std::vector<std::string> HandlingReport::finish() {
    std::lock_guard lock(reportMutex);
    // finish without a begin returns an empty list, and notes made while no report is open are
    // dropped.
    auto notes = openReport.value_or(std::vector<std::string>{});
    openReport.reset();
    return notes;
}

void HandlingReport::noteHandledBy(std::string who) {
    std::lock_guard lock(reportMutex);
    if (openReport) openReport->push_back(std::move(who));
}

}  // namespace UIKit
