#include "app/actions/AlertFrontPageTabs.h"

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

AlertFrontPageTabs::AlertFrontPageTabs(std::shared_ptr<AlertData> data) : data_(std::move(data)) {}

AlertFrontPageTabs::~AlertFrontPageTabs() = default;

ui::Rect AlertFrontPageTabs::listFrame() const {
    return {kListX, kListY, DetailViewController::kPageWidth - 23, kPageHeight - 170};
}

void AlertFrontPageTabs::makeOverview() {
    overview_ = std::make_shared<MainTableViewController>(data_);
    overview_->setDelegate(this);
    ++rebuilds_;
}

void AlertFrontPageTabs::rebuildButtons(bool alertsHighlighted) {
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
        makeOverview();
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
}

void AlertFrontPageTabs::updateAlertView() {
    alertCreated_ = true;
    makeOverview();
    rebuildButtons(true);
}

void AlertFrontPageTabs::refrescoAlertasTerminado() {
    // The current tab is the highlighted button; with "Alertas" the only tab, the rebuild keeps it current.
    updateAlertView();
}

void AlertFrontPageTabs::updateForFinal() {
    updateAlertView();
}

void AlertFrontPageTabs::navigateToBP(const std::optional<std::u16string>& number,
                                      const std::optional<std::u16string>& role) {
    if (page_)
        page_->navigateToBP(number, role);
}

}  // namespace app
