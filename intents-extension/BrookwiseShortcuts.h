#pragma once

#include <vector>

#include "platform/appintents/AppShortcuts.h"

namespace BrookwiseIntents {

// Offers the forecast intent to Siri and Shortcuts under three phrases that end with the application's name.
class BrookwiseShortcuts : public AppIntents::AppShortcutsProvider {
public:
    std::vector<AppIntents::AppShortcut> appShortcuts() const override;
};

}  // namespace BrookwiseIntents
