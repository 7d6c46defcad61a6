/*
 * Provides the Qt widgets for the action list, its filter, the action detail, the comment cards
 * and the activation states, and registers them by screen class. Controls call methods on the
 * screen, which is cast to its concrete class at click time, and refresh() copies the screen's
 * state back into the widgets. Tables and the filter's picker are nested TableWidgets with screens
 * of their own or the shared one. Those taken from a changing screen are replaced when its
 * identity changes. Positions are mostly fixed constants, with the parts that depend on the pane's
 * size set again in the resize handlers.
 */
#include "app/actions/qt/XoAccionViews.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <memory>

#include "app/actions/XoAComentario.h"
#include "app/actions/XoAEstado.h"
#include "app/actions/XoAccionDetalle.h"
#include "app/actions/XoAccionPrincipal.h"
#include "app/actions/XoAccionTexts.h"
#include "app/actions/XoCabeceraAccion.h"
#include "app/actions/XoFiltroAccion.h"
#include "app/shell/ThemeControls.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/DisplayListPainter.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ScrollAreas.h"
#include "platform/ui/qt/TableWidget.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::actionsqt {

using ui::qt::toQFont;
using ui::qt::toQString;

namespace {

namespace at = accion_texts;

QRect accionRect(const ui::Rect& r) {
    // The casts drop the fraction, so 12.7 becomes 12; nothing is rounded up.
    return QRect(static_cast<int>(r.origin.x), static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
                 static_cast<int>(r.size.height));
}

QString accionButtonStyle(bool highlighted) {
    const ui::Color c = highlighted ? XoUIButton::defaultHighlightedColor() : XoUIButton::defaultNormalColor();
    // The components are cast to int so that they enter the style sheet as whole numbers. The
    // disabled rule stands apart, so a disabled button turns grey whichever colour was picked.
    return QStringLiteral(
               "QPushButton { background: rgb(%1, %2, %3); color: %4; border-radius: 4px; "
               "border: 1px solid black; } QPushButton:disabled { background: rgb(190, 190, 190); }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(ui::qt::toQColor(XoUIButton().titleColor()).name());
}

// The room a button's title keeps from each side of its frame, and the least size it shrinks to for it.
constexpr int kTitleInset = 8;
constexpr int kLeastTitleSize = 12;

// Shrinks the button's title, down to the least size, until it reads whole inside its room: a title that filled its
// frame to the pixel ("Comentario de MAs") was cut in a window whose fonts run a little wider.
void fitTitle(QPushButton* b) {
    QFont f = b->font();
    // Uses the button's current width, so the geometry must be set before this is called. A button
    // 200 wide leaves 200 - 2 * 8 = 184 pixels for the title.
    const int room = b->width() - 2 * kTitleInset;
    // Goes down one pixel at a time, and a title still too wide at 12 is left at 12. A font sized
    // in points reports a pixel size of -1, so the loop does not run and the font stays as it is.
    while (f.pixelSize() > kLeastTitleSize && QFontMetrics(f).horizontalAdvance(b->text()) > room)
        f.setPixelSize(f.pixelSize() - 1);
    b->setFont(f);
}

// The 18-pixel-class title font is set here; callers with narrow frames follow up with fitTitle()
// after placing the button.
QPushButton* accionFlatButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setFont(toQFont(XoColorSelector::fontForTextWithSize(18)));
    b->setStyleSheet(accionButtonStyle(false));
    return b;
}

}  // namespace

void registerActionViews() {
    ui::qt::ViewRegistry::add(XoAccionPrincipal::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new AccionPrincipalWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoAccionDetalle::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new AccionDetalleWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoAComentario::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new AccionComentarioWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoAEstado::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new AccionEstadoWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoFiltroAccion::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new FiltroAccionWidget(s, parent);
    });
}

// Filter -----------------------------------------------------------------------------------------------------------

FiltroAccionWidget::FiltroAccionWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    // The screen was copied to the base class and not moved, so the parameter is still valid for
    // the table.
    table_ = new ui::qt::TableWidget(screen, this);
    // The picker is a child of this widget and not of the scrolled canvas, so it would stay put
    // while its row scrolls away. Each scroll step therefore places it again.
    if (auto* scroll = table_->scrollArea())
        QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePicker(); });
    refresh();
}

