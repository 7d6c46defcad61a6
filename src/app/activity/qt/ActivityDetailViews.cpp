/*
 * Registers widget factories for the activity screens and implements three of those widgets: the
 * detail, the root menu and the creation wizard. Data flows one way on a refresh: the table is
 * refreshed from the screen first, then place() asks the controller what to show and positions the
 * extra parts over or under the table. That order matters, because the buttons are positioned from
 * the rectangles of the table's latest layout. Taps and picked dates go the other way, straight to
 * the controller, which is found by a dynamic_cast of the screen. A screen of another class leaves
 * the extra buttons, overlay and picker hidden.
 */
#include "app/activity/qt/ActivityDetailViews.h"

#include <QtCore/QDate>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSignalBlocker>
#include <QtCore/QString>
#include <QtCore/QTime>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/activity/XoObjectiveSelector.h"
#include "app/activity/qt/ActivityFormViews.h"
#include "app/activity/qt/ActivityTableParts.h"
#include "app/shell/AppContext.h"
#include "app/shell/Selectors.h"
#include "app/shell/XoColorSelector.h"
#include "platform/time/Calendar.h"
#include "platform/ui/qt/DateTimePicker.h"
#include "platform/ui/qt/ImageCatalogue.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/ViewRegistry.h"

namespace app::activityqt {

// The factories are keyed by class name and give each new widget the parent passed in, which then
// owns it. The wizard also creates its date picker's view through the same registry, but that view
// is not among the ones added here.
void registerActivityScreenViews() {
    using ui::qt::ViewRegistry;
    ViewRegistry::add(XoActivityDetail::kClassName,
                      [](const ui::ScreenPtr& s, QWidget* parent) { return new ActivityDetailWidget(s, parent); });
    ViewRegistry::add(XoActivityRoot::kClassName,
                      [](const ui::ScreenPtr& s, QWidget* parent) { return new ActivityRootWidget(s, parent); });
    ViewRegistry::add(XoCreacionActividad::kClassName,
                      [](const ui::ScreenPtr& s, QWidget* parent) { return new CreationWizardWidget(s, parent); });
    ViewRegistry::add(XoObjectiveSelector::kClassName,
                      [](const ui::ScreenPtr& s, QWidget* parent) { return new ObjectiveSelectorWidget(s, parent); });
    ViewRegistry::add(XoActivityForm::kClassName,
                      [](const ui::ScreenPtr& s, QWidget* parent) { return new ActivityFormWidget(s, parent); });
}

namespace {

// The header of a section as the table laid it out.
std::optional<QRectF> activityHeaderRect(const ui::qt::TableWidget& table, int section) {
    // Reads the canvas's current items, so the answer is only as fresh as the last table layout.
    // The rectangle is in canvas coordinates, and the buttons placed from it are children of that
    // canvas, so it needs no mapping.
    for (const auto& item : table.canvas()->items())
        if (item.kind == ui::qt::TableCanvas::Item::Kind::header && item.path.section == section)
            return item.rect;
    // No header laid out for this section: place() then hides the section's button.
    return std::nullopt;
}

// The button starts hidden, because it has no frame until a place() finds its header or row.
QPushButton* activityFlatButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setStyleSheet(activityFlatButtonStyle());
    b->hide();
    return b;
}

// A button drawn over its picture, stretched to its frame, with a 1-point black border and its title in white.
class PictureTitledButton final : public QPushButton {
  public:
    PictureTitledButton(const QString& title, ui::ImageName picture, QWidget* parent)
        : QPushButton(title, parent), picture_(std::move(picture)) {
        setCursor(Qt::PointingHandCursor);
        hide();
    }

  protected:
    // Replaces the style's own painting entirely, so the pressed look, border and title must all
    // be drawn here. The picture goes first, since each later step is drawn over it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ui::qt::ImageCatalogue::draw(p, picture_, rect(), ui::ImageFill::stretch);
        if (isDown())
            p.fillRect(rect(), QColor(0, 0, 0, 60));
        p.setPen(Qt::black);
        // A one-pixel pen draws a rectangle's right and bottom edges one pixel beyond its size.
        // For a 180 by 33 button the rectangle is reduced to 179 by 32, which puts those edges on
        // the last visible column and row.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(ui::qt::toQColor(XoColorSelector::colorForTextOnTitles()));  // on the edition's green
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    ui::ImageName picture_;
};

}  // namespace

