/*
 * Shows screens in one window: a full-window screen or two panes with a navigation stack each, and
 * over them modal sheets and a single popover. Showing a screen attaches it, makes its view,
 * records it and then runs its appearance callbacks, which may call straight back into the
 * navigator. For that reason state is changed before screens are told, what is still needed is
 * copied first, and widgets are hidden at once but deleted later. The bars are rebuilt from the
 * state of the pane's stack, and going back starts with the topmost thing shown.
 */
#include "platform/ui/qt/QtNavigator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <functional>

#include "platform/ui/qt/Fade.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ScreenView.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace ui::qt {
namespace {

constexpr int kSlideMs = static_cast<int>(kSlideSeconds * 1000);
constexpr int kArrowSize = 13;
constexpr int kBarHeight = static_cast<int>(kNavigationBarHeight);
constexpr int kBarButtonHeight = 30;
constexpr int kBarMargin = 6;

// A pane's navigation bar: the tint behind its title and buttons.
class NavigationBar final : public QWidget {
  public:
    explicit NavigationBar(QWidget* parent) : QWidget(parent) {}
    void setTint(QColor tint) {
        tint_ = tint;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), tint_);
        p.fillRect(QRect(0, height() - 1, width(), 1), tint_.darker(140));
    }

  private:
    QColor tint_;
};

// A bar button: the bar's text colour (or the named image) on the tint, its text as its accessible name.
QPushButton* barButton(const BarButton& b, QWidget* bar, const QString& objectName, const QColor& textColour) {
    auto* button = new QPushButton(bar);
    const QString text = toQString(b.title);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    QFont f = button->font();
    f.setPixelSize(15);
    button->setFont(f);
    // The 20 pixels hold the style's padding and border on both sides, 2 * (8 + 1) = 18, with a
    // little to spare. An image button has a fixed width instead, and its title lives on as the
    // accessible name.
    int width = QFontMetrics(f).horizontalAdvance(text) + 20;
    if (!b.image.empty()) {
        button->setIcon(QIcon(QPixmap::fromImage(ImageCatalogue::image(b.image, QSize(24, 24)))));
        button->setIconSize(QSize(24, 24));
        width = 40;
    } else {
        button->setText(text);
    }
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(255, 255, 255, 40); border: 1px "
                                         "solid rgba(255, 255, 255, 140); border-radius: 5px; padding: 0 8px; }"
                                         "QPushButton:pressed { background: rgba(0, 0, 0, 60); }")
                              .arg(textColour.name()));
    button->resize(std::min(width, 200), kBarButtonHeight);
    // A child added to a parent that is already visible stays hidden until it is shown.
    button->show();
    return button;
}

// Flattens what the bar draws into one string that refreshBar can compare with the last one. The
// control characters keep fields apart, so that texts "ab" and "c" differ from "a" and "bc".
// Button actions are not part of it, so a change of action alone rebuilds nothing, and of the pane
// button it holds just whether it shows.
QString signatureOf(const BarState& state, bool paneButton) {
    QString out = QString::number(state.shown) + QChar(1) + toQString(state.title) + QChar(1) +
                  (state.backTitle ? toQString(*state.backTitle) : QStringLiteral("-")) + QChar(1) +
                  QString::number(paneButton);
    for (const auto* side : {&state.leftButtons, &state.rightButtons}) {
        // Marks where a side begins, so a button that moves from the left to the right changes the
        // signature.
        out += QChar(2);
        for (const auto& b : *side)
            out += toQString(b.title) + QChar(3) + toQString(b.image.name) + QChar(1);
    }
    return out;
}

// A layer over the window that reports presses outside its children.
class Layer final : public QWidget {
  public:
    // The layer takes its parent's size once, when it is made. With an empty onOutside it swallows
    // the presses beside its children, which is how a sheet blocks what lies behind it.
    Layer(QWidget* parent, QColor fill, std::function<void()> onOutside)
        : QWidget(parent), fill_(fill), onOutside_(std::move(onOutside)) {
        setGeometry(parent->rect());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (fill_.alpha() > 0) {
            QPainter(this).fillRect(rect(), fill_);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (onOutside_) {
            auto call = onOutside_;  // the call may delete this layer later; keep the function alive
            call();
        }
    }

  private:
    QColor fill_;
    std::function<void()> onOutside_;
};

// The popover's frame: a rounded box with an arrow towards the anchor.
class PopoverFrame final : public QWidget {
  public:
    PopoverFrame(QWidget* parent, std::uint8_t arrow, double arrowOffset)
        : QWidget(parent), arrow_(arrow), arrowOffset_(arrowOffset) {}
    // Six pixels on each side and the arrow's 13 more on the side it points from: for kArrowUp the
    // top margin is 19 and the others are 6. placePopover adds the same amounts to the content's
    // size, so the two have to change together.
    QMargins contentMargins() const {
        const int a = kArrowSize, m = 6;
        return QMargins(m + (arrow_ == kArrowLeft ? a : 0), m + (arrow_ == kArrowUp ? a : 0),
                        m + (arrow_ == kArrowRight ? a : 0), m + (arrow_ == kArrowDown ? a : 0));
    }
    void setArrow(std::uint8_t arrow, double offset) {
        arrow_ = arrow;
        arrowOffset_ = offset;
        // The margins depend on the arrow's side, so the content moves even when the frame keeps
        // its size and no resize event comes.
        layoutContent();
        update();
    }
    // The content host fills the box inside the margins, and the content view fills the host, at every size
    // the frame takes (a resize may be animated).
    void setContentHost(QWidget* host) {
        host_ = host;
        layoutContent();
    }

