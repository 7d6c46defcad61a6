/*
 * Shows the status panel, the support sheet and the manual synchronisation sheet as Qt widgets.
 * Each reads its screen in refresh() and copies the state into its child widgets; a press goes
 * back as a call on the screen. The table with buttons lets its base lay out the rows and then
 * places new push buttons over them from what the screen offers for each row. The support sheet
 * contains such a table on its own screen and refreshes it together with itself.
 */
#include "app/shell/qt/SupportViews.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "app/shell/RowButtons.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoStatusControlView.h"
#include "platform/ui/ImageTable.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::shellqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQRect;
using ui::qt::toQString;

void registerSupportViews() {
    // The sheets' background in the "ZOLT" edition, unless the application's image table already has one.
    if (!ui::ImageTable::find(manual_sync::kFondoZolt)) {
        ui::ImageRecipe r;
        r.kind = ui::ImageRecipe::Kind::gradient;
        r.top = ui::Color::rgb(240, 244, 240);
        r.bottom = ui::Color::rgb(222, 230, 223);
        r.size = {64, 64};
        ui::ImageTable::add(manual_sync::kFondoZolt, r);
    }
    ui::qt::ViewRegistry::add(XoStatusControlView::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new ButtonTableWidget(s, parent); });
    ui::qt::ViewRegistry::add(XoSoporte::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new SupportSheetWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoSincronizacion::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new ManualSyncWidget(s, parent); });
}

// Builds the same widget as the registry's entry, but returns it under its own type, so that the
// caller can reach buttons() and button().
ButtonTableWidget* createStatusPanelView(const std::shared_ptr<XoStatusControlView>& panel, QWidget* parent) {
    return new ButtonTableWidget(panel, parent);
}

namespace {

QString supportFlatButtonStyle(double borderWidth, double radius) {
    // The colours come from the application's own button class, so these Qt buttons follow it. The
    // title colour has no static getter in use here and is read from a default button.
    const QColor normal = toQColor(XoUIButton::defaultNormalColor());
    const QColor pressed = toQColor(XoUIButton::defaultHighlightedColor());
    return QStringLiteral(
               "QPushButton { color: %6; background: %1; border: %2px solid black; border-radius: %3px; }"
               "QPushButton:pressed { background: %4; }"
               // A button that takes no press says so: its title greys out (the status panel's "Sincronizar"
               // while offline keeps its full opacity).
               "QPushButton:disabled { color: %5; }")
        .arg(normal.name())
        .arg(borderWidth)
        .arg(radius)
        .arg(pressed.name())
        .arg(QColor(160, 160, 160).name())
        .arg(toQColor(XoUIButton().titleColor()).name());
}

// The navigation bar of the two sheets: title centred on the corporate green, "Cerrar" on the right.
QPushButton* supportSheetHeader(QWidget* parent, const ui::Rect& frame, QLabel*& title) {
    // The label and the button returned are children of the bar. The title goes out through the
    // reference, and connecting the button is left to the caller.
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("navigationBar"));
    bar->setGeometry(toQRect(frame).toRect());
    // Lets the style sheet paint the background and border of a plain QWidget.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    // The selector by name keeps the green and the border off the label and the button inside the
    // bar.
    bar->setStyleSheet(QStringLiteral("#navigationBar { background: %1; border: 1px solid black; border-radius: 1px; }")
                           .arg(toQColor(XoColor::greenBalmorid()).name()));
    title = new QLabel(bar);
    title->setObjectName(QStringLiteral("title"));
    // The title spans the whole bar, so it centres on the bar and not on the room left of the
    // button.
    title->setGeometry(0, 0, static_cast<int>(frame.width()), static_cast<int>(frame.height()));
    title->setAlignment(Qt::AlignCenter);
    // White reads on the first edition's dark green only.
    const QString ink = toQColor(XoColorSelector::colorForTextOnTitles()).name();
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-weight: bold;").arg(ink));
    // Made after the title, which covers the same area: the later sibling lies on top and so gets
    // the clicks.
    auto* close = new QPushButton(toQString(support_screen::kCerrar), bar);
    close->setObjectName(QStringLiteral("cerrar"));
    // A bar 540 wide puts the button from 460 to 530, 10 short of the right edge.
    close->setGeometry(static_cast<int>(frame.width()) - 80, 10, 70, 30);
    close->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                       " border-radius: 4px; }")
            .arg(ink));
    return close;
}

}  // namespace

// Table with buttons ----------------------------------------------------------------------------------------------

ButtonTableWidget::ButtonTableWidget(ui::ScreenPtr screen, QWidget* parent) : TableWidget(std::move(screen), parent) {
    // The base constructor cannot reach this class's refresh(), since a virtual call made there
    // stays in the base; the buttons therefore need this call.
    refresh();
}

