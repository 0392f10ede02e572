/*
 * Starts the intents process by handing a new extension object to the platform's extension entry
 * point.
 */
#include "intents-extension/BrookwiseIntentsExtension.h"

#include <memory>

namespace BrookwiseIntents {

int BrookwiseIntentsExtension::main(int argc, char** argv) {
    return AppIntents::NSExtensionMain(argc, argv, std::make_unique<BrookwiseIntentsExtension>());
}

}  // namespace BrookwiseIntents
