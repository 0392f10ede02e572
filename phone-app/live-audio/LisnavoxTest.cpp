/*
 * Drives the capture module against the platform's simulated audio session and queue, checking its
 * format, log lines, events and queue lifetime. Each test either sets a synthetic capture source,
 * whose samples become the PCM bytes the module sends, or leaves none when only setup and logging
 * matter. Events collects event bodies across the audio thread and the test thread, and its closed
 * mode counts any event that arrives after a stop. The fixture resets the process-wide session and
 * source around every test and then requires that no audio queue is still alive, so every test
 * must end its capture or release its module.
 */
#include "phone-app/live-audio/Lisnavox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/audio/AVAudioSession.h"
#include "platform/audio/AudioQueue.h"
#include "platform/script-runtime/BridgeModule.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/script-runtime/RuntimeLog.h"

namespace {

namespace AT = AudioToolbox;
namespace AV = AVFoundation;
using Foundation::Dictionary;
using Foundation::Value;
using ScriptRuntime::LogLevel;
using Strings = std::vector<std::string>;

// Frames are the sample count divided by channels, so a trailing partial frame is dropped. Frame
// f, channel c reads interleaved[f * channels + c]. The third callback argument is ignored.
std::shared_ptr<const AT::SyntheticSource> knownSamples(std::vector<double> interleaved,
                                                        std::uint32_t channels) {
    auto frames = interleaved.size() / channels;
    return std::make_shared<const AT::SyntheticSource>(
        [interleaved, channels](std::uint64_t frame, std::uint32_t channel, double) {
            return interleaved[frame * channels + channel];
        },
        frames, AT::SyntheticSource::Pace::immediate);
}

// A ramp of 0, 0.01 ... 0.99 that repeats every 100 frames and has no frame count, so capture
// never runs out of samples.
std::shared_ptr<const AT::SyntheticSource> endlessSamples() {
    return std::make_shared<const AT::SyntheticSource>(
        [](std::uint64_t frame, std::uint32_t, double) { return static_cast<double>(frame % 100) / 100; },
        std::nullopt, AT::SyntheticSource::Pace::immediate);
}

// The bodies of the "data" events, as the script would get them.
class Events {
  public:
    // A body that is not a string is kept as its debug description, so an unexpected type shows up
    // in the assertion output.
    void add(const Value& body) {
        {
            std::lock_guard lock(mutex_);
            // The event is still recorded when closed; it is also counted, so the tests can assert
            // that the count stays at zero.
            if (closed_) ++late_;
            bodies_.push_back(body.asString() ? *body.asString() : body.debugDescription());
        }
        // Notified after the lock is released, so a woken waitFor does not block again on the
        // mutex.
        arrived_.notify_all();
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Returns false when fewer than count bodies arrive within 30 seconds, so a stalled queue
        // fails the test instead of hanging it.
        return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return bodies_.size() >= count; });
    }
    Strings bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::size_t count() const { return bodies().size(); }
    // While closed, every event counts as late.
    void setClosed(bool closed) {
        std::lock_guard lock(mutex_);
        closed_ = closed;
    }
    int late() const {
        std::lock_guard lock(mutex_);
        return late_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Strings bodies_;
    bool closed_ = false;
    int late_ = 0;
};

class LisnavoxTest : public ::testing::Test {
  protected:
    // The session is a process-wide singleton and the capture source is global, so settings left
    // by one test would otherwise leak into the next.
    void SetUp() override {
        session().reset();
        AT::setCaptureSource(nullptr);
    }
    void TearDown() override {
        session().reset();
        AT::setCaptureSource(nullptr);
        // Catches a queue that outlived its test, whether it was never stopped or a failed start
        // did not dispose of it.
        EXPECT_EQ(AT::liveQueueCount(), 0);
    }

    static AV::AVAudioSession& session() { return AV::AVAudioSession::sharedInstance(); }

