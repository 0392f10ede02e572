// Captures the stand-in microphone through the built Brookwise app's script console, as a script would: init,
// start, read the "data" events, stop. The device hears a 440 Hz tone at half scale (--audio-source tone).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tests/TestProcess.h"

namespace {

// The app with its script console on two pipes; standard error (the runtime log) is dropped.
class Console : public test_process::Child {
public:
    Console() : Child({BROOKWISE_APP, "--script-console", "--audio-source", "tone"}, "/dev/null") {}
    void send(const std::string& line) { Child::send(line + "\n"); }
    // The next line the app prints; none once it has closed its output.
    std::optional<std::string> line() { return readLine(); }
};

std::vector<std::uint8_t> base64Decoded(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        auto value = alphabet.find(c);
        if (value == std::string::npos) return {};
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

// The body of a "data" event line, or none for any other line.
std::optional<std::string> dataBody(const std::string& line) {
    const std::string prefix = R"({"event":"Lisnavox.data","body":")";
    if (!line.starts_with(prefix) || !line.ends_with("\"}")) return std::nullopt;
    return line.substr(prefix.size(), line.size() - prefix.size() - 2);
}

TEST(AudioConsoleTest, ACaptureDeliversAGapFreeToneInWholeFramesOfTheFormatAsked) {
    const struct {
        const char* options;
        int bits, channels;
        std::size_t bytesPerEvent;
    } cases[] = {
        {R"({"bitsPerSample":16,"channels":2,"bufferSize":4096})", 16, 2, 4096},
        {R"({"bitsPerSample":24,"channels":2,"bufferSize":2047})", 24, 2, 2046},  // 341 whole 6-byte frames
        {R"({"bitsPerSample":8,"bufferSize":1000})", 8, 1, 1000},
    };
    constexpr std::size_t eventsWanted = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        Console console;
        ASSERT_TRUE(console.started());
        console.send(std::string(R"({"call":"Lisnavox.init","args":[)") + c.options + R"(],"id":1})");
        console.send(R"({"call":"Lisnavox.start","args":[],"id":2})");

        std::vector<std::string> bodies;
        while (bodies.size() < eventsWanted) {
            auto line = console.line();
            ASSERT_TRUE(line) << "the app ended after " << bodies.size() << " events";
            if (auto body = dataBody(*line)) bodies.push_back(*body);
        }
        console.send(R"({"call":"Lisnavox.stop","args":[],"id":3})");
        console.closeInput();
        bool stopped = false;
        while (auto line = console.line()) {
            if (line->starts_with(R"({"call":"Lisnavox.stop")")) stopped = true;
            if (auto body = dataBody(*line)) {
                EXPECT_FALSE(stopped) << "an event after the stop";
                bodies.push_back(*body);
            }
        }
        EXPECT_TRUE(stopped);

        // Every event is one full buffer, and the frames run on from one event to the next: the samples are
        // the tone at frame 0, 1, 2, ... of the capture, the same in every channel.
        const int bytesPerSample = c.bits / 8;
        const double scale = std::ldexp(1.0, c.bits - 1);
        std::uint64_t frame = 0;
        int mismatches = 0;
        for (std::size_t event = 0; event < bodies.size(); ++event) {
            auto bytes = base64Decoded(bodies[event]);
            ASSERT_EQ(bytes.size(), c.bytesPerEvent) << "event " << event;
            for (std::size_t at = 0; at < bytes.size(); ++frame) {
                const double expected = scale * 0.5 * std::sin(2 * std::numbers::pi * 440 * frame / 44100.0);
                for (int channel = 0; channel < c.channels; ++channel, at += bytesPerSample) {
                    std::int64_t sample = 0;
                    for (int b = bytesPerSample - 1; b >= 0; --b) sample = sample << 8 | bytes[at + b];
                    if (c.bits == 8) {
                        sample -= 128;  // unsigned, offset by half the range
                    } else if (sample >= scale) {
                        sample -= static_cast<std::int64_t>(2 * scale);  // two's complement
                    }
                    if (std::abs(static_cast<double>(sample) - expected) > 1 && mismatches++ < 5) {
                        ADD_FAILURE() << "event " << event << ", frame " << frame << ", channel " << channel
                                      << ": " << sample << " where the tone gives " << expected;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(AudioConsoleTest, ACaptureTheScriptNeverStopsStillLetsTheConsoleEndAfterItsInput) {
    Console console;
    ASSERT_TRUE(console.started());
    console.send(R"({"call":"Lisnavox.init","args":[{}],"id":1})");
    console.send(R"({"call":"Lisnavox.start","args":[],"id":2})");
    console.closeInput();
    std::size_t events = 0;
    while (auto line = console.line()) events += dataBody(*line).has_value();  // ends when the app does
    EXPECT_GT(events, 0u);
}

}  // namespace
