// DSTBRootView: the representative's distributors in the menu pane ("Mis Distribuidores"), in sections by the
// upper-cased initial of the name. A search field narrows the rows by a typed part of the name; the filter form
// (DSTRBFilter, in a popover from "    Filtros    ") reads them again by name, locality, postal code and type.
// Choosing a row loads that distributor into the detail pane's DSTRBDetail. The list follows the shell's
// synchronisation notifications and coordinates the two panes for the detail (DetailListDelegate).
//
// The rows are read, filtered and searched off the main thread on a snapshot of values; each read and each search
// takes a new generation number and a result for an older one is dropped when it arrives, so a fast typist never
// sees an earlier text's rows. Results reach the list through the main queue. `busy()` tells a test that work is
// still out.
//
// Threads: main thread only; the background work only reads its own copies.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBFilter.h"
#include "app/dashboards/DstrbStore.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/RootViewController.h"
#include "app/shell/SectionedNameList.h"
#include "app/shell/XoChangeController.h"
#include "platform/ui/Screen.h"

namespace app {

class DSTBRootView : public ui::Screen,
                     public ui::TableSource,
                     public XoChangeControllerDelegate,
                     public XoNavViewControllerDelegate,
                     public DSTRBFilterContentDelegate,
                     public DetailListDelegate {
  public:
    static constexpr char16_t kClassName[] = u"DSTBRootView";
    static constexpr char16_t kSearchField[] = u"sb";
    static constexpr double kRowHeight = 100;
    static constexpr ui::Rect kFilterButtonRect{0, 0, 145, 50};

    DSTBRootView(MenuScreenRequest request, std::shared_ptr<DstrbStore> store);
    ~DSTBRootView() override;

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }
    static void registerClass();

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void setOrientation(ui::Orientation o) { orientation_ = o; }

    // TableSource.
    int numberOfSections() const override;
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<ui::TextFieldModel> searchField() const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // Intents.
    void textChanged(std::u16string_view field, std::u16string_view text) override;
    void textSubmitted(std::u16string_view field) override;
    void tapRow(ui::IndexPath path) override;
    void tapFilterButton();

    // DSTRBFilterContentDelegate.
    void startSearch(const DstrbFilterRequest& request) override;
    void resetFilters() override;

    // XoChangeControllerDelegate.
    void receiveOnImportSuccess(const platform::ObjectPtr&) override { completeReloadTableView(); }
    void receiveOnReplaySuccess(const platform::ObjectPtr&) override { completeReloadTableView(); }
    void receiveOnSyncSuccess(const platform::ObjectPtr&) override;
    void receiveOnSyncStart(const platform::ObjectPtr& group) override;
    void receiveOnSyncOnChargeCDB(const platform::Notification&) override;
    // The end of a point of sale's download on demand ends the modal presentation the list takes part in.
    void receiveOnSyncOnDemandFinish(const platform::Notification&) override { endModalPresentation(); }

    // DetailListDelegate.
    void viewEnd() override;
    void willNavigateWithDetailController(const ui::ScreenPtr& screen, ui::IndexPath path,
                                          const std::u16string& key) override;
    bool lastNavigationObject() override { return getRoot(); }
    void popLastObject() override;
    ui::ScreenPtr viewForPopOver() override;
    bool getRoot() override;

    // The breadcrumb.
    void navigateToIndex(int index) override;
    void closeView() override;

    // What the list does to the panes when it leaves the screen.
    void doActionForUIInterfaceOrientation(ui::Orientation orientation);

    // Recomputes the sections and shows them.
    void completeReloadTableView();

    // What the view shows.
    const std::vector<DstrbRow>& dataSource() const { return list_.rows(); }
    const std::vector<DstrbRow>& searchResult() const { return list_.searchResult(); }
    std::vector<std::u16string> sectionTitles() const { return list_.sectionTitles(); }
    bool isSearchOn() const { return list_.searchOn(); }
    bool syncStart() const { return syncStart_; }
    const std::u16string& searchText() const { return list_.searchText(); }
    const DstrbRow* rowAt(ui::IndexPath path) const { return list_.rowAt(path); }
    // The filter values last applied (none after a reset).
    const DstrbText& fNombre() const { return fNombre_; }
    const DstrbText& fLocalidad() const { return fLocalidad_; }
    const DstrbText& fCodigo() const { return fCodigo_; }
    const DstrbText& fTipo() const { return fTipo_; }
    // The query the last filter ran.
    const DstrbQuery& lastQuery() const { return lastQuery_; }
    bool busy() const { return list_.busy(); }

  private:
    // Ends, animated, the modal presentation the list takes part in, if any: the popover that holds it, or the
    // filter's popover it presented.
    void endModalPresentation();
    using Rows = ListRows<DstrbRow>;
    // Reads every reseller off the main thread; with `query` keeps the matching ones; `sorted` orders by name.
    void load(std::optional<DstrbQuery> query, bool sorted);
    ui::Navigator* nav() const;

    MenuScreenRequest request_;
    std::shared_ptr<DstrbStore> store_;
    std::u16string title_;
    std::unique_ptr<XoChangeController> changeController_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    SectionedNameList<DstrbRow, DstrbSection> list_{dstrbNameSearch, alive_, "DSTBRootViewSearch", [this] { notifyChanged(); }};
    DstrbText fNombre_, fLocalidad_, fCodigo_, fTipo_;
    DstrbQuery lastQuery_;
    std::uint64_t contentsGeneration_ = 0;

    bool syncStart_ = false;
    bool fromRoot_ = false;
    bool inPopController_ = false;
    bool fromBackDetail_ = false;
    bool detailPushed_ = false;
    bool poped_ = false;
    bool observing_ = true;
    std::weak_ptr<ui::Screen> filter_;  // the filter form while its popover shows
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
};

}  // namespace app
