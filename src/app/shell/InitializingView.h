// InitializingView: the start screen, shown from launch until the split view replaces it. A full-window background
// ("Fondo_land.png") with a black bar at the bottom holding a spinning indicator, one line of status text and,
// once created, a thin progress bar. The start-up drives it through the state operations; each sets one text and
// starts or stops the indicator. A "Configuración" button opens the settings sheet (the desktop has no device
// settings application).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace app {

class InitializingView : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"InitializingView";
    static constexpr int kIndicatorTag = 980080;
    static constexpr ui::Rect kFrame{0, 0, 1024, 768};
    static constexpr ui::Rect kBlackBar{0, 720, 1024, 50};
    static constexpr ui::Rect kLabel{0, 0, 1024 - 30, 50};   // within the bar
    static constexpr ui::Rect kIndicator{30, 10, 30, 30};    // within the bar
    static constexpr ui::Rect kProgressBar{0, 46, 1024, 6};  // within the bar
    static constexpr double kDismissSeconds = 0.5;

    InitializingView() = default;
    std::u16string className() const override { return kClassName; }

    void iniciarBarraProg();
    void resetProgressBar();
    // Adds the increment; the bar stops at 1. Applied on the main thread.
    void updateProgressBar(double increment);
    void updateProgressBarB(double value);
    void dismiss();

    void setCreatingDataBase();
    void setRegistering();
    void setConnected();
    void setConnectedFailure();
    void setNotConnection();
    void setConnectionTimeout();
    void setLogining();
    void setLoginTimeout();
    void setLoginSuccess();
    void setLoginFailure();
    void setOffLineLoginFailure();
    void setSubscribing();
    void setSubscribeTimeout();
    void setSubscribingFailure();
    void setSync();
    void setResumeSync();
    void setSyncError();
    void limpiarBarraEstado();

    // Opens the settings sheet over the start screen; `onClosed` runs once it has gone, saved or cancelled.
    void openSettings(std::function<void()> onClosed = {});

    const std::optional<std::u16string>& statusText() const { return label_; }
    bool indicatorAnimating() const { return animating_; }
    // The progress bar's value; nullopt while there is no bar.
    std::optional<double> progress() const { return progress_; }
    double lastValue() const { return lastValue_; }
    double viewAlpha() const { return viewAlpha_; }
    // Tests: a screen built without its label (the "only when the label exists" operations).
    void dropLabelForTesting() { label_.reset(); }

  private:
    enum class Spin { start, stop, keep };
    void set(std::u16string text, Spin spin, bool onlyWithLabel = false);

    std::optional<std::u16string> label_{u"Iniciando ..."};
    bool animating_ = true;
    std::optional<double> progress_;
    double lastValue_ = 0;
    double viewAlpha_ = 1.0;
};

}  // namespace app
