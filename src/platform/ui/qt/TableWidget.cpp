/*
 * Shows a controller's table source as a scrolling list, with an optional search field above it.
 * TableWidget sets up the scroll area and the width; TableCanvas turns the source into a list of
 * rectangles in relayout(), and painting, hit tests and the placing of live child widgets all read
 * that list. A refresh therefore has a fixed order: search field, geometry, rows, then the fields
 * and switches in view. Taps and switch flips go to the controller, whose changes come back as
 * another refresh. The canvas holds the controller weakly and locks it when it needs it.
 */
#include "platform/ui/qt/TableWidget.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/SwitchWidget.h"
#include "platform/ui/qt/TextFieldWidget.h"

namespace ui::qt {
namespace {

constexpr double kGroupedInset = 10;
constexpr double kGroupedSectionGap = 10;
constexpr double kSearchFieldHeight = 44;  // a search field whose frame gives no height

}  // namespace

TableWidget::TableWidget(ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas sets its own size in relayout(); a resizable area would stretch or shrink it to
    // the viewport instead.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    canvas_ = new TableCanvas(screen, scroll_);
    scroll_->setWidget(canvas_);
    // Live fields and switches exist just for the rows in view, so a scroll has to make those of
    // the rows that come in and drop those of the rows that leave.
    QObject::connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, canvas_,
                     [this] { canvas_->syncFields(visibleRect()); });
    // A virtual call in a constructor stops at this class: an override in a subclass isn't reached
    // from here, and its part of the refresh must be run by the subclass.
    refresh();
}

void TableWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // A new width can wrap texts differently and so change row heights, which makes a whole new
    // layout necessary rather than a move of the children.
    refresh();
}

void TableWidget::placeChildren() {
    int top = 0;
    if (search_) {
        const Rect frame = search_->model().frame;
        const int h = static_cast<int>(frame.height() > 0 ? frame.height() : kSearchFieldHeight);
        // A frame with a width is used as it stands and the list starts at its bottom edge: y 8
        // and height 30 put the list at 38. Without a width the field spans the table's top, and
        // the frame's position is ignored.
        if (frame.width() > 0) {
            search_->setGeometry(toQRect(frame).toRect());
            top = std::max(top, static_cast<int>(frame.maxY()));
        } else {
            search_->setGeometry(0, 0, width(), h);
            top = h;
        }
    }
    // A field taller than the table leaves the list a height of 0, not a negative one.
    scroll_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TableWidget::syncSearchField() {
    const auto* src = screen() ? screen()->tableSource() : nullptr;
    auto model = src ? src->searchField() : std::nullopt;
    if (!model) {
        if (search_) {
            search_->hide();
            search_->deleteLater();  // its own edit may have led here
            // Cleared at once, though the widget lives on until the event loop deletes it:
            // placeChildren() runs next and must give its room back to the list.
            search_ = nullptr;
        }
        return;
    }
    if (search_) {
        // The same widget goes on with the new model; a new one at each refresh would take the
        // focus from whoever is typing.
        search_->setModel(*model);
    } else {
        search_ = new TextFieldWidget(screen(), *model, this);
        // A child added to a parent that is already on the screen stays hidden until it is shown.
        search_->show();
    }
}

QRectF TableWidget::visibleRect() const {
    const QRect viewport = scroll_->viewport()->rect();
    // A scroll area resized while hidden lays its viewport out only once shown; until then its own height is
    // the viewport's, or the rows below the first would get no field or switch.
    const QSize size(viewport.width(), std::max(viewport.height(), scroll_->height()));
    // The viewport's corner in the canvas's coordinates: with the list scrolled down by 120 the
    // canvas lies at -120, and the rectangle starts at 120.
    return QRectF(canvas_->mapFrom(scroll_->viewport(), viewport.topLeft()), size);
}

void TableWidget::refresh() {
    ScreenView::refresh();
    if (canvas_) {
        // Each step needs the one before: the search field decides how much height the list gets,
        // that height decides whether the bar takes width from the rows, and the final rows decide
        // which fields and switches are in view.
        syncSearchField();
        placeChildren();
        layoutRows();
        canvas_->syncFields(visibleRect());
        canvas_->update();
    }
}

void TableWidget::layoutRows() {
    const int full = std::max(1, width());
    canvas_->relayout(full);
    // The bar takes its width from the viewport once the rows are taller than the area; rows laid out at the full
    // width would lose their right end under it. Rows that fit keep the bar away: a bar left shown from a longer
    // list (its hiding is queued) covered the right end of rows laid out at the full width.
    const bool scrolls = canvas_->height() > scroll_->height();
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // In a table 320 wide and 480 high with a bar of 16, rows that come to 600 are laid out a
    // second time at 304. The bar's width goes along, so that syncFields() can shorten fields
    // placed for the full 320.
    if (scrolls) {
        const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_->verticalScrollBar());
        canvas_->relayout(std::max(1, full - bar), bar);
    }
}

