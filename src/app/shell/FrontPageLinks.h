// FrontPageLinks: the front page (DetailViewController) joined to the screens around it, each of which was built
// against a small interface of its own:
//   - the menu pane (RootViewController) reaches the page as its MenuFrontPage, and the page reaches the menu pane
//     as its FrontPageMenuPane (the page's controlador);
//   - the split view's surface (SplitViewSurface, shared with the menu pane) carries the page's background change
//     and the loading overlay the page removes after a synchronisation;
//   - the status panel (XoStatusControlView) is the page's FrontPageStatusPanel, and asks the page its questions
//     (XoStatusControllerConnectionUpdater);
//   - the manual synchronisation (XoSincronizacion) and support (XoSoporte) screens report to the page
//     (XoSincronizacionDelegado, XoSoporteDelegado);
//   - the action priority's download ("notificationgetprioridadesenaccionsuccess") redraws the menu pane, whose
//     star shows the priority's title: the download usually ends after the split view is up.
//
// The links hold the page and the menu pane weakly: a call after either has gone does nothing. Main thread, except
// the status panel's count (its own thread).
#pragma once

#include <memory>
#include <string>

#include "app/shell/DetailViewController.h"
#include "app/shell/MenuOverlays.h"
#include "app/shell/RootViewController.h"
#include "app/shell/XoSoporte.h"
#include "app/shell/XoStatusControlView.h"
#include "platform/notify/NotificationCenter.h"

namespace app {

// The status panel as the front page hosts it.
class FrontPageStatusPanelLink final : public FrontPageStatusPanel, public XoStatusControllerConnectionUpdater {
  public:
    explicit FrontPageStatusPanelLink(const std::shared_ptr<DetailViewController>& page);
    const std::shared_ptr<XoStatusControlView>& panel() const { return panel_; }

    // FrontPageStatusPanel. Each opening of the statistics panel asks for the view once, when the table is
    // installed: the panel's first reload follows on the main queue.
    ui::ScreenPtr view() override;
    void setOperacionesPendientes(std::int32_t count) override { panel_->setOperacionesPendientes(count); }
    void getPendingObjects() override { panel_->getPendingObjects(); }
    void sincronizacionCompletada(bool error) override { panel_->sincronizacionCompletada(error); }
    std::u16string syncButtonTitle() const override { return panel_->botonSincronizacion().title(); }
    void setSyncButtonEnabled(bool enabled) override;

    // XoStatusControllerConnectionUpdater: the page's answers.
    void updateConnectionStatus(const std::u16string& code) override;
    void mostrarPantallaReinicio() override;
    void accionSalvame() override;
    void accionGrabar() override;
    void mostrarVentanaSoporte() override;
    bool existeConexion() override;
    bool estaSincronizando() override;
    void realizarSincronizacion() override;
    bool estaMostrando() override;

  private:
    std::weak_ptr<DetailViewController> page_;
    std::shared_ptr<XoStatusControlView> panel_;
};

class FrontPageLinks final : public MenuFrontPage,
                             public FrontPageMenuPane,
                             public XoSincronizacionDelegado,
                             public XoSoporteDelegado {
  public:
    explicit FrontPageLinks(std::shared_ptr<SplitViewSurface> surface) : surface_(std::move(surface)) {}

    // Fills the page's services that these links answer (status panel, the two sheets, the split view's
    // background and overlay). Before the page is made.
    void fillServices(DetailViewController::Services& services);
    // Joins the page and the menu pane: the menu pane's front page and the page's controlador are these links.
    // From then on a downloaded action priority redraws the menu pane.
    void connect(const std::shared_ptr<DetailViewController>& page, const std::shared_ptr<RootViewController>& menu);

    const std::shared_ptr<SplitViewSurface>& surface() const { return surface_; }

    // MenuFrontPage.
    bool changed() const override;
    void changeBack() override;
    void pushViewController(int tag) override;
    void pushViewControllerAndDelegate() override;
    void pushViewControllerWithTag(int tag, const std::u16string& bpNumber) override;
    void navigateToActivityDetail(ui::ScreenPtr detail) override;
    void addSyncView(std::shared_ptr<LoadingOverlay> overlay) override;
    void removeSyncView() override;
    void setControlador(RootViewController* menu) override;
    void showConnectedBanner() override;
    void realizarSincronizacion() override;

    // FrontPageMenuPane.
    void setFromAlertDetail(bool value) override;
    void navigateToInter(const std::u16string& number, const std::u16string& role) override;
    void navigateToActivity(const FrontPageActivity& activity, bool fromActivities) override;
    void showSyncMessage() override;

    // XoSincronizacionDelegado.
    void sincronizacionCompletada(bool error) override;
    void actualizarElementosPortada() override;
    void actualizarEstadoBotonSincronizacion() override;

    // XoSoporteDelegado.
    void reiniciarAplicacion() override;

    // The activity of a front-page list as the menu pane's navigation takes it (id and status of the generated
    // entity); nullopt for an entity of another class.
    static std::optional<MenuActivity> menuActivityOf(const FrontPageActivity& activity);

  private:
    std::shared_ptr<SplitViewSurface> surface_;
    std::weak_ptr<DetailViewController> page_;
    std::weak_ptr<RootViewController> menu_;
    platform::ScopedObserver priorityObserver_;
};

}  // namespace app
