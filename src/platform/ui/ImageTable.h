// ImageTable: how each named image is made. The application registers a recipe per image name (its own SVG text,
// a gradient, or a display list); the Qt image catalogue renders them, tints the pressed states ("_press",
// "_Upon") from their base image, and draws a placeholder for any other name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Geometry.h"

namespace ui {

struct ImageRecipe {
    enum class Kind { svg, gradient, drawing };
    Kind kind = Kind::gradient;
    Size size{64, 64};  // natural size in points
    std::string svg;    // Kind::svg: the SVG document
    Color top;          // Kind::gradient: vertical, top to bottom
    Color bottom;
    DisplayList drawing;  // Kind::drawing: drawn into (0, 0, size)
};

class ImageTable {
  public:
    static void add(std::u16string name, ImageRecipe recipe);
    // The recipe of the name, nullopt when none was registered.
    static std::optional<ImageRecipe> find(std::u16string_view name);
    // The base name of a pressed-state name ("B_MI_Cartera_press.png" -> "B_MI_Cartera.png"), nullopt for others.
    static std::optional<std::u16string> pressedBase(std::u16string_view name);
    // Whether the name resolves to a recipe of its own or, for a pressed state, of its base.
    static bool resolves(std::u16string_view name);
    static std::vector<std::u16string> names();
};

}  // namespace ui
