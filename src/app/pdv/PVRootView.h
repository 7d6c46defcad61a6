// PVRootView: the point-of-sale list of the menu pane ("Mis Clientes"). It lists the head rows of the role's own
// points of sale by name in sections by initial, narrows them by a typed name (the search field above the rows)
// or by the filter form in a popover (PVFilterContent), switches between the role's own list and the other
// fronts, and hands the selected key to the detail pane. A long press starts the multi-selection of the
// de-duplication ("GC" only): the table goes into editing mode and at most five rows can be chosen.
//
// The contents are read and sorted off the main thread from the PdvStore and the search runs off it too; each
// change of the text, the filter or the list kind takes a new generation number, and a result computed for an
// older generation is dropped when it arrives, so typing fast never shows an earlier text's rows and never blocks
// the window. `busy()` tells a test that work is still out. A read of the contents that is still out after
// kLoadingDelaySeconds covers the split view with the list's loading overlay until it lands.
//
// Threads: main thread only; the background work only reads its own copies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/pdv/PVController.h"
#include "app/pdv/PdvRows.h"
#include "app/pdv/PdvStore.h"
#include "app/shell/MenuOverlays.h"
#include "app/shell/RootViewController.h"
#include "app/shell/SectionedNameList.h"
#include "app/shell/XoChangeController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"

namespace app {

// What "Buscar" of the filter form hands over: each key only when the form has a value for it.
struct PdvFilterRequest {
    std::optional<std::u16string> nombre, localidad, cp, calle, nomGC, appGC, frente, codFrente;
    std::optional<std::vector<std::u16string>> botella;
    std::optional<std::vector<PdvChannel>> horeca;
};

// What the filter form calls on the list.
class PVFilterContentDelegate {
  public:
    virtual ~PVFilterContentDelegate() = default;
    virtual void startSearch(const PdvFilterRequest& request) = 0;
    virtual void resetFilters() = 0;
    virtual void showHorecaFilter(ui::ScreenPtr sheet) = 0;
};

// The front label of a listed point of sale: the description of its sales front (`descriptions` by front code),
// with "Frente " before it unless it begins with "Frente"; "Frente" alone for a front without a description.
std::u16string pdvFrontLabel(const std::unordered_map<std::u16string, std::u16string>& descriptions,
                             const std::u16string& code);

class PVRootView : public ui::Screen,
                   public ui::TableSource,
                   public XoChangeControllerDelegate,
                   public XoNavViewControllerDelegate,
                   public PVFilterContentDelegate,
                   public DetailListDelegate {
  public:
    static constexpr char16_t kClassName[] = u"PVRootView";
    static constexpr char16_t kSearchField[] = u"sb";
    static constexpr int kTagOwnList = 300005;
    static constexpr int kTagOtherList = 300004;
    static constexpr double kRowHeight = 100;
    static constexpr std::size_t kMaxSelection = 5;
    static constexpr ui::Size kPopoverSize{320, 450};
    static constexpr ui::Size kHorecaSheetSize{320, 700};
    // Where the filter button sits in the list's view (the popover points at it).
    static constexpr ui::Rect kFilterButtonRect{0, 65, 145, 40};
    // Notifications of the multi-selection (user info "idPdV": the key).
    static constexpr char16_t kAddPdV[] = u"addPdV";
    static constexpr char16_t kRemovePdV[] = u"removePdV";
    // From the multi-selection when a choice goes past its limit (user info "indexPath").
    static constexpr char16_t kDemasiadosPdvs[] = u"demasiadospdvsparadeduplicar";
    // After the replay of a sales-front change (object: the key).
    static constexpr char16_t kChangeFrenteSuccess[] = u"PDVChangeFrenteSuccess";
    // The loading overlay while the contents are read: only a read that takes longer shows it, so that a fast
    // one does not flash it over the window.
    static constexpr double kLoadingDelaySeconds = 0.3;
    static constexpr char16_t kLoadingText[] = u"Cargando Puntos de Venta";

    PVRootView(MenuScreenRequest request, std::shared_ptr<PdvStore> store);
    ~PVRootView() override;

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }
    static void registerClass();

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;
    // The status bar's orientation: the loading overlay shows only in landscape.
    void setOrientation(ui::Orientation o) { orientation_ = o; }

