/*
 * Draws the weekly agenda and turns mouse input into calls on its XoWeekCalendar.
 * WeekCalendarWidget filters the events of the grid, the source list and the bar buttons, maps
 * positions to its own coordinates and passes them to the screen's drag calls; its refresh()
 * carries the controller's state back into labels, overlay and popovers. The grid and the dragged
 * block paint from that state directly, and their sync() compares a counter to start an animation
 * once per change. Popovers point at parts the agenda owns, and syncPopover() replaces one when
 * the agenda's part differs.
 */
#include "app/activity/qt/AgendaViews.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPoint>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/activity/PlannerGeometry.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/TextLayout.h"
#include "platform/time/Calendar.h"
#include "platform/ui/Alert.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::activityqt {

using ui::qt::toQString;

namespace {

// Gives null for an empty pointer as well as for a screen of another class. The result is
// borrowed: the caller has to hold the ScreenPtr for as long as it uses it.
XoWeekCalendar* agendaOf(const ui::ScreenPtr& s) {
    return dynamic_cast<XoWeekCalendar*>(s.get());
}

// Frames of the 1024 × 768 screen the agenda is laid out for.
constexpr int kStripX = 244;
constexpr int kStripY = 139;
constexpr int kStripHeight = 41;
constexpr int kHourLabelWidth = 60;
constexpr int kGridTop = kStripY + kStripHeight;
// The list of unplanned activities, left of the grid: its title bar, then its table.
constexpr int kSourceX = 20;
constexpr int kSourceWidth = kStripX - kSourceX;
constexpr int kSourceTitleY = kStripY - 4;
constexpr int kSourceTitleHeight = 41;

// The week title's font: 30 pixels, or less until the title fits its label's width.
void fitTitle(QLabel* title) {
    QFont font = title->font();
    // Starting from 30 at each call lets the title grow back after a long one. The loop ends at 12
    // even if the text is still too wide. The width comes from the label's geometry, so
    // resizeEvent() calls this again after placing the label.
    int size = 30;
    font.setPixelSize(size);
    while (size > 12 && QFontMetrics(font).horizontalAdvance(title->text()) > title->contentsRect().width()) {
        font.setPixelSize(--size);
    }
    title->setFont(font);
}
// Hours shown at the top when the agenda opens.
constexpr int kFirstShownHour = 8;

QRectF toQRectF(const ui::Rect& r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

// The smallest pixel size a block's caption shrinks to.
constexpr double kSmallestCaptionSize = 10;

// The lock stands at the block's top-left corner.
QRectF lockFrame(const QRectF& block) { return {block.left() + 2, block.top() + 2, 25, 25}; }

void paintLock(QPainter& p, const QRectF& block) {
    const QRectF at = lockFrame(block);
    ui::qt::ImageCatalogue::draw(p, ui::ImageName{u"icon_lock.png"}, at, ui::ImageFill::stretch);
    ui::qt::recordDrawnIcon(p, at);
}

// Where a block's caption goes: inside its edge; a locked block's starts right of its lock, so that the lock hides
// none of it.
QRectF captionRoom(const QRectF& block, bool locked) {
    // For a block 120 wide starting at 0 the caption runs from 5 to 115. If locked, the lock
    // covers 2 to 27 and the caption starts at 30. A block 20 wide gives a locked caption a
    // negative width, from 30 to 15, which CaptionMinimum::heldBy() turns down.
    QRectF room = block.adjusted(5, 5, -5, -5);
    if (locked)
        room.setLeft(lockFrame(block).right() + 3);
    return room;
}

// The least room a caption is drawn in: a letter of the smallest size wide and a line high. A week of thousands of
// activities narrows its blocks to slivers, whose captions could only spill over their neighbours: they show none.
struct CaptionMinimum {
    double width = 0;
    double height = 0;
    // Measures text, so a paint of the whole grid calls it once and not per block.
    static CaptionMinimum measured() {
        const ui::FontSpec smallest = ui::FontSpec::system(kSmallestCaptionSize);
        const auto& metrics = ui::qt::qtTextMetrics();
        return {metrics.width(u"M", smallest), metrics.lineHeight(smallest)};
    }
    bool heldBy(const QRectF& room) const { return room.width() >= width && room.height() >= height; }
};

// The edition's corporate colour, as the agenda's bars, strips and popover edges take it, and the ink that reads
// on it.
QString titleColour() {
    // HexArgb keeps the colour's alpha in the style sheet; the default name() would drop it.
    return ui::qt::toQColor(XoColorSelector::colorForTitles()).name(QColor::HexArgb);
}

QString titleBarStyle() {
    return QStringLiteral("background: %1; color: %2;")
        .arg(titleColour(), ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name());
}

// A caption's lines in `room`: broken at spaces only (a name never goes letter by letter down a narrow block), a
// word wider than the room cut with "…", and no more lines than the room's height holds, the last one ending in
// "…" where words were left out.
ui::TextBlock captionLines(const std::u16string& caption, const QRectF& room, const ui::FontSpec& font) {
    // The cut and the shrinking work together: truncated is set whenever a word was elided or
    // lines were left out, and fittedCaptionSize() takes that as the sign to try a smaller font.
    const auto& metrics = ui::qt::qtTextMetrics();
    const auto fits = [&](std::u16string_view t) { return metrics.width(t, font) <= room.width(); };
    ui::TextBlock block;
    block.lineHeight = metrics.lineHeight(font);
    std::u16string line;
    for (std::size_t at = 0; at <= caption.size();) {
        // Without a further space find() gives npos, which is brought down to the caption's end.
        // For "ab cd" the words are 0 to 2 and 3 to 5; then at becomes 6, past the size of 5, and
        // the loop ends.
        const std::size_t space = std::min(caption.find(u' ', at), caption.size());
        std::u16string word = caption.substr(at, space - at);
        at = space + 1;
        // Two spaces in a row, or one at either end, give an empty word. Dropping it makes a run
        // of spaces count as one.
        if (word.empty())
            continue;
        if (!fits(word)) {
            word = ui::elideTail(word, font, room.width(), metrics);
            block.truncated = true;
        }
        // Words are gathered in line as long as the joined text fits. The word that no longer fits
        // starts the next line, and the finished one is moved into the block.
        if (line.empty())
            line = std::move(word);
        else if (fits(line + u" " + word))
            line += u" " + word;
        else
            block.lines.push_back(std::exchange(line, std::move(word)));
    }
    // The last line is still in hand after the loop. An empty caption also passes here and gives
    // one empty line, so the block has at least one.
    block.lines.push_back(std::move(line));
    // The tiny addition saves a line lost to rounding: a room 36 high with lines of 12 should hold
    // 3, but a quotient just under 3 would be floored to 2. One line is kept even in a lower room.
    const auto most =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(room.height() / block.lineHeight + 1e-9)));
    if (block.lines.size() > most) {
        // The last line that stays is joined with the one after it and cut again. With lines
        // "one", "two" and "three" and room for two, the text "two three" is cut to the width. It
        // is too wide by construction, as the wrap would otherwise have kept the two together, so
        // the cut shows.
        const std::u16string rest = block.lines[most - 1] + u" " + block.lines[most];
        block.lines.resize(most);
        block.lines.back() = ui::elideTail(rest, font, room.width(), metrics);
        block.truncated = true;
    }
    return block;
}

