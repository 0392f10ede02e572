#include "platform/appintents/AppShortcuts.h"

namespace AppIntents {

std::string AppShortcutPhrase::resolved(const std::string& applicationName) const {
    std::string out;
    for (const auto& piece : pieces_) {
        if (const auto* text = std::get_if<std::string>(&piece)) {
            out += *text;
        } else {
            out += applicationName;  // applicationName is the only token
        }
    }
    return out;
}

}  // namespace AppIntents
