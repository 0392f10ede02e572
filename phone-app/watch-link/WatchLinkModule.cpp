/*
 * Builds the script module "WatchLink": one constant, nine event names, and async functions that
 * each forward to the process-wide WCSession reached through WatchSession. The module instance
 * holds no session state; its only link to the session callbacks is a mutex-guarded slot. onCreate
 * puts the newest module in the slot and onDestroy empties it only while it still holds that same
 * module, so callbacks that ask current() reach the most recently created module until that module
 * is destroyed. Each function calls watchSession() when it runs, so the constant and the URL check
 * in sendFile never touch the session.
 */
#include "phone-app/watch-link/WatchLinkModule.h"

#include <mutex>
#include <vector>

#include "phone-app/watch-link/FileTransferInfo.h"
#include "phone-app/watch-link/WatchSession.h"
#include "platform/foundation/URL.h"
#include "platform/module-framework/ModuleProvider.h"
#include "platform/watchconnectivity/WCSession.h"

using Foundation::Dictionary;
using WatchConnectivity::WCSession;

namespace {

// The module slot. Written by the hooks on the framework's thread, read by session callbacks on the session's
// queue. Never destroyed: those callbacks may run while the process exits.
std::mutex slotMutex;
std::shared_ptr<WatchLinkModule>& slot() {
    static auto* module = new std::shared_ptr<WatchLinkModule>();
    return *module;
}

// Looked up on every call rather than cached, so each function uses whatever session the shared
// WatchSession holds at that moment, for example after setup() points it at a new default session.
std::shared_ptr<WCSession> watchSession() {
    return WatchSession::shared()->session();
}

// A namespace-scope constant built before main runs; nothing in this file refers to it again, so
// its construction is its whole effect.
const Modules::RegisterModule<WatchLinkModule> registration;

}  // namespace

// Returns a copy of the shared_ptr taken under the lock, so the caller keeps the module alive even
// if onDestroy empties the slot right after.
std::shared_ptr<WatchLinkModule> WatchLinkModule::current() {
    std::lock_guard lock(slotMutex);
    return slot();
}

Modules::ModuleDefinition WatchLinkModule::definition() {
    return Modules::ModuleDefinition("WatchLink")
        .constants([] {
            // Read from the static WCSession::isSupported(), not through watchSession(), so asking
            // for the constants never reaches the shared session object.
            return Dictionary{{"isSupported", WCSession::isSupported()}};
        })
        .events({"installedState", "reachableState", "pairedState", "onChange", "sessionStatus", "newMessage",
                 "newFile", "finishedFileTransfer", "applicationContext"})
        .asyncFunction("isPaired", [] { return watchSession()->isPaired(); })
        .asyncFunction("isWatchAppInstalled", [] { return watchSession()->isWatchAppInstalled(); })
        .asyncFunction("isReachable", [] { return watchSession()->isReachable(); })
        .asyncFunction("getActivationState",
                       [] { return static_cast<int>(watchSession()->activationState()); })
        .asyncFunction("sendMessage",
                       [](Dictionary message) {
                           // Fire and forget: a message the watch cannot take is lost without a word.
                           watchSession()->sendMessage(message, nullptr, nullptr);
                       })
        .asyncFunction(
            "getCurrentFileTransfers",
            [] {
                // One record per outstanding transfer, in the order the session lists them;
                // FileTransferInfo's field list turns each into a dictionary with uri, process,
                // transferring and paused, in that order.
                std::vector<FileTransferInfo> infos;
                for (const auto& transfer : watchSession()->outstandingFileTransfers()) {
                    auto progress = transfer->progress();
                    infos.push_back({transfer->file().fileURL.absoluteString(), progress.fractionCompleted,
                                     transfer->isTransferring(), progress.isPaused});
                }
                return infos;
            })
        .asyncFunction("sendFile",
                       [](std::string uri, std::optional<Dictionary> metadata, Modules::Promise promise) {
                           // Checked before the session is reached, so a bad text alone never activates it.
                           auto url = Foundation::URL::parse(uri);
                           // A string that does not parse, such as the empty one, rejects with
                           // code 111 and returns before watchSession() is called; an argument
                           // that is not a string never gets here, because argument conversion
                           // rejects it with E_ARGUMENTS.
                           if (!url) {
                               promise.reject("111", "Init File Transfer failed");
                               return;
                           }
                           // The promise resolves once the transfer is handed to the session;
                           // delivery or failure is reported later as a finishedFileTransfer
                           // event, never through this promise.
                           watchSession()->transferFile(*url, std::move(metadata));
                           promise.resolve();
                       })
        .asyncFunction("getApplicationContext", [] { return watchSession()->applicationContext(); })
        .asyncFunction("updateApplicationContext",
                       [](Dictionary context, Modules::Promise promise) {
                           // The session refuses by throwing Foundation::Error, for example for an
                           // oversized payload or when no watch is paired; the error goes to
                           // reject as it is, so the script sees the platform's code and message.
                           try {
                               watchSession()->updateApplicationContext(context);
                           } catch (const Foundation::Error& error) {
                               promise.reject(error);
                               return;
                           }
                           // Reached only when no exception was thrown.
                           promise.resolve();
                       })
        .onCreate([this] {
            // shared_from_this() yields a pointer to the base Module, so it is cast back to the
            // slot's type; the pointer is made before the lock is taken so the critical section
            // holds only the assignment.
            auto self = std::static_pointer_cast<WatchLinkModule>(shared_from_this());
            std::lock_guard lock(slotMutex);
            // Replaces whatever module the slot held, so later events go to the newest module even
            // while an older one is still alive.
            slot() = std::move(self);
        })
        .onDestroy([this] {
            // Only our own: a module made for a newer runtime may already hold the slot.
            std::lock_guard lock(slotMutex);
            // Compares raw pointers. Example: create A, create B, destroy A leaves B in the slot;
            // create A, create B, destroy B empties the slot although A still lives, and events
            // are then dropped until the next create.
            if (slot().get() == this) slot().reset();
        });
}
