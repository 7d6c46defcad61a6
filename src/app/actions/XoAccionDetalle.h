// XoAccionDetalle: one commercial action, a first row with the action's header tables (XoCabeceraAccion) and a
// second row with the group menu (XoAgrupAccion) that opens the brands and formats, the activation states, the
// comments or the online page. Four ways in, told apart by the flags:
//   empty detail pane    plain creation             esDetalle no   delegado: the list   back button hidden
//   detail pane          mostrarDetalleAccion()     esDetalle yes  delegado: the list   back button hidden
//   compact copy         mostrarPrincipalAccion()   esDetalle no   no delegado          back button shown
//   activation           navegacionDesdeActivacion() esDetalle yes no delegado, navegacionActivacion
// It answers the header's and the group screens' questions about the action; each read of the action, its
// children or the customizing catches the data layer's exception, logs it and goes on with an empty answer.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/XoAccionData.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "app/shell/SectionNavigation.h"
#include "platform/ui/Screen.h"

namespace app {

class XoCabeceraAccion;
class XoAgrupAccion;

// What the detail tells the actions list.
class XoAccionDetalleDelegate {
  public:
    virtual ~XoAccionDetalleDelegate() = default;
    // A group of the action shown in the detail pane opened.
    virtual void navegacionHaciaAgrupacion(ui::IndexPath path, const std::u16string& claveAccion) = 0;
};

class XoAgrupAccionDelegate {
  public:
    virtual ~XoAgrupAccionDelegate() = default;
    virtual void navegacionAIndex(ui::IndexPath path) = 0;
    virtual bool esDetalle() const = 0;
    virtual bool esAccionNueva() = 0;
    virtual void setEsDetalle(bool value) = 0;
    virtual void muestraDetalle() = 0;
};

// The group menu: "Comentario" and "Detalle Acción" for a new action, "Marca / Formato", "Estatus Activaciones"
// and "Comentario" for any other; one 40-point row per section.
class XoAgrupAccion : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoAgrupAccion";
    static constexpr double kRowHeight = 40;

    explicit XoAgrupAccion(std::weak_ptr<XoAgrupAccionDelegate> delegate);
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfSections() const override;
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    void tapRow(ui::IndexPath path) override;

    void seleccionada(std::optional<ui::IndexPath> path) { seleccionado_ = path; }
    const std::optional<ui::IndexPath>& seleccionado() const { return seleccionado_; }
    std::u16string titleOf(int section) const;

  private:
    std::weak_ptr<XoAgrupAccionDelegate> delegate_;
    std::optional<ui::IndexPath> seleccionado_;
};