  protected:
    // A press inside the popover belongs to it: it never reaches the layer that closes the popover.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void resizeEvent(QResizeEvent*) override { layoutContent(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Taking the 6 pixels off the margins leaves the arrow's strip alone: for kArrowUp the box
        // starts at y 13, and the tip fills the strip above it.
        const QRectF box = QRectF(rect()).marginsRemoved(contentMargins() - QMargins(6, 6, 6, 6));
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        QPolygonF tip;
        const double a = kArrowSize;
        switch (arrow_) {
            case kArrowUp:
                tip << QPointF(arrowOffset_ - a, box.top()) << QPointF(arrowOffset_, 0)
                    << QPointF(arrowOffset_ + a, box.top());
                break;
            case kArrowDown:
                tip << QPointF(arrowOffset_ - a, box.bottom()) << QPointF(arrowOffset_, height())
                    << QPointF(arrowOffset_ + a, box.bottom());
                break;
            case kArrowLeft:
                tip << QPointF(box.left(), arrowOffset_ - a) << QPointF(0, arrowOffset_)
                    << QPointF(box.left(), arrowOffset_ + a);
                break;
            default:
                tip << QPointF(box.right(), arrowOffset_ - a) << QPointF(width(), arrowOffset_)
                    << QPointF(box.right(), arrowOffset_ + a);
                break;
        }
        path.addPolygon(tip);
        path.setFillRule(Qt::WindingFill);
        // The box and the tip are joined into one outline before the fill, so the translucent
        // colour is laid down once over both.
        p.fillPath(path.simplified(), QColor(30, 30, 30, 235));
    }

