/*
 * Shows the commercial terms: a main screen with two summary tables, the editable list of lines,
 * and the thresholds sheet. The widgets keep no business data beyond what they need for drawing:
 * clicks go to the screen object, and refresh() reads the result back. In the lines screen
 * refresh() also compares the new state with the one shown last, to choose which fades and slides
 * to start. A list switch calls refresh() again at each step of its animation, so that method must
 * give the same result when nothing has changed. The line and threshold rows are painted rather
 * than built from widgets, so clicks are turned into row numbers from the same measures that
 * painting uses.
 */
#include "app/dashboards/qt/XoCTViews.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QRect>
#include <QtCore/QVariantAnimation>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <functional>

#include "app/dashboards/Texts.h"
#include "app/dashboards/XoCTItem.h"
#include "app/dashboards/XoCommTerms.h"
#include "app/dashboards/XoCommTermsMain.h"
#include "app/dashboards/qt/PDVAAEEView.h"
#include "app/dashboards/qt/PictureButton.h"
#include "app/shell/SmallViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/DrawnTexts.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::dashboardsqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQString;

namespace {

// The lines screen and the main screen share this bar height; the thresholds sheet draws a lower
// bar of its own.
constexpr int kCtBarHeight = 44;
constexpr int kCtFadeMs = 500;        // each fade and slide of the lines screen, eased out
constexpr int kCtDeleteFadeMs = 200;  // the table's fade out and in around a deletion
constexpr int kCtRowFadeMs = 300;     // the thresholds' rows fading in after a change of front

// A column's place is measured from the left edge of the header strip, not from the widget's edge.
struct CtColumn {
    const char16_t* title;
    int x;
    int width;
};
// Each column starts 1 after the one before it ends: 0 + 199 leaves 199 free and the next starts
// at 200. The order must match the texts that currentRows() collects, since the painter pairs them
// by index.
const CtColumn kCtLineColumns[] = {{u"Material", 0, 199},   {u"Desc.", 200, 79},   {u"Tipo", 280, 199},
                                   {u"Política", 480, 139}, {u"Estado", 620, 139}, {u"Comentarios", 760, 244}};

// The bars' colour: the edition's title colour.
QColor ctGreen() {
    return toQColor(XoColor::greenBalmorid());
}

// The object name is what button() and editorButton() search for, so a changed name must change at
// their callers too.
QPushButton* ctButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(text);
    return b;
}

// A bordered bar button with a white title.
QPushButton* ctBarButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = ctButton(text, name, parent);
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid white; "
                       "border-radius: 4px; padding: 0 8px; } QPushButton:pressed { background: rgba(0, 0, 0, 60); }"));
    return b;
}

// Leaves the painter with a white pen and a bold font of 16 points, so what is painted afterwards
// must set its own.
void ctBar(QPainter& p, const QRect& r, const QString& title) {
    p.fillRect(r, ctGreen());
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(16);
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, title);
}

}  // namespace

