/*
 * Runs one end of a phone-to-watch link over a Unix-domain stream socket, with one I/O thread per
 * end that polls an eventfd used for waking, the phone's listening socket and the single
 * connection. The public methods and the thread share State under its mutex. Callers queue
 * length-prefixed frames into the outgoing buffer, and the thread writes them, reads bytes back,
 * decodes whole frames and dispatches them through handle. Session callbacks and completion
 * handlers are gathered in an After list while the lock is held and run only once it is released.
 * Transfers wait in the outbox until the counterpart is reachable and are sent again after a
 * reconnect until acknowledged.
 */
#include "platform/watchconnectivity/WCSocketLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/watchconnectivity/WCFrame.h"
#include "platform/watchconnectivity/WCSession.h"

namespace WatchConnectivity {

namespace {

// Poll timeout between the watch's connection attempts while nothing listens at the path.
constexpr int retryMilliseconds = 100;

using After = std::vector<std::function<void()>>;

const char* name(WCDevice device) { return device == WCDevice::phone ? "phone" : "watch"; }

Foundation::Error posixError(int code, const std::string& description) {
    return Foundation::Error("NSPOSIXErrorDomain", code, description);
}

// Copies the path without its terminator; the zeroed struct and open's limit of at most
// sizeof(sun_path) - 1 bytes leave a zero after it.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// A connected socket, or -1 (errno set) when nothing listens at `path`.
int connectTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    auto address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may overwrite errno, so the connect error is saved and restored for the caller.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

}  // namespace

// The fields device, path, listenFd, wakeFd and thread are set by open before the thread starts;
// the fields from the mutex down are guarded by it. The thread's lambda holds a shared_ptr, so
// State outlives the public end until the thread returns.
struct WCSocketLinkEnd::State {
    // An outbox entry stays until the counterpart acknowledges it; sent only means its frame is
    // queued on the current connection.
    struct Outgoing {
        std::uint64_t id;
        WCPayload payload;
        WCSendFinished finished;
        bool sent = false;
    };
    // A payload that arrived before this end's session was activated, kept in arrival order until
    // sessionDidActivate delivers it.
    struct Held {
        std::uint64_t id;
        WCPayload payload;
    };

    WCDevice device = WCDevice::phone;
    std::string path;
    int listenFd = -1;
    int wakeFd = -1;
    std::thread thread;

    std::mutex mutex;
    bool stopping = false;
    std::weak_ptr<WCSession> session;
    bool sessionActivated = false;
    // -1 while unconnected; every per-connection field below is reset by disconnect.
    int connection = -1;
    bool helloReceived = false;
    bool peerActivated = false;
    bool reachable = false;
    // Received bytes that do not yet make up a whole frame.
    std::vector<std::uint8_t> incoming;
    // Encoded frames not yet written; serve drops the bytes as the socket takes them.
    std::vector<std::uint8_t> outgoing;
    std::deque<Outgoing> outbox;
    // Immediate messages awaiting their ack, by id, and the reply handlers awaiting reply frames.
    std::map<std::uint64_t, WCSendFinished> messages;
    std::map<std::uint64_t, WCReplyHandler> replies;
    std::deque<Held> held;
    // One counter serves messages and transfers, so an incoming ack id matches at most one of
    // them.
    std::uint64_t nextId = 1;

