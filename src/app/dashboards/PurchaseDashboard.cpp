#include "app/dashboards/PurchaseDashboard.h"

#include "app/dashboards/DashboardData.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/Texts.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/XoSettingController.h"
#include "platform/core/Format.h"

namespace app {

namespace texts = dashboard_texts;

namespace {

constexpr double kPurchaseLinksY = 670;
// Five buttons 10 points apart: "Datos Logísticos" is 202 wide.
constexpr double kPurchaseLinksWidth = 902;

}  // namespace

DISTAgrupacionMarcaViewController::DISTAgrupacionMarcaViewController(std::u16string coddistrib,
                                                                     std::optional<std::u16string> codigmes)
    : coddistrib_(std::move(coddistrib)), codigmes_(std::move(codigmes)) {}

void DISTAgrupacionMarcaViewController::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void DISTAgrupacionMarcaViewController::viewDidAppear() {
    if (navigationTitle().empty())
        setNavigationTitle(texts::kCuadroMandoDist);
    // The latest month is read on the reading's thread with the report's rows, behind the overlay.
    report_.reset();
    const auto key = coddistrib_;
    const auto given = codigmes_.value_or(todayCode(u"yyyyMM"));
    startReading<Reading>(
        [key, given] {
            auto data = DashboardData::current();
            Reading r;
            r.codigmes = data->latestPurchaseMonth(key).value_or(given);
            const auto name = data->resellerName(key);
            r.title = name ? platform::format(texts::kInformeCompraFmt, *name) : std::u16string(texts::kInformeCompra);
            r.month = data->purchaseMonthRows(key, r.codigmes);
            r.year = data->purchaseYearRows(key, r.codigmes);
            moveTotalLast(r.month);
            return r;
        },
        [this](Reading r) {
            codigmes_ = r.codigmes;
            report_ = std::make_unique<PurchaseReport>();
            report_->setMonthCode(r.codigmes);
            report_->setLists(std::move(r.month), std::move(r.year));
            setNavigationTitle(std::move(r.title));
            notifyChanged();
        });
}

void DISTAgrupacionMarcaViewController::viewDidDisappear() {
    if (!aCM_ && delegate_)
        delegate_->cancelarCuadroMando();
    XoSettingController::removeLastController();
    MenuNavigation::setStatus(MenuNavStatus::noMando);
}

ui::DisplayList DISTAgrupacionMarcaViewController::frameDrawing() const {
    return report_ ? report_->drawFrame() : ui::DisplayList();
}

ui::DisplayList DISTAgrupacionMarcaViewController::rowDrawing(int row) const {
    return report_ ? report_->drawRow(row) : ui::DisplayList();
}

std::vector<LinkButton> DISTAgrupacionMarcaViewController::links() const {
    return layoutLinksBar(kViewWidth, kPurchaseLinksWidth, kPurchaseLinksY,
                          {{0, {202, 50}, 0, u"B_Datos_Logisticos.png", u"B_Datos_Logisticos_Upon.png"},
                           {212, {160, 51}, 2, u"B_Actividades.png", u"B_Actividades_Upon.png"},
                           {382, {160, 51}, 3, u"B_Cuenta_de_Resultado.png", u"B_Cuenta_de_Resultado_Upon.png"},
                           {552, {180, 51}, 5, u"B_Informe_Venta_Dist.png", u"B_Informe_Venta_Dist_Upon.png"},
                           {742, {160, 51}, 6, u"B_Comentario.png", u"B_Comentario_Upon.png"}});
}

void DISTAgrupacionMarcaViewController::tapLink(int tag) {
    using Link = LinkCall<CuadroDeMandoDISTDelegate>;
    static constexpr Link kLinks[] = {{0, &CuadroDeMandoDISTDelegate::distDatosLogis},
                                      {2, &CuadroDeMandoDISTDelegate::distActiv},
                                      {3, &CuadroDeMandoDISTDelegate::distCR, true},
                                      {5, &CuadroDeMandoDISTDelegate::distIC, true},
                                      {6, &CuadroDeMandoDISTDelegate::distComment}};
    const Link* link = linkCallForTag(kLinks, tag);
    if (!link)
        return;
    aCM_ = aCM_ || link->opensDashboard;
    dismissThenCall(delegateDist_, link->method);
}

void DISTAgrupacionMarcaViewController::closeModal() {
    auto keep = shared_from_this();
    dismissSelf();
}

void DISTAgrupacionMarcaViewController::metodoDelegadoInstalaciones() {
    auto keep = shared_from_this();
    auto* d = delegate_;
    dismissSelf();
    if (d)
        d->metodoDelegadoInstalaciones();
}

}  // namespace app
