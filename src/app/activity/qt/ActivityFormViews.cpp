/*
 * Builds the Qt widgets of two form sheets out of their controllers. Both constructors cast the
 * given screen to its controller type, put up a title bar and one table per category at the frames
 * the controller computes, and end in refresh(). Clicks go out as controller calls, and refresh()
 * reads the changed state back into the widgets. The result list with its two buttons is built
 * just for an XoActivityForm whose forObj() is false and which has a container, so its pointers
 * stay null otherwise.
 */
#include "app/activity/qt/ActivityFormViews.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QPainter>

#include <memory>
#include <utility>

#include "app/activity/XoActivityForm.h"
#include "app/activity/XoObjectiveSelector.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"

namespace app::activityqt {

namespace {

constexpr int kActivityFormTitleHeight = 45;

// The frames of the results form's own parts, in the sheet.
constexpr ui::Rect kActivityResultListFrame{670, 100, 310, 600};
constexpr ui::Rect kActivityDeleteFrame{670, 65, 160, 30};
constexpr ui::Rect kActivityCancelFrame{880, 65, 100, 30};

// The conversion rounds to whole pixels, since setGeometry() takes integers.
QRect activityFormRect(const ui::Rect& r) {
    return ui::qt::toQRect(r).toRect();
}

}  // namespace

// The objective selector.

ObjectiveSelectorWidget::ObjectiveSelectorWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent), background_(XoObjectiveSelector::background().image) {
    // The parameter was moved into the base and hides the member function of the same name, so the
    // stored pointer is read through this->screen(); the plain name would give an empty pointer.
    auto* s = dynamic_cast<XoObjectiveSelector*>(this->screen().get());
    bar_ = new TitleBar(ui::qt::toQString(XoObjectiveSelector::kTitle), ui::qt::toQString(XoObjectiveSelector::kAccept),
                        this);
    bar_->setGeometry(0, 0, static_cast<int>(s ? s->formSize().width : 660), kActivityFormTitleHeight);
    QObject::connect(bar_->button(), &QPushButton::clicked, this, [this] {
        const ui::ScreenPtr keep = this->screen();  // the dismissal takes this widget away
        if (auto* sel = dynamic_cast<XoObjectiveSelector*>(keep.get()))
            sel->cancelSelection();
    });
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("panel"));
    panel_->setStyleSheet(QStringLiteral(
        "QFrame#panel { background: rgba(0, 0, 0, 26); border: 1px solid lightgray; border-radius: 5px; }"));
    if (s) {
        panel_->setGeometry(activityFormRect(s->panelFrame()));
        std::vector<ui::Rect> frames;
        // The order matters: PartTables::build() takes a frame's position as the section number,
        // so frame 2 shows section 2.
        for (std::size_t i = 0; i < s->categs().size(); ++i)
            frames.push_back(s->tableFrame(i));
        parts_.build(this->screen(), frames, this);
    }
    refresh();
}

void ObjectiveSelectorWidget::refresh() {
    ScreenView::refresh();
    parts_.refresh();
}

void ObjectiveSelectorWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ui::qt::ImageCatalogue::draw(p, background_, QRectF(rect()), ui::ImageFill::pattern);
}

// The objectives and results form.

ActivityFormWidget::ActivityFormWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    auto* f = dynamic_cast<XoActivityForm*>(this->screen().get());
    bar_ = new TitleBar(f ? ui::qt::toQString(f->title()) : QString(), ui::qt::toQString(form_texts::kAccept), this);
    bar_->setGeometry(0, 0, static_cast<int>(f ? f->formSize().width : 660), kActivityFormTitleHeight);
    QObject::connect(bar_->button(), &QPushButton::clicked, this, [this] {
        // Keeps the form alive until cancelSelection() returns, even if that call makes this
        // widget give up its own reference.
        const ui::ScreenPtr keep = this->screen();
        if (auto* form = dynamic_cast<XoActivityForm*>(keep.get()))
            form->cancelSelection();
    });
    // Without a controller the sheet is just its title bar, 660 wide, and results_ stays null.
    if (!f)
        return;
    parts_.build(this->screen(), f->tableFrames(), this);
    // The result list reads the form's container, a second table source beside the form's own, as
    // its section 0.
    if (!f->forObj() && f->container()) {
        resultPart_ = std::make_shared<TablePart>(
            this->screen(), 0,
            [](ui::Screen& o) -> const ui::TableSource* {
                // The container is asked for at each read, so the list follows what the form holds
                // at that moment and has no rows when it holds none.
                auto* form = dynamic_cast<XoActivityForm*>(&o);
                return form ? form->container() : nullptr;
            },
            [](ui::Screen& o, ui::IndexPath path) {
                auto* form = dynamic_cast<XoActivityForm*>(&o);
                // The row becomes an unsigned index below, where -1 would turn into a huge number.
                if (!form || !form->container() || path.row < 0)
                    return;
                form->container()->tap(static_cast<std::size_t>(path.row));
                // The tap went straight to the container and not through the form, so the form's
                // change is announced from here.
                form->notifyChanged();
            });
        results_ = new ui::qt::TableWidget(resultPart_, this);
        results_->setObjectName(QStringLiteral("resultList"));
        results_->setGeometry(activityFormRect(kActivityResultListFrame));
        delete_ = new QPushButton(this);
        delete_->setObjectName(QStringLiteral("delete"));
        delete_->setStyleSheet(activityFlatButtonStyle());
        delete_->setGeometry(activityFormRect(kActivityDeleteFrame));
        QObject::connect(delete_, &QPushButton::clicked, this, [this] {
            const ui::ScreenPtr keep = this->screen();
            if (auto* form = dynamic_cast<XoActivityForm*>(keep.get()))
                form->deleteSelectedPath();
        });
        cancel_ = new QPushButton(ui::qt::toQString(form_texts::kCancel), this);
        cancel_->setObjectName(QStringLiteral("cancel"));
        cancel_->setStyleSheet(activityFlatButtonStyle());
        cancel_->setGeometry(activityFormRect(kActivityCancelFrame));
        QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
            const ui::ScreenPtr keep = this->screen();
            if (auto* form = dynamic_cast<XoActivityForm*>(keep.get()))
                form->cancelDelete();
        });
    }
    refresh();
}

void ActivityFormWidget::refresh() {
    ScreenView::refresh();
    parts_.refresh();
    auto* f = dynamic_cast<XoActivityForm*>(screen().get());
    // A null results_ also stands for the two buttons: the three are created together.
    if (!f || !results_)
        return;
    results_->refresh();
    // The button is created without a text; the form supplies its title at each refresh.
    delete_->setText(ui::qt::toQString(f->deleteButtonTitle()));
    cancel_->setVisible(f->marking());
}

}  // namespace app::activityqt
