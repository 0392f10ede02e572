#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace Foundation {

// An app's or extension's bundle: a folder of resources. The main bundle is the folder of the running executable
// unless a host (or a test) points it elsewhere.
class Bundle {
public:
    static Bundle& main();

    const std::string& bundlePath() const { return path_; }
    void setBundlePath(std::string path) { path_ = std::move(path); }

    // URLForResource:withExtension: a file URL when "<name>.<ext>" exists in the bundle folder.
    std::optional<URL> urlForResource(const std::string& name, const std::string& extension) const;

    // object(forInfoDictionaryKey:): a value of the bundle's information property list, which the build
    // writes into the bundle folder as "Info.json" (a JSON object); none when the key, the file or its object
    // is missing.
    std::optional<Value> objectForInfoDictionaryKey(const std::string& key) const;

    // The default string table: the translation of a key, or the key itself when there is none.
    std::string localizedString(const std::string& key) const;
    void setLocalizedStrings(std::map<std::string, std::string> table) { strings_ = std::move(table); }

private:
    explicit Bundle(std::string path) : path_(std::move(path)) {}
    std::string path_;
    std::map<std::string, std::string> strings_;
};

}  // namespace Foundation
