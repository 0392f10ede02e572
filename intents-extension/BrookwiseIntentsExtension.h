#pragma once

#include "platform/appintents/AppIntentsExtension.h"

namespace BrookwiseIntents {

// The extension's entry type: the system starts this process for Siri and Shortcuts.
class BrookwiseIntentsExtension : public AppIntents::AppIntentsExtension {
public:
    // Hands control to the platform's extension machinery with this extension; returns the exit status.
    static int main(int argc, char** argv);
};

}  // namespace BrookwiseIntents