    // Bumps the eventfd counter so a poll in run returns and rebuilds its descriptor set, for
    // example to add POLLOUT for newly queued bytes.
    void wake() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFd, &one, sizeof one);
    }

    // Lock held. Appends a frame for the I/O thread to write; false when it cannot be encoded.
    bool queueFrame(const WCFrame& frame) {
        std::vector<std::uint8_t> body;
        try {
            body = encodeFrame(frame);
        } catch (const WCFrameError& e) {
            std::cerr << "WatchConnectivity: cannot send to the " << name(counterpartDevice()) << ": " << e.what()
                      << "\n";
            return false;
        }
        // Each frame is prefixed by its length as four big-endian bytes: a 300-byte body gets 00
        // 00 01 2C. readFrames reads it back the same way.
        auto size = static_cast<std::uint32_t>(body.size());
        for (int shift = 24; shift >= 0; shift -= 8) outgoing.push_back(static_cast<std::uint8_t>(size >> shift));
        outgoing.insert(outgoing.end(), body.begin(), body.end());
        wake();
        return true;
    }

    WCDevice counterpartDevice() const { return device == WCDevice::phone ? WCDevice::watch : WCDevice::phone; }

    WCFrame payloadFrame(std::uint64_t id, const WCPayload& payload) const {
        WCFrame frame;
        frame.type = WCFrame::Type::payload;
        frame.id = id;
        frame.payload.kind = payload.kind;
        frame.payload.body = payload.body;
        frame.payload.file = payload.file;
        frame.payload.expectsReply = payload.expectsReply;
        return frame;
    }

    // Lock held. Sends the transfers that wait, once the counterpart can take them.
    void flushOutbox(After& after) {
        // Entries already sent are skipped, so after a reconnect only those that disconnect
        // unmarked go out again. An entry that cannot be encoded is removed and finished with
        // genericError.
        if (!reachable) return;
        for (auto it = outbox.begin(); it != outbox.end();) {
            if (it->sent) {
                ++it;
                continue;
            }
            if (queueFrame(payloadFrame(it->id, it->payload))) {
                it->sent = true;
                ++it;
            } else {
                after.push_back([finished = std::move(it->finished)] {
                    if (finished) finished(WCError::genericError);
                });
                it = outbox.erase(it);
            }
        }
    }

    // Lock held.
    void updateReachability(After& after) {
        // Reachable needs a connection, the peer's hello and the peer's activated session
        // together. Each change is reported to an attached session and then flushes the outbox,
        // which does nothing while unreachable.
        bool now = connection >= 0 && helloReceived && peerActivated;
        if (now == reachable) return;
        reachable = now;
        if (auto s = session.lock()) after.push_back([s] { s->linkConditionsDidChange(true, false); });
        flushOutbox(after);
    }

    // Lock held. Hands a received payload to the activated session and tells the sender.
    void deliver(std::uint64_t id, WCPayload payload, After& after) {
        // Without a live session the payload is dropped and the ack carries notReachable. The ack
        // is queued before the session sees the payload, because the session call runs later from
        // after. The reply closure holds State only weakly, takes the mutex itself and is dropped
        // silently once the connection is gone.
        auto s = session.lock();
        WCReplyHandler reply;
        if (payload.expectsReply) {
            reply = [weak = weakSelf, id](Foundation::Dictionary answer) {
                auto self = weak.lock();
                if (!self) return;
                std::lock_guard lock(self->mutex);
                if (self->connection < 0) return;
                WCFrame frame;
                frame.type = WCFrame::Type::reply;
                frame.id = id;
                frame.reply = std::move(answer);
                self->queueFrame(frame);
            };
        }
        if (s) after.push_back([s, payload = std::move(payload), reply = std::move(reply)]() mutable {
            s->receive(std::move(payload), std::move(reply));
        });
        WCFrame ack;
        ack.type = WCFrame::Type::ack;
        ack.id = id;
        if (!s) ack.error = WCError::notReachable;
        queueFrame(ack);
    }

    // The socket is made non-blocking so send and recv in serve never stall the thread. Every
    // connection starts with a hello that carries this end's device and activation state.
    void connected(int fd) {
        int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        connection = fd;
        WCFrame hello;
        hello.type = WCFrame::Type::hello;
        hello.device = device;
        hello.sessionActivated = sessionActivated;
        queueFrame(hello);
    }

    // Lock held.
    void disconnect(After& after) {
        // Messages in flight fail with notReachable and their reply handlers are dropped. Outbox
        // entries are unmarked so they are sent again once the counterpart is reachable again.
        if (connection < 0) return;
        ::close(connection);
        connection = -1;
        helloReceived = false;
        peerActivated = false;
        incoming.clear();
        outgoing.clear();
        for (auto& [id, finished] : messages) {
            if (finished) after.push_back([finished = std::move(finished)] { finished(WCError::notReachable); });
        }
        messages.clear();
        replies.clear();
        for (auto& item : outbox) item.sent = false;
        updateReachability(after);
    }

    // Lock held. Throws WCFrameError for a frame that does not belong here.
    void handle(WCFrame frame, After& after) {
        // The first frame must be a hello, it may come only once, and it must come from the other
        // kind of device. Any breach throws, and serve then closes the connection.
        if (frame.type != WCFrame::Type::hello && !helloReceived) throw WCFrameError("it came before the hello");
        switch (frame.type) {
            case WCFrame::Type::hello:
                if (helloReceived) throw WCFrameError("a second hello");
                if (frame.device == device)
                    throw WCFrameError(std::string("the other end is a ") + name(device) + " too");
                helloReceived = true;
                peerActivated = frame.sessionActivated;
                updateReachability(after);
                break;
            case WCFrame::Type::sessionState:
                peerActivated = frame.sessionActivated;
                updateReachability(after);
                break;
            case WCFrame::Type::payload:
                // Messages for an unactivated session are refused with a notReachable ack.
                // Transfers are held unacknowledged, so the sender's transfer finishes only once
                // it is delivered.
                if (sessionActivated) {
                    deliver(frame.id, std::move(frame.payload), after);
                } else if (frame.payload.kind == WCPayload::Kind::message) {
                    WCFrame ack;
                    ack.type = WCFrame::Type::ack;
                    ack.id = frame.id;
                    ack.error = WCError::notReachable;
                    queueFrame(ack);
                } else {
                    held.push_back({frame.id, std::move(frame.payload)});
                }
                break;
            case WCFrame::Type::ack: {
                WCSendFinished finished;
                // An ack first matches an in-flight message, then a sent outbox transfer. A
                // message acked with an error loses its reply handler. An ack that matches neither
                // is a protocol fault.
                if (auto it = messages.find(frame.id); it != messages.end()) {
                    finished = std::move(it->second);
                    messages.erase(it);
                    if (frame.error) replies.erase(frame.id);
                } else if (auto item = std::find_if(outbox.begin(), outbox.end(),
                                                    [&](const Outgoing& o) { return o.id == frame.id && o.sent; });
                           item != outbox.end()) {
                    finished = std::move(item->finished);
                    outbox.erase(item);
                } else {
                    throw WCFrameError("it acknowledges " + std::to_string(frame.id) + ", which was not sent");
                }
                if (finished) after.push_back([finished = std::move(finished), error = frame.error] { finished(error); });
                break;
            }
            case WCFrame::Type::reply:
                // A reply whose handler is gone, for example after an error ack or a reconnect, is
                // ignored.
                if (auto it = replies.find(frame.id); it != replies.end()) {
                    auto handler = std::move(it->second);
                    replies.erase(it);
                    after.push_back([handler = std::move(handler), reply = std::move(frame.reply)] { handler(reply); });
                }
                break;
        }
    }

    // Lock held. Reads the complete frames that have arrived.
    void readFrames(After& after) {
        // Consumes whole frames from offset at and erases them once at the end. Example: 9 bytes
        // of one 5-byte-body frame plus 2 bytes of the next gives at = 9, then the loop stops with
        // 2 < 4 and those 2 bytes are kept. If decoding or handling throws, the buffer is left as
        // is and serve's disconnect clears it.
        std::size_t at = 0;
        while (incoming.size() - at >= 4) {
            std::uint32_t size = 0;
            for (int i = 0; i < 4; ++i) size = (size << 8) | incoming[at + static_cast<std::size_t>(i)];
            // An oversized length is refused as soon as its prefix arrives, before any of its body
            // is waited for.
            if (size > WCFrame::maximumSize)
                throw WCFrameError("its length " + std::to_string(size) + " is over the limit of " +
                                   std::to_string(WCFrame::maximumSize) + " bytes");
            if (incoming.size() - at - 4 < size) break;
            auto frame = decodeFrame(std::span<const std::uint8_t>(incoming.data() + at + 4, size));
            at += 4 + size;
            handle(std::move(frame), after);
            if (connection < 0) return;
        }
        incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(at));
    }

    // Each pass checks stopping, lets the watch try to connect, polls without the lock so callers
    // can queue frames, and handles ready descriptors. It then runs the gathered actions unlocked.
    // When stopping, it disconnects and runs the resulting callbacks before returning.
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            After after;
            if (stopping) {
                disconnect(after);
                lock.unlock();
                for (auto& action : after) action();
                return;
            }
            int timeout = -1;
            // Only the watch dials. A failed attempt bounds the poll so the next pass retries;
            // while connected the poll waits indefinitely.
            if (connection < 0 && device == WCDevice::watch) {
                int fd = connectTo(path);
                if (fd >= 0) {
                    connected(fd);
                } else {
                    timeout = retryMilliseconds;
                }
            }
            std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
            if (listenFd >= 0) fds.push_back({listenFd, POLLIN, 0});
            if (connection >= 0)
                fds.push_back({connection, static_cast<short>(POLLIN | (outgoing.empty() ? 0 : POLLOUT)), 0});
            lock.unlock();
            int ready = ::poll(fds.data(), fds.size(), timeout);
            lock.lock();
            // A failed poll, such as one interrupted by a signal, just starts the next pass.
            if (ready < 0) continue;
            for (auto& p : fds) {
                if (!p.revents) continue;
                if (p.fd == wakeFd) {
                    std::uint64_t count;
                    [[maybe_unused]] auto r = ::read(wakeFd, &count, sizeof count);
                } else if (p.fd == listenFd) {
                    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd < 0) continue;
                    // A connection accepted while one is already open is closed at once.
                    if (connection >= 0) {
                        std::cerr << "WatchConnectivity: a second watch tried to join at " << path
                                  << "; one watch at a time\n";
                        ::close(fd);
                    } else {
                        connected(fd);
                    }
                } else if (p.fd == connection) {
                    serve(p.revents, after);
                }
            }
            // Callbacks into sessions run outside the lock.
            lock.unlock();
            for (auto& action : after) action();
            lock.lock();
        }
    }

    // Lock held.
    void serve(short revents, After& after) {
        if (revents & POLLOUT) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
            // A partial write leaves the rest for the next POLLOUT.
            auto n = ::send(connection, outgoing.data(), outgoing.size(), MSG_NOSIGNAL);
            if (n > 0) {
                outgoing.erase(outgoing.begin(), outgoing.begin() + n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                disconnect(after);
                return;
            }
        }
        // Hang-ups and errors go through recv too, where a zero or failed read disconnects.
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            std::uint8_t chunk[64 * 1024];
            auto n = ::recv(connection, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                disconnect(after);
                return;
            }
            if (n < 0) return;
            incoming.insert(incoming.end(), chunk, chunk + n);
            try {
                readFrames(after);
            } catch (const WCFrameError& e) {
                std::cerr << "WatchConnectivity: refused a frame from the " << name(counterpartDevice()) << ": "
                          << e.what() << "; the connection is closed\n";
                disconnect(after);
            }
        }
    }

    // Set by open; lets reply handlers reach State without keeping it alive.
    std::weak_ptr<State> weakSelf;
};

