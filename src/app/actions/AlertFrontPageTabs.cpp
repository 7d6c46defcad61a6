#include "app/actions/AlertFrontPageTabs.h"

#include <cmath>
#include <utility>

#include "app/actions/AlertTexts.h"
#include "app/shell/AppContext.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"

namespace app {

namespace {

constexpr char16_t kSyncEnd[] = u"kFIN_SINCRONIZACION";
constexpr double kPageHeight = 704;  // the right pane below the status strip and the navigation bar

}  // namespace

std::optional<std::u16string> AlertFrontPageTabs::TabButton::badge() const {
    if (count <= 0)
        return std::nullopt;
    return platform::format(u"%d", count);
}

ui::FontSpec AlertFrontPageTabs::TabButton::badgeFontFor(const ui::TextMetrics& metrics) const {
    ui::FontSpec font = badgeFont();
    const auto text = badge();
    if (!text)
        return font;
    // A long count shrinks inside the circle before the circle grows over the tab's title.
    while (font.size > kBadgeLeastFontSize &&
           std::ceil(metrics.width(*text, font)) + 2 * (kBadgeBorder + kBadgePadding) > kBadgeFrame.size.width)
        font.size -= 1;
    return font;
}

std::optional<ui::Rect> AlertFrontPageTabs::TabButton::badgeFrame(const ui::TextMetrics& metrics,
                                                                  double pageWidth) const {
    const auto text = badge();
    if (!text)
        return std::nullopt;
    ui::Rect frame = kBadgeFrame;
    const double needed =
        std::ceil(metrics.width(*text, badgeFontFor(metrics))) + 2 * (kBadgeBorder + kBadgePadding);
    if (needed > frame.size.width)
        frame.size.width = needed;
    // The last tab's badge reaches the page's edge: it keeps inside, clear of the window's edge.
    const double right = pageWidth - kBadgeEdge - this->frame.origin.x;
    if (frame.maxX() > right)
        frame.origin.x = std::max(0.0, right - frame.size.width);
    return frame;
}

ui::Rect AlertFrontPageTabs::TabButton::titleFrame(const ui::TextMetrics& metrics, const ui::FontSpec& titleFont,
                                                   double pageWidth) const {
    const ui::Rect whole{0, 0, frame.width(), frame.height()};
    const auto pill = badgeFrame(metrics, pageWidth);
    if (!pill)
        return whole;
    const double titleRight = (whole.width() + std::ceil(metrics.width(title, titleFont))) / 2;
    if (pill->minX() >= titleRight + kBadgeTitleGap)
        return whole;
    return {0, 0, std::max(0.0, pill->minX() - kBadgeTitleGap), whole.height()};
}

AlertFrontPageTabs::AlertFrontPageTabs(std::shared_ptr<AlertData> data, std::shared_ptr<TaskNoticeData> tasks)
    : data_(std::move(data)), tasks_(std::move(tasks)) {}

AlertFrontPageTabs::~AlertFrontPageTabs() = default;

ui::Rect AlertFrontPageTabs::listFrame() const {
    return {kListX, kListY, DetailViewController::kPageWidth - 23, kPageHeight - 170};
}

void AlertFrontPageTabs::reloadOverview() {
    // One overview for the page's life: a reload reads its groups off the main thread, what it shows staying
    // (its loading state before the first read) until they are in.
    if (!overview_) {
        overview_ = std::make_shared<MainTableViewController>(data_, false);
        overview_->setDelegate(this);
    }
    overview_->updateAlertList();
}

void AlertFrontPageTabs::rebuildButtons(bool alertsHighlighted) {
    if (tareas_ || avisos_) {
        rebuildButtons(alertsHighlighted ? Tab::alertas : currentTab());
        return;
    }
    buttons_.clear();
    const double x = DetailViewController::kPageWidth - kAlertasOffset;
    buttons_.push_back(TabButton{alert_texts::kAlertas,
                                 {x, kButtonY, kButtonSize.width, kButtonSize.height},
                                 alertsHighlighted,
                                 overview_ ? overview_->contadorElementos() : 0});
    notifyChanged();
}

void AlertFrontPageTabs::createLists(DetailViewController& page) {
    page_ = &page;
    alertCreated_ = true;
    if (!overview_)
        reloadOverview();
    createTaskAndNoticeLists();
    rebuildButtons(true);
    if (!syncEnd_.token().valid()) {
        // The end of a synchronisation (the server's own one after a new alert, too) rebuilds the tab once the
        // notification's delivery is over, never inside it.
        auto& center = AppContext::current().notificationCenter();
        std::weak_ptr<ui::Screen> weak = weak_from_this();
        syncEnd_ = platform::ScopedObserver(
            center, center.addObserver(std::u16string(kSyncEnd), nullptr, [weak](const platform::Notification&) {
                platform::MainQueue::async([weak] {
                    if (const auto self = std::static_pointer_cast<AlertFrontPageTabs>(weak.lock()))
                        self->refrescoAlertasTerminado();
                });
            }));
    }
    page.notifyChanged();
}

void AlertFrontPageTabs::updateAlertList() {
    if (overview_)
        overview_->updateAlertList();
}

void AlertFrontPageTabs::changeViewToAlert() {
    rebuildButtons(true);
}

void AlertFrontPageTabs::tapTab(int index) {
    if (index == 0)
        changeViewToAlert();
    else if (index == 1)
        changeViewToTareas();
    else if (index == 2)
        changeViewToAvisos();
}

void AlertFrontPageTabs::updateAlertView() {
    alertCreated_ = true;
    reloadOverview();
    rebuildButtons(true);
}

void AlertFrontPageTabs::refrescoAlertasTerminado() {
    // A synchronisation may have brought or closed alerts, tasks and notices: each list is read again off the
    // main thread, what it showed staying until its rows are in, and the badges follow each read (the current
    // tab kept).
    alertCreated_ = true;
    reloadOverview();
    reloadListInBackground(Tab::tareas);
    reloadListInBackground(Tab::avisos);
    rebuildButtons(currentTab());
}

void AlertFrontPageTabs::overviewReloaded() {
    ++rebuilds_;
    rebuildButtons(currentTab());
}

void AlertFrontPageTabs::updateForFinal() {
    updateAlertView();
}

void AlertFrontPageTabs::navigateToBP(const std::optional<std::u16string>& number,
                                      const std::optional<std::u16string>& role) {
    if (page_)
        page_->navigateToBP(number, role);
}

// Tasks and notices -----------------------------------------------------------------------------------------------

void AlertFrontPageTabs::createTaskAndNoticeLists() {
    // The lists are made loaded (so that showing one reads nothing) and read off the main thread; each shows its
    // loading state until its rows are in.
    if (!tareas_) {
        tareas_ = std::make_shared<XoTareaList>(tasks_);
        tareas_->setDelegate(this);
        tareas_->viewDidLoadWithoutReading();
        reloadListInBackground(Tab::tareas);
    }
    if (!avisos_) {
        avisos_ = std::make_shared<XoAvisoList>(tasks_);
        avisos_->viewDidLoadWithoutReading();
        // A notice changed in its sheet has the list read again: the badge follows at once.
        std::weak_ptr<ui::Screen> weak = weak_from_this();
        avisos_->setRowsReadObserver([weak] {
            if (const auto self = std::static_pointer_cast<AlertFrontPageTabs>(weak.lock()))
                self->rebuildButtons(self->currentTab());
        });
        reloadListInBackground(Tab::avisos);
    }
}

AlertFrontPageTabs::Tab AlertFrontPageTabs::currentTab() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].highlighted)
            return static_cast<Tab>(i);
    return Tab::alertas;
}

