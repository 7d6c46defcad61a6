/*
 * Shows the point-of-sale detail screens: the container with its header and menu, the front-change
 * sheet, the contact list and editor, and the general information. Each widget finds its
 * controller by casting the screen it was given, reads the state from it and sends taps back to
 * it. The container stacks header and menu, and the header reports through a callback when its
 * wrapped texts need another height. The two overlaid tables put their own buttons on the table's
 * canvas, at places taken from the table's layout.
 */
#include "app/pdv/qt/PdvDetailViews.h"

#include <algorithm>
#include <optional>

#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QStyle>

#include "app/pdv/DetailTexts.h"
#include "app/pdv/SectionTexts.h"
#include "app/pdv/qt/ActivityTabViews.h"
#include "app/pdv/qt/DeduplicationViews.h"
#include "app/pdv/qt/InstalledBaseViews.h"
#include "app/pdv/qt/LocatorViews.h"
#include "app/pdv/qt/PdvControls.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/pdv/qt/VolumeViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/Table.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQString;

namespace {

constexpr int kLabelX = 15;
constexpr int kLabelWidth = 150;
constexpr int kValueGap = 10;
constexpr int kRightInset = 15;
constexpr int kHeaderFontSize = 18;

// The width of a header row's label: its text's, up to the label column (the value takes the rest of the row, so
// that a long value such as a sales front keeps its words whole in the narrow menu pane).
int labelWidth(const QLabel* label) {
    if (!label)
        return kLabelWidth;
    // A text 60 pixels wide gets 61, and one of 200 is held to the column's 150.
    return std::min(kLabelWidth, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 1);
}

// The width of a header row's value in a header `width` wide, beside a label `label` wide.
int valueWidth(int width, int label) {
    // In a header 400 wide with a label of 61, the value gets 400 - (15 + 61 + 10) - 15 = 299. A
    // header too narrow for both gives 0, not a negative width.
    return std::max(0, width - (kLabelX + label + kValueGap) - kRightInset);
}

QString colourStyle(const ui::Color& c) {
    return QStringLiteral("color: rgba(%1, %2, %3, %4);")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(c.alpha);
}

// Gives null for an empty screen as well as for one of another type, so callers test the result
// once. The pointer does not own the screen and must not be kept past the call that asked for it.
template <class Controller>
Controller* as(const ui::ScreenPtr& s) {
    return dynamic_cast<Controller*>(s.get());
}

// Rounds to the nearest pixel, where the integer casts in this code cut the fraction off: an x of
// 10.6 becomes 11 here and 10 there.
QRect toQRectI(const ui::Rect& r) {
    return ui::qt::toQRect(r).toRect();
}

// The contact list's action row, measured from the row's right edge: the labels and their image buttons.
constexpr int kActionLabelWidth = 100;
constexpr int kActionLabelHeight = 50;
constexpr int kActionLabelY = 30;
constexpr int kActionButtonSize = 50;
// Negative, so the image buttons start above the row's top edge: with the row at y 200 they span
// 190 to 240, and the labels start at 230, with their text centred below the images.
constexpr int kActionButtonY = -10;
// These distances lead to the left edge of each item. The new-contact label spans 195 to 95 pixels
// from the right and its button 150 to 100; for delete it is 270 to 170 and 230 to 180. Changing
// one of a pair moves the text away from its image.
constexpr int kNewLabelFromRight = 195;
constexpr int kNewButtonFromRight = 150;
constexpr int kDeleteLabelFromRight = 270;
constexpr int kDeleteButtonFromRight = 230;
constexpr int kActionFontSize = 20;
// The delete button of a contact row in delete mode.
constexpr int kRowDeleteWidth = 90;
constexpr int kRowDeleteInset = 10;

// The contact editor's bar: dark green, "Hecho" at the right and "Cancelar" at the left (a saved contact's editor
// too: as the other edit sheets, it is left without saving by "Cancelar").
constexpr ui::Color kContactBarColour{32, 85, 39, 1.0};
constexpr QRect kHechoFrame{400, 10, 60, 30};
constexpr QRect kCancelarFrame{0, 10, 90, 30};

// The image is asked for at the button's own size, so the icon needs no scaling. The parent owns
// the button; the caller gives it its object name, its place and its click handler.
QPushButton* imageButton(const char16_t* image, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setFlat(true);
    b->setIcon(
        QIcon(QPixmap::fromImage(ui::qt::ImageCatalogue::image({image}, QSize(kActionButtonSize, kActionButtonSize)))));
    b->setIconSize(QSize(kActionButtonSize, kActionButtonSize));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return b;
}

}  // namespace