// A block narrowed by the activities beside it wraps its caption to many lines: the font shrinks from `start`, down
// to a readable size, until its words all fit the room.
double fittedCaptionSize(const std::u16string& caption, const QRectF& room, double start) {
    // Wraps the whole caption again at each size: from 13 it may try 13, 12 and 11 and then settle
    // for 10 untested, where captionLines() cuts what is left over. That cost is why
    // DayGridWidget::captionSize() remembers the result.
    ui::FontSpec font = ui::FontSpec::system(start);
    while (font.size > kSmallestCaptionSize && captionLines(caption, room, font).truncated)
        font.size -= 1;
    return font.size;
}

// A count of folded blocks is read as one number, never broken inside it: it takes the block's width but for a thin
// edge and shrinks until it stays on one line (its block is wide enough for that at the smallest size).
QRectF countRoom(const QRectF& block) {
    return block.adjusted(2, 5, -2, -5);
}

double fittedCountSize(const std::u16string& caption, const QRectF& room, double start) {
    ui::FontSpec font = ui::FontSpec::system(start);
    // Measures the count as a single line, where fittedCaptionSize() would accept a break at a
    // space.
    while (font.size > kSmallestCaptionSize && ui::qt::qtTextMetrics().width(caption, font) > room.width())
        font.size -= 1;
    return font.size;
}

// The block filled black, then its colour inside a point's edge: two fills, where a stroked edge cost a week of
// 25,000 narrow blocks 30 ms on each frame of its fade-in.
void paintBlockFrame(QPainter& p, const QRectF& r, const ui::Color& colour) {
    p.fillRect(r, Qt::black);
    // A block no more than 2 wide or high has no inside left and stays black.
    if (const QRectF inside = r.adjusted(1, 1, -1, -1); inside.isValid())
        p.fillRect(inside, ui::qt::toQColor(colour));
}

// The caption's ink on the block's colour (laid over the grid's white): white or black, whichever reads better.
ui::Color captionInk(const ui::Color& colour) {
    // Gives the channel's linear light after mixing the colour with white by its alpha. Black at
    // alpha 0.5 becomes 127.5, or 0.5 of full scale, and about 0.214 of linear light.
    const auto channel = [&](double v) {
        const double x = (v * colour.alpha + 255 * (1 - colour.alpha)) / 255;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * channel(colour.red) + 0.7152 * channel(colour.green) + 0.0722 * channel(colour.blue);
    // Compares the contrast of white ink with that of black ink. For the half-transparent black
    // above, white reaches 1.05 / 0.264, about 4.0, and black 0.264 / 0.05, about 5.3, so black is
    // taken. The two are equal at a luminance of about 0.18; darker grounds get white.
    return (1.05 / (l + 0.05) >= (l + 0.05) / 0.05) ? ui::Color::white() : ui::Color::black();
}

void paintCaption(QPainter& p, const QRectF& room, const std::u16string& caption, double size,
                  const ui::Color& ground) {
    const ui::FontSpec font = ui::FontSpec::system(size);
    std::u16string shown;
    for (const auto& line : captionLines(caption, room, font).lines)
        shown += (shown.empty() ? u"" : u"\n") + line;
    ui::DisplayList text;
    // The text is already broken and cut to the room, and its line breaks travel in the string, so
    // no line limit is set here. Font and room must be the ones captionLines() measured with, or
    // the lines would wrap a second time.
    text.wrappedText(ui::Rect(room.x(), room.y(), room.width(), room.height()), shown, font, captionInk(ground),
                     ui::TextAlignment::left, ui::kUnlimitedLines);
    ui::qt::paintDisplayList(p, text);
}

// A block on its own (the floating one of a drag), its caption fitted as it is drawn.
void paintBlock(QPainter& p, const QRectF& r, const ui::Color& colour, const std::u16string& caption) {
    paintBlockFrame(p, r, colour);
    const QRectF room = captionRoom(r, false);
    if (CaptionMinimum::measured().heldBy(room))
        paintCaption(p, room, caption, fittedCaptionSize(caption, room, QFontInfo(p.font()).pixelSize()), colour);
}

// Fades a widget in from transparent over the time; the effect goes when the fade ends, so that the widget is
// drawn directly again (a new fade replaces a running one).
void fadeIn(QWidget* widget, double seconds) {
    // The effect belongs to the widget and the animation to the effect. Setting a new effect
    // deletes the previous one, and its running animation goes with it, so two fades can't pull at
    // the same widget.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    // The duration is in milliseconds: 0.25 seconds become 250.
    fade->setDuration(static_cast<int>(seconds * 1000));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget, effect] {
        if (widget->graphicsEffect() == effect)
            widget->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

// One fade animation is made here and reused by showOverlay() and fadeOut(); the overlay starts
// hidden.
LoadingOverlayWidget::LoadingOverlayWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingOverlay"));
    effect_ = new QGraphicsOpacityEffect(this);
    effect_->setOpacity(1);
    setGraphicsEffect(effect_);
    fade_ = new QPropertyAnimation(effect_, "opacity", this);
    fade_->setDuration(static_cast<int>(AgendaLoadingOverlay::kFadeOutSeconds * 1000));
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    // Reached when a fade runs to its end, not when showOverlay() stops it. Input is accepted
    // again here, so that the next time the overlay is shown it blocks what lies beneath.
    QObject::connect(fade_, &QPropertyAnimation::finished, this, [this] {
        hide();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    });
    hide();
}

void LoadingOverlayWidget::showOverlay(const AgendaLoadingOverlay& overlay, const QRect& frame) {
    // A fade still running has to stop first, or it would go on lowering the opacity and then hide
    // the overlay just shown. Stopping does not emit finished, so the opacity and the mouse
    // attribute are put back by hand.
    fade_->stop();
    effect_->setOpacity(1);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    text_ = toQString(overlay.text);
    cornerRadius_ = overlay.cornerRadius;
    borderWidth_ = overlay.borderWidth;
    border_ = ui::qt::toQColor(overlay.border);
    background_ = ui::qt::toQColor(overlay.background);
    textSize_ = AgendaLoadingOverlay::kTextSize;
    setGeometry(frame);
    show();
    raise();
    update();
}

void LoadingOverlayWidget::fadeOut() {
    // The agenda calls this at each refresh that has no overlay. Without the test, a refresh
    // during the fade would ask for it again, and one after it would fade a hidden widget.
    if (!isVisible() || fading())
        return;
    // What is under it takes the input again while it fades.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    fade_->start();
}

bool LoadingOverlayWidget::fading() const {
    return fade_->state() == QAbstractAnimation::Running;
}

void LoadingOverlayWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its outline, so half its width would fall outside the widget. A border
    // of 2 moves the box in by 1 on each side.
    const qreal inset = borderWidth_ / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(QPen(border_, borderWidth_));
    p.setBrush(background_);
    p.drawRoundedRect(box, cornerRadius_, cornerRadius_);
    if (text_.isEmpty())
        return;
    QFont font = p.font();
    font.setPixelSize(static_cast<int>(textSize_));
    p.setFont(font);
    p.setPen(Qt::black);
    // A line as wide as the overlay and 40 high, in its middle.
    p.drawText(QRectF(0, (height() - 40) / 2.0, width(), 40), Qt::AlignCenter, text_);
}

