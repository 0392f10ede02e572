#include "phone-app/host/ScriptRuntimeDelegate.h"

#include "platform/foundation/Bundle.h"

std::optional<Foundation::URL> ScriptRuntimeDelegate::sourceURLForBridge(
    const ScriptRuntime::Bridge& bridge) {
    if (auto url = bridge.bundleURL()) return url;
    return bundleURL();
}

std::optional<Foundation::URL> ScriptRuntimeDelegate::bundleURL() {
    // No development server and no override: the embedded bundle is the only source of the script.
    return Foundation::Bundle::main().urlForResource("main", "jsbundle");
}