// The detail.

ActivityDetailWidget::ActivityDetailWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    // The constructor's parameter has already been moved from, so the screen must be fetched
    // through this->screen() from here on.
    table_ = new ui::qt::TableWidget(this->screen(), this);
    objectives_ = activityFlatButton(ui::qt::toQString(detail_texts::kSelectObjectives), table_->canvas());
    objectives_->setObjectName(QStringLiteral("selectObjectives"));
    results_ = activityFlatButton(ui::qt::toQString(detail_texts::kSelectResults), table_->canvas());
    results_->setObjectName(QStringLiteral("selectResults"));
    actions_ = new PictureTitledButton(ui::qt::toQString(detail_texts::kActions), ui::ImageName{kActionsImage},
                                       table_->canvas());
    actions_->setObjectName(QStringLiteral("actions"));
    QObject::connect(actions_, &QPushButton::clicked, this, [this] {
        // The local strong reference keeps the controller alive until the call returns, even if
        // the action makes the widget let go of its screen. The other two handlers do the same.
        const ui::ScreenPtr keep = this->screen();
        if (auto* d = dynamic_cast<XoActivityDetail*>(keep.get()))
            d->mostrarAcciones();
    });
    QObject::connect(objectives_, &QPushButton::clicked, this, [this] {
        const ui::ScreenPtr keep = this->screen();
        if (auto* d = dynamic_cast<XoActivityDetail*>(keep.get()))
            d->actionInsertObj();
    });
    QObject::connect(results_, &QPushButton::clicked, this, [this] {
        const ui::ScreenPtr keep = this->screen();
        if (auto* d = dynamic_cast<XoActivityDetail*>(keep.get()))
            d->actionInsertResu();
    });
    // The progress overlay over the whole detail while the form writes; it takes the taps meanwhile.
    writing_ = new QFrame(this);
    // The style sheet below selects the frame by this name. QLabel derives from QFrame, so a rule
    // for plain QFrame would paint the dark background behind each label as well.
    writing_->setObjectName(QStringLiteral("writingOverlay"));
    writing_->setStyleSheet(QStringLiteral(
        "QFrame#writingOverlay { background: rgba(0, 0, 0, 0.8); border-radius: 10px; } QLabel { color: white; }"));
    auto* column = new QVBoxLayout(writing_);
    column->setContentsMargins(20, 20, 20, 20);
    writingLabel_ = new QLabel(ui::qt::toQString(form_texts::kWait), writing_);
    QFont bold = writingLabel_->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    writingLabel_->setFont(bold);
    writingDetail_ = new QLabel(ui::qt::toQString(form_texts::kWriting), writing_);
    QFont small = writingDetail_->font();
    small.setPixelSize(12);
    writingDetail_->setFont(small);
    for (auto* label : {writingLabel_, writingDetail_}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    writing_->hide();
    // Must come last: place() uses the three buttons and the overlay without checking them for
    // null.
    refresh();
}

void ActivityDetailWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    // The table gets its new size before place() runs, since the headers the buttons follow may
    // move with it.
    table_->setGeometry(rect());
    place();
}

void ActivityDetailWidget::refresh() {
    ScreenView::refresh();
    if (!table_)
        return;
    table_->refresh();
    place();
}

void ActivityDetailWidget::place() {
    auto* d = dynamic_cast<XoActivityDetail*>(screen().get());
    // Shows a button only if the controller wants it and its section header is laid out, then
    // moves its frame from header to canvas coordinates. With a header at (0, 120), the objectives
    // button's (475, 6) becomes (475, 126).
    const auto put = [&](QPushButton* b, int section, bool shown, QRect frame) {
        const auto header = activityHeaderRect(*table_, section);
        // isVisibleTo() ignores whether the canvas itself is on screen yet; isVisible() would be
        // false before the first show and leave the button without a frame. Passing the test also
        // means the header has a value, which the dereference below relies on.
        b->setVisible(d && shown && header);
        if (!b->isVisibleTo(table_->canvas()))
            return;
        b->setGeometry(frame.translated(static_cast<int>(header->x()), static_cast<int>(header->y())));
        b->raise();
    };
    const QRect selectFrame(kButtonX, kButtonY, kButtonWidth, kButtonHeight);
    put(objectives_, 1, d && d->showsObjectivesButton(), selectFrame);
    put(results_, 2, d && d->showsResultsButton(), selectFrame);
    // Shares section 2's header with the results button: this one spans x 47 to 227 and the other
    // starts at 475, so they do not overlap.
    put(actions_, 2, d && d->showsActionsButton(), QRect(kActionsX, kActionsY, kActionsWidth, kActionsHeight));
    const bool writing = d && d->writingShown();
    writing_->setVisible(writing);
    if (writing) {
        // Each dimension is raised to its minimum separately: a hint of 340 by 90 gives 340 by
        // 100. In a 1000-point-wide detail that box starts at x 330.
        const QSize box = writing_->sizeHint().expandedTo(QSize(300, 100));
        writing_->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
        writing_->raise();
    }
}