void registerPdvDetailViews() {
    ui::qt::ViewRegistry::add(PVController::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVControllerWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoCambioFrente::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new XoCambioFrenteWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(PVContact::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new PVContactWidget(s, parent); });
    ui::qt::ViewRegistry::add(PVContactDetail::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVContactDetailWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(PVGeneralInformation::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVGeneralInformationWidget(s, parent);
    });
    // The widgets of the section screens are registered by their own functions, so one call to
    // registerPdvDetailViews covers them too.
    registerSegmentationViews();
    registerVolumeViews();
    registerInstalledBaseViews();
    registerDeduplicationViews();
    registerLocatorViews();
    registerActivityTabViews();
}

// The header.

PVHeaderWidget::PVHeaderWidget(ui::ScreenPtr header, QWidget* parent) : ScreenView(std::move(header), parent) {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("headerTitle"));
    title_->setFont(toQFont(XoColorSelector::fontForTextWithSize(kHeaderFontSize)));
    title_->setStyleSheet(QStringLiteral("color: %1; background: %2; padding-left: 10px;")
                              .arg(toQColor(XoColorSelector::colorForTextOnTitles()).name(),
                                   toQColor(XoColorSelector::colorForTitles()).name()));
    locator_ = new QPushButton(this);
    locator_->setObjectName(QStringLiteral("locator"));
    locator_->setStyleSheet(pdvFlatButtonStyle());
    QObject::connect(locator_, &QPushButton::clicked, this, [this] {
        // Holds the controller while the tap runs, since the action may replace the header that
        // this widget shows.
        const auto keep = this->screen();
        if (auto* h = dynamic_cast<PVHeaderController*>(keep.get()))
            h->tapButton(PdvHeaderButton::Action::localizador);
    });
    refresh();
}

// Gives null for a row that is not built, so the measuring methods can ask for any index and fall
// back to the fixed row height.
QLabel* PVHeaderWidget::value(int row) const {
    return row >= 0 && row < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(row)] : nullptr;
}

QLabel* PVHeaderWidget::label(int row) const {
    return row >= 0 && row < static_cast<int>(labels_.size()) ? labels_[static_cast<std::size_t>(row)] : nullptr;
}

// The top is the title's height plus the heights of the rows above. With measured heights of 44
// and 80, row 2 starts 124 below the title. A row not measured yet counts with the fixed height,
// so rebuild() must fill rowHeights_ before it places anything.
QRect PVHeaderWidget::rowRect(int row) const {
    const int fixed = static_cast<int>(PVHeaderController::kRowHeight);
    int y = static_cast<int>(PVHeaderController::kHeaderHeight);
    for (int r = 0; r < row; ++r)
        y += r < static_cast<int>(rowHeights_.size()) ? rowHeights_[static_cast<std::size_t>(r)] : fixed;
    const int h = row >= 0 && row < static_cast<int>(rowHeights_.size()) ? rowHeights_[static_cast<std::size_t>(row)]
                                                                          : fixed;
    return QRect(0, y, width(), h);
}

// Finds the place of a state text, in the coordinates of its row. The text goes to the left of the
// buttons if it fits there within the fixed height, else below them over the whole width. A top
// above 0 means "below the buttons", and rowHeightAt relies on that to tell the cases apart.
QRect PVHeaderWidget::stateTextFrame(int r, int width) const {
    const int fixed = static_cast<int>(PVHeaderController::kRowHeight);
    const QRect whole(kLabelX, 0, width - 2 * kLabelX, fixed);
    QLabel* text = label(r);
    auto* h = as<PVHeaderController>(screen());
    if (!text || !h || text->text().isEmpty())
        return whole;
    // Starting at the full width lets a row without buttons be told by left not having moved; its
    // text then gets the whole row.
    int left = width;
    int below = 0;
    // The width is passed along because the container asks for heights before it gives the header
    // its new size.
    for (const auto& b : h->buttons(r, width)) {
        left = std::min(left, static_cast<int>(b.frame.x()));
        below = std::max(below, static_cast<int>(b.frame.y() + b.frame.height()));
    }
    if (left >= width)
        return whole;
    const QFontMetrics metrics(text->font());
    const auto wrapped = [&](int room) {
        // The height of 10000 is only a bound large enough not to limit the wrapping; the result
        // is the size the text really takes.
        return metrics.boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, text->text());
    };
    // With the leftmost button at x 200 the text has 200 - 15 - 10 = 175 pixels.
    const int room = left - kLabelX - kValueGap;
    if (room > 0) {
        const QRect need = wrapped(room);
        // The width is tested as well as the height, because a single word longer than the room
        // cannot be wrapped and would run under the buttons.
        if (need.width() <= room && need.height() <= fixed)
            return QRect(kLabelX, 0, room, fixed);
    }
    const int padding = static_cast<int>(ui::CellTextLayout::kWrapPadding);
    return QRect(kLabelX, below + padding, whole.width(), wrapped(whole.width()).height());
}

