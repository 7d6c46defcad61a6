/*
 * Builds the agreement screen of one point of sale, its detail sheet and the text of every cell. A
 * reading made by getAcciones, in the background when the screen appears or directly on a change
 * of segment, ends in searchFinished, which replaces the agreements and their page pairs. Each
 * page controller keeps its own copy of the agreement and asks XoCTStore for further data only
 * when its rows are requested. The overall light belongs to the live segment and outlasts a switch
 * to the historic one.
 */
#include "app/dashboards/PDVAAEEController.h"

#include <cmath>

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/PDVAAEERules.h"
#include "app/dashboards/PDVAAEEViewController.h"
#include "app/dashboards/XoCTRules.h"
#include "app/shell/AppContext.h"
#include "app/shell/XoSettingController.h"
#include "platform/core/Format.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

constexpr double kAgreementLinksWidth = 675;
constexpr double kAgreementLinksY = 700;

// Prefers the screen's own navigator and falls back to the context's. Either may be null, so
// callers test the result.
ui::Navigator* aaeeNavigatorOf(const ui::Screen& screen) {
    return screen.navigator() ? screen.navigator() : AppContext::current().navigator;
}

// An absent value gives an empty text, whereas a stored 0 gives "0".
std::u16string aaeeInteger(const std::optional<std::int64_t>& value) {
    return value ? platform::format(u"%lld", static_cast<long long>(*value)) : u"";
}

// An agreement without a type matches no type.
bool aaeeIsType(const Agreement& a, std::u16string_view type) {
    return a.tipo && *a.tipo == type;
}

}  // namespace

