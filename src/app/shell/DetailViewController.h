// DetailViewController: the front page, root of the split view's right pane. It carries the title of the
// edition, the connection banner (XoStatusConnect), the statistics panel that a downward swipe (or drag) pulls
// down over the page and that hosts the status panel, and it tracks whether the messaging connection is up and
// whether a package synchronisation runs. It presents the manual synchronisation and support screens, runs the
// restart with data reset, opens the right pane's detail containers for the menu pane and opens business partners
// and activities named by the front-page lists through the menu pane.
//
// The screens it opens or hosts that live elsewhere (status panel, manual synchronisation, support, the detail
// containers, the menu pane) are reached through the factories and interfaces of DetailViewController::Services, so
// that each is wired where it is built and the front page's rules are tested over fakes.
//
// Threads: main thread, except reinicio() (the restart thread) and the status panel's count that the end of a
// synchronisation starts on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/BaseScreens.h"
#include "app/shell/XoColorSelector.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace platform {
class Timer;
}

namespace app {

class XoStatusConnect;
class DetailViewController;

// What the front page asks of the status panel that its statistics panel hosts.
class FrontPageStatusPanel {
  public:
    virtual ~FrontPageStatusPanel() = default;
    // The panel's table, shown inside the statistics panel.
    virtual ui::ScreenPtr view() = 0;
    // -1: unknown, so that the panel counts again when it is next shown.
    virtual void setOperacionesPendientes(std::int32_t count) = 0;
    // The counting body; the front page runs it on a thread of its own.
    virtual void getPendingObjects() = 0;
    virtual void sincronizacionCompletada(bool error) = 0;
    // The synchronisation button: the title it shows in its normal state, and enabling it.
    virtual std::u16string syncButtonTitle() const = 0;
    virtual void setSyncButtonEnabled(bool enabled) = 0;
};

// An activity found on the device: the generated entity (a ZYR_KOLVAACTVT_CLOSED when `closed`, else a
// ZYR_KOLVAACTVT_ACTIVE).
struct FrontPageActivity {
    platform::ObjectPtr entity;
    bool closed = false;
};

// What the front page asks of the menu pane (the first screen of the split view's left pane).
class FrontPageMenuPane {
  public:
    virtual ~FrontPageMenuPane() = default;
    virtual void setFromAlertDetail(bool value) = 0;
    virtual void navigateToInter(const std::u16string& number, const std::u16string& role) = 0;
    virtual void navigateToActivity(const FrontPageActivity& activity, bool fromActivities) = 0;
    virtual void showSyncMessage() = 0;
};

// The three lists of the front page (alerts, tasks, notices), built with their own screens.
class FrontPageTabs {
  public:
    virtual ~FrontPageTabs() = default;
    virtual void createLists(DetailViewController& page) = 0;
    virtual void updateAlertList() = 0;
    virtual void changeViewToAlert() = 0;
    virtual void recibidoTask() = 0;
    virtual void recibidoAviso() = 0;
    virtual void refrescoAlertasTerminado() = 0;
    // The tab bar with the current list, shown over the page's content (none: nothing shown).
    virtual ui::ScreenPtr view() { return nullptr; }
};

// The black cover over the split view while the restart runs.
class XoRestartCover : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoRestartCover";
    static constexpr char16_t kText[] = u"Reiniciando aplicación. Cuando finalice el proceso se cerrará la aplicación.";
    static constexpr ui::Rect kFrame{0, 0, 1024, 1024};
    static constexpr ui::Rect kLabel{0, 450, 1024, 40};
    static constexpr double kAlpha = 0.7;
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return kText; }
};

class DetailViewController : public XoDetailViewController {
  public:
    static constexpr char16_t kClassName[] = u"DetailViewController";

    // Titles.
    static constexpr char16_t kTitleZolt[] = u"KolvaEt";
    static constexpr char16_t kTitleVoq[] = u"VOQ+";
    static constexpr char16_t kLogoImage[] = u"Logo_Kolvaet_50px.png";
    static constexpr ui::Size kLogoSize{150, 35};
    static constexpr char16_t kBackTitle[] = u"Atrás";
    static constexpr char16_t kMenuButton[] = u"Menú";

    // Banner texts.
    static constexpr char16_t kSinConexion[] = u"Sin conexión, no tiene red 3G/Wifi";
    static constexpr char16_t kEstableciendo[] = u"Estableciendo conexión con el servidor";
    static constexpr char16_t kConectado[] = u"Conectado con servidor OnLine";
    static constexpr char16_t kUsuarioIncorrecto[] = u"Usuario/Contraseña incorrecto";
    static constexpr char16_t kAutenticado[] = u"Autenticado, realizando suscripción";
    static constexpr char16_t kDesconectado[] = u"Desconectado";
    static constexpr char16_t kIniciandoDiaria[] = u"Iniciando sincronización diaria";
    static constexpr char16_t kActualizar[] = u"Es necesario actualizar KolvaEt";
    static constexpr char16_t kConexionTimeout[] = u"Conexión Timeout";
    static constexpr char16_t kConexionEstablecida[] = u"Conexión establecida";
    static constexpr char16_t kSincronizar[] = u"Sincronizar";

