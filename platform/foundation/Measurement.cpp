/*
 * Gives each unit its factor and offset to the base unit, and Measurement converts through that
 * base: 212 °F is 212 × 5/9 + 255.372… = 373.15 K, which Celsius turns into 100 °C.
 */
#include "platform/foundation/Measurement.h"

namespace Foundation {

UnitLength UnitLength::meters() {
    return UnitLength("m", 1);
}
UnitLength UnitLength::centimeters() {
    return UnitLength("cm", 0.01);
}
UnitLength UnitLength::feet() {
    return UnitLength("ft", 0.3048);
}

UnitTemperature UnitTemperature::kelvin() {
    return UnitTemperature("K", 1);
}
UnitTemperature UnitTemperature::celsius() {
    return UnitTemperature("°C", 1, 273.15);
}
UnitTemperature UnitTemperature::fahrenheit() {
    // A degree Fahrenheit is 5/9 kelvin, and 32 °F is 0 °C.
    return UnitTemperature("°F", 5.0 / 9.0, 273.15 - 32.0 * 5.0 / 9.0);
}

}  // namespace Foundation
