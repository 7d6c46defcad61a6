/*
 * Puts a web screen's page on show inside a Qt widget, with a bar above it for closing, loading
 * and login. Registration ties both screen names to one widget class, which finds the kind of
 * screen by dynamic cast and picks its texts, close action and indicators from that. The engine is
 * prepared before the registry entries are added and again before a view is made, so either entry
 * point may come first. The page is only lent to the widget: it is laid out here, then handed back
 * before the widget's children are destroyed.
 */
#include "app/shell/qt/web/WebViews.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <mutex>

#include "app/shell/BackendSession.h"
#include "app/shell/SingleSignOn.h"
#include "app/shell/WebScreens.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"
#include "platform/ui/qt/web/QtWebView.h"

namespace app::shellqt {

namespace {

WebScreenBase* webScreen(const ui::ScreenPtr& s) {
    return dynamic_cast<WebScreenBase*>(s.get());
}

}  // namespace

// prepareEngine() runs on each call, and its true result is what leads to the message; the once
// flag limits only the logging, so repeated calls give one line in the log.
void prepareWebEngine() {
    static std::once_flag said;
    if (ui::qt::QtWebView::prepareEngine())
        std::call_once(
            said, [] { MBO_LOG(4, u"Web pages run without the web engine's sandbox: the effective user is root"); });
}

void registerWebViews() {
    prepareWebEngine();
    for (const char16_t* name : {u"XoContenedorWeb", u"YxWebViewViewController"}) {
        ui::qt::ViewRegistry::add(name, [](const ui::ScreenPtr& s, QWidget* parent) {
            return new WebScreenWidget(s, parent);
        });
    }
}

std::unique_ptr<ui::qt::QtWebView> makeShellWebView(QWidget* parent) {
    prepareWebEngine();
    auto view = std::make_unique<ui::qt::QtWebView>(parent, backendCaFile());
    // The hook acts only while the page protocol is registered and accepts this request; any other
    // refusal is ignored here.
    view->setRefusalHook([](const ui::WebRequest& request, int status) {
        if (YxURLProtocol::isRegistered() && YxURLProtocol::canInitWithRequest(request))
            YxURLProtocol::didReceiveResponse(request.url, status);
    });
    return view;
}

WebScreenWidget::WebScreenWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("webBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    const bool container = dynamic_cast<XoContenedorWeb*>(this->screen().get()) != nullptr;
    close_ = new QPushButton(ui::qt::toQString(container ? web_texts::kSalir : web_texts::kCerrar), bar);
    close_->setObjectName(QStringLiteral("webClose"));
    login_ = new QLabel(ui::qt::toQString(web_texts::kLoginInProgress), bar);
    login_->setObjectName(QStringLiteral("webLogin"));
    bar_ = new QProgressBar(bar);
    bar_->setObjectName(QStringLiteral("webLoading"));
    bar_->setRange(0, 0);  // a busy bar: the page gives no progress
    bar_->setMaximumHeight(6);
    bar_->setTextVisible(false);
    row->addWidget(close_);
    row->addWidget(login_);
    row->addStretch(1);
    layout->addWidget(bar);
    layout->addWidget(bar_);

    WebScreenBase* web = webScreen(this->screen());
    // A view the screen already has is kept, so a second widget for the same screen shows the
    // existing page instead of loading a new one.
    if (web != nullptr && web->webView() == nullptr)
        web->setWebView(makeShellWebView(this));
    // The cast yields null for a screen of another kind or a web view that is not a QtWebView;
    // page_ then stays null and a stretch keeps the bar at the top.
    if (auto* view = web != nullptr ? dynamic_cast<ui::qt::QtWebView*>(web->webView()) : nullptr) {
        page_ = view->widget();
        page_->setParent(this);
        layout->addWidget(page_, 1);
        page_->show();
    } else {
        layout->addStretch(1);
    }

    // The click handler holds the screen weakly, so the button does not prolong its life. Locking
    // keeps the screen alive during the call, and once it is gone both casts give null and the
    // click does nothing.
    const std::weak_ptr<ui::Screen> weak = this->screen();
    QObject::connect(close_, &QPushButton::clicked, this, [weak] {
        const ui::ScreenPtr s = weak.lock();
        if (auto* c = dynamic_cast<XoContenedorWeb*>(s.get()))
            c->cerrarPantalla();
        else if (auto* p = dynamic_cast<YxWebViewViewController*>(s.get()))
            p->doBack();
    });
    refresh();
}

WebScreenWidget::~WebScreenWidget() {
    // The page belongs to the screen's web view: out of this widget before Qt deletes the children.
    if (page_ != nullptr) {
        // Hidden first, because a widget without a parent counts as a window of its own.
        page_->hide();
        page_->setParent(nullptr);
    }
}

// Both flags start false, so a screen that is neither kind shows neither indicator; the container
// has no login state and leaves that label hidden.
void WebScreenWidget::refresh() {
    bool loading = false;
    bool loggingIn = false;
    if (auto* c = dynamic_cast<XoContenedorWeb*>(screen().get())) {
        loading = c->loadingBarVisible();
    } else if (auto* p = dynamic_cast<YxWebViewViewController*>(screen().get())) {
        loading = p->networkIndicatorVisible();
        loggingIn = p->loginIndicatorVisible();
    }
    bar_->setVisible(loading);
    login_->setVisible(loggingIn);
    ScreenView::refresh();
}

}  // namespace app::shellqt