void FiltroAccionWidget::refresh() {
    ScreenView::refresh();
    if (!table_)
        return;
    // The table is refreshed before the picker is placed, because placePicker() asks it for the
    // row's current rectangle.
    table_->refresh();
    auto* filter = dynamic_cast<XoFiltroAccion*>(screen().get());
    // For a screen of another class this is null, which below closes any open picker.
    const ui::ScreenPtr wanted = filter ? filter->selector() : nullptr;
    // Compared by identity: while the screen offers the same selector, the open picker is kept and
    // just repositioned.
    if (wanted != shownPicker_) {
        // The picker's own tap closes it: the old table goes once its event is over.
        if (picker_) {
            picker_->hide();
            picker_->deleteLater();
            picker_ = nullptr;
        }
        shownPicker_ = wanted;
        if (wanted) {
            picker_ = new ui::qt::TableWidget(wanted, this);
            picker_->setObjectName(QStringLiteral("filterPicker"));
            picker_->show();
        }
    }
    placePicker();
}

void FiltroAccionWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The table gets its new size first, since the row's place that placePicker() reads depends on
    // it.
    table_->setGeometry(rect());
    placePicker();
}

void FiltroAccionWidget::placePicker() {
    auto* selector = dynamic_cast<XoASelector*>(shownPicker_.get());
    if (!picker_ || !selector || !table_)
        return;
    // The open footer lies below its section's one row.
    const auto row = table_->rectFor({selector->fila(), 0});
    if (!row)
        return;
    const ui::Rect f = selector->frame();
    // mapTo() turns the canvas position into this widget's coordinates, scroll offset included.
    // With the row's bottom at 300 and the canvas scrolled up by 100, the footer starts at y 200;
    // a selector frame with its origin at y 5 then puts the picker at 205.
    const QPoint footer = table_->canvas()->mapTo(this, QPoint(0, static_cast<int>(row->bottom())));
    picker_->setGeometry(ui::qt::toQRect(f).toRect().translated(footer));
    // Keeps the picker above the table, which fills the whole widget.
    picker_->raise();
}

// List -------------------------------------------------------------------------------------------------------------

AccionPrincipalWidget::AccionPrincipalWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    setObjectName(QStringLiteral("actionList"));
    // The names are fitted with the toolkit's metrics.
    if (auto* list = dynamic_cast<XoAccionPrincipal*>(screen.get()))
        list->setTextMetrics(&ui::qt::qtTextMetrics());
    table_ = new ui::qt::TableWidget(screen, this);
    // The pane's background would cover the toolbar drawn beneath the table.
    table_->setStyleSheet(QStringLiteral("background: transparent;"));
    filter_ = new QPushButton(toQString(at::kFiltros), this);
    filter_->setObjectName(QStringLiteral("filterButton"));
    // Trimmed so that spaces padding the visible title do not end up in the accessible name.
    filter_->setAccessibleName(filter_->text().trimmed());
    // On the toolbar's band, in the edition's text colour for it.
    filter_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                       "border-radius: 4px; } QPushButton:pressed { background: rgba(255, 255, 255, 60); }")
            .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    // The handler reads this->screen() at click time, so it keeps no reference to the screen
    // itself.
    QObject::connect(filter_, &QPushButton::clicked, this, [this] {
        if (auto* list = dynamic_cast<XoAccionPrincipal*>(this->screen().get()))
            list->mostrarFiltros();
    });
    refresh();
}

void AccionPrincipalWidget::refresh() {
    ScreenView::refresh();
    if (table_)
        table_->refresh();
}

void AccionPrincipalWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The table fills the whole pane, toolbar band included, so the filter button has to be raised
    // above it to be seen and clicked.
    table_->setGeometry(rect());
    filter_->setGeometry(accionRect(XoAccionPrincipal::kFilterButton));
    filter_->raise();
}

void AccionPrincipalWidget::paintEvent(QPaintEvent*) {
    // The toolbar's band shows through the table above it; the search field draws its own box.
    QPainter p(this);
    const QRect bar = accionRect(XoAccionPrincipal::kToolbar);
    // The band is at least as wide as the pane: a toolbar 700 wide in a pane of 900 is painted 900
    // wide.
    p.fillRect(QRect(bar.x(), bar.y(), std::max(bar.width(), width()), bar.height()),
               ui::qt::toQColor(XoColorSelector::colorForTitles()));
}

// Detail -----------------------------------------------------------------------------------------------------------

AccionDetalleWidget::AccionDetalleWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Made without a parent, because setWidget() hands it to the scroll area, which owns it from
    // then on. The area does not resize its widget by default, so layoutTables() sets the size
    // itself.
    content_ = new QWidget();
    scroll_->setWidget(content_);
    refresh();
}

