/*
 * Tests the watch's main screen end to end with a simulated phone and watch session joined by a
 * link, a manual clock and a host that draws the screen and replays taps and presses on it. Each
 * test launches the session delegate on the watch end and pushes application contexts from the
 * phone. It lets both ends and the main queue settle, then reads the drawn node tree or the events
 * the phone's recording delegate received. The clock is fixed at a known start, so relative times
 * and countdowns come out exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ViewHost.h"
#include "platform/watchconnectivity/WCLink.h"
#include "platform/watchconnectivity/WCSessionTestSupport.h"
#include "watch-app/screens/ContentView.h"
#include "widget-extension/score-rules/ScoreRules.h"

namespace {

using Foundation::Dictionary;
using Foundation::Value;
using UI::Node;
using UI::ViewHost;
using WatchConnectivity::WCDevice;
using WatchConnectivity::WCLink;
using WatchConnectivity::WCSession;
using WatchConnectivity::Testing::RecordingDelegate;

// Contexts carry times in epoch milliseconds, hence the "* 1000" wherever a timestamp is built
// from this.
constexpr double start = 1'750'000'000;  // seconds

class ContentViewTest : public ::testing::Test {
  protected:
    // Drains main-queue work a test left queued before the fixtures are destroyed.
    void TearDown() override { Foundation::runMainQueueUntilIdle(); }

    // The app's window on a watch whose phone is reachable unless told otherwise.
    void launch(std::vector<std::string> arguments = {"BrookwiseWatch"}) {
        // The phone is set up first, so its recorded events start from its own activation.
        phone->setDelegate(phoneDelegate);
        phone->activate();
        session = WatchSessionDelegate::create(watch, arguments);
        // Lets activation finish on both ends before the window is built.
        settle();
        // Wraps the fixture's own ContentView in an environment holding the delegate, the same way
        // the app's body does.
        window = std::make_unique<ViewHost>(UI::environmentObject(UI::View(view), session));
    }
    void send(const Dictionary& context) {
        // Contexts go through the phone's session, so the screen changes only through what the
        // watch delegate makes of them.
        phone->updateApplicationContext(context);
        settle();
    }
    void settle() {
        // Delivers pending traffic between the two sessions, then runs main-queue work, so the
        // delegate's state is current before the next read.
        WatchConnectivity::Testing::settle({phone.get(), watch.get()});
        Foundation::runMainQueueUntilIdle();
    }
    std::vector<std::string> received() {
        settle();
        std::vector<std::string> out;
        // Activation is left out, so the list holds only what the watch sent, for example
        // "didReceiveMessage {"type":"END_TRIP"}". Each call returns every event since launch.
        for (auto& event : phoneDelegate->events())
            if (event.name != "activationDidComplete")
                out.push_back(event.name + " " + Value(event.body).debugDescription());
        return out;
    }
    // The screen's stack: the children the screen shows, in order.
    std::vector<Node> shown() {
        screen = window->screen();
        // The root's first child is the VStack inside the scroll view, and its children are the
        // screen's rows.
        return screen.children.at(0).children;
    }
    static std::string textOf(const Node& node) {
        // Localized text carries "text" and verbatim text carries "verbatim". Other nodes fall
        // back to their last child, which reaches the title inside a Label or Button and the
        // number inside the score ring.
        for (const char* name : {"text", "verbatim"})
            if (auto value = node.attribute(name)) return std::get<std::string>(*value);
        return node.children.empty() ? "" : textOf(node.children.back());
    }
    static std::vector<std::string> texts(const std::vector<Node>& children) {
        std::vector<std::string> out;
        // Joins kind and text, as in "Label:Bite in 30m", so one comparison checks both which rows
        // appear and what they say.
        for (auto& child : children) out.push_back(child.kind + ":" + textOf(child));
        return out;
    }

    std::shared_ptr<Foundation::ManualClock> clock = std::make_shared<Foundation::ManualClock>(start);
    // Declared after clock, so the clock exists before it is installed for the fixture's lifetime.
    Foundation::ScopedClock scopedClock{clock};
    std::shared_ptr<WCLink> link = WCLink::create();
    // The two sessions are ends of one link whose conditions, such as reachability, a test can
    // change through link->update.
    std::shared_ptr<WCSession> phone = WCSession::create(link->end(WCDevice::phone));
    std::shared_ptr<WCSession> watch = WCSession::create(link->end(WCDevice::watch));
    std::shared_ptr<RecordingDelegate> phoneDelegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<WatchSessionDelegate> session;
    // Kept as a member so a test can set showWadeMode after the window is built.
    ContentView view;
    std::unique_ptr<ViewHost> window;
    Node screen;
};

// Score 89.6 is drawn as "90", and updatedAt 12 s before start reads "12 seconds". The peak is
// 1830 s ahead, which is 30.5 minutes, cut to "Bite in 30m".
const Dictionary tripContext{
    {"currentZoneScore", 89.6},
    {"currentZoneName", "Bodega Bay"},
    {"activeTrip", true},
    {"updatedAt", (start - 12) * 1000},
    {"nextBiteWindow", Dictionary{{"peakTs", (start + 1830) * 1000}, {"peakScore", 91}}},
};

TEST_F(ContentViewTest, UntilAContextArrivesTheScreenInvitesToOpenThePhoneApp) {
    launch();
    EXPECT_EQ(UI::dumpText(window->screen()), R"dump(ScrollView(axes: vertical, showsIndicators: true)
  .sheet(isPresented: false, onDismiss: nil)
  VStack(alignment: center, spacing: 8)
    .padding(leading: 6, trailing: 6)
    Image(systemName: "fish")
      .font(system(size: 34, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(cyan)
      .padding(top: 16)
    Text(key: "Brookwise", arguments: [], text: "Brookwise")
      .font(system(style: headline, weight: default, design: default, monospacedDigit: false))
    Text(key: "Open the app on your iPhone to sync today's verdict.", arguments: [], text: "Open the app on your iPhone to sync today's verdict.")
      .font(system(style: footnote, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(secondary)
      .multilineTextAlignment(center)
)dump");
    // No trip controls exist before a context arrives, so the tap lands on nothing.
    EXPECT_EQ(window->tap("End trip"), ViewHost::Touch::missed);
}

TEST_F(ContentViewTest, ATripContextShowsTheVerdictAndTheTripControls) {
    launch();
    send(tripContext);
    EXPECT_EQ(UI::dumpText(window->screen()), R"dump(ScrollView(axes: vertical, showsIndicators: true)
  .sheet(isPresented: false, onDismiss: nil)
  VStack(alignment: center, spacing: 8)
    .padding(leading: 6, trailing: 6)
    ZStack(alignment: center)
      .padding(top: 2)
      Circle(trimFrom: 0, trimTo: 1, stroke: sRGB(0.976, 0.451, 0.086, 1), lineWidth: 5, lineCap: butt, lineJoin: miter, miterLimit: 10, dash: [], dashPhase: 0)
        .frame(width: 74, height: 74, alignment: center)
      Text(verbatim: "90")
        .font(system(size: 30, weight: black, design: rounded, monospacedDigit: false))
        .foregroundColor(sRGB(0.976, 0.451, 0.086, 1))
    Text(verbatim: "Bodega Bay")
      .font(system(style: headline, weight: default, design: default, monospacedDigit: false))
      .lineLimit(1)
      .minimumScaleFactor(0.7)
    Label(systemImage: "clock")
      .font(system(style: footnote, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(cyan)
      Text(key: "Bite in %@", arguments: ["30m"], text: "Bite in 30m")
    Text(date: 1749999988, style: relative, text: "12 seconds")
      .font(system(size: 11, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(secondary)
    Divider
      .padding(top: 2, bottom: 2)
    Button
      .tint(orange)
      Label(systemImage: "stop.circle")
        Text(key: "End trip", arguments: [], text: "End trip")
    Text(key: "SOS", arguments: [], text: "SOS")
      .font(system(size: 15, weight: black, design: default, monospacedDigit: false))
      .foregroundColor(white)
      .frame(maxWidth: infinity, alignment: center)
      .padding(top: 8, bottom: 8)
      .background(alignment: center)
        Capsule(style: continuous, trimFrom: 0, trimTo: 1, fill: red)
      .onLongPressGesture(minimumDuration: 1.5, maximumDistance: 10)
    Text(key: "hold for SOS", arguments: [], text: "hold for SOS")
      .font(system(size: 10, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(secondary)
)dump");
}

TEST_F(ContentViewTest, EachContextDecidesTitleScoreWindowLineUpdateLineAndControls) {
    launch();
    // NaN marks cases that get no nextBiteWindow, because every real offset, zero included, is a
    // case of its own.
    const double peakAhead = std::numeric_limits<double>::quiet_NaN();  // no window in the context
    const struct {
        const char* name;
        Dictionary context;
        double peakInSeconds;
        std::vector<std::string> children;
    } cases[] = {
        {"empty context", {}, peakAhead, {"ZStack:—", "Text:Brookwise"}},
        {"empty zone name",
         {{"currentZoneName", ""}, {"currentZoneScore", 12}},
         peakAhead,
         {"ZStack:12", "Text:Brookwise"}},
        {"peak 30 s ahead", {}, 30, {"ZStack:—", "Text:Brookwise", "Label:Bite in 0m"}},
        {"peak 59 min 59 s ahead", {}, 3599, {"ZStack:—", "Text:Brookwise", "Label:Bite in 59m"}},
        {"peak 60 min 30 s ahead", {}, 3630, {"ZStack:—", "Text:Brookwise", "Label:Bite in 1h 0m"}},
        {"peak now", {}, 0, {"ZStack:—", "Text:Brookwise"}},
        {"peak passed", {}, -60, {"ZStack:—", "Text:Brookwise"}},
        {"update time without window",
         {{"updatedAt", (start - 125) * 1000}},
         peakAhead,
         {"ZStack:—", "Text:Brookwise", "Text:2 minutes, 5 seconds"}},
        {"trip without anything else",
         {{"activeTrip", true}},
         peakAhead,
         {"ZStack:—", "Text:Brookwise", "Divider:", "Button:End trip", "Text:SOS", "Text:hold for SOS"}},
    };
    // Cases run in sequence, and each context replaces the previous one, so rows from an earlier
    // case, such as the update line, must disappear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary context = c.context;
        // For example, 3630 s is 60.5 minutes, cut to 60, which is written "1h 0m".
        if (!std::isnan(c.peakInSeconds))
            context["nextBiteWindow"] =
                Dictionary{{"peakTs", (start + c.peakInSeconds) * 1000}, {"peakScore", 80}};
        send(context);
        auto children = shown();
        EXPECT_EQ(texts(children), c.children);
    }

    // An absent score is a grey dash, a score is written rounded and coloured unrounded.
    send({});
    // The ring's first child is the circle and its second is the score text.
    auto ring = shown().at(0);
    EXPECT_EQ(*ring.children.at(0).attribute("stroke"), UI::Property(UI::Color::grey(0.55)));
    EXPECT_EQ(ring.children.at(1).modifier("foregroundColor")->attributes[0].value,
              UI::Property(UI::Color::grey(0.55)));
    // 29.6 checks that the text rounds while the colour uses the exact score.
    send({{"currentZoneScore", 29.6}});
    ring = shown().at(0);
    EXPECT_EQ(textOf(ring.children.at(1)), "30");
    EXPECT_EQ(*ring.children.at(0).attribute("stroke"), UI::Property(scoreColor(29.6)));
}

TEST_F(ContentViewTest, MinutesUntilCutsTowardZeroAndWritesHoursFromSixtyMinutesOn) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {45 * 60, "45m"},
        {0, "0m"},
        {59.9, "0m"},
        {-600, "0m"},
        {60 * 60, "1h 0m"},
        {125 * 60 + 59, "2h 5m"},
        {1500 * 60, "25h 0m"},
        {1e300, "153722867280912930h 7m"},
        {std::numeric_limits<double>::infinity(), "153722867280912930h 7m"},
        {std::numeric_limits<double>::quiet_NaN(), "0m"},
    };
    // 1e300 s is far more minutes than int64 holds, so the count saturates at 9223372036854775807
    // minutes, which is 153722867280912930 h with 7 m left over. Infinity does the same, and NaN
    // gives "0m".
    for (auto& c : cases) EXPECT_EQ(minutesUntil(Foundation::Date{start + c.seconds}), c.text) << c.seconds;
}

TEST_F(ContentViewTest, EndTripSendsOneMessagePerTapAndSOSNeedsAHeldStillPress) {
    launch();
    send(tripContext);
    EXPECT_EQ(window->tap("End trip"), ViewHost::Touch::performed);
    // The button answers to both its title and its icon name, and each tap sends exactly one
    // message.
    EXPECT_EQ(window->tap("stop.circle"), ViewHost::Touch::performed);
    EXPECT_EQ(received(), (std::vector<std::string>{"didReceiveMessage {\"type\":\"END_TRIP\"}",
                                                    "didReceiveMessage {\"type\":\"END_TRIP\"}"}));

    const struct {
        double seconds, slide;
        bool sends;
    } presses[] = {{0, 0, false}, {1.4, 0, false}, {1.5, 0, true}, {3, 10, true}, {2, 11, false}};
    for (auto& p : presses) {
        // Counts before each press, because received() returns everything recorded so far.
        auto before = received().size();
        window->press("SOS", p.seconds, p.slide);
        auto after = received();
        ASSERT_EQ(after.size(), before + (p.sends ? 1 : 0)) << p.seconds << " s, " << p.slide << " points";
        if (p.sends) {
            EXPECT_EQ(after.back(), "didReceiveMessage {\"type\":\"SOS_REQUESTED\"}");
        }
    }

    // Once the phone is unreachable, the same tap arrives as user info instead of a message.
    link->update([](auto& conditions) { conditions.reachable = false; });
    window->tap("End trip");
    EXPECT_EQ(received().back(), "didReceiveUserInfo {\"type\":\"END_TRIP\"}");

    // An empty context clears activeTrip, so every control now misses even a long press.
    send({});  // the trip ended on the phone: the controls go
    for (const char* label : {"End trip", "SOS", "hold for SOS"})
        EXPECT_EQ(window->press(label, 2), ViewHost::Touch::missed) << label;
}

TEST_F(ContentViewTest, OnlyAChangedFieldRedrawsTheScreenWhileTheUpdateLineFollowsTheClock) {
    launch();
    send(tripContext);
    window->screen();
    auto drawings = window->drawingCount();
    // Ten minutes pass with no new context, so the host draws nothing. The countdown keeps its old
    // text while the relative date follows the clock: 612 s reads "10 minutes, 12 seconds".
    clock->advance(600);
    auto children = shown();
    EXPECT_EQ(window->drawingCount(), drawings);
    EXPECT_EQ(textOf(children[2]), "Bite in 30m") << "nothing redraws as the peak comes closer";
    EXPECT_EQ(textOf(children[3]), "10 minutes, 12 seconds");

    // The peak is now 1830 − 600 = 1230 s ahead, which is 20.5 minutes, shown as "Bite in 20m".
    send(tripContext);  // the same state again still redraws
    EXPECT_EQ(textOf(shown()[2]), "Bite in 20m");
    EXPECT_GT(window->drawingCount(), drawings);
}

TEST_F(ContentViewTest, SampleDataModeShowsBodegaBayAndSendsNothing) {
    // A moment passes between the sample data and the first drawing.
    phone->setDelegate(phoneDelegate);
    phone->activate();
    // With SCREENSHOT_MODE the delegate shows sample data, and the checks below show that it
    // neither takes the phone's context nor sends anything.
    session = WatchSessionDelegate::create(watch, {"BrookwiseWatch", "SCREENSHOT_MODE"});
    settle();
    // The 1 ms gap still reads "0 seconds" on the update line.
    clock->advance(0.001);
    window = std::make_unique<ViewHost>(UI::environmentObject(UI::View(view), session));
    EXPECT_EQ(texts(shown()), (std::vector<std::string>{"ZStack:84", "Text:Bodega Bay", "Label:Bite in 46m",
                                                        "Text:0 seconds"}));
    EXPECT_EQ(*shown()[0].children[0].attribute("stroke"), UI::Property(scoreColor(84)));
    send(tripContext);  // never activated: the phone's context does not reach it
    // The row count is unchanged, so the trip context added no controls.
    EXPECT_EQ(texts(shown()).size(), 4u);
    EXPECT_TRUE(received().empty());
}

TEST_F(ContentViewTest, TheWadeModeSheetCoversTheScreenWhilePresented) {
    launch();
    send(tripContext);
    // Reads the sheet from a fresh drawing on each call, so it reflects showWadeMode's current
    // value.
    const auto sheetOf = [this] { return *UI::findModifier(window->screen(), "sheet"); };
    EXPECT_TRUE(sheetOf().content.empty());

    // Set on the fixture's view from outside the host; the next drawing puts the wade-mode screen
    // in the sheet.
    view.showWadeMode.set(true);
    auto sheet = sheetOf();
    ASSERT_EQ(sheet.content.size(), 1u);
    EXPECT_EQ(std::get<std::string>(*sheet.content[0].modifier("navigationTitle")->attribute("text")),
              "Wade Mode");
    EXPECT_EQ(textOf(sheet.content[0].children[0].children[1]), "Dip your wrist");
    // While the sheet is up, taps do not reach the main screen beneath it.
    EXPECT_EQ(window->tap("End trip"), ViewHost::Touch::missed) << "the sheet covers the main screen";

    view.showWadeMode.set(false);
    EXPECT_TRUE(sheetOf().content.empty());
    // After dismissal the same tap reaches the button again.
    EXPECT_EQ(window->tap("End trip"), ViewHost::Touch::performed);
}

}  // namespace
