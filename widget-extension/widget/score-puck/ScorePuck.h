#pragma once

#include <optional>

#include "platform/ui/View.h"

// The square view of a bite score: one full ring in the score's colour around its text in the same colour. It
// always takes size × size points; half of the ring's width lies outside that square.
struct ScorePuck {
    std::optional<double> score;
    double size = 0;
    double stroke = 0;

    UI::View body() const;
};
