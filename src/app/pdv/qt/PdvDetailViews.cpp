#include "app/pdv/qt/PdvDetailViews.h"

#include "app/pdv/DetailTexts.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/qt/QtConvert.h"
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

QString flatButtonStyle() {
    const ui::Color c = XoColorSelector::colorForTitles();
    return QStringLiteral(
               "QPushButton { background: rgb(%1, %2, %3); color: white; border: 1px solid black; border-radius: 4px; }"
               "QPushButton:disabled { color: rgba(255, 255, 255, 0.5); }")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue));
}

QString colourStyle(const ui::Color& c) {
    return QStringLiteral("color: rgba(%1, %2, %3, %4);")
        .arg(static_cast<int>(c.red))
        .arg(static_cast<int>(c.green))
        .arg(static_cast<int>(c.blue))
        .arg(c.alpha);
}

template <class Controller>
Controller* as(const ui::ScreenPtr& s) {
    return dynamic_cast<Controller*>(s.get());
}

QRect toQRectI(const ui::Rect& r) {
    return ui::qt::toQRect(r).toRect();
}

}  // namespace

void registerPdvDetailViews() {
    ui::qt::ViewRegistry::add(PVController::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new PVControllerWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoCambioFrente::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new XoCambioFrenteWidget(s, parent);
    });
    registerSegmentationViews();
}

// The header.

PVHeaderWidget::PVHeaderWidget(ui::ScreenPtr header, QWidget* parent) : ScreenView(std::move(header), parent) {
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("headerTitle"));
    title_->setFont(toQFont(XoColorSelector::fontForTextWithSize(kHeaderFontSize)));
    title_->setStyleSheet(QStringLiteral("color: white; background: %1; padding-left: 10px;")
                              .arg(toQColor(XoColorSelector::colorForTitles()).name()));
    locator_ = new QPushButton(this);
    locator_->setObjectName(QStringLiteral("locator"));
    locator_->setStyleSheet(flatButtonStyle());
    refresh();
}

QLabel* PVHeaderWidget::value(int row) const {
    return row >= 0 && row < static_cast<int>(values_.size()) ? values_[static_cast<std::size_t>(row)] : nullptr;
}

QLabel* PVHeaderWidget::label(int row) const {
    return row >= 0 && row < static_cast<int>(labels_.size()) ? labels_[static_cast<std::size_t>(row)] : nullptr;
}

QRect PVHeaderWidget::rowRect(int row) const {
    const int h = static_cast<int>(PVHeaderController::kRowHeight);
    return QRect(0, static_cast<int>(PVHeaderController::kHeaderHeight) + row * h, width(), h);
}

std::vector<QPushButton*> PVHeaderWidget::buttons() const {
    return buttons_;
}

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
        locator_->setGeometry(toQRectI(headerButtons[0].frame));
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
    const int rows = h->numberOfRows(0);
    for (int r = 0; r < rows; ++r) {
        const ui::CellModel c = h->cell({0, r});
        const QRect rect = rowRect(r);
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
        if (c.texts.size() > 1) {
            label->setText(main);
            label->setGeometry(rect.x() + kLabelX, rect.y(), kLabelWidth, rect.height());
            const int x = kLabelX + kLabelWidth + kValueGap;
            value->setGeometry(x, rect.y(), std::max(0, rect.width() - x - kRightInset), rect.height());
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The bottle description of the front shows in red after the slash.
            const std::u16string bottle = h->bottleText();
            if (h->rows()[static_cast<std::size_t>(r)] == PVHeaderController::Row::frente && !bottle.empty()) {
                value->setTextFormat(Qt::RichText);
                value->setText(QStringLiteral("%1/<span style=\"color:red\">%2</span>")
                                   .arg(toQString(h->frontText()).toHtmlEscaped(), toQString(bottle).toHtmlEscaped()));
            } else {
                value->setTextFormat(Qt::PlainText);
                value->setText(toQString(c.texts[1]));
            }
        } else {
            // The change row's state text.
            label->setGeometry(rect.x() + kLabelX, rect.y(), rect.width() - 2 * kLabelX, rect.height());
            label->setWordWrap(true);
            label->setText(main);
            value->hide();
        }
        label->show();
        if (c.texts.size() > 1)
            value->show();
        labels_.push_back(label);
        values_.push_back(value);
        for (const auto& b : h->buttons(r)) {
            auto* button = new QPushButton(toQString(b.title), this);
            button->setObjectName(b.action == PdvHeaderButton::Action::workFlow ? QStringLiteral("workFlow")
                                                                                : QStringLiteral("cambioFrente"));
            button->setStyleSheet(flatButtonStyle());
            button->setGeometry(toQRectI(b.frame).translated(rect.topLeft()));
            button->setEnabled(b.enabled);
            const auto action = b.action;
            QObject::connect(button, &QPushButton::clicked, this, [this, action] {
                if (auto* header = as<PVHeaderController>(screen()))
                    header->tapButton(action);
            });
            button->show();
            buttons_.push_back(button);
        }
    }
}