    // TableSource.
    int numberOfSections() const override { return list_.numberOfSections(); }
    int numberOfRows(int section) const override { return list_.numberOfRows(section); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override { return list_.header(section); }
    bool isEditing() const override { return editing_; }
    std::optional<ui::TextFieldModel> searchField() const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // Intents.
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void textSubmitted(std::u16string_view field) override;
    void tapRow(ui::IndexPath path) override;
    void longPress(ui::IndexPath path) override;
    void tapFilterButton();
    void tapFrontSwitch();
    void tapRightButton();
    // The multi-select screen ends the editing mode.
    void exitEditMode();

    // PVFilterContentDelegate.
    void startSearch(const PdvFilterRequest& request) override;
    void resetFilters() override;
    void showHorecaFilter(ui::ScreenPtr sheet) override;

    // DetailListDelegate: what the detail containers ask of the list.
    void viewEnd() override;
    // Opens the section `screen` of the point of sale `key` on the master pane, in a root container pushed over
    // the list (the list stays below it; the container reaches it through PdvScreens::listLink).
    void willNavigateWithDetailController(const ui::ScreenPtr& screen, ui::IndexPath path,
                                          const std::u16string& key) override;
    bool lastNavigationObject() override;
    void popLastObject() override;
    bool needToCatchNav() override { return request_.needToCatch.value_or(false); }
    bool isInEditingMode() override { return editing_; }
    // A new list for a popover over this one: it has no detail of its own and never leaves the panes.
    std::shared_ptr<PVRootView> getViewForPopOver();

    // What the list does to the panes when it leaves the screen (run from viewWillDisappear with the status
    // bar's orientation): a list that a section or the extended search covered leaves the panes as they are; a
    // list opened from a detail takes the detail pane back to its root; otherwise the detail pane's top screen
    // goes.
    void doActionForUIInterfaceOrientation(ui::Orientation orientation);
    bool detailPushed() const { return detailPushed_; }

    // The breadcrumb: row 0 goes back to both panes' roots; every row dismisses the breadcrumb's popover.
    void navigateToIndex(int index) override;
    void closeView() override;

    // XoChangeControllerDelegate.
    void receiveOnImportSuccess(const platform::ObjectPtr&) override;
    void receiveOnReplaySuccess(const platform::ObjectPtr&) override;
    void receiveOnSyncSuccess(const platform::ObjectPtr&) override;
    void receiveOnSyncStart(const platform::ObjectPtr& group) override;
    void receiveOnSyncError(const platform::Notification&) override;
    void receiveOnRemoveView(const platform::ObjectPtr&) override { hideLoadingView(); }

    // The loading overlay over the split view (the menu's surface): one at a time. The list replaces and
    // removes only its own; an overlay that another screen shows stays, and covers the window meanwhile.
    void showLoadingViewWithText(const std::u16string& text);
    void hideLoadingView();
    // The overlay the list shows now, or null.
    std::shared_ptr<LoadingOverlay> loadingOverlay() const;
    // Reads the contents again with the list's kind and filter (a sales front changed).
    void updateListView();
    // The multi-selection refused a choice: the row under "indexPath" is deselected, with the limit alert.
    void showAlertDemasiadosPdvDeduplicar(const platform::Notification& notification);

    // What the view shows.
    std::u16string filterButtonTitle() const;
    std::u16string frontSwitchTitle() const { return frontTitle_; }
    int frontSwitchTag() const { return frontTag_; }
    std::u16string rightButtonTitle() const;
    bool rightButtonEnabled() const;
    const std::u16string& searchText() const { return list_.searchText(); }
    bool isSearchOn() const { return list_.searchOn(); }
    // The extended search of other points of sale covers the list ("Otros PdV"); its own list waits empty.
    bool isExtended() const { return extended_; }
    // The rows listed now (the search result while searching).
    const std::vector<PdvRow>& rows() const { return list_.shown(); }
    const std::vector<PdvRow>& dataSource() const { return list_.rows(); }
    std::vector<std::u16string> sectionTitles() const { return list_.sectionTitles(); }
    const std::optional<std::u16string>& pdvSelected() const { return pdvSelected_; }
    std::vector<std::u16string> selectedKeys() const { return selected_; }
    const std::optional<PdvFilter>& lastFilter() const { return lastFilter_; }
    // Work still out on another thread.
    bool busy() const { return list_.busy(); }

    // The row under a path, or nullptr.
    const PdvRow* rowAt(ui::IndexPath path) const { return list_.rowAt(path); }

  private:
    using Rows = ListRows<PdvRow>;
    // Reads the list of `kind` (or the filter's result) off the main thread, then shows it.
    void load(PdvListKind kind, std::optional<PdvFilter> filter = std::nullopt);
    // Into the extended search (the factory's screen pushed over the list), and back to the own list.
    void extSearchTest();
    void changetoMyPDV();
    void showContents(Rows rows);
    void showQueryOverlay(std::uint64_t generation);
    void removeQueryOverlay();
    std::u16string frontLabel(const PdvRow& row) const;
    void alert(std::u16string title, std::u16string message, std::u16string button);
    void post(std::u16string_view name, const PdvRow& row, std::optional<ui::IndexPath> path);
    ui::Navigator* nav() const;

    MenuScreenRequest request_;
    std::shared_ptr<PdvStore> store_;
    std::u16string role_;
    std::u16string title_;
    std::unique_ptr<XoChangeController> changeController_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SectionedNameList<PdvRow, PdvSection> list_{pdvNameSearch, alive_, "PVRootViewSearch", [this] { notifyChanged(); }};
    PdvListKind kind_ = PdvListKind::own;
    std::optional<PdvFilter> lastFilter_;
    std::uint64_t contentsGeneration_ = 0;
    std::uint64_t shownGeneration_ = 0;  // the generation whose contents are shown

    int frontTag_ = kTagOwnList;
    std::u16string frontTitle_;
    std::unordered_map<std::u16string, std::u16string> frontDescriptions_;
    mutable std::unordered_map<std::u16string, std::u16string> bottleDescriptions_;
    std::vector<PdvFront> fronts_;

    bool editing_ = false;
    bool detailPushed_ = false;     // a root container or the extended search is being pushed over the list
    bool extended_ = false;
    bool inPopController_ = false;  // the list shows in (or has handed out) a popover list
    bool fromRoot_ = false;
    std::vector<std::u16string> selected_;
    std::optional<std::u16string> pdvSelected_;
    bool syncStart_ = false;

    std::shared_ptr<SplitViewSurface> surface_;  // the menu's; null without a menu
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
    std::shared_ptr<LoadingOverlay> overlay_;  // the one this list added, while shown
    bool queryOverlay_ = false;                // overlay_ covers a read of the contents
    std::shared_ptr<platform::Timer> overlayTimer_;
    platform::ScopedObserver frenteObserver_, demasiadosObserver_, downloadObserver_;
};

}  // namespace app
