/*
 * Runs the widget host as a command line. run parses the arguments into a Request and rejects
 * options that do not fit the command. It then lists the widgets, draws a live activity through
 * runActivity, or asks a widget's timeline source for a placeholder, snapshot or timeline. Each
 * view is built into a UI node and printed as indented text or as hand-written JSON, with the
 * entry date, the link a tap opens and, for a timeline, the reload policy. Usage faults return
 * usageError before any widget code runs, and exceptions from widget code become exit statuses.
 */
#include "platform/widgetkit/WidgetHost.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/ui/NumberText.h"
#include "platform/widgetkit/ActivityConfiguration.h"

namespace WidgetKit {

namespace {

// Printed after most usage errors, and alone for an empty command line.
constexpr const char* kUsage =
    "usage: widgets [--json]\n"
    "       placeholder|snapshot|timeline --kind KIND --family FAMILY [--<parameter>-id ID] [--preview] "
    "[--json]\n"
    "       activity --kind ATTRIBUTES_TYPE --attributes JSON --content JSON [--stale]\n"
    "                [--presentation lockScreen|expanded|compactLeading|compactTrailing|minimal|all]\n"
    "                [--now EPOCH_SECONDS] [--json]\n";

// Used only to name the valid families in the error for an unknown --family; whether a family is
// accepted is decided by familyFromName.
constexpr WidgetFamily kAllFamilies[] = {
    WidgetFamily::systemSmall,      WidgetFamily::systemMedium,      WidgetFamily::systemLarge,
    WidgetFamily::systemExtraLarge, WidgetFamily::accessoryCircular, WidgetFamily::accessoryRectangular,
    WidgetFamily::accessoryInline,
};

// Everything parsed from one command line; a repeated option overwrites the earlier value, and
// stored maps each --<name>-id parameter name to its id.
struct Request {
    std::string command;
    std::string kind;
    std::optional<WidgetFamily> family;
    StoredConfiguration stored;
    bool preview = false;
    bool json = false;
    // activity
    std::optional<std::string> attributes;
    std::optional<std::string> content;
    bool stale = false;
    std::optional<ActivityPresentation> presentation;  // absent: all
    std::optional<double> now;
    bool activityOptions = false;  // any of the above given
};

// Yields a quoted JSON string, or the bare token null for an absent value.
std::string optionalJSON(const std::optional<std::string>& text) {
    return text ? UI::jsonString(*text) : "null";
}

// A configuration without its own family list prints default, or null in JSON; otherwise the names
// are joined with ", " and quoted only in JSON, e.g. systemSmall, accessoryInline.
std::string familiesText(const WidgetConfiguration& c, bool json) {
    if (!c.supportedFamilies()) return json ? "null" : "default";
    std::string out = json ? "[" : "";
    const auto& families = *c.supportedFamilies();
    for (std::size_t i = 0; i < families.size(); ++i) {
        if (i) out += ", ";
        out += json ? UI::jsonString(familyName(families[i])) : familyName(families[i]);
    }
    return json ? out + "]" : out;
}

std::vector<std::string> parametersOf(const WidgetConfiguration& c) {
    // A live activity has no timeline source and so no parameters.
    return c.timelines() ? c.timelines()->entityParameters() : std::vector<std::string>{};
}

// Writes one block per configuration in bundle order. In JSON each element is prefixed by a
// newline, and by a comma from the second one on, so an empty array closes as "[]" and a filled
// one closes on its own line.
void listWidgets(const std::vector<WidgetConfiguration>& configurations, bool json, std::ostream& out) {
    auto resolved =
        [](const std::optional<Foundation::LocalizedStringResource>& r) -> std::optional<std::string> {
        if (!r) return std::nullopt;
        return r->resolved();
    };
    if (json) out << "[";
    for (std::size_t i = 0; i < configurations.size(); ++i) {
        const auto& c = configurations[i];
        // A live activity prints only its kind and the command that draws it, since it has no
        // name, families or parameters here.
        if (c.activity()) {
            if (json) {
                out << (i ? ",\n  " : "\n  ") << "{\"kind\": " << UI::jsonString(c.kind())
                    << ", \"liveActivity\": true}";
            } else {
                out << c.kind() << "\n  live activity (activity --kind " << c.kind() << ")\n";
            }
            continue;
        }
        auto parameters = parametersOf(c);
        if (json) {
            out << (i ? ",\n  " : "\n  ") << "{\"kind\": " << UI::jsonString(c.kind())
                << ", \"displayName\": " << optionalJSON(resolved(c.configurationDisplayName()))
                << ", \"description\": " << optionalJSON(resolved(c.description()))
                << ", \"families\": " << familiesText(c, true) << ", \"parameters\": [";
            for (std::size_t p = 0; p < parameters.size(); ++p)
                out << (p ? ", " : "") << UI::jsonString(parameters[p]);
            out << "]}";
            continue;
        }
        out << c.kind() << "\n";
        auto name = resolved(c.configurationDisplayName());
        auto description = resolved(c.description());
        // Quoted with JSON escaping, so an embedded quote prints escaped and the value stays on
        // one line.
        out << "  displayName: " << (name ? UI::jsonString(*name) : "none") << "\n";
        out << "  description: " << (description ? UI::jsonString(*description) : "none") << "\n";
        out << "  families: " << familiesText(c, false) << "\n";
        out << "  parameters:" << (parameters.empty() ? " none" : "");
        for (auto& p : parameters) out << " " << p << " (--" << p << "-id)";
        out << "\n";
    }
    if (json) out << (configurations.empty() ? "]\n" : "\n]\n");
}

// Seconds, to the millisecond: the provider reads the clock once more after making its entry.
std::string delayText(double seconds) {
    // Rounds to three decimals before formatting, e.g. 1799.9996 becomes 1800 and 0.12349 becomes
    // 0.123.
    return UI::numberText(std::round(seconds * 1000) / 1000);
}

void printEntryText(const RenderedEntry& entry, const UI::Node& node, std::ostream& out) {
    // The link is read back from the built node, so it shows only when the view applied a
    // widgetURL; otherwise none is printed.
    auto url = widgetURLOf(node);
    out << "date: " << entry.date.iso8601() << "\n";
    out << "url: " << (url ? *url : "none") << "\n";
    out << "view:\n" << UI::dumpText(node, 1);
}

// The braces are indented for an element of the entries array; dumpJSON gets depth 3 so the view's
// own lines nest one level deeper.
std::string entryJSON(const RenderedEntry& entry, const UI::Node& node) {
    return "    {\n      \"date\": " + UI::jsonString(entry.date.iso8601()) +
           ",\n      \"url\": " + optionalJSON(widgetURLOf(node)) +
           ",\n      \"view\": " + UI::dumpJSON(node, 3) + "\n    }";
}

// The trailing return covers values outside the three enumerators, which a switch over an enum
// does not rule out.
std::string policyName(TimelineReloadPolicy::Kind kind) {
    switch (kind) {
        case TimelineReloadPolicy::Kind::atEnd:
            return "atEnd";
        case TimelineReloadPolicy::Kind::after:
            return "after";
        case TimelineReloadPolicy::Kind::never:
            return "never";
    }
    return "?";
}

// Draws an activity from pushed records as the system would, in one or every presentation.
int runActivity(const std::vector<WidgetConfiguration>& configurations, const Request& request,
                std::ostream& out, std::ostream& err) {
    // If several configurations share the kind, the last one wins, because the loop does not stop
    // at a match.
    const ActivitySource* source = nullptr;
    for (auto& c : configurations)
        if (c.activity() && c.kind() == request.kind) source = c.activity();
    // The kind is checked before the records, so a wrong kind is a usage error even when the
    // records are also missing.
    if (!source) {
        err << "no live activity with attributes type \"" << request.kind << "\"; see `widgets`\n";
        return WidgetHost::usageError;
    }
    if (!request.attributes || !request.content) {
        err << "--attributes and --content are required\n" << kUsage;
        return WidgetHost::usageError;
    }
    // The manual clock made from --now lives until this function returns, so render, Date::now
    // below and the node builds all read it; without --now the current clock stays in place.
    std::unique_ptr<Foundation::ScopedClock> clock;
    if (request.now)
        clock = std::make_unique<Foundation::ScopedClock>(
            std::make_shared<Foundation::ManualClock>(*request.now));

    try {
        // render decodes both records; one that is too large or does not decode throws
        // ActivityPayloadError, which the handler below maps to dataError.
        RenderedActivity activity = source->render(*request.attributes, *request.content, request.stale);
        Foundation::Date date = Foundation::Date::now();
        std::vector<ActivityPresentation> shown;
        // An absent presentation, which --presentation all also leaves, means every entry of
        // kActivityPresentations in that order.
        if (request.presentation) {
            shown.push_back(*request.presentation);
        } else {
            shown.assign(std::begin(kActivityPresentations), std::end(kActivityPresentations));
        }
        std::vector<UI::Node> nodes;
        // Each node is built once and used for both the URL and the dump, with shown[i] and
        // nodes[i] paired by index.
        for (auto p : shown) nodes.push_back(activity.view(p).build());

        if (request.json) {
            // attributes and contentState are written unquoted because they already hold JSON, as
            // the activity encoded it again after decoding.
            out << "{\n  \"command\": \"activity\",\n  \"kind\": " << UI::jsonString(request.kind)
                << ",\n  \"date\": " << UI::jsonString(date.iso8601())
                << ",\n  \"stale\": " << (request.stale ? "true" : "false")
                << ",\n  \"attributes\": " << activity.attributes
                << ",\n  \"content\": " << activity.contentState << ",\n  \"presentations\": [";
            // Each element after the first is preceded by a comma, so the array never ends in one.
            for (std::size_t i = 0; i < nodes.size(); ++i)
                out << (i ? ",\n" : "\n")
                    << "    {\n      \"presentation\": " << UI::jsonString(name(shown[i]))
                    << ",\n      \"url\": " << optionalJSON(activity.url(shown[i], nodes[i]))
                    << ",\n      \"view\": " << UI::dumpJSON(nodes[i], 3) << "\n    }";
            out << "\n  ]\n}\n";
            return 0;
        }
        out << "activity " << request.kind << " at " << date.iso8601() << (request.stale ? ", stale" : "")
            << "\n";
        out << "attributes: " << activity.attributes << "\n";
        out << "content: " << activity.contentState << "\n";
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            auto url = activity.url(shown[i], nodes[i]);
            out << "presentation " << name(shown[i]) << "\n";
            out << "url: " << (url ? *url : "none") << "\n";
            out << "view:\n" << UI::dumpText(nodes[i], 1);
        }
        return 0;
    } catch (const ActivityPayloadError& e) {
        err << request.kind << " not shown: " << e.what() << "\n";
        return WidgetHost::dataError;
    } catch (const std::exception& e) {
        err << "activity " << request.kind << " failed: " << e.what() << "\n";
        return 1;
    }
}

// Blocking widget work runs on the calling thread: the host's main thread would only wait for it, and a pool
// thread started for one job costs the short-lived extension process its start-up and nothing else.
template <typename F>
auto runWidgetWork(F&& f) {
    return std::forward<F>(f)();
}

}  // namespace

