/*
 * Shows the agreements dashboard: a header panel with the data rows and links at the left, and a
 * sideways scrolled strip of agreement cards beside it. The constructor builds the fixed parts
 * once; refresh() then fills in the texts and the light, lets rebuildCards() replace the cards if
 * the screen has a new set, and shows or hides the loading veil. Cards are snapshots made from the
 * screen's data. Taps on links and on the cards' buttons reach the screen through weak pointers,
 * so the widgets' closures don't keep it alive.
 */
#include "app/dashboards/qt/PDVAAEECardsView.h"

#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QPen>
#include <QtGui/QPixmap>
#include <QtGui/QPolygonF>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "app/dashboards/PDVAAEERules.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/shell/SmallViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/DragScroll.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TapTargets.h"

namespace app::dashboardsqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQString;

namespace {

// The header's parts, in the header's coordinates.
constexpr int kCardsHeaderBand = 60;
// The data rows take their origin and width from this rectangle, and their height from
// kCardsDataRowHeight.
const QRect kCardsDataTable(12, 75, 280, 250);
const QRect kCardsLinksTable(5, 300, 290, 280);
constexpr int kCardsDataRowHeight = 44;
constexpr int kCardsValueGap = 8;  // between a data row's title and its value
constexpr int kCardsLinkRowHeight = 44;
constexpr int kCardsLinksInset = 10;
// In the coordinates of the link's row, since the light is a child of that row.
const QPoint kCardsLightInLink(170, 12);
// Zero-based position in the link titles of the row that is drawn selected and carries the light.
constexpr int kCardsAgreementsLink = 2;

// A card's parts, in the card's coordinates.
constexpr int kCardTableRowHeight = 25;
constexpr int kCardTableHeaderHeight = 44;
constexpr int kCardTableX = 10;
constexpr int kCardTableWidth = 320;
constexpr int kCardFinancialTop = 42;
constexpr int kCardSituationGap = 10;
// Fixed, while the tables above grow with their rows. Frames, headers and gap take 42 + 44 + 10 +
// 44 = 140, so both tables together have room for 15 rows of 25, ending at 515; a 16th would run
// into the lights.
constexpr int kCardLightsTop = 535;
constexpr int kCardCaptionTop = 570;
constexpr int kCardAmountLightCentre = 85;
constexpr int kCardProfitLightCentre = 255;
// Centred at 95 + 75 = 170, halfway between the two lights' centres at 85 and 255.
const QRect kCardDetailsButton(95, 605, 150, 36);

const QColor kCardsLightGrey(200, 200, 200);
const QColor kCardsDarkGrey(85, 85, 85);

QFont cardsThemeFont(int size) {
    return toQFont(XoColorSelector::fontForTextWithSize(size));
}

QFont cardsCoreFont(int size) {
    return toQFont(ui::FontSpec::named(u"BALMORIDCore", size));
}

// The text colour goes through the palette, which works beside the view's style sheet because that
// sets only backgrounds. Vertical centring is added here, so callers pass just the horizontal
// alignment. The parent owns the label.
QLabel* cardsLabel(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment align, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QPixmap cardsLightPixmap(const std::u16string& image) {
    return QPixmap::fromImage(ui::qt::ImageCatalogue::image(ui::ImageName{image}));
}

// An image label for a light, in the image's own size, its name kept in the "image" property.
void showCardsLight(QLabel* label, const std::u16string& image) {
    // No layout manages these labels, so the size must follow the picture here. The cards read the
    // label's width straight afterwards to centre it.
    const QPixmap pixmap = cardsLightPixmap(image);
    label->setPixmap(pixmap);
    label->resize(pixmap.size());
    label->setProperty("image", toQString(image));
}

// The header: the name band and a frame of 1 point around the whole.
class CardsHeaderPanel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ui::qt::paintDisplayList(p, CustomFlatHeader({0, 0, static_cast<double>(width()), kCardsHeaderBand}).draw());
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path, so the half offsets put the stroke on whole pixels:
        // at a width of 100 the sides run at 0.5 and 99.5, inside the widget.
        p.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
    }
};

