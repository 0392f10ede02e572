#include "intents-extension/BrookwiseIntentsExtension.h"

#include <memory>

#include "intents-extension/BrookwiseShortcuts.h"

namespace BrookwiseIntents {

int BrookwiseIntentsExtension::main(int argc, char** argv) {
    // What the system would read from the installed bundle.
    AppIntents::ExtensionBundle bundle{"Brookwise", std::make_shared<BrookwiseShortcuts>()};
    return AppIntents::NSExtensionMain(argc, argv, std::make_unique<BrookwiseIntentsExtension>(),
                                       std::move(bundle));
}

}  // namespace BrookwiseIntents