int TableWidget::sectionCount() const {
    const auto* src = screen() ? screen()->tableSource() : nullptr;
    return src ? src->numberOfSections() : 0;
}

// Counts the rows of the last layout, which can differ from the source's present number until the
// next relayout().
int TableWidget::rowCount() const {
    int n = 0;
    for (const auto& item : canvas_->items()) {
        n += item.kind == TableCanvas::Item::Kind::row;
    }
    return n;
}

// The last layout says which sections have a header, but the titles are read from the source now;
// a header that has gone since is left out.
std::vector<std::u16string> TableWidget::headerTitles() const {
    std::vector<std::u16string> out;
    const auto* src = screen() ? screen()->tableSource() : nullptr;
    if (!src) {
        return out;
    }
    for (const auto& item : canvas_->items()) {
        if (item.kind == TableCanvas::Item::Kind::header) {
            if (auto h = src->header(item.path.section)) {
                out.push_back(h->title);
            }
        }
    }
    return out;
}

// In the canvas's coordinates, so scrolling doesn't change it. A row that the last layout didn't
// hold gives nullopt.
std::optional<QRectF> TableWidget::rectFor(IndexPath path) const {
    for (const auto& item : canvas_->items()) {
        if (item.kind == TableCanvas::Item::Kind::row && item.path == path) {
            return item.rect;
        }
    }
    return std::nullopt;
}

TableCanvas::TableCanvas(const ScreenPtr& screen, QWidget* parent) : QWidget(parent), screen_(screen) {
    // Without a background colour from the source the canvas leaves pixels unpainted, so Qt has to
    // draw what lies behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    longPress_.setSingleShot(true);
    longPress_.setInterval(TableWidget::kLongPressMs);
    QObject::connect(&longPress_, &QTimer::timeout, this, [this] {
        auto screen = screen_.lock();
        if (screen && pressed_) {
            // Set before the controller is called. From here on mouseMoveEvent() ignores the drag
            // and mouseReleaseEvent() makes no tap of the release, so a hold isn't followed by a
            // tap on the same row.
            longPressFired_ = true;
            screen->longPress(*pressed_);
        }
    });
}

// Null both when the controller is gone and when it has no table; the callers treat the two alike.
const TableSource* TableCanvas::source() const {
    auto screen = screen_.lock();
    return screen ? screen->tableSource() : nullptr;
}

// Builds the list of items afresh from top to bottom. That order is a rule: itemsIn() searches the
// list by halves and would give wrong ranges for items out of order. It places no child widgets,
// so a call must be followed by syncFields().
void TableCanvas::relayout(int width, int narrowedBy) {
    items_.clear();
    narrowedBy_ = narrowedBy;
    const auto* src = source();
    double y = 0;
    if (src) {
        y = src->headerPadding();
        const bool grouped = src->tableStyle() == TableStyle::grouped;
        const double x = grouped ? kGroupedInset : 0;
        // A grouped table 320 wide has rows from x 10 to 310, while its headers and footers take
        // the full 320.
        const double w = grouped ? width - 2 * kGroupedInset : width;
        for (int s = 0; s < src->numberOfSections(); ++s) {
            if (auto h = src->header(s)) {
                // The row number 0 is a mere filler here: the path equals that of the section's
                // first row, which is why lookups by path check the kind as well.
                items_.push_back({Item::Kind::header, {s, 0}, QRectF(0, y, width, h->height)});
                y += h->height;
            } else if (grouped) {
                // A grouped section without a header is still set off from what is above it; in a
                // plain table it follows on directly.
                y += kGroupedSectionGap;
            }
            const int rows = src->numberOfRows(s);
            for (int r = 0; r < rows; ++r) {
                auto height = src->rowHeight({s, r});
                // A height from the source wins. Otherwise the cell is measured at w, the width at
                // which paintRow() draws it; with any other width the text could wrap to more
                // lines than the row has room for.
                if (!height) {
                    height = cellHeightForWidth(src->cell({s, r}), src->isEditing(), w, qtTextMetrics());
                }
                items_.push_back({Item::Kind::row, {s, r}, QRectF(x, y, w, *height)});
                y += *height;
            }
            if (auto f = src->footer(s)) {
                items_.push_back({Item::Kind::footer, {s, 0}, QRectF(0, y, width, f->height)});
                y += f->height;
            }
        }
    }
    // Rounded up, so that a last row ending at 120.25 isn't cut off: the canvas gets 121. A table
    // without items keeps a height of 1.
    resize(width, std::max(1, static_cast<int>(std::ceil(y))));
}

