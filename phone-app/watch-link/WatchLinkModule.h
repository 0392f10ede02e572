#pragma once

#include <memory>
#include <string>

#include "platform/module-framework/Module.h"

// The script's module "WatchLink": the phone's end of the watch link. It keeps nothing itself; the functions
// reach the process-wide WatchSession, and every event goes through the module slot.
class WatchLinkModule : public Modules::Module {
public:
    Modules::ModuleDefinition definition() override;

    // The module that currently serves the script (the slot), or nullptr between a destroy and the next
    // create.
    static std::shared_ptr<WatchLinkModule> current();

    // Hands an event to the current module. With the slot empty the event is dropped and `makeBody` never
    // runs.
    template <typename MakeBody>
    static void sendToScript(const std::string& event, MakeBody&& makeBody) {
        if (auto module = current()) module->sendEvent(event, makeBody());
    }
};
