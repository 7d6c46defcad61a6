/*
 * Draws the agreements screen and the sheet with one agreement's condition lines, and registers
 * both widgets together with the card dashboard's. State lives in the screen controllers: a click
 * or key calls the controller, and refresh() copies its state back into buttons, lights and pages.
 * PDVAAEEView builds a header page and a data page per agreement inside one wide widget that a
 * pager scrolls. Those pages share their controllers with the screen and repaint themselves when
 * their section or tab changes. The pages are rebuilt just when the page list changes, so an
 * ordinary refresh keeps the page, section and tab in view.
 */
#include "app/dashboards/qt/PDVAAEEView.h"

#include <QtGui/QColor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/PDVAAEERules.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/dashboards/Texts.h"
#include "app/dashboards/qt/PDVAAEECardsView.h"
#include "app/dashboards/qt/PictureButton.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/qt/DragScroll.h"
#include "platform/ui/qt/FlipTransition.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::dashboardsqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQString;

namespace {

// The bars' colour: the edition's title colour.
QColor aaeeGreen() {
    return toQColor(XoColor::greenBalmorid());
}

// The row height serves twice: the header page places its light labels with it and paints its row
// texts with it, so both move together when it changes.
constexpr int kAaeeBarHeight = 44;
constexpr int kAaeePagesTop = 130;
constexpr int kAaeeRowHeight = 44;

// A light keeps its round shape, centred in the 60 × 21 frame the layout gives it, on a clear ground.
QPixmap aaeeLight(const std::u16string& image) {
    // Whole-number division puts the light at x = (60 - 21) / 2 = 19, so it covers 19 to 39 of the
    // 60 wide frame.
    QPixmap frame(60, 21);
    // A new pixmap starts with undefined pixels, so it must be cleared before the light is drawn
    // on part of it.
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.drawImage(QPoint((60 - 21) / 2, 0), ui::qt::ImageCatalogue::image(ui::ImageName{image}, QSize(21, 21)));
    return frame;
}

// A header page: the section buttons and the rows of the section shown.
class AaeeHeaderPage : public QWidget {
  public:
    // The page shares ownership of its controller, so the controller lives at least as long as the
    // widget that paints from it.
    AaeeHeaderPage(std::shared_ptr<PDVAAEEHeaderController> page, std::function<void()> details, QWidget* parent)
        : QWidget(parent), page_(std::move(page)), flip_(this) {
        setObjectName(QStringLiteral("aaeeHeader"));
        // go() hides the lights for the length of a flip; this brings them back over the rows when
        // the flip ends.
        flip_.setOnFinished([this] {
            for (auto* l : lights_)
                l->show();
        });
        using S = PDVAAEEHeaderController::Section;
        // The buttons stand 104 apart and are 100 wide: x = 0, 104 and 208, which leaves "Detalle"
        // at 312.
        const std::pair<const char*, S> sections[] = {
            {"Inf. General", S::generalInformation}, {"Importes", S::importes}, {"Rentabilidad", S::rentabilidad}};
        int x = 0;
        for (const auto& [title, section] : sections) {
            auto* b = new QPushButton(QString::fromUtf8(title), this);
            b->setAccessibleName(b->text());
            b->setGeometry(x, 0, 100, 28);
            b->setCheckable(true);  // the section shown stays pressed, as a segmented control's selected segment
            // A copy for the click handler, which outlives the local table of sections that the
            // loop variable refers to.
            const S target = section;
            connect(b, &QPushButton::clicked, this, [this, target] { go(target); });
            sectionButtons_.push_back({b, section});
            x += 104;
        }
        // Needs sectionButtons_ filled, so it comes after the loop.
        showSection();
        auto* det = new QPushButton(QStringLiteral("Detalle"), this);
        det->setObjectName(QStringLiteral("detalle"));
        det->setAccessibleName(det->text());
        det->setGeometry(x, 0, 100, 28);
        connect(det, &QPushButton::clicked, this, [details = std::move(details)] { details(); });
        rebuild();
    }
    // Replaces the light labels to match the section shown and asks for a repaint of the texts.
    // Rows without a light get no label, so an index into lights_ is not a row number.
    void rebuild() {
        for (auto* l : lights_) {
            // deleteLater() acts when control is back in the event loop. Without hiding first, the
            // old lights would still show in the picture that go() grabs right after this.
            l->hide();
            l->deleteLater();
        }
        lights_.clear();
        const auto rows = page_->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].light) {
                auto* light = new QLabel(this);
                light->setObjectName(QStringLiteral("rowLight"));
                light->setStyleSheet(QStringLiteral("background: transparent;"));
                // The picture's name stays readable on the label as a property, since the pixmap
                // does not carry it.
                light->setProperty("image", toQString(*rows[i].light));
                light->setPixmap(aaeeLight(*rows[i].light));
                // Sits 10 below the top of its row as paintEvent() draws it: row 2 is painted from
                // 80 + 2 * 44 = 168 and its light starts at 178.
                light->setGeometry(4, 90 + static_cast<int>(i) * kAaeeRowHeight, 60, 21);
                light->show();
                lights_.push_back(light);
            }
        update();
    }
    const std::shared_ptr<PDVAAEEHeaderController>& page() const { return page_; }

  protected:
    // A change of section flips the section's rows over in 1.0 s: a later section turns in from the right, an
    // earlier one from the left.
    void go(PDVAAEEHeaderController::Section target) {
        flip_.finish();  // a flip under way ends on the section it was turning to
        const auto before = page_->currentSection();
        // The flip covers what lies under the section buttons, which are 28 high, so the buttons
        // stay still. The bound of 0 keeps the rectangle valid while the widget is lower than 30.
        const QRect area(0, 30, width(), std::max(0, height() - 30));
        // The old picture must be taken before the controller changes section, because painting
        // reads the current section from it.
        QPixmap old = grab(area);
        page_->go(target);
        rebuild();
        // Runs even when the section stays the same: a click on the pressed button has just
        // released it, and this presses it again before the early return below.
        showSection();
        if (page_->currentSection() == before)
            return;
        // Taken while the new lights made by rebuild() are visible, so that they are part of the
        // turning picture. Hiding them first would leave them out of it.
        QPixmap now = grab(area);
        for (auto* l : lights_)
            l->hide();  // the lights turn with the pictures, not over them
        flip_.start(area, std::move(old), std::move(now),
                    page_->currentSection() > before ? ui::qt::FlipTransition::From::right
                                                     : ui::qt::FlipTransition::From::left);
    }
    // Paints the section's title and row texts straight from the controller. The lights are child
    // labels, so they appear above what is painted here.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 30, width(), height() - 30), Qt::white);
        p.setPen(aaeeGreen());
        p.drawText(QRect(0, 32, width(), 44), Qt::AlignCenter,
                   toQString(PDVAAEEHeaderController::sectionTitle(page_->currentSection())));
        p.setPen(Qt::black);
        const auto rows = page_->rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int y = 80 + static_cast<int>(i) * kAaeeRowHeight;
            // A light's label covers x from 4 to 64, so a row with a light starts its title at 70
            // and one without starts at 10.
            const int titleX = rows[i].light ? 70 : 10;
            p.drawText(QRect(titleX, y, 230, kAaeeRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       toQString(rows[i].title));
            p.drawText(QRect(240, y, 180, kAaeeRowHeight), Qt::AlignVCenter | Qt::AlignRight, toQString(rows[i].value));
        }
        // Painted last, so that the pictures of a running flip cover the texts above.
        flip_.paint(p);
    }

  private:
    // Each section's button pressed exactly while its section is shown.
    void showSection() {
        for (const auto& [button, section] : sectionButtons_)
            button->setChecked(section == page_->currentSection());
    }
    // Qt's parent link owns the buttons; the pairs tie each one to its section for showSection().
    std::vector<std::pair<QPushButton*, PDVAAEEHeaderController::Section>> sectionButtons_;
    std::shared_ptr<PDVAAEEHeaderController> page_;
    std::vector<QLabel*> lights_;
    ui::qt::FlipTransition flip_;
};