// Gives the items that meet `area` as a range of indexes whose end is not included. With rows 44
// high from y 0 and an area from 50 to 130, the first is row 1 (44 to 88) and the end is 3, as row
// 3 starts at 132: rows 1 and 2. An x position plays no part.
std::pair<std::size_t, std::size_t> TableCanvas::itemsIn(const QRectF& area) const {
    // Items are laid out top to bottom, and a row never overlaps the next.
    const auto first = std::partition_point(items_.begin(), items_.end(),
                                            [&](const Item& i) { return i.rect.bottom() <= area.top(); });
    const auto last =
        std::partition_point(first, items_.end(), [&](const Item& i) { return i.rect.top() < area.bottom(); });
    return {static_cast<std::size_t>(first - items_.begin()), static_cast<std::size_t>(last - items_.begin())};
}

void TableCanvas::paintEvent(QPaintEvent* event) {
    const auto* src = source();
    // Reset ahead of the early return, so it tells the rows drawn by the latest paint event, 0
    // without a source.
    lastPaintedRows_ = 0;
    if (!src) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    if (auto bg = src->backgroundColor()) {
        p.fillRect(exposed, toQColor(*bg));
    }
    // A scroll exposes a narrow strip as a rule, and the items outside it cost no call to the
    // source.
    const auto [from, to] = itemsIn(exposed);
    for (std::size_t i = from; i < to; ++i) {
        const Item& item = items_[i];
        switch (item.kind) {
            case Item::Kind::header:
                // The source is asked again here, and a header that has gone since the layout
                // comes as nullopt, for which paintHeader() draws nothing.
                paintHeader(p, item, src->header(item.path.section), false);
                break;
            case Item::Kind::footer:
                paintHeader(p, item, src->footer(item.path.section), true);
                break;
            case Item::Kind::row:
                paintRow(p, item, *src);
                ++lastPaintedRows_;
                break;
        }
    }
    // Drawn after the items, so the upper strip lies over the header above the first row instead
    // of being covered by it.
    if (src->isShadowed() && !items_.empty()) {
        // The dark end touches the rows: `inverse` puts it at the bottom of the strip, for the one
        // above the first row, and otherwise it is at the top, for the one below the last.
        auto shadow = [&](QRectF r, bool inverse) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(inverse ? 1 : 0, QColor(0, 0, 0, 128));
            g.setColorAt(inverse ? 0 : 1, QColor(0, 0, 0, 0));
            p.fillRect(r, g);
        };
        // The first and last rows are searched for because the list may begin with a header and
        // end with a footer.
        const auto first =
            std::find_if(items_.begin(), items_.end(), [](const Item& i) { return i.kind == Item::Kind::row; });
        const auto last =
            std::find_if(items_.rbegin(), items_.rend(), [](const Item& i) { return i.kind == Item::Kind::row; });
        if (first != items_.end())
            shadow(QRectF(first->rect.x(), first->rect.y() - 5, first->rect.width(), 5), true);
        if (last != items_.rend())
            shadow(QRectF(last->rect.x(), last->rect.bottom(), last->rect.width(), 5), false);
    }
}