void AlertFrontPageTabs::rebuildButtons(Tab current) {
    buttons_.clear();
    const double w = DetailViewController::kPageWidth;
    const auto add = [&](const char16_t* title, double offset, Tab tab, int count) {
        buttons_.push_back(TabButton{title,
                                     {w - offset, kButtonY, kButtonSize.width, kButtonSize.height},
                                     current == tab,
                                     count});
    };
    add(alert_texts::kAlertas, kAlertasOffset, Tab::alertas, overview_ ? overview_->contadorElementos() : 0);
    if (tareas_)
        add(alert_texts::kTareas, kTareasOffset, Tab::tareas, tareas_->contadorElementos());
    if (avisos_)
        add(alert_texts::kAvisos, kAvisosOffset, Tab::avisos, avisos_->contadorElementos());
    notifyChanged();
}

ui::ScreenPtr AlertFrontPageTabs::currentList() const {
    switch (currentTab()) {
    case Tab::tareas:
        return tareas_;
    case Tab::avisos:
        return avisos_;
    case Tab::alertas:
        break;
    }
    return overview_;
}

void AlertFrontPageTabs::changeViewToTareas() {
    createTaskAndNoticeLists();
    tareas_->refrescarDatos();
    rebuildButtons(Tab::tareas);
}

void AlertFrontPageTabs::changeViewToAvisos() {
    createTaskAndNoticeLists();
    avisos_->refrescarDatos();
    rebuildButtons(Tab::avisos);
}

void AlertFrontPageTabs::reloadListInBackground(Tab tab) {
    if (tab == Tab::tareas && tareas_) {
        std::weak_ptr<ui::Screen> weak = weak_from_this();
        tareas_->refrescarEnSegundoPlano([weak] {
            if (const auto self = std::static_pointer_cast<AlertFrontPageTabs>(weak.lock()))
                self->rebuildButtons(self->currentTab());
        });
    } else if (tab == Tab::avisos && avisos_) {
        avisos_->refrescarEnSegundoPlano();  // its rows-read observer rebuilds the buttons
    }
}

void AlertFrontPageTabs::recibidoTask() {
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::async([weak] {
        if (const auto self = std::static_pointer_cast<AlertFrontPageTabs>(weak.lock()))
            self->reloadListInBackground(Tab::tareas);
    });
}

void AlertFrontPageTabs::recibidoAviso() {
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::async([weak] {
        if (const auto self = std::static_pointer_cast<AlertFrontPageTabs>(weak.lock()))
            self->reloadListInBackground(Tab::avisos);
    });
}

void AlertFrontPageTabs::updateForFinalTask() {
    // A task was closed from its sheet: the "Tareas" tab stays current with the new count.
    rebuildButtons(Tab::tareas);
}

void AlertFrontPageTabs::dNavigateToACTVT(const std::optional<std::u16string>& activityId) {
    if (page_)
        page_->dNavigateToACTVT(activityId);
}

}  // namespace app
