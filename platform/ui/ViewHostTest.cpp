/*
 * Tests the window host against small screens built in this file. Home shows a counter taken from
 * the environment, a long-press control and a relative date, and it presents Detail as a sheet
 * while its showDetail state is true. Each case builds a host and then changes state or the clock.
 * It then reads screen() and the drawing count, or sends taps and presses and checks the returned
 * Touch and the shared Log. The later cases test relativeDateString on its own, and test the app
 * entry point that records the launch arguments and hands the scene's window to a closure.
 */
#include <gtest/gtest.h>

#include <cmath>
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
    // Lines are compared as whole vectors, so the order of the made, appear and disappear entries
    // is part of what is tested.
    std::vector<std::string> lines;
};

// A sheet's screen: its own counter, made when it is first drawn.
struct Detail {
    std::shared_ptr<Log> log;
    // The factory runs only when a presentation first draws the sheet, so each "made" line means a
    // fresh counter. Later drawings of the same presentation do not run the factory again.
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
        // The disappear action keeps its own copy of counter and reads it without an environment
        // when it runs. The logged count is therefore the one at dismissal, 2 after two taps on
        // Add.
        auto disappeared = [sink = log, keep = counter] {
            sink->lines.push_back("disappear " + std::to_string(keep.wrappedValue()->count.get()));
        };
        return onDisappear(onAppear(withButton, appeared), disappeared);
    }
};

struct Home {
    std::shared_ptr<Log> log;
    // Decides whether Detail is presented. The tests set it on the fixture's copy of Home and
    // expect the window's copy to see the change.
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
    // The clock starts 30 seconds after the date that the relative text shows. The test relies on
    // the scoped member making this the clock that screen() reads.
    std::shared_ptr<Foundation::ManualClock> clock = std::make_shared<Foundation::ManualClock>(1'750'000'030);
    Foundation::ScopedClock scoped{clock};
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    Home home{log};

    std::unique_ptr<ViewHost> host() {
        return std::make_unique<ViewHost>(environmentObject(View(home), counter));
    }
    // The Text nodes come in the order Home lays them out, so index 2 is the relative date. That
    // node keeps its shown string under "text" rather than "verbatim".
    static std::string text(const Node& screen, std::size_t index) {
        return std::get<std::string>(
            *findNodes(screen, "Text")[index]->attribute(index == 2 ? "text" : "verbatim"));
    }
};

TEST_F(ViewHostTest, DrawsAgainOnlyWhenSomethingItReadChanges) {
    auto window = host();
    EXPECT_EQ(window->drawingCount(), 1u);
    // 30 + 90 seconds puts the clock 120 seconds past the date, which is shown as "2 minutes"
    // without a new drawing.
    clock->advance(90);
    Node shown = window->screen();
    EXPECT_EQ(window->drawingCount(), 1u);
    EXPECT_EQ(text(shown, 2), "2 minutes") << "the relative date follows the clock without a drawing";

    // Home's body read the count, so changing it marks the window dirty. The next screen() draws
    // once, and a second screen() with nothing changed does not draw.
    counter->count = 5;
    EXPECT_TRUE(window->needsDrawing());
    EXPECT_EQ(text(window->screen(), 0), "count 5");
    EXPECT_EQ(window->drawingCount(), 2u);
    window->screen();
    EXPECT_EQ(window->drawingCount(), 2u);
}

TEST_F(ViewHostTest, ALongPressNeedsItsDurationWithoutMovingTooFar) {
    // The limits are 1.5 s and 10 points. A press shorter than 1.5 s, or one that moves more than
    // 10 points either way, is ignored and logs nothing; exactly 1.5 s and exactly 10 points still
    // performs. The same window serves every case.
    auto window = host();
    const struct {
        double seconds, distance;
        ViewHost::Touch touch;
    } cases[] = {
        {0, 0, ViewHost::Touch::ignored},     {1.4, 0, ViewHost::Touch::ignored},
        {1.5, 0, ViewHost::Touch::performed}, {1.5, 10, ViewHost::Touch::performed},
        {3, 10.5, ViewHost::Touch::ignored},  {1.5, -10, ViewHost::Touch::performed},
        {3, -500, ViewHost::Touch::ignored},  // a slide the other way moves as far
    };
    for (auto& c : cases) {
        log->lines.clear();
        EXPECT_EQ(window->press("Hold", c.seconds, c.distance), c.touch) << c.seconds << "s " << c.distance;
        EXPECT_EQ(log->lines.size(), c.touch == ViewHost::Touch::performed ? 1u : 0u);
    }
    // A label that no control shows gives missed, not ignored.
    EXPECT_EQ(window->tap("Nothing"), ViewHost::Touch::missed);
    EXPECT_EQ(findModifier(window->screen(), "onLongPressGesture")->attributes,
              (Attributes{{"minimumDuration", 1.5}, {"maximumDistance", 10.0}}));
}

TEST_F(ViewHostTest, ASheetIsMadeAnewForEachPresentationAndKeepsItsStateUntilDismissed) {
    auto window = host();
    // Before presentation the sheet modifier reports isPresented false, and the sheet's factory
    // has not run.
    EXPECT_EQ(std::get<bool>(*findModifier(window->screen(), "sheet")->attribute("isPresented")), false);
    EXPECT_TRUE(log->lines.empty());

    home.showDetail.set(true);
    Node shown = window->screen();
    const Modifier* sheet = findModifier(shown, "sheet");
    ASSERT_EQ(sheet->content.size(), 1u);
    EXPECT_EQ(std::get<std::string>(*sheet->content[0].children[0].attribute("verbatim")), "detail 0");
    // Presenting draws Detail once: its counter is made, and then its appear action runs.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"made", "appear"}));

    // Only the sheet's controls can be reached; its state survives the drawings that the change causes.
    EXPECT_EQ(window->press("Hold", 2), ViewHost::Touch::missed);
    EXPECT_EQ(window->tap("Add"), ViewHost::Touch::performed);
    EXPECT_EQ(window->tap("Add"), ViewHost::Touch::performed);
    // Setting the environment counter makes Home draw again while the sheet is up, and the sheet
    // must still read "detail 2".
    counter->count = 1;
    EXPECT_EQ(std::get<std::string>(
                  *findModifier(window->screen(), "sheet")->content[0].children[0].attribute("verbatim")),
              "detail 2");

    // Dismissing runs the disappear action with the count at that moment, and Home's Hold control
    // can be reached again.
    home.showDetail.set(false);
    window->screen();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"made", "appear", "disappear 2"}));
    EXPECT_EQ(window->press("Hold", 2), ViewHost::Touch::performed);

    // A second presentation makes a fresh counter, so it logs "disappear 0", not 2. Destroying the
    // host while the sheet is still up runs that disappear action.
    log->lines.clear();
    home.showDetail.set(true);
    window->screen();
    window.reset();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"made", "appear", "disappear 0"}));
}

