/*
 * Resolves a template when one is set, otherwise returns the stored text.
 */
#include "platform/appintents/IntentDialog.h"

namespace AppIntents {

std::string IntentDialog::spokenText() const {
    return resource_ ? resource_->resolved() : text_;
}

}  // namespace AppIntents