void registerActivityViews() {
    // Ties the controller's class name to its widget, so this has to run before the registry is
    // asked for the agenda's view.
    ui::qt::ViewRegistry::add(XoWeekCalendar::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new WeekCalendarWidget(s, parent);
    });
}

DayGridWidget::DayGridWidget(ui::ScreenPtr screen, QWidget* parent) : QWidget(parent), screen_(std::move(screen)) {
    setObjectName(QStringLiteral("dayGrid"));
    setFixedSize(sizeHint());
    // Takes over the planner's present count, so that a refit made before this widget existed is
    // not faded in by the first sync().
    if (const auto* agenda = agendaOf(screen_))
        refits_ = agenda->planner().refits();
    refitFade_ = new QVariantAnimation(this);
    refitFade_->setDuration(static_cast<int>(XoDropCalendar::kRefitFadeSeconds * 1000));
    refitFade_->setEasingCurve(QEasingCurve::OutQuad);
    refitFade_->setStartValue(0.0);
    refitFade_->setEndValue(1.0);
    // The animation drives no property. Each step just asks for a repaint, and blockOpacity()
    // reads the current value while painting.
    QObject::connect(refitFade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    QObject::connect(refitFade_, &QVariantAnimation::finished, this, [this] {
        fading_.clear();
        update();
    });
}

// Remembers the fitted size per activity, since a paint can come with each step of a fade or
// scroll. An entry holds for one caption, room size and starting size. The room's position is left
// out, because moving a block does not change how its text wraps.
double DayGridWidget::captionSize(const AgendaBlock& block, const QRectF& room, double start) {
    // A new activity gets an empty entry, and added forces its first fitting. A known one is
    // fitted again just when one of the three inputs differs.
    const auto [fit, added] = fitted_.try_emplace(block.activityId);
    if (added || fit->second.caption != block.caption || fit->second.room != room.size() || fit->second.start != start)
        fit->second = {block.caption, room.size(), start, fittedCaptionSize(block.caption, room, start)};
    return fit->second.size;
}

void DayGridWidget::sync() {
    const auto* agenda = agendaOf(screen_);
    // Entries are kept by activity, so without this clearing the cache would grow with each week
    // visited.
    if (agenda && agenda->weeksShown() != weeksShown_) {
        // The captions of the weeks gone are not drawn again.
        weeksShown_ = agenda->weeksShown();
        fitted_.clear();
    }
    if (!agenda || agenda->planner().refits() == refits_)
        return;
    // The count is stored before the list is looked at, so a refit that touched no block is ticked
    // off too and not examined again.
    refits_ = agenda->planner().refits();
    if (agenda->planner().refitted().empty())
        return;
    // The blocks go transparent at their new frames and come back (a new drop restarts the fade).
    refitFade_->stop();
    fading_ = agenda->planner().refitted();
    // start() does nothing on a running animation, which is why it was stopped above: the value
    // has to go back to 0 for the new blocks.
    refitFade_->start();
    update();
}

// Blocks outside the last refit, and all blocks once the animation is over, are opaque. The others
// share one value, so they come back together.
double DayGridWidget::blockOpacity(const std::u16string& activityId) const {
    if (refitFade_->state() != QAbstractAnimation::Running ||
        std::find(fading_.begin(), fading_.end(), activityId) == fading_.end())
        return 1.0;
    return refitFade_->currentValue().toDouble();
}

QSize DayGridWidget::sizeHint() const {
    // The hour labels take the 60 pixels to the right of the day columns, so block frames start at
    // x 0 without an offset.
    return {static_cast<int>(grid::kDayAreaWidth) + kHourLabelWidth, static_cast<int>(grid::kRows * grid::kRowHeight)};
}

std::vector<ui::qt::TapTarget> DayGridWidget::tapTargets() const {
    std::vector<ui::qt::TapTarget> out;
    // Frames are cut to the grid, so that a target does not reach outside this widget.
    if (const auto* agenda = agendaOf(screen_))
        for (const auto& b : agenda->blocks())
            out.push_back({toQRectF(b.frame).toRect() & rect(), QStringLiteral("bloque ") + toQString(b.caption)});
    return out;
}

void DayGridWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const auto rowHeight = static_cast<int>(grid::kRowHeight);
    for (int r = 0; r < grid::kRows; ++r) {
        const int y = r * rowHeight;
        // 08:00 to 21:59 at full strength.
        const bool working = r >= 8 && r < 22;
        p.fillRect(0, y, static_cast<int>(grid::kDayAreaWidth), rowHeight,
                   working ? QColor(245, 245, 245) : QColor(230, 230, 230));
        p.setPen(QColor(200, 200, 200));
        p.drawLine(0, y, static_cast<int>(grid::kDayAreaWidth), y);
        p.setPen(Qt::black);
        p.drawText(static_cast<int>(grid::kDayAreaWidth) + 8, y + 12,
                   QStringLiteral("%1:00").arg(r, 2, 10, QLatin1Char('0')));
    }
    p.setPen(QColor(200, 200, 200));
    // Five columns need four lines between them, at one to four column widths.
    for (int c = 1; c < 5; ++c) {
        const int x = c * static_cast<int>(grid::kColumnWidth);
        p.drawLine(x, 0, x, height());
    }
    const auto* agenda = agendaOf(screen_);
    if (!agenda)
        return;
    // A week may hold thousands of blocks: only those in the exposed area are drawn.
    const QRectF exposed = event->rect();
    // Measured once for the whole loop, as it is the same for all blocks.
    const CaptionMinimum least = CaptionMinimum::measured();
    // QFontInfo gives the size in pixels even where the font was set in points; QFont::pixelSize()
    // would then return -1.
    const double start = QFontInfo(p.font()).pixelSize();
    for (const auto& b : agenda->blocks()) {
        const QRectF r = toQRectF(b.frame);
        if (!r.intersects(exposed))
            continue;
        // Setting the painter's opacity just on a change spares a state switch for each block in a
        // run of equal ones.
        if (const double opacity = blockOpacity(b.activityId); opacity != p.opacity())
            p.setOpacity(opacity);
        paintBlockFrame(p, r, b.colour);
        // A block that stands for folded activities carries a count as its caption: it gets the
        // wider room and must stay on one line. Its size is not cached, as fitting it takes one
        // measurement per step and no wrapping.
        if (!b.foldedIds.empty()) {
            if (const QRectF room = countRoom(r); least.heldBy(room)) {
                paintCaption(p, room, b.caption, fittedCountSize(b.caption, room, start), b.colour);
            }
        } else if (const QRectF room = captionRoom(r, b.locked); least.heldBy(room)) {
            paintCaption(p, room, b.caption, captionSize(b, room, start), b.colour);
        }
        // Painted after the frame, which would cover it; captionRoom() has kept the caption clear
        // of it.
        if (b.locked)
            paintLock(p, r);
    }
    p.setOpacity(1.0);
}

