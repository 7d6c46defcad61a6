/*
 * Shows the profit and loss account of a distributor or a point of sale as two tables, one for the
 * month and one accumulated. The distributor_ flag picks the kinds of table, the class name, the
 * links and what happens on disappearing. Each appearance drops both tables; the first reading
 * then finds their months, creates both and fills the one selected. After that, changing segment
 * reads only the rows of the other table, for the month it already has. The drawing methods pass
 * through shownTable(), which is null until that first reading has finished.
 */
#include "app/dashboards/ProfitLossDashboards.h"

#include "app/dashboards/DashboardData.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/Texts.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"

namespace app {

namespace texts = dashboard_texts;

namespace {

constexpr double kProfitLinksY = 670;
// Five buttons 10 points apart: "Datos Logísticos" is 202 wide.
constexpr double kProfitLinksWidth = 902;

}  // namespace

ProfitLossDashboard::ProfitLossDashboard(bool distributor, std::u16string key)
    : distributor_(distributor), key_(std::move(key)) {}

std::u16string ProfitLossDashboard::className() const {
    return distributor_ ? kDistributorClassName : kPointOfSaleClassName;
}

// One C++ class serves both screens, so it is registered under two names, and className() returns
// the one matching the flag.
void ProfitLossDashboard::registerClasses() {
    ui::ScreenClasses::registerClass(kDistributorClassName, u"UIViewController");
    ui::ScreenClasses::registerClass(kPointOfSaleClassName, u"UIViewController");
}

void ProfitLossDashboard::viewDidAppear() {
    // The tables' months are read with the first table's rows, behind the overlay.
    month_.reset();
    // With both tables gone, readShownTable finds no month and so looks the months up again.
    // Calling it before the resets would reuse the old months.
    year_.reset();
    setSegment(0);
    readShownTable();
}

// Reads the rows for the selected segment. With a table in place, its month is used again; with
// none, the latest months of both kinds are looked up, so the table not shown is ready for a later
// change of segment.
void ProfitLossDashboard::readShownTable() {
    const auto monthKind = distributor_ ? ProfitLossKind::distributorMonth : ProfitLossKind::pointOfSaleMonth;
    const auto yearKind = distributor_ ? ProfitLossKind::distributorYear : ProfitLossKind::pointOfSaleYear;
    const bool yearShown = selectedSegment() == 1;
    const auto kind = yearShown ? yearKind : monthKind;
    std::optional<std::u16string> shownMonth;
    if (const auto* table = shownTable())
        shownMonth = table->codigmes();
    // Copies are taken because the first function runs apart from the screen and must not read its
    // members.
    const auto key = key_;
    const bool distributor = distributor_;
    // Taken once, so the rows read and the table made for them fall back to the same month even if
    // the month changes during the reading.
    const auto current = todayCode(u"yyyyMM");
    startReading<Reading>(
        [kind, monthKind, yearKind, yearShown, shownMonth, key, distributor, current] {
            auto data = DashboardData::current();
            Reading r;
            auto month = shownMonth;
            if (!month) {
                r.months = {data->latestProfitLossMonth(monthKind, key), data->latestProfitLossMonth(yearKind, key)};
                // Example: if the latest monthly data is 202403 but no accumulated month is found,
                // the month segment reads 202403 and the accumulated one reads the current month.
                month = (yearShown ? r.months->second : r.months->first).value_or(current);
            }
            const auto name = distributor ? data->resellerName(key) : data->pointOfSaleName(key, true);
            r.title = name ? platform::format(texts::kCuentaResultadosFmt, *name)
                           : std::u16string(texts::kCuentaResultados);
            r.rows = data->profitLossRows(kind, key, *month);
            return r;
        },
        [this, kind, monthKind, yearKind, current](Reading r) {
            // The tables have to exist before the loop below hands out the rows; on a first
            // reading both pointers are still null here.
            if (r.months)
                makeTables(monthKind, yearKind, r.months->first, r.months->second, current);
            setNavigationTitle(std::move(r.title));
            // The rows go to the table of the kind that was read, not to the one now selected,
            // since the segment may have changed in the meantime. The two kinds differ, so the
            // rows are moved at most once.
            for (auto* t : {month_.get(), year_.get()})
                if (t && t->kind() == kind)
                    t->setRows(std::move(r.rows));
            notifyChanged();
        });
}

void ProfitLossDashboard::makeTables(ProfitLossKind monthKind, ProfitLossKind yearKind,
                                     const std::optional<std::u16string>& month,
                                     const std::optional<std::u16string>& year, const std::u16string& current) {
    // Each table falls back to the current month on its own, so the two may show different months.
    codigmes_ = month.value_or(current);
    codigmesAccum_ = year.value_or(current);
    if (!distributor_ && !month)
        MBO_LOG(4, u"%@", codigmes_);
    if (!distributor_ && !year)
        MBO_LOG(4, u"%@", codigmesAccum_);
    month_ = std::make_unique<ProfitLossTable>(monthKind, key_, codigmes_);
    year_ = std::make_unique<ProfitLossTable>(yearKind, key_, codigmesAccum_);
}

void ProfitLossDashboard::viewDidDisappear() {
    // For a point of sale, leaving changes neither the menu status nor the controller list.
    if (!distributor_)
        return;
    // The delegate is told of a cancelled dashboard only when no link that opens another dashboard
    // was tapped; tapLink records such a tap in aCM_.
    if (!aCM_ && delegate_)
        delegate_->cancelarCuadroMando();
    XoSettingController::removeLastController();
    MenuNavigation::setStatus(MenuNavStatus::noMando);
}

// The result is null before the first reading ends, so each caller tests it and then draws nothing
// or reports 0 rows.
const ProfitLossTable* ProfitLossDashboard::shownTable() const {
    return selectedSegment() == 1 ? year_.get() : month_.get();
}

ui::DisplayList ProfitLossDashboard::frameDrawing() const {
    const auto* table = shownTable();
    return table ? table->drawFrame() : ui::DisplayList();
}

int ProfitLossDashboard::numberOfRows() const {
    const auto* table = shownTable();
    return table ? table->numberOfRows() : 0;
}

ui::DisplayList ProfitLossDashboard::rowDrawing(int row) const {
    const auto* table = shownTable();
    return table ? table->drawRow(row) : ui::DisplayList();
}

std::vector<LinkButton> ProfitLossDashboard::links() const {
    if (!distributor_)
        return {};
    // Each offset is the previous one plus that button's width plus 10: 0 + 202 + 10 = 212, then
    // 382, 552 and 742. The last button ends at 742 + 160 = 902, which is kProfitLinksWidth, so a
    // change to one width shifts all that follows.
    return layoutLinksBar(kViewWidth, kProfitLinksWidth, kProfitLinksY,
                          {{0, {202, 50}, kDatosLogis, u"B_Datos_Logisticos.png", u"B_Datos_Logisticos_Upon.png"},
                           {212, {160, 51}, kActivities, u"B_Actividades.png", u"B_Actividades_Upon.png"},
                           {382, {160, 51}, kCuentaResultado, u"B_Cuenta_de_Resultado.png",
                            u"B_Cuenta_de_Resultado_Upon.png"},
                           {552, {180, 51}, kInformeVenta, u"B_Informe_Venta_Dist.png",
                            u"B_Informe_Venta_Dist_Upon.png"},
                           {742, {160, 51}, kComment, u"B_Comentario.png", u"B_Comentario_Upon.png"}});
}

std::vector<std::u16string> ProfitLossDashboard::segmentTitles() const {
    // The order fixes the segment numbers: 1 must remain the accumulated table, as shownTable and
    // readShownTable test for it.
    return {u"Mes", texts::kAcumulado};
}

void ProfitLossDashboard::changeView(int segment) {
    if (!distributor_)
        MBO_LOG(4, u"%d", segment);
    // Only a real change between 0 and 1 goes on; tapping the selected segment again starts no
    // reading.
    if ((segment == 1 && selectedSegment() == 0) || (segment == 0 && selectedSegment() == 1)) {
        // The segment is set first because readShownTable picks the kind of table from it. The
        // notification comes before the reading, so the other table can appear at once with the
        // rows it already holds.
        setSegment(segment);
        notifyChanged();
        readShownTable();
    }
}

// Does nothing for a point of sale or an unknown tag.
void ProfitLossDashboard::tapLink(int tag) {
    using Link = LinkCall<CuadroDeMandoDISTDelegate>;
    static constexpr Link kLinks[] = {{kDatosLogis, &CuadroDeMandoDISTDelegate::distDatosLogis},
                                      {kActivities, &CuadroDeMandoDISTDelegate::distActiv},
                                      {kCuentaResultado, &CuadroDeMandoDISTDelegate::distCR, true},
                                      {kInformeVenta, &CuadroDeMandoDISTDelegate::distIC, true},
                                      {kComment, &CuadroDeMandoDISTDelegate::distComment}};
    const Link* link = distributor_ ? linkCallForTag(kLinks, tag) : nullptr;
    if (!link)
        return;
    // Set before the dismissal, because viewDidDisappear reads it. The "or" keeps an earlier true
    // value.
    aCM_ = aCM_ || link->opensDashboard;
    dismissThenCall(delegateDist_, link->method);
}

void ProfitLossDashboard::closeModal() {
    // Holds the screen alive until the method ends, should the dismissal release its last other
    // owner.
    auto keep = shared_from_this();
    dismissSelf();
}

void ProfitLossDashboard::llamarAlDelegadoInfGeneral() {
    auto keep = shared_from_this();
    // The delegate is copied first and called after the dismissal, so the call does not depend on
    // what dismissing does to the member. Without a delegate the screen only closes.
    auto* d = delegate_;
    dismissSelf();
    if (d)
        d->metodoDelegadoInfGeneral();
}

void ProfitLossDashboard::llamarAlDelegadoAgrupacionMarca() {
    auto keep = shared_from_this();
    auto* d = delegate_;
    dismissSelf();
    if (d)
        d->metodoDelegadoDistribuidorMarca();
}

}  // namespace app