    // Alerts of the lists.
    static constexpr char16_t kNoExisteInterlocutor[] = u"No existe datos para ese interlocutor comercial";
    static constexpr char16_t kNoExisteActividad[] = u"No existen datos para la actividad de la tarea";

    // Geometry.
    static constexpr ui::Rect kBannerFrame{90, 650, 520, 48};
    static constexpr double kPageWidth = 703;
    static constexpr std::int64_t kStatsTag = 75000005;
    static constexpr std::int64_t kLoadingOverlayTag = 707000;
    static constexpr double kStatsSeconds = 0.5;
    static constexpr double kStatsOpenHeight = 475;
    static constexpr double kChangeBackSeconds = 15.0;

    // Menu tags.
    static constexpr int kTagPdv = 9000;
    static constexpr int kTagAgenda = 9100;
    static constexpr int kTagDistributors = 9200;
    static constexpr int kTagActions = 9300;

    struct Services {
        // +[ZYRApplication connectionStatus]; the process's application object when empty.
        std::function<int()> connectionStatus;
        // The restart's middleware steps; the package databases and the application object when empty.
        std::function<void()> unsubscribeKolva;
        std::function<void()> unsubscribeCmkt;
        std::function<void(int seconds)> stopConnection;
        // The restart's wait (a real sleep when empty).
        std::function<void(double seconds)> sleep;
        // Runs a task on a background thread of its own (a detached thread when empty): the restart and the
        // status panel's count.
        std::function<void(std::function<void()>)> runInBackground;
        // The alerts, tasks and notices synchronisation started when the page disappears while connected
        // (XoSyncController::sincronizacionAAN when empty).
        std::function<void()> sincronizacionAAN;
        // The application delegate's services.
        std::function<void()> askForSync;
        std::function<void()> setClearBack;   // clearBack = YES
        std::function<void()> clearInitSync;  // initSync = NO
        // The split view's background and its loading overlay (a view of the menu pane).
        std::function<void(const PatternColor&)> setSplitViewBackground;
        std::function<void(const ui::ScreenPtr&)> addToSplitView;
        std::function<void(std::int64_t tag)> removeFromSplitView;

        // The hosted status panel (a placeholder without rows when empty).
        std::function<std::shared_ptr<FrontPageStatusPanel>(DetailViewController&)> makeStatusPanel;
        // The modal screens, delegate = the front page; nothing is presented while empty.
        std::function<ui::ScreenPtr(DetailViewController&)> makeSynchronizationScreen;
        std::function<ui::ScreenPtr(DetailViewController&)> makeSupportScreen;
        // The right pane's detail containers; each factory also makes the container's selected path nil. A menu
        // entry whose factory is empty does nothing.
        std::function<ui::ScreenPtr()> makePointOfSaleDetail;
        std::function<ui::ScreenPtr(const std::u16string& number)> makePointOfSaleDetailFor;
        std::function<ui::ScreenPtr(const std::optional<std::u16string>& distributorKey)> makeDistributorDetail;
        std::function<ui::ScreenPtr()> makeActionDetail;
        // The lists of the page (none when null).
        std::shared_ptr<FrontPageTabs> tabs;

        // Look-ups of the lists' business partners and activities (the generated classes when empty).
        std::function<bool(const std::u16string& number)> pdvHeadExists;
        std::function<bool(const std::u16string& number)> resellerExists;
        // The activity's entity, or null when the table has no row with that id.
        std::function<platform::ObjectPtr(const std::u16string& id)> findClosedActivity;
        std::function<platform::ObjectPtr(const std::u16string& id)> findActiveActivity;
    };

    // One container of the statistics panel (tag 75000005) as the page shows it.
    struct StatsContainer {
        std::int64_t tag = kStatsTag;
        ui::Rect startFrame;  // where its running animation starts
        ui::Rect frame;       // where it ends (or stands)
        bool contentsHidden = false;
        std::optional<ui::Rect> tableFrame;  // the status table, once the opening has ended
        int id = 0;
    };