DraggedBlockWidget::DraggedBlockWidget(ui::ScreenPtr screen, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)) {
    setObjectName(QStringLiteral("draggedBlock"));
    // This widget lies over the whole agenda, so without the attribute it would take the presses
    // meant for the grid, the list and the buttons.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // As in the grid, the present count is taken over so that an earlier exit is not played.
    if (const auto* agenda = agendaOf(screen_))
        exits_ = agenda->planner().ghostExits();
    leave_ = new QVariantAnimation(this);
    leave_->setDuration(static_cast<int>(GhostExit::kSeconds * 1000));
    leave_->setEasingCurve(QEasingCurve::InOutQuad);
    leave_->setStartValue(0.0);
    leave_->setEndValue(1.0);
    QObject::connect(leave_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    QObject::connect(leave_, &QVariantAnimation::finished, this, [this] { update(); });
}

void DraggedBlockWidget::sync() {
    const auto* agenda = agendaOf(screen_);
    if (!agenda || agenda->planner().ghostExits() == exits_)
        return;
    exits_ = agenda->planner().ghostExits();
    // Stopped first because start() leaves a running animation alone: a second drop has to play
    // its exit from the beginning.
    leave_->stop();
    leave_->start();
}

bool DraggedBlockWidget::leaving() const {
    return leave_->state() == QAbstractAnimation::Running;
}

void DraggedBlockWidget::paintEvent(QPaintEvent*) {
    const auto* agenda = agendaOf(screen_);
    if (!agenda)
        return;
    QPainter p(this);
    // A block being dragged goes before the exit animation, so a new drag begun during an exit
    // hides the leaving block at once. Once the animation has ended, the exit the planner still
    // holds is no longer drawn.
    if (!agenda->planner().ghost()) {
        const auto& exit = agenda->planner().ghostExit();
        if (!exit || !leaving())
            return;
        // Transparent as it reaches where it went; without its time bubble.
        const double t = leave_->currentValue().toDouble();
        QRectF r = toQRectF(exit->ghost.frame);
        const QPointF from = r.center();
        // The centre moves in a straight line and the block fades at the same pace. Going from x
        // 100 to x 300, a value of 0.25 puts it at 150 with an opacity of 0.75.
        r.moveCenter(from + (QPointF(exit->centre.x, exit->centre.y) - from) * t);
        p.setOpacity(1.0 - t);
        paintBlock(p, r, exit->ghost.colour, exit->ghost.caption);
        return;
    }
    const DraggedBlock& g = *agenda->planner().ghost();
    // The frame is used as it stands, because this widget starts at the agenda's own origin and
    // shares its coordinates.
    const QRectF r = toQRectF(g.frame);
    paintBlock(p, r, g.colour, g.caption);
    if (g.hour.empty())
        return;
    // The time bubble stands left of the block's top.
    const QRectF bubble(r.left() - 52, r.top() - 10, 48, 22);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(QColor(255, 255, 220));
    p.drawRoundedRect(bubble, 6, 6);
    p.setPen(Qt::black);
    p.drawText(bubble, Qt::AlignCenter, toQString(g.hour));
}

// The actions belong to the agenda and are held here by plain pointer. The handlers compare it
// with agenda->actions() before they use it.
ActionsPopoverWidget::ActionsPopoverWidget(ui::ScreenPtr screen, XoAccionesActividad* actions, QWidget* parent)
    : QFrame(parent), screen_(std::move(screen)), actions_(actions) {
    setObjectName(QStringLiteral("actionsPopover"));
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("#actionsPopover { background: white; border: 1px solid %1; }").arg(titleColour()));
    rebuild();
}

// Lays out the whole content from the controller, for the constructor and again when the picker
// may have come or gone.
void ActionsPopoverWidget::rebuild() {
    // The old content may hold the button being clicked: it goes once the click is over.
    const auto old = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto* child : old) {
        child->hide();
        child->deleteLater();
    }
    // The old buttons are still alive but due to be deleted, so the pointers to them go now.
    buttons_.clear();
    picker_ = nullptr;
    const int width = static_cast<int>(XoAccionesActividad::kWidth);
    auto* header = new QLabel(toQString(actions_->headerTitle()), this);
    header->setObjectName(QStringLiteral("popoverTitle"));
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(titleBarStyle() + QStringLiteral(" font-weight: bold;"));
    header->setGeometry(5, 5, width - 10, 45);
    // Rows are 40 high and buttons come every 45: two rows stand at 50 and 90, and after the gap
    // of 5 the first button is at 135.
    int y = 50;
    for (const auto& row : actions_->rows()) {
        auto* title = new QLabel(toQString(row.title), this);
        title->setGeometry(10, y, 140, 40);
        auto* value = new QLabel(toQString(row.value), this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setGeometry(150, y, width - 160, 40);
        y += 40;
    }
    y += 5;
    const bool closed = actions_->activity().closed;
    for (const auto b : actions_->buttons()) {
        auto* button = new QPushButton(toQString(XoAccionesActividad::buttonTitle(b)), this);
        button->setGeometry(5, y, closed ? 290 : 310, 40);
        QObject::connect(button, &QPushButton::clicked, this, [this, b] { tapped(b); });
        buttons_.push_back(button);
        y += 45;
    }
    const double content = actions_->contentHeight();
    if (actions_->pickerShown()) {
        const platform::TimeZone zone = AppContext::current().zone();
        const PlannerGeometry geometry(zone);
        const auto& a = actions_->activity();
        // The end exists only with both its date and its time, and join() may still give none; the
        // picker then keeps its own starting time.
        const auto end = a.dateFin && a.timeFin ? geometry.join(*a.dateFin, *a.timeFin) : std::nullopt;
        const auto minimum = actions_->pickerMinimum();
        picker_ = new QTimeEdit(this);
        picker_->setObjectName(QStringLiteral("endPicker"));
        picker_->setDisplayFormat(QStringLiteral("HH:mm"));
        const auto timeOf = [&zone](platform::Date d) {
            // Shows the instant as hour and minute in the app's time zone, or 00:00 if the
            // calendar can't split it.
            const auto c = platform::Calendar(zone).components(d);
            return c ? QTime(c->hour, c->minute) : QTime(0, 0);
        };
        // The minimum is set before the time, so an end earlier than the minimum is raised to it
        // by the picker.
        if (minimum)
            picker_->setMinimumTime(timeOf(*minimum));
        if (end)
            picker_->setTime(timeOf(*end));
        picker_->setGeometry(5, static_cast<int>(content - XoAccionesActividad::kPickerHeight) + 5, width - 10, 40);
        // Connected after the time is set, so filling the picker does not call picked() as if the
        // user had chosen.
        QObject::connect(picker_, &QTimeEdit::timeChanged, this, [this](const QTime& t) { picked(t); });
    }
    setFixedSize(width, static_cast<int>(content));
    // New children of a visible popover have to be shown explicitly. The old ones are still
    // children until their deferred deletion, and are skipped so that they stay hidden.
    for (auto* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!old.contains(child))
            child->show();
}

