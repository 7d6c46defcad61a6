/*
 * Draws a dashboard of four tables by hand and puts real widgets only where something is tapped or
 * toggled: two bar buttons, a row of picture links and one dark overlay per table. refresh() sets
 * texts, positions and visibility from the screen, then asks for a repaint; paintEvent() reads the
 * table contents from the screen's vista() each time, so no cell text is kept here. Both take a
 * table's geometry from IBView::layout() and move it down by the bar's height, so that overlays
 * and painted tables coincide.
 */
#include "app/pdv/qt/InstalledBaseViews.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "app/pdv/IBViewController.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/PictureButton.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::pdvqt {

namespace {

constexpr int kIBBar = 44;
constexpr int kIBTitleBar = 50;
constexpr int kIBHeaderBar = 30;
// The content view sits under the bar.
constexpr int kIBContentY = 44;

QString ibButtonStyle() {
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid white; }")
        .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name(),
             ui::qt::toQColor(XoColorSelector::colorForTitles()).name());
}

// One picture link: its x offset from the start of the row, its size, the normal and highlighted
// pictures, and the dashboard method a tap runs.
struct IBLink {
    double x, w, h;
    const char16_t* image;
    const char16_t* highlighted;
    void (IBViewController::*action)();
};
// Offsets leave a gap of 10 between neighbours: the first link ends at 202 and the second starts
// at 212, and the row ends at 705 + 160 = 865. The loops run over links_ and index this table, so
// links_ must not hold more entries than there are here.
const IBLink kIBLinks[] = {
    {0, 202, 50, u"B_Informacion_General.png", u"B_Informacion_General_Upon.png",
     &IBViewController::metodoDelegadoInfGeneral},
    {212, 143, 51, u"B_Actividades.png", u"B_Actividades_Upon.png", &IBViewController::metodoDelegadoActividades},
    {365, 160, 51, u"B_Acuerdos_Especiales.png", u"B_Acuerdos_Especiales_Upon.png",
     &IBViewController::metodoDelegadoAAEE},
    {535, 160, 51, u"B_Informacion_Idb.png", u"B_Informacion_Idb_Upon.png",
     &IBViewController::metodoDelegadoInstalaciones},
    {705, 160, 51, u"B_Informacion_Venta_Mensual.png", u"B_Informacion_Venta_Mensual_Upon.png",
     &IBViewController::metodoDelegadoCondiciones},
};

}  // namespace

void registerInstalledBaseViews() {
    ui::qt::ViewRegistry::add(IBViewController::kClassName,
                              [](const ui::ScreenPtr& s, QWidget* parent) { return new IBViewWidget(s, parent); });
}

IBViewWidget::IBViewWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    title_ = new QLabel(this);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-weight: bold; font-size: 20px;")
                              .arg(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()).name()));
    back_ = new QPushButton(QStringLiteral("Atrás"), this);
    back_->setObjectName(QStringLiteral("back"));
    order_ = new QPushButton(QStringLiteral("Crear Orden IB"), this);
    order_->setObjectName(QStringLiteral("order"));
    for (auto* b : {back_, order_})
        b->setStyleSheet(ibButtonStyle());
    // Returns a handler that owns a copy of the method pointer and looks the dashboard up at the
    // moment of the click; it does nothing if the screen is of another type.
    const auto intent = [this](void (IBViewController::*action)()) {
        return [this, action] {
            const auto keep = this->screen();  // leaving drops the dashboard
            if (auto* s = dynamic_cast<IBViewController*>(keep.get()))
                (s->*action)();
        };
    };
    QObject::connect(back_, &QPushButton::clicked, this, intent(&IBViewController::closeModal));
    QObject::connect(order_, &QPushButton::clicked, this, intent(&IBViewController::mostrarLinks));
    for (std::size_t i = 0; i < links_.size(); ++i) {
        // The picture with its caption drawn over it as text, named by the caption.
        auto* b = new ui::qt::PictureButton({kIBLinks[i].image}, {kIBLinks[i].highlighted}, QString(), this);
        QObject::connect(b, &QAbstractButton::clicked, this, intent(kIBLinks[i].action));
        links_[i] = b;
    }
    // Created after the buttons and links, so they stack above them. The black has an alpha of 90
    // out of 255, which leaves the table readable underneath.
    for (auto& o : overlays_) {
        o = new QWidget(this);
        o->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 90);"));
    }
    refresh();
}

IBViewController* IBViewWidget::dashboard() const {
    return dynamic_cast<IBViewController*>(screen().get());
}

