/*
 * Shows the shell's own screens as Qt widgets and enters a factory for each in the view registry.
 * A widget builds its children in the constructor and ends there with refresh(), which reads the
 * screen's present state and copies it into them; clicks and typing go back as calls on the
 * screen. Screens are reached by dynamic_cast, so the state of a screen of another type is not
 * read. A web container that has no web view is given one that loads over the shared URL session
 * and takes the answer in on the main queue; refresh() then shows its text.
 */
#include "app/shell/qt/ShellViews.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/BackendSession.h"
#include "app/shell/InitializingView.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/Texts.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoStatusConnect.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/Utf.h"
#include "platform/ui/WebView.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::shellqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQRect;
using ui::qt::toQString;

void registerShellViews() {
    ui::qt::ViewRegistry::add(InitializingView::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new InitializingViewWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(SettingsSheet::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new SettingsSheetWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoStatusConnect::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new StatusConnectWidget(s, parent);
    });
}

namespace {

// The web view of a container shown without the engine: one load at a time on the shared session, its answer kept
// as the page's text. The state outlives neither the view nor its screen: a late answer finds it gone.
class SessionPageView final : public ui::WebView {
  public:
    // The delegate sits in the shared state, so an answer goes to the delegate set when it
    // arrives, not to the one that was there when the load began.
    void setDelegate(ui::WebViewDelegate* delegate) override { state_->delegate = delegate; }
    // Returns at once; the answer comes later through the main queue. A request the delegate
    // refuses changes nothing: a load already running keeps its number and its answer still
    // counts.
    void load(const ui::WebRequest& request) override {
        ui::WebViewDelegate* delegate = state_->delegate;
        if (delegate && !delegate->shouldStartLoad(request))
            return;
        // The number lets a newer load overrule an older one: if a second load() raises it from 1
        // to 2, the first answer still carries 1, no longer matches and is dropped.
        const std::uint64_t load = ++state_->loads;
        state_->loading = true;
        if (delegate)
            delegate->didStartLoad();
        platform::UrlRequest sent;
        sent.method = request.method;
        sent.url = request.url;
        sent.headers = request.headers;
        sent.body = request.body;
        sent.timeoutSeconds = request.timeoutSeconds;
        // The handler holds the state weakly, so a request still under way does not keep it alive
        // once the view is destroyed.
        const std::weak_ptr<State> weak = state_;
        sharedUrlSession().send(std::move(sent), [weak, load](HttpResult result) {
            // The session's handler only passes the result on. The state is checked and changed,
            // and the delegate called, on the main queue.
            platform::MainQueue::async([weak, load, result = std::move(result)] {
                const auto state = weak.lock();
                // The number alone would not catch a stopped load, because stopLoading() leaves it
                // unchanged; the loading flag covers that case.
                if (!state || state->loads != load || !state->loading)
                    return;  // gone, stopped or loading another page
                // Cleared before the delegate is called, so that the delegate sees isLoading() as
                // false and may start another load from its callback without this line undoing it.
                state->loading = false;
                // Only a result without a response counts as a failure, and the text of the page
                // before it is kept. An answer with an error status goes on to didFinishLoad with
                // that status.
                if (!result.response) {
                    if (state->delegate)
                        state->delegate->didFailLoad(result.error.loadingCode ? result.error.loadingCode
                                                                               : platform::UrlLoadingCode::unknown,
                                                     platform::u16(result.error.message));
                    return;
                }
                // "text/html; charset=utf-8" contains "html" and gives true; "application/json" or
                // a missing header gives false, and the body is then shown as plain text. Both
                // fields are set before the delegate hears of the end, so it can read the new page
                // at once.
                state->html = result.response->header("Content-Type").value_or("").find("html") != std::string::npos;
                state->text = result.response->body;
                if (state->delegate)
                    state->delegate->didFinishLoad(result.response->status);
            });
        });
    }
    // A stopped load's answer is dropped when it comes.
    void stopLoading() override { state_->loading = false; }
    bool isLoading() const override { return state_->loading; }

    const std::string& text() const { return state_->text; }
    bool html() const { return state_->html; }

