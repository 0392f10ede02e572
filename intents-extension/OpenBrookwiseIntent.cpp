/*
 * Answers the forecast shortcut. It builds the spot's URL, makes one blocking GET on a shared
 * session, and sorts the response by status into warming or a decoded payload. That outcome, or
 * any failure, becomes one spoken sentence. fetchForecast throws on failure, while spokenForecast
 * turns every std::exception into the could-not-reach answer. perform ties both to the built-in
 * spot id and base URL. The session and the intent title are created once and reused for the life
 * of the process.
 */
#include "intents-extension/OpenBrookwiseIntent.h"

#include <exception>
#include <memory>

#include "intents-extension/ForecastText.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLSession.h"

namespace BrookwiseIntents {

using Foundation::URLError;

// Both window ends are required; a best object missing either one makes the whole decode fail,
// which the caller reports as unreachable.
SpotForecastPayload::BestWindow SpotForecastPayload::BestWindow::decode(
    const Foundation::KeyedDecodingContainer& container) {
    return {container.decodeString("startLocal"), container.decodeString("endLocal")};
}

SpotForecastPayload SpotForecastPayload::decode(const Foundation::KeyedDecodingContainer& container) {
    SpotForecastPayload payload;
    // Name and country are required strings, so a document without country fails whole. Score and
    // best may be missing or null.
    payload.name = container.decodeString("name");
    payload.country = container.decodeString("country");
    payload.score = container.decodeDoubleIfPresent("score");
    payload.best = container.decodeIfPresent<BestWindow>("best");
    return payload;
}

std::string forecastBaseURL() {
    if (!BROOKWISE_BASE_URL_FROM_ENVIRONMENT) return BROOKWISE_FORECAST_BASE_URL;  // a release build
    auto fromEnvironment = Foundation::ProcessInfo::processInfo().environment("BROOKWISE_FORECAST_BASE_URL");
    // An empty variable counts as unset, so the build setting is used.
    if (fromEnvironment && !fromEnvironment->empty()) return *fromEnvironment;
    return BROOKWISE_FORECAST_BASE_URL;
}

std::string shortcutSpotId() {
    return BROOKWISE_SHORTCUT_SPOT_ID;
}

Foundation::URLSessionConfiguration forecastSessionConfiguration() {
    auto configuration = Foundation::URLSessionConfiguration::defaultConfiguration();
    configuration.timeoutIntervalForRequest = 6;
    // Nine seconds for the request leaves the process's start and the answer's decoding well inside ten.
    configuration.timeoutIntervalForResource = 9;
    // 1 << 20 is 1,048,576 bytes; the tests expect a body of exactly that size to be read and one
    // byte more to fail.
    configuration.maximumResponseBodyLength = 1 << 20;
    return configuration;
}

Foundation::URLSession& forecastSession() {
    // As a function-local static it is created on the first call, initialised once even under
    // concurrent calls, and shared by every later fetch.
    static auto* session = new Foundation::URLSession(forecastSessionConfiguration());  // lives to the exit
    return *session;
}

ForecastFetch fetchForecast(const std::string& spotId, const std::string& baseURL, Foundation::URLSession& session) {
    // The id is concatenated unescaped, so characters such as % reach the request target exactly
    // as given.
    auto url = Foundation::URL::parse(baseURL + "/api/public/spot-forecast/" + spotId);
    if (!url) throw URLError(URLError::badURL);

    // The per-request time-out is copied from the session, so a session with cut-down settings
    // bounds this request too.
    auto [body, response] = session.data(
        Foundation::URLRequest(*url).withTimeoutInterval(session.configuration().timeoutIntervalForRequest));

    const auto* http = dynamic_cast<const Foundation::HTTPURLResponse*>(response.get());
    if (!http) throw URLError(URLError::badServerResponse);
    // A warming answer may carry a complete document; it must not be read.
    if (http->statusCode() == 202) return ForecastFetch::warming();
    // Only 200 is decoded; 201, 204 and every other status except 202 end as badServerResponse.
    if (http->statusCode() == 200)
        return ForecastFetch::ready(Foundation::JSONDecoder().decode<SpotForecastPayload>(body));
    throw URLError(URLError::badServerResponse);
}

namespace {

AppIntents::IntentDialog readyDialog(const SpotForecastPayload& payload) {
    if (!payload.score) {
        // The one answer that is a template: translations may place the name anywhere.
        return AppIntents::IntentDialog(Foundation::LocalizedStringResource(
            "Brookwise doesn't have a fresh score for %@ right now. Open the app to check your saved spots.",
            {payload.name}));
    }
    // With name Florida Keys, country US and score 72.5 this gives "Florida Keys, US: today's
    // Brookwise score is 73 out of 100."
    std::string answer = payload.name + ", " + payload.country + ": today's Brookwise score is " +
                         scoreText(payload.score) + " out of 100.";
    // The window is spoken only when both ends yield a clock time; otherwise the sentence stops
    // after the score.
    if (payload.best) {
        auto start = clockTime(payload.best->startLocal);
        auto end = clockTime(payload.best->endLocal);
        if (start && end) answer += " Best window is " + *start + " to " + *end + " local time.";
    }
    return AppIntents::IntentDialog::finished(std::move(answer));
}

}  // namespace

AppIntents::IntentDialog spokenForecast(const std::string& spotId, const std::string& baseURL,
                                        Foundation::URLSession& session) {
    // Stays empty when fetchForecast throws, which selects the could-not-reach answer below.
    std::optional<ForecastFetch> outcome;
    try {
        outcome = fetchForecast(spotId, baseURL, session);
    } catch (const std::exception&) {
        // Whatever went wrong, Siri says the same sentence; the error itself is not shown.
    }
    if (!outcome) {
        return AppIntents::IntentDialog::finished(
            "Brookwise couldn't reach the forecast right now. Check your connection and try again.");
    }
    if (outcome->isWarming()) {
        return AppIntents::IntentDialog::finished(
            "Brookwise is still calculating today's score. Try again in about a minute.");
    }
    // Not warming means the variant holds a payload, so the pointer is non-null here.
    return readyDialog(*outcome->payload());
}

Foundation::LocalizedStringResource OpenBrookwiseIntent::title() const {
    static const Foundation::LocalizedStringResource title("Check Fishing Forecast");
    return title;
}

AppIntents::IntentResult OpenBrookwiseIntent::perform() const {
    // Goes through spokenForecast's default argument, so every run uses the shared session.
    return AppIntents::IntentResult::result(spokenForecast(shortcutSpotId(), forecastBaseURL()));
}

}  // namespace BrookwiseIntents
