// RootViewController: the menu pane, the left pane of the split view. A grid of four or six image buttons chosen by
// the build's company mode and user role opens the point-of-sale list, the week agenda, the distributor list, the
// commercial actions or one of the back end's web applications. Lists open in this pane while their details open
// in the right pane (the front page); the agenda and the web applications come modally over the split view.
//
// The pane also owns the loading overlay of the first start and the short success message after a synchronisation,
// and the navigation state through which other screens open an activity or a business partner in both panes at
// once and which the breadcrumb popover drives.
//
// Entries whose screen does not exist yet are disabled: a screen becomes reachable when its factory is registered
// with MenuScreens (the week agenda, the lists, the activity detail and menu).
//
// Threads: main thread only (notifications from other threads are handed to the main queue first).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/Breadcrumb.h"
#include "app/shell/MenuOverlays.h"
#include "app/shell/XoChangeController.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

namespace app {

class RootViewController;
class XoContenedorWeb;

namespace menu_tags {
inline constexpr int kPuntosDeVenta = 9000;
inline constexpr int kAgenda = 9100;
inline constexpr int kDistribuidores = 9200;
inline constexpr int kAcciones = 9300;
inline constexpr int kWeb = 9400;
inline constexpr int kPrioridades = 9500;
}  // namespace menu_tags

namespace menu_texts {
inline constexpr char16_t kMenu[] = u"Menú";
inline constexpr char16_t kAtras[] = u"Atrás";
inline constexpr char16_t kMisClientes[] = u"Mis Clientes";
inline constexpr char16_t kMiAgenda[] = u"Mi Agenda";
inline constexpr char16_t kMisDistribuidores[] = u"Mis Distribuidores";
inline constexpr char16_t kMisAcciones[] = u"Mis Acciones";
inline constexpr char16_t kKolvaEtOnline[] = u"KolvaEt Online";
inline constexpr char16_t kOnLine[] = u"On-line";
inline constexpr char16_t kWorkFlow[] = u"WorkFlow";
inline constexpr char16_t kPrioridades[] = u"Prioridades en acción";
inline constexpr char16_t kStarUnavailable[] = u"No está disponible";
inline constexpr char16_t kPrioridadesLog[] = u"Error al mostrar las prioridades en acción, el GUID no está guardado";
inline constexpr char16_t kPrioridadesError[] =
    u"Las prioridades en acción aún no están disponibles, por favor inténtelo en otro momento";
inline constexpr char16_t kEntendido[] = u"Entendido";
inline constexpr char16_t kSyncError[] =
    u"Se ha producido un error en la sincronización. Contacte con el administrador";
inline constexpr char16_t kAceptar[] = u"Aceptar";
inline constexpr char16_t kSi[] = u"Si";
}  // namespace menu_texts

// User defaults written by the back end's action-priority download.
namespace menu_keys {
inline constexpr char16_t kPrioridadesGuid[] = u"keyprioridadesenaccionguid";
inline constexpr char16_t kPrioridadesText[] = u"keyprioridadesenacciontext";
}  // namespace menu_keys

enum class MenuAction { navigate, mostrarAltaPDV, mostrarWorkFlow, mostrarPrioridadesEnAccion };

// One slot of the grid.
struct MenuButton {
    int slot = 0;  // 1 to 6
    ui::Rect frame;
    ui::ImageName normalImage;       // empty for the drawn star
    ui::ImageName highlightedImage;  // empty for the drawn star
    bool star = false;               // the "Prioridades en acción" button: getStarPressed draws it
    int tag = 0;
    MenuAction action = MenuAction::navigate;
    std::u16string caption;  // empty for the hidden sixth slot
    ui::Rect captionFrame;
    bool hidden = false;
    bool enabled = true;  // false while the entry's screen is not registered
};

// The screens the menu pane opens, registered when they exist.
enum class MenuScreen { pointOfSaleList, weekAgenda, distributorList, actionList, activityDetail, activityRoot };

// An activity as the navigation needs it.
struct MenuActivity {
    enum class Kind { open, closed };
    Kind kind = Kind::open;
    std::u16string id;
    std::optional<std::u16string> status;
};

// What a factory is told. Lists: the options; the action list: the right pane's last screen; the activity detail:
// the activity and its type flag; the activity menu: the detail it goes with.
struct MenuScreenRequest {
    RootViewController* menu = nullptr;  // the delegate of the new screen
    bool fromRoot = false;
    bool syncStart = false;
    std::optional<bool> needToCatch;       // point-of-sale list from the menu or a partner
    std::optional<bool> mostrarPrimerPDV;  // point-of-sale list from an activity
    bool fromBackDetail = false;
    ui::ScreenPtr detail;
    std::optional<MenuActivity> activity;
    bool forActType = false;
};

class MenuScreens {
  public:
    using Factory = std::function<ui::ScreenPtr(const MenuScreenRequest&)>;
    static void registerScreen(MenuScreen screen, Factory factory);
    static void unregisterScreen(MenuScreen screen);
    static bool isRegistered(MenuScreen screen);
    // The new screen, or null when none is registered.
    static ui::ScreenPtr make(MenuScreen screen, const MenuScreenRequest& request);
};

// Finds the activities that the navigation re-opens (the real lookup reads the activity family).
class MenuActivityLookup {
  public:
    virtual ~MenuActivityLookup() = default;
    virtual std::optional<MenuActivity> findOpen(const std::u16string& id) = 0;
    virtual std::optional<MenuActivity> findClosed(const std::u16string& id) = 0;
};
MenuActivityLookup& realMenuActivityLookup();

// A right-pane screen that can tell whether it pushed a screen of its own (the activity tab screen); the breadcrumb's
// position 3 keeps its entry otherwise.
class MenuNavPushed {
  public:
    virtual ~MenuNavPushed() = default;
    virtual bool navPushed() const = 0;
};

// What the menu pane asks of the front page (the right pane's root).
class MenuFrontPage {
  public:
    virtual ~MenuFrontPage() = default;
    // Whether the start background has been replaced by the theme background.
    virtual bool changed() const = 0;
    virtual void changeBack() = 0;
    // Right-pane details by menu tag.
    virtual void pushViewController(int tag) = 0;
    virtual void pushViewControllerAndDelegate() = 0;
    virtual void pushViewControllerWithTag(int tag, const std::u16string& bpNumber) = 0;
    virtual void navigateToActivityDetail(ui::ScreenPtr detail) = 0;
    // The loading overlay in portrait, and its removal after a synchronisation.
    virtual void addSyncView(std::shared_ptr<LoadingOverlay> overlay) = 0;
    virtual void removeSyncView() = 0;
    // The menu pane as the front page's controller (set whenever the menu pane is about to appear).
    virtual void setControlador(RootViewController* menu) = 0;
    // The banner in information style with "Conectado con servidor OnLine".
    virtual void showConnectedBanner() = 0;
    virtual void realizarSincronizacion() = 0;
};

class RootViewController : public ui::Screen, public XoChangeControllerDelegate, public XoNavViewControllerDelegate {
  public:
    static constexpr char16_t kClassName[] = u"RootViewController";
    static constexpr double kRowHeight = 500;
    static constexpr ui::Size kPopoverSize{305, 370};
    static constexpr ui::Size kStarSize{150, 150};
    static constexpr ui::Rect kStarTextRect{16, 54, 120, 80};

