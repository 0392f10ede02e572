#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/URL.h"
#include "platform/script-runtime/Bridge.h"
#include "platform/script-runtime/DependencyProvider.h"

namespace ScriptRuntime {

// The runtime factory's delegate base. The factory reads the dependency provider and asks for the bundle
// through sourceURLForBridge, which by default answers bundleURL; the base itself knows no bundle.
class RuntimeFactoryDelegate {
public:
    virtual ~RuntimeFactoryDelegate() = default;

    std::shared_ptr<DependencyProvider> dependencyProvider() const { return dependencyProvider_; }
    void setDependencyProvider(std::shared_ptr<DependencyProvider> provider) {
        dependencyProvider_ = std::move(provider);
    }

    virtual std::optional<Foundation::URL> sourceURLForBridge(const Bridge& bridge);
    virtual std::optional<Foundation::URL> bundleURL();

private:
    std::shared_ptr<DependencyProvider> dependencyProvider_;
};

}  // namespace ScriptRuntime