// Registers the three widgets defined here, then the agreements' ones.
void registerCommTermsViews() {
    ui::qt::ViewRegistry::add(XoCommTermsMain::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* {
                                  return new XoCommTermsMainView(s, parent);
                              });
    ui::qt::ViewRegistry::add(
        XoCommTerms::kClassName,
        [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* { return new XoCommTermsView(s, parent); });
    ui::qt::ViewRegistry::add(
        XoCTUmbrales::kClassName,
        [](const ui::ScreenPtr& s, QWidget* parent) -> ui::qt::ScreenView* { return new XoCTUmbralesView(s, parent); });
    registerAgreementViews();
}

// The commercial terms screen.

XoCommTermsMainView::XoCommTermsMainView(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("commtermsMain"));
    // Turns a method of the screen into a click handler, so that the buttons below share one way
    // of holding the screen and testing its class.
    const auto intent = [this](void (XoCommTermsMain::*act)()) {
        return [this, act] {
            const auto hold = this->screen();  // leaving drops this widget
            if (auto* t = terms())
                (t->*act)();
        };
    };
    atras_ = ctBarButton(toQString(dashboard_texts::kAtras), "atras", this);
    atras_->setGeometry(8, 7, 80, 30);
    connect(atras_, &QPushButton::clicked, this, intent(&XoCommTermsMain::dismissView));
    umbrales_ = ctBarButton(toQString(dashboard_texts::kUmbralesDescuento), "umbrales", this);
    umbrales_->setGeometry(1024 - 178, 7, 170, 30);
    connect(umbrales_, &QPushButton::clicked, this, intent(&XoCommTermsMain::showUmbrales));

    // The title bars hold their detail buttons; the rows scroll under their column titles.
    const auto titleBar = [this](const ui::Rect& frame, const char* name) {
        // The detail button is a child of this bar, so its frame is measured from the bar's
        // corner. One frame from the screen can therefore serve both bars.
        auto* bar = new QWidget(this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setGeometry(ui::qt::toQRect(frame).toRect());
        bar->setStyleSheet(QStringLiteral("background: transparent;"));  // the title box is drawn beneath it
        return bar;
    };
    auto* barAAEE = titleBar(XoCommTermsMain::kAAEETitleBar, "tituloAAEE");
    auto* barCoCo = titleBar(XoCommTermsMain::kCoCoTitleBar, "tituloCoCo");
    detalleAAEE_ = new PictureButton({u"button_mas_info_black_Normal.png"}, {u"button_mas_info_black_hit.png"},
                                     toQString(dashboard_texts::kMasInformacion), barAAEE);
    detalleAAEE_->setObjectName(QStringLiteral("detalleAAEE"));
    connect(detalleAAEE_, &QAbstractButton::clicked, this, intent(&XoCommTermsMain::navigateToAAEE));
    detalleCoCo_ = new PictureButton({u"button_editar_black_Normal.png"}, {u"button_editar_black_hit.png"},
                                     toQString(dashboard_texts::kEditar), barCoCo);
    detalleCoCo_->setObjectName(QStringLiteral("detalleCoCo"));
    connect(detalleCoCo_, &QAbstractButton::clicked, this, intent(&XoCommTermsMain::navigateToCommTerms));
    const auto tab = [this](const ui::Rect& frame, const char* name) {
        auto* area = new QScrollArea(this);
        area->setObjectName(QString::fromLatin1(name));
        area->setGeometry(ui::qt::toQRect(frame).toRect());
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The second selector reaches the content widget through the viewport, so that the
        // screen's background shows behind the rows.
        area->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        return area;
    };
    tabAAEE_ = tab(XoCommTermsMain::kAAEETable, "tablaAAEE");
    tabCoCo_ = tab(XoCommTermsMain::kCoCoTable, "tablaCoCo");
    if (auto* t = terms()) {
        // The links get no place here; refresh() sets it, matching button and link by their index.
        for (const auto& link : t->links()) {
            auto* b = new PictureButton(link.image, link.highlighted, linkCaption(link.image), this);
            b->setObjectName(QStringLiteral("link%1").arg(link.tag));
            // Copied for the click handler, which outlives the loop's link.
            const int tag = link.tag;
            connect(b, &QAbstractButton::clicked, this, [this, tag] {
                const auto hold = this->screen();
                if (auto* m = terms())
                    m->tapLink(tag);
            });
            links_.push_back(b);
        }
    }
    refresh();
}

// Null when the screen is of another class; the handlers and the painter test for it.
XoCommTermsMain* XoCommTermsMainView::terms() const {
    return dynamic_cast<XoCommTermsMain*>(screen().get());
}

// Places the buttons for the present width and tries to fill the tables. It runs at the end of the
// constructor and again on each resize.
void XoCommTermsMainView::refresh() {
    ScreenView::refresh();
    auto* t = terms();
    if (!t)
        return;
    // The buttons' places follow the view's width, as when the view loads.
    t->setViewWidth(width() > 0 ? width() : 1024);
    const QRect detail = ui::qt::toQRect(t->detailButtonFrame()).toRect();
    detalleAAEE_->setGeometry(detail);
    detalleCoCo_->setGeometry(detail);
    // Asked for again after the width was set, as the list holds the new frames. The double bound
    // covers a list whose length differs from that of the buttons made in the constructor.
    const auto links = t->links();
    for (std::size_t i = 0; i < links.size() && i < links_.size(); ++i)
        links_[i]->setGeometry(ui::qt::toQRect(links[i].frame).toRect());
    fillTabs();
    update();
}

void XoCommTermsMainView::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    refresh();  // the buttons follow the width
}

