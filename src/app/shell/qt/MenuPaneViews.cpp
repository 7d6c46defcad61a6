/*
 * Shows the main menu pane and, over the whole split view, the loading overlay. The pane builds
 * its buttons and captions once from the RootViewController, sends clicks back to it, and on
 * refresh takes over new button models and fades the synchronisation message. The overlay layer
 * works apart from that refresh: the SplitViewSurface calls its observer on a change, and the
 * layer copies the overlay's current state into its own widgets. Both paint their backgrounds from
 * the model at paint time.
 */
#include "app/shell/qt/MenuPaneViews.h"

#include <algorithm>

#include <QtCore/QPropertyAnimation>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include "app/shell/XoColorSelector.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::shellqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQRect;
using ui::qt::toQString;

void registerMenuPaneViews() {
    ui::qt::ViewRegistry::add(RootViewController::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new RootViewControllerWidget(s, parent);
    });
}

namespace {
// Null when the screen is of another class; the methods below then leave the pane empty.
RootViewController* menuOf(const ui::ScreenPtr& s) {
    return dynamic_cast<RootViewController*>(s.get());
}

// The caption's font, made smaller where the text would not fit its frame's width (the stand-in face is wider
// than the one the frames were laid out for), never below 12 pixels.
QFont fittedFont(QFont font, const QString& text, int width) {
    constexpr int kSmallest = 12;
    // A font of 18 pixels is tried at 18, 17 and so on down to 12, and a text still too wide at 12
    // keeps that size. A font set in points has a pixel size of -1 and is returned unchanged.
    while (font.pixelSize() > kSmallest && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

constexpr int kOverlayBarThickness = 4;  // pixels

// Writes a colour for a style sheet. The channels are cut to whole numbers and the alpha is passed
// on as it is: 12.7, 100, 0 and 0.5 give "rgba(12, 100, 0, 0.5)".
QString cssColor(const ui::Color& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(c.alpha);
}
}  // namespace

// Buttons -----------------------------------------------------------------------------------------------------------

MenuImageButton::MenuImageButton(MenuButton button, QWidget* parent)
    : QAbstractButton(parent), button_(std::move(button)) {
    // The slot in the object name tells the buttons apart. The enabled state is not taken from the
    // model here; buildGrid sets it.
    setObjectName(QStringLiteral("menuButton%1").arg(button_.slot));
    setGeometry(toQRect(button_.frame).toRect());
    setAccessibleName(toQString(button_.caption));
    setCursor(Qt::PointingHandCursor);
}

// Takes over the images and the enabled state of a newer model. Position, object name and
// accessible name stay as the constructor set them.
void MenuImageButton::setMenuButton(MenuButton button) {
    button_ = std::move(button);
    setEnabled(button_.enabled);
    update();
}

void MenuImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.35);  // an entry whose screen is not there yet
    if (button_.star) {
        // Scales from the star's nominal size to the widget's: a shape 100 wide in a button 150
        // wide is drawn at 1.5. It must precede the drawing, and it enlarges the text as well.
        p.scale(width() / RootViewController::kStarSize.width, height() / RootViewController::kStarSize.height);
        // The star's shape as drawn; its text wraps inside its rectangle (the painter elides single lines).
        const ui::DisplayList star = RootViewController::getStarPressed(isDown());
        // Copies the drawing without its text, keeping the order, since clips hold only between
        // their save and restore. An operation of a kind not tested for below is left out.
        ui::DisplayList shape;
        for (const auto& op : star.ops()) {
            if (std::holds_alternative<ui::DrawSave>(op))
                shape.save();
            else if (std::holds_alternative<ui::DrawRestore>(op))
                shape.restore();
            else if (const auto* c = std::get_if<ui::DrawClip>(&op))
                shape.clip(c->path, c->rule);
            else if (const auto* g = std::get_if<ui::DrawGradient>(&op))
                shape.gradient(g->rect, g->start, g->end, g->from, g->to);
            else if (const auto* st = std::get_if<ui::DrawStroke>(&op))
                shape.stroke(st->path, st->color, st->width, st->cap);
        }
        ui::qt::paintDisplayList(p, shape);
        // The text comes last so that it lies over the shape, and it wraps at words within its
        // rectangle.
        for (const auto& text : star.all<ui::DrawText>()) {
            p.setFont(toQFont(text.font));
            p.setPen(toQColor(text.color));
            p.drawText(toQRect(text.rect), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, toQString(text.text));
        }
        return;
    }
    const ui::ImageName& image = isDown() ? button_.highlightedImage : button_.normalImage;
    ui::qt::ImageCatalogue::draw(p, image, QRectF(rect()), ui::ImageFill::stretch);
}

// The overlay layer -----------------------------------------------------------------------------------------------