void TableCanvas::paintHeader(QPainter& p, const Item& item, const std::optional<HeaderModel>& model, bool footer) {
    if (!model) {
        return;
    }
    // A drawing takes the place of the title altogether. Its coordinates start at the header's own
    // corner, hence the translation.
    if (model->drawing) {
        p.save();
        p.translate(item.rect.topLeft());
        paintDisplayList(p, *model->drawing);
        p.restore();
        return;
    }
    p.setPen(footer ? QColor(110, 110, 110) : QColor(60, 60, 60));
    const FontSpec font = FontSpec::boldSystem(footer ? 13 : 15);
    p.setFont(toQFont(font));
    const QRectF box = item.rect.adjusted(18, 0, -18, 0);
    // A title wider than a narrow table (an action's name in the menu pane) wraps to the lines its header holds.
    const TextMetrics& metrics = qtTextMetrics();
    const double lineHeight = metrics.lineHeight(font);
    // The number of whole lines that fit: a box 40 high with lines of 18 gives 2. A line height of
    // 0 counts as one line, which also avoids a division by zero.
    const int room = lineHeight > 0 ? static_cast<int>(box.height() / lineHeight) : 1;
    if (room > 1 && metrics.width(model->title, font) > box.width()) {
        const TextBlock block = layoutText(model->title, font, box.width(), room, metrics);
        QStringList lines;
        for (const auto& line : block.lines)
            lines << toQString(line);
        // The line breaks found by layoutText() go into the string, so drawText() keeps to them
        // and isn't left to choose its own.
        const QString shown = lines.join(u'\n');
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (DrawnTexts::recording())
            DrawnTexts::add(p, {toQString(model->title), shown, p.font(), box, {}, room, Qt::AlignLeft | Qt::AlignVCenter,
                                false, 0});
        return;
    }
    drawRecordedText(p, box, Qt::AlignLeft | Qt::AlignVCenter, toQString(model->title));
}