    // A module as the runtime makes it, its events going straight to `events`.
    std::shared_ptr<Lisnavox> makeModule() {
        // setEventChannel is called on a new module the same way in the other tests, so its events
        // reach the fixture's Events without a runtime.
        auto module = std::make_shared<Lisnavox>();
        module->setEventChannel(std::make_shared<ScriptRuntime::EventChannel>(
            "Lisnavox", module->supportedEvents(),
            [this](const std::string&, const std::string&, Value body) { events.add(body); }));
        return module;
    }

    Strings lines() const { return log.messages(LogLevel::info); }

    ScriptRuntime::LogCapture log;
    Events events;
};

TEST_F(LisnavoxTest, InitTakesEachOptionOrItsDefaultAndDerivesTheFormat) {
    struct Case {
        std::optional<Dictionary> options;
        double sampleRate;
        std::uint32_t bits, channels, flags, bytesPerFrame, bufferSize;
    };
    // One module throughout: each init rewrites everything the one before set.
    auto module = makeModule();
    // Before init, the owner is still null; start() reads this to decide whether to apply the
    // defaults.
    EXPECT_EQ(module->recordState().owner, nullptr);
    // Flags 12 are the signed and packed bits; 8-bit samples get 8, packed only. bytesPerFrame is
    // channels * (bits / 8), for example 2 * 3 = 6 at 24 bits. In the sixth case, 32.9 truncates
    // to 32 bits and the integer -1 keeps its low 32 bits, 4294967295 channels. 4294967295 * 4
    // wraps to 4294967292. The float -1.0 saturates to a 0-byte buffer.
    const std::vector<Case> cases{
        {std::nullopt, 44100, 16, 1, 12, 2, 2048},
        {Dictionary{{"bitsPerSample", 8}, {"channels", 2}}, 44100, 8, 2, 8, 2, 2048},
        {Dictionary{}, 44100, 16, 1, 12, 2, 2048},
        {Dictionary{{"bitsPerSample", 24}, {"channels", 2}}, 44100, 24, 2, 12, 6, 2048},
        {Dictionary{{"sampleRate", 48000}, {"bufferSize", 4096}}, 48000, 16, 1, 12, 2, 4096},
        {Dictionary{{"sampleRate", 22050.5}, {"bitsPerSample", 32.9}, {"channels", -1}, {"bufferSize", -1.0}},
         22050.5, 32, 4294967295u, 12, 4294967292u, 0},
        // Not numbers: the defaults.
        {Dictionary{{"sampleRate", "48000"},
                    {"bitsPerSample", nullptr},
                    {"channels", true},
                    {"bufferSize", Dictionary{}}},
         44100, 16, 1, 12, 2, 2048},
    };
    for (const auto& c : cases) {
        module->init(c.options);
        const auto& record = module->recordState();
        const auto& f = record.dataFormat;
        SCOPED_TRACE(testing::Message() << c.sampleRate << " " << c.bits << " " << c.channels);
        EXPECT_EQ(f.mSampleRate, c.sampleRate);
        EXPECT_EQ(f.mFormatID, AT::kAudioFormatLinearPCM);
        EXPECT_EQ(f.mFormatFlags, c.flags);
        EXPECT_EQ(f.mBitsPerChannel, c.bits);
        EXPECT_EQ(f.mChannelsPerFrame, c.channels);
        EXPECT_EQ(f.mBytesPerFrame, c.bytesPerFrame);
        EXPECT_EQ(f.mBytesPerPacket, c.bytesPerFrame);
        EXPECT_EQ(f.mFramesPerPacket, 1u);
        EXPECT_EQ(f.mReserved, 0u);
        EXPECT_EQ(record.bufferByteSize, c.bufferSize);
        EXPECT_EQ(record.owner, module.get());
        EXPECT_FALSE(record.isRunning);
        EXPECT_EQ(record.queue, nullptr);
    }
    // init logs exactly one line per call and nothing else, so the seven cases give seven
    // identical lines.
    EXPECT_EQ(lines(), Strings(cases.size(), "[Lisnavox] init"));
}