namespace aaee_text {

std::u16string oneDecimal(const CTDecimal& value) {
    return formatNumber(value, 1);
}

// Formats with two decimals, then drops a final 0: "12,50" becomes "12,5" and "12,00" becomes
// "12,0", while "12,35" stays. The comma test makes sure that the 0 is a second decimal; the size
// test comes first because the text may be too short to index.
std::u16string oneOrTwoDecimals(const CTDecimal& value) {
    auto text = formatNumber(value, 2);
    if (text.size() >= 3 && text[text.size() - 3] == u',' && text.back() == u'0')
        text.pop_back();
    return text;
}

std::u16string twoDecimals(const CTDecimal& value) {
    return formatNumber(value, 2);
}

// Writes the number with a point and without padding zeros: "1.50" gives "1.5" and "6.00" gives
// "6". Zeros are cut only when there is a point and no exponent; otherwise "100" or the exponent
// of "1.5E10" would lose digits. Absent and NaN values give an empty text.
std::u16string plainNumber(const CTDecimal& value) {
    if (!value || value->isNaN())
        return {};
    std::string text = value->toString();
    if (text.find('.') != std::string::npos && text.find('e') == std::string::npos &&
        text.find('E') == std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return std::u16string(text.begin(), text.end());
}

// One absent operand counts as 0, so 120.5 less an absent value shows "120,5". A float holds about
// seven significant digits, so 16777217 is taken as 16777216; doing the subtraction in another
// type can change the texts shown for large amounts.
std::u16string difference(const CTDecimal& a, const CTDecimal& b) {
    if (!a && !b)
        return {};
    const float x = a ? static_cast<float>(a->toDouble()) : 0.0f;
    const float y = b ? static_cast<float>(b->toDouble()) : 0.0f;
    return formatNumber(platform::Decimal::fromDouble(static_cast<double>(x - y)), 1);
}

}  // namespace aaee_text

// PDVAAEEDetails.

PDVAAEEDetails::PDVAAEEDetails(std::optional<Agreement> cabecera, std::vector<AgreementCondition> lines)
    : cabecera_(std::move(cabecera)), lines_(std::move(lines)) {}

// Without a header agreement the titles and the agreement label keep their defaults, but the
// validity label is still written, from two absent days.
void PDVAAEEDetails::viewDidLoad() {
    if (cabecera_) {
        title_ = platform::format(u"Condiciones del Acuerdo: %@", cabecera_->codAcuer);
        titleTop_ = u"Acción Especial";
        lbAcuerdo_ = cabecera_->codAcuer;
    }
    lbFechasValidez_ = platform::format(u"%@ - %@", ct::formatDay(cabecera_ ? cabecera_->fechaIni : CTDate()),
                                        ct::formatDay(cabecera_ ? cabecera_->fechaFin : CTDate()));
    notifyChanged();
}

std::vector<std::u16string> PDVAAEEDetails::headerTexts() {
    return {u"Código", u"Descripción", u"Importe", u"Por", u"UM"};
}

// The cells follow the order of headerTexts and kColumnShares; the three must change together. A
// row out of range gives no cells.
std::vector<std::u16string> PDVAAEEDetails::row(int row) const {
    if (row < 0 || row >= numberOfRows())
        return {};
    const auto& l = lines_[static_cast<std::size_t>(row)];
    return {l.codMat, l.desMat.value_or(u""),
            platform::format(u"%@ %@", aaee_text::twoDecimals(l.amount), l.unit.value_or(u"")),
            aaee_text::plainNumber(l.byValue), l.matUnit.value_or(u"")};
}

// Each column starts where the one before it ended. A width of 540 gives the starts 0, 162, 324,
// 432 and 486, and the last column, 54 wide, ends at 540.
std::vector<std::pair<double, double>> PDVAAEEDetails::columnFrames(double width) {
    std::vector<std::pair<double, double>> out;
    double x = 0;
    for (double share : kColumnShares) {
        out.emplace_back(x, width * share);
        x += width * share;
    }
    return out;
}

void PDVAAEEDetails::closeModal() {
    if (auto* nav = aaeeNavigatorOf(*this))
        nav->dismiss(shared_from_this());
}

// The conditions are read here, on the calling thread, and handed to the sheet, so the sheet shows
// them as they were when it was opened.
void presentAgreementDetails(ui::Screen& from, const Agreement& a) {
    auto lines = XoCTStore::current()->conditions(a.idPdv, a.codAcuer);
    if (auto* nav = aaeeNavigatorOf(from))
        nav->present(std::make_shared<PDVAAEEDetails>(a, std::move(lines)), ui::Presentation::formSheet({540, 620}));
}

// PDVAAEEHeaderController.

PDVAAEEHeaderController::PDVAAEEHeaderController(Agreement a, platform::Date today)
    : aaee_(std::move(a)), today_(today) {}

// Choosing the section already shown changes nothing, not even the last flip. The direction
// compares the new section with the old one, so it must be worked out before section_ is
// overwritten: from importes, rentabilidad gives 1 and generalInformation gives -1.
void PDVAAEEHeaderController::go(Section section) {
    if (section == section_)
        return;
    made_[static_cast<std::size_t>(section)] = true;
    lastFlip_ = static_cast<int>(section) > static_cast<int>(section_) ? 1 : -1;
    section_ = section;
}

int PDVAAEEHeaderController::tablesMade() const {
    return static_cast<int>(made_[0]) + static_cast<int>(made_[1]) + static_cast<int>(made_[2]);
}

std::u16string PDVAAEEHeaderController::sectionTitle(Section section) {
    switch (section) {
        case Section::generalInformation:
            return u"Información General";
        case Section::importes:
            return u"Importes";
        default:
            return u"Rentabilidad";
    }
}

// The first two sections come from the agreement alone. The profitability section also reads the
// store each time it is asked for, so repeated calls repeat that read.
std::vector<AAEERow> PDVAAEEHeaderController::rowsOf(Section section) const {
    const auto& a = aaee_;
    using aaee_text::oneDecimal;
    if (section == Section::generalInformation)
        return {{u"Nº de Acuerdo", a.codAcuer, {}},
                {u"Fecha de inicio", ct::formatDay(a.fechaIni), {}},
                {u"Fecha de Fin", ct::formatDay(a.fechaFin), {}},
                {u"Tipo de Acuerdo", a.tipo.value_or(u""), {}},
                {u"Plazos", aaeeInteger(a.numMeses), {}},
                {u"Coste Teórico", aaee_text::oneOrTwoDecimals(a.costeTeo), {}},
                {u"Cliente Específico", a.cliEspec.value_or(u""), {}},
                {u"PdV Titular del acuerdo", a.idPdvTit.value_or(u""), {}},
                {u"Estado del acuerdo", a.statAcuer.value_or(u""), {}}};
    const bool live = aaee::isLive(a);
    const bool inForce = aaee::isInForce(a, today_);
    if (section == Section::importes) {
        // This row keeps its place for every agreement, but its content depends on the type: a
        // difference of amortised amounts, a count of unpaid instalments for YPRA, or just the
        // title with an empty value.
        AAEERow byType{u"Importe no consumido", {}, {}};
        if (aaee::hasAmountLight(a)) {
            byType.value = aaee_text::difference(a.impAmort, a.impAmortTi);
            // The amount light needs an agreement that is both live and in force; the unpaid light
            // below needs only a live one.
            if (live && inForce)
                byType.light = aaee::lightImage(aaee::amountLevel(a.impAcPro));
        } else if (aaeeIsType(a, u"YPRA")) {
            byType.title = u"Cuotas impagadas";
            // An absent count is shown as 0, not as an empty value.
            byType.value = formatNumber(platform::Decimal(a.cuotasImpagadas.value_or(0)), 0);
            if (live)
                byType.light = aaee::lightImage(aaee::unpaidLight(a));
        }
        return {{u"Importe Acuerdo", oneDecimal(a.impAcuer), {}},
                {u"Importe Acumulado Amortizado", oneDecimal(a.impAmort), {}},
                {u"Importe Amortizado", oneDecimal(a.impAmortEf), {}},
                {u"Saldo según contrato", aaee_text::difference(a.impAcuer, a.impAmort), {}},
                byType,
                {u"Importe acumulado provisionado", oneDecimal(a.impAcPro), {}}};
    }
    AAEERow profit{u"Rentabilidad del acuerdo", oneDecimal(a.rentabilidad), {}};
    if (live && inForce && aaee::hasProfitabilityLight(a))
        profit.light = aaee::lightImage(aaee::profitabilityLevel(a.rentabilidad, -70));
    const auto last = aaee::lastAmortisation(XoCTStore::current()->profits(a.codAcuer));
    AAEERow amortisation{u"F. ult. amortización", ct::formatDay(last), {}};
    // Unlike the profitability light above, this one does not require the agreement to be in
    // force.
    if (live && aaee::hasLastAmortisationLight(a))
        amortisation.light = aaee::lightImage(aaee::lastAmortisationLight(last, today_));
    return {profit,
            {u"Litros pactados", oneDecimal(a.litrPact), {}},
            {u"Consumo acumulado", oneDecimal(a.consAcum), {}},
            {u"Litros pendientes", aaee_text::difference(a.litrPact, a.consAcum), {}},
            amortisation};
}

// PDVAAEEDataController.

PDVAAEEDataController::PDVAAEEDataController(Agreement a) : aaee_(std::move(a)) {}

// The index is stored unchecked; for one outside the three tabs, numberOfRows and rowHeight answer
// 0 and cell answers no lines.
void PDVAAEEDataController::segmentedControlIndexChanged(int index) {
    tab_ = index;
}

// Read on first use and kept for the life of the page. The optional tells "not read yet" from
// "read and empty", so an agreement without guarantees is not queried again. rentabilidad works
// the same way.
const std::vector<AgreementGuarantee>& PDVAAEEDataController::garantias() {
    if (!garantias_) {
        ++reads_;
        garantias_ = XoCTStore::current()->guarantees(aaee_.codAcuer);
    }
    return *garantias_;
}

const std::vector<AgreementProfit>& PDVAAEEDataController::rentabilidad() {
    if (!rentabilidad_) {
        ++reads_;
        rentabilidad_ = XoCTStore::current()->profits(aaee_.codAcuer);
    }
    return *rentabilidad_;
}

int PDVAAEEDataController::numberOfRows() {
    switch (tab_) {
        case 0:
            return static_cast<int>(garantias().size());
        case 1:
            return static_cast<int>(rentabilidad().size());
        case 2:
            // The associated points of sale are not kept: this count and each cell of the tab read
            // the store again. One count followed by three cells adds 4 to reads_.
            ++reads_;
            return static_cast<int>(XoCTStore::current()->associatedPdvs(aaee_.codAcuer).size());
        default:
            return 0;
    }
}

// The heights allow 30 per line that cell returns: 3 lines for guarantees, 6 for profitability and
// 2 for associated points of sale. Adding a line to a cell means changing its height too.
double PDVAAEEDataController::rowHeight() const {
    switch (tab_) {
        case 0:
            return 90;
        case 1:
            return 180;
        case 2:
            return 60;
        default:
            return 0;
    }
}

std::vector<AAEERow> PDVAAEEDataController::cell(int row) {
    // Negative rows must be turned away before the cast, which would make them huge unsigned
    // values.
    if (row < 0)
        return {};
    const auto at = static_cast<std::size_t>(row);
    using aaee_text::oneDecimal;
    if (tab_ == 0) {
        const auto& list = garantias();
        if (at >= list.size())
            return {};
        const auto& g = list[at];
        return {{u"Tipo de Garantía", g.tipo.value_or(u""), {}},
                {u"Importe de la Garantía", oneDecimal(g.impGuar), {}},
                {u"Fecha fin de la Garantía", ct::formatDay(g.fechaFin), {}}};
    }
    if (tab_ == 1) {
        const auto& list = rentabilidad();
        if (at >= list.size())
            return {};
        const auto& p = list[at];
        return {{u"Fecha", ct::formatDay(p.mes), {}},
                {u"Consumo", oneDecimal(p.consumo), {}},
                {u"Cnt. Amortizada(consumo)", oneDecimal(p.cantAmorCo), {}},
                {u"Cnt. Amortizada(efectivo)", oneDecimal(p.cantAmorEf), {}},
                {u"Cnt. Amortizada(tiempo)", oneDecimal(p.cantAmorTi), {}},
                {u"% desviación(tiempo)", oneDecimal(p.porDesvTi), {}}};
    }
    if (tab_ == 2) {
        ++reads_;
        const auto list = XoCTStore::current()->associatedPdvs(aaee_.codAcuer);
        // The list was read anew, so it may be shorter than when numberOfRows counted it.
        if (at >= list.size())
            return {};
        return {{u"Código", list[at].codPdv, {}}, {u"Nombre", list[at].nombre.value_or(u""), {}}};
    }
    return {};
}

// PDVAAEEController.

PDVAAEEController::PDVAAEEController(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {
    setNavigationTitle(u"Acuerdos Especiales");
}

void PDVAAEEController::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void PDVAAEEController::viewDidAppear() {
    metodoDelegadoAAEE();
}

void PDVAAEEController::viewWillDisappear() {
    dropReadings();
}

// Static, and given all it needs as arguments, so it can run on the reading thread without
// touching the screen. Segment 0 keeps the live agreements and any other value the historic ones.
PDVAAEEController::Reading PDVAAEEController::getAcciones(const std::u16string& key, int segment,
                                                          platform::Date today) {
    auto store = XoCTStore::current();
    Reading r;
    for (auto& a : store->agreements(key))
        if (segment == 0 ? aaee::listedAsLive(a) : aaee::listedAsHistoric(a))
            r.acciones.push_back(std::move(a));
    // "Históricos" leaves the bar's light as it was.
    if (segment == 0)
        r.light =
            aaee::overallLight(r.acciones, today, [&store](const std::u16string& cod) { return store->profits(cod); });
    return r;
}

void PDVAAEEController::metodoDelegadoAAEE() {
    const auto key = pdvKey_;
    const int segment = selectedSegment();
    const auto now = todayAsStoredDay();
    // The work captures copies of the key, the segment and the day; only the completion uses this.
    startReading<Reading>([key, segment, now] { return getAcciones(key, segment, now); },
                          [this](Reading r) { searchFinished(std::move(r)); });
}

void PDVAAEEController::changeView(int segment) {
    // Any value other than 1 selects the live segment. It is stored first because the reading and
    // the alert text in searchFinished both ask selectedSegment().
    setSegment(segment == 1 ? 1 : 0);
    // A change of segment reads on the main thread.
    dropReadings();
    searchFinished(getAcciones(pdvKey_, selectedSegment(), todayAsStoredDay()));
}

// Common end of both ways of reading. All pages are made anew, so each one starts again at its
// first section and first tab with nothing read. A reading without a light leaves the earlier
// light in place.
void PDVAAEEController::searchFinished(Reading r) {
    pages_.clear();
    acciones_ = std::move(r.acciones);
    if (r.light)
        light_ = r.light;
    const auto now = todayAsStoredDay();
    for (std::size_t i = 0; i < acciones_.size(); ++i) {
        // Each pair takes up 2 x 430 = 860 of the 927 pitch, leaving a gap of 67. For i = 1 the
        // header starts at 927 and the data page at 1357.
        const double x = kPagePitch * static_cast<double>(i);
        pages_.push_back({{x, 0, kPageWidth, kPageHeight},
                          {x + kPageWidth, 0, kPageWidth, kPageHeight},
                          std::make_shared<PDVAAEEHeaderController>(acciones_[i], now),
                          std::make_shared<PDVAAEEDataController>(acciones_[i])});
    }
    if (acciones_.empty()) {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({u"Información",
                          selectedSegment() == 0 ? u"Este PdV no tiene acuerdos especiales"
                                                 : u"Este PdV no tiene acuerdos especiales históricos",
                          {u"Aceptar"},
                          0},
                         {});
    }
    setLoading(false);
    notifyChanged();
}

// Two agreements give a width of 1854; with no agreements the width is 0.
ui::Size PDVAAEEController::contentSize() const {
    return {kPagePitch * static_cast<double>(acciones_.size()), kPageHeight};
}

// The number after each size is the tag that tapLink looks up in kLinks, so the two lists must
// agree. Each offset is the previous offset plus that button's width and 10, as in 212 + 143 + 10
// = 365.
std::vector<LinkButton> PDVAAEEController::links() const {
    return layoutLinksBar(
        kViewWidth, kAgreementLinksWidth, kAgreementLinksY,
        {{0, {202, 50}, 0, u"B_Informacion_General.png", u"B_Informacion_General_Upon.png"},
         {212, {143, 51}, 2, u"B_Actividades.png", u"B_Actividades_Upon.png"},
         {365, {160, 51}, 5, u"B_Informacion_Idb.png", u"B_Informacion_Idb_Upon.png"},
         {535, {160, 51}, 6, u"B_Informacion_Venta_Mensual.png", u"B_Informacion_Venta_Mensual_Upon.png"}});
}

// Closes this screen first and then runs the operation on the delegate. keep holds the screen
// alive while it is being dismissed, and the delegate is copied beforehand so that the call no
// longer depends on the screen's state. Without a delegate the screen just closes.
void PDVAAEEController::leaveThen(void (PdvCuadroDeMandoDelegate::*operation)()) {
    auto keep = shared_from_this();
    auto* d = delegate_;
    dismissSelf();
    if (d)
        (d->*operation)();
}

void PDVAAEEController::tapLink(int tag) {
    static constexpr LinkCall<PdvCuadroDeMandoDelegate> kLinks[] = {
        {0, &PdvCuadroDeMandoDelegate::metodoDelegadoInfGeneral},
        {2, &PdvCuadroDeMandoDelegate::metodoDelegadoActividades},
        {5, &PdvCuadroDeMandoDelegate::metodoDelegadoInstalaciones},
        {6, &PdvCuadroDeMandoDelegate::metodoDelegadoCondiciones}};
    // A tag that is not in the table does nothing and leaves the screen open.
    if (const auto* link = linkCallForTag(kLinks, tag))
        leaveThen(link->method);
}

void PDVAAEEController::closeModal() {
    auto keep = shared_from_this();
    dismissSelf();
}

// Pages and agreements share their index, so the page number picks the agreement directly; one out
// of range is ignored.
void PDVAAEEController::goDetalle(int page) {
    if (page < 0 || page >= static_cast<int>(acciones_.size()))
        return;
    presentAgreementDetails(*this, acciones_[static_cast<std::size_t>(page)]);
}

// The card dashboard is presented over this screen, which is not dismissed. It gets the same
// delegate, a plain pointer that this screen does not own.
void PDVAAEEController::openCardDashboard() {
    auto* nav = navigator() ? navigator() : AppContext::current().navigator;
    if (!nav)
        return;
    auto dashboard = std::make_shared<PDVAAEEViewController>(pdvKey_);
    dashboard->setCuadroDeMandoDelegate(delegate_);
    nav->present(dashboard, ui::Presentation::fullScreen());
}

}  // namespace app