// Fills the two tables a single time. Until the screen has both of them it does nothing and a
// later refresh tries again; after that the cells stay as they are.
void XoCommTermsMainView::fillTabs() {
    auto* t = terms();
    if (filled_ || !t || !t->tableAAEE() || !t->tableCoCo())
        return;
    // Set before the cells are made, so that a refresh in between cannot fill the tables twice.
    filled_ = true;
    const int rowHeight = static_cast<int>(XoCommTermsMain::kTabRowHeight);
    const int boxHeight = static_cast<int>(XoCommTermsMain::kTabBoxHeight);
    const int inset = static_cast<int>(XoCommTermsMain::kTabLabelInset);
    const QColor text = toQColor(XoColorSelector::colorForText());
    const QString box = QStringLiteral(
                            "QLabel { border: 1px solid rgb(128, 128, 128); background: transparent; "
                            "color: rgba(%1, %2, %3, %4); padding: 0 %5px; }")
                            .arg(text.red())
                            .arg(text.green())
                            .arg(text.blue())
                            .arg(text.alpha())
                            .arg(inset);
    const auto style = TableUtils::labelsTabForData();
    // One tab: a row of framed cells per line, each text in the data font, shrunk to fit its cell's width.
    const auto fill = [&](QScrollArea* area, int rows, const std::vector<CTColumn>& columns,
                          const std::function<std::vector<std::u16string>(int)>& texts, Qt::Alignment align,
                          bool lastIsTextView, bool emptyText) {
        auto* content = new QWidget;
        // The rows are spaced by the row height but each frame has the box height, so the last row
        // needs the difference on top. With a row height of 30 and a box of 31, three rows would
        // need 90 + 1 = 91. The bound of 1 covers an empty table.
        content->resize(area->width(), std::max(1, rows * rowHeight + boxHeight - rowHeight));
        for (int r = 0; r < rows; ++r) {
            const auto values = texts(r);
            // Stops at the shorter list, so a row with fewer texts leaves its last cells out.
            for (std::size_t c = 0; c < columns.size() && c < values.size(); ++c) {
                const QRect cell(static_cast<int>(columns[c].x), r * rowHeight, static_cast<int>(columns[c].width),
                                 boxHeight);
                const QString value = toQString(values[c]);
                // The last column may hold long comments, so it gets a text widget that wraps
                // instead of a label that shrinks its font.
                if (lastIsTextView && c + 1 == columns.size()) {
                    // The empty label draws the cell's border. It is made before the text widget,
                    // which therefore lies above it.
                    auto* frame = new QLabel(content);
                    frame->setObjectName(QStringLiteral("celda"));
                    frame->setStyleSheet(box);
                    frame->setGeometry(cell);
                    auto* comments = new QTextEdit(content);
                    comments->setObjectName(QStringLiteral("comentarios"));
                    comments->setReadOnly(true);
                    comments->setFrameShape(QFrame::NoFrame);
                    comments->setPlainText(value);
                    comments->setAlignment(Qt::AlignLeft);
                    comments->setFont(toQFont(XoColorSelector::fontForTextWithSize(11)));
                    comments->setTextColor(text);
                    comments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    comments->document()->setDocumentMargin(2);
                    comments->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
                    // The inset on both sides keeps the text off the border: a cell 200 wide with
                    // an inset of 4 leaves 192.
                    comments->setGeometry(cell.x() + inset, cell.y(), cell.width() - 2 * inset, rowHeight);
                    continue;
                }
                auto* label = new QLabel(value, content);
                label->setObjectName(QStringLiteral("celda"));
                label->setStyleSheet(box);
                label->setAlignment(align | Qt::AlignVCenter);
                label->setGeometry(cell);
                // The text is measured in the cell less both insets, the same room that the
                // label's padding leaves. A cell 100 wide with an inset of 5 offers it 90.
                ui::DrawText fit{ui::Rect(0, 0, cell.width() - 2 * inset, rowHeight), values[c], style.font,
                                 style.textColor, style.alignment};
                // The floor for shrinking; a text that is still too wide at this size is cut.
                fit.minimumFontSize = 6;
                label->setFont(ui::qt::fittedFont(fit));
            }
        }
        // An empty table says so where its rows would be, as the other empty tables do.
        if (rows == 0 && emptyText) {
            auto* empty = new QLabel(toQString(dashboard_texts::kSinDatos), content);
            empty->setObjectName(QStringLiteral("sinDatos"));
            empty->setAlignment(Qt::AlignCenter);
            // Clicks pass through the message to the table behind it.
            empty->setAttribute(Qt::WA_TransparentForMouseEvents);
            empty->setStyleSheet(
                QStringLiteral("QLabel { color: rgb(90, 90, 90); font-size: 20px; background: transparent; }"));
            // Replaces the tiny height an empty table was given, so that the message is centred in
            // the area in view.
            content->resize(area->width(), area->height());
            empty->setGeometry(content->rect());
        }
        // The scroll area takes ownership of the content and of the cells inside it.
        area->setWidget(content);
    };
    // The plain pointer is enough: the row callback is used while fill() runs and is not kept.
    const auto* aaee = t->tableAAEE();
    // The figures are aligned to the right, the last column is an ordinary label, and no message
    // is shown when the table is empty.
    fill(
        tabAAEE_, aaee->numberOfRows(), XoCTMAAEE::columns(), [aaee](int r) { return aaee->row(r); }, Qt::AlignRight,
        false, false);
    const auto* coco = t->tableCoCo();
    // The texts are centred, the last column takes the comments widget, and an empty table shows
    // its message.
    fill(
        tabCoCo_, coco->numberOfRows(), XoCTMCoCo::columns(), [coco](int r) { return coco->row(r); }, Qt::AlignHCenter,
        true, true);
}

void XoCommTermsMainView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background goes first, as the bar and the frames are painted over it.
    ui::qt::ImageCatalogue::draw(p, XoColorSelector::backgroundColorImage().image, QRectF(rect()),
                                 ui::ImageFill::pattern);
    auto* t = terms();
    if (!t)
        return;
    // The navigation bar: its title between "Atrás" and "Umbrales Descuento".
    p.fillRect(QRect(0, 0, width(), kCtBarHeight), ctGreen());
    p.setPen(Qt::white);
    QFont f = toQFont(XoColorSelector::fontForTextWithSize(17));
    f.setBold(true);
    p.setFont(f);
    // At a width of 1024 the title has from 100 to 834, between "Atrás", which ends at 88, and
    // "Umbrales Descuento", which starts at 846.
    p.drawText(QRect(100, 0, width() - 290, kCtBarHeight), Qt::AlignCenter, toQString(t->title()));
    // The titles' boxes and frames are painted here, beneath the transparent bars and tables that
    // stand on them.
    ui::qt::paintDisplayList(p, t->frameDrawing());
}

// The lines screen.

XoCommTermsView::XoCommTermsView(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    setObjectName(QStringLiteral("commterms"));
    atras_ = ctButton(QStringLiteral("Atrás"), "atras", this);
    atras_->setGeometry(8, 7, 70, 30);
    // Its caption depends on which list is shown, so refresh() writes it.
    switch_ = ctButton(QString(), "historicas", this);
    switch_->setGeometry(1024 - 110, 7, 100, 30);
    // These three get their places in refresh(), because the screen moves them when delete mode
    // comes or goes.
    create_ = ctButton(QStringLiteral("Nueva línea"), "nueva", this);
    delete_ = ctButton(QStringLiteral("Eliminar"), "eliminar", this);
    cancel_ = ctButton(QStringLiteral("Cancelar"), "cancelar", this);
    // The counterpart of the main screen's handler maker; it takes a lambda, so the action can be
    // a call of any form on the lines screen.
    const auto keep = [this](auto act) {
        return [this, act] {
            const auto hold = this->screen();  // leaving may drop this widget
            if (auto* l = lines())
                act(*l);
        };
    };
    connect(atras_, &QPushButton::clicked, this, keep([](XoCommTerms& l) { l.dismissView(); }));
    connect(switch_, &QPushButton::clicked, this, keep([](XoCommTerms& l) { l.changeDataView(); }));
    connect(create_, &QPushButton::clicked, this, keep([](XoCommTerms& l) { l.createNewItem(); }));
    connect(delete_, &QPushButton::clicked, this, keep([](XoCommTerms& l) { l.deleteItem(); }));
    connect(cancel_, &QPushButton::clicked, this, keep([](XoCommTerms& l) { l.cancelDeleteItem(); }));
    refresh();
}