TEST_F(LisnavoxTest, StartSetsTheSessionUpForMeasurementAndPrefersTheFirstExternalInputByKind) {
    const AV::AVAudioSessionPortDescription builtIn{AV::AVAudioSessionPortBuiltInMic, "iPhone Microphone",
                                                    "mic"};
    const AV::AVAudioSessionPortDescription headsetA{AV::AVAudioSessionPortHeadsetMic, "Headset A", "hs-a"};
    const AV::AVAudioSessionPortDescription headsetB{AV::AVAudioSessionPortHeadsetMic, "Headset B", "hs-b"};
    const AV::AVAudioSessionPortDescription lineIn{AV::AVAudioSessionPortLineIn, "Line In", "line"};
    const AV::AVAudioSessionPortDescription usbA{AV::AVAudioSessionPortUSBAudio, "USB A", "usb-a"};
    const AV::AVAudioSessionPortDescription usbB{AV::AVAudioSessionPortUSBAudio, "USB B", "usb-b"};
    const AV::AVAudioSessionPortDescription bluetooth{AV::AVAudioSessionPortBluetoothHFP, "Buds", "bt"};
    struct Case {
        std::vector<AV::AVAudioSessionPortDescription> inputs;
        std::optional<AV::AVAudioSessionPortDescription> preferred;
    };
    // Covers a priority kind beating an earlier lower kind (usbA over headsetA, lineIn over
    // headsetA). Within a kind the first listed wins (headsetB, usbB). Built-in and Bluetooth
    // ports are never chosen, and with them or nothing available, no preference is set.
    for (const auto& c : std::vector<Case>{
             {{builtIn}, std::nullopt},
             {{builtIn, bluetooth}, std::nullopt},
             {{builtIn, headsetA, usbA}, usbA},
             {{headsetA, lineIn, builtIn}, lineIn},
             {{headsetB, headsetA}, headsetB},
             {{lineIn, usbB, usbA}, usbB},
             {{}, std::nullopt},
         }) {
        session().reset();
        session().setAvailableInputs(c.inputs);
        // A capture scoped to this iteration, so the expected lines cover only this case's module.
        ScriptRuntime::LogCapture capture;
        auto module = makeModule();
        module->init(std::nullopt);
        module->start();
        // No capture source is set here; the checks only need the queue to be created and started.
        EXPECT_TRUE(module->recordState().isRunning);
        EXPECT_NE(module->recordState().queue, nullptr);
        module->stop();

        Strings expected{"[Lisnavox] init", "[Lisnavox] start"};
        if (c.preferred)
            expected.push_back("[Lisnavox] preferred external input: " + c.preferred->portName + " (ok)");
        expected.push_back("[Lisnavox] stop");
        EXPECT_EQ(capture.messages(LogLevel::info), expected);
        EXPECT_EQ(session().preferredInput(), c.preferred);
        // The session keeps its settings once capture has stopped.
        EXPECT_EQ(session().category(), AV::AVAudioSessionCategoryPlayAndRecord);
        EXPECT_EQ(session().mode(), AV::AVAudioSessionModeMeasurement);
        // 2 is the raw value of the duck-others option, the only option start() passes.
        EXPECT_EQ(session().categoryOptions(), 2u);
    }
}

TEST_F(LisnavoxTest, ARefusedPreferredInputIsLoggedAndCaptureStillStarts) {
    AT::setCaptureSource(knownSamples({0.5}, 1));
    session().setAvailableInputs({{AV::AVAudioSessionPortUSBAudio, "USB Audio", "usb"}});
    session().setPreferredInputRefusal(AV::AVAudioSession::Refusal{
        false, AV::audioSessionError(AV::AVAudioSessionErrorCodeIncompatibleCategory)});
    auto module = makeModule();
    module->init(std::nullopt);
    module->start();
    // Capture still runs after a refused preference: its one sample still arrives as an event.
    EXPECT_TRUE(events.waitFor(1));
    module->stop();
    EXPECT_EQ(events.bodies(), Strings{"AEA="});
    // Index 2 follows the init and start lines; the refusal's error description takes the place of
    // "ok".
    EXPECT_EQ(lines()[2],
              "[Lisnavox] preferred external input: USB Audio (Error Domain=NSOSStatusErrorDomain "
              "Code=560161140 \"(null)\")");
}