void TableCanvas::paintRow(QPainter& p, const Item& item, const TableSource& src) {
    const CellModel cell = src.cell(item.path);
    const QRectF r = item.rect;
    p.save();
    // From here to the restore at the end the row's corner is the origin, so the cell's layout
    // needs no knowledge of the scroll position or of the rows above.
    p.translate(r.topLeft());
    const QRectF local(0, 0, r.width(), r.height());
    // The highlight follows the press alone and goes when a drag or the release clears pressed_.
    // While the table is being edited, no row shows it.
    const bool highlighted = pressed_ && *pressed_ == item.path && cell.selectable && !src.isEditing();
    // A plain row without a background of its own stays clear and lets the table's colour through.
    if (cell.background) {
        p.fillRect(local, toQColor(*cell.background));
    } else if (src.tableStyle() == TableStyle::grouped) {
        p.fillRect(local, Qt::white);
    }
    if (highlighted) {
        // Painted over the background but before the contents, so the texts and images keep their
        // full colour.
        p.fillRect(local, QColor(0, 0, 0, 40));
    }
    // A drawing replaces the edit mark, the image and the texts; the accessory and the separator
    // below are drawn in either case.
    if (cell.drawing) {
        paintDisplayList(p, *cell.drawing);
    } else {
        // A row that holds a text box is no choice: no mark under the typed text.
        if (src.isEditing() && !cell.field) {
            // Centred on the row's height: 44 high, it goes from 11 to 33.
            const QRectF mark(10, local.height() / 2 - 11, 22, 22);
            p.setPen(QPen(QColor(140, 140, 140), 1.5));
            p.setBrush(cell.selected ? QColor(32, 85, 39) : QColor(Qt::transparent));
            p.drawEllipse(mark);
            recordDrawnIcon(p, mark);
            if (cell.selected) {
                p.setPen(QPen(Qt::white, 2));
                p.drawPolyline(QPolygonF{{mark.x() + 6, mark.center().y()},
                                         {mark.x() + 10, mark.bottom() - 6},
                                         {mark.right() - 5, mark.y() + 6}});
            }
        }
        const TextMetrics& metrics = qtTextMetrics();
        // Takes the editing state and the size of the row as drawn, in step with the measuring in
        // relayout(). It yields the main text, a detail text if there is one, and the texts with a
        // place of their own, drawn in that order below.
        const CellTextLayout layout = layoutCell(cell, src.isEditing(), local.width(), local.height(), metrics);
        if (!cell.image.empty()) {
            ImageCatalogue::draw(p, cell.image, toQRect(layout.image), ImageFill::stretch);
        }
        const QColor mainColor = cell.textColor ? toQColor(*cell.textColor) : QColor(Qt::black);
        const QColor detailColor = cell.detailColor ? toQColor(*cell.detailColor) : QColor(100, 100, 100);
        // Each text with the row's shadow under it, as the display lists draw theirs; a blurred shadow goes
        // through the platform's drop shadow.
        const auto drawLines = [this, &p, &cell, &local](const std::vector<PlacedLine>& lines, const FontSpec& font,
                                                         const QColor& color) {
            // A shadow whose colour is fully transparent counts as none, here and in the unblurred
            // case.
            if (cell.textShadow && cell.textShadow->color.alpha > 0 && cell.textShadow->blur > 0) {
                paintBlurredShadow(p, local, *cell.textShadow,
                                   [&](QPainter& into) { drawPlacedLines(into, lines, font, color); });
                // The effect has drawn the text along with its shadow; a second pass would thicken
                // the smoothed edges of the letters.
                return;
            }
            if (cell.textShadow && cell.textShadow->color.alpha > 0) {
                // A shadow without blur is the same lines once more in its own colour, moved by
                // the offset and painted first, so that the text lies on top.
                p.save();
                p.translate(cell.textShadow->offset.width, cell.textShadow->offset.height);
                drawPlacedLines(p, lines, font, toQColor(cell.textShadow->color));
                p.restore();
            }
            drawPlacedLines(p, lines, font, color);
        };
        // What a test records of each: the whole text, the lines drawn and the box they were given.
        const auto record = [&p, &cell, &local](std::size_t index, const TextBlock& block, const Rect& frame,
                                                const FontSpec& font, int lines, int alignment) {
            // Nothing is recorded for a text that came to no lines, and the index is checked
            // because cell.texts is read with it below.
            if (!DrawnTexts::recording() || index >= cell.texts.size() || block.lines.empty())
                return;
            QStringList shown;
            for (const auto& line : block.lines)
                shown << toQString(line);
            DrawnTexts::add(p, {toQString(cell.texts[index]), shown.join(u'\n'), toQFont(font), toQRect(frame),
                                local, lines, alignment, false, 0});
        };
        drawLines(placeLines(layout.mainBlock, layout.main, layout.mainFont, TextAlignment::left,
                             VerticalAlignment::top, metrics),
                  layout.mainFont, mainColor);
        record(0, layout.mainBlock, layout.main, layout.mainFont, cell.lines, Qt::AlignLeft | Qt::AlignTop);
        if (layout.detail) {
            drawLines(placeLines(layout.detailBlock, *layout.detail, layout.detailFont, TextAlignment::left,
                                 VerticalAlignment::top, metrics),
                      layout.detailFont, detailColor);
            record(1, layout.detailBlock, *layout.detail, layout.detailFont, 1, Qt::AlignLeft | Qt::AlignTop);
        }
        for (const auto& t : layout.placed) {
            // The first text takes the main colour and the others the detail colour, unless the
            // placed text brings its own.
            QColor color = t.index == 0 ? mainColor : detailColor;
            if (t.color) {
                color = toQColor(*t.color);
            }
            p.save();
            // Intersected, so that a clip already set on the painter still holds. It cuts the
            // text's shadow at the frame as well, and the restore below lifts it before the next
            // text.
            p.setClipRect(toQRect(t.frame), Qt::IntersectClip);
            drawLines(placeLines(t.block, t.frame, t.font, t.alignment, VerticalAlignment::center, metrics), t.font,
                      color);
            // There may be fewer frames than texts; a text without one is recorded as having one
            // line. The conditional makes a temporary, which the const reference keeps alive to
            // the end of the loop's body.
            const auto& frame = t.index < cell.textFrames.size() ? cell.textFrames[t.index] : std::nullopt;
            const Qt::Alignment across = t.alignment == TextAlignment::right    ? Qt::AlignRight
                                         : t.alignment == TextAlignment::center ? Qt::AlignHCenter
                                                                                : Qt::AlignLeft;
            record(t.index, t.block, t.frame, t.font, frame ? frame->lines : 1,
                   static_cast<int>(across | Qt::AlignVCenter));
            p.restore();
        }
    }
    // Accessory: an image in place of the drawn ones when the row has one.
    if (!cell.accessoryImage.empty()) {
        const QRectF at = toQRect(accessoryImageFrame(cell, local.width(), local.height()));
        ImageCatalogue::draw(p, cell.accessoryImage, at, ImageFill::stretch);
        recordDrawnIcon(p, at);
    }
    p.setPen(QPen(QColor(130, 130, 130), 2));
    const double cy = local.height() / 2;
    // Measured from the right end: in a row 320 wide the disclosure mark runs from 298 to 304.
    const double ax = local.width() - 22;
    // An image turns the choice into none, so no drawn mark comes to lie over it.
    switch (cell.accessoryImage.empty() ? cell.accessory : Accessory::none) {
        case Accessory::disclosure:
            p.drawPolyline(QPolygonF{{ax, cy - 6}, {ax + 6, cy}, {ax, cy + 6}});
            break;
        case Accessory::checkmark:
            p.setPen(QPen(QColor(32, 85, 39), 2.5));
            p.drawPolyline(QPolygonF{{ax - 4, cy}, {ax, cy + 5}, {ax + 8, cy - 6}});
            break;
        case Accessory::detailButton:
            p.drawEllipse(QPointF(ax + 3, cy), 9, 9);
            break;
        case Accessory::none:
            break;
    }
    // Separator.
    p.setPen(QColor(208, 208, 208));
    // Half a point above the bottom edge, so that a line one point thick stays within the row; on
    // the edge itself half of it would fall into the next row, whose background could cover it.
    p.drawLine(QPointF(src.tableStyle() == TableStyle::grouped ? 0 : 15, local.height() - 0.5),
               QPointF(local.width(), local.height() - 0.5));
    p.restore();
}