WidgetHost::WidgetHost(std::vector<WidgetConfiguration> configurations)
    : configurations_(std::move(configurations)) {}

// Every option is parsed before the command is acted on, so an unknown option fails even for
// widgets. An option's value is always the next argument.
int WidgetHost::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const {
    if (arguments.empty()) {
        err << kUsage;
        return usageError;
    }
    Request request;
    request.command = arguments[0];
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Consumes the next argument by advancing the loop index, or yields nullopt when the
        // option is the last argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (a == "--json") {
            request.json = true;
        } else if (a == "--preview") {
            request.preview = true;
        } else if (a == "--stale") {
            request.stale = true;
            request.activityOptions = true;
        } else if (a == "--attributes" || a == "--content" || a == "--presentation" || a == "--now") {
            auto v = value();
            if (!v) {
                err << a << " needs a value\n" << kUsage;
                return usageError;
            }
            request.activityOptions = true;
            if (a == "--attributes") {
                request.attributes = *v;
            } else if (a == "--content") {
                request.content = *v;
            } else if (a == "--presentation") {
                // all leaves presentation empty, which runActivity reads as every presentation.
                if (*v != "all") {
                    request.presentation = presentationFromName(*v);
                    if (!request.presentation) {
                        err << "unknown presentation \"" << *v << "\"; presentations: all";
                        for (auto p : kActivityPresentations) err << " " << name(p);
                        err << "\n";
                        return usageError;
                    }
                }
            } else {
                // Decimal only: strtod would also take hexadecimal ("0x10") and leading spaces.
                double seconds = 0;
                // The whole text must be consumed and the value must be finite: "1.6e1" gives 16,
                // "+16" is not accepted, "16 " stops early, "1e400" reports out of range, and
                // "inf" or "nan" parse but fail isfinite.
                auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), seconds);
                if (error != std::errc() || end != v->data() + v->size() || !std::isfinite(seconds)) {
                    err << "--now takes decimal seconds since 1970, not \"" << *v << "\"\n";
                    return usageError;
                }
                request.now = seconds;
            }
        } else if (a == "--kind" || a == "--family" ||
                   (a.size() > 5 && a.starts_with("--") && a.ends_with("-id"))) {
            auto v = value();
            if (!v) {
                err << a << " needs a value\n" << kUsage;
                return usageError;
            }
            if (a == "--kind") {
                request.kind = *v;
            } else if (a == "--family") {
                request.family = familyFromName(*v);
                if (!request.family) {
                    err << "unknown widget family \"" << *v << "\"; families:";
                    for (auto f : kAllFamilies) err << " " << familyName(f);
                    err << "\n";
                    return usageError;
                }
            } else {
                request.stored[a.substr(2, a.size() - 5)] = *v;
            }
        } else {
            err << "unknown option " << a << "\n" << kUsage;
            return usageError;
        }
    }

    // widgets ignores every parsed option except --json.
    if (request.command == "widgets") {
        listWidgets(configurations_, request.json, out);
        return 0;
    }
    if (request.command == "activity") {
        // Parameter ids are stored configuration, so any --<name>-id also counts here.
        if (request.family || request.preview || !request.stored.empty()) {
            err << "an activity has no family, preview or configuration\n" << kUsage;
            return usageError;
        }
        return runActivity(configurations_, request, out, err);
    }
    // Reached only for commands other than activity, and checked before the command name, so "draw
    // --stale" reports the option rather than the command.
    if (request.activityOptions) {
        err << "--attributes, --content, --stale, --presentation and --now belong to `activity`\n" << kUsage;
        return usageError;
    }
    if (request.command != "placeholder" && request.command != "snapshot" && request.command != "timeline") {
        err << "unknown command " << request.command << "\n" << kUsage;
        return usageError;
    }
    const WidgetConfiguration* configuration = nullptr;
    // Uses the same last-match rule as for activities; a live activity's kind matches here but has
    // no timelines, so it is refused as a usage error.
    for (auto& c : configurations_)
        if (c.kind() == request.kind) configuration = &c;
    if (!configuration || !configuration->timelines()) {
        err << "no widget of kind \"" << request.kind << "\" with a timeline; see `widgets`\n";
        return usageError;
    }
    // The family is checked after the kind, so a wrong kind is reported even when --family is also
    // missing.
    if (!request.family) {
        err << "--family is required\n" << kUsage;
        return usageError;
    }
    const TimelineSource& source = *configuration->timelines();
    auto parameters = source.entityParameters();
    // Each stored name must be one of this widget's parameters; the ids themselves are checked
    // only when resolve looks them up.
    for (auto& [name, id] : request.stored) {
        if (std::find(parameters.begin(), parameters.end(), name) == parameters.end()) {
            err << "widget \"" << request.kind << "\" has no parameter \"" << name << "\"\n";
            return usageError;
        }
    }

    TimelineProviderContext context;
    context.family = *request.family;
    context.isPreview = request.preview;
    UI::EnvironmentValues environment;
    // Views read the family from the environment rather than from the entry, so the same entry
    // draws differently for each --family.
    environment.set(widgetFamily(), *request.family);

    try {
        RenderedTimeline timeline;
        if (request.command == "placeholder") {
            // A placeholder is drawn before any configuration exists, so nothing is looked up for it.
            timeline.entries.push_back(source.placeholder(context));
        } else {
            // An id that finds no entity does not fail the command: it is reported on err, the
            // parameter stays empty, and the status stays 0.
            ResolvedIntent intent = runWidgetWork([&] { return source.resolve(request.stored); });
            for (auto& name : intent.unresolvedParameters)
                err << "no entity found for " << name << " id \"" << request.stored[name]
                    << "\": the configuration leaves " << name << " empty\n";
            if (request.command == "snapshot") {
                timeline.entries.push_back(runWidgetWork([&] { return source.snapshot(intent, context); }));
            } else {
                timeline = runWidgetWork([&] { return source.timeline(intent, context); });
            }
        }
        // Read after the provider returns; it is the base for the delay only when the timeline has
        // no entries.
        Foundation::Date answered = Foundation::Date::now();
        bool isTimeline = request.command == "timeline";
        std::vector<UI::Node> nodes;
        for (auto& entry : timeline.entries) nodes.push_back(entry.view.build(environment));

        const auto& policy = timeline.policy;
        // The delay is measured from the last entry's date. An entry at now with policy after(now
        // + 1800) prints 1800 s.
        Foundation::Date made = timeline.entries.empty() ? answered : timeline.entries.back().date;
        double delay = policy.date.timeIntervalSince(made);

        if (request.json) {
            out << "{\n  \"command\": " << UI::jsonString(request.command)
                << ",\n  \"kind\": " << UI::jsonString(request.kind)
                << ",\n  \"family\": " << UI::jsonString(familyName(*request.family))
                << ",\n  \"preview\": " << (request.preview ? "true" : "false") << ",\n  \"entries\": [";
            for (std::size_t i = 0; i < nodes.size(); ++i)
                out << (i ? ",\n" : "\n") << entryJSON(timeline.entries[i], nodes[i]);
            // An empty list closes on the same line as its opening bracket.
            out << (nodes.empty() ? "]" : "\n  ]");
            if (isTimeline) {
                out << ",\n  \"reload\": {\"policy\": " << UI::jsonString(policyName(policy.kind));
                // Only after carries a date; atEnd and never print the policy name alone.
                if (policy.kind == TimelineReloadPolicy::Kind::after)
                    out << ", \"date\": " << UI::jsonString(policy.date.iso8601())
                        << ", \"delaySeconds\": " << delayText(delay);
                out << "}";
            }
            out << "\n}\n";
            return 0;
        }

        out << request.command << " of " << request.kind << ", family " << familyName(*request.family)
            << (request.preview ? ", preview" : "") << "\n";
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Entries are numbered only for a timeline, since a placeholder or snapshot always
            // pushes exactly one.
            if (isTimeline) out << "entry " << (i + 1) << " of " << nodes.size() << "\n";
            printEntryText(timeline.entries[i], nodes[i], out);
        }
        if (isTimeline) {
            out << "reload: " << policyName(policy.kind);
            if (policy.kind == TimelineReloadPolicy::Kind::after)
                out << " " << policy.date.iso8601() << " (in " << delayText(delay) << " s)";
            out << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        err << request.command << " of " << request.kind << " failed: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace WidgetKit
