// A font as the screens ask for it: a family name (empty: the system font), a size in points and boldness.
// The Qt layer maps family names to installed fonts (ui/qt/FontMap).
#pragma once

#include <string>

namespace ui {

struct FontSpec {
    std::u16string family;  // empty: the system font
    double size = 17;
    bool bold = false;

    static FontSpec system(double size) { return {u"", size, false}; }
    static FontSpec boldSystem(double size) { return {u"", size, true}; }
    static FontSpec named(std::u16string family, double size) { return {std::move(family), size, false}; }
    bool isSystem() const { return family.empty(); }
    bool operator==(const FontSpec&) const = default;
};

enum class TextAlignment { left, center, right };
// Where a block of text lines sits in a frame taller than the lines.
enum class VerticalAlignment { top, center, bottom };

}  // namespace ui
