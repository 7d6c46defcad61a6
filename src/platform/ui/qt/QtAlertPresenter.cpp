#include "platform/ui/qt/QtAlertPresenter.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <memory>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {
namespace {

constexpr int kBoxWidth = 300;

// Modal for the keyboard too: it holds the focus while it shows, so that keys typed meanwhile reach no field behind
// it (they would change a text the alert is about, and leaving that field afterwards would check it again).
class AlertLayer final : public QWidget {
  public:
    explicit AlertLayer(QWidget* parent) : QWidget(parent) {
        setGeometry(parent->rect());
        setFocusPolicy(Qt::StrongFocus);
    }
    // What had the keyboard when the alert came, given it back when the alert goes.
    QPointer<QWidget> focusBefore;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 90)); }
    void mousePressEvent(QMouseEvent*) override {}  // modal: presses outside the box go nowhere
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
    bool focusNextPrevChild(bool) override { return true; }  // Tab keeps the keyboard here
};

// The keyboard after an alert went: to the newest alert still shown, else back where it was.
void handFocusBack(const std::vector<QPointer<QWidget>>& layers, const QPointer<QWidget>& before) {
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (*it && (*it)->isVisible()) {
            (*it)->setFocus(Qt::OtherFocusReason);
            return;
        }
    if (before && before->isVisible() && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
}

}  // namespace

void QtAlertPresenter::show(AlertSpec spec, AlertAnswer answer) {
    QStringList buttons;
    for (const auto& b : spec.buttons)
        buttons << toQString(b);
    // A notice (one button at most) that is already on screen is not stacked again: a failure that repeats while
    // it is shown (a connection lost at each retry) is told once, and again only after that alert is answered.
    // An alert that asks a choice is always shown, since its answer decides something.
    if (buttons.size() <= 1) {
        for (const auto& shown : layers_) {
            if (shown && shown->property("alertTitle").toString() == toQString(spec.title) &&
                shown->property("alertMessage").toString() == toQString(spec.message) &&
                shown->property("alertButtons").toStringList() == buttons)
                return;
        }
    }
    auto* layer = new AlertLayer(root_);
    layer->focusBefore = QApplication::focusWidget();
    layer->setProperty("alertTitle", toQString(spec.title));
    layer->setProperty("alertMessage", toQString(spec.message));
    layer->setProperty("alertButtons", buttons);
    auto* box = new QWidget(layer);
    box->setObjectName(QStringLiteral("alertBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#alertBox { background: #f4f4f4; border-radius: 10px; }"));
    auto* column = new QVBoxLayout(box);
    auto* title = new QLabel(toQString(spec.title), box);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);  // a title wider than the box goes on to a second line, whole
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(17);
    title->setFont(bold);
    auto* message = new QLabel(toQString(spec.message), box);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addWidget(message);
    auto* row = new QHBoxLayout();
    column->addLayout(row);
    // One shared answer: the first press wins, later presses of a removed alert do nothing.
    auto shared = std::make_shared<AlertAnswer>(std::move(answer));
    QPointer<QWidget> guard(layer);
    for (std::size_t i = 0; i < spec.buttons.size(); ++i) {
        auto* button = new QPushButton(toQString(spec.buttons[i]), box);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        button->setFocusPolicy(Qt::NoFocus);  // the layer keeps the keyboard
        row->addWidget(button);
        const int index = static_cast<int>(i);
        QObject::connect(button, &QPushButton::clicked, layer, [this, guard, shared, index] {
            if (!guard) {
                return;
            }
            const QPointer<QWidget> before = static_cast<AlertLayer*>(guard.data())->focusBefore;
            guard->hide();
            guard->deleteLater();
            layers_.erase(std::remove(layers_.begin(), layers_.end(), guard), layers_.end());
            handFocusBack(layers_, before);
            auto call = std::move(*shared);
            *shared = nullptr;
            if (call) {
                call(index);
            }
        });
    }
    // The box's height is the one its layout needs at the box's own width: the message wraps at that width, and a
    // height taken at any other width cuts its first and last lines.
    box->setFixedWidth(kBoxWidth);
    const int needed =
        column->hasHeightForWidth() ? column->totalHeightForWidth(kBoxWidth) : column->totalSizeHint().height();
    box->setFixedHeight(std::min(std::max(needed, column->totalMinimumSize().height()), layer->height()));
    box->move((layer->width() - box->width()) / 2, (layer->height() - box->height()) / 2);
    layer->show();
    layer->raise();
    layer->setFocus(Qt::OtherFocusReason);
    layers_.push_back(layer);
}

std::vector<QPushButton*> QtAlertPresenter::visibleButtons() const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
        if (*it && (*it)->isVisible()) {
            auto buttons = (*it)->findChildren<QPushButton*>();
            std::sort(buttons.begin(), buttons.end(),
                      [](QPushButton* a, QPushButton* b) { return a->objectName() < b->objectName(); });
            return {buttons.begin(), buttons.end()};
        }
    }
    return {};
}

std::optional<AlertSpec> QtAlertPresenter::visibleAlert() const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (*it && (*it)->isVisible())
            return AlertSpec{fromQString((*it)->property("alertTitle").toString()),
                             fromQString((*it)->property("alertMessage").toString()), {}, 0};
    return std::nullopt;
}

int QtAlertPresenter::visibleCount() const {
    return static_cast<int>(
        std::count_if(layers_.begin(), layers_.end(), [](const QPointer<QWidget>& l) { return l && l->isVisible(); }));
}

}  // namespace ui::qt
