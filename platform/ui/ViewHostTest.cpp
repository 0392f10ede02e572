#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/ui/App.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/RelativeDateText.h"
#include "platform/ui/ScreenViews.h"
#include "platform/ui/State.h"
#include "platform/ui/ViewHost.h"

namespace {

using namespace UI;
using Foundation::Date;

class Counter : public ObservableObject {
  public:
    Published<int> count{*this, "count", 0};
};

// Records what happens to it, shared by every copy of the screen.
struct Log {
    std::vector<std::string> lines;
};

// A sheet's screen: its own counter, made when it is first drawn.
struct Detail {
    std::shared_ptr<Log> log;
    StateObject<Counter> counter{[log = log] {
        log->lines.push_back("made");
        return std::make_shared<Counter>();
    }};
    View body(const EnvironmentValues& environment) const {
        auto c = counter.wrappedValue(environment);
        View text = Text::verbatim("detail " + std::to_string(c->count.get()));
        View withButton =
            VStack({text, Button(Text::verbatim("Add"), [c] { c->count = c->count.get() + 1; })});
        auto appeared = [sink = log] { sink->lines.push_back("appear"); };
        auto disappeared = [sink = log, keep = counter] {
            sink->lines.push_back("disappear " + std::to_string(keep.wrappedValue()->count.get()));
        };
        return onDisappear(onAppear(withButton, appeared), disappeared);
    }
};

struct Home {
    std::shared_ptr<Log> log;
    State<bool> showDetail{false};
    EnvironmentObject<Counter> counter{};
    View body(const EnvironmentValues& environment) const {
        auto c = counter.wrappedValue(environment);
        View content = VStack({Text::verbatim("count " + std::to_string(c->count.get())),
                               onLongPressGesture(Text::verbatim("Hold"), 1.5, 10,
                                                  [log = log] { log->lines.push_back("held"); }),
                               RelativeDateText(Date{1'750'000'000})});
        return sheet(content, showDetail.projectedValue(), [sink = log] { return View(Detail{sink}); });
    }
};

class ViewHostTest : public ::testing::Test {
  protected:
    std::shared_ptr<Foundation::ManualClock> clock = std::make_shared<Foundation::ManualClock>(1'750'000'030);
    Foundation::ScopedClock scoped{clock};
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    Home home{log};

    std::unique_ptr<ViewHost> host() {
        return std::make_unique<ViewHost>(environmentObject(View(home), counter));
    }
    static std::string text(const Node& screen, std::size_t index) {
        return std::get<std::string>(
            *findNodes(screen, "Text")[index]->attribute(index == 2 ? "text" : "verbatim"));
    }
};

TEST_F(ViewHostTest, DrawsAgainOnlyWhenSomethingItReadChanges) {
    auto window = host();
    EXPECT_EQ(window->drawingCount(), 1u);
    clock->advance(90);
    Node shown = window->screen();
    EXPECT_EQ(window->drawingCount(), 1u);
    EXPECT_EQ(text(shown, 2), "2 minutes") << "the relative date follows the clock without a drawing";

    counter->count = 5;
    EXPECT_TRUE(window->needsDrawing());
    EXPECT_EQ(text(window->screen(), 0), "count 5");
    EXPECT_EQ(window->drawingCount(), 2u);
    window->screen();
    EXPECT_EQ(window->drawingCount(), 2u);
}

TEST_F(ViewHostTest, ALongPressNeedsItsDurationWithoutMovingTooFar) {
    auto window = host();
    const struct {
        double seconds, distance;
        ViewHost::Touch touch;
    } cases[] = {
        {0, 0, ViewHost::Touch::ignored},     {1.4, 0, ViewHost::Touch::ignored},
        {1.5, 0, ViewHost::Touch::performed}, {1.5, 10, ViewHost::Touch::performed},
        {3, 10.5, ViewHost::Touch::ignored},
    };
    for (auto& c : cases) {
        log->lines.clear();
        EXPECT_EQ(window->press("Hold", c.seconds, c.distance), c.touch) << c.seconds << "s " << c.distance;
        EXPECT_EQ(log->lines.size(), c.touch == ViewHost::Touch::performed ? 1u : 0u);
    }
    EXPECT_EQ(window->tap("Nothing"), ViewHost::Touch::missed);
    EXPECT_EQ(findModifier(window->screen(), "onLongPressGesture")->attributes,
              (Attributes{{"minimumDuration", 1.5}, {"maximumDistance", 10.0}}));
}

TEST_F(ViewHostTest, ASheetIsMadeAnewForEachPresentationAndKeepsItsStateUntilDismissed) {
    auto window = host();
    EXPECT_EQ(std::get<bool>(*findModifier(window->screen(), "sheet")->attribute("isPresented")), false);
    EXPECT_TRUE(log->lines.empty());

    home.showDetail.set(true);
    Node shown = window->screen();
    const Modifier* sheet = findModifier(shown, "sheet");
    ASSERT_EQ(sheet->content.size(), 1u);
    EXPECT_EQ(std::get<std::string>(*sheet->content[0].children[0].attribute("verbatim")), "detail 0");
    EXPECT_EQ(log->lines, (std::vector<std::string>{"made", "appear"}));

    // Only the sheet's controls can be reached; its state survives the drawings that the change causes.
    EXPECT_EQ(window->press("Hold", 2), ViewHost::Touch::missed);
    EXPECT_EQ(window->tap("Add"), ViewHost::Touch::performed);
    EXPECT_EQ(window->tap("Add"), ViewHost::Touch::performed);
    counter->count = 1;
    EXPECT_EQ(std::get<std::string>(
                  *findModifier(window->screen(), "sheet")->content[0].children[0].attribute("verbatim")),
              "detail 2");

    home.showDetail.set(false);
    window->screen();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"made", "appear", "disappear 2"}));
    EXPECT_EQ(window->press("Hold", 2), ViewHost::Touch::performed);

    log->lines.clear();
    home.showDetail.set(true);
    window->screen();
    window.reset();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"made", "appear", "disappear 0"}));
}

TEST(RelativeDateTextTest, WritesTheTwoLargestUnitsWithoutSign) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 seconds"},
        {0.9, "0 seconds"},
        {1, "1 second"},
        {59.9, "59 seconds"},
        {60, "1 minute"},
        {125, "2 minutes, 5 seconds"},
        {3605, "1 hour"},
        {8580, "2 hours, 23 minutes"},
        {-8580, "2 hours, 23 minutes"},
        {90000, "1 day, 1 hour"},
        {1e300, ""},
    };
    for (auto& c : cases) {
        auto text = relativeDateString(Date{1000}, Date{1000 + c.seconds});
        if (*c.text) {
            EXPECT_EQ(text, c.text) << c.seconds;
        } else {
            EXPECT_NE(text.find(" days"), std::string::npos) << text;
        }
    }
}

struct TinyApp {
    StateObject<Counter> model{[] { return std::make_shared<Counter>(); }};
    WindowGroup body() const {
        return WindowGroup(environmentObject(View(Home{std::make_shared<Log>()}), model.wrappedValue()));
    }
};

TEST(AppTest, TheLifeCycleRecordsTheLaunchArgumentsAndShowsTheScene) {
    int status = appMain<TinyApp>({"Tiny", "SCREENSHOT_MODE"}, [](ViewHost& window) {
        EXPECT_EQ(std::get<std::string>(*findNodes(window.screen(), "Text")[0]->attribute("verbatim")),
                  "count 0");
        return 3;
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(Foundation::ProcessInfo::processInfo().arguments(),
              (std::vector<std::string>{"Tiny", "SCREENSHOT_MODE"}));
}

}  // namespace