class XoAccionDetalle : public ui::Screen,
                        public ui::TableSource,
                        public XoAgrupAccionDelegate,
                        public PdvCuadroDeMandoDelegate,
                        public MasterBackNavigation {
  public:
    static constexpr char16_t kClassName[] = u"XoAccionDetalle";
    static constexpr double kHeaderHeight = 80;
    static constexpr double kEmptyFirstRow = 280;
    static constexpr double kGroupRow = 275;
    static constexpr double kNewFirstRow = 450;
    static constexpr double kOldFirstRow = 720;
    static constexpr double kExtraRow = 50;
    // The online page of the actions (the web container's request type).
    static constexpr int kWebTipoAcciones = 4;
    static constexpr char kOnlinePath[] = "/kolvaetweb/ldap/Ldap_servlet";

    explicit XoAccionDetalle(std::shared_ptr<ActionData> data = ActionData::current());
    ~XoAccionDetalle() override;

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return claveAccion_.value_or(u""); }
    std::u16string title() const override;
    const ui::TableSource* tableSource() const override { return this; }
    void viewWillAppear() override;
    void viewWillDisappear() override;

    // The table: one section of two rows.
    int numberOfRows(int) const override { return 2; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    double headerHeight() const;
    double firstRowHeight() const;

    // The ways in.
    void setDelegado(XoAccionDetalleDelegate* d) { delegado_ = d; }
    XoAccionDetalleDelegate* delegado() const { return delegado_; }
    void mostrarDetalleAccion(const std::u16string& key);
    void mostrarPrincipalAccion(const std::u16string& key);
    void navegacionDesdeActivacion(const std::u16string& key);
    void marcarAgrupacion(std::optional<ui::IndexPath> path);
    const std::optional<std::u16string>& obtenerClaveAccion() const { return claveAccion_; }
    bool navegacionActivaciones() const { return navegacionActivacion_; }
    bool backButtonHidden() const { return backButtonHidden_; }
    bool mostrandoDetalle() const { return mostrandoDetalle_; }
    // The tables of the two rows, made with the table (null without a key).
    const std::shared_ptr<XoCabeceraAccion>& cabeceraTabla() const { return cabecera_; }
    const std::shared_ptr<XoAgrupAccion>& agrupacion() const { return agrupacion_; }

    // Answers about the action.
    std::optional<ActionRow> cabecera();
    std::optional<std::vector<std::u16string>> canalHoreca();
    std::optional<std::vector<std::u16string>> provincias();
    std::optional<std::vector<std::u16string>> frentes();
    std::optional<std::vector<ActionProduct>> listaMarcas();
    std::vector<ActionActivation> activaciones();
    std::u16string comentarioConTextID(const std::u16string& textId);
    bool tieneMaterial();
    std::optional<ActionQuota> cupo();
    std::u16string obtenerDescripcionParaEstado(const std::optional<std::u16string>& code);
    std::u16string obtenerDescripcionParaTipo(const std::optional<std::u16string>& code);
    std::u16string obtenerDescripcionParaObjectivo(const std::optional<std::u16string>& code);
    std::u16string obtenerDescripcionParaDetalleTipo(const std::optional<std::u16string>& code);
    std::optional<std::u16string> textoCanal(const std::u16string& code);
    std::optional<std::u16string> textoFrente(const std::u16string& code);
    const std::shared_ptr<ActionData>& data() const { return data_; }

    // XoAgrupAccionDelegate.
    void navegacionAIndex(ui::IndexPath path) override;
    bool esDetalle() const override { return esDetalle_; }
    bool esAccionNueva() override;
    void setEsDetalle(bool value) override { esDetalle_ = value; }
    void muestraDetalle() override;

    // The group screen of a section (null for none), as every way in opens it.
    ui::ScreenPtr pantallaDeGrupo(int section);
    // The online page's address: the back end of the session and the page's path.
    static std::string obtenerURLPeticion();

    // Going back.
    void navegacionAtrasDetalle();
    void navegacionDelMaestro() override;

    // PdvCuadroDeMandoDelegate: the action detail opens no dashboard, and a dashboard's links lead to no section of
    // it, so every one of them leaves it as it is.
    void cancelarCuadroMando() override {}
    void metodoDelegadoAAEE() override {}
    void metodoDelegadoCommTerms() override {}
    void metodoDelegadoCommTermsMain() override {}
    void metodoDelegadoActividades() override {}
    void metodoDelegadoInfGeneral() override {}
    void metodoDelegadoDistribuidor() override {}
    void metodoDelegadoInformacionVentas() override {}
    void metodoDelegadoInstalacionesBarril() override {}
    void metodoDelegadoInstalaciones() override {}
    void metodoDelegadoCondiciones() override {}
    void metodoDelegadoDistribuidorMarca() override {}

  private:
    void reload();
    std::u16string describe(std::optional<std::vector<ActionCodeText>>& cache,
                            std::vector<ActionCodeText> (ActionData::*read)(), const char16_t* failure,
                            const std::optional<std::u16string>& code);

    std::shared_ptr<ActionData> data_;
    XoAccionDetalleDelegate* delegado_ = nullptr;
    std::optional<std::u16string> claveAccion_;
    std::optional<ui::IndexPath> agrupacionMarcada_;
    bool esDetalle_ = false;
    bool compacta_ = false;  // the compact copy in the menu pane
    bool navegacionActivacion_ = false;
    bool mostrandoDetalle_ = false;
    bool backButtonHidden_ = true;
    std::optional<std::vector<ActionCodeText>> datosEstatus_, datosTipo_, datosObjetivo_, datosDetalleTipo_;
    std::shared_ptr<XoCabeceraAccion> cabecera_;
    std::shared_ptr<XoAgrupAccion> agrupacion_;
};

}  // namespace app
