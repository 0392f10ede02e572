#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace UIKit {

// What a person watching the stand-in device sees: whole lines on standard output, never interleaved.
class DeviceConsole {
public:
    using Sink = std::function<void(const std::string& line)>;

    static void writeLine(std::string_view line);
    // Sends the lines elsewhere (tests); an empty sink restores standard output. Returns the previous sink.
    static Sink setSink(Sink sink);
    // Ends the device's output: later lines are dropped. The process calls it before it exits, since threads
    // that still write while exit() flushes standard output can double or lose a line.
    static void close();
};

}  // namespace UIKit
