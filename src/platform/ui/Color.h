// Colours as the screen definitions write them: red, green and blue in 255ths (0 to 255) and an alpha from 0 to 1.
#pragma once

#include <algorithm>
#include <cmath>

namespace ui {

struct Color {
    double red = 0;    // 0..255
    double green = 0;  // 0..255
    double blue = 0;   // 0..255
    double alpha = 1;  // 0..1

    static constexpr Color rgb(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }
    // Every component the same, given as a fraction (the platform's "white: 0.2").
    static constexpr Color grey(double white, double a = 1.0) { return {white * 255, white * 255, white * 255, a}; }
    static constexpr Color white(double a = 1.0) { return {255, 255, 255, a}; }
    static constexpr Color black(double a = 1.0) { return {0, 0, 0, a}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // Hue, saturation and brightness in 0..1, as the glossy button computes its colours.
    static Color hsb(double hue, double saturation, double brightness, double a = 1.0);

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    bool operator==(const Color&) const = default;
};

// Compares within half a 255th and a thousandth of alpha (values computed through floating point).
inline bool nearlyEqual(const Color& a, const Color& b) {
    return std::fabs(a.red - b.red) < 0.5 && std::fabs(a.green - b.green) < 0.5 && std::fabs(a.blue - b.blue) < 0.5 &&
           std::fabs(a.alpha - b.alpha) < 0.001;
}

inline Color Color::hsb(double hue, double saturation, double brightness, double a) {
    const double h = std::fmod(std::max(0.0, hue), 1.0) * 6.0;
    const double s = std::clamp(saturation, 0.0, 1.0);
    const double v = std::clamp(brightness, 0.0, 1.0);
    const int sector = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector) {
        case 0:
            r = v;
            g = t;
            b = p;
            break;
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        default:
            r = v;
            g = p;
            b = q;
            break;
    }
    return {r * 255, g * 255, b * 255, a};
}

}  // namespace ui
