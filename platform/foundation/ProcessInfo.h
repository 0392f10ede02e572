#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Foundation {

// The process's launch arguments (argv[0] first) and environment. The stand-in entry points
// (UIApplicationMain, NSExtensionMain, the watch app's main) record argv here; tests may set them.
class ProcessInfo {
public:
    static ProcessInfo& processInfo();

    std::vector<std::string> arguments() const;
    void setArguments(std::vector<std::string> arguments);
    void setArguments(int argc, char** argv);
    std::optional<std::string> environment(const std::string& name) const;
    std::string processName() const;

private:
    ProcessInfo() = default;
    std::vector<std::string> arguments_;
};

}  // namespace Foundation