// A row is measured in one of two ways, by whether its value label was hidden in rebuild(): a
// state text by its frame, a value by its wrapped height. Both need the texts and fonts already
// set on the labels.
int PVHeaderWidget::rowHeightAt(int r, int width) const {
    const int fixed = static_cast<int>(PVHeaderController::kRowHeight);
    QLabel* v = value(r);
    // isHidden() is true only after an explicit hide(). isVisible() would not do here, as it is
    // also false for every label while the header itself is not on screen yet.
    if (v && v->isHidden()) {
        // A state text under the buttons: the row grows to hold it, with the kit's padding below.
        const QRect text = stateTextFrame(r, width);
        // QRect::bottom() is the last row of pixels inside, hence the 1: a text with top 50 and
        // height 40 has bottom 89 and ends at 90, to which the padding is added.
        return text.top() > 0 ? text.bottom() + 1 + static_cast<int>(ui::CellTextLayout::kWrapPadding) : fixed;
    }
    if (!v)
        return fixed;
    const int text = v->heightForWidth(valueWidth(width, labelWidth(label(r))));
    // A value that fits keeps the row as it is; a longer one gets the row it needs, with the kit's padding.
    if (text <= fixed)
        return fixed;
    return text + 2 * static_cast<int>(ui::CellTextLayout::kWrapPadding);
}

// What the rows need beyond the fixed height, summed: rows needing 44, 80 and 44 with a fixed
// height of 44 give 36. The container adds this to the height of its header row.
int PVHeaderWidget::extraHeight(int width) const {
    const int fixed = static_cast<int>(PVHeaderController::kRowHeight);
    int extra = 0;
    for (int r = 0; r < static_cast<int>(values_.size()); ++r)
        extra += rowHeightAt(r, width) - fixed;
    return extra;
}

std::vector<QPushButton*> PVHeaderWidget::buttons() const {
    return buttons_;
}

// The controller must know the new width before rebuild(), which asks it for the buttons and would
// otherwise place them for the old width.
void PVHeaderWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    if (auto* h = as<PVHeaderController>(screen()))
        h->setWidth(width());  // the change buttons are placed by the header's width
    rebuild();
}

void PVHeaderWidget::refresh() {
    ScreenView::refresh();
    rebuild();
}

