#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"

namespace AVFoundation {

using AVAudioSessionCategory = std::string;
inline const AVAudioSessionCategory AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
inline const AVAudioSessionCategory AVAudioSessionCategoryRecord = "AVAudioSessionCategoryRecord";
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayAndRecord =
    "AVAudioSessionCategoryPlayAndRecord";

using AVAudioSessionMode = std::string;
inline const AVAudioSessionMode AVAudioSessionModeDefault = "AVAudioSessionModeDefault";
inline const AVAudioSessionMode AVAudioSessionModeMeasurement = "AVAudioSessionModeMeasurement";

using AVAudioSessionCategoryOptions = std::uint64_t;
inline constexpr AVAudioSessionCategoryOptions AVAudioSessionCategoryOptionDuckOthers = 0x2;

using AVAudioSessionPort = std::string;
inline const AVAudioSessionPort AVAudioSessionPortBuiltInMic = "MicrophoneBuiltIn";
inline const AVAudioSessionPort AVAudioSessionPortHeadsetMic = "MicrophoneWired";
inline const AVAudioSessionPort AVAudioSessionPortLineIn = "LineIn";
inline const AVAudioSessionPort AVAudioSessionPortUSBAudio = "USBAudio";
inline const AVAudioSessionPort AVAudioSessionPortBluetoothHFP = "BluetoothHFP";

struct AVAudioSessionPortDescription {
    AVAudioSessionPort portType;
    std::string portName;
    std::string UID;
    bool operator==(const AVAudioSessionPortDescription&) const = default;
};

// The session's errors are OSStatus codes in this domain.
inline constexpr const char* NSOSStatusErrorDomain = "NSOSStatusErrorDomain";
enum AVAudioSessionErrorCode : long {
    AVAudioSessionErrorCodeBadParam = -50,
    AVAudioSessionErrorCodeIncompatibleCategory = 0x21636174,  // '!cat'
    AVAudioSessionErrorCodeMediaServicesFailed = 0x6D737276,   // 'msrv'
};
Foundation::Error audioSessionError(AVAudioSessionErrorCode code);

// How an error reads where it is formatted as an object ("%@"): Error Domain=<domain> Code=<code> "(null)",
// as the platform prints an error that carries no user info.
std::string errorDescription(const Foundation::Error& error);

// The app's shared audio session. Any thread.
//
// The inputs that the stand-in device offers are, unless set, those the app was launched with:
// "--audio-inputs LIST", LIST naming in order any of builtin, headset, linein, usb, bluetooth,
// comma-separated (default: builtin).
class AVAudioSession {
  public:
    static AVAudioSession& sharedInstance();

    // Returns whether the session took the settings; on a refusal `outError` (when given) receives the error.
    bool setCategory(const AVAudioSessionCategory& category, const AVAudioSessionMode& mode,
                     AVAudioSessionCategoryOptions options, std::optional<Foundation::Error>* outError);
    AVAudioSessionCategory category() const;
    AVAudioSessionMode mode() const;
    AVAudioSessionCategoryOptions categoryOptions() const;

    std::vector<AVAudioSessionPortDescription> availableInputs() const;
    // The port must be one of the available inputs (by UID), else AVAudioSessionErrorCodeBadParam; none
    // clears the preference.
    bool setPreferredInput(const std::optional<AVAudioSessionPortDescription>& inPort,
                           std::optional<Foundation::Error>* outError);
    std::optional<AVAudioSessionPortDescription> preferredInput() const;

    // The stand-in system (tests and the host).
    void setAvailableInputs(std::vector<AVAudioSessionPortDescription> inputs);
    // While set, the calls answer so and change nothing (the audio server refusing them).
    struct Refusal {
        bool reportsSuccess = false;
        std::optional<Foundation::Error> error;
    };
    void setCategoryRefusal(std::optional<Refusal> refusal);
    void setPreferredInputRefusal(std::optional<Refusal> refusal);
    // Back to a fresh device: solo ambient, default mode, no options, no preferred input, the launch inputs,
    // no refusals.
    void reset();

  private:
    AVAudioSession();

    mutable std::mutex mutex_;
    AVAudioSessionCategory category_;
    AVAudioSessionMode mode_;
    AVAudioSessionCategoryOptions options_ = 0;
    std::vector<AVAudioSessionPortDescription> inputs_;
    std::optional<AVAudioSessionPortDescription> preferredInput_;
    std::optional<Refusal> categoryRefusal_;
    std::optional<Refusal> preferredInputRefusal_;
};

}  // namespace AVFoundation