    struct Hooks {
        // The application delegate's daily-synchronisation question.
        std::function<void()> askForSync;
        // The application delegate's initSync flag back to NO when an overlay is removed.
        std::function<void()> initSyncEnded;
        // The web view of a web application's container (tests give a fake; the Qt widget makes one otherwise).
        std::function<std::unique_ptr<ui::WebView>()> makeWebView;
    };

    RootViewController(std::shared_ptr<SplitViewSurface> surface, Hooks hooks = {});
    ~RootViewController() override;

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;

    void setDetailViewController(MenuFrontPage* front) { detailViewController_ = front; }
    MenuFrontPage* detailViewController() const { return detailViewController_; }
    void setActivityLookup(MenuActivityLookup* lookup) { lookup_ = lookup; }
    void setOrientation(ui::Orientation o) { orientation_ = o; }
    ui::Orientation orientation() const { return orientation_; }
    const std::shared_ptr<SplitViewSurface>& surface() const { return surface_; }

    // The grid for the installed variant, enabled by the registered screens.
    std::vector<MenuButton> menuButtons() const;
    static int slotCount();
    // The pane's background: "back_popover.png" in portrait (a popover), clear (none) in landscape.
    const std::optional<PatternColor>& background() const { return background_; }
    void setBackground();

    // The menu.
    void navigate(int tag);
    void pressButton(const MenuButton& button);
    static std::string urlAltaPdv();
    static std::string urlWorkFlow();
    // The priorities page for the stored GUID; nullopt when no GUID (or an empty one) is stored.
    static std::optional<std::string> urlPrioridadesEnAccion();
    std::shared_ptr<XoContenedorWeb> contenedorAltaPDV() const;
    std::shared_ptr<XoContenedorWeb> contenedorWorkFlow() const;
    std::shared_ptr<XoContenedorWeb> contenedorPrioridadesEnAccion() const;  // null without a GUID
    void mostrarAltaPDV();
    void mostrarWorkFlow();
    void mostrarPrioridadesEnAccion();
    void showErrorPrioridadesAccion();
    // The star: its outline, and the button image drawn into 150 x 150 points.
    static ui::Path starPath();
    static ui::DisplayList getStarPressed(bool pressed);

