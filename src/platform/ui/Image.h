// Images are named as the screen definitions name them ("Fondo_land.png", "B_MI_Cartera_press.png"); the Qt image
// catalogue resolves a name to one of our own drawings, or to a placeholder for any other name.
#pragma once

#include <string>

namespace ui {

struct ImageName {
    std::u16string name;
    bool empty() const { return name.empty(); }
    bool operator==(const ImageName&) const = default;
};

// How an image fills its frame: stretched once, or repeated as a background pattern.
enum class ImageFill { stretch, pattern };

}  // namespace ui
