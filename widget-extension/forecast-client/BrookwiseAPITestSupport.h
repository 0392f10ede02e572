#pragma once

// A loopback forecast service that BrookwiseAPI talks to, for test executables (uses GoogleTest).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devtools/forecast-service/ForecastService.h"
#include "platform/foundation/URLSession.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"

namespace forecast_test {

// How the loopback service answers: a status with a body (nullopt: its fixture document), or a broken
// connection.
inline ForecastService::Script answer(int status, std::optional<std::string> body = std::nullopt,
                                      std::string contentType = "application/json") {
    ForecastService::Script script;
    script.status = status;
    script.body = std::move(body);
    script.contentType = std::move(contentType);
    return script;
}
inline ForecastService::Script stalled() {
    ForecastService::Script script;
    script.stall = true;
    return script;
}
inline ForecastService::Script reset() {
    ForecastService::Script script;
    script.reset = true;
    return script;
}

// Each test gets a fresh service and points the client at it; the client's defaults come back afterwards.
class LoopbackServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.start();
        BrookwiseAPI::setBaseURLForTesting(server.baseURL());
    }
    void TearDown() override {
        BrookwiseAPI::setBaseURLForTesting(std::nullopt);
        BrookwiseAPI::setSessionForTesting(nullptr);
    }
    // The request targets the service saw, in order.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.target);
        return out;
    }
    // The client's own session settings with shorter time-outs, for tests of a service that stalls or drips.
    void useImpatientSession(double idleSeconds = 1, double requestBoundSeconds = 2) {
        auto configuration = BrookwiseAPI::sessionConfiguration();
        configuration.timeoutIntervalForRequest = idleSeconds;
        configuration.timeoutIntervalForResource = requestBoundSeconds;
        impatientSession_ = std::make_unique<Foundation::URLSession>(configuration);
        BrookwiseAPI::setSessionForTesting(impatientSession_.get());
    }

    ForecastService::Server server;

  private:
    // Declared after the service: the session closes its connections before the service stops.
    std::unique_ptr<Foundation::URLSession> impatientSession_;
};

}  // namespace forecast_test
