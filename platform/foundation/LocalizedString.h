#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Foundation {

// A localizable text: a key of the default string table with the arguments of its format ("Score %lld" with 81).
// The text shown is the key's translation, or the key's own text, with the arguments put in.
class LocalizedStringResource {
public:
    using Argument = std::variant<std::int64_t, double, std::string>;

    LocalizedStringResource() = default;
    LocalizedStringResource(std::string key, std::vector<Argument> arguments = {})
        : key_(std::move(key)), arguments_(std::move(arguments)) {}
    LocalizedStringResource(const char* key) : key_(key) {}

    const std::string& key() const { return key_; }
    const std::vector<Argument>& arguments() const { return arguments_; }

    // The translated format with the arguments put in: %lld/%ld/%d take an integer, %@ a text, %f/%lf a real
    // (C locale), %% a percent sign; positional forms (%1$@) are understood.
    std::string resolved() const;

    bool operator==(const LocalizedStringResource&) const = default;

private:
    std::string key_;
    std::vector<Argument> arguments_;
};

// Formats a printf-like template with the arguments above (no table lookup).
std::string formatLocalized(const std::string& format, const std::vector<LocalizedStringResource::Argument>& args);

}  // namespace Foundation