TEST_F(LisnavoxTest, FailuresAreOnlyLoggedAndLeaveNoQueue) {
    const auto refused = AV::audioSessionError(AV::AVAudioSessionErrorCodeMediaServicesFailed);
    const std::string refusedLine =
        "[Lisnavox] Problem setting up AVAudioSession category and mode. Error: Error "
        "Domain=NSOSStatusErrorDomain Code=1836282486 \"(null)\"";
    auto recordFailed = [](AT::OSStatus status) {
        return "[Lisnavox] Record Failed. Cannot initialize AudioQueueNewInput. status: " +
               std::to_string(status);
    };
    struct Case {
        std::optional<AV::AVAudioSession::Refusal> categoryRefusal;
        Dictionary options;
        std::string line;
    };
    // The three session refusals return before any queue exists. The format and buffer cases pass
    // the session step and then fail at queue creation or buffer allocation, which start() reports
    // through the same log line with the queue's status.
    for (const auto& c : std::vector<Case>{
             {AV::AVAudioSession::Refusal{false, refused}, {}, refusedLine},
             {AV::AVAudioSession::Refusal{false, std::nullopt},
              {},
              "[Lisnavox] Problem setting up AVAudioSession category and mode. Error: (null)"},
             // Success with an error left behind still counts as a refusal.
             {AV::AVAudioSession::Refusal{true, refused}, {}, refusedLine},
             {std::nullopt, {{"sampleRate", 0}}, recordFailed(1718449215)},
             {std::nullopt, {{"bitsPerSample", 12}}, recordFailed(1718449215)},
             // Formats no device records: 'fmt?' from the queue.
             {std::nullopt, {{"sampleRate", 1e308}}, recordFailed(1718449215)},
             {std::nullopt, {{"channels", 0}}, recordFailed(1718449215)},
             {std::nullopt,
              {{"channels", -1}},  // 4294967295 channels
              recordFailed(1718449215)},
             // Buffers the queue cannot allocate: under one frame, or beyond what the device gives.
             {std::nullopt, {{"bufferSize", 1}}, recordFailed(-50)},
             {std::nullopt,
              {{"bufferSize", -1.0}},  // 0 bytes
              recordFailed(-50)},
             {std::nullopt,
              {{"bufferSize", -1}},  // 4294967295 bytes
              recordFailed(-108)},
         }) {
        SCOPED_TRACE(Value(c.options).debugDescription() + ": " + c.line);
        session().reset();
        // A headset port is always available, so each case also shows whether input choice ran.
        session().setAvailableInputs({{AV::AVAudioSessionPortHeadsetMic, "Headset Microphone", "hs"}});
        session().setCategoryRefusal(c.categoryRefusal);
        ScriptRuntime::LogCapture capture;
        {
            auto module = makeModule();
            module->init(c.options);
            module->start();
            // After a failed start, no queue is left open and the record does not report running,
            // so a later stop has nothing to end.
            EXPECT_FALSE(module->recordState().isRunning);
            EXPECT_EQ(module->recordState().queue, nullptr);
            EXPECT_EQ(AT::liveQueueCount(), 0);
            // Both stops see isRunning false and only log, which is why two "stop" lines appear.
            module->stop();
            module->stop();
        }
        Strings expected{"[Lisnavox] init", "[Lisnavox] start"};
        // The input is chosen only once the session took its settings.
        if (!c.categoryRefusal)
            expected.push_back("[Lisnavox] preferred external input: Headset Microphone (ok)");
        // The inner scope destroys the module before this check, so "dealloc" is the last expected
        // line.
        expected.insert(expected.end(), {c.line, "[Lisnavox] stop", "[Lisnavox] stop", "[Lisnavox] dealloc"});
        EXPECT_EQ(capture.messages(LogLevel::info), expected);
        // A preferred input is set only in the cases where the category was accepted.
        EXPECT_EQ(session().preferredInput().has_value(), !c.categoryRefusal);
    }
    // Events is shared across every case, so this holds for all of them together.
    EXPECT_EQ(events.count(), 0u);
}

