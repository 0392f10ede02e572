/*
 * Drives the wade-mode screen end to end with a scripted water sensor, a manual clock and a paired
 * phone session, and checks both what the screen draws and which readings reach the phone. Each
 * test gets a fresh sensor, clock, screen and controller, but the phone pairing is built once per
 * process and shared, so SetUp notes how many phone messages have already arrived and sent()
 * returns only this test's. Sensor reports wait until sensor->settle() hands them to the
 * controller, whose field writes are queued on the main queue; phone.settle() then runs that queue
 * and carries outgoing messages across the link. Each test therefore reports, settles, and only
 * then checks the screen or the phone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/coremotion/WaterSubmersionSensor.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/ViewHost.h"
#include "platform/watchconnectivity/WCLink.h"
#include "platform/watchconnectivity/WCSessionTestSupport.h"
#include "watch-app/session/WatchSessionDelegate.h"
#include "watch-app/wade-mode/WadeModeController.h"
#include "watch-app/wade-mode/WadeModeView.h"

namespace Foundation {
// gtest finds this overload by argument-dependent lookup, so a failed expectation on a
// Foundation::Value or Dictionary prints its debugDescription instead of raw bytes.
void PrintTo(const Value& value, std::ostream* out) {
    *out << value.debugDescription();
}
}  // namespace Foundation

namespace {

using namespace CoreMotion;
using Foundation::Dictionary;
using Foundation::Measurement;
using Foundation::UnitLength;
using Foundation::UnitTemperature;
using WatchConnectivity::WCDevice;
using WatchConnectivity::WCLink;
using WatchConnectivity::WCSession;
using WatchConnectivity::Testing::RecordingDelegate;

// The watch's shared session delegate is one per process: every test of this file talks to the same phone.
struct Phone {
    std::shared_ptr<WCLink> link = WCLink::create();
    std::shared_ptr<WCSession> session = WCSession::create(link->end(WCDevice::phone));
    std::shared_ptr<WCSession> watch = WCSession::create(link->end(WCDevice::watch));
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

    static Phone& shared() {
        // Built on first use and never deleted, so the pairing and the app's session delegate
        // outlive every test and are never torn down between them.
        static Phone* phone = [] {
            auto* p = new Phone();
            // The phone side records everything it receives; the watch side becomes the default
            // session before WatchSessionDelegate::shared() is first called, so that delegate
            // works with the linked watch end.
            p->session->setDelegate(p->delegate);
            p->session->activate();
            WCSession::setDefaultSession(p->watch);
            WatchSessionDelegate::shared();
            p->settle();
            return p;
        }();
        return *phone;
    }
    void settle() {
        // Two rounds, because main-queue work run in one round can send a message that only the
        // next delivery round carries to the phone.
        for (int round = 0; round < 2; ++round) {
            WatchConnectivity::Testing::settle({session.get(), watch.get()});
            Foundation::runMainQueueUntilIdle();
        }
    }
    // Messages and user-info transfers are counted alike, so a reading matches whichever way the
    // app sends it.
    std::vector<Dictionary> received() const {
        std::vector<Dictionary> bodies;
        for (auto& event : delegate->events())
            if (event.name == "didReceiveMessage" || event.name == "didReceiveUserInfo")
                bodies.push_back(event.body);
        return bodies;
    }
};

std::string text(const UI::Node& screen) {
    return UI::dumpText(screen);
}

class WadeModeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Earlier tests' messages stay in the shared recorder; this count marks where this test's
        // own messages begin.
        already = phone.received().size();
        attach(view);
    }

    // What the app leaves to the device: a manager of the sensor, held by the screen's controller.
    void attach(const WadeModeView& screen) {
        // The controller keeps the manager and also receives its callbacks, as the app would set
        // it up on the device.
        auto manager = CMWaterSubmersionManager::create(sensor);
        manager->setDelegate(screen.controller.wrappedValue());
        screen.controller.wrappedValue()->setManager(manager);
    }
    void settle() {
        sensor->settle();
        phone.settle();
    }
    std::vector<Dictionary> sent() const {
        auto all = phone.received();
        return std::vector<Dictionary>(all.begin() + static_cast<std::ptrdiff_t>(already), all.end());
    }
    void temperature(double celsius) { sensor->reportTemperature({celsius, UnitTemperature::celsius()}); }
    void depth(std::optional<double> meters) {
        std::optional<Measurement<UnitLength>> reading;
        if (meters) reading = Measurement<UnitLength>{*meters, UnitLength::meters()};
        // A measurement whose depth is nullopt is still reported as submerged; the tests use it to
        // check that a measurement without depth clears the shown and sent depth.
        sensor->reportMeasurement(reading, CMWaterSubmersionState::submerged);
    }
    Dictionary reading(double tempC, std::optional<double> depthM = std::nullopt) const {
        // ts is in milliseconds while the clock counts seconds: with the clock at 1'750'000'000,
        // ts is 1'750'000'000'000. Because it reads the clock when called, build an expected
        // message at the same clock time as the reading it describes.
        Dictionary message{{"type", "WATER_READING"}, {"tempC", tempC}, {"ts", clock->now() * 1000}};
        if (depthM) message.emplace("depthM", *depthM);
        return message;
    }

    Phone& phone = Phone::shared();
    std::size_t already = 0;
    // Member order matters: the clock is installed by scopedClock and the sensor exists before the
    // host first draws the view. The host is destroyed first, which runs the screen's onDisappear
    // while the controller is still alive.
    std::shared_ptr<Foundation::ManualClock> clock = std::make_shared<Foundation::ManualClock>(1'750'000'000);
    Foundation::ScopedClock scopedClock{clock};
    std::shared_ptr<WaterSubmersionSensor> sensor = std::make_shared<WaterSubmersionSensor>();
    WadeModeView view;
    std::unique_ptr<UI::ViewHost> host = std::make_unique<UI::ViewHost>(UI::View(view));
};

const char* const promptScreen = R"dump(ScrollView(axes: vertical, showsIndicators: true)
  .navigationTitle(key: "Wade Mode", arguments: [], text: "Wade Mode")
  .onAppear()
  .onDisappear()
  VStack(alignment: center, spacing: 6)
    .padding(leading: 6, trailing: 6)
    Image(systemName: "water.waves")
      .font(system(size: 22, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(cyan)
      .padding(top: 4)
    Text(key: "Dip your wrist", arguments: [], text: "Dip your wrist")
      .font(system(style: headline, weight: default, design: default, monospacedDigit: false))
      .padding(top: 6)
    Text(key: "Submerge the watch to read the true water temperature where you're wading.", arguments: [], text: "Submerge the watch to read the true water temperature where you're wading.")
      .font(system(style: footnote, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(secondary)
      .multilineTextAlignment(center)
)dump";

const char* const readingScreen = R"dump(ScrollView(axes: vertical, showsIndicators: true)
  .navigationTitle(key: "Wade Mode", arguments: [], text: "Wade Mode")
  .onAppear()
  .onDisappear()
  VStack(alignment: center, spacing: 6)
    .padding(leading: 6, trailing: 6)
    Image(systemName: "water.waves")
      .font(system(size: 22, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(cyan)
      .padding(top: 4)
    Text(verbatim: "18.0°")
      .font(system(size: 42, weight: black, design: rounded, monospacedDigit: false))
      .foregroundColor(cyan)
    Text(key: "water temp (°C)", arguments: [], text: "water temp (°C)")
      .font(system(size: 11, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(secondary)
    HStack(alignment: center, spacing: 4)
      .font(system(style: footnote, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(secondary)
      .padding(top: 2)
      Image(systemName: "arrow.down.to.line")
      Text(verbatim: "1.5 m")
    Text(key: "measuring…", arguments: [], text: "measuring…")
      .font(system(size: 10, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(cyan)
      .padding(top: 2)
)dump";

const char* const errorScreen = R"dump(ScrollView(axes: vertical, showsIndicators: true)
  .navigationTitle(key: "Wade Mode", arguments: [], text: "Wade Mode")
  .onAppear()
  .onDisappear()
  VStack(alignment: center, spacing: 6)
    .padding(leading: 6, trailing: 6)
    Image(systemName: "water.waves")
      .font(system(size: 22, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(cyan)
      .padding(top: 4)
    Text(key: "Water sensor unavailable", arguments: [], text: "Water sensor unavailable")
      .font(system(style: footnote, weight: default, design: default, monospacedDigit: false))
      .foregroundColor(secondary)
      .multilineTextAlignment(center)
      .padding(top: 8)
)dump";

TEST_F(WadeModeTest, ThePromptGivesWayToTheReadingAndTheReadingToASensorFailureForGood) {
    EXPECT_EQ(text(host->screen()), promptScreen);

    sensor->reportEvent(CMWaterSubmersionState::submerged);
    depth(1.5);
    settle();
    // Only a temperature makes the controller hold waterTempC, and the view shows a reading only
    // when that value is present.
    EXPECT_EQ(text(host->screen()), promptScreen) << "events and measurements alone keep the prompt";

    temperature(18);
    settle();
    EXPECT_EQ(text(host->screen()), readingScreen);

    // Out of the water: the last depth stays, the status turns grey; a measurement without depth drops the
    // row.
    sensor->reportEvent(CMWaterSubmersionState::notSubmerged);
    settle();
    UI::Node shown = host->screen();
    // The status line is the last Text of the reading screen, so back() picks it whether or not
    // the depth row is present.
    auto status = UI::findNodes(shown, "Text").back();
    EXPECT_EQ(std::get<std::string>(*status->attribute("text")), "last in-water reading");
    EXPECT_EQ(status->modifier("foregroundColor")->attributes[0].value, UI::Property(UI::Color::secondary()));
    // Leaving the water keeps the last depth, so its row stays until a measurement without depth
    // removes it below.
    EXPECT_EQ(UI::findNodes(host->screen(), "HStack").size(), 1u);
    depth(std::nullopt);
    settle();
    EXPECT_TRUE(UI::findNodes(host->screen(), "HStack").empty());

    sensor->reportError(Foundation::makeError(CMErrorDomain, CMErrorUnknown, "sensor failed"));
    temperature(19);
    settle();
    // errored is checked before waterTempC in the view, so once the sensor fails the reading is
    // hidden even though temperature 19 is still stored.
    EXPECT_EQ(text(host->screen()), errorScreen);
    EXPECT_EQ(view.controller.wrappedValue()->waterTempC(), 19.0) << "later readings are still taken";
}

TEST_F(WadeModeTest, AtMostOneReadingGoesToThePhoneEveryTenSeconds) {
    const struct {
        double advance;  // seconds the wall clock moves before the reading
        double tempC;
        bool sent;
    } steps[] = {
        {0, 14.0, true},                          // the first reading of a controller always goes
        {9.9, 14.1, false},                       // shown, never sent later
        {0.1, 14.2, true},                        // exactly 10 s after the last one sent
        {5, 14.3, false},    {-60, 14.4, false},  // the clock was set back
        {64.9, 14.5, false}, {0.1, 14.6, true},
    };
    std::vector<Dictionary> expected;
    for (auto& step : steps) {
        clock->advance(step.advance);
        temperature(step.tempC);
        settle();
        if (step.sent) expected.push_back(reading(step.tempC));
        EXPECT_EQ(sent(), expected) << step.tempC;
        // The shown temperature follows every reading, whether or not it was sent.
        EXPECT_EQ(view.controller.wrappedValue()->waterTempC(), step.tempC);
    }
    // The last step was sent, so the stored send time equals the clock's current time.
    EXPECT_EQ(view.controller.wrappedValue()->lastStreamedAt().timeIntervalSince1970, clock->now());
}

TEST_F(WadeModeTest, AReadingCarriesTheLatestDepthInMetresAndCelsiusOrNone) {
    // Without any depth the message carries only type, tempC and ts.
    temperature(12);  // no depth ever measured: three keys
    settle();
    clock->advance(10);
    // Units are converted before sending: 5 ft × 0.3048 = 1.524 m, and 57.2 °F gives (57.2 − 32) ×
    // 5/9 = 14.0 °C, hence the tolerances below.
    sensor->reportMeasurement(Measurement<UnitLength>{5, UnitLength::feet()},
                              CMWaterSubmersionState::submerged);
    sensor->reportTemperature({57.2, UnitTemperature::fahrenheit()});
    settle();
    auto first = reading(12);
    // The first reading was sent 10 s earlier, so its expected ts is adjusted back from the
    // current clock.
    first["ts"] = (clock->now() - 10) * 1000;
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0], first);
    EXPECT_EQ(sent()[0].size(), 3u);
    EXPECT_NEAR(*sent()[1].at("tempC").asNumber(), 14.0, 1e-9);
    EXPECT_NEAR(*sent()[1].at("depthM").asNumber(), 1.524, 1e-9);

    clock->advance(10);
    depth(std::nullopt);
    temperature(13);
    settle();
    clock->advance(10);
    depth(0.0);
    temperature(13.5);
    settle();
    ASSERT_EQ(sent().size(), 4u);
    // A measurement without depth clears the depth that is sent, not only the one shown.
    EXPECT_EQ(sent()[2].count("depthM"), 0u);
    // A depth of zero is still a depth and is sent as 0.0.
    EXPECT_EQ(sent()[3], reading(13.5, 0.0));
}

TEST_F(WadeModeTest, AfterASensorErrorReadingsAreStillSentOnTheTenSecondRule) {
    sensor->reportError(Foundation::makeError(CMErrorDomain, CMErrorNotAuthorized, "not authorized"));
    temperature(10);
    settle();
    auto first = reading(10);
    clock->advance(3);
    temperature(11);
    settle();
    // The 3-second gap is under the ten-second rule, so the second reading is not sent even though
    // the sensor has failed.
    EXPECT_EQ(sent(), std::vector<Dictionary>{first});
    // Only the failure text is drawn; the reading and status Texts are gone.
    EXPECT_EQ(UI::findNodes(host->screen(), "Text").size(), 1u);
    EXPECT_TRUE(view.controller.wrappedValue()->errored());
}

TEST_F(WadeModeTest, FieldsChangeOnTheMainQueueOnlyInTheOrderTheSensorReported) {
    auto controller = view.controller.wrappedValue();
    std::vector<std::string> changes;
    bool onMainOnly = true;
    // Records which fields change and whether every change runs on the main queue.
    auto subscription = controller->observe([&](std::string_view field) {
        onMainOnly = onMainOnly && Foundation::DispatchQueue::main().isCurrent();
        changes.emplace_back(field);
    });
    depth(2.0);
    temperature(9);
    depth(std::nullopt);
    sensor->reportEvent(CMWaterSubmersionState::unknown);
    sensor->reportError(Foundation::makeError(CMErrorDomain, CMErrorUnknown, "x"));
    sensor->settle();
    // The controller has received every callback, but the field writes are only queued on the main
    // queue.
    EXPECT_TRUE(changes.empty()) << "nothing is written before the main queue runs";
    settle();
    EXPECT_TRUE(onMainOnly);
    EXPECT_EQ(changes, (std::vector<std::string>{"depthM", "waterTempC", "depthM", "submerged", "errored"}));
    // The depthless measurement came after the temperature, so the one reading sent still carries
    // 2.0 m.
    EXPECT_EQ(sent(), std::vector<Dictionary>{reading(9, 2.0)}) << "the depth sent is the one posted before";
}

TEST_F(WadeModeTest, LeavingTheScreenLetsGoOfTheSensorAndANewScreenStartsAfresh) {
    auto controller = view.controller.wrappedValue();
    // A weak pointer, so the test does not keep the manager alive itself.
    std::weak_ptr<CMWaterSubmersionManager> manager = controller->manager();
    temperature(15);
    settle();
    auto first = reading(15);

    // Posted before the screen goes away: it still lands, and its reading would still go out.
    clock->advance(12);
    temperature(16);
    // The reading of 16 is delivered to the controller and its update is queued before the screen
    // goes away; phone.settle() below runs it, and 12 s since the last send allows it to go out.
    sensor->settle();
    host.reset();
    // After onDisappear drops the controller's reference, nothing else holds the manager.
    EXPECT_TRUE(manager.expired());
    EXPECT_EQ(controller->manager(), nullptr);
    phone.settle();
    EXPECT_EQ(sent(), (std::vector<Dictionary>{first, reading(16)}));

    // A second screen: a new controller, on the prompt, whose first reading goes at once.
    WadeModeView again;
    UI::ViewHost second{UI::View(again)};
    // Each screen's StateObject makes its own controller, so the throttle state starts over.
    EXPECT_NE(again.controller.wrappedValue(), controller);
    EXPECT_EQ(text(second.screen()), promptScreen);
    attach(again);
    // Only 1 s after the last reading sent, yet the new controller sends its first reading at
    // once.
    clock->advance(1);
    temperature(17);
    settle();
    EXPECT_EQ(sent().back(), reading(17));
}

TEST_F(WadeModeTest, LeavingTheScreenWithoutASensorChangesNothing) {
    WadeModeView bare;
    auto other = std::make_unique<UI::ViewHost>(UI::View(bare));
    auto controller = bare.controller.wrappedValue();
    other.reset();
    // With no manager attached, onDisappear only clears a reference that was already null.
    EXPECT_EQ(controller->manager(), nullptr);
    EXPECT_FALSE(controller->waterTempC().has_value());
}

TEST_F(WadeModeTest, ANotANumberReadingShowsAsThePlatformPrintsIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double tempC, depthM;
        const char* temperatureText;
        const char* depthText;
    } cases[] = {
        {-nan, -nan, "nan\u00b0", "nan m"},  // the sign bit set, as glibc would show it "-nan"
        {infinity, -infinity, "inf\u00b0", "-inf m"},
    };
    for (const auto& c : cases) {
        // Depth is reported first, so the depth row already exists when the temperature makes the
        // reading screen appear.
        depth(c.depthM);
        temperature(c.tempC);
        settle();
        UI::Node shown = host->screen();
        auto texts = UI::findNodes(shown, "Text");
        ASSERT_GE(texts.size(), 3u);
        // texts[0] is the large temperature, the first Text of the reading screen; the depth is
        // the second child of the only HStack.
        EXPECT_EQ(std::get<std::string>(*texts[0]->attribute("verbatim")), c.temperatureText);
        EXPECT_EQ(
            std::get<std::string>(*UI::findNodes(shown, "HStack")[0]->children[1].attribute("verbatim")),
            c.depthText);
    }
}

}  // namespace