// The root menu.

namespace {

// The menu's rows as the table draws them: each row's title is on its button, not under it.
class ActivityRootRows final : public TablePart {
  public:
    explicit ActivityRootRows(const ui::ScreenPtr& root)
        : TablePart(
              root, 0, [](ui::Screen& o) { return o.tableSource(); },
              [](ui::Screen& o, ui::IndexPath path) { o.tapRow(path); }) {}
    // Only the texts are dropped; the rest of the cell stays as the base class built it.
    ui::CellModel cell(ui::IndexPath path) const override {
        ui::CellModel c = TablePart::cell(path);
        c.texts.clear();
        return c;
    }
};

}  // namespace

ActivityRootWidget::ActivityRootWidget(ui::ScreenPtr screen, QWidget* parent) : ScreenView(std::move(screen), parent) {
    rows_ = std::make_shared<ActivityRootRows>(this->screen());
    table_ = new ui::qt::TableWidget(rows_, this);
    refresh();
}

// Buttons are kept when the menu shrinks, so an empty title marks a row without one. After going
// from five rows to three, button(3) finds a stored button with no text and returns nullptr.
QPushButton* ActivityRootWidget::button(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= buttons_.size())
        return nullptr;
    QPushButton* b = buttons_[static_cast<std::size_t>(row)];
    return b && !b->text().isEmpty() ? b : nullptr;
}

void ActivityRootWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    table_->setGeometry(rect());
    place();
}

void ActivityRootWidget::refresh() {
    ScreenView::refresh();
    if (!table_)
        return;
    table_->refresh();
    place();
}

void ActivityRootWidget::place() {
    auto* root = dynamic_cast<XoActivityRoot*>(screen().get());
    const int rows = root ? root->numberOfRows(0) : 0;
    // The list only grows, and a button's index is its row for good. Each click handler is
    // therefore connected once and can capture the row by value.
    while (buttons_.size() < static_cast<std::size_t>(rows)) {
        const int row = static_cast<int>(buttons_.size());
        QPushButton* b = activityFlatButton(QString(), table_->canvas());
        b->setObjectName(QStringLiteral("row%1").arg(row));
        QObject::connect(b, &QPushButton::clicked, this, [this, row] {
            // Leaving takes the menu and this widget away.
            const ui::ScreenPtr keep = this->screen();
            if (auto* r = dynamic_cast<XoActivityRoot*>(keep.get()))
                r->tapButton(row);
        });
        buttons_.push_back(b);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const int row = static_cast<int>(i);
        QPushButton* b = buttons_[i];
        // The row check keeps the controller from being asked about leftover buttons beyond its
        // current row count.
        const auto title = root && row < rows ? root->buttonTitle(row) : std::nullopt;
        const auto r = table_->rectFor({0, row});
        b->setText(title ? ui::qt::toQString(*title) : QString());
        // A titled row without a rectangle keeps its text but is hidden, so button() still returns
        // it.
        b->setVisible(title && r);
        if (!b->isVisibleTo(table_->canvas()))
            continue;
        b->setGeometry(static_cast<int>(r->x()) + kButtonX, static_cast<int>(r->y()) + kButtonY, kButtonWidth,
                       kButtonHeight);
        b->raise();
    }
}

// The creation wizard.

