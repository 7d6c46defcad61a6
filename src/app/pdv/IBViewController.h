// The installed-base dashboard of a point of sale ("Información IdB"), opened full screen from its detail
// container: four read-only tables (barrel installations, other assets, preventive and breakdown visits) read on a
// background thread behind loading overlays each time it appears; a links bar to other sections; and, for the role
// "GC", "Crear Orden IB" with the reasons popover (XoIBLinks) whose choice opens the back end's order form.
//   IBViewController  the screen (bar, links, loading, order button, reasons, web form);
//   IBView            its four tables;
//   XoIBLinks         the reasons offered for this point of sale.
//
// Threads: main thread, except the reading of the five lists (PdvInstalledBaseStore, one background thread per
// appearance), which hands them back to the main queue.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PVController.h"
#include "app/pdv/PdvSectionStore.h"
#include "platform/core/Date.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

struct IBHeadFacts {
    OptText name;           // NAME
    std::u16string frente;  // FRENTE_COD
};
struct IBInstallationRow {  // ZYR_KOLVAPDV_IB_DW
    OptText codBi, enfriador, colAcc, marca;
    OptText numColumnas;  // NUM_COLUMNAS as plain decimal text
};
struct IBAssetRow {  // ZYR_KOLVAPDV_ACTIVOS_DW
    std::u16string activo;
    OptText cantidad;  // CANTIDAD as plain decimal text
};
struct IBVisitRow {  // ZYR_KOLVAPDV_VISITAS_DW
    std::optional<platform::Date> fecha;
    OptText equipo, marca, resultado;
};
struct IBReasonRow {  // ZYR_KOLVAMOTIVOS_CUST
    std::u16string category, description, validacion;
};
struct IBFrontRow {  // ZYR_KOLVAFRENTES_CUST
    std::u16string category, frente;
};

// What the dashboard reads. Any thread may call it (the object layer orders its own work).
class PdvInstalledBaseStore {
  public:
    virtual ~PdvInstalledBaseStore() = default;
    virtual std::optional<IBHeadFacts> head(const std::u16string& key) = 0;
    virtual std::vector<IBInstallationRow> installations(const std::u16string& key) = 0;
    virtual std::vector<IBAssetRow> assets(const std::u16string& key) = 0;
    // Visits of one type ("PREV" or "AVLI").
    virtual std::vector<IBVisitRow> visits(const std::u16string& key, const std::u16string& type) = 0;
    virtual std::vector<IBReasonRow> reasons() = 0;
    virtual std::vector<IBFrontRow> fronts() = 0;
};
std::shared_ptr<PdvInstalledBaseStore> makeKolvaInstalledBaseStore();
std::shared_ptr<PdvInstalledBaseStore>& installedIBStore();
std::shared_ptr<PdvInstalledBaseStore> ibStoreOrKolva();

namespace ib {
inline constexpr char16_t kVisitPreventive[] = u"PREV";
inline constexpr char16_t kVisitBreakdown[] = u"AVLI";
// Newest first; a visit without a date last; one day's visits by equipment, then brand.
void sortVisits(std::vector<IBVisitRow>& visits);
// The reasons offered: VALIDACION_BI "1" with installed base, "2" without, and a front row for the reason and the
// point of sale's sales front; in stored order.
std::vector<IBReasonRow> offeredReasons(const std::vector<IBReasonRow>& reasons, const std::vector<IBFrontRow>& fronts,
                                        bool hasInstalledBase, const std::u16string& frente);
// The order form's address: the directory servlet on the back end's own address.
std::string orderFormUrl();
}  // namespace ib

class IBViewController;

// The reasons popover.
class XoIBLinks : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoIBLinks";
    static constexpr double kRowHeight = 60;
    explicit XoIBLinks(IBViewController* delegado) : delegado_(delegado) {}
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    void viewDidLoad() override;
    const std::vector<IBReasonRow>& listadoLinks() const { return links_; }
    // 320 wide, 61 points per reason, 60 without one.
    ui::Size contentSize() const;
    // The reason button of a row (the whole row is its button).
    void mostrarWeb(int row);
    void tapRow(ui::IndexPath path) override { mostrarWeb(path.row); }

    int numberOfRows(int) const override { return links_.empty() ? 1 : static_cast<int>(links_.size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }

  private:
    IBViewController* delegado_;  // not owned: the dashboard, which owns this popover
    std::vector<IBReasonRow> links_;
    bool computed_ = false;
};

// The four tables' contents.
class IBView {
  public:
    enum Table { kIB = 0, kOA = 1, kHVP = 2, kHVA = 3 };
    struct TableLayout {
        std::u16string title;
        double titleY = 0, headerY = 0;
        ui::Rect frame;
        std::vector<std::u16string> headers;
        std::vector<double> widths;
    };
    static const TableLayout& layout(int table);
    static constexpr double kRowHeight = 24;

    int rows(int table) const;
    // The cell texts of a row: trimmed strings, plain numbers, "dd/MM/yyyy" dates (empty without a date).
    std::vector<std::u16string> texts(int table, int row) const;

    std::vector<IBInstallationRow> arrayIB;
    std::vector<IBAssetRow> arrayOA;
    std::vector<IBVisitRow> arrayHVP, arrayHVA;
};

class IBViewController : public ui::Screen, public PdvDashboardScreen {
  public:
    static constexpr char16_t kClassName[] = u"IBViewController";
    static constexpr double kLinksWidth = 835;
    static constexpr double kLinksY = 690;

    explicit IBViewController(std::u16string key, std::shared_ptr<PdvInstalledBaseStore> store = nullptr);
    ~IBViewController() override;
    static void registerClass();
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }

    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;

    bool hasOrderButton() const { return orderButton_; }
    // The loading overlays shown until the lists arrive.
    bool loading() const { return loading_; }
    const IBView& vista() const { return vista_; }
    // The links bar's row start: (view width − 835) / 2, truncated.
    static double linksStart(double viewWidth);

    // LinksNavegacionDelegado
    std::optional<IBHeadFacts> cabeceraPDV();
    bool tieneBaseInstalada() const { return !vista_.arrayIB.empty(); }
    void mostrarFormularioConMotivo(const std::u16string& motivo);

    // Intents.
    void mostrarLinks();  // "Crear Orden IB"
    void closeModal();    // "Atrás", a pinch
    void pinch() override { closeModal(); }
    // The links bar (tags 0, 2, 3, 5, 6).
    void metodoDelegadoInfGeneral();
    void metodoDelegadoActividades();
    void metodoDelegadoAAEE();
    void metodoDelegadoInstalaciones();
    void metodoDelegadoCondiciones();

    PdvInstalledBaseStore& store() const { return *store_; }
    const std::shared_ptr<XoIBLinks>& pop() const { return pop_; }

  private:
    struct Loaded;
    void searchFinished(Loaded loaded);
    void leaveBy(void (PdvCuadroDeMandoDelegate::*link)());

    std::u16string pdvKey_;
    std::shared_ptr<PdvInstalledBaseStore> store_;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;  // not owned: the opening container
    std::u16string title_ = u"Información IdB";
    IBView vista_;
    bool orderButton_ = false;
    bool loading_ = false;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<XoIBLinks> pop_;
};

void registerInstalledBaseScreens(PdvDetailServices& services);

}  // namespace app
