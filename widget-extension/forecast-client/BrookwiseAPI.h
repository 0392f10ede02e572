#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/URLSession.h"

// The widget extension's whole contact with the forecast service. Stateless: one GET per call, no cache, no
// retry, no headers of its own. The operations block and throw Foundation::Error subclasses: URLError badURL /
// badServerResponse, the session's own URLError (dataLengthExceedsMaximum for an answer over the cap), or the
// decoder's DecodingError.
namespace BrookwiseAPI {

struct BestWindow {
    std::string startLocal;
    std::string endLocal;
    bool operator==(const BestWindow&) const = default;
};

// The body of a 200 answer to the forecast request.
struct PublicSpotForecast {
    std::string spotId;
    std::string name;
    std::string country;
    std::optional<double> score;
    std::string label;
    std::string updatedAt;
    std::optional<BestWindow> best;
    bool operator==(const PublicSpotForecast&) const = default;
};

struct PublicSpotListEntry {
    std::string id;
    std::string name;
    std::string country;
    std::string region;
    double lat = 0;
    double lon = 0;
    bool operator==(const PublicSpotListEntry&) const = default;
};

// The body of a 200 answer to the search request.
struct SpotListResponse {
    std::vector<PublicSpotListEntry> spots;
};

// A forecast is either ready or still being computed by the service.
class ForecastResult {
  public:
    static ForecastResult ready(PublicSpotForecast forecast) { return ForecastResult(std::move(forecast)); }
    static ForecastResult warming() { return ForecastResult(Warming{}); }

    bool isWarming() const { return std::holds_alternative<Warming>(value_); }
    // The document when ready, nullptr while warming.
    const PublicSpotForecast* ready() const { return std::get_if<PublicSpotForecast>(&value_); }

  private:
    struct Warming {};
    explicit ForecastResult(std::variant<PublicSpotForecast, Warming> value) : value_(std::move(value)) {}
    std::variant<PublicSpotForecast, Warming> value_;
};

ForecastResult forecast(const std::string& spotId);
// The spots of the answer, in its order. The empty text asks for the whole list.
std::vector<PublicSpotListEntry> searchSpots(const std::string& text);
// The same search, keeping only the first spot of the answer that `wanted` accepts (nullopt when none does).
// Every entry is still decoded, so an answer that searchSpots refuses fails here too.
std::optional<PublicSpotListEntry> findSpot(const std::string& text,
                                            const std::function<bool(const PublicSpotListEntry&)>& wanted);

// The decoders behind the two operations (JSON of the answers' bodies); throw Foundation::DecodingError.
PublicSpotForecast decodeForecast(std::string_view json);
SpotListResponse decodeSpotList(std::string_view json);
// Each spot of a spot list in turn, decoded into one record that `visit` reads before the next replaces it.
void decodeSpotList(std::string_view json, const std::function<void(const PublicSpotListEntry&)>& visit);

// The client's session: the platform's defaults (60-second idle time-out), a cap on each answer's body that
// keeps the widget extension inside its memory budget (ARCHITECTURE.md), and a bound on each request's whole
// run, so that a timeline of two requests ends within two minutes whatever the service does.
Foundation::URLSessionConfiguration sessionConfiguration();
inline constexpr std::size_t kMaximumAnswerBytes = 4 << 20;
inline constexpr double kRequestBoundSeconds = 60;

// Where the client sends its requests: the build setting, unless replaced for this process.
std::string baseURL();
// Tests point the client at a loopback service; nullopt restores the build setting.
void setBaseURLForTesting(std::optional<std::string> baseURL);
// Tests hand the client a session of their own (short time-outs); nullptr restores the client's own.
void setSessionForTesting(Foundation::URLSession* session);
// Executables call this once at start: the environment variable BROOKWISE_FORECAST_BASE_URL, when set and not
// empty, replaces the build setting so that end-to-end runs can reach a service on another port (only in builds
// that allow it: BROOKWISE_BASE_URL_FROM_ENVIRONMENT).
void useBaseURLFromEnvironment();

}  // namespace BrookwiseAPI