std::shared_ptr<WCSocketLinkEnd> WCSocketLinkEnd::open(WCDevice device, const std::string& path) {
    auto state = std::make_shared<State>();
    state->weakSelf = state;
    state->device = device;
    state->path = path;
    // The limit leaves room in sun_path for the terminating zero that addressOf relies on.
    if (path.empty() || path.size() >= sizeof(sockaddr_un{}.sun_path))
        throw posixError(ENAMETOOLONG, "the socket path must have 1 to " +
                                           std::to_string(sizeof(sockaddr_un{}.sun_path) - 1) + " bytes");
    // Only the phone binds. An existing path must be a socket, and if something accepts a
    // connection there, open refuses; otherwise the stale socket is removed.
    if (device == WCDevice::phone) {
        struct stat status{};
        if (::lstat(path.c_str(), &status) == 0) {
            if (!S_ISSOCK(status.st_mode)) throw posixError(EEXIST, path + " exists and is no socket");
            int live = connectTo(path);
            if (live >= 0) {
                ::close(live);
                throw posixError(EADDRINUSE, "another phone already listens at " + path);
            }
            ::unlink(path.c_str());  // left behind by a phone that ended without removing it
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto address = addressOf(path);
        // Owner-only before anyone can connect: a bound socket refuses connections until it listens.
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 4) != 0) {
            int code = errno;
            if (fd >= 0) ::close(fd);
            throw posixError(code, "cannot listen at " + path + ": " + std::strerror(code));
        }
        state->listenFd = fd;
    }
    state->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    state->thread = std::thread([state] { state->run(); });
    return std::shared_ptr<WCSocketLinkEnd>(new WCSocketLinkEnd(std::move(state)));
}

