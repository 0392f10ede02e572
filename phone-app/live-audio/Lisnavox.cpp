#include "phone-app/live-audio/Lisnavox.h"

#include <cmath>
#include <exception>

#include "platform/audio/AVAudioSession.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/script-runtime/RuntimeLog.h"

namespace {

namespace AT = AudioToolbox;
namespace AV = AVFoundation;

constexpr double defaultSampleRate = 44100;
constexpr std::uint32_t defaultBitsPerSample = 16;
constexpr std::uint32_t defaultChannels = 1;
constexpr std::uint32_t defaultBufferSize = 2048;

void log(const std::string& format,
         const std::vector<Foundation::LocalizedStringResource::Argument>& args = {}) {
    ScriptRuntime::logInfo(Foundation::formatLocalized(format, args));
}

const Foundation::Value* option(const std::optional<Foundation::Dictionary>& options, std::string_view key) {
    if (!options) return nullptr;
    auto found = options->find(key);
    return found == options->end() ? nullptr : &found->second;
}

std::optional<double> doubleOption(const std::optional<Foundation::Dictionary>& options,
                                   std::string_view key) {
    auto* value = option(options, key);
    return value ? value->asNumber() : std::nullopt;
}

// As the platform reads a script's number into a 32-bit unsigned field (NSNumber's unsignedIntValue): a
// number held as an integer goes through C's integer conversion, which keeps its low 32 bits (-1 becomes
// 4294967295); one held as floating point goes through the processor's float-to-unsigned conversion (arm64
// FCVTZU), which cuts toward zero and saturates (-1.0 and NaN become 0, 4294967296.0 and above 4294967295).
std::optional<std::uint32_t> uint32Option(const std::optional<Foundation::Dictionary>& options,
                                          std::string_view key) {
    auto* value = option(options, key);
    if (!value) return std::nullopt;
    if (auto whole = value->asInteger()) return static_cast<std::uint32_t>(*whole);
    auto number = value->asNumber();
    if (!number) return std::nullopt;
    if (std::isnan(*number) || *number <= 0) return 0;
    if (*number >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(*number);
}
}  // namespace

// Known to the script by its class name.
static const ScriptRuntime::RegisterBridgeModule<Lisnavox> reg;

Lisnavox::Lisnavox() {
    addMethod("init", [this](const Foundation::Array& arguments) {
        const Foundation::Dictionary* options = arguments.empty() ? nullptr : arguments[0].asDictionary();
        init(options ? std::optional(*options) : std::nullopt);
    });
    addMethod("start", [this](const Foundation::Array&) { start(); });
    addMethod("stop", [this](const Foundation::Array&) { stop(); });
}

Lisnavox::~Lisnavox() {
    log("[Lisnavox] dealloc");
    if (recordState_.queue) {
        AT::AudioQueueDispose(recordState_.queue, true);
        recordState_.queue = nullptr;
        recordState_.buffers = {};
    }
}

void Lisnavox::init(const std::optional<Foundation::Dictionary>& options) {
    log("[Lisnavox] init");
    setFormat(options);
}

void Lisnavox::setFormat(const std::optional<Foundation::Dictionary>& options) {
    auto& format = recordState_.dataFormat;
    format.mSampleRate = doubleOption(options, "sampleRate").value_or(defaultSampleRate);
    format.mBitsPerChannel = uint32Option(options, "bitsPerSample").value_or(defaultBitsPerSample);
    format.mChannelsPerFrame = uint32Option(options, "channels").value_or(defaultChannels);
    format.mFormatID = AT::kAudioFormatLinearPCM;
    // 8-bit samples are unsigned; wider ones signed.
    format.mFormatFlags = format.mBitsPerChannel == 8
                              ? AT::kLinearPCMFormatFlagIsPacked
                              : AT::kLinearPCMFormatFlagIsSignedInteger | AT::kLinearPCMFormatFlagIsPacked;
    format.mBytesPerPacket = format.mChannelsPerFrame * (format.mBitsPerChannel / 8);
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = format.mBytesPerPacket;
    format.mReserved = 0;
    recordState_.bufferByteSize = uint32Option(options, "bufferSize").value_or(defaultBufferSize);
    recordState_.owner = this;
}

void Lisnavox::start() {
    log("[Lisnavox] start");
    // Never initialised: the defaults, rather than a format no queue takes.
    if (!recordState_.owner) setFormat(std::nullopt);
    // The record holds one queue: a running one goes before the next is made.
    if (recordState_.isRunning) stopCapture();

    std::optional<Foundation::Error> error;
    bool configured = AV::AVAudioSession::sharedInstance().setCategory(
        AV::AVAudioSessionCategoryPlayAndRecord, AV::AVAudioSessionModeMeasurement,
        AV::AVAudioSessionCategoryOptionDuckOthers, &error);
    if (!configured || error) {
        log("[Lisnavox] Problem setting up AVAudioSession category and mode. Error: %@",
            error ? std::vector<Foundation::LocalizedStringResource::Argument>{AV::errorDescription(*error)}
                  : std::vector<Foundation::LocalizedStringResource::Argument>{});
        return;
    }

    chooseExternalInput();

    auto status = AT::AudioQueueNewInput(&recordState_.dataFormat, &Lisnavox::inputCallback, &recordState_,
                                         nullptr, nullptr, 0, &recordState_.queue);
    if (status != AT::noErr) recordState_.queue = nullptr;
    // A buffer the queue cannot hold (under one frame, or beyond what the device allocates) would leave a
    // capture that runs and never delivers: it fails the start like a refused format.
    auto& buffers = recordState_.buffers;
    buffers = {};
    for (std::size_t i = 0; status == AT::noErr && i < buffers.size(); ++i)
        status = AT::AudioQueueAllocateBuffer(recordState_.queue, recordState_.bufferByteSize, &buffers[i]);
    if (status != AT::noErr) {
        if (recordState_.queue) AT::AudioQueueDispose(recordState_.queue, true);  // its buffers go with it
        recordState_.queue = nullptr;
        buffers = {};
        log("[Lisnavox] Record Failed. Cannot initialize AudioQueueNewInput. status: %i",
            {static_cast<std::int64_t>(status)});
        return;
    }
    recordState_.isRunning = true;
    for (auto buffer : buffers) AT::AudioQueueEnqueueBuffer(recordState_.queue, buffer, 0, nullptr);
    AT::AudioQueueStart(recordState_.queue, nullptr);
}

// USB audio before line in before a headset microphone; the first listed of a type wins.
void Lisnavox::chooseExternalInput() {
    auto& session = AV::AVAudioSession::sharedInstance();
    auto inputs = session.availableInputs();
    for (const auto& portType :
         {AV::AVAudioSessionPortUSBAudio, AV::AVAudioSessionPortLineIn, AV::AVAudioSessionPortHeadsetMic}) {
        for (const auto& input : inputs) {
            if (input.portType != portType) continue;
            std::optional<Foundation::Error> error;
            session.setPreferredInput(input, &error);
            log("[Lisnavox] preferred external input: %@ (%@)",
                {input.portName, error ? AV::errorDescription(*error) : std::string("ok")});
            return;
        }
    }
}

void Lisnavox::stop() {
    log("[Lisnavox] stop");
    if (!recordState_.isRunning) return;
    stopCapture();
}

void Lisnavox::stopCapture() {
    // Cleared first, so that a buffer arriving meanwhile is neither sent nor enqueued again.
    recordState_.isRunning = false;
    AT::AudioQueueStop(recordState_.queue, true);
    for (auto& buffer : recordState_.buffers) {
        AT::AudioQueueFreeBuffer(recordState_.queue, buffer);
        buffer = nullptr;
    }
    AT::AudioQueueDispose(recordState_.queue, true);
    recordState_.queue = nullptr;
}

void Lisnavox::inputCallback(void* userData, AT::AudioQueueRef /*queue*/, AT::AudioQueueBufferRef buffer,
                             const AT::AudioTimeStamp* /*time*/, AT::UInt32 /*packets*/,
                             const AT::AudioStreamPacketDescription* /*packetDescriptions*/) {
    auto* record = static_cast<RecordState*>(userData);
    if (!record->isRunning) return;
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer->mAudioData);
        Foundation::Data data(bytes, bytes + buffer->mAudioDataByteSize);
        if (auto* owner = record->owner.load())
            owner->sendEventWithName("data", Foundation::base64Encoded(data));
    } catch (const std::exception&) {
        // Out of memory for this buffer's text: it is skipped and capture goes on.
    }
    AT::AudioQueueEnqueueBuffer(record->queue, buffer, 0, nullptr);
}
