#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/watchconnectivity/WCLinkEnd.h"

namespace WatchConnectivity {

// One frame between two processes' link ends. On the wire a frame is a 4-byte big-endian length followed by that
// many bytes: a type byte and the type's fields.
struct WCFrame {
    enum class Type : std::uint8_t {
        hello = 1,         // device, sessionActivated: the first frame each end sends on a connection
        sessionState = 2,  // sessionActivated: the sender's session changed
        payload = 3,       // id, payload (all but its transfer)
        ack = 4,           // id, error: the payload reached the counterpart's session, or why it did not
        reply = 5,         // id, reply: the answer to a message that expected one
    };

    // Largest frame body accepted: twice the largest application context (encoded texts and containers cost at
    // most twice what the session's size limit counts) plus a file's metadata and URL.
    static constexpr std::size_t maximumSize = 1024 * 1024;
    // Deepest nesting of containers accepted in a payload.
    static constexpr int maximumDepth = 512;

    Type type = Type::hello;
    WCDevice device = WCDevice::phone;
    bool sessionActivated = false;
    std::uint64_t id = 0;
    WCPayload payload;
    std::optional<WCError::Code> error;
    Foundation::Dictionary reply;
};

// A frame that cannot be read or written; the message says why.
class WCFrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The frame's body (without the length prefix). Throws WCFrameError for a payload nested deeper than
// maximumDepth or a body larger than maximumSize.
std::vector<std::uint8_t> encodeFrame(const WCFrame& frame);
// Reads one frame body; the whole of `body` must be the frame. Throws WCFrameError.
WCFrame decodeFrame(std::span<const std::uint8_t> body);

}  // namespace WatchConnectivity