void AccionDetalleWidget::refresh() {
    ScreenView::refresh();
    auto* d = dynamic_cast<XoAccionDetalle*>(screen().get());
    if (!d)
        return;
    // The header table is bound to one screen for its lifetime, so a new header screen needs a new
    // table. On the first pass header_ is null and the delete does nothing.
    if (d->cabeceraTabla().get() != shownHeader_) {
        delete header_;
        header_ = nullptr;
        shownHeader_ = d->cabeceraTabla().get();
        if (d->cabeceraTabla()) {
            header_ = new ui::qt::TableWidget(d->cabeceraTabla(), content_);
            header_->setObjectName(QStringLiteral("actionHeader"));
            header_->show();
        }
    }
    // The same exchange for the groups, tracked by its own pointer, so that one table can be
    // replaced while the other stays.
    if (d->agrupacion().get() != shownGroups_) {
        delete groups_;
        groups_ = nullptr;
        shownGroups_ = d->agrupacion().get();
        if (d->agrupacion()) {
            groups_ = new ui::qt::TableWidget(d->agrupacion(), content_);
            groups_->setObjectName(QStringLiteral("actionGroups"));
            groups_->show();
        }
    }
    // Runs after either exchange, because a new table has no geometry yet.
    layoutTables();
}

void AccionDetalleWidget::layoutTables() {
    auto* d = dynamic_cast<XoAccionDetalle*>(screen().get());
    if (!d)
        return;
    scroll_->setGeometry(rect());
    // Stacks the header's height, the first row and the group row. With 40, 100 and 300 in a width
    // of 700, the content is 440 high, the header table lies at (0, 40) sized 700 by 100, and the
    // groups at (10, 150) sized 680 by 280, which leaves a margin of 10 around them.
    const int top = static_cast<int>(d->headerHeight());
    const int first = static_cast<int>(d->firstRowHeight());
    const int second = static_cast<int>(XoAccionDetalle::kGroupRow);
    // The pane's width from the first opening (the compact copy in the menu pane included).
    const int width = ui::qt::fittingContentWidth(*scroll_, top + first + second);
    content_->resize(width, top + first + second);
    if (header_)
        header_->setGeometry(0, top, width, first);
    if (groups_)
        groups_->setGeometry(10, top + first + 10, width - 20, second - 20);
}

void AccionDetalleWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    layoutTables();
}

// Comments ---------------------------------------------------------------------------------------------------------

AccionComentarioWidget::AccionComentarioWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    for (int i = 0; i < XoAComentario::kCards; ++i) {
        auto* b = accionFlatButton(toQString(XoAComentario::buttonTitle(i)), this);
        b->setObjectName(QStringLiteral("commentButton%1").arg(i));
        b->setGeometry(accionRect(XoAComentario::kButtonFrames[i]));
        // Must follow setGeometry(), since the room for the title is taken from the button's
        // width.
        fitTitle(b);
        // i is copied into the handler and serves as the card's number, the same index used for
        // buttons_, the frames and the titles.
        QObject::connect(b, &QPushButton::clicked, this, [this, i] {
            if (auto* c = dynamic_cast<XoAComentario*>(this->screen().get()))
                c->mostrarCom(i);
        });
        buttons_[static_cast<size_t>(i)] = b;
    }
    card_ = new QTextEdit(this);
    card_->setObjectName(QStringLiteral("commentCard"));
    card_->setReadOnly(true);
    card_->setFont(toQFont(XoColorSelector::fontForTextWithSize(18)));
    card_->setStyleSheet(QStringLiteral(
        "QTextEdit { background: rgba(255, 255, 255, 180); border: 1px solid lightgray; border-radius: 5px; }"));
    // The drags over the card page the cards (the view's own drag intents).
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void AccionComentarioWidget::refresh() {
    ScreenView::refresh();
    auto* c = dynamic_cast<XoAComentario*>(screen().get());
    if (!c || !card_)
        return;
    // Restyles the whole row, so the card highlighted before loses its colour as the new one gains
    // it.
    for (int i = 0; i < XoAComentario::kCards; ++i)
        buttons_[static_cast<size_t>(i)]->setStyleSheet(accionButtonStyle(c->highlighted() == i));
    // Set as plain text, so characters such as < in a comment are shown as typed and not read as
    // markup.
    card_->setPlainText(toQString(c->comentario(c->highlighted())));
}

void AccionComentarioWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // A widget 600 high gives a card of 430, which from y 130 ends at 560. The floor of 100 takes
    // over below a height of 270, so the card does not shrink to nothing or go negative.
    const int h = std::max(height() - 90 - 80, 100);
    card_->setGeometry(20, 130, static_cast<int>(XoAComentario::kCardWidth), h);
}

