#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace Foundation {

// Base of every error an operation fails with. Thrown by the blocking operations; callers that never fail catch it
// at their own boundary. It never crosses a queue or a platform callback.
class Error : public std::exception {
public:
    Error(std::string domain, long code, std::string description, Dictionary userInfo = {});

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const std::string& localizedDescription() const { return description_; }
    const Dictionary& userInfo() const { return userInfo_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string domain_;
    long code_;
    std::string description_;
    Dictionary userInfo_;
};

// The platform's URL loading errors, with its codes.
class URLError : public Error {
public:
    enum Code : long {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        zeroByteResource = -1014,
        cannotDecodeRawData = -1015,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
        fileDoesNotExist = -1100,
    };

    explicit URLError(Code code, Dictionary userInfo = {});
    Code urlErrorCode() const { return static_cast<Code>(code()); }

    static std::string descriptionFor(Code code);
};

// The JSON decoder's errors. The coding path names the key (or array index) where decoding stopped.
class DecodingError : public Error {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription);

    Kind kind() const { return kind_; }
    const std::vector<std::string>& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }
    // "keyNotFound at best.endLocal: ..." for logs and tests.
    std::string summary() const;

private:
    Kind kind_;
    std::vector<std::string> codingPath_;
    std::string debugDescription_;
};

// A generic error with a domain, code and description, for stand-ins that report the platform's own errors
// (watch sessions, audio, the module framework).
inline Error makeError(std::string domain, long code, std::string description) {
    return Error(std::move(domain), code, std::move(description));
}

}  // namespace Foundation
