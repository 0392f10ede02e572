/*
 * Process entry point; it delegates straight to the extension's static main.
 */
#include "intents-extension/BrookwiseIntentsExtension.h"

int main(int argc, char** argv) {
    return BrookwiseIntents::BrookwiseIntentsExtension::main(argc, argv);
}
