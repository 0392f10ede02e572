// Any text as a URL (an --open-url argument, a redirect target, the base URL). A text that parses gives a URL
// whose own text parses again to the same URL; the same holds for URLComponents, whose text is stable once
// composed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto url = Foundation::URL::parse(text)) {
        (void)url->scheme(), (void)url->host(), (void)url->port(), (void)url->path(), (void)url->query();
        (void)url->fragment(), (void)url->isFileURL();
        auto again = Foundation::URL::parse(url->absoluteString());
        FUZZ_CHECK(again && again->absoluteString() == url->absoluteString());
        FUZZ_CHECK(again->host() == url->host() && again->port() == url->port() &&
                   again->path() == url->path());
    }
    if (auto components = Foundation::URLComponents::parse(text)) {
        (void)components->path(), (void)components->queryItems();
        auto composed = components->string();
        auto again = Foundation::URLComponents::parse(composed);
        FUZZ_CHECK(again && again->string() == composed);
        if (auto url = components->url()) FUZZ_CHECK(url->absoluteString() == composed);
    }
    if (!text.empty() && text.front() == '/') {
        auto file = Foundation::URL::fileURLWithPath(text);
        auto again = Foundation::URL::parse(file.absoluteString());
        FUZZ_CHECK(again && *again == file);
    }
    return 0;
}
