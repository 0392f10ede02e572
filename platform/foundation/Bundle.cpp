#include "platform/foundation/Bundle.h"

#include <filesystem>

namespace Foundation {

namespace {
std::string executableDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}
}  // namespace

Bundle& Bundle::main() {
    static Bundle* bundle = new Bundle(executableDirectory());
    return *bundle;
}

std::optional<URL> Bundle::urlForResource(const std::string& name, const std::string& extension) const {
    if (name.empty()) return std::nullopt;
    auto file = std::filesystem::path(path_) / (extension.empty() ? name : name + "." + extension);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return URL::fileURLWithPath(std::filesystem::absolute(file, ec).lexically_normal().string());
}

std::string Bundle::localizedString(const std::string& key) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? key : it->second;
}

}  // namespace Foundation