// A button takes a press of any length; only the distance decides. 22 points either way still ends
// on it, while 22.5 or more slides off and the action does not run.
TEST(ViewHostTouchTest, ATouchThatSlidesOffAButtonCancelsThePress) {
    int taps = 0;
    ViewHost window(Button(Text::verbatim("Go"), [&taps] { ++taps; }));
    const struct {
        double seconds, distance;
        ViewHost::Touch touch;
    } cases[] = {
        {0, 0, ViewHost::Touch::performed},   {2, 22, ViewHost::Touch::performed},
        {2, -22, ViewHost::Touch::performed}, {0, 22.5, ViewHost::Touch::ignored},
        {2, 500, ViewHost::Touch::ignored},   {2, -500, ViewHost::Touch::ignored},
    };
    for (auto& c : cases) {
        taps = 0;
        EXPECT_EQ(window.press("Go", c.seconds, c.distance), c.touch) << c.seconds << "s " << c.distance;
        EXPECT_EQ(taps, c.touch == ViewHost::Touch::performed ? 1 : 0) << c.distance;
    }
}

// The difference is floored and has no sign. For example, 59.9 s gives 59 seconds, and -8580 s
// reads like 8580 s = 2·3600 + 23·60. A second unit of zero is dropped (3605 s is "1 hour"). From
// 7 days on, weeks replace days, and only the two largest units show, so 10 days and 1 hour is "1
// week, 3 days".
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
        {6 * 86400 + 86399, "6 days, 23 hours"},
        {7 * 86400, "1 week"},
        {10 * 86400 + 3600, "1 week, 3 days"},
    };
    for (auto& c : cases)
        EXPECT_EQ(relativeDateString(Date{1000}, Date{1000 + c.seconds}), c.text) << c.seconds;
}

// Years and months follow the calendar, so a span can read "1 month" or "4 weeks" depending on
// where the months end. Each case runs both ways round. NaN, or times outside the calendar's
// range, give an empty string. 0.5 to 86400.4 spans 86399.9 s, which floors to 23 hours, 59
// minutes.
TEST(RelativeDateTextTest, CountsYearsAndMonthsOnTheCalendarAndHasNoTextOutsideIt) {
    const struct {
        double from, to;
        const char* text;
    } cases[] = {
        {1'683'676'800, 1'718'161'200, "1 year, 1 month"},  // 2023-05-10 to 2024-06-12 03:00
        {1'706'659'200, 1'709'164'800, "1 month"},          // 31 January to 29 February 2024
        {1'706'659'200, 1'709'078'400, "4 weeks"},          // 31 January to 28 February 2024
        {1'709'164'800, 1'740'700'800, "1 year"},           // 29 February 2024 to 28 February 2025
        {1'683'676'800, 1'683'676'800 + 366 * 86400 + 5 * 86400, "1 year"},  // the days after a zero month
        {0, 1'797'494'400, "56 years, 11 months"},                           // 1970 to 17 December 2026 08:00
        {-62'135'596'800, 253'402'300'799, "9998 years, 11 months"},         // the first and the last second
        {0.5, 86400.4, "23 hours, 59 minutes"},
        {1e297, 1'797'494'400, ""},
        {-1e12, 0, ""},
        {253'402'300'800, 0, ""},
        {std::nan(""), 0, ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(relativeDateString(Date{c.from}, Date{c.to}), c.text) << c.from << " to " << c.to;
        EXPECT_EQ(relativeDateString(Date{c.to}, Date{c.from}), c.text) << c.to << " to " << c.from;
    }
}

struct TinyApp {
    // TinyApp owns its counter through a StateObject and hands it to Home as the environment
    // object, so Home shows "count 0".
    StateObject<Counter> model{[] { return std::make_shared<Counter>(); }};
    WindowGroup body() const {
        return WindowGroup(environmentObject(View(Home{std::make_shared<Log>()}), model.wrappedValue()));
    }
};

TEST(AppTest, TheLifeCycleRecordsTheLaunchArgumentsAndShowsTheScene) {
    // appMain builds TinyApp's scene into a window, passes it to the closure and returns the
    // closure's result as its status. It also records the arguments in ProcessInfo.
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