    // Overlays.
    void showInitCharge();
    void showLoadingViewWithText(const std::u16string& text);
    void hideLoadingView();
    void errorInSync();
    void updateProgressBar();
    void updateProgressBarB(double value);
    void showSyncMessage();
    const std::shared_ptr<OverlayProgressBar>& pView() const { return pView_; }
    const std::optional<SyncMessageLabel>& syncMessage() const { return syncMessage_; }
    bool onSync() const { return onSync_; }

    // XoChangeControllerDelegate.
    void receiveOnSyncStart(const platform::ObjectPtr& group) override;
    void receiveOnSyncSuccess(const platform::ObjectPtr& group) override;
    void receiveOnRemoveView(const platform::ObjectPtr&) override { hideLoadingView(); }
    void receiveOnSyncError(const platform::Notification&) override { hideLoadingView(); }

    // Navigation.
    void navigateToActivity(const MenuActivity& activity);
    void selectedNavigateToPDV(const std::u16string& bpNumber, const std::u16string& bpRol,
                               const std::u16string& activityId);
    void navigateToInter(const std::u16string& bpNumber, const std::u16string& bpRol);
    void exit();
    void cancelFromActivities();
    void resetearDesdeActividades() { fromActivities_ = true; }
    void askForSync();
    void alertViewClickedButton(const std::u16string& buttonTitle);
    void showAgenda() { navigateToIndex(1); }
    // XoNavViewControllerDelegate.
    void navigateToIndex(int index) override;
    void closeView() override;

    bool fromActivities() const { return fromActivities_; }
    void setFromActivities(bool v) { fromActivities_ = v; }
    bool fromAlertDetail() const { return fromAlertDetail_; }
    void setFromAlertDetail(bool v) { fromAlertDetail_ = v; }
    bool fromTaskDetail() const { return fromTaskDetail_; }
    bool actvtToPdV() const { return actvtToPdV_; }
    const std::optional<MenuActivity>& actActvSelected() const { return actActvSelected_; }
    const std::optional<MenuActivity>& cloActvSelected() const { return cloActvSelected_; }

  private:
    ui::Navigator* nav() const;
    void presentFromSplitView(const ui::ScreenPtr& screen);
    void openAgenda();
    void openPartner(const std::u16string& bpNumber, const std::u16string& bpRol, bool fromActivity);
    void removeOverlay(const std::shared_ptr<LoadingOverlay>& overlay);
    void dismissModals();
    // Going back to one breadcrumb position (MenuNavigation names them).
    void clearRememberedActivities();
    void backToMenu(ui::Navigator& n);
    void backToAgenda(ui::Navigator& n);
    void backToListOrActivity(ui::Navigator& n);
    void backToPartner(ui::Navigator& n, bool dashboardDismissed);
    void backToActivityTab(ui::Navigator& n);

    std::shared_ptr<SplitViewSurface> surface_;
    Hooks hooks_;
    MenuFrontPage* detailViewController_ = nullptr;
    MenuActivityLookup* lookup_ = nullptr;
    std::unique_ptr<XoChangeController> changeController_;
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
    std::u16string title_ = menu_texts::kMenu;
    std::optional<PatternColor> background_;
    bool loaded_ = false;

    std::shared_ptr<OverlayProgressBar> pView_;
    std::optional<SyncMessageLabel> syncMessage_;
    std::shared_ptr<int> syncToken_;  // the message now shown; its fade timers hold it weakly
    bool onSync_ = false;
    platform::ScopedObserver syncCompletedObserver_, initChargeObserver_, dailyErrorObserver_, progressObserver_;

    bool fromActivities_ = false;
    bool fromAlertDetail_ = false;
    bool fromTaskDetail_ = false;
    bool actvtToPdV_ = false;
    std::optional<MenuActivity> actActvSelected_;
    std::optional<MenuActivity> cloActvSelected_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
