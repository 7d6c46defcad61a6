// The widgets of the two web screens (XoContenedorWeb, YxWebViewViewController): a bar with the screen's close
// button ("Salir" / "Cerrar"), its loading bar and the login indicator above the page, which is a QtWebView.
//
// A screen presented without a web view gets one here, made as the application makes them (makeShellWebView).
// The web view belongs to the screen, not to the widget: when the widget goes first (the navigator retires it
// while the screen still lives), the page is taken out of it so that Qt does not delete it under the screen.
#pragma once

#include <memory>

#include "platform/ui/qt/ScreenView.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui::qt {
class QtWebView;
}

namespace app::shellqt {

// Prepares the web engine for this process's web views (as root, without its sandbox, said once in the log).
// Before the first web view and before other threads run: registerWebViews and makeShellWebView call it.
void prepareWebEngine();

// Registers the widgets of the web screens with the view registry (and prepares the engine).
void registerWebViews();

// A web view for the shell's screens: the back end's CA (setting "backend_ca_file") trusted besides the system's,
// and a refused page that the shell's page protocol takes starting the single-sign-on login.
std::unique_ptr<ui::qt::QtWebView> makeShellWebView(QWidget* parent = nullptr);

class WebScreenWidget : public ui::qt::ScreenView {
  public:
    WebScreenWidget(ui::ScreenPtr screen, QWidget* parent);
    ~WebScreenWidget() override;
    void refresh() override;

    QPushButton* closeButton() const { return close_; }
    QProgressBar* loadingBar() const { return bar_; }
    QLabel* loginLabel() const { return login_; }
    QWidget* page() const { return page_; }

  private:
    QPushButton* close_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* login_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace app::shellqt
