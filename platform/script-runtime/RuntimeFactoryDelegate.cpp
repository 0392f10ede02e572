/*
 * The default hooks: sourceURLForBridge answers bundleURL, which answers no bundle; a subclass may
 * override either.
 */
#include "platform/script-runtime/RuntimeFactoryDelegate.h"

namespace ScriptRuntime {

std::optional<Foundation::URL> RuntimeFactoryDelegate::sourceURLForBridge(const Bridge&) {
    return bundleURL();
}

std::optional<Foundation::URL> RuntimeFactoryDelegate::bundleURL() {
    return std::nullopt;
}

}  // namespace ScriptRuntime
