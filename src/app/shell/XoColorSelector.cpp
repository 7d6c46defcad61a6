/*
 * Chooses between two looks by asking the current AppContext on every call, so a change of edition
 * shows at the next call, while values already handed out stay as they were. Nothing is stored
 * here, and createFlatButton takes its font from the same choice.
 */
#include "app/shell/XoColorSelector.h"

#include "app/shell/AppContext.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/ThemeControls.h"
#include "platform/ui/ImageTable.h"

namespace app {
namespace {

bool zolt() {
    return AppContext::current().variant.isZolt();
}

}  // namespace

ui::Color XoColorSelector::colorForTitles() {
    return zolt() ? ui::Color::rgb(32, 85, 39, 1.0) : ui::Color::rgb(127, 186, 0, 0.7);
}

ui::Color XoColorSelector::colorForText() {
    return zolt() ? ui::Color::rgb(32, 85, 39, 1.0) : ui::Color::black();
}

ui::Color XoColorSelector::colorForTextOnTitles() {
    return zolt() ? ui::Color::white() : ui::Color::black();
}

ui::Color XoColorSelector::colorForTitleInk() {
    return zolt() ? colorForTitles() : ui::Color::rgb(56, 92, 0, 1.0);
}

PatternColor XoColorSelector::backgroundColorImage() {
    return {{zolt() ? u"newFondoZolt.png" : u"Fondo_land_VOQ.png"}};
}

PatternColor XoColorSelector::backgroundDetailColorImage() {
    return {{zolt() ? u"newFondoZoltTEMP.png" : u"VOQDetail.png"}};
}

ui::FontSpec XoColorSelector::fontForTextWithSize(int size) {
    const double points = static_cast<double>(size);
    return zolt() ? ui::FontSpec::named(constants::kBalmoridFont, points) : ui::FontSpec::system(points);
}

ui::ImageName XoColorSelector::imageForEdition(const ui::ImageName& image) {
    if (zolt())
        return image;
    const auto dot = image.name.rfind(u'.');
    if (dot == std::u16string::npos)
        return image;
    // The last dot splits the name, so "icon.small.png" becomes "icon.small_VOQ.png"; a name
    // without a dot has returned above.
    ui::ImageName variant{image.name.substr(0, dot) + u"_VOQ" + image.name.substr(dot)};
    // A variant that the image table does not resolve falls back to the given image, so an edition
    // needs only the pictures that differ.
    return ui::ImageTable::resolves(variant.name) ? variant : image;
}

XoUIButton XoColorSelector::createFlatButton() {
    XoUIButton button;
    button.setHighlighted(false);
    button.setTitleFont(fontForTextWithSize(18));
    return button;
}

}  // namespace app