TEST_F(LisnavoxTest, EachFilledBufferArrivesAsTheBase64OfItsPCM) {
    struct Case {
        Dictionary options;
        std::vector<double> samples;  // interleaved
        Strings bodies;
    };
    // Events per case follow from buffer size over frame size. 4 bytes of 16-bit mono hold 2
    // frames, so 5 samples give buffers of 2, 2 and 1 frames. 6 bytes of 8-bit stereo fit easily
    // in the default 2048-byte buffer, so they give one event. A 10-byte buffer holds one 6-byte
    // 24-bit stereo frame, so three frames give three events.
    for (const auto& c : std::vector<Case>{
             // 16-bit signed little-endian, two frames a buffer, the last one partly filled.
             {{{"bufferSize", 4}}, {-1, -0.5, 0, 0.5, 1}, {"AIAAwA==", "AAAAQA==", "/38="}},
             // 8-bit unsigned, left and right interleaved.
             {{{"bitsPerSample", 8}, {"channels", 2}}, {-1, 1, 0, 0.5, -0.5, 0.25}, {"AP+AwECg"}},
             // 24-bit stereo: a 10-byte buffer holds one whole 6-byte frame.
             {{{"bitsPerSample", 24}, {"channels", 2}, {"bufferSize", 10}},
              {-1, 1, 0, 0.5, -0.5, 0.25},
              {"AACA//9/", "AAAAAABA", "AADAAAAg"}},
         }) {
        SCOPED_TRACE(c.bodies.front());
        Events received;
        // A module of its own with its own Events, so bodies from one case cannot mix with
        // another's.
        auto module = std::make_shared<Lisnavox>();
        module->setEventChannel(std::make_shared<ScriptRuntime::EventChannel>(
            "Lisnavox", module->supportedEvents(),
            [&](const std::string&, const std::string&, Value body) { received.add(body); }));
        // Every case that sets channels uses 2, so the synthetic source is told to read the
        // samples as pairs.
        AT::setCaptureSource(knownSamples(c.samples, c.options.count("channels") ? 2 : 1));
        module->init(c.options);
        module->start();
        EXPECT_TRUE(received.waitFor(c.bodies.size()));
        module->stop();
        EXPECT_EQ(received.bodies(), c.bodies);
    }
}

TEST_F(LisnavoxTest, DefaultBuffersHold1024FramesOf16BitMono) {
    // 2048 default bytes over 2 bytes a frame is 1024 frames a buffer, so 2500 frames split as
    // 1024, 1024 and 452. Base64 lengths are 4 * ceil(n / 3): 2048 bytes give 2732 and 904 bytes
    // give 1208.
    AT::setCaptureSource(knownSamples(std::vector<double>(2500, 0.25), 1));
    auto module = makeModule();
    module->init(Dictionary{});
    module->start();
    ASSERT_TRUE(events.waitFor(3));
    module->stop();
    std::vector<std::size_t> lengths;
    for (auto& body : events.bodies()) lengths.push_back(body.size());
    // Base64 of 2048, 2048 and 452 × 2 bytes.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{2732, 2732, 1208}));
    EXPECT_EQ(events.bodies()[0].substr(0, 8), "ACAAIAAg");
}

TEST_F(LisnavoxTest, StopEndsCaptureAndAStartWhileRunningReplacesTheQueue) {
    AT::setCaptureSource(knownSamples({0.5, -0.5}, 1));
    auto module = makeModule();
    // isRunning is false, so stop returns after logging.
    module->stop();   // before any start: only logged
    // owner is still null, so start applies the default format before creating the queue.
    module->start();  // before any init: the defaults
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_TRUE(module->recordState().isRunning);
    EXPECT_EQ(module->recordState().dataFormat.mSampleRate, 44100);
    EXPECT_EQ(AT::liveQueueCount(), 1);

    // Each queue records its source from the start, so a new queue shows as the same samples again.
    module->init(Dictionary{{"bitsPerSample", 8}});
    // While running, start first ends the old queue through stopCapture, which logs nothing, so
    // the count of live queues stays at one.
    module->start();
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_EQ(AT::liveQueueCount(), 1);

    module->stop();
    module->stop();
    EXPECT_FALSE(module->recordState().isRunning);
    EXPECT_EQ(module->recordState().queue, nullptr);
    EXPECT_EQ(AT::liveQueueCount(), 0);
    // Both 16-bit samples fit in one buffer and arrive as one event; the 8-bit queue sends the
    // same two samples as two bytes.
    EXPECT_EQ(events.bodies(), (Strings{"AEAAwA==", "wEA="}));
    EXPECT_EQ(lines(), (Strings{"[Lisnavox] stop", "[Lisnavox] start", "[Lisnavox] init", "[Lisnavox] start",
                                "[Lisnavox] stop", "[Lisnavox] stop"}));
    // Releasing the last reference runs the destructor, which adds the final log line.
    module.reset();
    EXPECT_EQ(lines().back(), "[Lisnavox] dealloc");
}