void ActionsPopoverWidget::tapped(XoAccionesActividad::Button b) {
    const ui::ScreenPtr held = screen_;  // the action may close the agenda
    auto* agenda = agendaOf(held);
    // A click may arrive when the agenda has already replaced or dropped these actions. The
    // pointers are compared without following actions_, which might no longer be valid.
    if (!agenda || agenda->actions() != actions_)
        return;
    actions_->tap(b);
    // The same test again, since tap() can change what the agenda holds. From here on actions_ is
    // used just when it is still the current one.
    if (agenda->actions() != actions_)
        return;  // the action closed the popover, and this widget with it
    auto* alerts = AppContext::current().alerts;
    if (const auto& alert = actions_->alert(); alert && alerts)
        alerts->show({u"Error", alert->message, {alert->button}}, {});
    if (actions_->questionPending() && alerts) {
        // The answer comes later, so the handler holds the agenda weakly: an open question does
        // not keep a closed agenda alive.
        std::weak_ptr<ui::Screen> weak = held;
        XoAccionesActividad* asked = actions_;
        alerts->show({u"Mensaje", u"¿Está seguro de que quiere eliminar la actividad?", {u"Cancelar", u"Aceptar"}},
                     [weak, asked](int button) {
                         const auto screen = weak.lock();
                         auto* a = agendaOf(screen);
                         // The pointer kept with the question is compared first and used only if
                         // the agenda still has those actions. Button 1 is "Aceptar"; 0,
                         // "Cancelar", is passed on as a refusal.
                         if (a && a->actions() == asked)
                             asked->answerDelete(button == 1);
                     });
    }
    // Changing the duration can show or hide the picker, which alters both the content and the
    // popover's height.
    if (b == XoAccionesActividad::Button::changeDuration)
        rebuild();
}

void ActionsPopoverWidget::picked(const QTime& time) {
    const auto* agenda = agendaOf(screen_);
    if (!agenda || agenda->actions() != actions_)
        return;
    const auto& a = actions_->activity();
    // The picker supplies no day, so without a present end there is nothing to attach the time to.
    if (!a.dateFin || !a.timeFin || !time.isValid())
        return;
    const platform::TimeZone zone = AppContext::current().zone();
    const platform::Calendar calendar(zone);
    // The day is taken from the present end in the app's time zone. An end at 10:00 and a picked
    // 11:30 give 11:30 of that same day; the picker can't move the end to another day.
    const auto end = PlannerGeometry(zone).join(*a.dateFin, *a.timeFin);
    const auto day = end ? calendar.components(*end) : std::nullopt;
    if (!day)
        return;
    // A day and time the calendar can't turn into a date leave the end as it was.
    if (const auto chosen = calendar.date(day->year, day->month, day->day, time.hour(), time.minute()))
        actions_->pickEnd(*chosen);
}

// The rows are read once, here. The stored pointer lets syncPopover() see whether the agenda still
// shows this address, and a different one gets a new widget.
AddressPopoverWidget::AddressPopoverWidget(const XoPopOverPendientes& address, QWidget* parent)
    : QFrame(parent), address_(&address) {
    setObjectName(QStringLiteral("addressPopover"));
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("#addressPopover { background: white; border: 1px solid %1; }").arg(titleColour()));
    const int width = static_cast<int>(XoPopOverPendientes::kWidth);
    title_ = new QLabel(toQString(address.title()), this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(titleBarStyle() + QStringLiteral(" font-weight: bold; border: 1px solid black;"));
    title_->setGeometry(5, 5, width - 10, 45);
    int y = 50;
    for (const auto& [title, value] : address.rows()) {
        auto* t = new QLabel(toQString(title), this);
        t->setGeometry(10, y, 150, 40);
        auto* v = new QLabel(toQString(value), this);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setGeometry(160, y, width - 175, 40);
        values_.push_back(v);
        y += 40;
    }
    setFixedSize(width, static_cast<int>(XoPopOverPendientes::kHeight));
}

FilterPopoverWidget::FilterPopoverWidget(ui::ScreenPtr screen, XoDropFilter* filters, QWidget* parent)
    : QFrame(parent), screen_(std::move(screen)), filters_(filters) {
    setObjectName(QStringLiteral("filterPopover"));
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("#filterPopover { background: white; border: 1px solid %1; }").arg(titleColour()));
    const ui::Size size = filters->contentSize();
    const int width = static_cast<int>(size.width);
    const auto& rows = filters->rows();
    // The rows share the content's height evenly, rounded down: 300 for 7 rows gives 42 each and
    // leaves 6 at the foot. The fixed 44 avoids a division by zero when there are no rows.
    const int rowHeight = rows.empty() ? 44 : static_cast<int>(size.height) / static_cast<int>(rows.size());
    int y = 0;
    for (size_t i = 0; i < rows.size(); ++i, y += rowHeight) {
        const auto& row = rows[i];
        switch (row.kind) {
            case XoDropFilter::RowKind::text: {
                auto* title = new QLabel(toQString(row.title), this);
                title->setGeometry(10, y, width / 2 - 10, rowHeight);
                // The stored text is put in before the signal is connected, so opening the popover
                // does not report a change. After that each edit goes to the filters at once,
                // without waiting for the search row.
                auto* edit = new QLineEdit(toQString(filters->text(row.tag)), this);
                edit->setGeometry(width / 2, y + 6, width / 2 - 10, rowHeight - 12);
                const int tag = row.tag;
                QObject::connect(edit, &QLineEdit::textChanged, this, [this, tag](const QString& text) {
                    filters_->textChanged(tag, text.toStdU16String());
                });
                fields_.emplace_back(tag, edit);
                break;
            }
            case XoDropFilter::RowKind::date: {
                const auto& segments = XoDropFilter::dateSegments();
                // Three segments in a popover 320 wide get 100 each; the lower bound of 1 avoids a
                // division by zero.
                const int w = (width - 20) / static_cast<int>(std::max<size_t>(1, segments.size()));
                for (size_t sgm = 0; sgm < segments.size(); ++sgm) {
                    auto* b = new QPushButton(toQString(segments[sgm]), this);
                    b->setCheckable(true);
                    // A segment's position is compared with the date filter's numeric value, so
                    // the order of dateSegments() has to match that enumeration.
                    b->setChecked(static_cast<int64_t>(filters->dateFilter()) == static_cast<int64_t>(sgm));
                    b->setGeometry(10 + w * static_cast<int>(sgm), y + 6, w, rowHeight - 12);
                    const int segment = static_cast<int>(sgm);
                    QObject::connect(b, &QPushButton::clicked, this, [this, segment] { filters_->selectDate(segment); });
                }
                break;
            }
            case XoDropFilter::RowKind::search:
            case XoDropFilter::RowKind::clear: {
                auto* b = new QPushButton(toQString(row.title), this);
                b->setGeometry(10, y + 4, width - 20, rowHeight - 8);
                // The row's index is captured by value, as the loop variable is gone by the time
                // of the click.
                QObject::connect(b, &QPushButton::clicked, this, [this, i] { chosen(i); });
                (row.kind == XoDropFilter::RowKind::search ? search_ : clear_) = b;
                break;
            }
        }
    }
    setFixedSize(width, static_cast<int>(size.height));
}

