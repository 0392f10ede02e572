#pragma once

#include <optional>

#include "platform/foundation/URL.h"
#include "platform/script-runtime/Bridge.h"
#include "platform/script-runtime/RuntimeFactoryDelegate.h"

// The script runtime's delegate: it names the script bundle, which is always the one inside the app.
class ScriptRuntimeDelegate : public ScriptRuntime::RuntimeFactoryDelegate {
public:
    // The bridge's own bundle URL when it holds one, else bundleURL().
    std::optional<Foundation::URL> sourceURLForBridge(const ScriptRuntime::Bridge& bridge) override;
    // The app's resource "main.jsbundle"; nothing when it is missing.
    std::optional<Foundation::URL> bundleURL() override;
};