SplitSurfaceLayer::SplitSurfaceLayer(std::shared_ptr<SplitViewSurface> surface, QWidget* split)
    : QWidget(split), surface_(std::move(surface)) {
    setObjectName(QStringLiteral("splitSurfaceLayer"));
    setGeometry(0, 0, 1024, 768);
    // The surface is shared and may call the observer at a time when this layer is gone; the
    // QPointer then reads as null and the call does nothing.
    QPointer<SplitSurfaceLayer> self(this);
    surface_->setChangedObserver([self] {
        if (self)
            self->sync();
    });
    // An overlay may already be there before the first change is reported.
    sync();
}

SplitSurfaceLayer::~SplitSurfaceLayer() {
    // The surface can outlive the layer, so it must not keep an observer that belongs to it.
    surface_->setChangedObserver(nullptr);
}

// Brings the layer into line with the surface's overlay and can be called any number of times:
// child widgets are made on first need, and the timer and the fade are started once per overlay.
void SplitSurfaceLayer::sync() {
    const auto overlay = surface_->viewWithTag(LoadingOverlay::kTag);
    if (!overlay) {
        hide();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        // Removing the effect deletes it together with a fade still running on it, so the next
        // overlay starts fully opaque.
        setGraphicsEffect(nullptr);
        fading_ = false;
        if (spinTimer_) {
            killTimer(spinTimer_);
            spinTimer_ = 0;
        }
        return;
    }
    // While the overlay stands, the layer takes the mouse events in its area, which keeps taps
    // from the panes beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setGeometry(toQRect(overlay->frame).toRect());
    if (!label_) {
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("overlayText"));
        label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label_->setStyleSheet(QStringLiteral("color: white; background: black;"));
        label_->setFont(toQFont(XoColorSelector::fontForTextWithSize(18)));
    }
    label_->setGeometry(toQRect(overlay->labelFrame).toRect());
    label_->setText(toQString(overlay->text));
    if (overlay->progressBar) {
        if (!bar_) {
            bar_ = new QProgressBar(this);
            bar_->setObjectName(QStringLiteral("overlayProgress"));
            bar_->setRange(0, 1000);
            bar_->setTextVisible(false);
            bar_->setStyleSheet(
                QStringLiteral("QProgressBar { border: none; background: #333; } "
                               "QProgressBar::chunk { background: white; }"));
        }
        // A bar-style progress bar keeps its own thin height whatever its frame says, so the text below stays
        // readable.
        QRect frame = toQRect(overlay->progressBar->frame).toRect();
        frame.setHeight(kOverlayBarThickness);
        bar_->setGeometry(frame);
        // The bar counts in thousandths, and adding 0.5 rounds to the nearest: a progress of
        // 0.4567 gives 457.
        bar_->setValue(static_cast<int>(overlay->progressBar->progress * 1000 + 0.5));
        bar_->show();
    } else if (bar_) {
        bar_->hide();
    }
    // The test keeps a second timer from starting. A tick every 80 ms turns the spinner by 30
    // degrees, so a full turn takes 12 ticks, or 0.96 seconds.
    if (overlay->indicatorAnimating && !spinTimer_)
        spinTimer_ = startTimer(80);
    // Further changes may arrive during the fade; the flag keeps them from starting it again at
    // full opacity.
    if (overlay->fadingOut && !fading_) {
        fading_ = true;
        auto* effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(static_cast<int>(LoadingOverlay::kFadeOutSeconds * 1000));
        fade->setEasingCurve(QEasingCurve::OutQuad);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    show();
    raise();
    update();
}

void SplitSurfaceLayer::timerEvent(QTimerEvent*) {
    // The angle stays within 0 to 330: after 330 comes 0.
    spinAngle_ = (spinAngle_ + 30) % 360;
    update();
}

void SplitSurfaceLayer::paintEvent(QPaintEvent*) {
    // The overlay is read again at paint time and may have gone since the last change.
    const auto overlay = surface_->viewWithTag(LoadingOverlay::kTag);
    if (!overlay)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A pen is centred on its path, so a border 1 pixel wide drawn on the very edge would lose
    // half its width. The inset of half a pixel brings it fully inside.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, overlay->cornerRadius, overlay->cornerRadius);
    // The clip applies to the background alone; restoring it before the border keeps the outer
    // half of the line from being cut off.
    p.save();
    p.setClipPath(shape);
    ui::qt::ImageCatalogue::draw(p, overlay->background.image, QRectF(rect()), ui::ImageFill::pattern);
    p.restore();
    p.setPen(QPen(Qt::black, overlay->borderWidth));
    p.drawPath(shape);
    if (spinTimer_) {
        const QRectF spinner = toQRect(overlay->indicatorFrame);
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.translate(spinner.center());
            // Twelve strokes 30 degrees apart, from 9 to 18 pixels off the centre. Their opacity
            // rises from 40 to 238 of 255, so the brightest stroke seems to run round as the angle
            // advances.
            p.rotate(spinAngle_ + i * 30);
            p.setPen(QPen(QColor(255, 255, 255, 40 + i * 18), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -9), QPointF(0, -18));
            p.restore();
        }
    }
}

