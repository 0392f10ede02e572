#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/widgetkit/Widget.h"

namespace WidgetKit {

// The system's widget host, as a command line: it lists the bundle's widgets and asks a widget for a
// placeholder, a snapshot or a timeline the way the system does, then prints what the widget's content draws
// for each entry (the view tree as text, or JSON with --json), the link a tap opens and, for a timeline, when
// it reloads.
//
//   widgets [--json]
//   placeholder|snapshot|timeline --kind KIND --family FAMILY [--<parameter>-id ID]... [--preview] [--json]
//   activity --kind ATTRIBUTES_TYPE --attributes JSON --content JSON [--stale] [--presentation P|all]
//            [--now EPOCH_SECONDS] [--json]
//
// --<parameter>-id stands for the entity the user chose for that parameter of the widget's configuration
// intent
// (--spot-id for "spot"); the host looks it up again through the entity's query, as the system does. Any
// family is accepted, also one that the widget does not list.
//
// `activity` acts as the system receiving a Live Activity push: it finds the activity by its attributes type,
// decodes the attributes and content state (each at most 4 KB of JSON, or the system does not show it), and
// prints the records as decoded, then each presentation's view tree and the link a tap on it opens. --stale
// marks the content stale; --now sets the clock the timers read.
class WidgetHost {
  public:
    static constexpr int usageError = 64;
    static constexpr int dataError = 65;  // a pushed record the system would not show

    explicit WidgetHost(std::vector<WidgetConfiguration> configurations);

    // Returns the exit status: 0, usageError for a command line it cannot run, dataError for an activity
    // record that is too large or does not decode, 1 when a widget failed.
    int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) const;

  private:
    std::vector<WidgetConfiguration> configurations_;
};

}  // namespace WidgetKit
