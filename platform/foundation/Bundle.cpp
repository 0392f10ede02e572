/*
 * Locates an app's resource folder and answers lookups in it. The main bundle is built once from
 * the executable's directory. Resource lookups return absolute file URLs for existing regular
 * files, the info dictionary is read from Info.json on every call, and localized strings come from
 * an in-memory table that falls back to the key.
 */
#include "platform/foundation/Bundle.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"

namespace Foundation {

namespace {
std::string executableDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falls back to the working directory when the link cannot be read, so main() still gets a
    // path.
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
    // An empty extension makes the name the whole file name: ("main", "jsbundle") looks for
    // main.jsbundle, ("README", "") for README.
    auto file = std::filesystem::path(path_) / (extension.empty() ? name : name + "." + extension);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return URL::fileURLWithPath(std::filesystem::absolute(file, ec).lexically_normal().string());
}

std::optional<Value> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    std::ifstream file(std::filesystem::path(path_) / "Info.json", std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    try {
        Value info = JSONSerialization::jsonObject(text);
        if (const Value* value = info.find(key)) return *value;
        return std::nullopt;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::string Bundle::localizedString(const std::string& key) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? key : it->second;
}

}  // namespace Foundation
