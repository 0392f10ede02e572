#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioQueue.h"
#include "platform/foundation/Value.h"
#include "platform/script-runtime/BridgeModule.h"

// The script's live audio capture: `init` sets the sample format, `start` and `stop` run the microphone, and
// each buffer the input queue fills reaches the script as the event "data" with its bytes as Base64 text.
// Failures are only logged (the runtime's log, info level, "[Lisnavox] ..."). The script's methods run one at
// a time on the bridge's method queue; buffers arrive on the audio queue's own thread.
class Lisnavox : public ScriptRuntime::EventEmitter {
  public:
    struct RecordState {
        // Unretained: the module owns the record. Atomic because `init` may set it while buffers arrive.
        std::atomic<Lisnavox*> owner{nullptr};
        AudioToolbox::AudioStreamBasicDescription dataFormat{};
        AudioToolbox::AudioQueueRef queue = nullptr;
        std::array<AudioToolbox::AudioQueueBufferRef, 3> buffers{};
        std::uint32_t bufferByteSize = 0;
        std::atomic<bool> isRunning{false};
    };

    Lisnavox();
    ~Lisnavox() override;

    std::vector<std::string> supportedEvents() const override { return {"data"}; }

    // Options "sampleRate" (44100), "bitsPerSample" (16), "channels" (1), "bufferSize" (bytes, 2048); an
    // option that is not a number counts as absent.
    void init(const std::optional<Foundation::Dictionary>& options);
    void start();
    void stop();

    // Read it on the method queue, or once the methods called so far have run.
    const RecordState& recordState() const { return recordState_; }

  private:
    static void inputCallback(void* userData, AudioToolbox::AudioQueueRef queue,
                              AudioToolbox::AudioQueueBufferRef buffer,
                              const AudioToolbox::AudioTimeStamp* time, AudioToolbox::UInt32 packets,
                              const AudioToolbox::AudioStreamPacketDescription* packetDescriptions);
    void setFormat(const std::optional<Foundation::Dictionary>& options);
    void chooseExternalInput();
    void stopCapture();

    RecordState recordState_;
};
