// ImageTable: how each named image is made. The application registers a recipe per image name (its own SVG text,
// a gradient, or a display list); the Qt image catalogue renders them, tints the pressed states from their base
// image, and draws a placeholder for any other name.
//
// A pressed state is a name ending in "_press" or "_Upon" before its extension, or a pair registered with
// addPressed for the names that follow no such rule ("workflow_1_pulsado.png" of "workflow_1_normal.png"). A name
// without an extension finds the ".png" image of that name, as the platform's image loading does ("3gris").
#pragma once

#include <cstdint>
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
    // A caption the image leaves to be drawn over it as text, where it is drawn (a links bar's button): its rect
    // is in the natural size and follows the image's frame, its font keeps its size and fits as a DrawText fits.
    std::optional<DrawText> caption;
};

class ImageTable {
  public:
    static void add(std::u16string name, ImageRecipe recipe);
    // Draws `name` as the pressed state of `base`.
    static void addPressed(std::u16string name, std::u16string base);
    // The recipe of the name (or of the name with ".png" when it has no extension), nullopt when none was
    // registered.
    static std::optional<ImageRecipe> find(std::u16string_view name);
    // The base name of a pressed-state name ("B_MI_Cartera_press.png" -> "B_MI_Cartera.png"; a registered pair's
    // base), nullopt for others.
    static std::optional<std::u16string> pressedBase(std::u16string_view name);
    // Whether the name resolves to a recipe of its own or, for a pressed state, of its base.
    static bool resolves(std::u16string_view name);
    // The names with a recipe of their own, then the registered pressed names.
    static std::vector<std::u16string> names();
    // Goes up with every add and addPressed: what was made from the table before is stale once it changed.
    static std::uint64_t generation();
};

}  // namespace ui