WCSocketLinkEnd::WCSocketLinkEnd(std::shared_ptr<State> state) : state_(std::move(state)) {}

WCSocketLinkEnd::~WCSocketLinkEnd() { close(); }

// Only the first call stops the thread. A close running on the I/O thread itself, from one of its
// callbacks, detaches instead of joining, since a thread cannot join itself. The socket file is
// removed only by the phone's end, which alone has listenFd.
void WCSocketLinkEnd::close() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->stopping = true;
        state_->wake();
    }
    if (state_->thread.joinable()) {
        if (state_->thread.get_id() == std::this_thread::get_id()) {
            state_->thread.detach();
        } else {
            state_->thread.join();
        }
    }
    std::lock_guard lock(state_->mutex);
    if (state_->listenFd >= 0) {
        ::close(state_->listenFd);
        state_->listenFd = -1;
        ::unlink(state_->path.c_str());
    }
}

WCDevice WCSocketLinkEnd::device() const { return state_->device; }

// Only reachability is reported.
WCEndConditions WCSocketLinkEnd::conditions() const {
    std::lock_guard lock(state_->mutex);
    WCEndConditions conditions;
    conditions.reachable = state_->reachable;
    return conditions;
}

void WCSocketLinkEnd::attach(std::weak_ptr<WCSession> session) {
    std::lock_guard lock(state_->mutex);
    state_->session = std::move(session);
}