std::optional<IndexPath> TableCanvas::rowAt(QPointF point) const {
    // A strip of almost no height reuses the search by y. The check of contains() then settles x,
    // so a press in the side margin of a grouped table hits no row, and a header or footer gives
    // nullopt too.
    const auto [from, to] = itemsIn(QRectF(point.x(), point.y(), 1, 1e-6));
    for (std::size_t i = from; i < to; ++i) {
        if (items_[i].kind == Item::Kind::row && items_[i].rect.contains(point)) {
            return items_[i].path;
        }
    }
    return std::nullopt;
}

// Matches the live widgets to the rows in `visible`. A widget still needed moves from the old map
// to the new one, so whatever is left in the old map at the end belongs to a row that is gone or
// out of view.
void TableCanvas::syncFields(const QRectF& visible) {
    const auto* src = source();
    // Fields go by their own id, so a field keeps its widget, and with it the focus, when rows are
    // added above it. Switches go by section and row.
    std::map<std::u16string, QPointer<TextFieldWidget>> kept;
    std::map<std::pair<int, int>, QPointer<SwitchWidget>> keptSwitches;
    if (src) {
        const auto [from, to] = itemsIn(visible);
        for (std::size_t i = from; i < to; ++i) {
            const Item& item = items_[i];
            if (item.kind != Item::Kind::row) {
                continue;
            }
            const CellModel cell = src->cell(item.path);
            if (cell.toggle) {
                keptSwitches[{item.path.section, item.path.row}] = syncSwitch(item, cell);
            }
            const auto& field = cell.field;
            if (!field) {
                continue;
            }
            // A frame without a width gets the row's width less the text inset on both sides. For
            // the narrowing below, take a frame from 20 to 310 and rows cut from 320 to 304 by a
            // bar of 16: 310 is past 304, so the width drops from 290 to 274 and the field ends at
            // 294, again 10 from the row's end.
            Rect within = field->frame.width() > 0
                              ? field->frame
                              : Rect(CellTextLayout::kTextInset, 0, item.rect.width() - 2 * CellTextLayout::kTextInset,
                                     item.rect.height());
            // A frame placed for the table's full width that reaches past the row's end would run under the
            // scroll bar that narrowed the rows: it gives up what the bar took, keeping its room from the end.
            if (field->frame.width() > 0 && narrowedBy_ > 0 && within.maxX() > item.rect.width())
                within.size.width = std::max(1.0, within.size.width - narrowedBy_);
            QPointer<TextFieldWidget> widget;
            // The entry may be there with its widget already deleted, as a QPointer turns null
            // then; such a field is made anew.
            if (auto it = fields_.find(field->id); it != fields_.end() && it->second) {
                widget = it->second;
                // Taken out of the old map, or the clean-up below would delete the widget that has
                // just been kept.
                fields_.erase(it);
                widget->setModel(*field);
            } else {
                widget = new TextFieldWidget(screen_, *field, this);
            }
            // From the row's coordinates to the canvas's, whose child the field is; it then
            // scrolls along with the rows.
            widget->setGeometry(toQRect(within).translated(item.rect.topLeft()).toRect());
            widget->show();
            kept[field->id] = widget;
        }
    }
    // Hidden at once, since the deletion waits for the event loop and the field would stay on the
    // screen until then. Without a source nothing was kept, and all fields and switches go.
    for (auto& [id, widget] : fields_) {
        if (widget) {
            widget->hide();
            widget->deleteLater();  // its own edit may have led here
        }
    }
    fields_ = std::move(kept);
    for (auto& [path, widget] : switches_) {
        if (widget) {
            widget->hide();
            widget->deleteLater();  // its own flip may have led here
        }
    }
    switches_ = std::move(keptSwitches);
}