// A link of the header: its title, the disclosure indicator and, while selected, the grey rounded background.
class CardsLinkRow : public QWidget, public ui::qt::TapTargets {
  public:
    CardsLinkRow(const QString& title, std::function<void()> tapped, QWidget* parent)
        : QWidget(parent), tapped_(std::move(tapped)) {
        auto* label = cardsLabel(title, cardsThemeFont(14), Qt::black, Qt::AlignLeft, this);
        label->setObjectName(QStringLiteral("linkTitle"));
        label->setGeometry(10, 10, 260, 22);
    }
    void setSelected(bool selected) {
        selected_ = selected;
        update();
    }
    bool isSelected() const { return selected_; }
    // Reports the whole row as one target, labelled with its title. The label is found by its
    // object name, so the name must match the one set in the constructor.
    std::vector<ui::qt::TapTarget> tapTargets() const override {
        const auto* title = findChild<QLabel*>(QStringLiteral("linkTitle"));
        return {{rect(), title ? title->text() : QString()}};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(selected_ ? QColor(220, 220, 220) : QColor(Qt::white));
        p.drawRoundedRect(QRectF(rect()), selected_ ? 10 : 0, selected_ ? 10 : 0);
        p.setPen(QPen(QColor(130, 130, 130), 2));
        // The indicator is a chevron 6 wide and 12 high. In a row of 270 by 44 its points are
        // (248, 16), (254, 22) and (248, 28).
        const double cy = height() / 2.0;
        const double ax = width() - 22;
        p.drawPolyline(QPolygonF{{ax, cy - 6}, {ax + 6, cy}, {ax, cy + 6}});
        // A white line along the bottom edge keeps the grey of a selected row apart from the row
        // below.
        p.setPen(Qt::white);
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    // Acts on release and only inside the row, so dragging off before letting go cancels the tap.
    // The title and light labels ignore mouse events, which therefore arrive here too.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && tapped_)
            tapped_();  // may close the dashboard: nothing of this row is used afterwards
    }

  private:
    std::function<void()> tapped_;
    bool selected_ = false;
};

// A card's table: its header title over rows of a title at the left and a value at the right.
class CardTable : public QWidget {
  public:
    // Copies the texts into labels and keeps no reference to the rows. The height follows the row
    // count: four rows give 44 + 4 * 25 = 144, and no rows leave just the 44 of the header.
    CardTable(const QString& title, const std::vector<AAEERow>& rows, QWidget* parent) : QWidget(parent) {
        const QColor text = toQColor(XoColorSelector::colorForText());
        auto* header = cardsLabel(title, cardsThemeFont(18), text, Qt::AlignLeft, this);
        header->setObjectName(QStringLiteral("tableHeader"));
        header->setGeometry(10, 0, kCardTableWidth - 10, kCardTableHeaderHeight);
        int y = kCardTableHeaderHeight;
        for (const auto& row : rows) {
            auto* t = cardsLabel(toQString(row.title), cardsCoreFont(14), text, Qt::AlignLeft, this);
            t->setObjectName(QStringLiteral("rowTitle"));
            t->setGeometry(8, y, kCardTableWidth - 16, kCardTableRowHeight);
            // Title and value share one rectangle 304 wide and differ only in alignment, so the
            // two texts must fit in it side by side.
            auto* v = cardsLabel(toQString(row.value), cardsCoreFont(12), kCardsDarkGrey, Qt::AlignRight, this);
            v->setObjectName(QStringLiteral("rowValue"));
            v->setGeometry(8, y, kCardTableWidth - 16, kCardTableRowHeight);
            y += kCardTableRowHeight;
        }
        // The card reads this size to place the next table, so it must be final when the
        // constructor ends.
        resize(kCardTableWidth, y);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kCardsLightGrey, 0.5));
        p.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so that the outline isn't clipped at the widget's
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 7, 7);
    }
};

