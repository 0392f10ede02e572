/*
 * Calls the forecast service for the widget extension. Each operation builds its URL from the base
 * address, makes one GET through a shared session and turns the status into a result or a
 * URLError. The base address is the build setting unless a test or the environment replaces it
 * under a mutex, and the session can be replaced through an atomic pointer, so both can be read
 * from any thread. A forecast answers 202 with "warming" and 200 with a decoded document; a search
 * accepts only 200.
 */
#include "widget-extension/forecast-client/BrookwiseAPI.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/Error.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLComponents.h"
#include "platform/foundation/URLSession.h"

#ifndef BROOKWISE_FORECAST_BASE_URL
// Used only when the build does not define its own address.
#define BROOKWISE_FORECAST_BASE_URL "http://127.0.0.1:8787"
#endif

namespace BrookwiseAPI {

namespace {

// Guards baseURLOverride, which setters and readers may use from different threads.
std::mutex baseURLMutex;
std::optional<std::string> baseURLOverride;
// Not owned: a test's session must outlive every request made while it is installed.
std::atomic<Foundation::URLSession*> sessionOverride{nullptr};

Foundation::URLSession& session() {
    if (auto* session = sessionOverride.load()) return *session;
    // Never destroyed: a request may still run on another thread when the process exits.
    static auto* own = new Foundation::URLSession(sessionConfiguration());
    return *own;
}

// One GET with the session's settings: no header, time-out or cache policy of the request's own.
std::pair<std::string, int> get(const Foundation::URL& url) {
    auto [body, response] = session().data(Foundation::URLRequest(url));
    // A response that is missing or is not HTTP is treated as a bad server response, since there
    // is no status to read.
    auto* http = dynamic_cast<const Foundation::HTTPURLResponse*>(response.get());
    if (!http) throw Foundation::URLError(Foundation::URLError::badServerResponse);
    return {std::move(body), http->statusCode()};
}

// The setting names the service by an absolute URL; text that is no such URL cannot address it.
std::string checkedBaseURL() {
    auto base = baseURL();
    auto url = Foundation::URL::parse(base);
    // A base without a scheme or host, such as "not a url", fails here with badURL before any
    // request is made.
    if (!url || !url->scheme() || !url->host()) throw Foundation::URLError(Foundation::URLError::badURL);
    return base;
}

}  // namespace

Foundation::URLSessionConfiguration sessionConfiguration() {
    auto configuration = Foundation::URLSessionConfiguration::defaultConfiguration();
    configuration.maximumResponseBodyLength = kMaximumAnswerBytes;
    configuration.timeoutIntervalForResource = kRequestBoundSeconds;
    return configuration;
}

std::string baseURL() {
    std::lock_guard lock(baseURLMutex);
    return baseURLOverride.value_or(BROOKWISE_FORECAST_BASE_URL);
}

void setBaseURLForTesting(std::optional<std::string> url) {
    std::lock_guard lock(baseURLMutex);
    baseURLOverride = std::move(url);
}

void setSessionForTesting(Foundation::URLSession* session) {
    sessionOverride.store(session);
}

void useBaseURLFromEnvironment() {
    // The macro selects the behaviour at build time; when it is false the environment is never
    // read.
    if (!BROOKWISE_BASE_URL_FROM_ENVIRONMENT) return;  // a release build takes the build setting only
    auto url = Foundation::ProcessInfo::processInfo().environment("BROOKWISE_FORECAST_BASE_URL");
    // An empty variable is treated as unset and keeps the build setting.
    if (url && !url->empty()) setBaseURLForTesting(*url);
}

ForecastResult forecast(const std::string& spotId) {
    // The spot id is percent-encoded as one path segment; failure to encode is reported as badURL.
    auto encoded = Foundation::addingPercentEncoding(spotId, Foundation::CharacterSet::urlPathAllowed());
    if (!encoded) throw Foundation::URLError(Foundation::URLError::badURL);
    auto url = Foundation::URL::parse(checkedBaseURL() + "/api/public/spot-forecast/" + *encoded);
    if (!url) throw Foundation::URLError(Foundation::URLError::badURL);

    auto [body, status] = get(*url);
    // A warming answer may carry anything: it is never read.
    if (status == 202) return ForecastResult::warming();
    if (status == 200) return ForecastResult::ready(decodeForecast(body));
    // Any other status, including other 2xx codes, is an error.
    throw Foundation::URLError(Foundation::URLError::badServerResponse);
}

namespace {
// The body of a 200 answer to the search for the text.
std::string searchAnswer(const std::string& text) {
    auto components = Foundation::URLComponents::parse(checkedBaseURL() + "/api/public/spots");
    if (!components) throw Foundation::URLError(Foundation::URLError::badURL);
    // The empty text sends no q parameter at all rather than an empty one, and URLComponents
    // encodes the query value.
    if (!text.empty()) components->setQueryItems(std::vector<Foundation::URLQueryItem>{{"q", text}});
    auto url = components->url();
    if (!url) throw Foundation::URLError(Foundation::URLError::badURL);

    auto [body, status] = get(*url);
    if (status != 200) throw Foundation::URLError(Foundation::URLError::badServerResponse);
    return std::move(body);
}
}  // namespace

std::vector<PublicSpotListEntry> searchSpots(const std::string& text) {
    return decodeSpotList(searchAnswer(text)).spots;
}

std::optional<PublicSpotListEntry> findSpot(const std::string& text,
                                            const std::function<bool(const PublicSpotListEntry&)>& wanted) {
    std::optional<PublicSpotListEntry> found;
    // Decoding runs to the end of the list even after a match, so a malformed later entry still
    // throws; `!found` keeps the first accepted entry instead of the last.
    decodeSpotList(searchAnswer(text), [&](const PublicSpotListEntry& entry) {
        if (!found && wanted(entry)) found = entry;
    });
    return found;
}

}  // namespace BrookwiseAPI
