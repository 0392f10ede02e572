/*
 * A session checks what the app sends, hands it to its WCLinkEnd as a WCPayload, and turns what
 * comes back into delegate calls on its own queue. What comes back includes send outcomes,
 * replies, received payloads and link changes. Activation is asynchronous: activate() schedules
 * completeActivation() on the queue, which sets the state, tells the delegate, then lets the end
 * deliver what waited. Blocks and send callbacks capture the session only weakly, so work for a
 * released session is dropped. A WCSessionStore, which sessions may share, keeps the last sent and
 * received contexts, and a process-wide default session is created on demand.
 */
#include "platform/watchconnectivity/WCSession.h"

#include <algorithm>

#include "platform/watchconnectivity/WCLink.h"

namespace WatchConnectivity {

using Foundation::Dictionary;
using Foundation::DispatchQueue;
using Foundation::Value;

namespace {
// Maps an optional code to the optional error that delegates receive; no code means success.
std::optional<Foundation::Error> errorFor(std::optional<WCError::Code> code) {
    if (!code) return std::nullopt;
    return WCError(*code);
}

// Guards defaultSlot for defaultSession and setDefaultSession.
std::mutex defaultMutex;
std::shared_ptr<WCSession>& defaultSlot() {
    static auto* slot = new std::shared_ptr<WCSession>();  // never destroyed: its queue may run until exit
    return *slot;
}

// The encoded size of a payload, as the size limits count it: like a compact binary property list, a
// marker byte per value, eight bytes per number or date, the bytes of texts, keys and data.
std::size_t payloadSize(const Value& value) {
    // Example: {"a": 5} counts 1 for the dictionary, plus 1 + 1 for the key and 9 for the integer,
    // 12 in all; the string "hi" alone counts 3.
    switch (value.type()) {
        case Value::Type::null:
        case Value::Type::boolean: return 1;
        case Value::Type::integer:
        case Value::Type::real:
        case Value::Type::date: return 9;
        case Value::Type::string: return 1 + value.asString()->size();
        case Value::Type::data: return 1 + value.asData()->size();
        case Value::Type::array: {
            std::size_t size = 1;
            for (const auto& element : *value.asArray()) size += payloadSize(element);
            return size;
        }
        case Value::Type::dictionary: {
            std::size_t size = 1;
            for (const auto& [key, element] : *value.asDictionary()) size += 1 + key.size() + payloadSize(element);
            return size;
        }
    }
    // Reached only for a type outside the listed cases.
    return 1;
}

// Whether every value inside is a property-list type (everything but null).
bool isPropertyList(const Value& value) {
    // Empty arrays and dictionaries pass, since all_of over nothing is true; a single null at any
    // depth fails the whole value.
    switch (value.type()) {
        case Value::Type::null: return false;
        case Value::Type::array:
            return std::all_of(value.asArray()->begin(), value.asArray()->end(),
                               [](const Value& v) { return isPropertyList(v); });
        case Value::Type::dictionary:
            return std::all_of(value.asDictionary()->begin(), value.asDictionary()->end(),
                               [](const auto& entry) { return isPropertyList(entry.second); });
        default: return true;
    }
}
}  // namespace

WCSessionFileTransfer::Progress WCSessionFileTransfer::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

bool WCSessionFileTransfer::isTransferring() const {
    std::lock_guard lock(mutex_);
    return transferring_;
}

void WCSessionFileTransfer::setProgress(double fractionCompleted, bool paused) {
    std::lock_guard lock(mutex_);
    // Example: 1.3 is stored as 1.0, and -0.2 as 0.
    progress_.fractionCompleted = std::clamp(fractionCompleted, 0.0, 1.0);
    progress_.isPaused = paused;
}

void WCSessionFileTransfer::markFinished(bool delivered) {
    std::lock_guard lock(mutex_);
    transferring_ = false;
    progress_.isPaused = false;
    // A failed transfer keeps the last fraction it reached; only a delivered one jumps to 1.
    if (delivered) progress_.fractionCompleted = 1;
}

Dictionary WCSessionStore::applicationContext() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

void WCSessionStore::setApplicationContext(Dictionary context) {
    std::lock_guard lock(mutex_);
    sent_ = std::move(context);
}

Dictionary WCSessionStore::receivedApplicationContext() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void WCSessionStore::setReceivedApplicationContext(Dictionary context) {
    std::lock_guard lock(mutex_);
    received_ = std::move(context);
}

// Each session gets its own queue, on which its delegate calls and its activation completion run.
WCSession::WCSession(std::shared_ptr<WCLinkEnd> end, std::shared_ptr<WCSessionStore> store)
    : end_(std::move(end)),
      store_(std::move(store)),
      queue_(std::make_shared<DispatchQueue>("watchconnectivity.session")) {}

std::shared_ptr<WCSession> WCSession::create(std::shared_ptr<WCLinkEnd> end, std::shared_ptr<WCSessionStore> store) {
    // Sessions given the same store share their sent and received contexts; without one, the
    // session keeps its own.
    if (!store) store = std::make_shared<WCSessionStore>();
    auto session = std::shared_ptr<WCSession>(new WCSession(std::move(end), std::move(store)));
    // The end keeps only a weak reference, so attaching needs the shared_ptr built on the line
    // above.
    session->end_->attach(session);
    return session;
}

WCSession::~WCSession() {
    // The last owner can let go inside one of this session's own blocks, and a queue cannot join its own thread:
    // hand the queue to the task pool to wind down there.
    if (queue_->isCurrent()) DispatchQueue::global().async([queue = std::move(queue_)] {});
}

std::shared_ptr<WCSession> WCSession::defaultSession() {
    std::lock_guard lock(defaultMutex);
    auto& slot = defaultSlot();
    // Created lazily on first use: a phone session on a private link with nothing paired,
    // installed or reachable, so isSupported and the state queries can answer without a
    // counterpart.
    if (!slot) {
        WCLinkConditions alone;
        alone.paired = false;
        alone.watchAppInstalled = false;
        alone.reachable = false;
        slot = create(WCLink::create(alone)->end(WCDevice::phone));
    }
    return slot;
}

void WCSession::setDefaultSession(std::shared_ptr<WCSession> session) {
    std::lock_guard lock(defaultMutex);
    defaultSlot() = std::move(session);
}

// Goes through defaultSession, so the first call creates the default session.
bool WCSession::isSupported() { return defaultSession()->supportsSessions(); }

bool WCSession::supportsSessions() const { return end_->conditions().supported; }

void WCSession::setDelegate(std::shared_ptr<WCSessionDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<WCSessionDelegate> WCSession::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void WCSession::activate() {
    {
        std::lock_guard lock(mutex_);
        // A second call while activation is pending, or after it succeeded, does nothing. Because
        // completeActivation clears activating_, activate() can run again after any outcome other
        // than activated.
        if (activating_ || state_ == WCSessionActivationState::activated) return;
        activating_ = true;
    }
    auto delay = end_->conditions().activationDelay;
    // The block holds the session weakly, so a session released before the delay ends never
    // completes activation.
    auto block = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->completeActivation();
    };
    if (delay > 0) {
        queue_->asyncAfter(delay, block);
    } else {
        queue_->async(block);
    }
}

void WCSession::completeActivation() {
    auto conditions = end_->conditions();
    // An unsupported device always ends notActivated with sessionNotSupported, whatever outcome
    // the conditions configure.
    auto state = conditions.supported ? conditions.activationOutcome : WCSessionActivationState::notActivated;
    auto error = conditions.supported ? conditions.activationError : WCError::sessionNotSupported;
    {
        std::lock_guard lock(mutex_);
        // The state is set before sessionDidActivate because the link delivers only to a session
        // whose activationState() is activated. Otherwise the waiting payloads would be queued
        // again.
        state_ = state;
        activating_ = false;
    }
    // This runs inside the queue block, while waiting payloads are posted to the queue afterwards,
    // so the delegate hears of activation before any of them.
    if (auto delegate = this->delegate()) delegate->activationDidComplete(*this, state, errorFor(error));
    if (state == WCSessionActivationState::activated) end_->sessionDidActivate();
}

WCSessionActivationState WCSession::activationState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

// This and the next two queries answer false until the session is activated, whatever the link
// reports.
bool WCSession::isPaired() const {
    return activationState() == WCSessionActivationState::activated && end_->conditions().paired;
}

bool WCSession::isWatchAppInstalled() const {
    if (activationState() != WCSessionActivationState::activated) return false;
    auto conditions = end_->conditions();
    return conditions.paired && conditions.counterpartInstalled;
}

bool WCSession::isReachable() const {
    if (activationState() != WCSessionActivationState::activated) return false;
    auto conditions = end_->conditions();
    return conditions.paired && conditions.counterpartInstalled && conditions.reachable;
}

Dictionary WCSession::applicationContext() const { return store_->applicationContext(); }

Dictionary WCSession::receivedApplicationContext() const { return store_->receivedApplicationContext(); }

std::optional<WCError::Code> WCSession::checkPayload(const Dictionary& payload, std::size_t limit,
                                                     Needs needs) const {
    // Checks run in this order and the first failure wins: an inactive session with an oversized
    // payload reports sessionInactive, not payloadTooLarge.
    switch (activationState()) {
        case WCSessionActivationState::notActivated: return WCError::sessionNotActivated;
        case WCSessionActivationState::inactive: return WCError::sessionInactive;
        case WCSessionActivationState::activated: break;
    }
    // Only transfers and context updates need a paired counterpart with the app installed;
    // messages check reachability instead.
    if (needs == Needs::counterpart) {
        auto conditions = end_->conditions();
        if (!conditions.paired) return WCError::deviceNotPaired;
        // The error is named after the sender's device: watchAppNotInstalled on the phone,
        // companionAppNotInstalled on the watch.
        if (!conditions.counterpartInstalled)
            return device() == WCDevice::phone ? WCError::watchAppNotInstalled : WCError::companionAppNotInstalled;
    }
    Value value(payload);
    if (!isPropertyList(value)) return WCError::payloadUnsupportedTypes;
    if (payloadSize(value) > limit) return WCError::payloadTooLarge;
    return std::nullopt;
}

void WCSession::updateApplicationContext(const Dictionary& context) {
    // Fails synchronously by throwing. The context is stored as sent before the end gets it, and
    // no finished callback is passed.
    if (auto code = checkPayload(context, maximumApplicationContextSize, Needs::counterpart)) throw WCError(*code);
    store_->setApplicationContext(context);
    WCPayload payload;
    payload.kind = WCPayload::Kind::applicationContext;
    payload.body = context;
    end_->send(std::move(payload), nullptr, nullptr);
}

void WCSession::sendMessage(const Dictionary& message, WCReplyHandler replyHandler, ErrorHandler errorHandler) {
    // Success produces no callback. A failure reaches errorHandler on this session's queue, or not
    // at all if the session is gone or no handler was given.
    WCSendFinished finished = [weak = weak_from_this(), errorHandler](std::optional<WCError::Code> code) {
        if (!code || !errorHandler) return;
        if (auto self = weak.lock()) self->queue_->async([errorHandler, code] { errorHandler(WCError(*code)); });
    };
    auto code = checkPayload(message, maximumMessageSize, Needs::anything);
    // Messages skip the counterpart checks but need reachability right now, which already requires
    // paired and installed.
    if (!code && !isReachable()) code = WCError::notReachable;
    if (code) {
        // Local failures take the same asynchronous path as link failures, so errorHandler never
        // runs inside sendMessage.
        finished(code);
        return;
    }
    WCReplyHandler reply;
    if (replyHandler) {
        // The answer is moved onto the sender's queue before replyHandler runs.
        reply = [weak = weak_from_this(), replyHandler](Dictionary answer) {
            if (auto self = weak.lock()) {
                self->queue_->async([replyHandler, answer = std::move(answer)] { replyHandler(answer); });
            }
        };
    }
    WCPayload payload;
    payload.kind = WCPayload::Kind::message;
    payload.body = message;
    // The receiver gets a reply path only when a handler exists.
    payload.expectsReply = static_cast<bool>(replyHandler);
    end_->send(std::move(payload), std::move(finished), std::move(reply));
}

std::shared_ptr<WCSessionUserInfoTransfer> WCSession::transferUserInfo(const Dictionary& userInfo) {
    auto transfer = std::make_shared<WCSessionUserInfoTransfer>(userInfo);
    // Runs on success and failure alike: the transfer is marked finished, and
    // didFinishUserInfoTransfer is posted with the error, or with none.
    WCSendFinished finished = [weak = weak_from_this(), transfer](std::optional<WCError::Code> code) {
        transfer->markFinished();
        if (auto self = weak.lock()) {
            self->post([transfer, code](WCSession& session, WCSessionDelegate& delegate) {
                delegate.didFinishUserInfoTransfer(session, *transfer, errorFor(code));
            });
        }
    };
    // A rejected transfer is still returned, already finished, and the delegate hears of the
    // failure on the queue.
    if (auto code = checkPayload(userInfo, maximumMessageSize, Needs::counterpart)) {
        finished(code);
        return transfer;
    }
    WCPayload payload;
    payload.kind = WCPayload::Kind::userInfo;
    payload.body = userInfo;
    end_->send(std::move(payload), std::move(finished), nullptr);
    return transfer;
}

std::shared_ptr<WCSessionFileTransfer> WCSession::transferFile(const Foundation::URL& file,
                                                               std::optional<Dictionary> metadata) {
    auto transfer = std::make_shared<WCSessionFileTransfer>(WCSessionFile{file, metadata});
    {
        std::lock_guard lock(mutex_);
        // Listed before validation, so outstandingFileTransfers shows the transfer until its
        // finished callback removes it, even when the check fails at once.
        fileTransfers_.push_back(transfer);
    }
    WCSendFinished finished = [weak = weak_from_this(), transfer](std::optional<WCError::Code> code) {
        transfer->markFinished(!code);
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            std::erase(self->fileTransfers_, transfer);
        }
        self->post([transfer, code](WCSession& session, WCSessionDelegate& delegate) {
            delegate.didFinishFileTransfer(session, *transfer, errorFor(code));
        });
    };
    // Absent metadata is checked as an empty dictionary, which passes the type and size checks
    // (size 1), so only session state and the counterpart can fail it.
    if (auto code = checkPayload(metadata.value_or(Dictionary{}), maximumMessageSize, Needs::counterpart)) {
        finished(code);
        return transfer;
    }
    WCPayload payload;
    payload.kind = WCPayload::Kind::file;
    payload.file = WCSessionFile{file, std::move(metadata)};
    // The transfer travels with the payload so the link can report progress on it while the file
    // is held.
    payload.transfer = transfer;
    end_->send(std::move(payload), std::move(finished), nullptr);
    return transfer;
}