void ButtonTableWidget::refresh() {
    // The base goes first because the buttons are placed by the canvas items read below.
    TableWidget::refresh();
    for (auto& b : buttons_) {
        if (b) {
            // Deletion waits for the event loop, so the old button is hidden now; otherwise it
            // could show beside its replacement until then.
            b->hide();
            b->deleteLater();  // a button may be the one whose click led here
        }
    }
    buttons_.clear();
    auto* source = dynamic_cast<RowButtonSource*>(screen().get());
    // A screen that offers no row buttons is shown as a plain table.
    if (!source || !canvas()) {
        return;
    }
    for (const auto& item : canvas()->items()) {
        // Items of other kinds have no row path to ask buttons for.
        if (item.kind != ui::qt::TableCanvas::Item::Kind::row) {
            continue;
        }
        for (const auto& rb : source->rowButtons(item.path)) {
            auto* b = new QPushButton(toQString(rb.title), canvas());
            b->setObjectName(toQString(rb.id));
            // The button's frame is relative to its row: a frame at (10, 5) in a row at (0, 100)
            // lands at (10, 105) on the canvas.
            b->setGeometry(toQRect(rb.frame).translated(item.rect.topLeft()).toRect());
            b->setStyleSheet(supportFlatButtonStyle(rb.borderWidth, rb.cornerRadius));
            b->setFont(toQFont(XoColorSelector::fontForTextWithSize(static_cast<int>(rb.fontSize))));
            b->setEnabled(rb.enabled);
            // A fully opaque button gets no effect, which spares it the detour of being drawn off
            // screen first.
            if (rb.alpha < 1.0) {
                auto* effect = new QGraphicsOpacityEffect(b);
                effect->setOpacity(rb.alpha);
                b->setGraphicsEffect(effect);
            }
            // The click carries the button's id and not its place in the table, and finds the
            // screen through a weak pointer, so a button does not keep its screen alive.
            const std::u16string id = rb.id;
            std::weak_ptr<ui::Screen> weak = screen();
            QObject::connect(b, &QPushButton::clicked, b, [weak, id] {
                // The lock keeps the screen alive until pressRowButton() returns, even if the
                // press closes it. The press may also rebuild the table, this button included.
                if (auto s = weak.lock()) {
                    if (auto* src = dynamic_cast<RowButtonSource*>(s.get())) {
                        src->pressRowButton(id);
                    }
                }
            });
            // The canvas may already be on screen, and a child added then stays hidden until it is
            // shown.
            b->show();
            buttons_.emplace_back(b);
        }
    }
}

std::vector<QPushButton*> ButtonTableWidget::buttons() const {
    std::vector<QPushButton*> out;
    for (const auto& b : buttons_) {
        // Entries whose button is gone are left out, so callers get no null pointers.
        if (b) {
            out.push_back(b.data());
        }
    }
    return out;
}

// When several rows have a button with this title, the first one made by refresh() is returned;
// null when there is none.
QPushButton* ButtonTableWidget::button(const QString& title) const {
    for (auto* b : buttons()) {
        if (b->text() == title) {
            return b;
        }
    }
    return nullptr;
}

// Support sheet -----------------------------------------------------------------------------------------------------

SupportSheetWidget::SupportSheetWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(screen, parent) {
    close_ = supportSheetHeader(this, XoSoporte::kHeader, title_);
    QObject::connect(close_, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<XoSoporte*>(this->screen().get())) {
            s->cerrarVista();
        }
    });
    // The table works on the same screen as the sheet, which is why the base above is given a copy
    // of the pointer and not the moved original.
    table_ = new ButtonTableWidget(screen, this);
    table_->setGeometry(toQRect(XoSoporte::kTable).toRect());
    help_ = new QLabel(this);
    help_->setObjectName(QStringLiteral("labelCIS"));
    help_->setGeometry(toQRect(XoSoporte::kLabelCIS).toRect());
    help_->setAlignment(Qt::AlignCenter);
    help_->setWordWrap(true);
    help_->setFont(toQFont(XoColorSelector::fontForTextWithSize(15)));
    refresh();
}

void SupportSheetWidget::refresh() {
    ScreenView::refresh();
    auto* s = dynamic_cast<XoSoporte*>(screen().get());
    if (!s || !table_) {
        return;
    }
    title_->setText(toQString(s->title()));
    help_->setText(toQString(s->labelCIS()));
    // The help line belongs to the menu only; the sheet's other views hide it.
    help_->setVisible(s->vista() == XoSoporte::Vista::menu);
    // The table is a widget of its own and is brought up to date here, so that its rows and
    // buttons match the title set above.
    table_->refresh();
}

void SupportSheetWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The parent paints before its children, so the pattern lies behind the header, the table and
    // the help line.
    ui::qt::ImageCatalogue::draw(p, {XoSoporte::backgroundImage()}, rect(), ui::ImageFill::pattern);
}

// Manual synchronisation sheet --------------------------------------------------------------------------------------

