// The themed controls as models: what the Qt widgets (and tests) read to render them.
//   XoLabel     a label in the theme font and colour, optionally with a soft shadow;
//   XoUIButton  the flat button: corner radius 4, the edition's colours, its state colours filled on first use;
//   CoolButton  the glossy button: hue, saturation and brightness, drawn as a display list.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace app {

class XoLabel {
  public:
    explicit XoLabel(ui::Rect frame, bool shadow = false);

    void changeFontSize(int size);
    void changeFontColor(ui::Color color) { textColor_ = color; }
    void setText(std::u16string text) { text_ = std::move(text); }
    void setAlignment(ui::TextAlignment a) { alignment_ = a; }
    void setAlpha(double alpha) { alpha_ = alpha; }

    const ui::Rect& frame() const { return frame_; }
    const std::u16string& text() const { return text_; }
    const ui::FontSpec& font() const { return font_; }
    const ui::Color& textColor() const { return textColor_; }
    ui::TextAlignment alignment() const { return alignment_; }
    bool shadow() const { return shadow_; }
    double alpha() const { return alpha_; }
    // The shadow drawn under the text when the flag is set: offset (1, -1), blur 5, black at alpha 0.8.
    static constexpr double kShadowBlur = 5.0;
    static ui::Color shadowColor() { return ui::Color::black(0.8); }
    ui::DisplayList draw() const;

  private:
    ui::Rect frame_;
    std::u16string text_;
    ui::FontSpec font_;
    ui::Color textColor_;
    ui::TextAlignment alignment_ = ui::TextAlignment::left;
    bool shadow_ = false;
    double alpha_ = 1.0;
};

class XoUIButton {
  public:
    static constexpr double kCornerRadius = 4.0;
    static constexpr double kShadowRadius = 1.0;

    XoUIButton() = default;
    explicit XoUIButton(ui::Rect frame) : frame_(frame) {}

    // Fills the state's colour when it is still empty, then shows it.
    void setHighlighted(bool highlighted);

    void setNormalColor(ui::Color c) { normalColor_ = c; }
    void setHighligtedColor(ui::Color c) { highligtedColor_ = c; }
    const std::optional<ui::Color>& normalColor() const { return normalColor_; }
    const std::optional<ui::Color>& highligtedColor() const { return highligtedColor_; }
    const std::optional<ui::Color>& backgroundColor() const { return background_; }
    bool isHighlighted() const { return highlighted_; }

    void setFrame(ui::Rect frame) { frame_ = frame; }
    void setTitle(std::u16string title) { title_ = std::move(title); }
    void setTitleFont(ui::FontSpec f) { titleFont_ = std::move(f); }
    const ui::Rect& frame() const { return frame_; }
    const std::u16string& title() const { return title_; }
    const ui::FontSpec& titleFont() const { return titleFont_; }
    // The edition's text on its title colour (white on the first edition's green).
    ui::Color titleColor() const;
    double cornerRadius() const { return kCornerRadius; }

    // The edition's title colour, opaque (the first edition's dark green).
    static ui::Color defaultNormalColor();
    // A pressed or chosen button: a darker green under the first edition's white, a lighter one under the second's
    // black, each at 4.5:1 or more.
    static ui::Color defaultHighlightedColor();

  private:
    ui::Rect frame_;
    std::u16string title_;
    ui::FontSpec titleFont_;
    std::optional<ui::Color> normalColor_;
    std::optional<ui::Color> highligtedColor_;
    std::optional<ui::Color> background_;
    bool highlighted_ = false;
};

class CoolButton {
  public:
    // init: hue 0, saturation 1, brightness 1.
    CoolButton() = default;
    CoolButton(double hue, double saturation, double brightness)
        : hue_(hue), saturation_(saturation), brightness_(brightness) {}
    // initWithGreen: hue 0.4, saturation 1, brightness 0.7.
    static CoolButton green() { return {0.4, 1.0, 0.7}; }
    // Made from an interface file: hue 0.5, saturation 0.7, brightness 0.5.
    static CoolButton fromInterfaceFile() { return {0.5, 0.7, 0.5}; }

    double hue() const { return hue_; }
    double saturation() const { return saturation_; }
    double brightness() const { return brightness_; }
    void setHue(double v) { hue_ = v; }
    void setSaturation(double v) { saturation_ = v; }
    void setBrightness(double v) { brightness_ = v; }

    // The drawing of the button in `bounds`; `highlighted` is the control state being exactly highlighted.
    ui::DisplayList draw(ui::Rect bounds, bool highlighted) const;

  private:
    double hue_ = 0.0;
    double saturation_ = 1.0;
    double brightness_ = 1.0;
};

}  // namespace app