  private:
    void layoutContent() {
        if (!host_)
            return;
        host_->setGeometry(QRect(QPoint(0, 0), size()).marginsRemoved(contentMargins()));
        for (QWidget* child : host_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setGeometry(host_->rect());
    }

    std::uint8_t arrow_;
    double arrowOffset_;
    QPointer<QWidget> host_;
};

// The frame is in root coordinates and includes the arrow and margins; the arrow's offset counts
// from the frame's left edge, or from its top for an arrow at the side.
struct PopoverPlacement {
    std::uint8_t arrow = kArrowUp;
    QRect frame;
    double arrowOffset = 0;
};

// Where a popover of content `size` goes for the anchor rectangle `a` in a root of `bounds`: the first allowed
// direction that fits, in the platform's order (up when none fits), the frame beside the anchor and kept inside
// the root, and the arrow's offset along the frame's edge.
PopoverPlacement placePopover(const QRectF& a, QSize bounds, Size size, std::uint8_t arrows) {
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    const int W = bounds.width(), H = bounds.height();
    PopoverPlacement out;
    struct Option {
        std::uint8_t dir;
        bool fits;
    };
    // The direction is where the arrow points, so kArrowUp puts the popover below its anchor. With
    // an anchor from y 560 to 600, content 200 high and a root 768 high, up needs 600 + 13 + 200 =
    // 813 and fails, while down leaves 560 - 13 - 200 = 347 and fits.
    const Option options[] = {
        {kArrowUp, a.bottom() + kArrowSize + h <= H},
        {kArrowDown, a.top() - kArrowSize - h >= 0},
        {kArrowLeft, a.right() + kArrowSize + w <= W},
        {kArrowRight, a.left() - kArrowSize - w >= 0},
    };
    for (const auto& o : options) {
        if ((arrows & o.dir) && o.fits) {
            out.arrow = o.dir;
            break;
        }
    }
    const int a2 = kArrowSize + 12;  // the frame's margins around the content
    if (out.arrow == kArrowUp || out.arrow == kArrowDown) {
        const int fw = w + 12, fh = h + a2;
        // Centred on the anchor, then kept inside the root. For an anchor centred at x 1000,
        // content 320 wide and a root of 1024, the frame is 332 wide and its x goes from 834 back
        // to 692; the arrow then sits at 1000 - 692 = 308, still on the anchor. The inner max
        // keeps the clamp's bounds in order when the frame is wider than the root.
        const int x = std::clamp(static_cast<int>(a.center().x()) - fw / 2, 0, std::max(0, W - fw));
        const int y = out.arrow == kArrowUp ? static_cast<int>(a.bottom()) : static_cast<int>(a.top()) - fh;
        out.frame = QRect(x, y, fw, fh);
        // The arrow stays 20 pixels from the frame's ends, so that its base, 13 to either side,
        // lies on the edge. The bounds need a frame at least 40 long.
        out.arrowOffset = std::clamp(a.center().x() - x, 20.0, fw - 20.0);
    } else {
        const int fw = w + a2, fh = h + 12;
        const int y = std::clamp(static_cast<int>(a.center().y()) - fh / 2, 0, std::max(0, H - fh));
        const int x = out.arrow == kArrowLeft ? static_cast<int>(a.right()) : static_cast<int>(a.left()) - fw;
        out.frame = QRect(x, y, fw, fh);
        out.arrowOffset = std::clamp(a.center().y() - y, 20.0, fh - 20.0);
    }
    return out;
}

// Moves a widget along a line and calls done at the end, at once when not animated. A slide
// stopped halfway does not emit finished, so its done never runs: a view that was sliding out to
// be hidden and is called back by a quick pop stays visible.
void slide(QWidget* widget, QPoint from, QPoint to, bool animated, std::function<void()> done = {}) {
    if (auto* running = widget->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
        running->stop();  // a slide still running (a quick second push or pop) gives way to this one
    }
    if (!animated) {
        widget->move(to);
        if (done)
            done();
        return;
    }
    widget->move(from);
    auto* animation = new QPropertyAnimation(widget, "pos", widget);
    animation->setDuration(kSlideMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    if (done) {
        // With the widget as the context, the callback is dropped if the widget is deleted first.
        QObject::connect(animation, &QPropertyAnimation::finished, widget, std::move(done));
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Runs the callbacks of a first showing, in this order. A screen uncovered again by popTo has
// loaded already and gets the last two there.
void appear(const ScreenPtr& s) {
    s->viewDidLoad();
    s->viewWillAppear();
    s->viewDidAppear();
}

// Accepts null, so callers need not check whether a full-window screen was there.
void disappear(const ScreenPtr& s) {
    if (s) {
        s->viewWillDisappear();
        s->viewDidDisappear();
    }
}

}  // namespace

// Watches the window's mouse presses and releases for the edge drag; a release that went back is taken, so that
// the widget under it sees no swipe.
class EdgeBackFilter final : public QObject {
  public:
    explicit EdgeBackFilter(QtNavigator& navigator) : navigator_(navigator), root_(navigator.root()) {}

  protected:
    // Installed on the application, so it sees the events of every object and first narrows them
    // to left-button events of widgets in the navigator's window. A press that a widget ignores
    // goes on to its parent and passes here again; edgePress starts afresh with the same position,
    // so the repeat does no harm.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!widget || !root_ || mouse->button() != Qt::LeftButton || widget->window() != root_->window()) {
            return false;
        }
        if (type == QEvent::MouseButtonPress) {
            // The press goes on to its widget in any case, since it may turn out to be an ordinary
            // click.
            navigator_.edgePress(mouse->globalPosition());
            return false;
        }
        return navigator_.edgeRelease(mouse->globalPosition());
    }

  private:
    QtNavigator& navigator_;
    QPointer<QWidget> root_;
};

QtNavigator::QtNavigator(QWidget* root) : root_(root) {
    if (auto* app = QCoreApplication::instance()) {
        edgeFilter_ = std::make_unique<EdgeBackFilter>(*this);
        app->installEventFilter(edgeFilter_.get());
    }
}

QtNavigator::~QtNavigator() {
    // The filter holds a reference to the navigator, so it goes first.
    edgeFilter_.reset();
    for (auto* s : {&master_, &detail_}) {
        for (auto& e : s->stack) {
            // The observers capture this, and a screen may be held elsewhere and outlive the
            // navigator.
            e.screen->setBarObserver(nullptr);
        }
    }
}

// Attaches the screen before its view is made, so that the screen already knows its navigator and
// pane while the view is built. The callbacks of appearing are left to the caller, which records
// the screen first.
ScreenView* QtNavigator::makeView(const ScreenPtr& screen, QWidget* parent, std::optional<Pane> pane) {
    screen->attach(this, pane);
    ScreenView* view = ViewRegistry::create(screen, parent);
    view->setGeometry(pane ? contentFrame(state(*pane), screen) : parent->rect());
    view->show();
    return view;
}

// The room below the bar, or the whole host when the screen hides its bar or there is no screen;
// without a host it is empty.
QRect QtNavigator::contentFrame(const PaneState& s, const ScreenPtr& screen) const {
    const QRect all = s.host ? s.host->rect() : QRect();
    if (!screen || screen->navigationItem().barHidden) {
        return all;
    }
    return all.adjusted(0, kBarHeight, 0, 0);
}

void QtNavigator::detachBar(const Entry& e) {
    e.screen->setBarObserver(nullptr);
}

void QtNavigator::setBarTint(Color tint, Color text) {
    tint_ = tint;
    barText_ = text;
    for (auto* s : {&master_, &detail_}) {
        // Both bars may still be missing here; showSplitView gives new ones the stored tint. The
        // text colour is read when a bar's buttons and title are made.
        if (auto* bar = static_cast<NavigationBar*>(s->bar.data())) {
            bar->setTint(toQColor(tint_));
        }
    }
}

void QtNavigator::setPaneBarButton(Pane pane, std::optional<BarButton> button) {
    state(pane).paneButton = std::move(button);
    // The signature tells just whether a pane button shows, not which one, so it is cleared to
    // make the refresh build the new button.
    state(pane).barSignature.clear();
    refreshBar(pane);
}

QWidget* QtNavigator::navigationBar(Pane pane) const {
    return state(pane).bar.data();
}

void QtNavigator::refreshBar(Pane pane) {
    auto& s = state(pane);
    // There is nothing to refresh until showSplitView has made the pane's host and bar.
    if (!s.host || !s.bar) {
        return;
    }
    // A screen that shows or hides the bar while shown takes its new frame (the slides run along the x axis).
    for (auto& e : s.stack) {
        if (e.view) {
            const QRect frame = contentFrame(s, e.screen);
            if (e.view->y() != frame.y() || e.view->height() != frame.height()) {
                e.view->setGeometry(e.view->x(), frame.y(), frame.width(), frame.height());
            }
        }
    }
    const BarState bar = barStateFor(stack(pane));
    // The pane button shows above the root screen, not on the root itself.
    const bool paneButton = s.paneButton && s.stack.size() > 1;
    const QString signature = signatureOf(bar, paneButton);
    // Visibility and stacking are set before the signature is compared, because a newly pushed
    // view lies above the bar even when the bar's content is the same.
    s.bar->setVisible(bar.shown);
    if (bar.shown) {
        s.bar->raise();
    }
    // An unchanged bar keeps its widgets, so a refresh does not take a button away in the middle
    // of a press.
    if (signature == s.barSignature) {
        return;
    }
    s.barSignature = signature;
    // The old widgets go later: this may run inside a click of one of them.
    for (QWidget* child : s.bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        retire(child);
    }
    if (!bar.shown) {
        return;
    }
    const int w = s.bar->width();
    // The free room between the two sides; each placed button narrows it. In a bar 320 wide, a
    // back button of 70 goes to x 6 and moves left to 82, and a right button of 40 goes to x 274
    // and moves right to 268.
    int left = kBarMargin, right = w - kBarMargin;
    const int y = (kBarHeight - kBarButtonHeight) / 2;
    const auto place = [&](QPushButton* button, bool atLeft) {
        if (atLeft) {
            button->move(left, y);
            left += button->width() + kBarMargin;
        } else {
            right -= button->width();
            button->move(right, y);
            right -= kBarMargin;
        }
    };
    if (bar.backTitle) {
        auto* back = barButton({*bar.backTitle, {}, {}}, s.bar, QStringLiteral("backButton"), toQColor(barText_));
        QObject::connect(back, &QPushButton::clicked, s.bar, [this, pane] { goBack(pane); });
        place(back, true);
    }
    if (paneButton) {
        auto* button = barButton(*s.paneButton, s.bar, QStringLiteral("paneBarButton"), toQColor(barText_));
        QObject::connect(button, &QPushButton::clicked, s.bar, [this, pane] {
            // Works on a copy, since the action may itself replace the pane button.
            if (auto b = state(pane).paneButton; b && b->action) {
                b->action();
            }
        });
        place(button, true);
    }
    // A bar button calls the action the screen offers when tapped (not when the bar was made).
    const auto offer = [this, pane](bool leftSide, std::size_t index) {
        return [this, pane, leftSide, index] {
            // The button remembers its side and index alone, so both are checked against what the
            // top screen offers now: the stack may be empty or the list shorter than when the bar
            // was made.
            const auto st = stack(pane);
            if (st.empty()) {
                return;
            }
            const NavigationItem item = st.back()->navigationItem();
            const auto& side = leftSide ? item.leftButtons : item.rightButtons;
            if (index < side.size() && side[index].action) {
                auto action = side[index].action;  // the action may replace the buttons
                action();
            }
        };
    };
    for (std::size_t i = 0; i < bar.leftButtons.size(); ++i) {
        auto* button =
            barButton(bar.leftButtons[i], s.bar, QStringLiteral("leftBarButton%1").arg(i), toQColor(barText_));
        QObject::connect(button, &QPushButton::clicked, s.bar, offer(true, i));
        place(button, true);
    }
    // Buttons on the right are placed from the edge inwards, so going from last to first leaves
    // them in the list's order from left to right.
    for (std::size_t i = bar.rightButtons.size(); i-- > 0;) {
        auto* button =
            barButton(bar.rightButtons[i], s.bar, QStringLiteral("rightBarButton%1").arg(i), toQColor(barText_));
        QObject::connect(button, &QPushButton::clicked, s.bar, offer(false, i));
        place(button, false);
    }
    // The title centred on the bar, in the room the buttons leave.
    auto* title = new QLabel(toQString(bar.title), s.bar);
    title->setObjectName(QStringLiteral("navigationTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(toQColor(barText_).name()));
    // Centred on the bar when it fits there; else centred in the room the buttons leave, shortened when needed.
    const int textWidth = QFontMetrics(f).horizontalAdvance(title->text()) + 8;
    // The room on the tighter side of the centre, doubled below. With left 82 and right 268 in a
    // bar of 320, half is min(78, 108) = 78: a title of up to 156 is centred on the bar, and a
    // longer one gets the 186 pixels from 82 to 268.
    const int half = std::max(0, std::min(w / 2 - left, right - w / 2));
    if (textWidth <= 2 * half) {
        title->setGeometry(w / 2 - half, 0, 2 * half, kBarHeight);
    } else {
        title->setGeometry(left, 0, std::max(0, right - left), kBarHeight);
        title->setText(QFontMetrics(f).elidedText(title->text(), Qt::ElideRight, std::max(0, right - left - 8)));
    }
    title->show();
    title->lower();
}

// Returns whether the pane had a way back, not whether a screen was popped: a screen that answers
// backRequested with true has dealt with it itself, and that counts as well.
bool QtNavigator::goBack(Pane pane) {
    if (!barStateFor(stack(pane)).backTitle) {
        return false;
    }
    const ScreenPtr top = state(pane).stack.back().screen;
    if (!top->backRequested()) {
        pop(pane, true);
    }
    return true;
}

void QtNavigator::closeModal(const ScreenPtr& screen) {
    // The sheet's own close first (a dashboard closes on a pinch); one that has none is dismissed.
    if (screen->backRequested()) {
        return;
    }
    screen->pinch();
    // The list is read again because the pinch may already have dismissed the sheet.
    const auto shown = modals();
    if (std::find(shown.begin(), shown.end(), screen) != shown.end()) {
        dismiss(screen);
    }
}

// Goes back by one step in the topmost place that can: the popover, the newest sheet, the detail
// pane, then the master pane. An open popover or sheet takes the request whatever it does with it,
// so nothing behind it moves.
bool QtNavigator::back() {
    if (popover_) {
        const ScreenPtr content = popover_->content;
        if (!content->backRequested()) {
            dismissPopover();
        }
        return true;
    }
    if (!modals_.empty()) {
        // A copy of the pointer rather than a reference into modals_, since closing the sheet
        // erases its entry.
        const ScreenPtr top = modals_.back().screen;
        closeModal(top);
        return true;
    }
    for (Pane pane : {Pane::detail, Pane::master}) {
        if (goBack(pane)) {
            return true;
        }
    }
    if (!detail_.stack.empty()) {
        const ScreenPtr top = detail_.stack.back().screen;
        // Nothing reports whether the pinch had an effect, so the result stays false.
        top->pinch();
    }
    return false;
}

void QtNavigator::edgePress(QPointF global) {
    // A new press forgets any drag begun before, and while a popover is open none begins.
    edge_.reset();
    if (popover_) {
        return;
    }
    const auto atEdge = [&](QWidget* frame) {
        if (!frame || !frame->isVisible()) {
            return false;
        }
        // The press has to lie inside the frame, within kBackEdgeWidth of its left side.
        const QPointF p = frame->mapFromGlobal(global);
        return p.x() >= 0 && p.x() < kBackEdgeWidth && p.y() >= 0 && p.y() < frame->height();
    };
    // An open sheet takes the edge for itself: a press elsewhere starts nothing in the panes
    // behind it. A drag without a pane stands for the newest sheet.
    if (!modals_.empty()) {
        const Modal& top = modals_.back();
        if (top.view && atEdge(top.view->parentWidget())) {
            edge_ = EdgeDrag{global, std::nullopt};
        }
        return;
    }
    for (Pane pane : {Pane::master, Pane::detail}) {
        const auto& s = state(pane);
        if (split_ && split_->isVisible() && !s.stack.empty() && atEdge(s.host)) {
            edge_ = EdgeDrag{global, pane};
        }
    }
}

bool QtNavigator::edgeRelease(QPointF global) {
    if (!edge_) {
        return false;
    }
    const EdgeDrag drag = *edge_;
    // Cleared before anything happens, so one press leads to at most one step back, even when the
    // release passes through the filter again.
    edge_.reset();
    const QPointF d = global - drag.start;
    // The drag has to go far enough to the right and at most half as far up or down: with 100
    // across, 40 down passes (80 is within 100) and 60 down does not (120 is over).
    if (d.x() < ScreenView::kSwipeDistance || std::abs(d.y()) * 2 > d.x()) {
        return false;
    }
    if (!drag.pane) {
        // The sheet may have closed between the press and the release.
        if (modals_.empty()) {
            return false;
        }
        const ScreenPtr top = modals_.back().screen;
        closeModal(top);
        return true;
    }
    return goBack(*drag.pane);
}

// Hides the widget now and deletes it once control is back in the event loop, so a widget may be
// retired from inside its own click handler. Null is accepted, as a QPointer may have lost its
// widget.
void QtNavigator::retire(QWidget* widget) {
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

void QtNavigator::clearPanes() {
    for (auto* s : {&master_, &detail_}) {
        for (auto& e : s->stack) {
            // The observer goes before the screen is told, so that a bar change made while
            // disappearing does not refresh a pane being cleared.
            detachBar(e);
            disappear(e.screen);
        }
        s->stack.clear();
        // The next split view starts with empty bars, and a kept signature could match and leave
        // them empty.
        s->barSignature.clear();
    }
    // The hosts, bars and pane views are children of split_ and go with it.
    retire(split_);
    split_.clear();
}

// Replaces whatever full-window screen or split view is there; a null screen leaves the place
// empty. Sheets and the popover are not touched.
void QtNavigator::showFullWindow(ScreenPtr screen) {
    disappear(full_.screen);
    retire(full_.view);
    clearPanes();
    full_ = {screen, nullptr};
    if (screen) {
        full_.view = makeView(screen, root_, std::nullopt);
        full_.view->setGeometry(0, 0, static_cast<int>(kWindowWidth), static_cast<int>(kWindowHeight));
        // Puts the view beneath any sheet or popover that is still open.
        full_.view->lower();
        appear(screen);
    }
}

void QtNavigator::showSplitView(ScreenPtr masterRoot, ScreenPtr detailRoot) {
    disappear(full_.screen);
    retire(full_.view);
    full_ = {};
    clearPanes();
    split_ = new QWidget(root_);
    split_->setGeometry(0, static_cast<int>(kStatusStripHeight), static_cast<int>(kWindowWidth),
                        static_cast<int>(kWindowHeight - kStatusStripHeight));
    const int h = split_->height();
    master_.host = new QWidget(split_);
    master_.host->setGeometry(0, 0, static_cast<int>(kMasterWidth), h);
    auto* divider = new QWidget(split_);
    divider->setGeometry(static_cast<int>(kMasterWidth), 0, static_cast<int>(kDividerWidth), h);
    divider->setAutoFillBackground(true);
    divider->setPalette(QPalette(QColor(40, 40, 40)));
    detail_.host = new QWidget(split_);
    detail_.host->setGeometry(static_cast<int>(kMasterWidth + kDividerWidth), 0, static_cast<int>(kDetailWidth), h);
    for (auto* pane : {&master_, &detail_}) {
        QWidget* host = pane->host;
        host->setAttribute(Qt::WA_StyledBackground);
        host->setStyleSheet(QStringLiteral("background: #f0f0f0;"));
        auto* bar = new NavigationBar(host);
        bar->setObjectName(pane == &master_ ? QStringLiteral("masterNavigationBar")
                                            : QStringLiteral("detailNavigationBar"));
        bar->setTint(toQColor(tint_));
        bar->setGeometry(0, 0, host->width(), kBarHeight);
        // The bar stays hidden until the first push refreshes it from the screen's state.
        bar->hide();
        pane->bar = bar;
    }
    split_->show();
    split_->lower();
    if (masterRoot) {
        // The root screens go through push like any other, without a slide since there is nothing
        // to slide away.
        push(Pane::master, masterRoot, false);
    }
    if (detailRoot) {
        push(Pane::detail, detailRoot, false);
    }
}

void QtNavigator::push(Pane pane, ScreenPtr screen, bool animated) {
    auto& s = state(pane);
    if (!s.host || !screen) {
        return;
    }
    const int w = s.host->width();
    // Held as a QPointer because the callbacks below may change the stack and delete the view.
    QPointer<ScreenView> leaving = s.stack.empty() ? nullptr : s.stack.back().view;
    if (!s.stack.empty()) {
        disappear(s.stack.back().screen);
    }
    QPointer<ScreenView> view = makeView(screen, s.host, pane);
    // The screen is on the stack and observed before it appears, so a bar change or a further push
    // from its callbacks finds the pane in order.
    s.stack.push_back({screen, view});
    screen->setBarObserver([this, pane] { refreshBar(pane); });
    appear(screen);
    refreshBar(pane);
    if (!view) {
        return;  // the screen went on appearing (a push or pop of its own)
    }
    slide(view, QPoint(w, view->y()), QPoint(0, view->y()), animated && leaving);
    if (leaving) {
        // The covered view moves out to the left and is hidden rather than deleted; popTo shows it
        // again.
        slide(leaving, leaving->pos(), QPoint(-w, leaving->y()), animated, [leaving] {
            if (leaving)
                leaving->hide();
        });
    }
}

void QtNavigator::pop(Pane pane, bool animated) {
    auto& s = state(pane);
    if (s.stack.size() <= 1) {
        return;
    }
    // With three screens the index is 1: the second one becomes the top.
    popTo(pane, s.stack.size() - 2, animated);
}

// Makes the entry at index the top one. From four screens to index 0, the last is leaving and
// slides away, while the two between are dropped without a slide. An index at or above the top
// does nothing.
void QtNavigator::popTo(Pane pane, std::size_t index, bool animated) {
    auto& s = state(pane);
    if (index + 1 >= s.stack.size()) {
        return;
    }
    const int w = s.host->width();
    Entry leaving = s.stack.back();
    std::vector<Entry> dropped(s.stack.begin() + static_cast<std::ptrdiff_t>(index) + 1, s.stack.end() - 1);
    // The stack is cut before any screen is told, so the callbacks already see the new state.
    s.stack.resize(index + 1);
    detachBar(leaving);
    for (auto& e : dropped) {
        detachBar(e);
    }
    // The dropped screens are not told again, since they disappeared when another screen was
    // pushed over them.
    disappear(leaving.screen);
    for (auto& e : dropped) {
        retire(e.view);
    }
    if (s.stack.size() <= index) {
        return;  // the leaving screen changed the stack itself
    }
    const Entry arriving = s.stack.back();
    if (arriving.view) {
        // push hid this view when it was covered.
        arriving.view->show();
        arriving.view->raise();
        slide(arriving.view, QPoint(-w, arriving.view->y()), QPoint(0, arriving.view->y()), animated);
    }
    arriving.screen->viewWillAppear();
    arriving.screen->viewDidAppear();
    if (QPointer<ScreenView> view = leaving.view) {
        // The leaving view stays in front and uncovers the arriving one as it moves off to the
        // right, then it is retired.
        view->raise();
        slide(view, view->pos(), QPoint(w, view->y()), animated, [this, view] { retire(view); });
    }
    refreshBar(pane);
}

// Returns a copy, root first, which a caller can go through while the stack changes.
std::vector<ScreenPtr> QtNavigator::stack(Pane pane) const {
    std::vector<ScreenPtr> out;
    for (const auto& e : state(pane).stack) {
        out.push_back(e.screen);
    }
    return out;
}

void QtNavigator::present(ScreenPtr screen, Presentation presentation) {
    if (!screen) {
        return;
    }
    std::weak_ptr<Screen> weak = screen;
    // The layer has no action for presses beside the sheet, so they are swallowed and the sheet
    // stays. A full-screen one needs no dimming, as it covers the layer.
    auto* layer = new Layer(root_, QColor(0, 0, 0, presentation.style == ModalStyle::fullScreen ? 0 : 100), {});
    layer->setObjectName(QStringLiteral("modalLayer"));
    layer->show();
    layer->raise();
    QRect frame;
    switch (presentation.style) {
        case ModalStyle::formSheet: {
            const int w = static_cast<int>(presentation.size.width), h = static_cast<int>(presentation.size.height);
            // Centred, but never over the status strip: in a root 768 high, a sheet of 620 starts
            // at y 74, and one of 768 would start at 0 and is moved down to the strip's lower
            // edge.
            frame = QRect((root_->width() - w) / 2,
                          std::max(static_cast<int>(kStatusStripHeight), (root_->height() - h) / 2), w, h);
            break;
        }
        case ModalStyle::pageSheet: {
            const int w = 768;
            frame = QRect((root_->width() - w) / 2, static_cast<int>(kStatusStripHeight), w,
                          root_->height() - static_cast<int>(kStatusStripHeight));
            break;
        }
        case ModalStyle::fullScreen:
            frame = root_->rect();
            break;
    }
    auto* host = new QWidget(layer);
    host->setGeometry(frame);
    host->setAttribute(Qt::WA_StyledBackground);
    host->setStyleSheet(QStringLiteral("background: white;"));
    ScreenView* view = makeView(screen, host, std::nullopt);
    host->show();
    // Recorded before it appears, so that a dismiss from the screen's own callbacks finds it.
    modals_.push_back({screen, layer, view, presentation.transition});
    appear(screen);
    if (presentation.transition == ModalTransition::crossDissolve) {
        // The sheet and its dimmed ground dissolve in together; the effect goes once it has.
        setWidgetOpacity(layer, 0.0);
        fadeWidget(layer, 1.0, kSlideMs, [layer] { layer->setGraphicsEffect(nullptr); });
    } else {
        // Just the sheet slides up; the dimmed layer behind it is there at once.
        slide(host, QPoint(frame.x(), root_->height()), frame.topLeft(), true);
    }
}

void QtNavigator::dismiss(const ScreenPtr& screen) {
    auto it = std::find_if(modals_.begin(), modals_.end(), [&](const Modal& m) { return m.screen == screen; });
    if (it == modals_.end()) {
        return;
    }
    // Copied and erased before the screen is told, so a second dismiss from its callbacks finds
    // nothing and returns.
    Modal modal = *it;
    modals_.erase(it);
    disappear(modal.screen);
    QPointer<QWidget> layer = modal.layer;
    if (modal.transition == ModalTransition::crossDissolve && layer && layer->isVisible()) {
        // It dissolves away as it came, taking no input meanwhile and no longer counted as a sheet's layer.
        layer->setObjectName(QStringLiteral("closingModalLayer"));
        // While the layer fades, presses go through to what lies behind it.
        layer->setAttribute(Qt::WA_TransparentForMouseEvents);
        fadeWidget(layer, 0.0, kSlideMs, [layer] {
            if (layer) {
                layer->hide();
                layer->deleteLater();
            }
        });
        return;
    }
    retire(layer);
}

std::vector<ScreenPtr> QtNavigator::modals() const {
    std::vector<ScreenPtr> out;
    for (const auto& m : modals_) {
        out.push_back(m.screen);
    }
    return out;
}

// Turns a rectangle in the anchor screen's coordinates into the root's: with the view at (300,
// 60), a rectangle at (10, 20) comes out at (310, 80). Without an anchor, or when no view is
// found, the rectangle is taken as being in root coordinates already.
QRectF QtNavigator::anchorInRoot(const ScreenPtr& anchor, Rect r) const {
    QRectF rect(r.x(), r.y(), r.width(), r.height());
    if (!anchor) {
        return rect;
    }
    ScreenView* view = viewFor(anchor);
    if (!view) {
        // A screen shown inside another screen's view (an editor embedded in its owner) has no place of its own
        // here: its view is found in the window.
        for (QWidget* child : root_->findChildren<QWidget*>()) {
            auto* inside = dynamic_cast<ScreenView*>(child);  // the view class has no meta-object of its own
            if (inside && inside->screen() == anchor && inside->isVisible()) {
                view = inside;
                break;
            }
        }
    }
    if (view) {
        return rect.translated(view->mapTo(root_, QPoint(0, 0)));
    }
    return rect;
}

void QtNavigator::showPopover(ScreenPtr content, Size size, ScreenPtr anchor, Rect anchorRect, std::uint8_t arrows) {
    // There is one popover at a time, and the old one goes even when the new content is null.
    dismissPopover();
    if (!content) {
        return;
    }
    const QRectF a = anchorInRoot(anchor, anchorRect);
    const PopoverPlacement place = placePopover(a, root_->size(), size, arrows);
    auto* layer = new Layer(root_, QColor(0, 0, 0, 0), [this] { dismissPopover(); });
    layer->setObjectName(QStringLiteral("popoverLayer"));  // a click on it outside the popover closes it
    auto* box = new PopoverFrame(layer, place.arrow, place.arrowOffset);
    box->setGeometry(place.frame);
    auto* host = new QWidget(box);
    host->setAttribute(Qt::WA_StyledBackground);
    host->setStyleSheet(QStringLiteral("background: white;"));
    // The host gets its size here, before makeView gives the content view the host's rectangle.
    box->setContentHost(host);
    ScreenView* view = makeView(content, host, std::nullopt);
    layer->show();
    layer->raise();
    box->show();
    host->show();
    // Recorded before the content appears, since its callbacks may resize or dismiss the popover.
    // The anchor is kept in root coordinates for later resizes.
    popover_ = Popover{content, layer, box, view, a, size, arrows};
    appear(content);
}

void QtNavigator::resizePopover(Size size, bool animated) {
    if (!popover_ || !popover_->frame) {
        return;
    }
    auto* box = static_cast<PopoverFrame*>(popover_->frame.data());
    // Places the popover anew from the remembered anchor and allowed arrows, so a new size may
    // move it to another side.
    const PopoverPlacement place = placePopover(popover_->anchorRect, root_->size(), size, popover_->arrows);
    popover_->size = size;
    // The arrow changes at once, while an animated frame follows step by step; the frame lays its
    // content out again at each new size.
    box->setArrow(place.arrow, place.arrowOffset);
    if (!animated) {
        box->setGeometry(place.frame);
        return;
    }
    auto* animation = new QPropertyAnimation(box, "geometry", box);
    animation->setDuration(kSlideMs);
    animation->setStartValue(box->geometry());
    animation->setEndValue(place.frame);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

Size QtNavigator::popoverSize() const {
    return popover_ ? popover_->size : Size{};
}

void QtNavigator::dismissPopover() {
    if (!popover_) {
        return;
    }
    Popover p = *popover_;
    // Cleared before the content is told, so a dismiss from its callbacks returns at once and a
    // popover they open is not lost.
    popover_.reset();
    disappear(p.content);
    retire(p.layer);
}

ScreenPtr QtNavigator::popover() const {
    return popover_ ? popover_->content : nullptr;
}

QWidget* QtNavigator::popoverFrame() const {
    return popover_ ? popover_->frame.data() : nullptr;
}

QWidget* QtNavigator::popoverLayer() const {
    return popover_ ? popover_->layer.data() : nullptr;
}

QWidget* QtNavigator::paneHost(Pane pane) const {
    return state(pane).host.data();
}

// Finds the view of a screen the navigator itself shows, or null. A screen embedded in another
// screen's view is not found here, which is why anchorInRoot also searches the window.
ScreenView* QtNavigator::viewFor(const ScreenPtr& screen) const {
    if (!screen) {
        return nullptr;
    }
    if (full_.screen == screen) {
        return full_.view;
    }
    for (const auto* s : {&master_, &detail_}) {
        for (const auto& e : s->stack) {
            if (e.screen == screen)
                return e.view;
        }
    }
    for (const auto& m : modals_) {
        if (m.screen == screen)
            return m.view;
    }
    if (popover_ && popover_->content == screen) {
        return popover_->view;
    }
    return nullptr;
}

}  // namespace ui::qt
