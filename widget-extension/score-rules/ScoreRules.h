#pragma once

#include <optional>
#include <string>

#include "platform/ui/Color.h"

// How every view of the product writes and colours a bite score (0 to 100). Shared by the widget extension
// and the watch app, so it depends on platform code only.

// The score rounded half away from zero, in decimal digits ("82" for 81.5, "0" for -0.4); "—" when absent.
// A score that is not finite, or whose rounded value does not fit a 64-bit signed integer, is shown as "—"
// too: such a number carries no meaning a person could read.
std::string scoreText(std::optional<double> score);

// The band colour of the unrounded score: 89.6 is written "90" but coloured orange.
UI::Color scoreColor(std::optional<double> score);

// The navy background of the widget and the lock-screen activities; made once per process.
const UI::Color& brandNavy();