// A data page: the three tabs over the rows of the tab shown.
class AaeeDataPage : public QWidget {
  public:
    // The tab buttons keep their index for life. The same index goes to the controller on a click
    // and is compared with its selected tab in showTab().
    AaeeDataPage(std::shared_ptr<PDVAAEEDataController> page, QWidget* parent)
        : QWidget(parent), page_(std::move(page)) {
        setObjectName(QStringLiteral("aaeeData"));
        for (int i = 0; i < 3; ++i) {
            auto* b = new QPushButton(toQString(PDVAAEEDataController::kTabs[static_cast<std::size_t>(i)]), this);
            b->setAccessibleName(b->text());
            // The three tabs start at x = 10, 150 and 290, with a gap of 4 between them.
            b->setGeometry(10 + i * 140, 37, 136, 30);
            b->setCheckable(true);  // the tab shown stays pressed
            connect(b, &QPushButton::clicked, this, [this, i] {
                // The controller changes first, because both showTab() and the repaint read the
                // selected tab from it. showTab() also presses the button again when the tab
                // already shown was clicked.
                page_->segmentedControlIndexChanged(i);
                showTab();
                update();
            });
            tabButtons_.push_back(b);
        }
        showTab();
    }

  protected:
    // Rows vary in height: each line of a cell takes 22 and each row ends with a gap of 10. A row
    // of three lines that starts at 84 therefore puts the next one at 84 + 66 + 10 = 160.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 80, width(), height() - 80), Qt::white);
        p.setPen(Qt::black);
        int y = 84;
        const int rows = page_->numberOfRows();
        // The height is tested at the start of a row, so the last row drawn may run past the lower
        // edge and be clipped there.
        for (int r = 0; r < rows && y < height(); ++r) {
            for (const auto& line : page_->cell(r)) {
                p.drawText(QRect(10, y, 240, 22), Qt::AlignVCenter | Qt::AlignLeft, toQString(line.title));
                p.drawText(QRect(250, y, 170, 22), Qt::AlignVCenter | Qt::AlignRight, toQString(line.value));
                y += 22;
            }
            y += 10;
        }
    }

  private:
    void showTab() {
        for (std::size_t t = 0; t < tabButtons_.size(); ++t)
            tabButtons_[t]->setChecked(static_cast<int>(t) == page_->selectedTab());
    }
    std::vector<QPushButton*> tabButtons_;
    std::shared_ptr<PDVAAEEDataController> page_;
};

}  // namespace

