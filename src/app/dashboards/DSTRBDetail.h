// DSTRBDetail: the container screen of one distributor: its general information (DSTRBDHeader) above its section
// menu (DSTRBDAgrup). A menu entry opens a subscreen in the detail pane (logistics, activities, comment, contact
// persons), a full-screen dashboard (profit and loss, purchase report) or a back-end page (visit history, action
// plans); the dashboards call back to switch section or to say they closed.
//
// Two roles, fixed at creation:
//   - non-root: on the detail pane, pushed by the menu without a key (the list fills it with addDataToDetail) or
//     with a partner's key. A section it opens is mirrored: the list pushes a root detail for the same
//     distributor over itself in the master pane, while the subscreen fills the detail pane.
//   - root: in the master pane, pushed by the list; it pushes its subscreens onto the detail pane.
//
// The back-end pages' addresses are built on the configured back end (backendBaseUrl()), https.
//
// DSTRBDAgrup: the section menu, seven sections of one row; "Actividades" gets a second row "Historial" in a root
// menu whose chosen entry is in its section.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/dashboards/DSTRBDHeader.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/DstrbStore.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "app/shell/BaseScreens.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/DetailListDelegate.h"
#include "platform/ui/Screen.h"

namespace app {

class DSTRBDAgrupSelection {
  public:
    virtual ~DSTRBDAgrupSelection() = default;
    virtual void navigateSelectedPath(ui::IndexPath path) = 0;
};

class DSTRBDAgrup : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"DSTRBDAgrup";
    static constexpr double kRowHeight = 40;
    enum Section {
        kLogistica = 0,
        kActividades,
        kCuentaResultados,
        kInformeCompras,
        kComentario,
        kContactos,
        kPlanesAccion,
        kSectionCount
    };

    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfSections() const override { return kSectionCount; }
    int numberOfRows(int section) const override;
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }
    void tapRow(ui::IndexPath path) override;

    void setSelectedPath(std::optional<ui::IndexPath> p) { selectedPath_ = p; }
    const std::optional<ui::IndexPath>& selectedPath() const { return selectedPath_; }
    void setIsRoot(bool r) { isRoot_ = r; }
    void setDelegate(DSTRBDAgrupSelection* d) { delegate_ = d; }

  private:
    std::optional<ui::IndexPath> selectedPath_;
    bool isRoot_ = false;
    DSTRBDAgrupSelection* delegate_ = nullptr;  // the detail that owns the menu
};

