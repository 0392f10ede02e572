#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/appintents/AppIntent.h"
#include "platform/appintents/IntentDialog.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/URLSession.h"

namespace BrookwiseIntents {

// The part of the spot forecast document that the shortcut speaks; other keys are ignored.
struct SpotForecastPayload {
    struct BestWindow {
        std::string startLocal;
        std::string endLocal;
        static BestWindow decode(const Foundation::KeyedDecodingContainer& container);
    };

    std::string name;
    std::string country;
    std::optional<double> score;
    std::optional<BestWindow> best;

    static SpotForecastPayload decode(const Foundation::KeyedDecodingContainer& container);
};

// The outcome of one forecast request: ready with the document, or warming while the score is computed.
class ForecastFetch {
public:
    static ForecastFetch ready(SpotForecastPayload payload) { return ForecastFetch(std::move(payload)); }
    static ForecastFetch warming() { return ForecastFetch(Warming{}); }

    bool isWarming() const { return std::holds_alternative<Warming>(value_); }
    // Null when warming.
    const SpotForecastPayload* payload() const { return std::get_if<SpotForecastPayload>(&value_); }

private:
    struct Warming {};
    explicit ForecastFetch(std::variant<SpotForecastPayload, Warming> value) : value_(std::move(value)) {}
    std::variant<SpotForecastPayload, Warming> value_;
};

// The forecast service's base URL: the BROOKWISE_FORECAST_BASE_URL environment variable when it is set and
// not empty (tests and the demo point the executable at a loopback service), else the build setting.
std::string forecastBaseURL();

// The spot the shortcut speaks about (a build setting).
std::string shortcutSpotId();

// The shortcut's session settings: its request's idle time-out of 6 seconds, a bound on the request's whole run
// that lets the answer be spoken within 10 seconds of the start whatever the service does, and a cap on the
// body far above the size of a forecast document (a few hundred bytes).
Foundation::URLSessionConfiguration forecastSessionConfiguration();
Foundation::URLSession& forecastSession();  // made once from forecastSessionConfiguration()

// One GET of the spot's forecast, with the session's idle time-out as the request's own. The id is appended as it
// comes. Blocking. Throws URLError (badURL, badServerResponse, or the transport's own) or DecodingError.
ForecastFetch fetchForecast(const std::string& spotId, const std::string& baseURL = forecastBaseURL(),
                            Foundation::URLSession& session = forecastSession());

// The intent's answer for a spot at a service: the score sentence or one of the three fallbacks. Never fails.
AppIntents::IntentDialog spokenForecast(const std::string& spotId, const std::string& baseURL,
                                        Foundation::URLSession& session = forecastSession());

// The shortcut's one intent: speaks today's score and best window of the shortcut's spot. Never fails.
class OpenBrookwiseIntent : public AppIntents::AppIntent {
public:
    Foundation::LocalizedStringResource title() const override;
    AppIntents::IntentResult perform() const override;
};

}  // namespace BrookwiseIntents