ManualSyncWidget::ManualSyncWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    // The title is fixed, so the pointer is needed only here; the support sheet keeps its label
    // because its title changes.
    QLabel* title = nullptr;
    close_ = supportSheetHeader(this, XoSincronizacion::kNavigationBar, title);
    title->setText(toQString(manual_sync::kTitulo));
    QObject::connect(close_, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<XoSincronizacion*>(this->screen().get())) {
            s->cerrarVista();
        }
    });
    // The information table: two sections of two 50-point rows below 5-point headers.
    const QRect table = toQRect(XoSincronizacion::kTable).toRect();
    const QFont font = toQFont(XoColorSelector::fontForTextWithSize(18));
    // In the order of the rows: the first two belong to section 0, the last two to section 1.
    static const char* const kDetailNames[4] = {"labelTipo", "labelSenyal", "labelEnviados", "labelRecibidos"};
    for (int i = 0; i < 4; ++i) {
        const int section = i / 2;
        // Each section adds its 5-point header above its rows, so the four rows begin 5, 55, 110
        // and 160 below the table's top.
        const int y = table.y() + 5 * (section + 1) + 50 * i;
        auto* frame = new QWidget(this);
        frame->setObjectName(QStringLiteral("celda"));
        frame->setAttribute(Qt::WA_StyledBackground, true);
        // Without the selector by name, the two labels in the frame would get the white background
        // and border too.
        frame->setStyleSheet(QStringLiteral("#celda { background: white; border: 1px solid lightgrey; }"));
        frame->setGeometry(table.x(), y, table.width(), 50);
        titles_[i] = new QLabel(frame);
        titles_[i]->setGeometry(10, 0, table.width() / 2, 50);
        titles_[i]->setWordWrap(true);
        titles_[i]->setFont(font);
        titles_[i]->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                      .arg(toQColor(XoColorSelector::colorForText()).name()));
        details_[i] = new QLabel(frame);
        details_[i]->setObjectName(QString::fromLatin1(kDetailNames[i]));
        // The right half, less a margin of 10 that matches the one left of the title.
        details_[i]->setGeometry(table.width() / 2, 0, table.width() / 2 - 10, 50);
        details_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        details_[i]->setFont(font);
        details_[i]->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    }
    sync_ = new QPushButton(toQString(manual_sync::kSincronizar), this);
    sync_->setObjectName(QStringLiteral("sincronizar"));
    sync_->setGeometry(toQRect(XoSincronizacion::kButton).toRect());
    sync_->setStyleSheet(supportFlatButtonStyle(2, 4));
    sync_->setFont(toQFont(XoColorSelector::fontForTextWithSize(18)));
    QObject::connect(sync_, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<XoSincronizacion*>(this->screen().get())) {
            s->realizarSincronizacion();
        }
    });
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("barraProgreso"));
    // A thousand steps let the bar follow the progress more finely than whole percents.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setGeometry(toQRect(XoSincronizacion::kProgressBar).toRect());
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("texto"));
    status_->setGeometry(toQRect(XoSincronizacion::kStatusLine).toRect());
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);  // a long sentence (the device's want of room) reads whole on two lines
    status_->setStyleSheet(QStringLiteral("color: white; background: black;"));
    refresh();
}

void ManualSyncWidget::refresh() {
    ScreenView::refresh();
    auto* s = dynamic_cast<XoSincronizacion*>(screen().get());
    if (!s || !status_) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // The same numbering as in the constructor: i = 3 is section 1, row 1. Each cell must
        // bring at least two texts, the title and the value, because at() throws when one is
        // missing.
        const auto c = s->cell({i / 2, i % 2});
        titles_[i]->setText(toQString(c.texts.at(0)));
        details_[i]->setText(toQString(c.texts.at(1)));
    }
    status_->setText(toQString(s->statusText()));
    // Rounded to the nearest step: 0.9996 gives 1000.1 and so the full 1000.
    bar_->setValue(static_cast<int>(s->progress() * 1000 + 0.5));
    // The alpha only decides between shown and hidden: at 0.5 the bar appears at full strength.
    // The same holds for the button below.
    bar_->setVisible(s->progressAlpha() > 0);
    sync_->setEnabled(s->buttonEnabled());
    sync_->setVisible(s->buttonAlpha() > 0);
    update();
}

void ManualSyncWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Drawn before the screen's type is tested, so the background appears for a screen of another
    // type as well.
    ui::qt::ImageCatalogue::draw(p, {XoSincronizacion::backgroundImage()}, rect(), ui::ImageFill::pattern);
    auto* s = dynamic_cast<XoSincronizacion*>(screen().get());
    if (s && s->spinning()) {
        // The spinner inside the status line: a white ring segment.
        const QRectF box =
            toQRect(XoSincronizacion::kSpinner).translated(toQRect(XoSincronizacion::kStatusLine).topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3));
        p.drawArc(box.adjusted(5, 5, -5, -5), 0, 270 * 16);
    }
}

}  // namespace app::shellqt