// Finds or makes the switch of one row and brings it to the model's state. A reused one is taken
// out of switches_, so syncFields() must store the result in the new map, or the widget would be
// lost to later lookups.
QPointer<SwitchWidget> TableCanvas::syncSwitch(const Item& item, const CellModel& cell) {
    const SwitchModel& model = *cell.toggle;
    const std::pair<int, int> key{item.path.section, item.path.row};
    QPointer<SwitchWidget> widget;
    if (auto it = switches_.find(key); it != switches_.end() && it->second) {
        widget = it->second;
        switches_.erase(it);
    } else {
        const QString name = cell.texts.empty() ? QString() : toQString(cell.texts[0]);
        widget = new SwitchWidget(name, this);
        const IndexPath path = item.path;
        // Connected once, when the switch is made. The captured path stays right through reuse,
        // because a switch is reused for the same section and row.
        QObject::connect(widget, &QAbstractButton::toggled, this, [this, path] {
            const auto screen = screen_.lock();
            if (!screen) {
                return;
            }
            // A flip reaches the controller as a tap on the row. The call may refresh the table
            // and replace or drop this switch, so the code after it looks the switch up again by
            // its path.
            screen->tapRow(path);
            // The screen's state, whatever the flip asked for.
            if (const auto* src = source(); src && path.row < src->numberOfRows(path.section)) {
                if (auto* w = switchFor(path); w && src->cell(path).toggle) {
                    // Without the blocker, setting the state back would emit toggled() and send
                    // the controller another tap. If a switch is flipped off and the model still
                    // says on, it returns to on.
                    const QSignalBlocker quiet(w);
                    w->setChecked(src->cell(path).toggle->on);
                }
            }
        });
    }
    {
        // A state that comes from the model is no flip by the user and must not be reported as a
        // tap.
        const QSignalBlocker quiet(widget);
        widget->setChecked(model.on);
    }
    widget->setStateTexts(toQString(model.onText), toQString(model.offText));
    if (model.onTint) {
        widget->setOnTint(toQColor(*model.onTint));
    }
    const QSizeF size(model.size.width, model.size.height);
    constexpr double kRightInset = 10;
    // A switch of 51 by 31 in a row that ends at 320 and is 44 high from y 0 gets x 259 and y 6.5,
    // before the rounding to whole points.
    const QPointF at(item.rect.right() - kRightInset - size.width(), item.rect.center().y() - size.height() / 2);
    widget->setGeometry(QRectF(at, size).toRect());
    widget->show();
    // Keeps it above its siblings, such as a text field in the same row.
    widget->raise();
    return widget;
}

// Null until a first blurred shadow has been painted, as the scene is made on demand.
const QGraphicsEffect* TableCanvas::blurredShadow() const {
    return shadowItem_ ? shadowItem_->graphicsEffect() : nullptr;
}

// Draws the text into a picture, hands that to a pixmap item with a drop shadow effect and renders
// the item's scene into `p`, which gives the shadow and the text together. Scene, item and effect
// are made once and set anew at each call, so nothing of one text's shadow may be relied on after
// the next.
void TableCanvas::paintBlurredShadow(QPainter& p, const QRectF& area, const DrawShadow& shadow,
                                     const std::function<void(QPainter&)>& draw) {
    if (!shadowScene_) {
        shadowScene_ = new QGraphicsScene(this);
        shadowItem_ = shadowScene_->addPixmap(QPixmap());
        auto effect = std::make_unique<QGraphicsDropShadowEffect>();
        shadowItem_->setGraphicsEffect(effect.release());  // the item owns it
    }
    auto* effect = static_cast<QGraphicsDropShadowEffect*>(shadowItem_->graphicsEffect());
    effect->setBlurRadius(shadow.blur);
    effect->setOffset(shadow.offset.width, shadow.offset.height);
    effect->setColor(toQColor(shadow.color));
    // At a ratio of 2 an area of 300 by 44 becomes a picture of 600 by 88 pixels; `draw` still
    // works in the 300 by 44 points, and the text stays sharp.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage picture((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The block ends this painter before the picture is turned into a pixmap.
        QPainter into(&picture);
        into.setRenderHints(p.renderHints());
        into.translate(-area.topLeft());
        draw(into);
    }
    shadowItem_->setPixmap(QPixmap::fromImage(picture));
    shadowItem_->setPos(area.topLeft());
    // The shadow spreads beyond the text by its blur and offset.
    const double spread = shadow.blur + std::max(std::abs(shadow.offset.width), std::abs(shadow.offset.height));
    const QRectF reach = area.adjusted(-spread, -spread, spread, spread);
    shadowScene_->setSceneRect(reach);
    // Source and target are the same rectangle, so the scene is drawn unscaled and the text lands
    // where `draw` would have put it on `p`.
    shadowScene_->render(&p, reach, reach);
}