// Hands the picker's dates to the wizard, which keeps them in its steps and bounds.
class CreationWizardWidget::PickerRelay : public XoPickerViewDelegate {
  public:
    explicit PickerRelay(std::weak_ptr<ui::Screen> wizard) : wizard_(std::move(wizard)) {}
    // The relay holds the wizard weakly, so it does not prolong its life; a date arriving after
    // the wizard is gone is dropped.
    void changeDate(platform::Date date) override {
        const auto w = wizard_.lock();
        if (auto* c = dynamic_cast<XoCreacionActividad*>(w.get()))
            c->pickDate(date);
    }

  private:
    std::weak_ptr<ui::Screen> wizard_;
};

CreationWizardWidget::CreationWizardWidget(ui::ScreenPtr screen, QWidget* parent)
    : ScreenView(std::move(screen), parent) {
    table_ = new ui::qt::TableWidget(this->screen(), this);
    // Made before the refresh below, which may create the picker and hand it this relay.
    relay_ = std::make_unique<PickerRelay>(this->screen());
    refresh();
}

// The picker is shared with its view, so it can outlive relay_; clearing the delegate keeps it
// from calling a destroyed relay.
CreationWizardWidget::~CreationWizardWidget() {
    // The picker's view, a child, goes after this widget's members.
    if (picker_)
        picker_->setDelegate(nullptr);
}

void CreationWizardWidget::resizeEvent(QResizeEvent* event) {
    ScreenView::resizeEvent(event);
    place();
}

void CreationWizardWidget::refresh() {
    ScreenView::refresh();
    if (!table_)
        return;
    auto* w = dynamic_cast<XoCreacionActividad*>(screen().get());
    if (w && w->mostrandoTomaFechas() && !picker_) {
        // Made on first use: from the planned moment, never before the wizard's own picker minimum.
        picker_ = std::make_shared<XoPickerViewController>(w->planificacion(), w->pickerMinimum(), std::nullopt);
        picker_->setDatePickerMode(static_cast<int>(DatePickerMode::dateAndTime));
        picker_->viewDidLoad();
        picker_->setDelegate(relay_.get());  // after loading: showing the first value is no pick
        pickerView_ = ui::qt::ViewRegistry::create(picker_, this);
        pickerView_->setObjectName(QStringLiteral("datePicker"));
    }
    // Once made, the picker is hidden and shown again rather than rebuilt, and its values are
    // renewed on each refresh, even while hidden.
    if (pickerView_) {
        pickerView_->setVisible(w && w->mostrandoTomaFechas());
        showPlanned();
    }
    table_->refresh();
    place();
}

// Needs pickerView_ to exist; refresh() calls it only then. Without a planned date, or if its
// components cannot be computed, the fields keep what they show.
void CreationWizardWidget::showPlanned() {
    // The picker shows what the wizard kept (on its five-minute steps, never before its minimum), not what was
    // typed or picked.
    auto* w = dynamic_cast<XoCreacionActividad*>(screen().get());
    if (!w || !w->planificacion())
        return;
    const auto c = platform::Calendar(AppContext::current().zone()).components(*w->planificacion());
    if (!c)
        return;
    if (auto* time = dynamic_cast<ui::qt::TimeField*>(pickerView_->findChild<QTimeEdit*>()))
        time->display(QTime(c->hour, c->minute));
    if (auto* calendar = pickerView_->findChild<QCalendarWidget*>()) {
        // setSelectedDate() emits signals when the date changes. Blocking them keeps a value that
        // is merely being displayed from being reported as a new pick.
        const QSignalBlocker quiet(calendar);
        calendar->setSelectedDate(QDate(c->year, c->month, c->day));
    }
}

void CreationWizardWidget::place() {
    const bool picking = pickerView_ && pickerView_->isVisibleTo(this);
    const int growth = static_cast<int>(XoCreacionActividad::kPickerGrowth);
    // The picker's strip is taken from the bottom of the table. If the growth were 200 in a widget
    // 500 high, the table would get 300 and the picker would start at 305 with a height of 190. A
    // widget shorter than the growth leaves the table no height.
    const int tableHeight = picking ? std::max(0, height() - growth) : height();
    table_->setGeometry(0, 0, width(), tableHeight);
    if (picking) {
        constexpr int kInset = 5;
        pickerView_->setGeometry(kInset, tableHeight + kInset, std::max(0, width() - 2 * kInset), growth - 2 * kInset);
        pickerView_->raise();
    }
}

}  // namespace app::activityqt