std::vector<std::shared_ptr<WCSessionFileTransfer>> WCSession::outstandingFileTransfers() const {
    std::lock_guard lock(mutex_);
    return fileTransfers_;
}

void WCSession::post(std::function<void(WCSession&, WCSessionDelegate&)> callback) {
    // The delegate is looked up when the block runs, not when it is posted. If there is no
    // delegate then, or the session is gone, the callback is dropped.
    queue_->async([weak = weak_from_this(), callback = std::move(callback)] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) callback(*self, *delegate);
    });
}

void WCSession::receive(WCPayload payload, WCReplyHandler reply) {
    switch (payload.kind) {
        case WCPayload::Kind::message:
            // A message reaches didReceiveMessageWithReply only when the sender wanted an answer
            // and the end supplied a reply path.
            if (payload.expectsReply && reply) {
                post([body = std::move(payload.body), reply = std::move(reply)](WCSession& s, WCSessionDelegate& d) {
                    d.didReceiveMessageWithReply(s, body, reply);
                });
            } else {
                post([body = std::move(payload.body)](WCSession& s, WCSessionDelegate& d) {
                    d.didReceiveMessage(s, body);
                });
            }
            break;
        case WCPayload::Kind::userInfo:
            post([body = std::move(payload.body)](WCSession& s, WCSessionDelegate& d) {
                d.didReceiveUserInfo(s, body);
            });
            break;
        case WCPayload::Kind::applicationContext:
            // Stored before posting, so receivedApplicationContext already returns the new context
            // while the delegate call waits on the queue.
            store_->setReceivedApplicationContext(payload.body);
            post([body = std::move(payload.body)](WCSession& s, WCSessionDelegate& d) {
                d.didReceiveApplicationContext(s, body);
            });
            break;
        case WCPayload::Kind::file:
            // A file payload without file data is ignored.
            if (payload.file) {
                post([file = std::move(*payload.file)](WCSession& s, WCSessionDelegate& d) {
                    d.didReceiveFile(s, file);
                });
            }
            break;
    }
}

