#include "platform/ui/qt/AppWindow.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "platform/ui/Navigator.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/MainLoopBridge.h"
#include "platform/ui/qt/ScreenView.h"

namespace ui::qt {

AppWindow::AppWindow() {
    setFixedSize(static_cast<int>(kWindowWidth), static_cast<int>(kWindowHeight));
    setWindowTitle(QStringLiteral("KolvaEt"));
    navigator_ = std::make_unique<QtNavigator>(this);
    alerts_ = std::make_unique<QtAlertPresenter>(this);
}

AppWindow::~AppWindow() = default;

void AppWindow::setStatusText(QString text) {
    status_ = std::move(text);
    update(0, 0, width(), static_cast<int>(kStatusStripHeight));
}

void AppWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(230, 230, 230));
    const QRect strip(0, 0, width(), static_cast<int>(kStatusStripHeight));
    p.fillRect(strip, Qt::black);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    drawRecordedText(p, strip.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, status_);
}

void AppWindow::closeEvent(QCloseEvent* event) {
    if (onClose_) {
        event->ignore();  // the terminate path ends the process itself
        onClose_();
        return;
    }
    QWidget::closeEvent(event);
}

void AppWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && onBackground_) {
        onBackground_();
    }
}

void AppWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        return;  // our own hide on quitting
    }
    if (onBackground_) {
        onBackground_();
    }
}

void AppWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The way back, where a back button would take it: the popover, the top sheet, the pane with a back
        // button; else the desktop's pinch of the detail pane's top screen (a dashboard closes).
        navigator_->back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ensureApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) {
        return;
    }
    new TimedApplication(argc, argv);  // lives until the process ends; QCoreApplication::instance() reaches it
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    QApplication::setApplicationName(QStringLiteral("KolvaEt"));
}

}  // namespace ui::qt
