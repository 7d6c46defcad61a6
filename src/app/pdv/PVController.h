// PVController: the detail of one point of sale. Three sections of one row: an empty spacer, the header
// (PVHeaderController) and either the section menu (PVAgrupController) or, while the point of sale's full data is
// not on the device, the button that offers to download it.
//
// The split view holds it in two places, told apart by `isRoot`:
//  - the detail-pane container (not root), which the point-of-sale list fills with addDataToDetail; it shows the
//    wide header and the collapsed menu;
//  - a root container on the master pane (or in a popover), pushed when a section opens from the detail pane; its
//    menu is expanded at the chosen section and replaces the section screen in the detail pane from then on.
// Opening a dashboard or a back-end page puts the container in dashboard state ("mando") until the dashboard
// closes; the breadcrumb's navigateToIndex unwinds both panes.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/pdv/PVAgrupController.h"
#include "app/pdv/PVHeaderController.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/shell/BaseScreens.h"
#include "app/shell/Breadcrumb.h"
#include "app/shell/DetailListDelegate.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoColorSelector.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class PVController : public ui::Screen,
                     public ui::TableSource,
                     public PdvDetailTarget,
                     public PVHeaderControllerDelegate,
                     public PVAgrupControllerDelegate,
                     public PdvCuadroDeMandoDelegate,
                     public XoNavViewControllerDelegate,
                     public XoPopoverAware {
  public:
    static constexpr char16_t kClassName[] = u"PVController";
    static constexpr std::int64_t kDownloadTag = 989000;
    static constexpr int kConnected = 103;
    static constexpr double kDownloadButtonWidth = 300;
    static constexpr double kDownloadButtonTop = 180;
    static constexpr double kDownloadButtonHeight = 40;

    // An empty detail-pane container.
    PVController();
    // initWithisRoot:andPdvKey:andExtended:
    PVController(bool isRoot, std::u16string pdvKey, bool extended = false);
    ~PVController() override;

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }
    static void registerClass();

    // PdvDetailTarget.
    void addDataToDetail(const std::u16string& key, int headType) override;
    void resetView() override;

    void setDelegate(DetailListDelegate* d) { delegate_ = d; }
    DetailListDelegate* delegate() const { return delegate_; }
    void setSelectedPath(std::optional<ui::IndexPath> p) { selectedPath_ = p; }
    const std::optional<ui::IndexPath>& selectedPath() const { return selectedPath_; }
    // Whether a root container pushes its section screens into the detail pane.
    void setHasDetailNavigation(bool has) { hasDetailNavigation_ = has; }
    void setIsPushed(bool pushed) { isPushed_ = pushed; }
    void setDetailController(ui::ScreenPtr s) { detailController_ = std::move(s); }
    const ui::ScreenPtr& detailController() const { return detailController_; }
    // The interface orientation the rules read (the window stays in landscape).
    void setOrientation(ui::Orientation o) { orientation_ = o; }

    bool isRoot() const { return isRoot_; }
    bool existePDV() const { return existePDV_; }
    bool extended() const { return extended_; }
    bool cuadroMando() const { return cuadroMando_; }
    void setCuadroMandoValue(bool v) { cuadroMando_ = v; }
    bool pushing() const { return pushing_; }
    bool pile() const { return pile_; }
    // Shown in a popover (a section screen's "Menú").
    void itsPopOver() override { popShow_ = true; }
    bool popShow() const { return popShow_; }

    // The views of sections 1 and 2 (nullptr without a key; the menu also without full data).
    const std::shared_ptr<PVHeaderController>& headerController() const { return header_; }
    const std::shared_ptr<PVAgrupController>& agrup() const { return agrup_; }
    // The download button of section 2 (frame in the row's coordinates), while the full data is missing.
    std::optional<ui::Rect> downloadButtonFrame() const;
    // Portrait: the "Menú" bar button and its menu popover, the back button and the parent's background.
    static constexpr ui::Size kMenuPopoverSize{320, 500};
    void addPopoverButton();
    void showPopOver();  // the "Menú" button's action
    // The back button and background rule for `o`.
    void setInitialBackground(ui::Orientation o);
    void setPopOverConfiguration() { setInitialBackground(orientation_); }
    const std::optional<std::u16string>& rightButtonTitle() const { return rightButton_; }
    bool backButtonHidden() const { return backHidden_; }
    const std::optional<PatternColor>& parentBackground() const { return parentBackground_; }
    const ui::ScreenPtr& popoverContent() const { return menu_.content(); }
    // The waiting overlay's text while one is shown.
    const std::optional<std::u16string>& loadingText() const { return loadingText_; }

    // Head-row rules.
    std::optional<std::u16string> obtenerFrentePdV();
    bool changeable();

    // TableSource.
    int numberOfSections() const override { return sections_; }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    // Life cycle.
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

    // Intents.
    void descargarPdV();  // the download button
    void reloadData();

    // PVHeaderControllerDelegate.
    bool puedeModificarFrente(const std::optional<std::u16string>& frente) override;
    bool flagWFActivo() override;
    void showLoadingViewWithText(const std::u16string& text) override;
    void hideLoadingView() override;
    void mostrarWorkFlow() override;

    // PVAgrupControllerDelegate.
    void selectRowForZOLT(ui::IndexPath path) override;
    void selectRowForVOQ(ui::IndexPath path) override;
    void proxyNavigation(ui::IndexPath path);
    ui::ScreenPtr mostrarAcciones();

    // Root containers for popovers.
    std::shared_ptr<PVController> getRoot();
    std::shared_ptr<PVController> getRootViewForGeneric();

    // PdvCuadroDeMandoDelegate.
    void cancelarCuadroMando() override { cuadroMando_ = false; }
    void metodoDelegadoAAEE() override;
    void metodoDelegadoCommTerms() override;
    void metodoDelegadoCommTermsMain() override;
    void metodoDelegadoActividades() override;
    void metodoDelegadoInfGeneral() override;
    void metodoDelegadoDistribuidor() override;
    void metodoDelegadoInformacionVentas() override;
    void metodoDelegadoInstalacionesBarril() override;
    void metodoDelegadoInstalaciones() override;
    void metodoDelegadoCondiciones() override;
    void metodoDelegadoDistribuidorMarca() override;

    // XoNavViewControllerDelegate: the breadcrumb.
    void navigateToIndex(int index) override;
    void closeView() override;

  private:
    void read();
    std::optional<PdvHeadFacts> headRow();
    void buildViews();
    void configurarNavegacion();
    void navigate(ui::IndexPath path);
    void navegacionPVGenInf(ui::IndexPath path);
    void navegacionACTVT(ui::IndexPath path);
    void navegacionMonthlySales();
    // Gives a section screen the root container that its own "Menú" popover shows.
    void handPopShowController(const ui::ScreenPtr& screen, bool root);
    void firstChoicePush(const ui::ScreenPtr& screen, ui::IndexPath path, bool register_);
    void rootPush(const ui::ScreenPtr& screen, bool register_);
    // How a section's screen opens: from the container shown first, pushed over it; from the menu's root copy,
    // on the detail pane with these steps.
    struct SectionOpening {
        bool registerFirst;   // the push over the container registers the screen with the breadcrumb
        bool unwindDetail;    // the detail pane goes back to the container first
        bool holdsDetail;     // the screen becomes the detail controller
        bool dashboardState;  // the navigation state becomes "mando"
        bool registerRoot;    // the push from the root copy registers the screen
    };
    void openSection(const ui::ScreenPtr& screen, ui::IndexPath path, bool root, SectionOpening how);
    void openDashboard(const std::u16string& className, bool catchNav = true,
                       ui::ModalTransition transition = ui::ModalTransition::coverVertical);
    void openWebPage(std::string url, int type);
    void enterDashboardState(bool catchNav);
    void storeSelection(ui::IndexPath path);
    void setInitialControllerForDetail();
    void setLastController();
    void popDetail(bool animated = true);
    void popDetailTo(std::size_t index);
    void popOwnToRoot();
    void popOwn();
    std::size_t detailDepth() const;
    ui::ScreenPtr detailTop() const;
    void finishViewActions();
    ui::Navigator* nav() const;
    ui::ScreenPtr make(const std::u16string& className) const;
    void alert(std::u16string title, std::u16string message);

    std::shared_ptr<PdvDetailStore> store_;
    std::u16string pdvKey_;
    bool extended_ = false;
    bool isRoot_ = false;
    bool existePDV_ = false;
    int sections_ = 0;
    std::u16string title_;
    std::optional<PdvHeadFacts> pdv_;
    std::optional<ui::IndexPath> selectedPath_;
    ui::ScreenPtr detailController_;
    bool hasDetailNavigation_ = false;
    DetailListDelegate* delegate_ = nullptr;  // not owned: the list
    std::shared_ptr<PVHeaderController> header_;
    ScreenLoad load_;  // the reads of the point of sale since it was last shown or changed: the first failure told
    std::shared_ptr<PVAgrupController> agrup_;
    std::optional<std::u16string> loadingText_;
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
    std::optional<std::u16string> rightButton_;
    bool backHidden_ = false;
    std::optional<PatternColor> parentBackground_;
    PortraitMenu menu_;
    ui::Orientation lastOrientation_ = ui::Orientation::landscapeLeft;
    bool cuadroMando_ = false;
    // Uncovered only while a root container pops the detail pane back to it, whose next section covers it again.
    bool uncoveredByTrim_ = false;
    bool popShow_ = false;
    bool pile_ = false;
    bool pushing_ = false;
    bool pushInPortrait_ = false;
    bool isPushed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
