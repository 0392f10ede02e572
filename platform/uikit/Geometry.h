#pragma once

#include <string>

namespace UIKit {

// Points, as the platform's geometry counts them.
struct CGPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;
    double height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

inline CGRect CGRectMake(double x, double y, double width, double height) {
    return {{x, y}, {width, height}};
}

// "(0, 0, 393, 852)": whole numbers without a fraction, others in their shortest form.
std::string describe(const CGRect& rect);

}  // namespace UIKit