// Gives null when no text row has the tag.
QLineEdit* FilterPopoverWidget::field(int tag) const {
    for (const auto& [t, edit] : fields_)
        if (t == tag)
            return edit;
    return nullptr;
}

void FilterPopoverWidget::chosen(size_t row) {
    const ui::ScreenPtr held = screen_;
    auto* agenda = agendaOf(held);
    if (!agenda || agenda->filters() != filters_)
        return;
    // selectRow() decides whether the popover closes. Dismissing comes last, because it may lead
    // to this widget's removal.
    if (filters_->selectRow(row))
        agenda->dismissFilters();
}

// The pointer is copied to the base and not moved, since the body still hands it to the grid and
// the dragged block.
WeekCalendarWidget::WeekCalendarWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("weekTitle"));
    title_->setAlignment(Qt::AlignCenter);
    QFont big = title_->font();
    big.setPixelSize(30);
    title_->setFont(big);
    // Label and badge i belong to day column i, and refresh() and resizeEvent() rely on the shared
    // index.
    for (int i = 0; i < 5; ++i) {
        auto* day = new QLabel(this);
        day->setAlignment(Qt::AlignCenter);
        day->setStyleSheet(titleBarStyle());
        days_.push_back(day);
        auto* badge = new QLabel(this);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.2); color: white; font-size: 11px;"));
        badge->hide();
        badges_.push_back(badge);
    }
    next_ = new QPushButton(QStringLiteral(">"), this);
    next_->setObjectName(QStringLiteral("nextWeek"));
    back_ = new QPushButton(QStringLiteral("<"), this);
    back_->setObjectName(QStringLiteral("previousWeek"));
    close_ = new QPushButton(QStringLiteral("Terminado"), this);
    close_->setObjectName(QStringLiteral("closeAgenda"));
    create_ = new QPushButton(QStringLiteral("Nueva Actividad"), this);
    create_->setObjectName(QStringLiteral("newActivity"));
    create_->setStyleSheet(titleBarStyle() + QStringLiteral(" font-weight: bold;"));
    create_->hide();  // until the first week is shown
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("gridScroll"));
    scroll_->setWidgetResizable(false);
    grid_ = new DayGridWidget(screen, scroll_);
    scroll_->setWidget(grid_);
    grid_->installEventFilter(this);
    // The morning hours come first, once the grid can scroll that far.
    QObject::connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // The range also changes on later resizes, and the flag keeps those from undoing the
        // user's scrolling. A maximum of 0 means the grid has no room to scroll yet, so the first
        // useful range is waited for.
        if (morningShown_ || max <= 0)
            return;
        morningShown_ = true;
        scroll_->verticalScrollBar()->setValue(std::min(max, kFirstShownHour * static_cast<int>(grid::kRowHeight)));
    });
    sourceTitle_ = new QLabel(QStringLiteral("Actividades"), this);
    sourceTitle_->setObjectName(QStringLiteral("sourceTitle"));
    sourceTitle_->setAlignment(Qt::AlignCenter);
    sourceTitle_->setStyleSheet(titleBarStyle() + QStringLiteral(" font-weight: bold;"));
    // A child of the title bar, so its geometry is given in the bar's coordinates and not the
    // agenda's.
    filtersButton_ = new QPushButton(QStringLiteral("Filtros"), sourceTitle_);
    filtersButton_->setObjectName(QStringLiteral("filtersButton"));
    filtersButton_->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; padding: 2px 6px;")
                                      .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    if (auto* agenda = agendaOf(screen)) {
        // The list gets its text metrics before the table over it is built, so the table's first
        // reading already has them.
        agenda->planner().sourceList()->setTextMetrics(&ui::qt::qtTextMetrics());
        source_ = new ui::qt::TableWidget(agenda->planner().sourceList(), this);
        source_->setObjectName(QStringLiteral("sourceTable"));
        source_->setStyleSheet(QStringLiteral("border: 1px solid black;"));
        // The canvas receives the list's mouse events, so the filter sits there to see a drag
        // begin.
        source_->canvas()->installEventFilter(this);
    }
    pending_ = new QLabel(this);
    pending_->setObjectName(QStringLiteral("pendingCounter"));
    pending_->setAlignment(Qt::AlignCenter);
    pending_->setStyleSheet(
        QStringLiteral("background: white; border: 1px solid black; border-radius: 5px; color: black;"));
    // Later children lie higher, so the dragged block starts out above the overlay.
    overlay_ = new LoadingOverlayWidget(this);
    dragged_ = new DraggedBlockWidget(screen, this);
    autoScroll_.setInterval(kAutoScrollMs);
    QObject::connect(&autoScroll_, &QTimer::timeout, this, [this] { autoScroll(); });
    // Each intent may close the agenda; the screen stays alive through this widget meanwhile.
    const auto intent = [this](auto action) {
        // Looks the agenda up at the click and not when connecting, and does nothing if the screen
        // is no longer one.
        return [this, action] {
            if (auto* agenda = agendaOf(this->screen()))
                action(*agenda);
        };
    };
    QObject::connect(next_, &QPushButton::clicked, this, intent([](XoWeekCalendar& a) { (void)a.nextWeek(); }));
    QObject::connect(back_, &QPushButton::clicked, this, intent([](XoWeekCalendar& a) { (void)a.previousWeek(); }));
    QObject::connect(close_, &QPushButton::clicked, this, intent([](XoWeekCalendar& a) { a.close(); }));
    QObject::connect(create_, &QPushButton::clicked, this, intent([this](XoWeekCalendar& a) {
        // Passes the button's place in the agenda's coordinates along with the request.
        const QRect r = create_->geometry();
        a.nuevaActividad({static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
                          static_cast<double>(r.height())});
    }));
    QObject::connect(filtersButton_, &QPushButton::clicked, this, intent([](XoWeekCalendar& a) { a.showFilters(); }));
    // A press on the bar's buttons beside a shown popover only closes it, as a press on the grid does.
    for (QPushButton* b : {next_, back_, close_, create_, filtersButton_})
        b->installEventFilter(this);
    refresh();
}

void WeekCalendarWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    close_->setGeometry(10, 10, 110, 34);
    // Placed before the list, whose end is measured from this button. At a height of 768 the
    // button stands at 703, and the list runs from 176 to 695, 8 pixels above it.
    create_->setGeometry(20, height() - 65, 220, 40);
    // The week title between the arrows and under the pending counter, its font shrinking from 30 to fit.
    title_->setGeometry(320, 104, 555, 35);
    fitTitle(title_);
    // The arrows under the pending counter (850, 75, 150, 30), beside the title.
    back_->setGeometry(285, 105, 30, 30);
    next_->setGeometry(880, 105, 30, 30);
    const auto column = static_cast<int>(grid::kColumnWidth);
    for (int i = 0; i < 5; ++i) {
        // The badge covers the lowest 14 pixels of its day's label and is a pixel narrower at each
        // side.
        days_[static_cast<size_t>(i)]->setGeometry(kStripX + column * i, kStripY, column, kStripHeight);
        badges_[static_cast<size_t>(i)]->setGeometry(kStripX + 1 + column * i, kStripY + kStripHeight - 14, column - 2,
                                                     14);
    }
    // The grid has a fixed width; the 20 extra pixels leave room for the scroll bar beside it. At
    // a height of 768 the area is 768 - 180 - 10 = 578 high.
    scroll_->setGeometry(kStripX, kGridTop, grid_->width() + 20, std::max(0, height() - kGridTop - 10));
    sourceTitle_->setGeometry(kSourceX, kSourceTitleY, kSourceWidth, kSourceTitleHeight);
    // A bordered bar button as wide as its title needs.
    const int filtersWidth = std::max(58, filtersButton_->sizeHint().width());
    filtersButton_->setGeometry(kSourceWidth - filtersWidth - 6, 8, filtersWidth, kSourceTitleHeight - 16);
    // The title centres in what the button leaves of the bar: centred on the whole bar, its end ran under it.
    sourceTitle_->setContentsMargins(0, 0, filtersWidth + 6, 0);
    // The list ends above the "Nueva Actividad" button, which would cover its last row.
    if (source_)
        source_->setGeometry(kSourceX, kSourceTitleY + kSourceTitleHeight, kSourceWidth,
                             std::max(0, create_->y() - 8 - kSourceTitleY - kSourceTitleHeight));
    pending_->setGeometry(850, 75, 150, 30);
    // Covers the whole agenda, so a block can be drawn on its way from the list to the grid.
    dragged_->setGeometry(rect());
    dragged_->raise();
}

void WeekCalendarWidget::syncPopover() {
    const auto* agenda = agendaOf(screen());
    XoDropFilter* filters = agenda ? agenda->filters() : nullptr;
    // Compared by identity: while the agenda holds the same filters their widget is left alone,
    // and a refresh does not disturb a text being typed.
    if (!filter_ || filter_->filters() != filters) {
        if (filter_) {
            filter_->hide();
            // Deleted later and not at once, since the refresh may have been caused by a click
            // inside this very popover.
            filter_->deleteLater();
            filter_ = nullptr;
        }
        if (filters) {
            filter_ = new FilterPopoverWidget(screen(), filters, this);
            // Under the "Filtros" button.
            filter_->move(kSourceX + kSourceWidth - 40, kSourceTitleY + kSourceTitleHeight);
            filter_->show();
            filter_->raise();
        }
    }
    const XoPopOverPendientes* address = agenda ? agenda->address() : nullptr;
    if (!address_ || address_->address() != address) {
        if (address_) {
            address_->hide();
            address_->deleteLater();
            address_ = nullptr;
        }
        if (address) {
            address_ = new AddressPopoverWidget(*address, this);
            const ui::Point at = agenda->addressAnchor();
            // Centred on the anchor, then pushed inside: in a height of 768, a popover 300 high
            // anchored at y 700 would start at 550 and is moved up to 468. The inner maximum keeps
            // clamp's upper bound from falling below 0 when the popover is taller than the agenda.
            const int y = std::clamp(static_cast<int>(at.y) - address_->height() / 2, 0,
                                     std::max(0, height() - address_->height()));
            address_->move(static_cast<int>(at.x) + 20, y);
            address_->show();
            address_->raise();
        }
    }
    XoAccionesActividad* actions = agenda ? agenda->actions() : nullptr;
    // Unchanged actions keep their widget, and with it the picker the user may be turning.
    if (popover_ && popover_->actions() == actions)
        return;
    if (popover_) {
        popover_->hide();
        popover_->deleteLater();
        popover_ = nullptr;
    }
    if (!actions)
        return;
    popover_ = new ActionsPopoverWidget(screen(), actions, this);
    // Beside the tapped point, inside the agenda.
    const ui::Point at = agenda->actionsAnchor();
    int x = static_cast<int>(at.x) + 10;
    // Goes left of the point when the right has no room: in a width of 1024, a popover 320 wide
    // tapped at 800 would end at 1130, so it starts at 470. If the left is too narrow as well, it
    // is held at 0 below.
    if (x + popover_->width() > width())
        x = static_cast<int>(at.x) - 10 - popover_->width();
    const int y = std::clamp(static_cast<int>(at.y) - 40, 0, std::max(0, height() - popover_->height()));
    popover_->move(std::max(0, x), y);
    popover_->show();
    popover_->raise();
}

// Tells the planner where the grid and the list stand and how far they are scrolled. It works in
// agenda coordinates, so it has to run before a point is passed on: scrolling changes what lies
// under that point.
void WeekCalendarWidget::updateViewport() {
    auto* agenda = agendaOf(screen());
    if (!agenda)
        return;
    PlannerViewport v;
    const auto placeOf = [this](QWidget* viewport, QWidget* content, ui::Rect& frame, double& scrolled) {
        const QPoint topLeft = viewport->mapTo(this, QPoint(0, 0));
        const QPoint contentTop = content->mapTo(this, QPoint(0, 0));
        frame = ui::Rect(topLeft.x(), topLeft.y(), viewport->width(), viewport->height());
        // The scroll is the distance from the content's top to the viewport's: with the viewport
        // at 180 and the content at -300, 480 pixels are scrolled away.
        scrolled = topLeft.y() - contentTop.y();
    };
    placeOf(scroll_->viewport(), grid_, v.grid, v.gridScroll);
    if (source_)
        placeOf(source_->scrollArea()->viewport(), source_->canvas(), v.source, v.sourceScroll);
    agenda->planner().setViewport(v);
}

bool WeekCalendarWidget::eventFilter(QObject* watched, QEvent* event) {
    auto* from = qobject_cast<QWidget*>(watched);
    const auto type = event->type();
    // Consumed here, so the list does not get the double click as well.
    if (from && type == QEvent::MouseButtonDblClick && source_ && from == source_->canvas()) {
        const QPointF p = from->mapTo(this, static_cast<QMouseEvent*>(event)->position());
        updateViewport();
        if (auto* agenda = agendaOf(screen()))
            agenda->doubleTap({p.x(), p.y()});
        return true;
    }
    // Swallowing the press that closes a popover keeps the button from being clicked by it. With
    // no popover open the press passes on as usual.
    if (from && type == QEvent::MouseButtonPress && qobject_cast<QPushButton*>(from) && from != grid_)
        return closePopovers() || ScreenView::eventFilter(watched, event);
    if (from && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        pointerEvent(from, event);
        // The list keeps its own taps; the grid's presses are the planner's alone.
        return from == grid_;
    }
    return ScreenView::eventFilter(watched, event);
}

// Tells the caller whether something was open, which means that the press has been used up.
bool WeekCalendarWidget::closePopovers() {
    auto* agenda = agendaOf(screen());
    if (!agenda || !(agenda->actions() || agenda->address() || agenda->filters()))
        return false;
    agenda->dismissActions();
    agenda->dismissAddress();
    agenda->dismissFilters();
    return true;
}

void WeekCalendarWidget::mousePressEvent(QMouseEvent* event) {
    // A press on the agenda's own ground (its title, the day strip, a label) beside a popover only closes it, as a
    // press on the grid or a button does; the next press acts.
    if (event->button() == Qt::LeftButton && closePopovers()) {
        event->accept();
        return;
    }
    ScreenView::mousePressEvent(event);
}