// Makes the rows anew from the controller in two passes: first the labels with their texts, then,
// once all heights are known, the geometry and the buttons. Both refresh() and a resize end here.
// Pointers taken earlier from label(), value() or buttons() are no longer valid afterwards.
void PVHeaderWidget::rebuild() {
    auto* h = as<PVHeaderController>(screen());
    if (!h || !title_)
        return;
    title_->setGeometry(0, 0, width(), static_cast<int>(PVHeaderController::kHeaderHeight));
    title_->setText(toQString(h->name()));
    const auto headerButtons = h->headerButtons();
    locator_->setVisible(!headerButtons.empty());
    if (!headerButtons.empty()) {
        locator_->setText(toQString(headerButtons[0].title));
        // Placed for the detail pane's width. A card that gave up a scroll bar's width keeps it inside; a header
        // in a narrow pane has no room for it beside the name, and there it stays where the pane cuts it off.
        QRect frame = toQRectI(headerButtons[0].frame);
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // With a width of 685 and a scroll bar of 15, a frame whose right edge is 695 moves to end
        // at 684, the last pixel inside. In a header 300 wide the same frame lies beyond 315 and
        // is left alone.
        if (frame.right() >= width() && frame.right() < width() + bar)
            frame.moveRight(width() - 1);
        locator_->setGeometry(frame);
        locator_->setEnabled(headerButtons[0].enabled);
        locator_->raise();
    }
    for (auto* w : labels_)
        delete w;
    for (auto* w : values_)
        delete w;
    for (auto* w : buttons_)
        delete w;
    labels_.clear();
    values_.clear();
    buttons_.clear();
    rowHeights_.clear();
    const int rows = h->numberOfRows(0);
    // The texts first: the rows' heights follow from them.
    std::vector<ui::CellModel> cells;
    for (int r = 0; r < rows; ++r) {
        cells.push_back(h->cell({0, r}));
        // This reference holds only for the current turn of the loop, as the next push_back may
        // move the cells in memory.
        const ui::CellModel& c = cells.back();
        auto* label = new QLabel(this);
        auto* value = new QLabel(this);
        label->setObjectName(QStringLiteral("label%1").arg(r));
        value->setObjectName(QStringLiteral("value%1").arg(r));
        const QFont font = toQFont(c.font.value_or(XoColorSelector::fontForTextWithSize(kHeaderFontSize)));
        label->setFont(font);
        value->setFont(font);
        label->setStyleSheet(colourStyle(c.textColor.value_or(ui::Color::black())));
        value->setStyleSheet(colourStyle(c.detailColor.value_or(ui::Color::black())));
        value->setWordWrap(true);
        const QString main = c.texts.empty() ? QString() : toQString(c.texts[0]);
        label->setText(main);
        // Two texts or more make a row of label and value; a single text, or none, makes a state
        // row. The second pass splits the rows by the same test.
        if (c.texts.size() > 1) {
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The bottle description of the front shows in red after the slash.
            const std::u16string bottle = h->bottleText();
            if (h->rows()[static_cast<std::size_t>(r)] == PVHeaderController::Row::frente && !bottle.empty()) {
                value->setTextFormat(Qt::RichText);
                // Both parts are escaped because the label reads this string as HTML; an ampersand
                // or an angle bracket in a name would otherwise be taken as markup.
                value->setText(QStringLiteral("%1/<span style=\"color:red\">%2</span>")
                                   .arg(toQString(h->frontText()).toHtmlEscaped(), toQString(bottle).toHtmlEscaped()));
            } else {
                // Without a fixed format QLabel guesses, and a value that looks like markup would
                // be shown as rich text.
                value->setTextFormat(Qt::PlainText);
                value->setText(toQString(c.texts[1]));
            }
            value->show();
        } else {
            // The change row's state text.
            label->setWordWrap(true);
            // The hidden value is still stored below, so that the index in values_ stays the row
            // number, and its hidden state is what tells rowHeightAt that this is a state row.
            value->hide();
        }
        // Qt does not show a child added to a parent that is already visible, so each new label
        // and button needs its own show().
        label->show();
        labels_.push_back(label);
        values_.push_back(value);
    }
    // All rows are measured before any is placed, because rowRect() adds up the heights of the
    // rows above.
    for (int r = 0; r < rows; ++r)
        rowHeights_.push_back(rowHeightAt(r, width()));
    for (int r = 0; r < rows; ++r) {
        const ui::CellModel& c = cells[static_cast<std::size_t>(r)];
        const QRect rect = rowRect(r);
        QLabel* label = labels_[static_cast<std::size_t>(r)];
        QLabel* value = values_[static_cast<std::size_t>(r)];
        if (c.texts.size() > 1) {
            const int room = labelWidth(label);
            label->setGeometry(rect.x() + kLabelX, rect.y(), room, rect.height());
            // A label 61 wide puts its value at x 15 + 61 + 10 = 86, so short labels leave more of
            // the row to the value.
            const int x = kLabelX + room + kValueGap;
            value->setGeometry(x, rect.y(), valueWidth(rect.width(), room), rect.height());
        } else {
            label->setGeometry(stateTextFrame(r, rect.width()).translated(rect.topLeft()));
        }
        for (const auto& b : h->buttons(r)) {
            auto* button = new QPushButton(toQString(b.title), this);
            button->setObjectName(b.action == PdvHeaderButton::Action::workFlow ? QStringLiteral("workFlow")
                                                                                : QStringLiteral("cambioFrente"));
            button->setStyleSheet(pdvFlatButtonStyle());
            // The controller gives button frames relative to the row, so they are moved by the
            // row's corner, as the state text is.
            button->setGeometry(toQRectI(b.frame).translated(rect.topLeft()));
            button->setEnabled(b.enabled);
            // Copied for the click handler, which outlives the loop variable b.
            const auto action = b.action;
            QObject::connect(button, &QPushButton::clicked, this, [this, action] {
                if (auto* header = as<PVHeaderController>(screen()))
                    header->tapButton(action);
            });
            button->show();
            buttons_.push_back(button);
        }
    }
    const int extra = extraHeight(width());
    // The callback lets the container resize this header, which runs rebuild() again. That inner
    // run finds extra_ already updated and reports nothing unless the need has changed again, so
    // the two do not call each other without end.
    if (extra != extra_) {
        extra_ = extra;
        if (extraHeightChanged_)
            extraHeightChanged_();
    }
}

