#pragma once

#include <mutex>
#include <optional>

#include "platform/foundation/URL.h"

namespace ScriptRuntime {

// The runtime's bridge to the native side. It holds the bundle URL it runs; a bridge that already has one (a
// reload of a bundle that was handed to it) keeps it.
class Bridge {
public:
    Bridge() = default;
    explicit Bridge(std::optional<Foundation::URL> bundleURL) : bundleURL_(std::move(bundleURL)) {}

    std::optional<Foundation::URL> bundleURL() const {
        std::lock_guard lock(mutex_);
        return bundleURL_;
    }
    void setBundleURL(std::optional<Foundation::URL> url) {
        std::lock_guard lock(mutex_);
        bundleURL_ = std::move(url);
    }

private:
    mutable std::mutex mutex_;
    std::optional<Foundation::URL> bundleURL_;
};

}  // namespace ScriptRuntime
