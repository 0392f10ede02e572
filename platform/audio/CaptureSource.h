#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace AudioToolbox {

// What the stand-in device's microphone hears: a sample for each frame and channel, full scale at -1 and 1
// (the queue clips beyond). Each queue records it from frame 0. Without one set (setCaptureSource), the
// device hears what the app was launched with: "--audio-source tone" a 440 Hz tone at half scale, else
// ("--audio-source silence", the default) silence.
class SyntheticSource {
  public:
    using Generator = std::function<double(std::uint64_t frame, std::uint32_t channel, double sampleRate)>;
    enum class Pace {
        live,       // a buffer is ready once its frames would have been recorded at the sample rate
        immediate,  // a buffer is ready as soon as the queue has it (tests)
    };

    // `frameCount`: how many frames the source has before it runs dry; none for an endless source.
    explicit SyntheticSource(Generator generator, std::optional<std::uint64_t> frameCount = std::nullopt,
                             Pace pace = Pace::live)
        : generator_(std::move(generator)), frameCount_(frameCount), pace_(pace) {}

    static std::shared_ptr<const SyntheticSource> silence();
    static std::shared_ptr<const SyntheticSource> tone(double frequency, double amplitude);

    // Any thread.
    double sample(std::uint64_t frame, std::uint32_t channel, double sampleRate) const {
        return generator_ ? generator_(frame, channel, sampleRate) : 0.0;
    }
    const std::optional<std::uint64_t>& frameCount() const { return frameCount_; }
    Pace pace() const { return pace_; }

  private:
    Generator generator_;
    std::optional<std::uint64_t> frameCount_;
    Pace pace_;
};

}  // namespace AudioToolbox