// The container.

PVControllerWidget::PVControllerWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    download_ = new QPushButton(toQString(detail_texts::kDescargar), this);
    download_->setObjectName(QStringLiteral("descargar"));
    download_->setStyleSheet(pdvFlatButtonStyle());
    QObject::connect(download_, &QPushButton::clicked, this, [this] {
        if (auto* c = as<PVController>(this->screen()))
            c->descargarPdV();
    });
    overlay_ = new QLabel(this);
    overlay_->setObjectName(QStringLiteral("overlay"));
    overlay_->setAlignment(Qt::AlignCenter);
    overlay_->setWordWrap(true);
    overlay_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 77); color: white; font-size: 30px;"));
    overlay_->hide();
    refresh();
}

void PVControllerWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    place();
}

void PVControllerWidget::refresh() {
    ScreenView::refresh();
    auto* c = as<PVController>(screen());
    if (!c || !download_)
        return;
    // The header widget is made anew only when the controller hands out another header; the same
    // one is just refreshed. A header that has gone leaves header_ null, which place() allows for.
    if (c->headerController() != shownHeader_) {
        delete header_;
        header_ = nullptr;
        shownHeader_ = c->headerController();
        if (shownHeader_) {
            header_ = new PVHeaderWidget(shownHeader_, this);
            // Set after construction, so the rebuild inside the header's constructor reports to
            // nobody; the place() that ends this method takes that first extra height into
            // account.
            header_->setExtraHeightChanged([this] { place(); });
            header_->show();
        }
    } else if (header_) {
        header_->refresh();
    }
    // The menu's table is kept as long as the controller gives the same menu.
    if (c->agrup() != shownMenu_) {
        delete menu_;
        menu_ = nullptr;
        shownMenu_ = c->agrup();
        if (shownMenu_) {
            menu_ = new ui::qt::TableWidget(shownMenu_, this);
            menu_->setObjectName(QStringLiteral("menu"));
            menu_->show();
        }
    }
    place();
}

// Stacks the parts from top to bottom: the space of section 0, the header, then the menu, with the
// download button and the loading overlay on top. It is run after each refresh, each resize and
// each change in the header's extra height, so it must set every position from the current state.
void PVControllerWidget::place() {
    auto* c = as<PVController>(screen());
    if (!c || !download_)
        return;
    const int w = width();
    // This lambda hides the widget's own height(), which is why the code below writes
    // this->height(). A row for which the controller gives no height counts as 0.
    const auto height = [c](int section) { return static_cast<int>(c->rowHeight({section, 0}).value_or(0)); };
    const bool shown = c->numberOfSections() > 0;
    const int y1 = shown ? height(0) : 0;
    // The header's rows may need more than its row's height (values wrapped in a narrow container).
    const int headerHeight = shown ? height(1) + (header_ ? header_->extraHeight(w) : 0) : 0;
    // With row heights of 20 and 200 and 30 extra for wrapped values, the header is 230 high, y2
    // is 250 and the menu starts at 260.
    const int y2 = y1 + headerHeight;
    if (header_)
        header_->setGeometry(0, y1, w, headerHeight);
    if (menu_) {
        // Its row's height, but never past the container's bottom: the last sections scroll into view.
        const int menuHeight = std::min(height(2) - 20, this->height() - (y2 + 10));
        // In a container 700 high, a menu from y 260 has 440 pixels; a row height of 600 would ask
        // for 580 and is held to 440. The maximum with 0 covers a container that ends above the
        // menu.
        menu_->setGeometry(5, y2 + 10, std::max(0, w - 10), std::max(0, menuHeight));
    }
    const auto frame = c->downloadButtonFrame();
    download_->setVisible(frame.has_value());
    if (frame) {
        // Centred in the container's own width.
        const QRect r = toQRectI(*frame);
        // The frame's y counts from the header's bottom, so the button moves down with a header
        // that has grown; its x is not used.
        download_->setGeometry(w / 2 - r.width() / 2, y2 + r.y(), r.width(), r.height());
        download_->raise();
    }
    const auto& loading = c->loadingText();
    overlay_->setVisible(loading.has_value());
    if (loading) {
        overlay_->setText(toQString(*loading));
        overlay_->setGeometry(0, 0, w, this->height());
        // Raised after the download button, so that the overlay covers that too while the loading
        // text is shown.
        overlay_->raise();
    }
}