TEST_F(LisnavoxTest, TheRuntimeFindsItByItsClassNameAndReleasingItEndsARunningCapture) {
    AT::setCaptureSource(endlessSamples());
    // Made without any script loaded; the test only drives the module through the runtime's calls
    // and events.
    auto runtime = ScriptRuntime::Runtime::make({"main", nullptr, std::nullopt, nullptr, nullptr});
    auto names = runtime->moduleNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Lisnavox"), names.end());
    auto listening = runtime->addEventListener(
        "Lisnavox", "", [&](const std::string&, const std::string& event, const Value& body) {
            // The runtime delivers module events to listeners on the script queue, even though
            // buffers are filled on the audio thread.
            EXPECT_TRUE(ScriptRuntime::scriptQueue().isCurrent());
            if (event == "data") events.add(body);
        });
    auto call = [&](const std::string& function, Foundation::Array arguments = {}) {
        auto outcome = runtime->callFunction("Lisnavox", function, std::move(arguments));
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(outcome.get(), ScriptRuntime::CallOutcome::finished());
    };
    call("init", {Value(Dictionary{{"bufferSize", 4}})});
    call("start");
    ASSERT_TRUE(events.waitFor(3));
    // With a 4-byte buffer, each event carries two 16-bit frames of the ramp.
    EXPECT_EQ(events.bodies()[0], "AABIAQ==");  // frames 0 and 1: 0 and 0.01 of full scale
    EXPECT_EQ(AT::liveQueueCount(), 1);

    // Invalidation releases the module while it is still capturing. Only its destructor can
    // dispose of the queue, so no "stop" line is expected.
    runtime->invalidate();
    // A method that has just run may hold the module on its queue a moment longer.
    ScriptRuntime::bridgeMethodQueue().sync([] {});
    EXPECT_EQ(AT::liveQueueCount(), 0);
    EXPECT_EQ(lines(), (Strings{"[Lisnavox] init", "[Lisnavox] start", "[Lisnavox] dealloc"}));
}

TEST_F(LisnavoxTest, NoEventFollowsAStopAndTheFormatMayChangeWhileBuffersArrive) {
    AT::setCaptureSource(endlessSamples());
    auto module = makeModule();
    module->init(Dictionary{{"bufferSize", 16}});
    // Each round restarts capture while 20 inits rewrite the record's format, owner and buffer
    // size, with buffers still arriving. The running queue keeps the format it was made with, so
    // capture goes on. Closing Events after each stop turns any event delivered after stopCapture
    // cleared isRunning into a late count.
    for (int round = 0; round < 5; ++round) {
        events.setClosed(false);
        module->start();
        auto seen = events.count();
        for (int i = 0; i < 20; ++i) module->init(Dictionary{{"bufferSize", 16 + i}});
        ASSERT_TRUE(events.waitFor(seen + 50));
        module->stop();
        events.setClosed(true);
    }
    events.setClosed(false);
    module->start();
    ASSERT_TRUE(events.waitFor(events.count() + 10));
    // The destructor disposes of the running queue immediately. Events stays open here, so this
    // release is covered only by the fixture's check that no queue is left.
    module.reset();  // released while capturing
    EXPECT_EQ(events.late(), 0);
}

}  // namespace
