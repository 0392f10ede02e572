/*
 * Gives drawings their environment key and records what one drawing collects. A host sets a shared
 * drawing under that key, and views reach it through in().
 */
#include "platform/ui/Drawing.h"

#include <algorithm>

namespace UI {

const EnvironmentKey<std::shared_ptr<Drawing>>& Drawing::key() {
    static const EnvironmentKey<std::shared_ptr<Drawing>> key{"ui.drawing", nullptr};
    return key;
}

Drawing* Drawing::in(const EnvironmentValues& environment) {
    return environment[key()].get();
}

void Drawing::read(std::shared_ptr<ObservableObject> object) {
    if (!object) return;
    // An object is kept once however many views read it, compared by pointer.
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end())
        objects_.push_back(std::move(object));
}

std::optional<Node> Drawing::present(const void* identity, bool presented,
                                     const std::function<View()>& content,
                                     const EnvironmentValues& environment) const {
    if (!presenter_) return std::nullopt;
    return presenter_(identity, presented, content, environment);
}

}  // namespace UI