// The front-change sheet.

XoCambioFrenteWidget::XoCambioFrenteWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    namespace t = detail_texts;
    // The constructor's parameter has been moved into the base class and is empty by now, so the
    // screen is taken from the accessor.
    table_ = new ui::qt::TableWidget(this->screen(), this);
    bar_ = new QLabel(toQString(t::kCambioDeFrente), this);
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid black;")
                            .arg(toQColor(XoColorSelector::colorForTextOnTitles()).name(),
                                 toQColor(XoColorSelector::colorForTitles()).name()));
    cerrar_ = new QPushButton(toQString(t::kCerrar), this);
    cerrar_->setObjectName(QStringLiteral("cerrar"));
    confirmar_ = new QPushButton(toQString(t::kConfirmar), this);
    confirmar_->setObjectName(QStringLiteral("confirmar"));
    modificar_ = new QPushButton(toQString(t::kModificarPeticion), this);
    modificar_->setObjectName(QStringLiteral("modificar"));
    for (auto* b : {cerrar_, confirmar_, modificar_})
        b->setStyleSheet(pdvFlatButtonStyle());
    // Makes a click handler from one of the controller's methods. The inner lambda copies this and
    // the method pointer, since intent itself ends with the constructor, and it looks the
    // controller up at each tap.
    const auto intent = [this](void (XoCambioFrente::*action)()) {
        return [this, action] {
            if (auto* s = as<XoCambioFrente>(this->screen()))
                (s->*action)();
        };
    };
    QObject::connect(cerrar_, &QPushButton::clicked, this, intent(&XoCambioFrente::cerrarVista));
    QObject::connect(confirmar_, &QPushButton::clicked, this, intent(&XoCambioFrente::cambiarFrente));
    QObject::connect(modificar_, &QPushButton::clicked, this, intent(&XoCambioFrente::volverAtras));
    refresh();
}

void XoCambioFrenteWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    const QRect bar = toQRectI(XoCambioFrente::kTitleBar);
    bar_->setGeometry(bar);
    // In a bar at x 0 and 540 wide, right() is 539: the button starts at 449, is 80 wide and
    // leaves 10 pixels free at the bar's end.
    cerrar_->setGeometry(bar.right() - 90, bar.y() + 8, 80, bar.height() - 16);
    const QRect t = toQRectI(XoCambioFrente::kTableFrame);
    // The 70 pixels kept free at the bottom hold the confirm button, which spans from 60 to 20
    // above the sheet's lower edge.
    table_->setGeometry(t.x(), t.y(), t.width(), std::max(0, height() - t.y() - 70));
    modificar_->setGeometry(t.x() + 5, t.y() + 2, 180, 35);
    confirmar_->setGeometry(width() / 2 - 120, height() - 60, 250, 40);
    // This button lies over the table's top left corner and would be covered by it if it were not
    // on top.
    modificar_->raise();
}

void XoCambioFrenteWidget::refresh() {
    ScreenView::refresh();
    auto* s = as<XoCambioFrente>(screen());
    if (!s || !confirmar_)
        return;
    table_->refresh();
    confirmar_->setVisible(s->confirmarVisible());
    modificar_->setVisible(s->step() == XoCambioFrente::Step::request);
}

// The contact list.