// Ties the three screen classes to the widgets that show them, by class name.
// registerCommTermsViews() calls this, so the agreements come with the commercial terms.
void registerAgreementViews() {
    ui::qt::ViewRegistry::add(
        PDVAAEEController::kClassName,
        [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* { return new PDVAAEEView(s, parent); });
    ui::qt::ViewRegistry::add(PDVAAEEDetails::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* {
                                  return new PDVAAEEDetailsView(s, parent);
                              });
    ui::qt::ViewRegistry::add(
        PDVAAEEViewController::kClassName,
        [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* { return new PDVAAEECardsView(s, parent); });
}

// The condition details.

PDVAAEEDetailsView::PDVAAEEDetailsView(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("aaeeDetails"));
    // The widget needs a focus policy to take the keyboard focus, without which keyPressEvent()
    // would not get Esc.
    setFocusPolicy(Qt::StrongFocus);
    close_ = new QPushButton(toQString(dashboard_texts::kCerrar), this);
    close_->setObjectName(QStringLiteral("cerrar"));
    close_->setAccessibleName(close_->text());
    close_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                       "border-radius: 4px; padding: 0 8px; } QPushButton:pressed { background: rgba(0, 0, 0, 60); }")
            .arg(toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    connect(close_, &QPushButton::clicked, this, [this] {
        // A shared pointer of its own keeps the screen alive until closeModal() returns, even if
        // closing drops this widget and its hold on the screen.
        const auto hold = this->screen();
        if (auto* d = dynamic_cast<PDVAAEEDetails*>(this->screen().get()))
            d->closeModal();
    });
    const QColor text = toQColor(XoColorSelector::colorForText());
    // Makes the three captions alike. The colour goes in through the palette, so no style sheet is
    // needed on them.
    const auto label = [this, text](const char* name, int size, Qt::Alignment align) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(toQFont(XoColorSelector::fontForTextWithSize(size)));
        l->setAlignment(align | Qt::AlignVCenter);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, text);
        l->setPalette(palette);
        return l;
    };
    titleTop_ = label("titleTop", 20, Qt::AlignHCenter);
    acuerdo_ = label("lbAcuerdo", 15, Qt::AlignLeft);
    fechas_ = label("lbFechasValidez", 15, Qt::AlignRight);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("detailTable"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // fill() makes the table as wide as the viewport, so there is nothing to reach sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Comes last because it writes to the labels and fills the scroll area made above.
    refresh();
}

