/*
 * Both entry points reduce to one URL and pass it to each runtime that is valid and has URL
 * listeners; deliverURL runs the listeners synchronously on the script queue, so the answer
 * returns after they ran.
 */
#include "platform/script-runtime/LinkingManager.h"

#include "platform/script-runtime/Runtime.h"

namespace ScriptRuntime {

namespace {
bool deliver(const Foundation::URL& url) {
    auto runtimes = Runtime::runtimesListeningForURLs();
    // With no listening runtime the link is reported unhandled and nothing is noted.
    if (runtimes.empty()) return false;
    for (auto& runtime : runtimes) runtime->deliverURL(url);
    UIKit::HandlingReport::noteHandledBy("linking manager");
    return true;
}
}  // namespace

bool LinkingManager::applicationOpenURL(UIKit::UIApplication&, const Foundation::URL& url,
                                        const Foundation::Dictionary&) {
    return deliver(url);
}

bool LinkingManager::applicationContinueUserActivity(UIKit::UIApplication&,
                                                     const UIKit::NSUserActivity& userActivity,
                                                     const UIKit::RestorationHandler&) {
    if (!userActivity.webpageURL()) return false;
    return deliver(*userActivity.webpageURL());
}

}  // namespace ScriptRuntime