// The container.

PVControllerWidget::PVControllerWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    download_ = new QPushButton(toQString(detail_texts::kDescargar), this);
    download_->setObjectName(QStringLiteral("descargar"));
    download_->setStyleSheet(flatButtonStyle());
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
    if (c->headerController() != shownHeader_) {
        delete header_;
        header_ = nullptr;
        shownHeader_ = c->headerController();
        if (shownHeader_) {
            header_ = new PVHeaderWidget(shownHeader_, this);
            header_->show();
        }
    } else if (header_) {
        header_->refresh();
    }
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

void PVControllerWidget::place() {
    auto* c = as<PVController>(screen());
    if (!c || !download_)
        return;
    const int w = width();
    const auto height = [c](int section) { return static_cast<int>(c->rowHeight({section, 0}).value_or(0)); };
    const bool shown = c->numberOfSections() > 0;
    const int y1 = shown ? height(0) : 0;
    const int y2 = y1 + (shown ? height(1) : 0);
    if (header_)
        header_->setGeometry(0, y1, w, height(1));
    if (menu_)
        menu_->setGeometry(5, y2 + 10, std::max(0, w - 10), std::max(0, height(2) - 20));
    const auto frame = c->downloadButtonFrame();
    download_->setVisible(frame.has_value());
    if (frame) {
        // Centred in the container's own width.
        const QRect r = toQRectI(*frame);
        download_->setGeometry(w / 2 - r.width() / 2, y2 + r.y(), r.width(), r.height());
        download_->raise();
    }
    const auto& loading = c->loadingText();
    overlay_->setVisible(loading.has_value());
    if (loading) {
        overlay_->setText(toQString(*loading));
        overlay_->setGeometry(0, 0, w, this->height());
        overlay_->raise();
    }
}

// The front-change sheet.

XoCambioFrenteWidget::XoCambioFrenteWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    namespace t = detail_texts;
    table_ = new ui::qt::TableWidget(this->screen(), this);
    bar_ = new QLabel(toQString(t::kCambioDeFrente), this);
    bar_->setAlignment(Qt::AlignCenter);
    bar_->setStyleSheet(QStringLiteral("color: white; background: %1; border: 1px solid black;")
                            .arg(toQColor(XoColorSelector::colorForTitles()).name()));
    cerrar_ = new QPushButton(toQString(t::kCerrar), this);
    cerrar_->setObjectName(QStringLiteral("cerrar"));
    confirmar_ = new QPushButton(toQString(t::kConfirmar), this);
    confirmar_->setObjectName(QStringLiteral("confirmar"));
    modificar_ = new QPushButton(toQString(t::kModificarPeticion), this);
    modificar_->setObjectName(QStringLiteral("modificar"));
    for (auto* b : {cerrar_, confirmar_, modificar_})
        b->setStyleSheet(flatButtonStyle());
    const auto intent = [this](void (XoCambioFrente::*action)()) {
        return [this, action] {
            if (auto* s = as<XoCambioFrente>(this->screen()))
                (s->*action)();
        };
    };
    QObject::connect(cerrar_, &QPushButton::clicked, this, intent(&XoCambioFrente::cerrarVista));
    QObject::connect(confirmar_, &QPushButton::clicked, this, intent(&XoCambioFrente::cambiarFrente));
    QObject::connect(modificar_, &QPushButton::clicked, this, intent(&XoCambioFrente::volverAtras));
    // The table took the screen's one observer; this widget takes it back and refreshes the table itself.
    if (this->screen())
        this->screen()->setChangedObserver([this] { refresh(); });
    refresh();
}

void XoCambioFrenteWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    const QRect bar = toQRectI(XoCambioFrente::kTitleBar);
    bar_->setGeometry(bar);
    cerrar_->setGeometry(bar.right() - 90, bar.y() + 8, 80, bar.height() - 16);
    const QRect t = toQRectI(XoCambioFrente::kTableFrame);
    table_->setGeometry(t.x(), t.y(), t.width(), std::max(0, height() - t.y() - 70));
    modificar_->setGeometry(t.x() + 5, t.y() + 2, 180, 35);
    confirmar_->setGeometry(width() / 2 - 120, height() - 60, 250, 40);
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

}  // namespace app::pdvqt
