// AlertFrontPageTabs: the front page's tab bar and the lists below it. Each tab is a flat button 100 x 30 at
// y 30 (x = page width - 345, - 230, - 115 for "Alertas", "Tareas", "Avisos") with a badge of its list's count;
// the current tab is the highlighted button. Only the tabs whose lists exist are shown: "Alertas" with the alerts
// overview, "Tareas" with the open tasks and "Avisos" with the notices. The page's notifications rebuild the tabs
// (refrescoAlertasTerminado, and the end of any synchronisation, which may have brought or dropped rows), and so
// does the overview once a detail has closed an alert (updateForFinal); the task list's changes rebuild the
// "Tareas" tab (recibidoTask, updateOnMainThread), the notices' the "Avisos" tab (recibidoAviso). What a
// notification brings is read off the main thread, each list showing what it had (or its loading state, before
// the package could first be read) until its rows are in.
//
// Threads: main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/AlertData.h"
#include "app/actions/MainTableViewController.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoTareaList.h"
#include "app/shell/DetailViewController.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"

namespace app {

class AlertFrontPageTabs : public ui::Screen,
                           public FrontPageTabs,
                           public navigateMainTableProtocol,
                           public XoTareaListDelegate {
  public:
    static constexpr char16_t kClassName[] = u"AlertFrontPageTabs";
    static constexpr double kButtonY = 30;
    static constexpr ui::Size kButtonSize{100, 30};
    static constexpr double kAlertasOffset = 345;
    static constexpr double kTareasOffset = 230;
    static constexpr double kAvisosOffset = 115;
    static constexpr ui::Rect kBadgeFrame{80, -15, 35, 35};
    static constexpr double kBadgeBorder = 2;   // the white ring
    static constexpr double kBadgePadding = 3;  // each side of the count's text inside the ring
    static constexpr double kBadgeLeastFontSize = 12;  // smaller, a four-digit count no longer reads
    static constexpr double kBadgeEdge = 4;            // the least gap between a badge and the page's right edge
    static constexpr double kBadgeTitleGap = 2;        // between a title moved off a pill and the pill
    static ui::FontSpec badgeFont() { return ui::FontSpec::boldSystem(14); }
    static constexpr double kListX = 10;
    static constexpr double kListY = 90;
    static constexpr double kFadeSeconds = 0.5;

    struct TabButton {
        std::u16string title;
        ui::Rect frame;
        bool highlighted = false;
        int count = 0;
        // The badge's text ("%d"), none for a count of 0 or less.
        std::optional<std::u16string> badge() const;
        // The badge's font: badgeFont(), smaller (down to kBadgeLeastFontSize) while the count's text would not
        // fit the circle.
        ui::FontSpec badgeFontFor(const ui::TextMetrics& metrics) const;
        // Where the badge goes, in the button's coordinates: kBadgeFrame, widened into a pill when its text needs
        // more even at the least font size. It grows to the right, clear of the tab's title, into the gap before
        // the next tab, and moves left only as far as the page's edge (kBadgeEdge) asks in a page `pageWidth`
        // wide; none without a badge.
        std::optional<ui::Rect> badgeFrame(const ui::TextMetrics& metrics, double pageWidth) const;
        // The band of the tab, in its coordinates, whose middle holds its title in `titleFont`: the whole tab, or
        // where the last tab's pill came over its title, the part left of the pill.
        ui::Rect titleFrame(const ui::TextMetrics& metrics, const ui::FontSpec& titleFont, double pageWidth) const;
    };

    explicit AlertFrontPageTabs(std::shared_ptr<AlertData> data = AlertData::current(),
                                std::shared_ptr<TaskNoticeData> tasks = TaskNoticeData::current());
    ~AlertFrontPageTabs() override;

    std::u16string className() const override { return kClassName; }

    // FrontPageTabs.
    void createLists(DetailViewController& page) override;
    void updateAlertList() override;
    void changeViewToAlert() override;
    // Posted after the notification's delivery: the list read again, its button rebuilt, the current tab kept.
    void recibidoTask() override;
    void recibidoAviso() override;
    void refrescoAlertasTerminado() override;
    ui::ScreenPtr view() override { return shared_from_this(); }

    // navigateMainTableProtocol.
    void navigateToBP(const std::optional<std::u16string>& number, const std::optional<std::u16string>& role) override;
    void updateForFinal() override;
    void overviewReloaded() override;

    // XoTareaListDelegate.
    void dNavigateToBP(const std::optional<std::u16string>& number,
                       const std::optional<std::u16string>& role) override {
        navigateToBP(number, role);
    }
    void dNavigateToACTVT(const std::optional<std::u16string>& activityId) override;
    void updateForFinalTask() override;
    void updateOnMainThread() override { updateForFinalTask(); }

    // The tabs in order and the current one.
    enum class Tab { alertas = 0, tareas = 1, avisos = 2 };
    Tab currentTab() const;
    void changeViewToTareas();
    void changeViewToAvisos();
    const std::shared_ptr<XoTareaList>& taskList() const { return tareas_; }
    const std::shared_ptr<XoAvisoList>& noticeList() const { return avisos_; }
    // The list of the current tab.
    ui::ScreenPtr currentList() const;

    // Rebuilds the overview and the buttons, "Alertas" current.
    void updateAlertView();
    // A tap on the button of index i.
    void tapTab(int index);

    const std::vector<TabButton>& buttons() const { return buttons_; }
    const std::shared_ptr<MainTableViewController>& overview() const { return overview_; }
    // The overview's frame in the page: x 10, y 90, page width - 23, page height - 170.
    ui::Rect listFrame() const;
    bool alertCreated() const { return alertCreated_; }
    // Whether a list's background read is out.
    bool reading() const {
        return (overview_ && overview_->busy()) || (tareas_ && tareas_->busy()) || (avisos_ && avisos_->busy());
    }
    // How many times the tab was rebuilt with the overview's new rows (a new overview, or a reload that read).
    int rebuilds() const { return rebuilds_; }

  private:
    void reloadOverview();
    void rebuildButtons(bool alertsHighlighted);
    void rebuildButtons(Tab current);
    void createTaskAndNoticeLists();
    // The list of the tab read again off the main thread; its badge follows the read.
    void reloadListInBackground(Tab tab);

    std::shared_ptr<AlertData> data_;
    DetailViewController* page_ = nullptr;
    std::shared_ptr<MainTableViewController> overview_;
    std::shared_ptr<TaskNoticeData> tasks_;
    std::shared_ptr<XoTareaList> tareas_;
    std::shared_ptr<XoAvisoList> avisos_;
    std::vector<TabButton> buttons_;
    bool alertCreated_ = false;
    int rebuilds_ = 0;
    platform::ScopedObserver syncEnd_;
};

}  // namespace app
