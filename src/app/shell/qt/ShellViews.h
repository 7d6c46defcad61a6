// The shell's own widgets (start screen, settings sheet, connection banner) and their entries in the view
// registry.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QString>

#include "platform/ui/qt/ScreenView.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace app::shellqt {

// Registers the widgets of the shell's controllers with the view registry.
void registerShellViews();

// Registers, for the web container, a view without the web engine (for runs where the engine's own code does not
// run): its bar's "Salir", which closes the container as the page's view does, and the page as text. A container
// without a web view of its own gets one that sends the container's request on the shared URL session, as the
// engine's view loads it (the same cookies and trusted CA), and reports the load to the container; the view shows
// what the back end answered.
void registerWebContainerWithoutEngine();

class WebContainerWithoutEngine : public ui::qt::ScreenView {
  public:
    WebContainerWithoutEngine(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QPushButton* closeButton() const { return salir_; }
    // The page the back end answered, as shown (empty until it arrived).
    QString pageText() const;

  private:
    QPushButton* salir_ = nullptr;
    QTextEdit* page_ = nullptr;
    QString shown_;  // the answer the page shows
};

class InitializingViewWidget : public ui::qt::ScreenView {
  public:
    InitializingViewWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QLabel* statusLabel() const { return label_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* settingsButton() const { return settings_; }
    bool spinning() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* settings_ = nullptr;
    int spinAngle_ = 0;
    int spinTimer_ = 0;
    void timerEvent(QTimerEvent* event) override;
};

class SettingsSheetWidget : public ui::qt::ScreenView {
  public:
    SettingsSheetWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

    QLineEdit* field(const QString& key) const;
    QPushButton* saveButton() const { return save_; }
    QLabel* messageLabel() const { return message_; }

  private:
    QPushButton* save_ = nullptr;
    QLabel* message_ = nullptr;
};

class StatusConnectWidget : public ui::qt::ScreenView {
  public:
    StatusConnectWidget(ui::ScreenPtr screen, QWidget* parent);
    void refresh() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<QPropertyAnimation> fade_;
};

}  // namespace app::shellqt