PVContactWidget::PVContactWidget(ui::ScreenPtr screen, QWidget* parent)
    : OverlaidTableView(std::move(screen), parent) {
    namespace t = section_t;
    // The labels and buttons are children of the canvas, because rectFor() gives row frames in the
    // canvas's coordinates.
    QWidget* canvas = table()->canvas();
    const QFont font = toQFont(ui::FontSpec::system(kActionFontSize));
    newLabel_ = new QLabel(toQString(t::kAnadir), canvas);
    deleteLabel_ = new QLabel(toQString(t::kEliminar), canvas);
    for (auto* l : {newLabel_, deleteLabel_}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("background: transparent;"));
    }
    new_ = imageButton(t::kNewContactImage, canvas);
    new_->setObjectName(QStringLiteral("newContact"));
    deleteMode_ = imageButton(t::kDeleteContactImage, canvas);
    deleteMode_->setObjectName(QStringLiteral("deleteMode"));
    QObject::connect(new_, &QPushButton::clicked, this, [this] {
        if (auto* s = as<PVContact>(this->screen()))
            s->newContactDetail();
    });
    QObject::connect(deleteMode_, &QPushButton::clicked, this, [this] {
        if (auto* s = as<PVContact>(this->screen()))
            s->editing();
    });
    refresh();
}

// Keeps one delete button for each contact in edit mode and none outside it. Buttons are added and
// removed only at the end of the list, so button i stays bound to row i: going from three contacts
// to two drops the button of row 2 and keeps the others.
void PVContactWidget::syncOverlays() {
    auto* s = as<PVContact>(screen());
    if (!s)
        return;
    const std::size_t wanted = s->enableEdit() ? s->contactos().size() : 0;
    QWidget* canvas = table()->canvas();
    while (deleteButtons_.size() > wanted) {
        // Deletion waits for the event loop, since this can run inside the click of the very
        // button that goes away; it is hidden at once so that it does not linger on screen.
        deleteButtons_.back()->deleteLater();
        deleteButtons_.back()->hide();
        deleteButtons_.pop_back();
    }
    while (deleteButtons_.size() < wanted) {
        // The row is the list's size before the button is added, so the first button deletes row
        // 0, the next row 1.
        const int row = static_cast<int>(deleteButtons_.size());
        auto* b = new QPushButton(toQString(section_t::kEliminar), canvas);
        b->setObjectName(QStringLiteral("deleteContact"));
        b->setStyleSheet(QStringLiteral("QPushButton { background: rgb(204, 0, 0); color: white; border: none; }"));
        QObject::connect(b, &QPushButton::clicked, this, [this, row] {
            if (auto* c = as<PVContact>(this->screen()))
                c->commitDelete(row);
        });
        deleteButtons_.push_back(b);
    }
}

void PVContactWidget::placeOverlays() {
    // deleteMode_ is the last of the four action items that the constructor makes, so once it is
    // set the others are too.
    if (!deleteMode_)
        return;
    if (const auto action = table()->rectFor({PVContact::kActionSection, 0})) {
        const QRect row = action->toRect();
        const int right = row.x() + row.width();
        newLabel_->setGeometry(right - kNewLabelFromRight, row.y() + kActionLabelY, kActionLabelWidth,
                               kActionLabelHeight);
        deleteLabel_->setGeometry(right - kDeleteLabelFromRight, row.y() + kActionLabelY, kActionLabelWidth,
                                  kActionLabelHeight);
        new_->setGeometry(right - kNewButtonFromRight, row.y() + kActionButtonY, kActionButtonSize, kActionButtonSize);
        deleteMode_->setGeometry(right - kDeleteButtonFromRight, row.y() + kActionButtonY, kActionButtonSize,
                                 kActionButtonSize);
        // The type is spelled out because labels and buttons have different pointer types, from
        // which the compiler could not deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{newLabel_, deleteLabel_, new_, deleteMode_}) {
            w->show();
            w->raise();
        }
    }
    for (std::size_t i = 0; i < deleteButtons_.size(); ++i) {
        const auto r = table()->rectFor({PVContact::kContactSection, static_cast<int>(i)});
        // A contact without a row in the table's current layout has no place for its button, which
        // is hidden until a later call finds one.
        if (!r) {
            deleteButtons_[i]->hide();
            continue;
        }
        const QRect row = r->toRect();
        // For a row at x 0, y 100, 600 wide and 44 high, the button lands at 500, 105 and is 90 by
        // 34: 10 pixels from the right edge and 5 from the top and bottom.
        deleteButtons_[i]->setGeometry(row.x() + row.width() - kRowDeleteWidth - kRowDeleteInset,
                                       row.y() + kRowDeleteInset / 2, kRowDeleteWidth, row.height() - kRowDeleteInset);
        deleteButtons_[i]->show();
        deleteButtons_[i]->raise();
    }
}