// The pane --------------------------------------------------------------------------------------------------------

RootViewControllerWidget::RootViewControllerWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    buildGrid();
    // The parameter has been moved into the base class by now, so the screen must be read through
    // the member function.
    auto* menu = menuOf(this->screen());
    // The split view's own widget holds both panes: the pane host's parent.
    if (menu && this->screen()->pane() == ui::Pane::master && parent && parent->parentWidget())
        layer_ = new SplitSurfaceLayer(menu->surface(), parent->parentWidget());
    refresh();
}

// Runs once, from the constructor, before the first refresh, which needs the buttons and the
// message label made here.
void RootViewControllerWidget::buildGrid() {
    auto* menu = menuOf(screen());
    if (!menu)
        return;
    for (const auto& b : menu->menuButtons()) {
        auto* button = new MenuImageButton(b, this);
        button->setEnabled(b.enabled);
        button->setVisible(!b.hidden);
        // Hidden entries are stored too, because refresh pairs buttons and models by index. They
        // get no caption, so captions_ can be shorter than buttons_.
        buttons_.push_back(button);
        QObject::connect(button, &QAbstractButton::clicked, this, [this, button] {
            // The model is read from the button at the moment of the click, so a press passes on
            // what the last refresh set.
            if (auto* m = menuOf(this->screen()))
                m->pressButton(button->menuButton());
        });
        if (b.hidden)
            continue;
        auto* caption = new QLabel(toQString(b.caption), this);
        caption->setObjectName(QStringLiteral("menuCaption%1").arg(b.slot));
        // A caption reads under its tile and takes no tap: a finger on it reaches the tile it lies over.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->setGeometry(toQRect(b.captionFrame).toRect());
        // What the pane shows of the frame: the star's frame reaches past the pane's edge.
        const int room = std::min(caption->width(), static_cast<int>(ui::kMasterWidth) - caption->x());
        caption->setFont(fittedFont(toQFont(XoColorSelector::fontForTextWithSize(18)), caption->text(), room));
        caption->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(cssColor(XoColorSelector::colorForText())));
        auto* shadow = new QGraphicsDropShadowEffect(caption);
        shadow->setOffset(1, 0);
        // Without blur this is a sharp copy of the text one pixel to the right.
        shadow->setBlurRadius(0);
        shadow->setColor(toQColor(XoColorSelector::colorForTitles()));
        caption->setGraphicsEffect(shadow);
        captions_.push_back(caption);
    }
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("syncMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    // White reads on the first edition's dark green only; the second's light green takes the ink of its bars.
    message_->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1.5px solid black; "
                                           "border-radius: 3px;")
                                .arg(cssColor(XoColorSelector::colorForTextOnTitles()),
                                     cssColor(XoColorSelector::colorForTitles())));
    // The label owns the effect, and refresh casts it back to this type without a check, so it
    // must not be replaced by an effect of another kind.
    message_->setGraphicsEffect(new QGraphicsOpacityEffect(message_));
    message_->hide();
}

void RootViewControllerWidget::refresh() {
    ScreenView::refresh();
    auto* menu = menuOf(screen());
    if (!menu)
        return;
    // Entries become enabled as their screens are registered.
    const auto models = menu->menuButtons();
    // Stops at the shorter of the two lists, should the menu's number of entries have changed
    // since the grid was built.
    for (std::size_t i = 0; i < buttons_.size() && i < models.size(); ++i)
        buttons_[i]->setMenuButton(models[i]);
    // The label is missing when no menu was there while the grid was built.
    if (!message_)
        return;
    const auto& label = menu->syncMessage();
    auto* effect = static_cast<QGraphicsOpacityEffect*>(message_->graphicsEffect());
    if (!label) {
        message_->hide();
        // No real alpha is negative, so -1 makes the next message count as new.
        messageTarget_ = -1;
    } else if (label->targetAlpha != messageTarget_) {
        // A new message starts out invisible. One already shown keeps its opacity, so going from
        // target 1 to 0 fades it out from where it stands. While the target stays the same, the
        // branch is not entered and a running fade is left alone.
        if (messageTarget_ < 0)
            effect->setOpacity(0);
        messageTarget_ = label->targetAlpha;
        message_->setGeometry(toQRect(label->frame).toRect());
        message_->setText(toQString(label->text));
        message_->show();
        message_->raise();
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(static_cast<int>(label->fadeSeconds * 1000));
        // Starting from the present opacity avoids a jump when the target changes in the middle of
        // a fade.
        fade->setStartValue(effect->opacity());
        fade->setEndValue(label->targetAlpha);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

void RootViewControllerWidget::paintEvent(QPaintEvent*) {
    auto* menu = menuOf(screen());
    if (!menu || !menu->background())
        return;
    QPainter p(this);
    ui::qt::ImageCatalogue::draw(p, menu->background()->image, QRectF(rect()), ui::ImageFill::pattern);
}

}  // namespace app::shellqt