// One agreement's card.
class AgreementCard : public QWidget {
  public:
    // Reads the agreement's data during construction and keeps no reference to it; later changes
    // need a new card. details must hold a callable, as the button calls it without a check.
    AgreementCard(const PDVAAEEDataView& card, std::function<void()> details, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("aaeeCard"));
        auto* title =
            cardsLabel(QStringLiteral("Acuerdo Especial"), cardsThemeFont(17), kCardsDarkGrey, Qt::AlignHCenter, this);
        title->setObjectName(QStringLiteral("AAEEtitle"));
        title->setGeometry(10, 8, 320, 28);
        auto* financial = new CardTable(QStringLiteral("Datos Financieros"), card.financialData(), this);
        financial->setObjectName(QStringLiteral("financialData"));
        financial->move(kCardTableX, kCardFinancialTop);
        auto* situation = new CardTable(QStringLiteral("Situación Actual"), card.currentSituation(), this);
        situation->setObjectName(QStringLiteral("currentSituation"));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With four financial
        // rows the first table covers 42 to 185, and this one starts at 185 + 1 + 10 = 196.
        situation->move(kCardTableX, financial->geometry().bottom() + 1 + kCardSituationGap);

        // Places a light and its caption on a common vertical axis and returns both, so that the
        // caller can hide them as a pair.
        const auto light = [this](const char* name, const char* captionName, const QString& caption, int centre,
                                  int level) {
            auto* image = new QLabel(this);
            image->setObjectName(QString::fromLatin1(name));
            showCardsLight(image, aaee::lightImage(level));
            // Centred by the picture's own width: one 30 wide around 85 starts at 70.
            image->move(centre - image->width() / 2, kCardLightsTop);
            // The caption's centre sits under the light's; its vertical place stays.
            auto* text = cardsLabel(caption, cardsCoreFont(12), kCardsDarkGrey, Qt::AlignHCenter, this);
            text->setObjectName(QString::fromLatin1(captionName));
            // The label must take its text's size before its width is used for centring.
            text->adjustSize();
            text->move(centre - text->width() / 2, kCardCaptionTop);
            return std::pair{image, text};
        };
        light("semaforoImage", "semaforoImageLabel", QStringLiteral("Importe"), kCardAmountLightCentre,
              card.amountLight());
        auto [profit, profitCaption] =
            light("semaforoRentabilidadImage", "semaforoRentabilidadImageLabel", QStringLiteral("Rentabilidad"),
                  kCardProfitLightCentre, card.profitabilityLight());
        // The light and its caption are made in either case and hidden together when the card
        // doesn't show profitability.
        profit->setVisible(card.showsProfitabilityLight());
        profitCaption->setVisible(card.showsProfitabilityLight());

        auto* button = new QPushButton(QStringLiteral("Ver Detalle"), this);
        button->setObjectName(QStringLiteral("ibDetailsBtn"));
        button->setGeometry(kCardDetailsButton);
        button->setVisible(card.showsDetailsButton());
        connect(button, &QPushButton::clicked, this, [details = std::move(details)] { details(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kCardsLightGrey, 0.5));
        // The view's style sheet makes the card's background transparent, so the white ground is
        // painted here.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 7, 7);
    }
};

// The grey veil over the cards while the agreements are read.
class CardsLoadingVeil : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 90));
    }
};

}  // namespace