// The general information.

PVGeneralInformationWidget::PVGeneralInformationWidget(ui::ScreenPtr screen, QWidget* parent)
    : OverlaidTableView(std::move(screen), parent) {
    prefer_ = pdvFlatButton(section_t::kEstablecerPreferente, table()->canvas(), "establecerPreferente");
    // Stays hidden until placeOverlays() finds the footer it belongs to.
    prefer_->hide();
    QObject::connect(prefer_, &QPushButton::clicked, this, [this] {
        // The popover's list keeps the screen; hold it while the tap runs.
        const ui::ScreenPtr keep = this->screen();
        auto* s = as<PVGeneralInformation>(keep);
        if (!s)
            return;
        // The first distributor's row, passed on in this widget's coordinates; it stays empty when
        // the table has no such row.
        std::optional<ui::Rect> firstRow;
        if (const auto row = table()->rectFor({PVGIHeader::kResellerSection, 0})) {
            // rectFor() answers in canvas coordinates, so the corner is mapped to this widget,
            // which takes the scroll position into account. The size needs no mapping.
            const QPointF at = table()->canvas()->mapTo(this, row->topLeft().toPoint());
            firstRow = ui::Rect{at.x(), at.y(), row->width(), row->height()};
        }
        s->establecerPreferente(firstRow);
    });
    refresh();
}

void PVGeneralInformationWidget::placeOverlays() {
    if (!prefer_)
        return;
    // The distributors' footer, which the table lays out only while there are distributors.
    std::optional<QRect> footer;
    // The footer is looked for among the items that the canvas has laid out, so this must run
    // after the table's layout to see its present place.
    for (const auto& item : table()->canvas()->items())
        if (item.kind == ui::qt::TableCanvas::Item::Kind::footer && item.path.section == PVGIHeader::kResellerSection)
            footer = item.rect.toRect();
    if (!footer) {
        prefer_->hide();
        return;
    }
    prefer_->setGeometry(footer->x() + footer->width() - kPreferButtonFromRight, footer->y() + kPreferButtonY,
                         kPreferButtonWidth, kPreferButtonHeight);
    prefer_->show();
    prefer_->raise();
}

// The contact editor.

PVContactDetailWidget::PVContactDetailWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    namespace t = section_t;
    table_ = new ui::qt::TableWidget(this->screen(), this);
    bar_ = new QLabel(this);
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setStyleSheet(QStringLiteral("color: white; background: %1;").arg(toQColor(kContactBarColour).name()));
    // The title is read here once; refresh() does not touch the bar.
    if (this->screen())
        bar_->setText(toQString(this->screen()->title()));
    hecho_ = new QPushButton(toQString(t::kHecho), this);
    hecho_->setObjectName(QStringLiteral("hecho"));
    cancelar_ = new QPushButton(toQString(t::kCancelar), this);
    cancelar_->setObjectName(QStringLiteral("cancelar"));
    for (auto* b : {hecho_, cancelar_}) {
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    }
    // The two buttons end in different calls: "Hecho" in closeModal and "Cancelar" in
    // closeModalOnly, so the handlers must not be merged.
    QObject::connect(hecho_, &QPushButton::clicked, this, [this] {
        if (auto* s = as<PVContactDetail>(this->screen()))
            s->closeModal();
    });
    QObject::connect(cancelar_, &QPushButton::clicked, this, [this] {
        if (auto* s = as<PVContactDetail>(this->screen()))
            s->closeModalOnly();
    });
    refresh();
}

void PVContactDetailWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    bar_->setGeometry(0, 0, width(), kBarHeight);
    hecho_->setGeometry(kHechoFrame);
    cancelar_->setGeometry(kCancelarFrame);
    // The table takes what the bar leaves, down to a height of 0 when the editor is lower than the
    // bar.
    table_->setGeometry(0, kBarHeight, width(), std::max(0, height() - kBarHeight));
    // Both buttons lie within the bar's area and must be above it to be seen and to get the
    // clicks.
    hecho_->raise();
    cancelar_->raise();
}

void PVContactDetailWidget::refresh() {
    ScreenView::refresh();
}

}  // namespace app::pdvqt