  private:
    // Held strongly by the view and weakly by the answers still to come, which is how they notice
    // that the view is gone.
    struct State {
        ui::WebViewDelegate* delegate = nullptr;  // the screen, which owns this view
        std::uint64_t loads = 0;
        bool loading = false;
        bool html = false;
        std::string text;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Null when the screen is no web screen, has no web view yet, or has one of another kind.
SessionPageView* sessionPageOf(const ui::ScreenPtr& screen) {
    auto* web = dynamic_cast<WebScreenBase*>(screen.get());
    return web ? dynamic_cast<SessionPageView*>(web->webView()) : nullptr;
}

}  // namespace

WebContainerWithoutEngine::WebContainerWithoutEngine(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    salir_ = new QPushButton(QStringLiteral("Salir"), this);  // owned by this view
    salir_->setGeometry(8, 4, 80, 30);
    page_ = new QTextEdit(this);
    page_->setObjectName(QStringLiteral("webPageText"));
    page_->setReadOnly(true);
    page_->setGeometry(0, 40, 1024, 728);
    // Taken from the base, because the constructor's parameter was moved into it and hides the
    // method of the same name.
    auto* web = dynamic_cast<XoContenedorWeb*>(this->screen().get());
    // A web view the container already has stays in place, so building a second widget for the
    // same container does not discard the page it loaded.
    if (web && !web->webView())
        web->setWebView(std::make_unique<SessionPageView>());
    const std::weak_ptr<ui::Screen> weak = this->screen();
    // The lock holds the container for the length of the call, so closing it cannot destroy it
    // while cerrarPantalla() is still running.
    QObject::connect(salir_, &QPushButton::clicked, this, [weak] {
        if (auto container = std::dynamic_pointer_cast<XoContenedorWeb>(weak.lock()))
            container->cerrarPantalla();
    });
    refresh();
}

void WebContainerWithoutEngine::refresh() {
    ScreenView::refresh();
    const SessionPageView* view = sessionPageOf(screen());
    const QString text = view ? QString::fromStdString(view->text()) : QString();
    // Setting the same text again would rebuild the document and lose the reader's scroll position
    // and selection. Before the first answer both strings are empty, so nothing is set.
    if (!view || text == shown_)
        return;
    shown_ = text;
    if (view->html())
        page_->setHtml(text);  // Qt's rich text: no script runs
    else
        page_->setPlainText(text);
}

// For an HTML page this is the text without its tags.
QString WebContainerWithoutEngine::pageText() const {
    return page_->toPlainText();
}

void registerWebContainerWithoutEngine() {
    ui::qt::ViewRegistry::add(u"XoContenedorWeb", [](const ui::ScreenPtr& s, QWidget* parent) {
        return new WebContainerWithoutEngine(s, parent);
    });
}

// Start screen ----------------------------------------------------------------------------------------------------

namespace {
InitializingView* initializing(const ui::ScreenPtr& s) {
    return dynamic_cast<InitializingView*>(s.get());
}
}  // namespace

InitializingViewWidget::InitializingViewWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    const QRect bar = toQRect(InitializingView::kBlackBar).toRect();
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("initialStatus"));
    // The label's rectangle is relative to the black bar, but its parent is the whole widget, so
    // the bar's corner is added. The progress bar and the spinner are placed the same way.
    label_->setGeometry(toQRect(InitializingView::kLabel).toRect().translated(bar.topLeft()));
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setFont(toQFont(XoColorSelector::fontForTextWithSize(20)));
    label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    settings_ = new QPushButton(toQString(texts::kConfiguracion), this);
    settings_->setObjectName(QStringLiteral("settingsButton"));
    // On a screen 1024 wide the button runs from 854 to 1004, which leaves 20 to the right edge.
    settings_->setGeometry(1024 - 170, 30, 150, 34);
    QObject::connect(settings_, &QPushButton::clicked, this, [this] {
        if (auto* v = initializing(this->screen())) {
            v->openSettings();
        }
    });
    refresh();
}

// startTimer() gives a nonzero id for a running timer, so zero can stand for "no timer".
bool InitializingViewWidget::spinning() const {
    return spinTimer_ != 0;
}

void InitializingViewWidget::refresh() {
    ScreenView::refresh();
    auto* v = initializing(screen());
    if (!v) {
        return;
    }
    // Without a status text the label is hidden, not just emptied.
    label_->setVisible(v->statusText().has_value());
    label_->setText(toQString(v->statusText().value_or(u"")));
    // The bar is made when the screen first reports progress and is kept from then on; if the
    // progress goes away again, it stays and falls to 0.
    if (v->progress() && !bar_) {
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("pBar"));
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        bar_->setGeometry(toQRect(InitializingView::kProgressBar)
                              .toRect()
                              .translated(toQRect(InitializingView::kBlackBar).toRect().topLeft()));
        bar_->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; background: #333; } "
                           "QProgressBar::chunk { background: white; }"));
        // A child made after its parent is on screen stays hidden until it is shown.
        bar_->show();
    }
    if (bar_) {
        // Adding 0.5 rounds to the nearest step: 0.4567 gives 457.2 and so 457, where plain
        // truncation would give 456.
        bar_->setValue(static_cast<int>(v->progress().value_or(0) * 1000 + 0.5));
    }
    // The timer is touched only when the animation state changes; otherwise each refresh() during
    // the animation would start one more.
    if (v->indicatorAnimating() && !spinTimer_) {
        spinTimer_ = startTimer(80);
    } else if (!v->indicatorAnimating() && spinTimer_) {
        killTimer(spinTimer_);
        spinTimer_ = 0;
    }
    update();
}

void InitializingViewWidget::timerEvent(QTimerEvent*) {
    // A step of 30 degrees is the distance between two spokes, so the brightness moves on by one
    // spoke at each tick. Twelve ticks of 80 ms make a turn in 0.96 s.
    spinAngle_ = (spinAngle_ + 30) % 360;
    update(toQRect(InitializingView::kIndicator)
               .toRect()
               .translated(toQRect(InitializingView::kBlackBar).toRect().topLeft()));
}

void InitializingViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::qt::ImageCatalogue::draw(p, {u"Fondo_land.png"}, rect(), ui::ImageFill::stretch);
    const QRectF bar = toQRect(InitializingView::kBlackBar);
    p.fillRect(bar, Qt::black);
    if (spinTimer_) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = toQRect(InitializingView::kIndicator).translated(bar.topLeft());
        for (int i = 0; i < 12; ++i) {
            // Each spoke starts from the saved, unrotated painter; without the restore below, the
            // shifts and turns would add up.
            p.save();
            p.translate(box.center());
            p.rotate(spinAngle_ + i * 30);
            // The opacity rises from 40 for the first spoke to 40 + 11 * 18 = 238 for the last,
            // within the limit of 255. The angle grows clockwise, so the brightest spoke leads and
            // the others trail behind it.
            p.setPen(QPen(QColor(255, 255, 255, 40 + i * 18), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -8), QPointF(0, -14));
            p.restore();
        }
    }
}

// Settings sheet --------------------------------------------------------------------------------------------------

SettingsSheetWidget::SettingsSheetWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    auto* sheet = dynamic_cast<SettingsSheet*>(this->screen().get());
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(toQString(texts::kConfiguracion), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* form = new QFormLayout();
    column->addLayout(form);
    if (sheet) {
        for (const auto& f : sheet->fields()) {
            auto* edit = new QLineEdit(this);
            // The key doubles as the object name, by which field() finds the line again.
            edit->setObjectName(toQString(f.key));
            if (f.masked) {
                edit->setEchoMode(QLineEdit::Password);
            }
            const std::u16string key = f.key;
            // textEdited comes from the user's typing only, not from setText(), so refresh() can
            // fill the lines without reporting the values back to the sheet.
            QObject::connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
                if (auto s = this->screen()) {
                    s->textChanged(key, ui::qt::fromQString(text));
                }
            });
            form->addRow(toQString(f.title), edit);
        }
    }
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    column->addWidget(message_);
    auto* row = new QHBoxLayout();
    auto* cancel = new QPushButton(toQString(texts::kCancelar), this);
    save_ = new QPushButton(toQString(texts::kGuardar), this);
    save_->setObjectName(QStringLiteral("save"));
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(save_);
    column->addLayout(row);
    QObject::connect(save_, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<SettingsSheet*>(this->screen().get())) {
            s->save();
        }
    });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<SettingsSheet*>(this->screen().get())) {
            s->cancel();
        }
    });
    refresh();
}

// Null when no line has this key.
QLineEdit* SettingsSheetWidget::field(const QString& key) const {
    return findChild<QLineEdit*>(key);
}

void SettingsSheetWidget::refresh() {
    ScreenView::refresh();
    auto* sheet = dynamic_cast<SettingsSheet*>(screen().get());
    if (!sheet || !message_) {
        return;
    }
    for (const auto& f : sheet->fields()) {
        // Only a differing text is written, because setText() moves the cursor to the end and
        // would disturb the user while typing.
        if (auto* edit = field(toQString(f.key)); edit && edit->text() != toQString(f.value)) {
            edit->setText(toQString(f.value));
        }
    }
    message_->setText(toQString(sheet->message()));
}

// Banner ----------------------------------------------------------------------------------------------------------

StatusConnectWidget::StatusConnectWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    refresh();
}

void StatusConnectWidget::refresh() {
    // The banner fades by its own phases; the screen-wide alpha of the base does not apply.
    auto* banner = dynamic_cast<XoStatusConnect*>(screen().get());
    if (!banner) {
        return;
    }
    // The widget owns the effect once it is set, so later calls find the same one and go on from
    // its present opacity.
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    // Each phase of a change of look fades over the banner's 0.2 s, eased out.
    if (std::abs(effect->opacity() - banner->viewAlpha()) > 1e-6) {
        if (fade_) {
            fade_->stop();  // a new phase starts from where the running one got to
        }
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        // The animation deletes itself when it stops; fade_ is a QPointer and turns null then, so
        // the test above does not reach a deleted object.
        fade_ = fade;
        // 0.2 s gives 200 ms.
        fade->setDuration(static_cast<int>(XoStatusConnect::kFadeSeconds * 1000));
        fade->setEasingCurve(QEasingCurve::OutQuad);
        fade->setStartValue(effect->opacity());
        fade->setEndValue(banner->viewAlpha());
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Text and background may change while the opacity stays the same, so a repaint is asked for
    // in either case.
    update();
}

void StatusConnectWidget::paintEvent(QPaintEvent*) {
    auto* banner = dynamic_cast<XoStatusConnect*>(screen().get());
    if (!banner) {
        return;
    }
    QPainter p(this);
    // With no background image the text is drawn alone.
    if (!banner->background().empty()) {
        ui::qt::ImageCatalogue::draw(p, banner->background(), rect(), ui::ImageFill::pattern);
    }
    const auto& label = banner->textInfo();
    p.setFont(toQFont(label.font()));
    p.setPen(toQColor(label.textColor()));
    p.drawText(rect(), Qt::AlignCenter, toQString(label.text()));
}

}  // namespace app::shellqt