// A connected peer is told at once; otherwise the next hello carries the state. Held payloads are
// then delivered and acknowledged in arrival order.
void WCSocketLinkEnd::sessionDidActivate() {
    After after;
    {
        std::lock_guard lock(state_->mutex);
        state_->sessionActivated = true;
        if (state_->connection >= 0) {
            WCFrame frame;
            frame.type = WCFrame::Type::sessionState;
            frame.sessionActivated = true;
            state_->queueFrame(frame);
        }
        auto held = std::move(state_->held);
        // Clearing after the move leaves held definitely empty, since a moved-from deque's
        // contents are unspecified.
        state_->held.clear();
        for (auto& item : held) state_->deliver(item.id, std::move(item.payload), after);
    }
    for (auto& action : after) action();
}

// A message needs reachability now and fails at once with notReachable otherwise. A queued message
// waits in messages for its ack. A transfer joins the outbox, where a new application context
// replaces any unsent one, so only the newest is sent; contexts already sent still await their
// acks.
void WCSocketLinkEnd::send(WCPayload payload, WCSendFinished finished, WCReplyHandler reply) {
    After after;
    {
        std::lock_guard lock(state_->mutex);
        auto id = state_->nextId++;
        if (payload.kind == WCPayload::Kind::message) {
            if (!state_->reachable) {
                after.push_back([finished = std::move(finished)] {
                    if (finished) finished(WCError::notReachable);
                });
            } else if (!state_->queueFrame(state_->payloadFrame(id, payload))) {
                after.push_back([finished = std::move(finished)] {
                    if (finished) finished(WCError::genericError);
                });
            } else {
                state_->messages.emplace(id, std::move(finished));
                if (reply) state_->replies.emplace(id, std::move(reply));
            }
        } else {
            if (payload.kind == WCPayload::Kind::applicationContext) {
                std::erase_if(state_->outbox, [](const State::Outgoing& o) {
                    return !o.sent && o.payload.kind == WCPayload::Kind::applicationContext;
                });
            }
            state_->outbox.push_back({id, std::move(payload), std::move(finished)});
            state_->flushOutbox(after);
        }
    }
    for (auto& action : after) action();
}

}  // namespace WatchConnectivity
