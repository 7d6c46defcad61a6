/*
 * Works out the colours, fonts and drawing of the themed controls. The label fixes its edition
 * colour when made, the flat button fixes each state colour on first use, and the glossy button
 * depends on its own three numbers alone.
 */
#include "app/shell/ThemeControls.h"

#include "app/shell/AppContext.h"
#include "app/shell/Drawing.h"
#include "app/shell/XoColorSelector.h"

namespace app {

XoLabel::XoLabel(ui::Rect frame, bool shadow)
    : frame_(frame),
      font_(XoColorSelector::fontForTextWithSize(18)),
      textColor_(AppContext::current().variant.isZolt() ? XoColorSelector::colorForTitles() : ui::Color::black()),
      shadow_(shadow) {}

void XoLabel::changeFontSize(int size) {
    font_ = XoColorSelector::fontForTextWithSize(size);
}

ui::DisplayList XoLabel::draw() const {
    ui::DisplayList list;
    // The drawing is in the label's own coordinates, starting at 0,0; the frame's position is not
    // applied here.
    const ui::Rect bounds{0, 0, frame_.width(), frame_.height()};
    if (shadow_) {
        list.save();
        list.setShadow({1.0, -1.0}, kShadowBlur, shadowColor());
    }
    // The two alphas multiply: a colour at 0.5 in a label at 0.5 is drawn at 0.25.
    list.text(bounds, text_, font_, textColor_.withAlpha(textColor_.alpha * alpha_), alignment_);
    if (shadow_) {
        list.restore();
    }
    return list;
}

ui::Color XoUIButton::titleColor() const {
    return XoColorSelector::colorForTextOnTitles();
}

ui::Color XoUIButton::defaultHighlightedColor() {
    return AppContext::current().variant.isZolt() ? ui::Color::rgb(70, 110, 76) : ui::Color::rgb(121, 153, 125);
}

ui::Color XoUIButton::defaultNormalColor() {
    return XoColorSelector::colorForTitles().withAlpha(1.0);
}

// background_ is a copy: it is empty until the first call, and a colour set later shows only after
// the next one. A colour set beforehand is kept, since just an empty one is filled.
void XoUIButton::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    if (highlighted) {
        if (!highligtedColor_) {
            highligtedColor_ = defaultHighlightedColor();
        }
        background_ = highligtedColor_;
    } else {
        if (!normalColor_) {
            normalColor_ = defaultNormalColor();
        }
        background_ = normalColor_;
    }
}

ui::DisplayList CoolButton::draw(ui::Rect bounds, bool highlighted) const {
    // Every shade derives from b: brightness 0.7 pressed gives 0.6, so the outer gradient runs
    // from 0.6 to 0.48 and the inner one from 0.54 to 0.42.
    double b = brightness_;
    if (highlighted) {
        b -= 0.1;
    }
    const auto outerTop = ui::Color::hsb(hue_, saturation_, b);
    const auto outerBottom = ui::Color::hsb(hue_, saturation_, 0.8 * b);
    const auto innerStroke = ui::Color::hsb(hue_, saturation_, 0.8 * b);
    const auto innerTop = ui::Color::hsb(hue_, saturation_, 0.9 * b);
    const auto innerBottom = ui::Color::hsb(hue_, saturation_, 0.7 * b);
    const auto shadow = ui::Color::grey(0.2, 0.5);

    const ui::Rect outer = bounds.insetBy(5.0, 5.0);
    const ui::Rect inner = outer.insetBy(3.0, 3.0);
    const ui::Rect highlight = outer.insetBy(2.0, 2.0);
    const ui::Path outerPath = createRoundedRectPath(outer, 6.0);
    const ui::Path innerPath = createRoundedRectPath(inner, 6.0);
    const ui::Path highlightPath = createRoundedRectPath(highlight, 6.0);

    ui::DisplayList list;
    // The flat fill is there to cast the shadow, and the gradient then covers it. It must come
    // before the clip to outerPath, which would cut off the shadow outside the button.
    if (!highlighted) {
        list.save();
        list.setShadow({0, 2.0}, 3.0, shadow);
        list.fill(outerPath, outerTop);
        list.restore();
    }
    list.save();
    list.clip(outerPath);
    drawGlossAndGradientInRect(list, outer, outerTop, outerBottom);
    list.restore();

    list.save();
    list.clip(innerPath);
    drawGlossAndGradientInRect(list, inner, innerTop, innerBottom);
    list.restore();

    if (!highlighted) {
        list.save();
        // Under the even-odd rule a point inside both outlines counts twice and drops out, leaving
        // the 2-point band between them for the light gradient.
        ui::Path ring = outerPath;
        ring.append(highlightPath);
        list.clip(ring, ui::FillRule::evenOdd);
        drawLinearGradientInRect(list, outer, ui::Color::white(0.4), ui::Color::white(0.1));
        list.restore();
    }
    list.save();
    list.stroke(outerPath, ui::Color::black(), 2.0);
    list.restore();

    list.save();
    // The stroke is centred on its path, so this clip keeps the inner half, 1 point wide; the
    // black outline above is unclipped and keeps its full 2.
    list.clip(innerPath);
    list.stroke(innerPath, innerStroke, 2.0);
    list.restore();
    return list;
}

}  // namespace app