XoCommTerms* XoCommTermsView::lines() const {
    return dynamic_cast<XoCommTerms*>(screen().get());
}

// Looks at direct children alone, so the editor panel's buttons are not found here; editorButton()
// is for those.
QPushButton* XoCommTermsView::button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Null while no editor is open. The search starts at the current panel, so the buttons of one that
// is fading out are not found.
QPushButton* XoCommTermsView::editorButton(const char* name) const {
    return panel_ ? panel_->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

// First works out what changed since the last call, then starts the matching animation, then
// stores the new state, and last places and fades the buttons. The order matters: the comparisons
// and switchLists() need the old state that the middle step overwrites.
void XoCommTermsView::refresh() {
    ScreenView::refresh();
    auto* l = lines();
    if (!l)
        return;
    // The accessible name follows the caption, which changes with the list.
    switch_->setText(toQString(l->rightButtonTitle()));
    switch_->setAccessibleName(switch_->text());
    const auto place = [](QPushButton* b, const ui::Rect& r) {
        b->setGeometry(static_cast<int>(r.x()), static_cast<int>(r.y()), static_cast<int>(r.width()),
                       static_cast<int>(r.height()));
    };
    // Opens or closes the editor panel, independently of the list's own changes below.
    syncEditor();
    // Delete mode comes and goes over half a second: the buttons slide and "Cancelar" fades in or out. Deleting
    // the chosen lines instead puts the buttons back at once and fades the table out and in, 0.2 s each way.
    const bool editing = l->table().editing();
    const bool modeChanged = editing != shownEditing_;
    // Leaving delete mode with fewer rows means that lines were deleted: 5 shown before and 3 now.
    // Leaving it with the same 5 rows means it was cancelled, and the buttons slide back instead.
    const bool linesDeleted =
        modeChanged && !editing && l->table().numberOfRows() < static_cast<int>(shownRows_.size());
    // A change of list at the same moment takes the place of the slide, and the buttons then jump
    // to their new places.
    const bool slide = modeChanged && !linesDeleted && l->viewStatus() == shownStatus_;
    // A switch of lists goes first and uses the long fade, even if delete mode ended at the same
    // time.
    if (l->viewStatus() != shownStatus_)
        switchLists(kCtFadeMs);
    else if (linesDeleted)
        switchLists(kCtDeleteFadeMs);
    if (slide)
        fadeCancel(editing);
    else if (modeChanged && cancelFade_) {
        // Stopping before the end does not emit finished, so the fade's closing step does not run.
        // With the pointer cleared, the loop below takes the leftover opacity off the button.
        cancelFade_->stop();  // the deletion ends delete mode at once
        cancelFade_ = nullptr;
    }
    // Stored now, after the comparisons and after switchLists() has kept the old rows for its fade
    // out. Any earlier and the old list would fade out with the new list's rows.
    shownEditing_ = editing;
    shownStatus_ = l->viewStatus();
    shownRows_ = currentRows();
    // On the way to the historic list the buttons fade out with the old rows before they hide.
    const bool fadingButtons = l->buttonsHidden() && switchFade_ && switchFade_->currentValue().toDouble() < 0.5;
    // The buttons stay visible through the first half of the switch, while their opacity falls
    // with the table's.
    const bool buttonsShown = !l->buttonsHidden() || fadingButtons;
    const auto move = [slide](QPushButton* b, const ui::Rect& r) {
        const QRect target(static_cast<int>(r.x()), static_cast<int>(r.y()), static_cast<int>(r.width()),
                           static_cast<int>(r.height()));
        // The slide is found again by its name among the button's own children.
        auto* running = b->findChild<QPropertyAnimation*>(QStringLiteral("slide"), Qt::FindDirectChildrenOnly);
        // refresh() runs at each step of a list switch, and starting the slide again every time
        // would keep the button from arriving.
        if (running && running->endValue().toRect() == target)
            return;  // already on its way there
        // A slide to an older target goes before the new place is set, or it would move the button
        // back. Deleting a null pointer does nothing.
        delete running;
        // Hidden buttons are placed at once, as there is nothing to see sliding.
        if (!slide || !b->isVisible()) {
            b->setGeometry(target);
            return;
        }
        // No start value is set, so the slide begins wherever the button stands, also in the
        // middle of an earlier slide.
        auto* anim = new QPropertyAnimation(b, "geometry", b);
        anim->setObjectName(QStringLiteral("slide"));
        anim->setDuration(kCtFadeMs);
        anim->setEasingCurve(QEasingCurve::OutQuad);
        anim->setEndValue(target);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    };
    move(create_, l->createButtonFrame());
    create_->setVisible(buttonsShown);
    // The screen gives no frame when there should be no delete button; it then hides and keeps its
    // last place.
    const auto del = l->deleteButtonFrame();
    delete_->setVisible(del && buttonsShown);
    if (del)
        move(delete_, *del);
    // The caption comes from the screen, so it can follow the mode the list is in.
    delete_->setText(toQString(l->deleteButtonTitle()));
    delete_->setAccessibleName(delete_->text());
    const auto can = l->cancelButtonFrame();
    // "Cancelar" stays while it fades out.
    cancel_->setVisible((can || (cancelFade_ && !editing)) && buttonsShown);
    // Placed directly, since this button fades and does not slide. While it fades out there is no
    // frame and it stays where it was.
    if (can)
        place(cancel_, *can);
    for (auto* b : {create_, delete_, cancel_}) {
        if (b == cancel_ && cancelFade_)
            continue;  // it fades by its own animation
        if (!fadingButtons) {
            // Outside the fade the effect is removed, which also clears what an earlier fade or
            // switch left behind and gives the button its full opacity.
            b->setGraphicsEffect(nullptr);
            continue;
        }
        // An effect from the previous step is used again; the button owns it.
        auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(b->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(b);
            b->setGraphicsEffect(effect);
        }
        // The same value the painter uses for the rows, so that buttons and table fade together.
        effect->setOpacity(tableOpacity());
    }
    update();
}

// Copies the table's texts and selection. The copy is what allows the old rows to be painted while
// they fade out, when the table already holds the new ones. The texts follow the order of the line
// columns.
std::vector<XoCommTermsView::ShownRow> XoCommTermsView::currentRows() const {
    std::vector<ShownRow> out;
    auto* l = lines();
    if (!l)
        return out;
    const auto& table = l->table();
    for (int r = 0; r < table.numberOfRows(); ++r) {
        const auto row = table.row(r);
        out.push_back(
            {{row.material, row.discount, row.type, row.policy, row.state, row.comments}, table.isSelected(r)});
    }
    return out;
}

// Gives the place and the text of each row that can be tapped, from the same top and row height as
// the painter.
std::vector<ui::qt::TapTarget> XoCommTermsView::tapTargets() const {
    std::vector<ui::qt::TapTarget> out;
    const auto rows = currentRows();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        // Covers x from 10 to 1015, the range that mouseReleaseEvent() accepts.
        const QRect row(10, kTableTop + r * kRowHeight, 1006, kRowHeight);
        // Leaves out rows that do not fit above the lower edge and rows that the open editor panel
        // touches.
        if (row.bottom() < height() && !(panel_ && panel_->isVisible() && panel_->geometry().intersects(row)))
            // The material and the discount: the new line of a material beside its older one.
            out.push_back({row, toQString(rows[static_cast<std::size_t>(r)].texts[0] + u" " +
                                          rows[static_cast<std::size_t>(r)].texts[1])});
    }
    return out;
}

