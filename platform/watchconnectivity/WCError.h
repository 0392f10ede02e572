/*
 * Declares WCError, a Foundation::Error in WCErrorDomain whose code is one of the platform's
 * watch-session codes and whose description follows from that code.
 */
#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace WatchConnectivity {

inline constexpr const char* WCErrorDomain = "WCErrorDomain";

// The platform's watch-session errors, with its codes.
class WCError : public Foundation::Error {
public:
    enum Code : long {
        genericError = 7001,
        sessionNotSupported = 7002,
        sessionNotActivated = 7004,
        deviceNotPaired = 7005,
        watchAppNotInstalled = 7006,
        notReachable = 7007,
        payloadTooLarge = 7009,
        payloadUnsupportedTypes = 7010,
        deliveryFailed = 7014,
        sessionInactive = 7016,
        companionAppNotInstalled = 7018,  // the watch's view of watchAppNotInstalled
    };

    explicit WCError(Code code);
    // Casts the stored code back; a value that is not listed still comes back as a Code.
    Code wcErrorCode() const { return static_cast<Code>(code()); }

    static std::string descriptionFor(Code code);
};

}  // namespace WatchConnectivity
