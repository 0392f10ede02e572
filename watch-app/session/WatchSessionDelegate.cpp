/*
 * Runs the watch's side of the session. create builds the object and starts it, either filling
 * sample fields for screenshots or becoming the session's delegate and activating it. Contexts
 * that arrive at activation or later are decoded on the calling thread and written to the
 * published fields on the main queue. Outgoing messages go through sendToPhone, which picks an
 * immediate message or a queued user-info transfer.
 */
#include "watch-app/session/WatchSessionDelegate.h"

#include <algorithm>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ProcessInfo.h"
#include "watch-app/session/WatchContext.h"

using Foundation::Date;
using Foundation::Dictionary;
using WatchConnectivity::WCSession;
using WatchConnectivity::WCSessionActivationState;

std::shared_ptr<WatchSessionDelegate> WatchSessionDelegate::shared() {
    // Never destroyed: the session's queue may call it until the process ends.
    static auto* instance = new std::shared_ptr<WatchSessionDelegate>(
        create(WCSession::defaultSession(), Foundation::ProcessInfo::processInfo().arguments()));
    return *instance;
}

std::shared_ptr<WatchSessionDelegate> WatchSessionDelegate::create(std::shared_ptr<WCSession> session,
                                                                   const std::vector<std::string>& launchArguments) {
    // The constructor is private, so make_shared cannot reach it. start runs only after the
    // shared_ptr owns the object, because shared_from_this needs that.
    auto object = std::shared_ptr<WatchSessionDelegate>(new WatchSessionDelegate(std::move(session)));
    object->start(launchArguments);
    return object;
}

WatchSessionDelegate::WatchSessionDelegate(std::shared_ptr<WCSession> session) : session_(std::move(session)) {}

void WatchSessionDelegate::start(const std::vector<std::string>& launchArguments) {
    // Sample data for screenshots: fixed fields, and a session that never activates, so nothing is sent.
    if (std::find(launchArguments.begin(), launchArguments.end(), "SCREENSHOT_MODE") != launchArguments.end()) {
        auto now = Date::now();
        score_ = 84.0;
        zoneName_ = "Bodega Bay";
        // The peak is 2820 s after now, in epoch milliseconds.
        nextWindow_ = NextBiteWindow{now.addingTimeInterval(2820).epochMilliseconds(), 91, "Bodega Bay"};
        activeTrip_ = false;
        updatedAt_ = now;
        hasData_ = true;
        return;
    }
    if (session_->supportsSessions()) {
        // The delegate is set before activate so the activation callback reaches this object.
        // Without session support neither step happens.
        session_->setDelegate(shared_from_this());
        session_->activate();
    }
}

void WatchSessionDelegate::activationDidComplete(WCSession& session, WCSessionActivationState,
                                                 const std::optional<Foundation::Error>&) {
    // An empty last context means the phone never sent one: keep the invitation to open the phone app.
    auto last = session.receivedApplicationContext();
    if (!last.empty()) applyContext(last);
}

void WatchSessionDelegate::didReceiveApplicationContext(WCSession&, const Dictionary& context) {
    applyContext(context);
}

void WatchSessionDelegate::applyContext(const Dictionary& context) {
    auto decoded = decodeWatchContext(context);
    // The captured self keeps the object alive until the block runs. Fields are assigned in this
    // order with hasData last. Every field is replaced, so a key missing from a new context clears
    // the older value.
    Foundation::DispatchQueue::main().async([self = shared_from_this(), decoded = std::move(decoded)] {
        self->score_ = decoded.score;
        self->zoneName_ = decoded.zoneName;
        self->activeTrip_ = decoded.activeTrip;
        self->nextWindow_ = decoded.nextWindow;
        self->updatedAt_ = decoded.updatedAt;
        self->hasData_ = true;
    });
}

void WatchSessionDelegate::sendToPhone(const Dictionary& message) const {
    auto session = session_;
    if (session->activationState() != WCSessionActivationState::activated) return;
    if (session->isReachable()) {
        session->sendMessage(message, nullptr,
                             [weak = std::weak_ptr<WCSession>(session), message](const Foundation::Error&) {
                                 if (auto again = weak.lock()) again->transferUserInfo(message);
                             });
    } else {
        session->transferUserInfo(message);
    }
}

void WatchSessionDelegate::sendWaterReading(double tempC, std::optional<double> depthM) const {
    Dictionary message{
        {"type", "WATER_READING"},
        {"tempC", tempC},
        {"ts", Date::now().epochMilliseconds()},
    };
    // Any engaged depth is sent, 0.0 included. Without one the key is absent.
    if (depthM) message.emplace("depthM", *depthM);
    sendToPhone(message);
}
