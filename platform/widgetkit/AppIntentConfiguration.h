/*
 * Binds an App Intents configuration intent type to a timeline provider and a view builder, and
 * exposes them to the host as a TimelineSource. The host calls resolve with the stored entity
 * identifiers to build a typed intent held in std::any. It then passes that ResolvedIntent to
 * snapshot or timeline, which unwrap it and hand the provider's entries to content for drawing.
 * Copies of a configuration share one Source until entityParameter adds a parameter, which gives
 * the copy its own Source copied from the shared one.
 */
#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/appintents/AppEntity.h"
#include "platform/appintents/WidgetConfigurationIntent.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/TimelineProvider.h"
#include "platform/widgetkit/Widget.h"

namespace WidgetKit {

// A widget configured by an App Intents configuration intent: the kind, the intent type, the timeline
// provider and the content that draws each entry. It converts to a WidgetConfiguration, on which the gallery
// settings are made.
template <AppIntents::WidgetConfigurationIntent Intent, AppIntentTimelineProvider Provider>
requires std::same_as<typename Provider::Intent, Intent>
class AppIntentConfiguration {
  public:
    using Entry = typename Provider::Entry;
    using Content = std::function<UI::View(const Entry&)>;

    // The Source is held as shared_ptr to const, so copies of this configuration and every
    // WidgetConfiguration made from it point at the same provider and content.
    AppIntentConfiguration(std::string kind, Provider provider, Content content)
        : kind_(std::move(kind)),
          source_(std::make_shared<Source>(std::move(provider), std::move(content))) {}

    // How the system gets a configured widget's intent back: it keeps the identifier of the entity chosen for
    // the parameter and, whenever it asks the provider, looks it up again through the entity's default query.
    // An identifier that the query no longer finds, or a query that fails, leaves the parameter empty.
    template <AppIntents::AppEntity Entity>
    AppIntentConfiguration entityParameter(std::string name, std::optional<Entity> Intent::*parameter) const {
        AppIntentConfiguration out = *this;
        // A copy rather than an edit in place, because source_ may already be shared with
        // WidgetConfigurations made earlier; those keep the parameters they had.
        auto source = std::make_shared<Source>(*source_);
        // The lambda captures only the member pointer, so it can fill that field of whichever
        // Intent resolve creates.
        source->parameters.push_back({std::move(name), [parameter](Intent& intent, const std::string& id) {
                                          std::vector<Entity> found;
                                          try {
                                              // Asks the query for exactly the one stored
                                              // identifier; any std::exception it throws counts as
                                              // not found.
                                              found = Entity::defaultQuery().entities({id});
                                          } catch (const std::exception&) {
                                              return false;
                                          }
                                          if (found.empty()) return false;
                                          // If the query returns several entities, only the first
                                          // is used.
                                          intent.*parameter = std::move(found.front());
                                          return true;
                                      }});
        out.source_ = std::move(source);
        return out;
    }

    operator WidgetConfiguration() const { return WidgetConfiguration(kind_, source_); }  // NOLINT

    WidgetConfiguration configurationDisplayName(Foundation::LocalizedStringResource name) const {
        return WidgetConfiguration(*this).configurationDisplayName(std::move(name));
    }
    WidgetConfiguration description(Foundation::LocalizedStringResource text) const {
        return WidgetConfiguration(*this).description(std::move(text));
    }
    WidgetConfiguration supportedFamilies(std::vector<WidgetFamily> families) const {
        return WidgetConfiguration(*this).supportedFamilies(std::move(families));
    }

  private:
    struct Parameter {
        std::string name;
        std::function<bool(Intent&, const std::string&)> resolve;  // false: nothing found
    };

    struct Source final : TimelineSource {
        Source(Provider p, Content c) : provider(std::move(p)), content(std::move(c)) {}

        std::vector<std::string> entityParameters() const override {
            std::vector<std::string> names;
            for (auto& p : parameters) names.push_back(p.name);
            return names;
        }

        ResolvedIntent resolve(const StoredConfiguration& stored) const override {
            ResolvedIntent out;
            Intent intent{};
            // Parameters are visited in the order they were added. A parameter with no stored
            // identifier stays empty and is not reported, while one whose identifier fails to
            // resolve is listed. Example: stored {"spot": "42"} with a query that finds nothing
            // gives an intent with spot empty and unresolvedParameters ["spot"].
            for (auto& p : parameters) {
                auto it = stored.find(p.name);
                if (it != stored.end() && !p.resolve(intent, it->second))
                    out.unresolvedParameters.push_back(p.name);
            }
            // Boxing the intent in std::any lets the non-template host carry it back into snapshot
            // and timeline.
            out.intent = std::move(intent);
            return out;
        }

        RenderedEntry placeholder(const TimelineProviderContext& context) const override {
            return render(provider.placeholder(context));
        }

        RenderedEntry snapshot(const ResolvedIntent& intent,
                               const TimelineProviderContext& context) const override {
            return render(provider.snapshot(intentOf(intent), context));
        }

        RenderedTimeline timeline(const ResolvedIntent& intent,
                                  const TimelineProviderContext& context) const override {
            Timeline<Entry> timeline = provider.timeline(intentOf(intent), context);
            // The reload policy passes through unchanged; only the entries are drawn.
            RenderedTimeline out{{}, timeline.policy};
            for (auto& entry : timeline.entries) out.entries.push_back(render(entry));
            return out;
        }

        static Intent intentOf(const ResolvedIntent& resolved) {
            // A ResolvedIntent that holds no Intent, such as an empty one or one from another
            // configuration, yields a default-constructed intent rather than an error.
            if (auto intent = std::any_cast<Intent>(&resolved.intent)) return *intent;
            return Intent{};
        }

        // content runs here, once per entry, so a timeline of n entries builds n views before
        // timeline returns.
        RenderedEntry render(const Entry& entry) const { return RenderedEntry{entry.date, content(entry)}; }

        Provider provider;
        Content content;
        std::vector<Parameter> parameters;
    };

    std::string kind_;
    std::shared_ptr<const Source> source_;
};

}  // namespace WidgetKit
