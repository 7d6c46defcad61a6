/*
 * Drives both sales dashboards from one class, with the period deciding the table kinds, the
 * titles and whether there are non-beer figures. Each appearance rebuilds the tables from the
 * lines already held, then a background reading chooses the codes and builds new lines, and its
 * completion stores them and refreshes the tables. Drawing, row count and links go through the
 * table that the selected segment picks, and are empty before the first appearance.
 */
#include "app/dashboards/SalesDashboards.h"

#include "app/dashboards/DashboardData.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/Texts.h"
#include "app/shell/AppContext.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"

namespace app {

namespace texts = dashboard_texts;

PDVInfoVentasViewController::PDVInfoVentasViewController(SalesPeriod period, std::u16string pdvKey)
    : period_(period), pdvKey_(std::move(pdvKey)) {}

PDVInfoVentasViewController::PDVInfoVentasViewController(SalesPeriod period, std::u16string pdvKey,
                                                         std::u16string codigMes)
    : PDVInfoVentasViewController(period, std::move(pdvKey)) {
    // Reaches the reading as a previous code, so it takes precedence over today's month when the
    // query finds none.
    codes_.beer.month = std::move(codigMes);
}

namespace {

// The codes come from the row itself and the source is always the daily one, so the result does
// not depend on what a dashboard is showing. When several rows match, the first is taken.
std::optional<SalesFigureRow> dailyAccum(const SalesFigureRow& row, SalesKind kind) {
    const auto source = DashboardData::current()->salesFigures(SalesPeriod::daily);
    SalesPeriodCodes codes;
    codes.month = row.codigMes;
    codes.day = row.codigDia;
    return chosenAccum(source->accumRows(row, kind, codes), false);
}

}  // namespace

std::optional<SalesFigureRow> PDVInfoVentasViewController::obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_D_DW(
    const SalesFigureRow& row) {
    return dailyAccum(row, SalesKind::beer);
}

std::optional<SalesFigureRow> PDVInfoVentasViewController::obtenerListaPDV_VTAS_ACCUM_AGNO_SKU_NOCERV_D_DW(
    const SalesFigureRow& row) {
    return dailyAccum(row, SalesKind::nonBeer);
}

std::u16string PDVInfoVentasViewController::className() const {
    return period_ == SalesPeriod::monthly ? kMonthlyClassName : kDailyClassName;
}

void PDVInfoVentasViewController::registerClasses() {
    ui::ScreenClasses::registerClass(kMonthlyClassName, u"UIViewController");
    ui::ScreenClasses::registerClass(kDailyClassName, u"UIViewController");
}

// The non-beer table, its reading and the segment titles all depend on this one test, which keeps
// them in step.
bool PDVInfoVentasViewController::withNonBeer() const {
    return period_ == SalesPeriod::daily || !AppContext::current().variant.isZolt();
}

void PDVInfoVentasViewController::viewDidAppear() {
    // Each appearance goes back to beer, even if non-beer was showing when the screen was left.
    setSegment(0);
    auto data = DashboardData::current();
    auto source = data->salesFigures(period_);
    // New tables, with the lines and the titles of the previous reading until the new one hands over.
    const bool monthly = period_ == SalesPeriod::monthly;
    beerTable_ = std::make_unique<SalesTable>(monthly ? SalesTableKind::monthlyBeer : SalesTableKind::dailyBeer,
                                              beerLines_);
    nonBeerTable_.reset();
    if (withNonBeer())
        nonBeerTable_ = std::make_unique<SalesTable>(
            monthly ? SalesTableKind::monthlyNonBeer : SalesTableKind::dailyNonBeer, nonBeerLines_);
    setTitles();
    // The reading runs on another thread, so it gets copies of everything it needs instead of
    // reaching members through this. Today's codes are also fixed here, once for both kinds.
    const auto key = pdvKey_;
    const auto previous = codes_;
    const bool nonBeer = withNonBeer();
    const auto period = period_;
    const auto todayMonth = todayCode(u"yyyyMM");
    const auto todayDay = todayCode(u"dd");
    // The period is chosen with the reading, under the overlay: its queries take a while on a large database.
    startReading<Reading>(
        [source, key, previous, nonBeer, period, todayMonth, todayDay] {
            Reading r;
            // The codes must be chosen before the lines are read, because both queries use them.
            // Each kind has its own: if monthly beer ends in 202405 and non-beer in 202403, each
            // list shows its own month.
            r.codes = chooseSalesCodes(*source, key, nonBeer, todayMonth, todayDay, previous);
            const auto name = source->pointOfSaleName(key);
            if (name)
                r.title = platform::format(period == SalesPeriod::monthly ? texts::kInfoVentasFmt
                                                                          : texts::kInfoSalidasFmt,
                                           *name);
            else
                r.title = texts::kInfoVentas;
            r.beer = readSalesLines(*source, key, SalesKind::beer, r.codes.beer);
            if (nonBeer)
                r.nonBeer = readSalesLines(*source, key, SalesKind::nonBeer, r.codes.nonBeer);
            return r;
        },
        [this](Reading r) {
            // Must be stored before setTitles() runs below: the monthly titles are taken from
            // these codes and would otherwise still show the previous month.
            codes_ = std::move(r.codes);
            setNavigationTitle(std::move(r.title));
            beerLines_ = std::move(r.beer);
            nonBeerLines_ = std::move(r.nonBeer);
            if (beerTable_)
                beerTable_->setArrayIV(beerLines_);
            if (nonBeerTable_)
                nonBeerTable_->setArrayIV(nonBeerLines_);
            setTitles();
            notifyChanged();
        });
}

// Needs beerTable_, which viewDidAppear() creates before either call. Monthly tables each get the
// month of their own kind; daily ones share a single reading of today's date, so their titles
// cannot differ if midnight passes between the two calls.
void PDVInfoVentasViewController::setTitles() {
    if (period_ == SalesPeriod::monthly) {
        beerTable_->setMonthCode(codes_.beer.month);
        if (nonBeerTable_)
            nonBeerTable_->setMonthCode(codes_.nonBeer.month);
    } else {
        const auto now = today();
        beerTable_->setToday(now);
        if (nonBeerTable_)
            nonBeerTable_->setToday(now);
    }
}

void PDVInfoVentasViewController::viewDidDisappear() {
    XoSettingController::removeLastController();
    MenuNavigation::setStatus(MenuNavStatus::noMando);
}

// Segment 1 without a non-beer table falls back to beer. The result is null only until the first
// appearance, which is why the callers test it.
const SalesTable* PDVInfoVentasViewController::shownTable() const {
    if (selectedSegment() == 1 && nonBeerTable_)
        return nonBeerTable_.get();
    return beerTable_.get();
}

ui::DisplayList PDVInfoVentasViewController::frameDrawing() const {
    const auto* table = shownTable();
    return table ? table->drawFrame(kViewWidth) : ui::DisplayList();
}

int PDVInfoVentasViewController::numberOfRows() const {
    const auto* table = shownTable();
    return table ? table->numberOfRows() : 0;
}

ui::DisplayList PDVInfoVentasViewController::rowDrawing(int row) const {
    const auto* table = shownTable();
    return table ? table->drawRow(row) : ui::DisplayList();
}

std::vector<LinkButton> PDVInfoVentasViewController::links() const {
    const auto* table = shownTable();
    if (!table)
        return {};
    auto buttons = table->linksBar(kViewWidth);
    // The table places its links from its own top, so they are moved down by the content origin: a
    // link at y 10 with an origin of 44 ends at 54.
    for (auto& b : buttons)
        b.frame = {b.frame.x(), b.frame.y() + contentOrigin(), b.frame.width(), b.frame.height()};
    return buttons;
}

std::vector<std::u16string> PDVInfoVentasViewController::segmentTitles() const {
    // The monthly dashboard of company mode "ZOLT" has no non-beer table, and its bar no right item.
    if (!withNonBeer())
        return {};
    // The order gives the segment numbers that changeView() and shownTable() compare: 0 beer, 1
    // non-beer.
    return {texts::kCerveza, texts::kNoCerveza};
}

// Only a real switch reaches the notification. A tap on the segment already shown, a number other
// than 0 or 1, or segment 1 without its table returns early.
void PDVInfoVentasViewController::changeView(int segment) {
    if (segment == 1 && selectedSegment() == 0 && nonBeerTable_) {
        setSegment(1);
    } else if (segment == 0 && selectedSegment() == 1) {
        setSegment(0);
    } else {
        return;
    }
    if (period_ == SalesPeriod::daily)
        MBO_LOG(4, u"%d", segment);
    notifyChanged();
}

void PDVInfoVentasViewController::tapLink(int tag) {
    if (const auto link = linkForTag(tag))
        follow(*link);
}

void PDVInfoVentasViewController::follow(DashboardLink link) {
    // Read before the dismissal, which comes first so that the section opens with this screen
    // already asked to close. Without a delegate the screen still closes and nothing opens.
    auto* delegate = delegate_;
    auto keep = shared_from_this();  // the container may drop its last reference while it opens the section
    dismissSelf();
    if (!delegate)
        return;
    switch (link) {
        case DashboardLink::infGeneral:
            delegate->metodoDelegadoInfGeneral();
            break;
        case DashboardLink::actividades:
            delegate->metodoDelegadoActividades();
            break;
        case DashboardLink::aaee:
            delegate->metodoDelegadoAAEE();
            break;
        case DashboardLink::condiciones:
            delegate->metodoDelegadoCondiciones();
            break;
        case DashboardLink::instalaciones:
            delegate->metodoDelegadoInstalaciones();
            break;
    }
}

void PDVInfoVentasViewController::closeModal() {
    auto keep = shared_from_this();
    // Only the monthly dashboard tells the container that it was cancelled, and it does so before
    // the dismissal. Leaving through follow() does not send this call.
    if (period_ == SalesPeriod::monthly && delegate_)
        delegate_->cancelarCuadroMando();
    dismissSelf();
}

}  // namespace app
