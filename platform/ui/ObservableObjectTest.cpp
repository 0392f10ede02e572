/*
 * Tests ObservableObject through a Model with two published fields. It checks that observers run
 * before the new value is stored and that every assignment is announced, even one that stores an
 * unchanged value. It also checks that subscriptions control registration, including an observer
 * that cancels itself and a subscription cancelled after its object is gone.
 */
#include "platform/ui/ObservableObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Model : UI::ObservableObject {
    UI::Published<int> count{*this, "count"};
    UI::Published<std::optional<std::string>> name{*this, "name"};
};

}  // namespace

TEST(ObservableObject, PublishedFieldAnnouncesTheChangeBeforeStoringIt) {
    Model model;
    std::vector<std::string> seen;
    auto subscription = model.observe([&](std::string_view field) {
        // Observers still see the old values.
        seen.push_back(std::string(field) + "@" + std::to_string(*model.count) + "/" + model.name->value_or("-"));
    });
    model.count = 1;
    model.name = "Bodega Bay";
    model.count = 1;  // the same value is announced too
    // Each entry is field@count/name as the observer saw it, so every entry shows the state before
    // that assignment.
    EXPECT_EQ(seen, (std::vector<std::string>{"count@0/-", "name@1/-", "count@1/Bodega Bay"}));
    EXPECT_EQ(model.count.get(), 1);
}

TEST(ObservableObject, ObserversGoAwayWithTheirSubscription) {
    auto model = std::make_unique<Model>();
    int first = 0, second = 0;
    auto a = model->observe([&](std::string_view) { ++first; });
    std::optional<UI::ObservableObject::Subscription> b = model->observe([&](std::string_view) { ++second; });
    model->count = 1;
    b.reset();
    model->count = 2;
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);

    // An observer may drop itself while it is told; a subscription may outlive its object.
    int once = 0;
    UI::ObservableObject::Subscription self;
    // The lambda captures self by reference so it can cancel its own registration from inside the
    // call.
    self = model->observe([&](std::string_view) {
        ++once;
        self.cancel();
    });
    model->count = 3;
    model->count = 4;
    EXPECT_EQ(once, 1);
    // Destroying the model first leaves a's cancel callback with an expired weak pointer, so the
    // later cancel has nothing to erase.
    model.reset();
    a.cancel();
}