// Turns the switch's progress into an opacity: the first half goes from 1 to 0 and the second from
// 0 to 1, each eased. At 0.25 the eased half is 0.75, so the opacity is 0.25; at 0.75 it is 0.75.
// Without a switch the table is opaque.
double XoCommTermsView::tableOpacity() const {
    if (!switchFade_)
        return 1.0;
    const double t = switchFade_->currentValue().toDouble();
    const QEasingCurve ease(QEasingCurve::OutQuad);
    return t < 0.5 ? 1.0 - ease.valueForProgress(t * 2) : ease.valueForProgress((t - 0.5) * 2);
}

// Fades "Cancelar" in when delete mode starts and out when it is cancelled.
void XoCommTermsView::fadeCancel(bool in) {
    if (cancelFade_)
        cancelFade_->stop();
    // An effect that is already there keeps its opacity, so a fade that turns round halfway goes
    // on from the value it had reached. A new effect starts at the end opposite to the target.
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(cancel_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(cancel_);
        effect->setOpacity(in ? 0.0 : 1.0);
        cancel_->setGraphicsEffect(effect);
    }
    auto* fade = new QPropertyAnimation(effect, "opacity", cancel_);
    fade->setDuration(kCtFadeMs);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    fade->setEndValue(in ? 1.0 : 0.0);
    // After fading in, the effect is no longer needed and goes. After fading out the button hides
    // and keeps the effect, at 0, until a refresh removes it or a new fade in starts from it.
    connect(fade, &QPropertyAnimation::finished, this, [this, in] {
        if (in)
            cancel_->setGraphicsEffect(nullptr);
        else
            cancel_->hide();
    });
    // refresh() reads this to leave the button's opacity to the animation and to keep the button
    // visible while it fades out.
    cancelFade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Starts the fade from the old list to the new one. The argument is the length of one half: 500
// gives a second in all, 200 gives 0.4 s.
void XoCommTermsView::switchLists(int fadeMs) {
    // The strip and the rows fade out with the old list, then in with the new one.
    const double from = switchFade_ ? switchFade_->currentValue().toDouble() : 0.0;
    if (switchFade_)
        switchFade_->stop();  // a switch during a switch: the old rows are the ones shown last
    // Needs the rows of the last refresh, so refresh() must call this before it stores the new
    // ones.
    leavingRows_ = shownRows_;
    auto* fade = new QVariantAnimation(this);
    fade->setDuration(2 * fadeMs);
    // A switch that interrupts another one enters at a matching point of the fade out: stopped at
    // 0.3 it starts at 0.3, stopped at 0.8 it starts at 0.2.
    fade->setStartValue(from < 0.5 ? from : 1.0 - from);
    fade->setEndValue(1.0);
    // A whole refresh and not just a repaint, because the buttons' visibility and opacity follow
    // the progress as well.
    connect(fade, &QVariantAnimation::valueChanged, this, [this] { refresh(); });
    // The old rows are dropped, and one more refresh leaves the buttons in their final state.
    connect(fade, &QVariantAnimation::finished, this, [this] {
        leavingRows_.clear();
        refresh();
    });
    switchFade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Needs an open panel; syncEditor() tests for it before the call.
void XoCommTermsView::fadeOutPanel() {
    // The closed editor fades out before it goes; it takes no input meanwhile.
    QWidget* panel = panel_;
    // Cleared at once, so that taps, button searches and tap targets treat the editor as closed
    // while its panel still fades.
    panel_ = nullptr;
    editorTable_ = nullptr;
    if (closing_)
        delete closing_.data();  // a second close while the first still fades: the older panel goes at once
    closing_ = panel;
    panel->setEnabled(false);
    auto* effect = new QGraphicsOpacityEffect(panel);
    panel->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", panel);
    fade->setObjectName(QStringLiteral("fadeOut"));
    fade->setDuration(kCtFadeMs);
    fade->setEasingCurve(QEasingCurve::OutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The panel deletes itself when control is back in the event loop, taking its effect and its
    // animation with it.
    connect(fade, &QPropertyAnimation::finished, panel, [panel] { panel->deleteLater(); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Makes the panel match the screen's editor: closes the one of an editor that is gone or replaced
// and builds one for a new editor.
void XoCommTermsView::syncEditor() {
    auto* l = lines();
    const auto editor = l ? l->editor() : nullptr;
    // Comparing the editors is not enough: if the old one has been destroyed, its weak pointer
    // gives null, which equals "no editor" while its panel still stands. The second test catches
    // that case and lets the panel close.
    if (editor == shownEditor_.lock() && (editor == nullptr) == (panel_ == nullptr))
        return;
    if (panel_)
        fadeOutPanel();
    shownEditor_ = editor;
    if (!editor)
        return;
    // The panel: top bar with "Crear", the table of fields, bottom bar with "Cancelar"/"Cerrar" and "Limpiar".
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ctEditor"));
    panel->setAutoFillBackground(true);
    const int tableHeight = static_cast<int>(editor->tableHeight());
    // The 91 is the title's 40 above the table and 51 below it. With a table 300 high the bottom
    // buttons cover 351 to 381 and the panel ends at 391.
    panel->resize(static_cast<int>(XoCommTerms::kEditorOpen.width()), tableHeight + 91);
    auto* title = new QLabel(toQString(editor->navigationTitle()), panel);
    title->setGeometry(0, 0, 400, 40);
    title->setAlignment(Qt::AlignCenter);
    const QColor bar = ctGreen();
    title->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); color: white; font-weight: bold;")
                             .arg(bar.red())
                             .arg(bar.green())
                             .arg(bar.blue())
                             .arg(bar.alpha()));
    editorTable_ = new ui::qt::TableWidget(editor, panel);
    editorTable_->setGeometry(0, 40, 400, tableHeight);
    // The buttons hold the editor weakly, so a click does not reach one that is gone. Locking it
    // keeps it alive through the call, even if the call closes the editor.
    std::weak_ptr<XoCTItem> weak = editor;
    // An editor without a right button has no "crear" in its panel, and editorButton() then
    // returns null for that name.
    if (const auto right = editor->rightButton()) {
        auto* b = ctButton(toQString(*right), "crear", panel);
        b->setGeometry(320, 5, 75, 30);
        // The panel is the connection's context, so the handler goes when the panel does.
        connect(b, &QPushButton::clicked, panel, [weak] {
            if (auto e = weak.lock())
                e->createItem();
        });
    }
    auto* bottom = ctButton(toQString(editor->bottomButton()), "cerrar", panel);
    bottom->setGeometry(300, tableHeight + 51, 95, 30);
    connect(bottom, &QPushButton::clicked, panel, [weak] {
        if (auto e = weak.lock())
            e->cancelTapped();
    });
    if (editor->hasClearButton()) {
        auto* clear = ctButton(QStringLiteral("Limpiar"), "limpiar", panel);
        clear->setGeometry(5, tableHeight + 51, 95, 30);
        connect(clear, &QPushButton::clicked, panel, [weak] {
            if (auto e = weak.lock())
                e->clearItem();
        });
    }
    panel_ = panel;
    // Placed at the start position before it is shown, so that it does not flash at the widget's
    // corner; the slide then sets out from there.
    panel->move(static_cast<int>(XoCommTerms::kEditorStart.x()), static_cast<int>(XoCommTerms::kEditorStart.y()));
    panel->show();
    // It slides in from the right edge over half a second, easing out.
    auto* slide = new QPropertyAnimation(panel, "pos", panel);
    slide->setDuration(500);
    slide->setEasingCurve(QEasingCurve::OutQuad);
    slide->setEndValue(
        QPoint(static_cast<int>(XoCommTerms::kEditorOpen.x()), static_cast<int>(XoCommTerms::kEditorOpen.y())));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// Paints the bar, the column titles and the rows; the buttons and the editor panel are child
// widgets above them.
void XoCommTermsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(235, 235, 228));
    auto* l = lines();
    if (!l)
        return;
    ctBar(p, QRect(0, 0, width(), kCtBarHeight), toQString(l->title()));
    // The rows change over at 0.5, the point where tableOpacity() is 0, so the exchange itself
    // cannot be seen.
    const bool leaving = switchFade_ && switchFade_->currentValue().toDouble() < 0.5;
    const auto& rows = leaving ? leavingRows_ : shownRows_;
    // Set after the ground and the bar are painted, so those stay solid while the strip and the
    // rows fade.
    p.setOpacity(tableOpacity());
    const QRect strip(10, 119, 1005, 30);
    {
        p.fillRect(strip, ctGreen());
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPointSize(11);
        f.setBold(true);
        p.setFont(f);
        for (const auto& c : kCtLineColumns)
            p.drawText(QRect(strip.x() + c.x, strip.y(), c.width, strip.height()), Qt::AlignCenter, toQString(c.title));
    }
    QFont f = p.font();
    f.setBold(false);
    f.setPointSize(10);
    p.setFont(f);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int y = kTableTop + static_cast<int>(r) * kRowHeight;
        // Rows that start below the lower edge are not painted; the list does not scroll.
        if (y > height())
            break;
        // The row is 2 lower than its spacing, which leaves a thin gap of the ground between rows.
        const QRect rowRect(10, y, 1005, kRowHeight - 2);
        p.fillRect(rowRect, rows[r].selected ? QColor(180, 205, 240) : QColor(255, 255, 255));
        const auto& texts = rows[r].texts;
        // Bounded by the six columns as well as by the row's own texts.
        for (std::size_t i = 0; i < 6 && i < texts.size(); ++i) {
            const auto& c = kCtLineColumns[i];
            const QRect cellRect(rowRect.x() + c.x, y, c.width, kRowHeight - 2);
            p.setPen(QColor(0, 0, 0));
            // With a pen one pixel wide the outline falls one pixel beyond the rectangle on the
            // right and below; the adjustment keeps it inside the cell.
            p.drawRect(cellRect.adjusted(0, 0, -1, -1));
            p.drawText(cellRect.adjusted(4, 1, -4, -1),
                       Qt::AlignVCenter | (i == 5 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::TextWordWrap,
                       toQString(texts[i]));
        }
    }
}

// Turns a release of the mouse into a tap on the row under it.
void XoCommTermsView::mouseReleaseEvent(QMouseEvent* event) {
    ScreenView::mouseReleaseEvent(event);
    auto* l = lines();
    const QPoint at = event->position().toPoint();
    // A point over the open panel belongs to the editor. The test of the top edge must precede the
    // division below: whole-number division rounds towards zero, so a point just above the table
    // would count as row 0.
    if (!l || at.x() < 10 || at.x() > 1015 || at.y() < kTableTop || (panel_ && panel_->geometry().contains(at)))
        return;
    const int row = (at.y() - kTableTop) / kRowHeight;
    // A point below the last line is ignored.
    if (row < l->table().numberOfRows())
        l->tapRow({0, row});
}

// The thresholds sheet.

XoCTUmbralesView::XoCTUmbralesView(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    // The sheet is laid out for a width of 900: its bar, its table from 45 to 855 and its front
    // buttons all use fixed places.
    setObjectName(QStringLiteral("umbrales"));
    auto* close = ctButton(QStringLiteral("X"), "cerrar", this);
    close->setGeometry(860, 6, 32, 30);
    // Closing may drop this widget, so the screen is held through the call.
    connect(close, &QPushButton::clicked, this, [this] {
        const auto hold = this->screen();
        if (auto* s = sheet())
            s->closeModal();
    });
    refresh();
}

XoCTUmbrales* XoCTUmbralesView::sheet() const {
    return dynamic_cast<XoCTUmbrales*>(screen().get());
}

// Null for an index outside the fronts, and for every index until the buttons have been made.
QPushButton* XoCTUmbralesView::frontButton(int i) const {
    return i >= 0 && i < static_cast<int>(fronts_.size()) ? fronts_[static_cast<std::size_t>(i)] : nullptr;
}

// Makes the front buttons the first time there is a sheet with fronts, then marks the selected one
// and starts the rows' fade when the selection has changed.
void XoCTUmbralesView::refresh() {
    ScreenView::refresh();
    auto* s = sheet();
    // The fronts are read when the sheet's view loads: one button each, made once.
    if (s && fronts_.empty()) {
        const auto titles = s->segmentTitles();
        // At least 1, so that it can serve as a divisor.
        const int n = std::max<int>(1, static_cast<int>(titles.size()));
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
            auto* b = new QPushButton(toQString(titles[static_cast<std::size_t>(i)]), this);
            b->setObjectName(QStringLiteral("frente%1").arg(i));
            b->setAccessibleName(b->text());
            b->setCheckable(true);
            // The fronts share 760 from x = 70. With three of them each is 253 wide and they start
            // at 70, 323 and 576; the division rounds down, so the row ends at 829.
            b->setGeometry(70 + i * 760 / n, 450, 760 / n, 40);
            // A segment's title shrinks to its segment, as a segmented control's does.
            QFont font = b->font();
            // The title is kept 6 off each side of the segment.
            const int room = b->contentsRect().width() - 12;
            // A font is sized either in pixels or in points, and its pixel size is -1 in the
            // second case. Each way has its own step and floor: down to 10 pixels, or to about 8
            // points.
            if (font.pixelSize() > 0) {
                while (font.pixelSize() > 10 && QFontMetrics(font).horizontalAdvance(b->text()) > room)
                    font.setPixelSize(font.pixelSize() - 1);
            } else {
                while (font.pointSizeF() > 8 && QFontMetrics(font).horizontalAdvance(b->text()) > room)
                    font.setPointSizeF(font.pointSizeF() - 0.5);
            }
            b->setFont(font);
            // Needed when the buttons are made after the sheet is already on view, as children
            // added then stay hidden.
            b->show();
            connect(b, &QPushButton::clicked, this, [this, i] {
                if (auto* u = sheet())
                    u->segmentedControlIndexChanged(i);
            });
            fronts_.push_back(b);
        }
    }
    // Overrides what the click toggled. Without a selected front no button is pressed.
    for (std::size_t i = 0; i < fronts_.size(); ++i)
        fronts_[i]->setChecked(s && s->selectedSegment() == static_cast<int>(i));
    const std::optional<int> front = s ? s->selectedSegment() : std::nullopt;
    // The first rows appear at once; the fade is for a change of front after the sheet has been
    // filled.
    if (refreshed_ && front != shownFront_) {
        // The earlier fade is stopped, so that the new one alone sets the opacity.
        if (rowsFade_)
            rowsFade_->stop();
        auto* fade = new QVariantAnimation(this);
        fade->setDuration(kCtRowFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // A repaint is enough here, since paintEvent() asks rowsOpacity() for the present value.
        connect(fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
        rowsFade_ = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Stored after the comparison above, ready for the next refresh.
    shownFront_ = front;
    refreshed_ = s != nullptr;
    update();
}

// Opaque when no fade is running.
double XoCTUmbralesView::rowsOpacity() const {
    return rowsFade_ ? rowsFade_->currentValue().toDouble() : 1.0;
}

// Paints the bar, the two-level column header and the rows of thresholds. The front buttons and
// the close button are child widgets.
void XoCTUmbralesView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(245, 245, 240));
    auto* s = sheet();
    if (!s)
        return;
    ctBar(p, QRect(0, 0, 900, 40), toQString(s->title()));
    // The table's own sizes: the bar's bold title font would cut the codes and figures of the narrow columns.
    QFont headFont = p.font();
    headFont.setPointSize(11);
    QFont rowFont = headFont;
    rowFont.setBold(false);
    p.setFont(headFont);
    struct Head {
        QString text;
        QRect r;
    };
    // The front's title covers 700 to 810 in the upper half of the header, with its two figures of
    // 55 each below it. The other four columns take the full height of 40.
    const Head heads[] = {{QStringLiteral("Gestor Comercial"), {0, 0, 178, 40}},
                          {QStringLiteral("T. Envase"), {178, 0, 174, 40}},
                          {QStringLiteral("Agr. Marca"), {352, 0, 174, 40}},
                          {QStringLiteral("Formato"), {526, 0, 174, 40}},
                          {toQString(s->frenteLabel()), {700, 0, 110, 20}},
                          {QStringLiteral("%"), {700, 20, 55, 20}},
                          {QStringLiteral("€/L"), {755, 20, 55, 20}}};
    p.setPen(Qt::black);
    for (const auto& h : heads) {
        // The header's places are relative to the table, which starts at 45, 85; the header
        // therefore ends at 125.
        const QRect r = h.r.translated(45, 85);
        p.fillRect(r, QColor(220, 220, 220));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(r, Qt::AlignCenter, h.text);
    }
    // Set after the header is painted, so that a change of front fades the rows alone.
    p.setOpacity(rowsOpacity());
    p.setFont(rowFont);
    // The rows' columns must agree with the header's: the same starts, with the two figures at 700
    // and 755.
    const int xs[] = {0, 178, 352, 526, 700, 755};
    const int ws[] = {178, 174, 174, 174, 55, 55};
    for (int r = 0; r < static_cast<int>(s->arrayDatos().size()); ++r) {
        const int y = kTableTop + r * kRowHeight;
        // A row that would end below 414 is left out together with those after it, clear of the
        // front buttons at 450. tapTargets() stops at the same row.
        if (y + kRowHeight > 414)
            break;
        const auto texts = s->row(r);
        for (std::size_t i = 0; i < texts.size() && i < 6; ++i) {
            // One higher than the spacing, so that a row's lower border and the next row's upper
            // border fall on the same line.
            const QRect cell(45 + xs[i], y, ws[i], kRowHeight + 1);
            p.fillRect(cell, Qt::white);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            // A label shrinks its text to fit: "14,00%" is wider than the 45 points of a figure's label, and a
            // centred text cut at both edges read as ".4,00%".
            const QRect label = cell.adjusted(5, 0, -5, 0);
            const QString text = toQString(texts[i]);
            // Starts again from the full size for each cell, so one long text does not shrink the
            // cells after it.
            QFont font = rowFont;
            while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(text) > label.width())
                font.setPointSizeF(font.pointSizeF() - 0.5);
            p.setFont(font);
            // The first four columns are aligned to the left and the two figures are centred.
            ui::qt::drawRecordedText(p, label, Qt::AlignVCenter | (i < 4 ? Qt::AlignLeft : Qt::AlignHCenter), text);
        }
    }
}

// Lists the rows that are painted, each with its place and its first text; a row without texts
// gets an empty name.
std::vector<ui::qt::TapTarget> XoCTUmbralesView::tapTargets() const {
    std::vector<ui::qt::TapTarget> out;
    if (const auto* s = sheet())
        for (int r = 0; r < static_cast<int>(s->arrayDatos().size()); ++r) {
            const int y = kTableTop + r * kRowHeight;
            if (y + kRowHeight > 414)
                break;
            const auto texts = s->row(r);
            out.push_back({QRect(45, y, 810, kRowHeight), texts.empty() ? QString() : toQString(texts[0])});
        }
    return out;
}

void XoCTUmbralesView::mouseReleaseEvent(QMouseEvent* event) {
    ScreenView::mouseReleaseEvent(event);
    auto* s = sheet();
    const QPoint at = event->position().toPoint();
    // Accepts the table's width, 45 to 855. Points above the first row must go here, since the
    // division below would round one just above it to row 0.
    if (!s || at.x() < 45 || at.x() > 855 || at.y() < kTableTop)
        return;
    const int row = (at.y() - kTableTop) / kRowHeight;
    // Points below the last row of data do nothing.
    if (row < static_cast<int>(s->arrayDatos().size()))
        s->tapRow({0, row});
}

}  // namespace app::dashboardsqt