void IBViewWidget::refresh() {
    ScreenView::refresh();
    const auto* s = dashboard();
    if (!s)
        return;
    title_->setText(ui::qt::toQString(s->title()));
    title_->setGeometry(160, 0, width() - 320, kIBBar);
    back_->setGeometry(8, 7, 90, 30);
    order_->setGeometry(width() - 150, 7, 140, 30);
    order_->setVisible(s->hasOrderButton());
    // Overlay t belongs to table t of IBView::layout(). It covers only the rows' frame; the title
    // and header bars are placed separately by titleY and headerY.
    for (int t = 0; t < 4; ++t) {
        const auto f = IBView::layout(t).frame;
        overlays_[static_cast<std::size_t>(t)]->setGeometry(static_cast<int>(f.x()),
                                                            static_cast<int>(f.y()) + kIBContentY,
                                                            static_cast<int>(f.width()), static_cast<int>(f.height()));
        overlays_[static_cast<std::size_t>(t)]->setVisible(s->loading());
    }
    // The start depends on the view's width, so the whole row shifts together while the offsets
    // within it stay fixed.
    const double x0 = IBViewController::linksStart(width());
    for (std::size_t i = 0; i < links_.size(); ++i)
        links_[i]->setGeometry(static_cast<int>(x0 + kIBLinks[i].x), static_cast<int>(IBViewController::kLinksY),
                               static_cast<int>(kIBLinks[i].w), static_cast<int>(kIBLinks[i].h));
    // The tables are painted and not child widgets, so new rows show up only after a repaint.
    update();
}

void IBViewWidget::paintEvent(QPaintEvent*) {
    const auto* s = dashboard();
    if (!s)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(236, 236, 228));
    const QColor green = ui::qt::toQColor(XoColorSelector::colorForTitles());
    // The title label has a transparent background, so this strip is what shows behind its text.
    p.fillRect(QRect(0, 0, width(), kIBBar), green);
    const auto& v = s->vista();
    for (int t = 0; t < 4; ++t) {
        const auto& l = IBView::layout(t);
        const QRectF frame = ui::qt::toQRect(l.frame).translated(0, kIBContentY);
        const QRectF titleBar(frame.x(), l.titleY + kIBContentY, frame.width(), kIBTitleBar);
        p.setBrush(green);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(titleBar, 5, 5);
        p.setPen(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()));
        // The painter's font carries over from the previous table, so size and weight are set
        // again here. Bold then stays on for the column headers and is switched off before the
        // rows.
        QFont f = p.font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.drawText(titleBar, Qt::AlignCenter, ui::qt::toQString(l.title));
        const QRectF headerBar(frame.x(), l.headerY + kIBContentY, frame.width(), kIBHeaderBar);
        QLinearGradient g(headerBar.topLeft(), headerBar.bottomLeft());
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(169, 169, 169));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(headerBar, 5, 5);
        f.setPixelSize(11);
        p.setFont(f);
        double x = frame.x();
        // Each header starts where the previous one ended: widths of 100 and 60 put the third at
        // frame.x() + 160. Widths are read without a check, so a layout needs at least one per
        // header.
        for (std::size_t c = 0; c < l.headers.size(); ++c) {
            const QRectF h(x, headerBar.y(), l.widths[c], kIBHeaderBar);
            p.setPen(Qt::black);
            p.drawText(h, Qt::AlignCenter, ui::qt::toQString(l.headers[c]));
            p.setPen(QPen(Qt::gray, 1));
            // The gradient brush is still set at this point and drawRect() would fill the box with
            // it, over the text just drawn. The rows' boxes rely on this setting too.
            p.setBrush(Qt::NoBrush);
            p.drawRect(h);
            x += l.widths[c];
        }
        f.setBold(false);
        f.setPixelSize(11);
        p.setFont(f);
        p.save();
        // Cuts off rows that run past the frame. The restore() after the rows lifts the clip,
        // without which the next table's title and headers would be clipped to this frame.
        p.setClipRect(frame);
        for (int r = 0; r < v.rows(t); ++r) {
            const auto texts = v.texts(t, r);
            double cx = frame.x();
            const double y = frame.y() + IBView::kRowHeight * r;
            // Stops at the shorter of the two lists, so texts beyond the last column width are not
            // drawn.
            for (std::size_t c = 0; c < texts.size() && c < l.widths.size(); ++c) {
                const QRectF cell(cx, y, l.widths[c], 25);
                p.setPen(QPen(Qt::gray, 1));
                p.drawRect(cell);
                p.setPen(Qt::black);
                p.drawText(cell.adjusted(5, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft, ui::qt::toQString(texts[c]));
                cx += l.widths[c];
            }
        }
        p.restore();
    }
}

}  // namespace app::pdvqt