PDVAAEECardsView::PDVAAEECardsView(ui::ScreenPtr screen, QWidget* parent) : DashboardView(std::move(screen), parent) {
    setObjectName(QStringLiteral("aaeeCards"));
    // The modal's host gives all its widgets a white ground: the labels, the header and the cards draw their own.
    setStyleSheet(
        QStringLiteral("QLabel, #PDVAAEEHeaderView, #cardsContent, #aaeeCard, #financialData, "
                       "#currentSituation { background: transparent; }"));
    // The link closures live in child widgets; holding the screen weakly, they don't prolong its
    // life, and a tap after it is gone does nothing.
    std::weak_ptr<ui::Screen> weak = this->screen();

    header_ = new CardsHeaderPanel(this);
    // This name is one of the style sheet's selectors above, so the two must change together.
    header_->setObjectName(QStringLiteral("PDVAAEEHeaderView"));
    // Ends 20 below the links: their bottom() is 579, so the height is 579 + 1 + 20 = 600.
    header_->setGeometry(kHeaderX, kContentTop, kHeaderWidth, kCardsLinksTable.bottom() + 1 + 20);
    titulo_ = cardsLabel(QString(), cardsThemeFont(18), Qt::white, Qt::AlignHCenter, header_);
    titulo_->setObjectName(QStringLiteral("titulo"));
    titulo_->setGeometry(10, 0, kHeaderWidth - 20, kCardsHeaderBand);
    // With no blur and an offset of -1 the shadow is a sharp black copy one pixel above the white
    // title. The label takes ownership of the effect.
    auto* shadow = new QGraphicsDropShadowEffect(titulo_);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(0);
    shadow->setOffset(0, -1);
    titulo_->setGraphicsEffect(shadow);

    const QColor text = toQColor(XoColorSelector::colorForText());
    for (std::size_t i = 0; i < PDVAAEEHeaderView::kDataTitles.size(); ++i) {
        auto* row = new QWidget(header_);
        row->setObjectName(QStringLiteral("dataRow%1").arg(i));
        // Rows are 44 apart but 43 high, which leaves a line one pixel wide between them. The
        // third row starts at 75 + 2 * 44 = 163.
        row->setGeometry(kCardsDataTable.x(), kCardsDataTable.y() + static_cast<int>(i) * kCardsDataRowHeight,
                         kCardsDataTable.width(), kCardsDataRowHeight - 1);
        row->setAutoFillBackground(true);
        QPalette white = row->palette();
        white.setColor(QPalette::Window, Qt::white);
        row->setPalette(white);
        auto* t =
            cardsLabel(toQString(PDVAAEEHeaderView::kDataTitles[i]), cardsThemeFont(14), text, Qt::AlignLeft, row);
        t->setObjectName(QStringLiteral("dataTitle"));
        t->setGeometry(10, 0, kCardsDataTable.width() - 20, kCardsDataRowHeight - 1);
        auto* v = cardsLabel(QString(), cardsThemeFont(12), kCardsDarkGrey, Qt::AlignRight, row);
        v->setObjectName(QStringLiteral("dataValue"));
        // The value takes the room right of its title, on a second line when it is long (a distributor's name).
        const int titleEnd = 10 + QFontMetrics(t->font()).horizontalAdvance(t->text()) + kCardsValueGap;
        // For a title 80 wide, titleEnd is 10 + 80 + 8 = 98 and the value gets 280 - 10 - 98 =
        // 172, keeping 10 free at the right.
        v->setGeometry(titleEnd, 0, kCardsDataTable.width() - 10 - titleEnd, kCardsDataRowHeight - 1);
        v->setWordWrap(true);
        // Stored in the order of the data titles; refresh() matches the values to these labels by
        // index.
        dataValues_.push_back(v);
    }
    for (std::size_t i = 0; i < PDVAAEEHeaderView::kLinkTitles.size(); ++i) {
        const int linkRow = static_cast<int>(i);
        auto* row = new CardsLinkRow(
            toQString(PDVAAEEHeaderView::kLinkTitles[i]),
            [weak, linkRow] {
                if (auto s = weak.lock())  // held while the link runs: it may close the dashboard
                    if (auto* d = dynamic_cast<PDVAAEEViewController*>(s.get()))
                        d->tapLink(linkRow);
            },
            header_);
        row->setObjectName(QStringLiteral("link%1").arg(i));
        // Inset by 10 inside the links' rectangle: the third link starts at 300 + 10 + 2 * 44 =
        // 398 and is 270 wide.
        row->setGeometry(kCardsLinksTable.x() + kCardsLinksInset,
                         kCardsLinksTable.y() + kCardsLinksInset + linkRow * kCardsLinkRowHeight,
                         kCardsLinksTable.width() - 2 * kCardsLinksInset, kCardsLinkRowHeight);
        // The dashboard selects "Acuerdos Especiales" each time it shows, which reads the agreements.
        row->setSelected(linkRow == kCardsAgreementsLink);
        // refresh() uses light_ without a null check, so the link titles must keep an entry at
        // this index.
        if (linkRow == kCardsAgreementsLink) {
            light_ = new QLabel(row);
            light_->setObjectName(QStringLiteral("semaforo"));
            light_->move(kCardsLightInLink);
        }
    }

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrollview"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content keeps the size rebuildCards() gives it. Only sideways scrolling is offered: the
    // area is 16 higher than a card and its vertical bar is off.
    scroll_->setWidgetResizable(false);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget { background: transparent; }"));
    scroll_->setGeometry(kCardsX, kContentTop, 1024 - 10 - kCardsX,
                         static_cast<int>(PDVAAEEViewController::kCardHeight) + 16);
    new ui::qt::DragScroll(scroll_);  // the scroll area owns it
    // Created after the scroll area and given the same geometry, so it lies over the cards and
    // leaves the header clear.
    overlay_ = new CardsLoadingVeil(this);
    overlay_->setGeometry(scroll_->geometry());
    overlay_->hide();
    refresh();
}

