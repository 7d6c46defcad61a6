// AppWindow: the application's one window, 1024 x 768 points in landscape, with the 20-point status strip at the
// top so that the screens' y offsets hold. It owns the Qt navigator and alert presenter over its content and
// turns the window's life into the application's: closing it terminates, minimising or hiding it sends the
// application to the background. Keys: Esc is the way back (QtNavigator::back): the popover, the top sheet or a
// pane's top screen closes, or the pinch that closes dashboards.
#pragma once

#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtNavigator.h"

namespace ui::qt {

class AppWindow : public QWidget {
  public:
    AppWindow();
    ~AppWindow() override;

    QtNavigator& navigator() { return *navigator_; }
    QtAlertPresenter& alerts() { return *alerts_; }

    // What closing the window does (the application's terminate); the default closes it.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
    void setOnBackground(std::function<void()> onBackground) { onBackground_ = std::move(onBackground); }
    // The status strip's text (the time, the network).
    void setStatusText(QString text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::unique_ptr<QtNavigator> navigator_;
    std::unique_ptr<QtAlertPresenter> alerts_;
    std::function<void()> onClose_;
    std::function<void()> onBackground_;
    QString status_;
};

// Makes a QApplication for this process's widgets, with the application's fonts, when none exists yet; tests
// and the application's main use it. `argc` and `argv` must outlive the application.
void ensureApplication(int& argc, char** argv);

}  // namespace ui::qt
