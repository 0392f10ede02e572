// brookwise-forecast-service [--port N] [--fixtures FILE]: serves the fixture spots on 127.0.0.1 until SIGINT
// or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "devtools/forecast-service/ForecastService.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: brookwise-forecast-service [--port N] [--fixtures FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    int port = 8787;
    std::string fixtures = ForecastService::defaultFixturesPath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--port") {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) return usage();
            port = static_cast<int>(value);
        } else if (arg == "--fixtures") {
            fixtures = argv[++i];
        } else {
            return usage();
        }
    }

    // Block the two signals before any thread starts, so that every thread inherits the mask and sigwait
    // below is the only one to take them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ForecastService::Server server(fixtures);
    try {
        server.start(port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brookwise-forecast-service: %s\n", e.what());
        return 1;
    }
    std::printf("listening on %s\n", server.baseURL().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
