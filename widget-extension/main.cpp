// BrookwiseWidget placeholder|snapshot|timeline --kind BrookwiseSpotWidget --family <family> [--spot-id ID]
//                 [--preview]
// Acts as the system's widget host for one request and prints the provider's answer as JSON. Like the system,
// it finds the configured spot again by its id through the entity query; an unknown id leaves the widget
// unconfigured.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JSON.h"
#include "platform/foundation/ProcessInfo.h"
#include "platform/foundation/Value.h"
#include "platform/widgetkit/Timeline.h"
#include "widget-extension/forecast-client/BrookwiseAPI.h"
#include "widget-extension/widget/SpotForecastProvider.h"
#include "widget-extension/widget/SpotQuery.h"

namespace {

constexpr const char* kSpotWidgetKind = "BrookwiseSpotWidget";

struct Request {
    std::string operation;
    WidgetKit::TimelineProviderContext context;
    std::optional<std::string> spotId;
};

int usage(const std::string& problem) {
    std::cerr << "BrookwiseWidget: " << problem << "\n"
              << "usage: BrookwiseWidget placeholder|snapshot|timeline --kind " << kSpotWidgetKind
              << " --family <family> [--spot-id ID] [--preview]\n";
    return 2;
}

std::optional<std::string> parse(const std::vector<std::string>& args, Request& request) {
    if (args.size() < 2) return "no operation";
    request.operation = args[1];
    if (request.operation != "placeholder" && request.operation != "snapshot" &&
        request.operation != "timeline")
        return "unknown operation " + request.operation;
    std::optional<std::string> kind, family;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const auto& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--preview") {
            request.context.isPreview = true;
        } else if (arg == "--kind" || arg == "--family" || arg == "--spot-id") {
            auto v = value();
            if (!v) return arg + " needs a value";
            (arg == "--kind" ? kind : arg == "--family" ? family : request.spotId) = *v;
        } else {
            return "unknown argument " + arg;
        }
    }
    if (kind != kSpotWidgetKind) return "unknown widget kind " + kind.value_or("(none)");
    if (!family) return "no family";
    auto parsed = WidgetKit::familyFromName(*family);
    if (!parsed) return "unknown family " + *family;
    request.context.family = *parsed;
    return std::nullopt;
}

Foundation::Value optionalText(const std::optional<std::string>& text) {
    return text ? Foundation::Value(*text) : Foundation::Value();
}

Foundation::Value entryValue(const SpotTimelineEntry& entry) {
    return Foundation::Dictionary{
        {"date", entry.date.iso8601()},
        {"spotName", optionalText(entry.spotName)},
        {"country", optionalText(entry.country)},
        {"score", entry.score ? Foundation::Value(*entry.score) : Foundation::Value()},
        {"subtitle", optionalText(entry.subtitle)},
        {"deepLink", entry.deepLink.absoluteString()},
    };
}

Foundation::Value policyValue(const WidgetKit::TimelineReloadPolicy& policy, Foundation::Date entryDate) {
    switch (policy.kind) {
        case WidgetKit::TimelineReloadPolicy::Kind::atEnd:
            return Foundation::Dictionary{{"kind", "atEnd"}};
        case WidgetKit::TimelineReloadPolicy::Kind::never:
            return Foundation::Dictionary{{"kind", "never"}};
        case WidgetKit::TimelineReloadPolicy::Kind::after:
            break;
    }
    double delay = std::round(policy.date.timeIntervalSince(entryDate) * 1000) / 1000;
    return Foundation::Dictionary{
        {"kind", "after"}, {"date", policy.date.iso8601()}, {"delaySeconds", delay}};
}

// What the system holds for the widget: its configuration with the stored spot found again by id.
SelectSpotIntent configuration(const std::optional<std::string>& spotId) {
    SelectSpotIntent intent;
    if (!spotId) return intent;
    auto found = SpotQuery().entities({*spotId});
    if (!found.empty()) intent.spot = found.front();
    return intent;
}

Foundation::Value answer(const Request& request) {
    SpotForecastProvider provider;
    Foundation::Dictionary out{{"kind", kSpotWidgetKind},
                               {"family", WidgetKit::familyName(request.context.family)},
                               {"operation", request.operation}};
    if (request.operation == "placeholder") {
        out["entry"] = entryValue(provider.placeholder(request.context));
    } else if (request.operation == "snapshot") {
        out["entry"] = entryValue(provider.snapshot(configuration(request.spotId), request.context));
    } else {
        auto timeline = provider.timeline(configuration(request.spotId), request.context);
        Foundation::Array entries;
        for (const auto& entry : timeline.entries) entries.push_back(entryValue(entry));
        out["entries"] = std::move(entries);
        if (!timeline.entries.empty())
            out["policy"] = policyValue(timeline.policy, timeline.entries.front().date);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Foundation::ProcessInfo::processInfo().setArguments(argc, argv);
    Request request;
    if (auto problem = parse(Foundation::ProcessInfo::processInfo().arguments(), request))
        return usage(*problem);
    BrookwiseAPI::useBaseURLFromEnvironment();

    // The system calls the provider off the main thread. One request needs one worker, not the whole task
    // pool.
    Foundation::Value result;
    bool answered = false;
    std::thread worker([&] {
        try {
            result = answer(request);
            answered = true;
        } catch (const std::exception& e) {
            std::cerr << "BrookwiseWidget: " << e.what() << "\n";
        }
    });
    worker.join();
    if (!answered) return 1;
    std::cout << Foundation::JSONSerialization::data(result, true) << std::endl;
    return 0;
}
