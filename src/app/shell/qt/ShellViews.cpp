#include "app/shell/qt/ShellViews.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

#include "app/shell/InitializingView.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/Texts.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoStatusConnect.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::shellqt {

using ui::qt::toQColor;
using ui::qt::toQFont;
using ui::qt::toQRect;
using ui::qt::toQString;

void registerShellViews() {
    ui::qt::ViewRegistry::add(InitializingView::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new InitializingViewWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(SettingsSheet::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new SettingsSheetWidget(s, parent);
    });
    ui::qt::ViewRegistry::add(XoStatusConnect::kClassName, [](const ui::ScreenPtr& s, QWidget* parent) {
        return new StatusConnectWidget(s, parent);
    });
}

namespace {

class WebContainerWithoutEngine : public ui::qt::ScreenView {
  public:
    WebContainerWithoutEngine(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
        auto* salir = new QPushButton(QStringLiteral("Salir"), this);  // owned by this view
        salir->setGeometry(8, 4, 80, 30);
        const std::weak_ptr<ui::Screen> weak = this->screen();
        QObject::connect(salir, &QPushButton::clicked, this, [weak] {
            if (auto web = std::dynamic_pointer_cast<XoContenedorWeb>(weak.lock()))
                web->cerrarPantalla();
        });
    }
};

}  // namespace

void registerWebContainerWithoutEngine() {
    ui::qt::ViewRegistry::add(u"XoContenedorWeb", [](const ui::ScreenPtr& s, QWidget* parent) {
        return new WebContainerWithoutEngine(s, parent);
    });
}

// Start screen ----------------------------------------------------------------------------------------------------

namespace {
InitializingView* initializing(const ui::ScreenPtr& s) {
    return dynamic_cast<InitializingView*>(s.get());
}
}  // namespace

InitializingViewWidget::InitializingViewWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    const QRect bar = toQRect(InitializingView::kBlackBar).toRect();
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("initialStatus"));
    label_->setGeometry(toQRect(InitializingView::kLabel).toRect().translated(bar.topLeft()));
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setFont(toQFont(XoColorSelector::fontForTextWithSize(20)));
    label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    settings_ = new QPushButton(toQString(texts::kConfiguracion), this);
    settings_->setObjectName(QStringLiteral("settingsButton"));
    settings_->setGeometry(1024 - 170, 30, 150, 34);
    QObject::connect(settings_, &QPushButton::clicked, this, [this] {
        if (auto* v = initializing(this->screen())) {
            v->openSettings();
        }
    });
    refresh();
}

bool InitializingViewWidget::spinning() const {
    return spinTimer_ != 0;
}

void InitializingViewWidget::refresh() {
    ScreenView::refresh();
    auto* v = initializing(screen());
    if (!v) {
        return;
    }
    label_->setVisible(v->statusText().has_value());
    label_->setText(toQString(v->statusText().value_or(u"")));
    if (v->progress() && !bar_) {
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("pBar"));
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        bar_->setGeometry(toQRect(InitializingView::kProgressBar)
                              .toRect()
                              .translated(toQRect(InitializingView::kBlackBar).toRect().topLeft()));
        bar_->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; background: #333; } "
                           "QProgressBar::chunk { background: white; }"));
        bar_->show();
    }
    if (bar_) {
        bar_->setValue(static_cast<int>(v->progress().value_or(0) * 1000 + 0.5));
    }
    if (v->indicatorAnimating() && !spinTimer_) {
        spinTimer_ = startTimer(80);
    } else if (!v->indicatorAnimating() && spinTimer_) {
        killTimer(spinTimer_);
        spinTimer_ = 0;
    }
    update();
}

void InitializingViewWidget::timerEvent(QTimerEvent*) {
    spinAngle_ = (spinAngle_ + 30) % 360;
    update(toQRect(InitializingView::kIndicator)
               .toRect()
               .translated(toQRect(InitializingView::kBlackBar).toRect().topLeft()));
}

void InitializingViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::qt::ImageCatalogue::draw(p, {u"Fondo_land.png"}, rect(), ui::ImageFill::stretch);
    const QRectF bar = toQRect(InitializingView::kBlackBar);
    p.fillRect(bar, Qt::black);
    if (spinTimer_) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = toQRect(InitializingView::kIndicator).translated(bar.topLeft());
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.translate(box.center());
            p.rotate(spinAngle_ + i * 30);
            p.setPen(QPen(QColor(255, 255, 255, 40 + i * 18), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -8), QPointF(0, -14));
            p.restore();
        }
    }
}

// Settings sheet --------------------------------------------------------------------------------------------------

SettingsSheetWidget::SettingsSheetWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    auto* sheet = dynamic_cast<SettingsSheet*>(this->screen().get());
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(toQString(texts::kConfiguracion), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* form = new QFormLayout();
    column->addLayout(form);
    if (sheet) {
        for (const auto& f : sheet->fields()) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(toQString(f.key));
            if (f.kind == SettingsSheet::FieldKind::password) {
                edit->setEchoMode(QLineEdit::Password);
            }
            const std::u16string key = f.key;
            QObject::connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
                if (auto s = this->screen()) {
                    s->textChanged(key, ui::qt::fromQString(text));
                }
            });
            form->addRow(toQString(f.title), edit);
        }
    }
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    column->addWidget(message_);
    auto* row = new QHBoxLayout();
    auto* cancel = new QPushButton(toQString(texts::kCancelar), this);
    save_ = new QPushButton(toQString(texts::kGuardar), this);
    save_->setObjectName(QStringLiteral("save"));
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(save_);
    column->addLayout(row);
    QObject::connect(save_, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<SettingsSheet*>(this->screen().get())) {
            s->save();
        }
    });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto* s = dynamic_cast<SettingsSheet*>(this->screen().get())) {
            s->cancel();
        }
    });
    refresh();
}

QLineEdit* SettingsSheetWidget::field(const QString& key) const {
    return findChild<QLineEdit*>(key);
}

void SettingsSheetWidget::refresh() {
    ScreenView::refresh();
    auto* sheet = dynamic_cast<SettingsSheet*>(screen().get());
    if (!sheet || !message_) {
        return;
    }
    for (const auto& f : sheet->fields()) {
        if (auto* edit = field(toQString(f.key)); edit && edit->text() != toQString(f.value)) {
            edit->setText(toQString(f.value));
        }
    }
    message_->setText(toQString(sheet->message()));
}

// Banner ----------------------------------------------------------------------------------------------------------

StatusConnectWidget::StatusConnectWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    refresh();
}

void StatusConnectWidget::refresh() {
    // The banner fades by its own phases; the screen-wide alpha of the base does not apply.
    auto* banner = dynamic_cast<XoStatusConnect*>(screen().get());
    if (!banner) {
        return;
    }
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    // Each phase of a change of look fades over the banner's 0.2 s, eased out.
    if (std::abs(effect->opacity() - banner->viewAlpha()) > 1e-6) {
        if (fade_) {
            fade_->stop();  // a new phase starts from where the running one got to
        }
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade_ = fade;
        fade->setDuration(static_cast<int>(XoStatusConnect::kFadeSeconds * 1000));
        fade->setEasingCurve(QEasingCurve::OutQuad);
        fade->setStartValue(effect->opacity());
        fade->setEndValue(banner->viewAlpha());
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

void StatusConnectWidget::paintEvent(QPaintEvent*) {
    auto* banner = dynamic_cast<XoStatusConnect*>(screen().get());
    if (!banner) {
        return;
    }
    QPainter p(this);
    if (!banner->background().empty()) {
        ui::qt::ImageCatalogue::draw(p, banner->background(), rect(), ui::ImageFill::pattern);
    }
    const auto& label = banner->textInfo();
    p.setFont(toQFont(label.font()));
    p.setPen(toQColor(label.textColor()));
    p.drawText(rect(), Qt::AlignCenter, toQString(label.text()));
}

}  // namespace app::shellqt
