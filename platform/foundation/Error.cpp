/*
 * Builds the error types' messages. URLError maps each platform code to a fixed description.
 * DecodingError derives its code from its kind and formats a one-line summary from its kind,
 * coding path and debug text.
 */
#include "platform/foundation/Error.h"

namespace Foundation {

Error::Error(std::string domain, long code, std::string description, Dictionary userInfo)
    : domain_(std::move(domain)), code_(code), description_(std::move(description)), userInfo_(std::move(userInfo)) {}

std::string URLError::descriptionFor(Code code) {
    // Codes outside the enumerators, as well as unknown, fall out of the switch to "unknown
    // error".
    switch (code) {
        case cancelled: return "cancelled";
        case badURL: return "unsupported URL";
        case timedOut: return "The request timed out.";
        case unsupportedURL: return "unsupported URL";
        case cannotFindHost: return "A server with the specified hostname could not be found.";
        case cannotConnectToHost: return "Could not connect to the server.";
        case networkConnectionLost: return "The network connection was lost.";
        case httpTooManyRedirects: return "too many HTTP redirects";
        case resourceUnavailable: return "resource unavailable";
        case notConnectedToInternet: return "The Internet connection appears to be offline.";
        case badServerResponse: return "The operation couldn\u2019t be completed. (NSURLErrorDomain error -1011.)";
        case zeroByteResource: return "zero byte resource";
        case cannotDecodeRawData: return "cannot decode raw data";
        case cannotDecodeContentData: return "cannot decode content data";
        case cannotParseResponse: return "cannot parse response";
        case dataLengthExceedsMaximum: return "resource exceeds maximum size";
        case secureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case fileDoesNotExist: return "The requested URL was not found on this server.";
        case unknown: break;
    }
    return "unknown error";
}

URLError::URLError(Code code, Dictionary userInfo)
    : Error("NSURLErrorDomain", code, descriptionFor(code), std::move(userInfo)) {}

namespace {
const char* kindName(DecodingError::Kind kind) {
    switch (kind) {
        case DecodingError::Kind::typeMismatch: return "typeMismatch";
        case DecodingError::Kind::valueNotFound: return "valueNotFound";
        case DecodingError::Kind::keyNotFound: return "keyNotFound";
        case DecodingError::Kind::dataCorrupted: return "dataCorrupted";
    }
    return "unknown";
}

// Puts dots between the parts: {"best", "endLocal"} gives "best.endLocal", and an empty path gives
// an empty string.
std::string joinPath(const std::vector<std::string>& path) {
    std::string out;
    for (auto& p : path) {
        if (!out.empty()) out += '.';
        out += p;
    }
    return out;
}
}  // namespace

// dataCorrupted gets one code and the other three kinds share another. Every kind carries the same
// description, so the detail lives in debugDescription.
DecodingError::DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription)
    : Error("NSCocoaErrorDomain", kind == Kind::dataCorrupted ? 4864 : 4865,
            "The data couldn\u2019t be read because it isn\u2019t in the correct format."),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

std::string DecodingError::summary() const {
    std::string out = kindName(kind_);
    // An empty path drops the " at " part, giving "dataCorrupted: The given data was not valid
    // JSON."
    if (!codingPath_.empty()) out += " at " + joinPath(codingPath_);
    out += ": " + debugDescription_;
    return out;
}

}  // namespace Foundation