void PDVAAEEDetailsView::refresh() {
    ScreenView::refresh();
    auto* d = dynamic_cast<PDVAAEEDetails*>(screen().get());
    // With another kind of screen, or before the labels exist, the sheet is left as it is.
    if (!d || !titleTop_)
        return;
    titleTop_->setText(toQString(d->titleTop().value_or(u"")));
    acuerdo_->setText(toQString(d->lbAcuerdo()));
    fechas_->setText(toQString(d->lbFechasValidez()));
    fill();
    update();
}

// Builds the whole table anew for the present width, from both refresh() and resizeEvent().
// Without a details screen it has no lines and shows the header row alone.
void PDVAAEEDetailsView::fill() {
    auto* d = dynamic_cast<PDVAAEEDetails*>(screen().get());
    // Keeps the width at 1 or more while the scroll area has no room yet.
    const int w = std::max(1, scroll_->viewport()->width());
    const int rows = d ? d->numberOfRows() : 0;
    const int rowHeight = static_cast<int>(PDVAAEEDetails::kRowHeight);
    const int headerHeight = static_cast<int>(PDVAAEEDetails::kHeaderHeight);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("lines"));
    content->resize(w, headerHeight + rows * rowHeight);
    const QColor text = toQColor(XoColorSelector::colorForText());
    const auto columns = PDVAAEEDetails::columnFrames(w);
    // The header row on light grey in the larger font, then one row per line; five columns without gaps.
    const auto row = [&](const std::vector<std::u16string>& texts, int y, int height, bool header) {
        auto* cells = new QWidget(content);
        cells->setObjectName(header ? QStringLiteral("header") : QStringLiteral("line"));
        cells->setGeometry(0, y, w, height);
        // A style sheet of its own: the sheet's white background reaches every widget inside it.
        cells->setAttribute(Qt::WA_StyledBackground);
        cells->setStyleSheet(header ? QStringLiteral("background: lightgray;")
                                    : QStringLiteral("background: transparent;"));
        // Stops at the shorter of the two lists, so a line with fewer texts leaves its last
        // columns empty.
        for (std::size_t c = 0; c < columns.size() && c < texts.size(); ++c) {
            auto* l = new QLabel(toQString(texts[c]), cells);
            l->setObjectName(QStringLiteral("label%1").arg(c + 1));
            l->setAlignment(Qt::AlignCenter);
            l->setFont(
                toQFont(XoColorSelector::fontForTextWithSize(static_cast<int>(PDVAAEEDetails::fontSize(header)))));
            QPalette palette = l->palette();
            palette.setColor(QPalette::WindowText, text);
            l->setPalette(palette);
            // A label runs from its own start to the next column's start, both cut to whole
            // numbers. Starts of 0, 104.6 and 209.2 would give 0, 104 and 209, so widths of 104
            // and 105 and no gap. The last column runs to the table's edge.
            const int x = static_cast<int>(columns[c].first);
            const int next = c + 1 < columns.size() ? static_cast<int>(columns[c + 1].first) : w;
            l->setGeometry(x, 0, next - x, height);
        }
    };
    row(PDVAAEEDetails::headerTexts(), 0, headerHeight, true);
    for (int r = 0; r < rows; ++r)
        row(d->row(r), headerHeight + r * rowHeight, rowHeight, false);
    scroll_->setWidget(content);  // the scroll area deletes the previous rows
    // The old table has just been deleted, so the pointer that table() hands out must move to the
    // new one here.
    table_ = content;
}

// Places the parts by the sheet's size. At a width of 540 the close button covers 442 to 532,
// which leaves 8 to its right.
void PDVAAEEDetailsView::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    close_->setGeometry(width() - 98, 7, 90, 30);
    titleTop_->setGeometry(10, kBarHeight + 8, width() - 20, 34);
    acuerdo_->setGeometry(20, kBarHeight + 46, width() / 2 - 20, 30);
    fechas_->setGeometry(width() / 2, kBarHeight + 46, width() / 2 - 20, 30);
    scroll_->setGeometry(10, kTableTop, std::max(1, width() - 20), std::max(1, height() - kTableTop - 10));
    // After the scroll area has its new size, because the column widths come from its viewport.
    fill();
}

void PDVAAEEDetailsView::showEvent(QShowEvent* event) {
    ScreenView::showEvent(event);
    setFocus();  // Esc closes this sheet, not the screen beneath it
}

void PDVAAEEDetailsView::keyPressEvent(QKeyEvent* event) {
    // Keys other than Esc keep the base class's handling.
    if (event->key() != Qt::Key_Escape) {
        ScreenView::keyPressEvent(event);
        return;
    }
    const auto hold = screen();
    if (auto* d = dynamic_cast<PDVAAEEDetails*>(screen().get()))
        d->closeModal();
}

void PDVAAEEDetailsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, width(), kBarHeight), aaeeGreen());
    p.setPen(toQColor(XoColorSelector::colorForTextOnTitles()));
    QFont f = toQFont(XoColorSelector::fontForTextWithSize(16));
    f.setBold(true);
    p.setFont(f);
    // The title's room ends at 430 in a sheet 540 wide, short of the close button at 442.
    if (screen())
        p.drawText(QRect(10, 0, width() - 120, kBarHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   toQString(screen()->title()));
}

// The agreements.

PDVAAEEView::PDVAAEEView(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    // The bar and the pages are placed for a width of 1024, the width that sizeHint() asks for.
    setObjectName(QStringLiteral("agreements"));
    setFocusPolicy(Qt::StrongFocus);
    back_ = new QPushButton(QStringLiteral("Atrás"), this);
    back_->setObjectName(QStringLiteral("atras"));
    back_->setAccessibleName(back_->text());
    back_->setGeometry(8, 7, 70, 30);
    connect(back_, &QPushButton::clicked, this, [this] {
        const auto hold = this->screen();
        if (auto* a = agreements())
            a->closeModal();
    });
    cards_ = new QPushButton(QStringLiteral("Cuadro de mando"), this);
    cards_->setObjectName(QStringLiteral("cuadro"));
    cards_->setAccessibleName(cards_->text());
    cards_->setGeometry(1024 - 220, 7, 140, 30);
    connect(cards_, &QPushButton::clicked, this, [this] {
        if (auto* a = agreements())
            a->openCardDashboard();
    });
    light_ = new QLabel(this);
    light_->setObjectName(QStringLiteral("ctLight"));
    light_->setStyleSheet(QStringLiteral("background: transparent;"));
    light_->setGeometry(1024 - 70, 11, 60, 21);
    live_ = new QPushButton(QStringLiteral("Vivos"), this);
    historic_ = new QPushButton(QStringLiteral("Históricos"), this);
    int i = 0;
    // Index 0 is "Vivos" at x = 387 and index 1 is "Históricos" at 512. refresh() compares the
    // same two numbers with the controller's selected segment.
    for (auto* b : {live_, historic_}) {
        b->setAccessibleName(b->text());
        b->setCheckable(true);
        b->setGeometry((1024 - 250) / 2 + i * 125, kAaeeBarHeight + 36, 125, 40);
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (auto* a = agreements())
                a->changeView(i);
        });
        ++i;
    }
    // The links bar is made once, here; refresh() does not touch it.
    if (auto* a = agreements()) {
        for (const auto& link : a->links()) {
            auto* b = new PictureButton(link.image, link.highlighted, linkCaption(link.image), this);
            b->setObjectName(QStringLiteral("link%1").arg(link.tag));
            b->setGeometry(ui::qt::toQRect(link.frame).toRect());
            const int tag = link.tag;
            connect(b, &QAbstractButton::clicked, this, [this, tag] {
                const auto hold = this->screen();  // leaving drops this widget
                if (auto* s = agreements())
                    s->tapLink(tag);
            });
            links_.push_back(b);
        }
    }
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ctPages"));
    scroll_->setGeometry(48, kAaeePagesTop, 927, 560);
    // Both bars are off because the pages move through the pager, the keys, the wheel and
    // showPage().
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The pitch is the distance from one page pair to the next, so that a drag comes to rest on a
    // pair.
    pager_ = new ui::qt::DragScroll(scroll_, static_cast<int>(PDVAAEEController::kPagePitch));
    refresh();
}

// Null when the screen is of another class. The handlers test for it, so a widget without its
// controller ignores clicks.
PDVAAEEController* PDVAAEEView::agreements() const {
    return dynamic_cast<PDVAAEEController*>(screen().get());
}

void PDVAAEEView::refresh() {
    ScreenView::refresh();
    auto* a = agreements();
    if (!a)
        return;
    // The pressed states come from the controller, which overrides whatever the click itself
    // toggled.
    live_->setChecked(a->selectedSegment() == 0);
    historic_->setChecked(a->selectedSegment() == 1);
    // Agreements without an overall light show the grey one.
    const int level = a->overallLight().value_or(aaee::grey);
    light_->setProperty("image", toQString(aaee::lightImage(level)));
    light_->setPixmap(aaeeLight(aaee::lightImage(level)));
    rebuildPages();
    update();
}

