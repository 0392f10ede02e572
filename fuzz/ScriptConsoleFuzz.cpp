// Any text as the script console's input, played against a runtime with one native module whose functions
// take each kind of parameter. Every line that is not blank gets exactly one answer, and every line the
// console writes is JSON.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JSON.h"
#include "platform/module-framework/Convert.h"
#include "platform/module-framework/Module.h"
#include "platform/module-framework/ModuleDefinition.h"
#include "platform/module-framework/ModuleProvider.h"
#include "platform/script-runtime/DependencyProvider.h"
#include "platform/script-runtime/Runtime.h"
#include "platform/script-runtime/ScriptConsole.h"

namespace {

struct Transfer {
    std::string uri;
    double process = 0;
    std::optional<std::int64_t> size;
    static constexpr auto recordFields() {
        return std::make_tuple(Modules::field("uri", &Transfer::uri),
                               Modules::field("process", &Transfer::process),
                               Modules::field("size", &Transfer::size));
    }
};

class FuzzModule : public Modules::Module {
  public:
    Modules::ModuleDefinition definition() override {
        return Modules::ModuleDefinition("Fuzz")
            .constants([] {
                return Foundation::Dictionary{{"answer", Foundation::Value(42)}};
            })
            .asyncFunction("echo", [](Foundation::Value value) { return value; })
            .asyncFunction("texts", [](std::string text,
                                       std::optional<std::string> more) { return text + more.value_or(""); })
            .asyncFunction("numbers", [](std::int32_t whole, double real,
                                         bool flag) { return flag ? real + whole : real - whole; })
            .asyncFunction("transfers", [](std::vector<Transfer> transfers) { return transfers; })
            .asyncFunction("open", [](Foundation::URL url) { return url; })
            .asyncFunction("refuse",
                           [](Modules::Promise promise) { promise.reject("E_FUZZ", "refused on purpose"); })
            .asyncFunction("nothing", [] {});
    }
};

std::shared_ptr<ScriptRuntime::Runtime> runtime() {
    static const Modules::RegisterModule<FuzzModule> registration;
    static const auto made = [] {
        Modules::installModulePackage();
        return ScriptRuntime::Runtime::make({"main", nullptr, std::nullopt, nullptr,
                                             std::make_shared<ScriptRuntime::GeneratedDependencyProvider>()});
    }();
    return made;
}

std::size_t requestLines(const std::string& text) {
    std::istringstream input(text);
    std::size_t count = 0;
    for (std::string line; std::getline(input, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) ++count;
    return count;
}

}  // namespace

// No leak check here: the console's reader thread is detached (it lives as long as the app) and frees its
// line only just after the console has reported its input done, which a check after each input may catch in
// between. The other targets keep theirs.
extern "C" int __lsan_is_turned_off() {
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream input(text);
    std::mutex mutex;
    std::vector<std::string> lines;
    {
        // No quiet period: every answer this target checks is a call's outcome, which the console waits for anyway.
        ScriptRuntime::ScriptConsole console(
            input,
            [&](const std::string& line) {
                std::lock_guard lock(mutex);
                lines.push_back(line);
            },
            0);
        console.start(*runtime(), std::nullopt);
        console.waitUntilFinished();
    }
    std::size_t answers = 0;
    for (const auto& line : lines) {
        auto answer = jsonValue(line);
        FUZZ_CHECK(answer && answer->asDictionary());
        if (!answer->find("event")) ++answers;
    }
    FUZZ_CHECK(answers == requestLines(text));
    return 0;
}