    explicit DetailViewController(Services services = {});
    ~DetailViewController() override;
    DetailViewController(const DetailViewController&) = delete;
    DetailViewController& operator=(const DetailViewController&) = delete;

    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_.value_or(u""); }
    static void registerClass();

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;
    void swipe(ui::SwipeDirection direction) override;

    // Banner triggers.
    void showErrorInLogin();
    void showLogged();
    void showSuscribed();
    void showFailureOnConnect();
    void showInitDailySync();
    void versionIncompatible();
    void onConnectionTimeout();
    void onConnectSuccess();
    // Connection codes of the status panel: "C"/"N", "S", "SC"; any other leaves the banner as it is.
    void updateConnectionStatus(const std::u16string& code);

    // The status panel's questions.
    bool existeConexion() const { return conectado_; }
    bool estaSincronizando() const { return sincronizando_; }
    bool estaMostrando() const { return opened_; }
    void accionSalvame() {}
    void accionGrabar() {}
    void actualizarEstadoBotonSincronizacion() {}

    // Statistics panel.
    void showStats();
    void hideStats();
    bool inAnimation() const { return inAnimation_.load(); }
    const std::vector<StatsContainer>& statsContainers() const { return containers_; }
    const std::shared_ptr<FrontPageStatusPanel>& statusPanel() const { return tableViewController_; }

    // Synchronisation, support and restart.
    void realizarSincronizacion();
    void sincronizacionCompletada(bool error);
    void actualizarElementosPortada();
    void mostrarVentanaSoporte();
    void mostrarPantallaReinicio();
    void reiniciarAplicacion() { mostrarPantallaReinicio(); }
    // The restart's body: unsubscribe, stop the connection, clean Documents and the settings, then end the
    // process through AppLifecycle::terminate (which posts "EXITAPP" and flushes the defaults). Never returns
    // normally.
    [[noreturn]] void reinicio();

    // Start background.
    void changeBack();
    bool changed() const { return changed_.load(); }

    // Right-pane navigation for the menu pane.
    void pushViewController(int senderTag);
    void pushViewControllerAndDelegate() { openDistributorDetail(std::nullopt, true); }
    void pushViewControllerWithTag(int tag, const std::u16string& number);
    void navigateToActivityDetail(const ui::ScreenPtr& detail);
    void addSyncView(const ui::ScreenPtr& view);
    void removeSyncView();

    // Opening from the lists.
    void navigateToBP(const std::optional<std::u16string>& number, const std::optional<std::u16string>& role);
    void dNavigateToBP(const std::optional<std::u16string>& number, const std::optional<std::u16string>& role) {
        navigateToBP(number, role);
    }
    void dNavigateToACTVT(const std::optional<std::u16string>& activityId);

    // Split-view delegate: the menu pane hidden in a popover, or shown again.
    void willHideMasterPane();
    void willShowMasterPane();
    std::optional<std::u16string> rightButtonTitle() const { return rightButton_; }

    // The banner look the page chose last (the banner shows it once its fade has run).
    enum class BannerStyle { none, error, information, warning };
    BannerStyle bannerStyle() const { return bannerStyle_; }
    std::u16string bannerText() const;

    // What the page shows.
    const std::shared_ptr<XoStatusConnect>& statusConnect() const { return statusConnect_; }
    const std::optional<ui::ImageName>& titleImage() const { return titleImage_; }
    std::optional<ui::Color> navigationBarTint() const { return tint_; }
    const std::u16string& connectionLabel() const { return conexion_; }
    bool swipesInstalled() const { return swipes_; }
    // The menu pane, set by it whenever it is about to be shown (not owned).
    void setControlador(FrontPageMenuPane* pane) { controlador_ = pane; }
    FrontPageMenuPane* controlador() const { return controlador_; }
    const std::shared_ptr<FrontPageTabs>& tabs() const { return services_.tabs; }
    // How many times the page has appeared (the screenshot of the first appearance waits for it).
    int appearances() const { return appearances_; }
    // Called on each appearance, after the page has set itself up (the program's screenshot).
    void setAppearedObserver(std::function<void(DetailViewController&)> observer) { appeared_ = std::move(observer); }

  private:
    void setTitleForMode();
    void crearObservadores();
    void observe(std::u16string name, std::function<void()> handler);
    void observeConnection(bool suscribed);
    void notificacionConectado();
    void notificacionNoConectado();
    void enableSyncButtonIfNormal();
    void statsOpened(int id);
    void statsClosed();
    void openDistributorDetail(const std::optional<std::u16string>& key, bool animated);
    void pushDetail(const ui::ScreenPtr& screen, bool breadcrumb, bool animated);
    FrontPageMenuPane* menuPane() const;
    void alert(const std::u16string& message);
    int connectionStatus() const;
    void startCount();
    void banner(BannerStyle style, std::u16string text);

    Services services_;
    std::shared_ptr<XoStatusConnect> statusConnect_;
    std::shared_ptr<FrontPageStatusPanel> tableViewController_;
    std::optional<std::u16string> title_;
    std::optional<ui::ImageName> titleImage_;
    std::optional<ui::Color> tint_;
    std::optional<std::u16string> rightButton_;
    std::u16string conexion_;
    BannerStyle bannerStyle_ = BannerStyle::none;
    bool conectado_ = false;
    bool sincronizando_ = false;
    bool opened_ = false;
    bool alertCreated_ = false;
    bool loaded_ = false;
    bool swipes_ = false;
    std::atomic<bool> inAnimation_{false};
    std::atomic<bool> changed_{false};
    int counter_ = 0;
    int appearances_ = 0;
    int nextContainer_ = 0;
    std::vector<StatsContainer> containers_;
    std::shared_ptr<platform::Timer> chagenBackTrigger_;
    std::shared_ptr<platform::Timer> statsTimer_;
    FrontPageMenuPane* controlador_ = nullptr;
    std::vector<platform::ScopedObserver> observers_;
    platform::ScopedObserver connectSuccess_, connectFailure_;
    std::function<void(DetailViewController&)> appeared_;
};

}  // namespace app
