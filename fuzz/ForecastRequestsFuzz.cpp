// Any text as a spot id or as a search text, put into the widget's two requests the way the forecast client
// builds them. A spot id stays inside the last path segment: it never changes the request's host, query or
// fragment; a search text comes back whole from the request's query item.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"

namespace {

constexpr std::string_view kBase = "http://127.0.0.1:8787";

void forecastRequest(const std::string& spotId) {
    auto encoded = Foundation::addingPercentEncoding(spotId, Foundation::CharacterSet::urlPathAllowed());
    if (!encoded) return;  // the client refuses it (badURL) before any request
    auto url = Foundation::URL::parse(std::string(kBase) + "/api/public/spot-forecast/" + *encoded);
    FUZZ_CHECK(url);
    FUZZ_CHECK(url->host() == "127.0.0.1" && url->port() == 8787);
    FUZZ_CHECK(!url->query() && !url->fragment());
    FUZZ_CHECK(url->path() == "/api/public/spot-forecast/" + spotId);
}

void searchRequest(const std::string& text) {
    auto components = Foundation::URLComponents::parse(std::string(kBase) + "/api/public/spots");
    FUZZ_CHECK(components);
    components->setQueryItems(std::vector<Foundation::URLQueryItem>{{"q", text}});
    auto url = components->url();
    FUZZ_CHECK(url);
    FUZZ_CHECK(url->host() == "127.0.0.1" && url->path() == "/api/public/spots" && !url->fragment());
    // Text that is not UTF-8 is sent as its bytes; only UTF-8 text can be read back as text.
    if (!Foundation::addingPercentEncoding(text, Foundation::CharacterSet::alphanumerics())) return;
    auto reread = Foundation::URLComponents::parse(url->absoluteString());
    FUZZ_CHECK(reread);
    auto items = reread->queryItems();
    FUZZ_CHECK(items && *items == (std::vector<Foundation::URLQueryItem>{{"q", text}}));
}

// Every escape that encoding writes, decoding reads back.
void percentEncoding(const std::string& text) {
    for (const auto* set :
         {&Foundation::CharacterSet::urlPathAllowed(), &Foundation::CharacterSet::urlQueryAllowed(),
          &Foundation::CharacterSet::urlFragmentAllowed(), &Foundation::CharacterSet::urlHostAllowed(),
          &Foundation::CharacterSet::alphanumerics()}) {
        auto encoded = Foundation::addingPercentEncoding(text, *set);
        if (!encoded) return;
        FUZZ_CHECK(Foundation::removingPercentEncoding(*encoded) == text);
        FUZZ_CHECK(Foundation::percentEncodedBytes(text, *set) == *encoded);
    }
    (void)Foundation::removingPercentEncoding(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    forecastRequest(text);
    searchRequest(text);
    percentEncoding(text);
    return 0;
}
