/*
 * Shows the agreements of one point of sale as a row of cards under a header. Each appearance, and
 * each tap on the screen's own link, runs metodoDelegadoAAEE, which collects agreements and header
 * data into a Reading away from the main thread. searchFinished then moves that result into the
 * members, builds the cards and works out the overall light. The other links dismiss the screen
 * and hand over to the delegate.
 */
#include "app/dashboards/PDVAAEEViewController.h"

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/PDVAAEERules.h"
#include "app/dashboards/XoCTRules.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "app/shell/AppContext.h"
#include "app/shell/BuildVariant.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/core/Format.h"
#include "platform/ui/Alert.h"

namespace app {

namespace {

// A missing type matches no name.
bool cardIsType(const Agreement& a, std::u16string_view type) {
    return a.tipo && *a.tipo == type;
}

// A missing number gives an empty text, so it can be told apart from a real 0.
std::u16string cardInteger(const std::optional<std::int64_t>& value) {
    return value ? platform::format(u"%lld", static_cast<long long>(*value)) : u"";
}

}  // namespace

std::vector<std::u16string> PDVAAEEHeaderView::dataValues() const {
    // The order has to follow kDataTitles, where the town comes before the distributor, although
    // the struct declares reseller before city.
    return {data ? data->key : u"", city, reseller, horeca, frente};
}

// Both lights are worked out once, for the day passed in, and read from aaee_ because the
// parameter has already been moved from. A card kept past midnight holds its old lights until the
// next reading builds new cards.
PDVAAEEDataView::PDVAAEEDataView(Agreement a, platform::Date today) : aaee_(std::move(a)) {
    amountLight_ = aaee::cardAmountLight(aaee_, today);
    profitabilityLight_ = aaee::cardProfitabilityLight(aaee_, today);
}

bool PDVAAEEDataView::showsProfitabilityLight() const {
    return AppContext::current().variant.companyMode != variant::kVoq;
}

bool PDVAAEEDataView::showsDetailsButton() const {
    if (AppContext::current().variant.companyMode != variant::kVoq)
        return false;
    // An agreement without a type gets the button too, since it equals none of the three.
    return !cardIsType(aaee_, u"YFPE") && !cardIsType(aaee_, u"YPRA") && !cardIsType(aaee_, u"ZPEX");
}

std::vector<AAEERow> PDVAAEEDataView::financialData() const {
    const auto& a = aaee_;
    using aaee_text::twoDecimals;
    return {{u"Nº Acuerdo", leadingInteger(a.codAcuer), {}},
            {u"Fecha Inicio", ct::formatDay(a.fechaIni), {}},
            {u"Fecha Fin", ct::formatDay(a.fechaFin), {}},
            {u"Nº Meses", cardInteger(a.numMeses), {}},
            {u"Tipo", a.tipo.value_or(u""), {}},
            {u"Importe Acuerdo", twoDecimals(a.impAcuer), {}},
            {u"Coste Teórico", twoDecimals(a.costeTeo), {}},
            {u"Litros Pactados", twoDecimals(a.litrPact), {}},
            {u"Cliente Especifico", a.cliEspec.value_or(u""), {}},
            {u"Marca", a.marca.value_or(u""), {}}};
}

std::vector<AAEERow> PDVAAEEDataView::currentSituation() const {
    const auto& a = aaee_;
    using aaee_text::twoDecimals;
    // The percent sign is added only when there is a value; otherwise a missing profitability
    // would show as a lone "%".
    return {{u"Consumo Acumulado", twoDecimals(a.consAcum), {}},
            {u"Importe Amortizado", twoDecimals(a.impAmort), {}},
            {u"Deuda Pendiente", twoDecimals(a.deudaPen), {}},
            {u"Importe Acumulado Provisionado", twoDecimals(a.impAcPro), {}},
            {u"Rentabilidad del acuerdo", a.rentabilidad ? twoDecimals(a.rentabilidad) + u"%" : u"", {}}};
}

PDVAAEEViewController::PDVAAEEViewController(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {
    setNavigationTitle(u"Acuerdos Especiales");
}

void PDVAAEEViewController::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void PDVAAEEViewController::viewDidAppear() {
    // The links table selects "Acuerdos Especiales", which reloads the agreements.
    metodoDelegadoAAEE();
}

void PDVAAEEViewController::viewWillDisappear() {
    dropReadings();
    MenuNavigation::setStatus(MenuNavStatus::noMando);
    XoSettingController::removeLastController();
}

void PDVAAEEViewController::metodoDelegadoAAEE() {
    const auto key = pdvKey_;
    // The first function runs on the reading thread and captures just a copy of the key, so it
    // touches no member of the screen. All changes to members wait for the second function.
    startReading<Reading>(
        [key] {
            auto store = XoCTStore::current();
            Reading r;
            r.acciones = store->agreements(key);
            r.header.data = store->pdvHead(key);
            // Without a head the title stays empty, which tells searchFinished to leave the
            // current one in place.
            if (r.header.data) {
                r.title = platform::format(u"Acuerdos especiales: %@", r.header.data->name);
                r.header.reseller = store->resellerName(key).value_or(u"");
                r.header.city = store->city(key).value_or(u"");
                r.header.horeca = store->horecaDesc(r.header.data->horecaCod).value_or(u"");
                r.header.frente = store->frontDesc(r.header.data->frenteCod).value_or(u"");
            }
            return r;
        },
        [this](Reading r) { searchFinished(std::move(r)); });
}

void PDVAAEEViewController::searchFinished(Reading r) {
    // One day serves the cards and the overall light, so they cannot disagree when midnight passes
    // during the work.
    const auto now = todayAsStoredDay();
    // The header that was read carries the default grey light. The light shown so far is put back
    // over it and replaced below only when there are agreements to judge.
    const auto light = header_.semaforo;
    header_ = std::move(r.header);
    header_.semaforo = light;
    if (!r.title.empty())
        setNavigationTitle(std::move(r.title));
    acciones_ = std::move(r.acciones);
    if (acciones_.empty()) {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({u"Información", u"Este PdV no tiene acuerdos especiales", {u"Aceptar"}, 0}, {});
    } else {
        // A reload would otherwise append a second set of cards behind the first.
        cards_.clear();
        for (std::size_t i = 0; i < acciones_.size(); ++i) {
            // Cards are 340 wide at a pitch of 348, which leaves 8 points between them. The third
            // card (i = 2) starts at 696 and brings the content width to 1044.
            cards_.push_back({{kCardPitch * static_cast<double>(i), 0, kCardWidth, kCardHeight},
                              std::make_shared<PDVAAEEDataView>(acciones_[i], now)});
            contentSize_ = {kCardPitch * static_cast<double>(i + 1), kCardHeight};
        }
        for (const auto& a : acciones_)
            MBO_LOG(4, u"%@", platform::format(u"%d", static_cast<int>(aaee::wholeNumber(a.impAcPro))));
        overallLight_ = aaee::cardsOverallLight(acciones_, now);
        header_.semaforo = aaee::lightImage(overallLight_);
    }
    setLoading(false);
    notifyChanged();
}

// `keep` holds the screen alive until the method returns, even if the dismissal drops its other
// owners. The delegate is called after the dismissal, so the next section opens once this screen
// has been told to go; without a delegate the screen just closes.
void PDVAAEEViewController::leaveThen(void (PdvCuadroDeMandoDelegate::*operation)()) {
    auto keep = shared_from_this();
    auto* d = delegate_;
    dismissSelf();
    if (d)
        (d->*operation)();
}

// Rows are positions in kLinkTitles. Row 2 reads the agreements again without leaving the screen,
// and a row found neither here nor in kLinks does nothing.
void PDVAAEEViewController::tapLink(int row) {
    static constexpr int kOwnRow = 2;  // the agreements themselves: this screen's own page
    static constexpr LinkCall<PdvCuadroDeMandoDelegate> kLinks[] = {
        {0, &PdvCuadroDeMandoDelegate::metodoDelegadoInfGeneral},
        {1, &PdvCuadroDeMandoDelegate::metodoDelegadoActividades},
        {3, &PdvCuadroDeMandoDelegate::metodoDelegadoInformacionVentas},
        {4, &PdvCuadroDeMandoDelegate::metodoDelegadoInstalacionesBarril}};
    if (row == kOwnRow)
        metodoDelegadoAAEE();
    else if (const auto* link = linkCallForTag(kLinks, row))
        leaveThen(link->method);
}

void PDVAAEEViewController::closeModal() {
    auto keep = shared_from_this();
    dismissSelf();
}

void PDVAAEEViewController::showDetails(int card) {
    // The index is checked against the cards built, and the button's rule is asked again below, so
    // a call for a card without the button presents nothing.
    if (card < 0 || card >= static_cast<int>(cards_.size()))
        return;
    const auto& view = cards_[static_cast<std::size_t>(card)].view;
    if (view->showsDetailsButton())
        presentAgreementDetails(*this, view->currentAAEE());
}

}  // namespace app