// Null for a row without a switch and also for one out of view, since syncFields() keeps switches
// just for the visible part.
SwitchWidget* TableCanvas::switchFor(IndexPath path) const {
    auto it = switches_.find({path.section, path.row});
    return it == switches_.end() ? nullptr : it->second.data();
}

// The id is the model's field id; a field whose row has scrolled out of view gives null.
TextFieldWidget* TableCanvas::fieldFor(const std::u16string& id) const {
    auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second.data();
}

// Picks the nearest enclosing area that has something to scroll, or null if there is none.
QScrollBar* TableCanvas::verticalBar() const {
    // The table's own bar, or, for a table laid out at its full height inside a scrolling page, the page's.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->verticalScrollBar()->maximum() > 0) {
            return area->verticalScrollBar();
        }
    }
    return nullptr;
}

void TableCanvas::mousePressEvent(QMouseEvent* event) {
    // Empty when the press lands on a header, a footer or beside the rows; such a press can still
    // scroll, but makes no tap and no hold.
    pressed_ = rowAt(event->position());
    longPressFired_ = false;
    if (pressed_) {
        longPress_.start();
    }
    // Followed on the screen: the canvas itself moves while it scrolls.
    drag_.press(event->globalPosition());
    if (const auto* bar = verticalBar()) {
        // The value at the press is the base for the whole drag: each move is reckoned from it, so
        // rounding errors don't add up.
        dragFrom_ = bar->value();
    }
    update();
}

void TableCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.pressed() || longPressFired_) {
        return;
    }
    drag_.move(event->globalPosition());
    // Until drag_ reports a drag, small movements leave the press open to become a tap or a hold.
    if (!drag_.dragging()) {
        return;
    }
    if (pressed_) {
        // A drag is no tap and no hold.
        longPress_.stop();
        pressed_.reset();
        update();
    }
    // A table with nothing to scroll leaves the drag to what lies under it (a page's swipe).
    if (QScrollBar* bar = verticalBar()) {
        // The content follows the pointer: from a value of 100, a pointer going from y 300 to 260
        // gives 100 + 40 = 140. The bar itself keeps the value within its range.
        bar->setValue(dragFrom_ - static_cast<int>(std::lround(event->globalPosition().y() - drag_.start().y())));
    }
}

void TableCanvas::mouseReleaseEvent(QMouseEvent* event) {
    drag_.release();
    const auto released = rowAt(event->position());
    // Press and release must fall on the same row, and a hold that has fired rules the tap out.
    const bool tap = pressed_ && released && *pressed_ == *released && !longPressFired_;
    // Copied because the state of the press is cleared before the controller is called.
    const auto path = pressed_;
    longPress_.stop();
    pressed_.reset();
    update();
    if (tap) {
        // The lock is held through the calls below, so the controller outlives its own tapRow().
        if (auto screen = screen_.lock()) {
            // A tap anywhere on a row that holds a field puts the typing there, not only a tap on its text.
            if (const auto* src = source()) {
                if (const auto field = src->cell(*path).field; field && field->editable) {
                    if (auto* widget = fieldFor(field->id); widget && widget->isVisible() && widget->editor()) {
                        // The focus is set before the tap is reported, while the field is sure to
                        // be there. A field that isn't editable, or has no editor or no visible
                        // widget, leaves the tap to the controller alone.
                        widget->editor()->setFocus(Qt::MouseFocusReason);
                    }
                }
            }
            screen->tapRow(*path);  // may change the table: nothing of this widget is used afterwards
        }
    }
}

}  // namespace ui::qt
