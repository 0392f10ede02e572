/*
 * Simulates the audio session as a process-wide singleton whose category, mode, options, inputs
 * and preferred input sit behind one mutex. Available inputs come from the "--audio-inputs" launch
 * argument, a comma-separated list of kinds that defaults to "builtin". While a refusal is set,
 * each setCategory or setPreferredInput call changes nothing and answers with it. reset() restores
 * the launch state.
 */
#include "platform/audio/AVAudioSession.h"

#include <sstream>

#include "platform/foundation/ProcessInfo.h"

namespace AVFoundation {

namespace {

// Unknown kinds yield nullopt and are skipped without a message.
std::optional<AVAudioSessionPortDescription> portOfKind(const std::string& kind) {
    if (kind == "builtin")
        return AVAudioSessionPortDescription{AVAudioSessionPortBuiltInMic, "iPhone Microphone",
                                             "Built-In Microphone"};
    if (kind == "headset")
        return AVAudioSessionPortDescription{AVAudioSessionPortHeadsetMic, "Headset Microphone",
                                             "Wired Microphone"};
    if (kind == "linein")
        return AVAudioSessionPortDescription{AVAudioSessionPortLineIn, "Line In", "Line In"};
    if (kind == "usb")
        return AVAudioSessionPortDescription{AVAudioSessionPortUSBAudio, "USB Audio", "USB Audio"};
    if (kind == "bluetooth") {
        return AVAudioSessionPortDescription{AVAudioSessionPortBluetoothHFP, "Bluetooth Headset",
                                             "Bluetooth"};
    }
    return std::nullopt;
}

std::vector<AVAudioSessionPortDescription> launchInputs() {
    std::string list = "builtin";
    auto arguments = Foundation::ProcessInfo::processInfo().arguments();
    // Starting at 1 skips the program name, and i + 1 < size ensures a value follows. The last
    // occurrence wins: {"app","--audio-inputs","usb,bluetooth"} gives "usb,bluetooth", while a
    // trailing flag with no value is ignored.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--audio-inputs") list = arguments[i + 1];
    }
    std::vector<AVAudioSessionPortDescription> inputs;
    std::istringstream kinds(list);
    // An empty list yields no inputs; "usb,,mic" yields only the USB port, because empty and
    // unknown pieces are dropped.
    for (std::string kind; std::getline(kinds, kind, ',');) {
        if (auto port = portOfKind(kind)) inputs.push_back(*port);
    }
    return inputs;
}

bool answer(const AVAudioSession::Refusal& refusal, std::optional<Foundation::Error>* outError) {
    // The error is written only if the caller passed somewhere to put it. The return value is the
    // refusal's own reportsSuccess, so a refusal can report success while changing nothing.
    if (outError) *outError = refusal.error;
    return refusal.reportsSuccess;
}

}  // namespace

Foundation::Error audioSessionError(AVAudioSessionErrorCode code) {
    return Foundation::Error(
        NSOSStatusErrorDomain, code,
        "The operation couldn\u2019t be completed. (OSStatus error " + std::to_string(code) + ".)");
}

std::string errorDescription(const Foundation::Error& error) {
    // The description always ends in "(null)", whatever the error's message says.
    return "Error Domain=" + error.domain() + " Code=" + std::to_string(error.code()) + " \"(null)\"";
}

AVAudioSession::AVAudioSession() {
    // Going through reset() makes the first state the same as the state after any later reset.
    reset();
}

AVAudioSession& AVAudioSession::sharedInstance() {
    static auto* session = new AVAudioSession();
    return *session;
}

bool AVAudioSession::setCategory(const AVAudioSessionCategory& category, const AVAudioSessionMode& mode,
                                 AVAudioSessionCategoryOptions options,
                                 std::optional<Foundation::Error>* outError) {
    std::lock_guard lock(mutex_);
    // The refusal is checked before anything is stored, so a refused call leaves category, mode
    // and options as they were.
    if (categoryRefusal_) return answer(*categoryRefusal_, outError);
    category_ = category;
    mode_ = mode;
    options_ = options;
    return true;
}

AVAudioSessionCategory AVAudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

AVAudioSessionMode AVAudioSession::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

AVAudioSessionCategoryOptions AVAudioSession::categoryOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

std::vector<AVAudioSessionPortDescription> AVAudioSession::availableInputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

bool AVAudioSession::setPreferredInput(const std::optional<AVAudioSessionPortDescription>& inPort,
                                       std::optional<Foundation::Error>* outError) {
    std::lock_guard lock(mutex_);
    if (preferredInputRefusal_) return answer(*preferredInputRefusal_, outError);
    // nullopt clears the preference without any availability check.
    if (inPort) {
        bool available = false;
        // The match is by UID alone, against the inputs available at this moment.
        for (auto& input : inputs_) available = available || input.UID == inPort->UID;
        if (!available) {
            // A port that is not available fails with the BadParam error and keeps the previous
            // preference.
            return answer({false, audioSessionError(AVAudioSessionErrorCodeBadParam)}, outError);
        }
    }
    preferredInput_ = inPort;
    return true;
}

std::optional<AVAudioSessionPortDescription> AVAudioSession::preferredInput() const {
    std::lock_guard lock(mutex_);
    return preferredInput_;
}

void AVAudioSession::setAvailableInputs(std::vector<AVAudioSessionPortDescription> inputs) {
    std::lock_guard lock(mutex_);
    // The preferred input is left as it is, so it can name a port that is no longer listed.
    inputs_ = std::move(inputs);
}

void AVAudioSession::setCategoryRefusal(std::optional<Refusal> refusal) {
    std::lock_guard lock(mutex_);
    categoryRefusal_ = std::move(refusal);
}

void AVAudioSession::setPreferredInputRefusal(std::optional<Refusal> refusal) {
    std::lock_guard lock(mutex_);
    preferredInputRefusal_ = std::move(refusal);
}

void AVAudioSession::reset() {
    // Read before locking, since building the list uses only the process arguments and no member.
    auto inputs = launchInputs();
    std::lock_guard lock(mutex_);
    category_ = AVAudioSessionCategorySoloAmbient;
    mode_ = AVAudioSessionModeDefault;
    options_ = 0;
    inputs_ = std::move(inputs);
    preferredInput_.reset();
    categoryRefusal_.reset();
    preferredInputRefusal_.reset();
}

}  // namespace AVFoundation
