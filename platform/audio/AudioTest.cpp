/*
 * Tests the recording queue and the audio session through their public calls with gtest. Queue
 * tests install a known capture source with setCaptureSource before making a queue, because a
 * queue keeps the source that is current when it is created; AudioQueueTest::TearDown clears it
 * again. The Recorder copies the bytes of each buffer the callback receives and lets a test wait
 * for a number of them. Session tests share the one AVAudioSession, so SetUp and TearDown reset
 * it, and TearDown also clears the launch arguments that reset reads the inputs from.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/audio/AVAudioSession.h"
#include "platform/audio/AudioQueue.h"
#include "platform/foundation/ProcessInfo.h"

namespace {

using namespace AudioToolbox;
using namespace AVFoundation;
using Bytes = std::vector<std::uint8_t>;

// Builds a packed integer PCM format for 8, 16, 24 or 32 bits. Only 8 bits is left unsigned, and
// bytes per frame and per packet are channels × bits/8, computed in 32 bits.
AudioStreamBasicDescription pcm(UInt32 bits, UInt32 channels, double rate = 8000) {
    AudioStreamBasicDescription f;
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags =
        bits == 8 ? kAudioFormatFlagIsPacked : kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = bits;
    f.mBytesPerFrame = f.mBytesPerPacket = channels * (bits / 8);
    f.mFramesPerPacket = 1;
    return f;
}

// Builds a finite source that plays back the given interleaved samples frame after frame. Its
// frame count is size/channels, so a trailing partial frame is dropped.
std::shared_ptr<const SyntheticSource> knownSamples(
    std::vector<double> interleaved, std::uint32_t channels,
    SyntheticSource::Pace pace = SyntheticSource::Pace::immediate) {
    auto frames = interleaved.size() / channels;
    return std::make_shared<const SyntheticSource>(
        [interleaved, channels](std::uint64_t frame, std::uint32_t channel, double) {
            return interleaved[frame * channels + channel];
        },
        frames, pace);
}

// What a queue hands its callback, optionally handing each buffer back.
struct Recorder {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> buffers;
    bool reenqueue = false;
    // Any callback that runs while this is set increments forbiddenCalls, so a test can check that
    // none ran after Stop or Dispose returned.
    std::atomic<bool> forbidden{false};  // set while no callback may run
    std::atomic<int> forbiddenCalls{0};

    static void callback(void* user, AudioQueueRef queue, AudioQueueBufferRef buffer, const AudioTimeStamp*,
                         UInt32, const AudioStreamPacketDescription*) {
        auto* self = static_cast<Recorder*>(user);
        if (self->forbidden) ++self->forbiddenCalls;
        auto* data = static_cast<const std::uint8_t*>(buffer->mAudioData);
        bool again;
        {
            std::lock_guard lock(self->mutex);
            // Copies only the filled bytes, so a partly filled buffer is recorded at its shorter
            // length.
            self->buffers.emplace_back(data, data + buffer->mAudioDataByteSize);
            again = self->reenqueue;
        }
        self->arrived.notify_all();
        // The notify and the re-enqueue both happen after the lock is released. Re-enqueuing from
        // inside the callback is accepted because the buffer is in the callback state, not
        // enqueued.
        if (again) AudioQueueEnqueueBuffer(queue, buffer, 0, nullptr);
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        // Gives up after 30 seconds and returns false instead of hanging.
        return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return buffers.size() >= count; });
    }
    std::vector<Bytes> received() {
        std::lock_guard lock(mutex);
        return buffers;
    }
};

class AudioQueueTest : public ::testing::Test {
  protected:
    // Restores the device's own source so that the next test's queues do not record this test's
    // samples.
    void TearDown() override { setCaptureSource(nullptr); }

    AudioQueueRef makeQueue(const AudioStreamBasicDescription& format) {
        AudioQueueRef queue = nullptr;
        EXPECT_EQ(AudioQueueNewInput(&format, &Recorder::callback, &recorder, nullptr, nullptr, 0, &queue),
                  noErr);
        return queue;
    }
    AudioQueueBufferRef enqueueNew(AudioQueueRef queue, UInt32 size) {
        AudioQueueBufferRef buffer = nullptr;
        EXPECT_EQ(AudioQueueAllocateBuffer(queue, size, &buffer), noErr);
        EXPECT_EQ(AudioQueueEnqueueBuffer(queue, buffer, 0, nullptr), noErr);
        return buffer;
    }

    Recorder recorder;
};

TEST_F(AudioQueueTest, FillsWholeLittleEndianFramesInOrderAndReturnsAPartialBufferWhenTheSourceRunsDry) {
    struct Case {
        UInt32 bits;
        UInt32 channels;
        UInt32 bufferSize;
        std::vector<double> samples;
        std::vector<Bytes> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case is traced through writeSample. 8-bit stereo in 3-byte buffers takes one 2-byte
    // frame per buffer: -1 and 1 give 00 FF, 0 and 0.5 give 80 C0, and -2 and 7 clip to 00 FF.
    // 16-bit mono in 4-byte buffers takes two frames: -1 is 0x8000, -0.5 is 0xC000, 0 and NaN are
    // 0, and the fifth sample, 1, clips to 0x7FFF alone in a 2-byte partial buffer. At 24 bits,
    // 0.5 is 0x400000 and -1/8388608 becomes -1, all FF. At 32 bits, -1 and 1 become 0x80000000
    // and 0x7FFFFFFF.
    for (const auto& c : std::vector<Case>{
             // Unsigned bytes around 128; beyond full scale clips.
             {8, 2, 3, {-1, 1, 0, 0.5, -2, 7}, {{0x00, 0xFF}, {0x80, 0xC0}, {0x00, 0xFF}}},
             {16,
              1,
              4,
              {-1, -0.5, 0, nan, 1},
              {{0x00, 0x80, 0x00, 0xC0}, {0x00, 0x00, 0x00, 0x00}, {0xFF, 0x7F}}},
             {24, 1, 6, {0.5, -1.0 / 8388608}, {{0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF}}},
             {32, 2, 8, {-1, 1}, {{0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}}},
         }) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
        // Each case gets a recorder of its own, since the fixture's recorder would mix the cases'
        // buffers.
        Recorder local;
        setCaptureSource(knownSamples(c.samples, c.channels));
        auto format = pcm(c.bits, c.channels);
        AudioQueueRef queue = nullptr;
        ASSERT_EQ(AudioQueueNewInput(&format, &Recorder::callback, &local, nullptr, nullptr, 0, &queue),
                  noErr);
        // One buffer per expected result, all enqueued before the start so that they are filled in
        // order.
        for (std::size_t i = 0; i < c.expected.size(); ++i) enqueueNew(queue, c.bufferSize);
        ASSERT_EQ(AudioQueueStart(queue, nullptr), noErr);
        EXPECT_TRUE(local.waitFor(c.expected.size()));
        // Stops before comparing, so that no callback is still adding to the recorder.
        AudioQueueStop(queue, true);
        EXPECT_EQ(local.received(), c.expected);
        EXPECT_EQ(AudioQueueDispose(queue, true), noErr);
    }
}

TEST_F(AudioQueueTest, RefusesFormatsItCannotRecordAndCallsItCannotServe) {
    auto withFlags = [](AudioStreamBasicDescription f, AudioFormatFlags flags) {
        f.mFormatFlags = flags;
        return f;
    };
    auto withRate = [](double rate) { return pcm(16, 1, rate); };
    auto unevenFrame = pcm(16, 2);
    unevenFrame.mBytesPerFrame = unevenFrame.mBytesPerPacket = 2;
    // Each format is refused at the format check: no format ID, a 12-bit width, 0 and 33 channels,
    // and 4294967295 channels, whose byte count pcm keeps consistent at 8 bits. Also refused are
    // rates outside 8000 to 192000 (including NaN and infinity), a frame size that does not match
    // 2 channels of 16 bits, unsigned 16-bit, float and big-endian.
    for (const auto& format :
         {AudioStreamBasicDescription{}, pcm(12, 1), pcm(16, 0), pcm(16, 33), pcm(8, 4294967295u),
          withRate(0), withRate(7999.9), withRate(192000.1), withRate(1e308), withRate(std::nan("")),
          withRate(INFINITY), unevenFrame, withFlags(pcm(16, 1), kAudioFormatFlagIsPacked),
          withFlags(pcm(32, 1), kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked),
          withFlags(pcm(16, 1), kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked |
                                    kAudioFormatFlagIsBigEndian)}) {
        AudioQueueRef queue = nullptr;
        EXPECT_EQ(AudioQueueNewInput(&format, &Recorder::callback, &recorder, nullptr, nullptr, 0, &queue),
                  kAudioFormatUnsupportedDataFormatError);
        // A refusal leaves the output queue untouched.
        EXPECT_EQ(queue, nullptr);
    }
    // The ends of the device's ranges are recorded.
    for (const auto& format : {withRate(8000), withRate(192000), pcm(32, 32)}) {
        AudioQueueRef queue = nullptr;
        ASSERT_EQ(AudioQueueNewInput(&format, &Recorder::callback, &recorder, nullptr, nullptr, 0, &queue),
                  noErr);
        EXPECT_EQ(AudioQueueDispose(queue, true), noErr);
    }
    auto format = pcm(16, 1);
    AudioQueueRef queue = nullptr;
    // Flags must be 0 and a callback must be given; these are parameter errors, checked before the
    // format.
    EXPECT_EQ(AudioQueueNewInput(&format, &Recorder::callback, &recorder, nullptr, nullptr, 1, &queue),
              kAudio_ParamError);
    EXPECT_EQ(AudioQueueNewInput(&format, nullptr, &recorder, nullptr, nullptr, 0, &queue),
              kAudio_ParamError);
    // None of the refused calls left a queue behind, and every accepted queue was disposed.
    EXPECT_EQ(liveQueueCount(), 0);
}

TEST_F(AudioQueueTest, BuffersBelongToTheirQueueAndGoWithIt) {
    setCaptureSource(knownSamples({0.5}, 1));  // one frame, then dry: the second buffer stays enqueued
    auto queue = makeQueue(pcm(16, 1));
    auto other = makeQueue(pcm(16, 1));
    EXPECT_EQ(liveQueueCount(), 2);
    // Each 2-byte buffer holds one 16-bit mono frame.
    auto first = enqueueNew(queue, 2);
    auto second = enqueueNew(queue, 2);
    AudioQueueBufferRef foreign = nullptr;
    ASSERT_EQ(AudioQueueAllocateBuffer(other, 2, &foreign), noErr);

    // A buffer holds at least one frame, and no more than the device allocates.
    AudioQueueBufferRef refused = nullptr;
    EXPECT_EQ(AudioQueueAllocateBuffer(queue, 1, &refused), kAudio_ParamError);
    EXPECT_EQ(AudioQueueAllocateBuffer(queue, 0, &refused), kAudio_ParamError);
    EXPECT_EQ(AudioQueueAllocateBuffer(queue, kMaximumBufferByteSize + 1, &refused), kAudio_MemFullError);
    EXPECT_EQ(AudioQueueAllocateBuffer(queue, 4294967295u, &refused), kAudio_MemFullError);
    // No refused allocation wrote a buffer.
    EXPECT_EQ(refused, nullptr);

    // second is still waiting, so enqueuing it again is refused; another queue's buffer and a null
    // are unknown to this queue.
    EXPECT_EQ(AudioQueueEnqueueBuffer(queue, second, 0, nullptr), kAudioQueueErr_BufferEnqueuedTwice);
    EXPECT_EQ(AudioQueueEnqueueBuffer(queue, foreign, 0, nullptr), kAudioQueueErr_InvalidBuffer);
    EXPECT_EQ(AudioQueueEnqueueBuffer(queue, nullptr, 0, nullptr), kAudioQueueErr_InvalidBuffer);
    ASSERT_EQ(AudioQueueStart(queue, nullptr), noErr);
    ASSERT_TRUE(recorder.waitFor(1));
    // The running queue still holds second, which waits because the source is dry.
    EXPECT_EQ(AudioQueueFreeBuffer(queue, second), kAudioQueueErr_BufferInQueue);

    EXPECT_EQ(AudioQueueStop(queue, true), noErr);
    EXPECT_EQ(AudioQueueFreeBuffer(queue, first), noErr);   // handed back and not enqueued again
    EXPECT_EQ(AudioQueueFreeBuffer(queue, second), noErr);  // a stopped queue has let go of it
    EXPECT_EQ(AudioQueueFreeBuffer(queue, second), kAudioQueueErr_InvalidBuffer);
    EXPECT_EQ(AudioQueueDispose(queue, true), noErr);
    EXPECT_EQ(AudioQueueDispose(other, true), noErr);  // its buffer goes with it
    EXPECT_EQ(liveQueueCount(), 0);
    // The one frame recorded, 0.5 at 16 bits, is 0x4000 written little-endian.
    EXPECT_EQ(recorder.received(), std::vector<Bytes>{Bytes({0x00, 0x40})});
}

TEST_F(AudioQueueTest, NoCallbackRunsOnceStopOrDisposeHasReturned) {
    // An endless source (no frame count), recorded without pacing, so buffers circulate without
    // pause.
    setCaptureSource(std::make_shared<const SyntheticSource>(
        [](std::uint64_t frame, std::uint32_t, double) { return static_cast<double>(frame % 7) / 7; },
        std::nullopt, SyntheticSource::Pace::immediate));
    // The callback hands each buffer straight back, so three 64-byte buffers of 16 frames each
    // keep the queue busy until it is stopped.
    recorder.reenqueue = true;
    auto queue = makeQueue(pcm(16, 2));
    for (int i = 0; i < 3; ++i) enqueueNew(queue, 64);
    for (int round = 1; round <= 3; ++round) {
        recorder.forbidden = false;
        ASSERT_EQ(AudioQueueStart(queue, nullptr), noErr);
        // Waits for 20 more buffers than have been received so far, so every round records before
        // it stops.
        ASSERT_TRUE(recorder.waitFor(recorder.received().size() + 20));
        ASSERT_EQ(AudioQueueStop(queue, true), noErr);
        // Set only after Stop has returned; any callback counted from here on ran after Stop
        // returned.
        recorder.forbidden = true;
        // The buffers a stopped queue held are the owner's again.
        for (int i = 0; i < 3; ++i) enqueueNew(queue, 64);
    }
    recorder.forbidden = false;
    ASSERT_EQ(AudioQueueStart(queue, nullptr), noErr);
    ASSERT_TRUE(recorder.waitFor(recorder.received().size() + 20));
    // The last round ends with Dispose instead of Stop, which must give the same guarantee.
    ASSERT_EQ(AudioQueueDispose(queue, true), noErr);
    recorder.forbidden = true;
    EXPECT_EQ(recorder.forbiddenCalls, 0);
    EXPECT_EQ(liveQueueCount(), 0);
}

TEST_F(AudioQueueTest, ALiveSourceDeliversNothingBeforeItsFramesCouldHaveBeenRecorded) {
    // One buffer at 8 kHz that would take ten minutes to record.
    setCaptureSource(SyntheticSource::tone(440, 0.5));
    auto queue = makeQueue(pcm(16, 1, 8000));
    // At 16-bit mono, 9,600,000 bytes is 4,800,000 frames, 600 seconds at 8 kHz, so the worker
    // sleeps in its capped paced wait.
    enqueueNew(queue, 9'600'000);
    ASSERT_EQ(AudioQueueStart(queue, nullptr), noErr);
    // Dispose's notify wakes the sleeping worker, which sees disposing and ends without filling
    // the buffer.
    EXPECT_EQ(AudioQueueDispose(queue, true), noErr);  // does not wait for the buffer
    EXPECT_TRUE(recorder.received().empty());
}

class AudioSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { session.reset(); }
    void TearDown() override {
        // The arguments are cleared before reset so that the session goes back to the default
        // built-in input.
        Foundation::ProcessInfo::processInfo().setArguments(std::vector<std::string>{});
        session.reset();
    }
    // This is the shared instance, so without the resets, state set in one test would carry over
    // into the next.
    AVAudioSession& session = AVAudioSession::sharedInstance();
};

TEST_F(AudioSessionTest, KeepsWhatItWasSetToAndPrefersOnlyAnAvailableInput) {
    EXPECT_EQ(session.category(), AVAudioSessionCategorySoloAmbient);
    // With no --audio-inputs argument, the only input is the built-in microphone.
    EXPECT_EQ(session.availableInputs(),
              (std::vector<AVAudioSessionPortDescription>{
                  {AVAudioSessionPortBuiltInMic, "iPhone Microphone", "Built-In Microphone"}}));
    std::optional<Foundation::Error> error;
    EXPECT_TRUE(session.setCategory(AVAudioSessionCategoryPlayAndRecord, AVAudioSessionModeMeasurement,
                                    AVAudioSessionCategoryOptionDuckOthers, &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(session.mode(), AVAudioSessionModeMeasurement);
    // The options come back as given: AVAudioSessionCategoryOptionDuckOthers is 2.
    EXPECT_EQ(session.categoryOptions(), 2u);

    AVAudioSessionPortDescription usb{AVAudioSessionPortUSBAudio, "USB Audio", "usb-1"};
    // USB is not among the available inputs, so it is refused with
    // AVAudioSessionErrorCodeBadParam, -50 in NSOSStatusErrorDomain.
    EXPECT_FALSE(session.setPreferredInput(usb, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(errorDescription(*error), "Error Domain=NSOSStatusErrorDomain Code=-50 \"(null)\"");
    EXPECT_EQ(error->localizedDescription(),
              "The operation couldn\u2019t be completed. (OSStatus error -50.)");
    session.setAvailableInputs({usb});
    // The earlier error is cleared so that the checks below see only this call's outcome.
    error.reset();
    EXPECT_TRUE(session.setPreferredInput(usb, &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(session.preferredInput(), usb);
    // Passing none clears the preference, and a null outError is accepted.
    EXPECT_TRUE(session.setPreferredInput(std::nullopt, nullptr));
    EXPECT_FALSE(session.preferredInput());
}

TEST_F(AudioSessionTest, ARefusalAnswersAsSetAndChangesNothing) {
    // A refusal that reports success yet hands back an error; the category stays as it was.
    session.setCategoryRefusal(
        AVAudioSession::Refusal{true, audioSessionError(AVAudioSessionErrorCodeIncompatibleCategory)});
    // A default Refusal: the call fails and reports no error.
    session.setPreferredInputRefusal(AVAudioSession::Refusal{});
    std::optional<Foundation::Error> error;
    EXPECT_TRUE(session.setCategory(AVAudioSessionCategoryRecord, AVAudioSessionModeDefault, 0, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 0x21636174);
    EXPECT_EQ(session.category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_FALSE(session.setPreferredInput(session.availableInputs().front(), &error));
    // The refusal's empty error replaces the one the category call left in error.
    EXPECT_FALSE(error);
    EXPECT_FALSE(session.preferredInput());
    // reset drops both refusals, so the same call now goes through.
    session.reset();
    EXPECT_TRUE(session.setCategory(AVAudioSessionCategoryRecord, AVAudioSessionModeDefault, 0, nullptr));
}

TEST_F(AudioSessionTest, TheDeviceOffersTheInputsItWasLaunchedWith) {
    // The first argument is the program name; an unknown name in the list is skipped, and the rest
    // keep their order.
    Foundation::ProcessInfo::processInfo().setArguments(
        std::vector<std::string>{"Brookwise", "--audio-inputs", "headset,nonsense,usb"});
    // reset is what reads the new arguments into the available inputs.
    session.reset();
    std::vector<std::string> types;
    for (auto& input : session.availableInputs()) types.push_back(input.portType);
    EXPECT_EQ(types, (std::vector<std::string>{AVAudioSessionPortHeadsetMic, AVAudioSessionPortUSBAudio}));
}

}  // namespace
