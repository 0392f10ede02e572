#pragma once

#include <string>

namespace Foundation {

// A unit of a physical dimension and its linear relation to the dimension's base unit:
// value in base unit = value * coefficient + constant.
class Dimension {
  public:
    Dimension(std::string symbol, double coefficient, double constant = 0)
        : symbol_(std::move(symbol)), coefficient_(coefficient), constant_(constant) {}

    const std::string& symbol() const { return symbol_; }
    double baseUnitValue(double value) const { return value * coefficient_ + constant_; }
    double valueFromBaseUnit(double baseValue) const { return (baseValue - constant_) / coefficient_; }

    bool operator==(const Dimension&) const = default;

  private:
    std::string symbol_;
    double coefficient_;
    double constant_;
};

// Lengths; the base unit is the metre.
class UnitLength : public Dimension {
  public:
    using Dimension::Dimension;
    static UnitLength meters();
    static UnitLength centimeters();
    static UnitLength feet();
    static UnitLength baseUnit() { return meters(); }
};

// Temperatures; the base unit is the kelvin.
class UnitTemperature : public Dimension {
  public:
    using Dimension::Dimension;
    static UnitTemperature kelvin();
    static UnitTemperature celsius();
    static UnitTemperature fahrenheit();
    static UnitTemperature baseUnit() { return kelvin(); }
};

// A value in a unit of one dimension.
template <typename UnitType>
struct Measurement {
    double value = 0;
    UnitType unit = UnitType::baseUnit();

    Measurement<UnitType> converted(const UnitType& other) const {
        if (other == unit) return *this;
        return {other.valueFromBaseUnit(unit.baseUnitValue(value)), other};
    }
    bool operator==(const Measurement&) const = default;
};

}  // namespace Foundation
