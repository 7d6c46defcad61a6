// XoStatusConnect: the banner at the top of the front page: a coloured background pattern and one line of text,
// in three looks. A change of look fades the label and the view out over 0.2 s, then sets the new pattern and
// fades back in over 0.2 s; the text of a text variant is set at once.
#pragma once

#include <memory>
#include <string>

#include "app/shell/ThemeControls.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace platform {
class Timer;
}

namespace app {

class XoStatusConnect : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoStatusConnect";
    static constexpr double kFadeSeconds = 0.2;
    static constexpr char16_t kAlertImage[] = u"alert.png";
    static constexpr char16_t kErrorImage[] = u"error-alert-info.png";
    static constexpr char16_t kInfoImage[] = u"alert-info.png";

    explicit XoStatusConnect(ui::Rect frame);
    std::u16string className() const override { return kClassName; }

    void cambiarFondoAlertaConTexto(std::u16string text);
    void cambiarFondoErrorConTexto(std::u16string text);
    void cambiarFondoInfoConTexto(std::u16string text);
    void cambiarFondoAlerta();
    void cambiarFondoError();
    void cambiarFondoInfo();
    void iniciarSpinner() {
        spinning_ = true;
        notifyChanged();
    }
    void pararSpinner() {
        spinning_ = false;
        notifyChanged();
    }
    void internalChangeBackground(std::u16string image);

    const ui::Rect& viewFrame() const { return frame_; }
    const XoLabel& textInfo() const { return label_; }
    // The pattern shown (empty before the first change completes).
    const ui::ImageName& background() const { return background_; }
    // The alpha the view is animating towards (0 while fading out, 1 once the new look is in).
    double viewAlpha() const { return viewAlpha_; }
    bool spinning() const { return spinning_; }
    // How many fade-outs were started.
    int fades() const { return fades_; }
    static constexpr ui::Rect kIndicator{20, 0, 40, 40};

  private:
    ui::Rect frame_;
    XoLabel label_;
    ui::ImageName background_;
    double viewAlpha_ = 1.0;
    bool spinning_ = false;
    int fades_ = 0;
};

}  // namespace app