// Builds the page pairs when the list has changed. Called from refresh() alone, after it has found
// the controller, so the pointer is used here without a test.
void PDVAAEEView::rebuildPages() {
    auto* a = agreements();
    const auto& pages = a->pages();
    // The first header controller's address stands for the list. The header page built from it
    // shares its ownership, so the address cannot pass to a newer controller while the old pages
    // stand.
    const void* list = pages.empty() ? nullptr : pages.front().header.get();
    // An unchanged list returns here, which keeps the pages with their section, tab and scroll
    // position. An empty list matches the initial null and 0, so nothing is built until pages
    // arrive.
    if (list == builtFor_ && pages.size() == builtCount_)
        return;
    builtFor_ = list;
    builtCount_ = pages.size();
    auto* content = new QWidget;
    content->resize(std::max(1, static_cast<int>(a->contentSize().width)), 560);
    // The "Detalle" handlers hold the screen weakly: the pages do not keep it alive, and a click
    // after it has gone does nothing. Locking it also holds it through goDetalle().
    std::weak_ptr<ui::Screen> weak = screen();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto& page = pages[i];
        auto* header = new AaeeHeaderPage(
            page.header,
            [weak, i] {
                if (auto s = std::dynamic_pointer_cast<PDVAAEEController>(weak.lock()))
                    s->goDetalle(static_cast<int>(i));
            },
            content);
        // The controller gives the horizontal places inside the wide content; the height is that
        // of the scroll area.
        header->setGeometry(static_cast<int>(page.headerFrame.x()), 0, static_cast<int>(page.headerFrame.width()), 560);
        auto* data = new AaeeDataPage(page.data, content);
        data->setGeometry(static_cast<int>(page.dataFrame.x()), 0, static_cast<int>(page.dataFrame.width()), 560);
    }
    scroll_->setWidget(content);  // the scroll area deletes the previous pages
    content_ = content;
}

int PDVAAEEView::pageCount() const {
    auto* a = agreements();
    return a ? static_cast<int>(a->pages().size()) : 0;
}

int PDVAAEEView::currentPage() const {
    return pager_->page();
}

// Takes any page number and turns to the nearest one there is: of three pages, 5 becomes 2 and -1
// becomes 0. The inner bound of 0 keeps the clamp's limits in order when there are no pages. The
// keys and the wheel rely on this and step without checking.
void PDVAAEEView::showPage(int page) {
    pager_->turnTo(std::clamp(page, 0, std::max(0, pageCount() - 1)), false);
}

void PDVAAEEView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Right)
        showPage(currentPage() + 1);
    else if (event->key() == Qt::Key_Left)
        showPage(currentPage() - 1);
    else if (event->key() == Qt::Key_Escape) {
        // Held through pinch(), as in the click handlers that may drop this widget, and compared
        // below with the sheet on top.
        const auto hold = screen();
        auto* a = agreements();
        // A sheet over the screen (the condition details) takes Esc first.
        const auto modals = a && a->navigator() ? a->navigator()->modals() : std::vector<ui::ScreenPtr>{};
        // Acts when no sheet is open or when this screen is itself the topmost one. Otherwise the
        // key does nothing here and is not passed to the base class either.
        if (a && (modals.empty() || modals.back() == hold))
            a->pinch();
    } else
        ScreenView::keyPressEvent(event);
}

void PDVAAEEView::wheelEvent(QWheelEvent* event) {
    // A sideways movement wins over a vertical one, so both kinds of wheel turn the pages.
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
    // One event turns one page whatever its size: -120 and -15 both go to the next page, a
    // positive value to the previous one.
    if (delta != 0)
        showPage(currentPage() + (delta < 0 ? 1 : -1));
    // Accepting it keeps the event from going on to the parent widget.
    event->accept();
}

// Paints the ground and the bar beneath the child widgets. Without the controller the bar stays
// without a title.
void PDVAAEEView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(235, 235, 228));
    p.fillRect(QRect(0, 0, width(), kAaeeBarHeight), aaeeGreen());
    p.setPen(toQColor(XoColorSelector::colorForTextOnTitles()));
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(16);
    p.setFont(f);
    if (auto* a = agreements())
        p.drawText(QRect(0, 0, width(), kAaeeBarHeight), Qt::AlignCenter, toQString(a->navigationTitle()));
}

}  // namespace app::dashboardsqt