void WCSession::linkConditionsDidChange(bool reachabilityChanged, bool watchStateChanged) {
    // Ignored unless activated; watch-state changes go only to the phone's delegate.
    if (activationState() != WCSessionActivationState::activated) return;
    if (watchStateChanged && device() == WCDevice::phone) {
        post([](WCSession& s, WCSessionDelegate& d) { d.sessionWatchStateDidChange(s); });
    }
    if (reachabilityChanged) post([](WCSession& s, WCSessionDelegate& d) { d.sessionReachabilityDidChange(s); });
}

void WCSession::linkDidDeactivate() {
    {
        std::lock_guard lock(mutex_);
        // Deactivating a session that never activated does nothing.
        if (state_ == WCSessionActivationState::notActivated) return;
        state_ = WCSessionActivationState::inactive;
    }
    // Deactivation has two steps. The session becomes inactive at once, so sends fail with
    // sessionInactive. A later queue block, posted after the inactive notice, makes it
    // notActivated and calls sessionDidDeactivate.
    post([](WCSession& s, WCSessionDelegate& d) { d.sessionDidBecomeInactive(s); });
    queue_->async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            self->state_ = WCSessionActivationState::notActivated;
        }
        if (auto delegate = self->delegate()) delegate->sessionDidDeactivate(*self);
    });
}

}  // namespace WatchConnectivity
