/*
 * Builds each WCError in WCErrorDomain, taking its description from its code.
 */
#include "platform/watchconnectivity/WCError.h"

namespace WatchConnectivity {

// The message is fixed by the code alone, so two errors with the same code always describe
// themselves alike.
WCError::WCError(Code code) : Foundation::Error(WCErrorDomain, code, descriptionFor(code)) {}

std::string WCError::descriptionFor(Code code) {
    switch (code) {
        case genericError: return "Watch connectivity failed.";
        case sessionNotSupported: return "Watch sessions are not supported on this device.";
        case sessionNotActivated: return "The watch session has not been activated.";
        case deviceNotPaired: return "No watch is paired with this device.";
        case watchAppNotInstalled: return "The watch app is not installed.";
        case notReachable: return "The counterpart app is not reachable.";
        case payloadTooLarge: return "The payload is too large.";
        case payloadUnsupportedTypes: return "The payload holds a value that is not a property-list type.";
        case deliveryFailed: return "The payload could not be delivered.";
        case sessionInactive: return "The watch session is inactive.";
        case companionAppNotInstalled: return "The companion app is not installed on the phone.";
    }
    // Reached only for a value outside the listed codes, such as one cast from an ack frame, which
    // gets the generic text.
    return "Watch connectivity failed.";
}

}  // namespace WatchConnectivity
