// The look of the two company modes: title and text colours, background patterns and the text font, decided in
// one place. Every call compares the company mode of the installed AppContext with "ZOLT" (anything else takes
// the "VOQ" look); nothing is cached.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace app {

// A pattern made from a named image (a background colour of the platform's kind).
struct PatternColor {
    ui::ImageName image;
    bool operator==(const PatternColor&) const = default;
};

class XoColorSelector {
  public:
    static ui::Color colorForTitles();
    static ui::Color colorForText();
    // The text drawn on colorForTitles() (bars, section headers, tiles, toolbars): white on the first edition's dark
    // green, black on the second's light green, where white would not read.
    static ui::Color colorForTextOnTitles();
    // The title colour as the ink of a text on a light ground (captions, names in lists): the first edition's dark
    // green itself; a dark green in the second, whose light green does not read on white.
    static ui::Color colorForTitleInk();
    static PatternColor backgroundColorImage();
    static PatternColor backgroundDetailColorImage();
    static ui::FontSpec fontForTextWithSize(int size);
    // The image as the edition shows it: in the second edition its "_VOQ" variant (the name with "_VOQ" before
    // the extension) where one is drawn, else the image itself.
    static ui::ImageName imageForEdition(const ui::ImageName& image);
    // A new flat button: not highlighted, white title in the theme font of 18 points.
    static class XoUIButton createFlatButton();
};

class XoColor {
  public:
    // The corporate green: exactly XoColorSelector::colorForTitles().
    static ui::Color greenBalmorid() { return XoColorSelector::colorForTitles(); }
};

}  // namespace app