void WeekCalendarWidget::pointerEvent(QWidget* from, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const ui::ScreenPtr held = screen();  // the intents may close the agenda
    if (!held)
        return;
    // Points from the list and from the grid are brought into one system, so a drag can begin in
    // one and end over the other.
    const QPointF p = from->mapTo(this, mouse->position());
    // Kept for autoScroll(), which runs on a timer while the mouse may be standing still.
    lastPoint_ = p;
    updateViewport();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return;
        // A press beside a popover only closes it.
        if (closePopovers())
            return;
        // Marks a gesture as accepted. Moves and releases without this mark are ignored, so the
        // rest of a gesture whose press closed a popover has no effect.
        pressPoint_ = p;
        held->beginDrag({p.x(), p.y()});
        break;
    case QEvent::MouseMove: {
        if (!pressPoint_)
            return;
        held->moveDrag({p.x(), p.y()});
        const auto* agenda = agendaOf(held);
        // Read after moveDrag(), since that move may be the one that turns a press into a drag.
        const auto phase = agenda ? agenda->planner().drag().phase() : DragState::Phase::idle;
        const bool dragging = phase == DragState::Phase::fromList || phase == DragState::Phase::fromBlock;
        const QRect grid(scroll_->viewport()->mapTo(this, QPoint(0, 0)), scroll_->viewport()->size());
        // Also true above and below the grid, so a pointer dragged past the edge goes on
        // scrolling.
        const bool nearEdge = p.y() < grid.top() + kAutoScrollMargin || p.y() > grid.bottom() - kAutoScrollMargin;
        const bool overColumns = p.x() >= grid.left() && p.x() <= grid.right();
        if (dragging && nearEdge && overColumns) {
            // Starting an active timer begins its interval anew, so steady mouse moves would keep
            // putting off the next step.
            if (!autoScroll_.isActive())
                autoScroll_.start();
        } else {
            autoScroll_.stop();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // The release that ends a double click on the list arrives here without a press:
        // eventFilter() took the second press as a double click.
        if (!pressPoint_)
            return;
        autoScroll_.stop();
        // The distance is taken before the press point is cleared, and the gesture is closed
        // before endDrag(), whose effects may reach back into this widget.
        const QPointF delta = p - *pressPoint_;
        pressPoint_.reset();
        held->endDrag({p.x(), p.y()});
        const auto* agenda = agendaOf(held);
        // Over the grid a press that did not drag may still be a swipe between weeks.
        if (from == grid_ && agenda && !agenda->planner().dragging()) {
            const double dx = delta.x(), dy = delta.y();
            // Beyond the least distance the move must be more than twice as wide as high: 200
            // across and 90 down passes, 200 across and 100 down does not.
            if (std::fabs(dx) >= kSwipeDistance && std::fabs(dx) > 2 * std::fabs(dy))
                held->swipe(dx < 0 ? ui::SwipeDirection::left : ui::SwipeDirection::right);
        }
        break;
    }
    default:
        break;
    }
}

void WeekCalendarWidget::autoScroll() {
    auto* bar = scroll_->verticalScrollBar();
    const QRect grid(scroll_->viewport()->mapTo(this, QPoint(0, 0)), scroll_->viewport()->size());
    // Near the top edge it scrolls up, otherwise down; pointerEvent() runs the timer only for
    // points near one of the two.
    const int step = lastPoint_.y() < grid.top() + kAutoScrollMargin ? -kAutoScrollStep : kAutoScrollStep;
    const int before = bar->value();
    bar->setValue(std::clamp(before + step, bar->minimum(), bar->maximum()));
    // An unchanged value means the end of the range is reached, so the timer stops. A later move
    // near an edge can start it again.
    if (bar->value() == before) {
        autoScroll_.stop();
        return;
    }
    // The time under the finger changed with the scroll.
    updateViewport();
    // The last point is sent again though the mouse did not move, so that the dragged block takes
    // the hour now under it.
    if (const ui::ScreenPtr held = screen())
        held->moveDrag({lastPoint_.x(), lastPoint_.y()});
}

void WeekCalendarWidget::refresh() {
    ScreenView::refresh();
    const auto* agenda = agendaOf(screen());
    if (!agenda || !title_)
        return;
    const auto& header = agenda->header();
    title_->setText(toQString(header.title));
    // Fitted at each refresh, since the new title may be longer or shorter than the last.
    fitTitle(title_);
    for (size_t i = 0; i < days_.size(); ++i)
        days_[i]->setText(i < header.dayTitles.size() ? toQString(header.dayTitles[i]) : QString());
    // Hidden first and then shown for the days named, so a badge of the previous state can't stay
    // behind. Day numbers outside the columns are skipped.
    for (auto* b : badges_)
        b->hide();
    const QString badgeText = toQString(agenda->badgeText());
    for (int d : agenda->badgeDays())
        if (d >= 0 && static_cast<size_t>(d) < badges_.size()) {
            badges_[static_cast<size_t>(d)]->setText(badgeText);
            badges_[static_cast<size_t>(d)]->show();
        }
    next_->setEnabled(!agenda->building());
    back_->setEnabled(!agenda->building());
    if (pending_)
        pending_->setText(toQString(agenda->pendingText()));
    // Synced before the repaint is asked for, so a refitted block starts its fade from transparent
    // and does not flash at full strength first.
    grid_->sync();
    grid_->update();
    if (dragged_) {
        dragged_->sync();
        dragged_->update();
    }
    // Comes after the badges are set, because a new week fades in those that are showing. The
    // popovers follow, so one created in this refresh is raised above the overlay.
    syncOverlay(*agenda);
    syncPopover();
}

void WeekCalendarWidget::syncOverlay(const XoWeekCalendar& agenda) {
    if (const auto& overlay = agenda.loadingOverlay()) {
        const auto g = AgendaLoadingOverlay::kGridFrame;
        // Runs at each refresh while the overlay is up and raises it, which would put it over the
        // dragged block; that is why the block is raised again afterwards.
        overlay_->showOverlay(*overlay, overlay->wholeView
                                            ? rect()
                                            : QRect(static_cast<int>(g.x()), static_cast<int>(g.y()),
                                                    static_cast<int>(g.width()), static_cast<int>(g.height())));
        if (dragged_)
            dragged_->raise();
    } else {
        overlay_->fadeOut();
    }
    // A new week: its grid and its badges fade in.
    if (agenda.weeksShown() != weeksShown_) {
        // Remembered at once, so further refreshes of the same week don't start the fade again.
        weeksShown_ = agenda.weeksShown();
        // isHidden() asks whether the button itself was hidden. isVisible() would also be false
        // while the agenda is not on screen yet.
        if (create_->isHidden()) {
            create_->show();
            create_->raise();
        }
        // The scroll area is faded and not just the grid, so its scroll bar comes in together with
        // the content.
        fadeIn(scroll_, XoWeekCalendar::kGridFadeInSeconds);
        for (auto* b : badges_)
            if (!b->isHidden())
                fadeIn(b, XoWeekCalendar::kGridFadeInSeconds);
    }
}

}  // namespace app::activityqt