class DSTRBDetail : public ui::Screen,
                    public ui::TableSource,
                    public DSTRBDAgrupSelection,
                    public CuadroDeMandoDISTDelegate,
                    public PdvCuadroDeMandoDelegate,
                    public XoNavViewControllerDelegate,
                    public DstrbSubscreenOwner {
  public:
    static constexpr char16_t kClassName[] = u"DSTRBDetail";
    static constexpr double kMenuHeight = 350;
    // Web request types of the history and action-plan pages.
    static constexpr int kWebHistory = 3;
    static constexpr int kWebActionPlans = 8;
    static constexpr ui::Size kPopoverListSize{320, 500};

    DSTRBDetail(bool isRoot, std::optional<std::u16string> distKey, std::shared_ptr<DstrbStore> store);
    ~DSTRBDetail() override;

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return distKey_.value_or(u""); }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }
    static void registerClass();

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;
    void setOrientation(ui::Orientation o) { orientation_ = o; }

    // Table: a spacer, the general information, the section menu.
    int numberOfSections() const override { return numSection_; }
    int numberOfRows(int) const override { return numRows_; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // Loads another distributor (the list's selection); the general information shown stores its e-mail first.
    void addDataToDetail(const std::optional<std::u16string>& key);
    // Opens a section of the menu.
    void navigateSelectedPath(ui::IndexPath path) override;

    // CuadroDeMandoDISTDelegate: the dashboards' links.
    void distDatosLogis() override;
    void distActiv() override;
    void distCR() override;
    void distIC() override;
    void distComment() override;
    // PdvCuadroDeMandoDelegate.
    void metodoDelegadoAAEE() override { cuadroMando_ = false; }
    void metodoDelegadoCommTerms() override {}
    void metodoDelegadoCommTermsMain() override {}
    void metodoDelegadoActividades() override { cuadroMando_ = false; }
    void metodoDelegadoInfGeneral() override { cuadroMando_ = false; }
    void metodoDelegadoDistribuidor() override { cuadroMando_ = false; }
    void metodoDelegadoInformacionVentas() override { cuadroMando_ = false; }
    void metodoDelegadoInstalacionesBarril() override { cuadroMando_ = false; }
    void metodoDelegadoInstalaciones() override { cuadroMando_ = false; }
    void metodoDelegadoCondiciones() override { cuadroMando_ = false; }
    void metodoDelegadoDistribuidorMarca() override {}
    void cancelarCuadroMando() override { cuadroMando_ = false; }

    // The breadcrumb.
    void navigateToIndex(int index) override;
    void closeView() override;

    // The portrait "Menú" button: a second list in a popover.
    std::optional<std::u16string> rightButtonTitle() const;
    void showPopOver();

    // The history page's address.
    static std::string obtenerURLPeticion();
    static std::string actionPlansUrl(const std::u16string& key);

    // State.
    bool cuadroMando() const override { return cuadroMando_; }
    void setCuadroMandoValue(bool v) { cuadroMando_ = v; }
    bool isRoot() const { return isRoot_; }
    bool isPushed() const { return isPushed_; }
    void setIsPushed(bool p) { isPushed_ = p; }
    const std::optional<ui::IndexPath>& selectedPath() const { return selectedPath_; }
    void setSelectedPath(std::optional<ui::IndexPath> p);
    // The list that coordinates the panes (held weakly).
    void setDelegate(std::weak_ptr<ui::Screen> list) { delegate_ = std::move(list); }
    void setDetailController(std::weak_ptr<ui::Screen> s) { detailController_ = std::move(s); }
    ui::ScreenPtr detailController() const { return detailController_.lock(); }
    const std::shared_ptr<DSTRBDHeader>& headerController() const { return header_; }
    const std::shared_ptr<DSTRBDAgrup>& agrup() const { return agrup_; }
    const std::optional<DstrbInfo>& reseller() const { return reseller_; }

  private:
    ui::Navigator* nav() const;
    DetailListDelegate* listDelegate(ui::ScreenPtr& hold) const;
    void reload();
    // The detail pane's top is dropped when the chosen entry is none or the logistics and the top is no detail.
    void setLastController();
    // Pushes `screen` onto the detail pane, mirrored by the list for a non-root detail.
    void openSubscreen(const ui::ScreenPtr& screen, ui::IndexPath path);
    void openDashboard(ui::IndexPath path);
    void openHistory();
    void openActionPlans();
    void presentModal(const ui::ScreenPtr& screen);
    void endModal();
    std::shared_ptr<DstrbSubscreen> subscreen(std::shared_ptr<DstrbSubscreen> s);

    bool isRoot_;
    std::optional<std::u16string> distKey_;
    std::shared_ptr<DstrbStore> store_;
    std::optional<DstrbInfo> reseller_;
    std::shared_ptr<DSTRBDHeader> header_;
    std::shared_ptr<DSTRBDAgrup> agrup_;
    std::u16string title_;
    std::weak_ptr<ui::Screen> delegate_;
    std::weak_ptr<ui::Screen> detailController_;
    std::optional<ui::IndexPath> selectedPath_;
    int numSection_ = 0;
    int numRows_ = 0;
    bool isPushed_ = false;
    bool pushing_ = false;
    bool pushInPortrait_ = false;
    bool popShow_ = false;
    bool pile_ = false;
    bool cuadroMando_ = false;
    // Uncovered only while a root detail trims the detail pane, whose next section covers it again at once.
    bool uncoveredByTrim_ = false;
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
    ui::Orientation lastOrientation_ = ui::Orientation::landscapeLeft;
    PortraitMenu menu_;
};

}  // namespace app