// Null when the screen is of another type. The pointer is borrowed from the screen the view holds.
PDVAAEEViewController* PDVAAEECardsView::dashboardScreen() const {
    return dynamic_cast<PDVAAEEViewController*>(screen().get());
}

// Returns the cards from left to right, sorted by position so that the result doesn't rest on
// child order. The list is empty when no content is set.
std::vector<QWidget*> PDVAAEECardsView::cardWidgets() const {
    std::vector<QWidget*> out;
    if (auto* content = scroll_ ? scroll_->widget() : nullptr)
        for (auto* child : content->findChildren<QWidget*>(QStringLiteral("aaeeCard"), Qt::FindDirectChildrenOnly))
            out.push_back(child);
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return out;
}

void PDVAAEECardsView::refresh() {
    DashboardView::refresh();
    auto* d = dashboardScreen();
    if (!d || !header_)
        return;
    const auto& header = d->header();
    // Without header data the title is cleared, so no earlier name stays on show.
    titulo_->setText(header.data ? toQString(header.data->name) : QString());
    const auto values = header.dataValues();
    // Stops at the shorter of the two lists; a label without a matching value keeps its text.
    for (std::size_t i = 0; i < dataValues_.size() && i < values.size(); ++i)
        dataValues_[i]->setText(toQString(values[i]));
    showCardsLight(light_, header.semaforo);
    rebuildCards();
    overlay_->setVisible(d->loading());
    overlay_->raise();
}

// Uses the screen without a null check, so it must be called after one, as refresh() does.
void PDVAAEECardsView::rebuildCards() {
    auto* d = dashboardScreen();
    const auto& cards = d->cards();
    const auto first = cards.empty() ? nullptr : cards.front().view;
    // An unchanged set keeps its widgets and scroll position. Sets are told apart by the first
    // card's view and the count alone, so a new set must differ in one of them to be built. The
    // first call passes this test because the scroll area has no widget yet.
    if (scroll_->widget() && first == builtFirst_ && cards.size() == builtCount_)
        return;
    if (cards.empty() && scroll_->widget())
        return;  // no agreement: the alert says so, and the cards shown stay
    // Recorded only when content is built. If the list becomes empty and the same cards then
    // return, they still match and the widgets stay.
    builtFirst_ = first;
    builtCount_ = cards.size();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cardsContent"));
    const auto size = d->contentSize();
    // At least 1 by 1, which also covers a first build without cards.
    content->resize(std::max(1, static_cast<int>(size.width)), std::max(1, static_cast<int>(size.height)));
    std::weak_ptr<ui::Screen> weak = screen();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const int index = static_cast<int>(i);
        // The button remembers the card's position, not its data, so the widgets must follow the
        // order of the screen's list for showDetails() to open the right agreement.
        auto* card = new AgreementCard(
            *cards[i].view,
            [weak, index] {
                if (auto s = weak.lock())
                    if (auto* v = dynamic_cast<PDVAAEEViewController*>(s.get()))
                        v->showDetails(index);
            },
            content);
        card->setGeometry(ui::qt::toQRect(cards[i].frame).toRect());
    }
    scroll_->setWidget(content);  // the scroll area deletes the previous cards
}

}  // namespace app::dashboardsqt
