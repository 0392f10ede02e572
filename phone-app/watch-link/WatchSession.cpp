/*
 * Bridges the default watch session to the script: each delegate callback becomes a named event
 * sent through WatchLinkModule::sendToScript. shared() builds the single instance and runs
 * setup(), which stores the default session under the mutex and, where watch support exists,
 * registers this object as delegate and activates the session. Completed activation reports
 * "sessionStatus" and, only when activated, the installed, paired and reachable flags. A
 * deactivation runs setup() again and reports the session inactive. Messages and contexts are
 * forwarded unchanged, and file events are built from the record types below.
 */
#include "phone-app/watch-link/WatchSession.h"

#include "phone-app/watch-link/WatchLinkModule.h"
#include "platform/module-framework/Convert.h"
#include "platform/uikit/DeviceConsole.h"

using Foundation::Dictionary;
using Foundation::Value;
using WatchConnectivity::WCSession;
using WatchConnectivity::WCSessionActivationState;

namespace {

// An absent error becomes a null value, so the "error" key is present in every "sessionStatus"
// that activation sends.
Value descriptionOrNull(const std::optional<Foundation::Error>& error) {
    return error ? Value(error->localizedDescription()) : Value(nullptr);
}

// The bodies of "newFile" and "finishedFileTransfer", with their keys in this order; absent values reach the
// script as null.
struct ReceivedFile {
    Foundation::URL uri;
    std::optional<Dictionary> metadata;

    static constexpr auto recordFields() {
        return std::make_tuple(Modules::field("uri", &ReceivedFile::uri),
                               Modules::field("metadata", &ReceivedFile::metadata));
    }
};

// Carries the same keys as ReceivedFile plus "error", which holds only the error's localized
// description.
struct FinishedTransfer {
    Foundation::URL uri;
    std::optional<Dictionary> metadata;
    std::optional<std::string> error;

    static constexpr auto recordFields() {
        return std::make_tuple(Modules::field("uri", &FinishedTransfer::uri),
                               Modules::field("metadata", &FinishedTransfer::metadata),
                               Modules::field("error", &FinishedTransfer::error));
    }
};

// Each event reads its flag when it is sent, so a change between two events shows in the later one.
void sendInstalledState(const WCSession& session) {
    WatchLinkModule::sendToScript("installedState", [&] {
        return Dictionary{{"state", session.isWatchAppInstalled()}};
    });
}

void sendPairedState(const WCSession& session) {
    WatchLinkModule::sendToScript("pairedState", [&] { return Dictionary{{"state", session.isPaired()}}; });
}

void sendReachableState(const WCSession& session) {
    WatchLinkModule::sendToScript("reachableState", [&] {
        return Dictionary{{"state", session.isReachable()}};
    });
}

void sendInactiveStatus() {
    WatchLinkModule::sendToScript("sessionStatus", [] { return Dictionary{{"active", false}}; });
}

}  // namespace

std::shared_ptr<WatchSession> WatchSession::shared() {
    // Never destroyed: the session's queue may call the object until the process ends.
    static auto* instance = [] {
        // The object is owned by a shared_ptr before setup() runs, because setup() calls
        // shared_from_this(), which needs an existing owner.
        auto* object = new std::shared_ptr<WatchSession>(new WatchSession());
        (*object)->setup();
        return object;
    }();
    // Each caller gets a copy and shares ownership with the static pointer that is never released.
    return *instance;
}

// setup() overwrites this with the default session as it is at that time.
WatchSession::WatchSession() : session_(WCSession::defaultSession()) {}

// Returns a copy made under the lock, so the caller keeps its session alive even if a later
// setup() swaps session_.
std::shared_ptr<WCSession> WatchSession::session() const {
    std::lock_guard lock(mutex_);
    return session_;
}

void WatchSession::setup() {
    // Without support the functions still read the default session, so it is taken either way.
    auto session = WCSession::defaultSession();
    {
        std::lock_guard lock(mutex_);
        session_ = session;
    }
    // Returning before setDelegate means no callback event ever fires on such a device, though
    // session_ is still set.
    if (!WCSession::isSupported()) {
        UIKit::DeviceConsole::writeLine("WCSession not supported");
        return;
    }
    // The delegate is in place before activation starts, so the activation result has somewhere to
    // arrive.
    session->setDelegate(shared_from_this());
    session->activateSession();
}

void WatchSession::activationDidComplete(WCSession& session, WCSessionActivationState state,
                                         const std::optional<Foundation::Error>& error) {
    // Any state other than activated is reported as active false, together with the error if there
    // is one.
    bool activated = state == WCSessionActivationState::activated;
    WatchLinkModule::sendToScript("sessionStatus", [&] {
        return Dictionary{{"active", activated}, {"error", descriptionOrNull(error)}};
    });
    // The watch flags are sent only once the session is active.
    if (!activated) return;
    sendInstalledState(session);
    sendPairedState(session);
    sendReachableState(session);
}

void WatchSession::sessionDidBecomeInactive(WCSession&) {
    sendInactiveStatus();
}

void WatchSession::sessionDidDeactivate(WCSession&) {
    // Setup comes first, so the session is already being activated again when the script hears it
    // is inactive.
    setup();
    sendInactiveStatus();
}

void WatchSession::sessionWatchStateDidChange(WCSession& session) {
    // A watch state change can alter installation and pairing; reachability has its own callback.
    sendInstalledState(session);
    sendPairedState(session);
}

void WatchSession::sessionReachabilityDidChange(WCSession& session) {
    sendReachableState(session);
}

void WatchSession::didReceiveMessage(WCSession&, const Dictionary& message) {
    WatchLinkModule::sendToScript("newMessage", [&] { return message; });
}

void WatchSession::didReceiveFile(WCSession&, const WatchConnectivity::WCSessionFile& file) {
    // The lambda captures by reference, so it relies on being run during this call, while file is
    // still alive.
    WatchLinkModule::sendToScript("newFile", [&] { return ReceivedFile{file.fileURL, file.metadata}; });
}

void WatchSession::didFinishFileTransfer(WCSession&, const WatchConnectivity::WCSessionFileTransfer& transfer,
                                         const std::optional<Foundation::Error>& error) {
    WatchLinkModule::sendToScript("finishedFileTransfer", [&] {
        // URL and metadata come from the transferred file; the error, if any, belongs to the
        // transfer.
        const auto& file = transfer.file();
        return FinishedTransfer{file.fileURL, file.metadata,
                                error ? std::optional(error->localizedDescription()) : std::nullopt};
    });
}

void WatchSession::didReceiveApplicationContext(WCSession&, const Dictionary& context) {
    WatchLinkModule::sendToScript("applicationContext", [&] { return context; });
}