// Activation states --------------------------------------------------------------------------------------------------

AccionEstadoWidget::AccionEstadoWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    auto* s = dynamic_cast<XoAEstado*>(this->screen().get());
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("activationFilterBox"));
    box_->setGeometry(accionRect(XoAEstado::kFilterBox));
    box_->setStyleSheet(
        QStringLiteral("#activationFilterBox { background: rgba(255, 255, 255, 100); border: 1px solid lightgray; "
                       "border-radius: 10px; }"));
    // Labels and fields are children of box_, so their positions count from the box's corner. The
    // y values match those of the fields made below, which puts each label on its field's line.
    const auto label = [this](const char16_t* text, int y) {
        auto* l = new QLabel(toQString(text), box_);
        l->setGeometry(10, y, 200, 30);
        l->setFont(toQFont(XoColorSelector::fontForTextWithSize(18)));
    };
    label(at::kNombrePdv, 40);
    label(at::kDireccionPdv, 75);
    label(at::kEstado, 110);
    const auto field = [this](const char16_t* id, int y) {
        auto* f = new QLineEdit(box_);
        f->setObjectName(toQString(id));
        f->setGeometry(220, y, 450, 30);
        f->setAlignment(Qt::AlignRight);
        // The id is copied into a string that the handler owns, so later edits do not depend on
        // the pointer passed in.
        const std::u16string fieldId(id);
        // textChanged fires for changes made by code as well as for typing, which the clear
        // button's handler relies on.
        QObject::connect(f, &QLineEdit::textChanged, this, [this, fieldId](const QString& text) {
            this->screen()->textChanged(fieldId, text.toStdU16String());
        });
        return f;
    };
    name_ = field(XoAEstado::kNameField, 40);
    address_ = field(XoAEstado::kAddressField, 75);
    state_ = new QPushButton(box_);
    state_->setObjectName(QStringLiteral("stateButton"));
    state_->setGeometry(accionRect(XoAEstado::kStateButton));
    state_->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: right; background: transparent; border: 1px solid lightgray; border-radius: 5px; "
        "padding-right: 6px; }"));
    QObject::connect(state_, &QPushButton::clicked, this, [this] {
        if (auto* e = dynamic_cast<XoAEstado*>(this->screen().get()))
            e->mostrarOpcionesEstado();
    });
    search_ = accionFlatButton(toQString(at::kBuscar), box_);
    search_->setGeometry(255, 150, 200, 35);
    QObject::connect(search_, &QPushButton::clicked, this, [this] {
        if (auto* e = dynamic_cast<XoAEstado*>(this->screen().get()))
            e->realizarBusqueda();
    });
    clear_ = accionFlatButton(toQString(at::kLimpiarFiltros), box_);
    clear_->setGeometry(465, 150, 200, 35);
    QObject::connect(clear_, &QPushButton::clicked, this, [this] {
        if (auto* e = dynamic_cast<XoAEstado*>(this->screen().get())) {
            // The screen's filters are reset first, then the two fields are emptied. Clearing a
            // field that held text emits textChanged, so the screen is also told of the empty
            // text. The state button has no such step: its title comes from the screen in
            // refresh().
            e->limpiarFiltros();
            name_->clear();
            address_->clear();
        }
    });
    // For a screen of another class list_ stays unset, hence the tests on it in refresh() and
    // resizeEvent().
    if (s) {
        list_ = new ui::qt::TableWidget(s->contenedor(), this);
        list_->setObjectName(QStringLiteral("activationList"));
    }
    refresh();
}

void AccionEstadoWidget::refresh() {
    ScreenView::refresh();
    auto* s = dynamic_cast<XoAEstado*>(screen().get());
    if (!s || !state_)
        return;
    const bool enabled = s->controlesHabilitados();
    // The casts give the braced list one common element type, which the loop needs because the
    // controls are of different classes.
    for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(address_), static_cast<QWidget*>(state_),
                       static_cast<QWidget*>(search_), static_cast<QWidget*>(clear_)})
        w->setEnabled(enabled);
    state_->setText(toQString(s->tituloEstado()));
    if (list_)
        list_->refresh();
}

void AccionEstadoWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The list starts at y 280, below the filter controls, and ends 10 pixels above the bottom: a
    // height of 600 gives it 310. In a pane too small for that, the sizes stop at 1 and do not
    // turn negative.
    if (list_)
        list_->setGeometry(10, 280, std::max(width() - 20, 1), std::max(height() - 290, 1));
}

}  // namespace app::actionsqt
