/*
 * Fills and draws the commercial-terms screen of a point of sale and handles the ways out of it.
 * viewDidLoad() makes the two tabs, which copy their rows from XoCTStore as they are built; row()
 * later turns one stored record into cell texts in the order of columns(). Sections are reached
 * through leaveThen(), which dismisses the screen and then calls the delegate, while the
 * thresholds sheet is presented over a screen that stays. XoCTUmbrales keeps its selected segment,
 * front label and rows in step and then notifies.
 */
#include "app/dashboards/XoCommTermsMain.h"

#include "app/dashboards/DashboardFormats.h"
#include "app/dashboards/MonthTitles.h"
#include "app/dashboards/PDVAAEERules.h"
#include "app/dashboards/XoCTRules.h"
#include "app/shell/AppContext.h"
#include "platform/core/Format.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TextLayout.h"

namespace app {

namespace {

// Shared by linksOrigin() and links(), so both place the bar from the same width. The last button
// ends at 705 + 160 = 865, inside it.
constexpr double kMainLinksWidth = 887;

// The screen's own navigator comes first, the application's is the fallback. The result can still
// be null, so callers test it.
ui::Navigator* ctNavigatorOf(const ui::Screen& screen) {
    return screen.navigator() ? screen.navigator() : AppContext::current().navigator;
}

// A missing number gives an empty cell, not a 0. The cast matches %lld where int64_t is not long
// long.
std::u16string ctInteger(const std::optional<std::int64_t>& value) {
    return value ? platform::format(u"%lld", static_cast<long long>(*value)) : u"";
}

}  // namespace

// XoCTMAAEE.

const std::vector<CTColumn>& XoCTMAAEE::columns() {
    // Each x is the sum of the widths before it, so a changed width moves the columns after it:
    // 895 + 110 = 1005, the width of kAAEEHeader. The order must match the texts in row().
    static const std::vector<CTColumn> c{
        {u"Nº Acuerdo", 0, 113},           {u"F. Inicio", 113, 113},   {u"F. Fin", 226, 113},
        {u"Tipo Acuerdo", 339, 110},       {u"Plazos", 449, 110},      {u"Coste Teórico", 559, 110},
        {u"Cliente Específico", 669, 113}, {u"PdV Titular", 782, 113}, {u"Estado", 895, 110}};
    return c;
}

// Filters once, so row numbers index the kept agreements and not the store's list. The body reads
// pdvKey_ because the parameter has already been moved from.
XoCTMAAEE::XoCTMAAEE(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {
    for (auto& a : XoCTStore::current()->agreements(pdvKey_))
        if (aaee::listedOnTermsTab(a))
            datos_.push_back(std::move(a));
}

std::vector<std::u16string> XoCTMAAEE::row(int row) const {
    // The test comes before the cast to size_t, which would turn a negative row into a huge index.
    // A bad row gives an empty vector, not nine blank texts.
    if (row < 0 || row >= numberOfRows())
        return {};
    const auto& a = datos_[static_cast<std::size_t>(row)];
    return {a.codAcuer,
            ct::formatDay(a.fechaIni),
            ct::formatDay(a.fechaFin),
            a.tipo.value_or(u""),
            ctInteger(a.numMeses),
            ct::oneDecimal(a.costeTeo),
            a.cliEspec.value_or(u""),
            a.idPdvTit.value_or(u""),
            a.statAcuer.value_or(u"")};
}

// XoCTMCoCo.

const std::vector<CTColumn>& XoCTMCoCo::columns() {
    // The last column ends at 800 + 205 = 1005, the width of kCoCoHeader. The order must match
    // row().
    static const std::vector<CTColumn> c{{u"Material", 0, 300}, {u"Descuento", 300, 110},
                                         {u"Tipo", 410, 110},   {u"Dentro/Fuera política", 520, 140},
                                         {u"Estado", 660, 140}, {u"Comentarios", 800, 205}};
    return c;
}

// The day is taken once, here: a screen left open past midnight keeps the lines chosen for the day
// it was loaded.
XoCTMCoCo::XoCTMCoCo(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {
    datos_ = XoCTStore::current()->activeLines(pdvKey_, todayAsStoredDay());
}

// Fills the "Dentro/Fuera política" column, from the discount and its threshold alone. The
// "Estado" column comes from ct::lineStateLong() instead.
std::u16string XoCTMCoCo::calculaEstado(const CTLine& line) {
    return ct::policyState(line.discount, line.threshold);
}

std::vector<std::u16string> XoCTMCoCo::row(int row) const {
    if (row < 0 || row >= numberOfRows())
        return {};
    const auto& l = datos_[static_cast<std::size_t>(row)];
    auto store = XoCTStore::current();
    // A line holds only ids, so the names are looked up at each call. An id the store does not
    // find leaves its cell blank and the row stays.
    const auto material = store->material(l.productId);
    const auto type = store->discountType(l.discountType);
    return {material ? material->productDesc : u"",
            ct::discountText(l.discount, l.discountUnit),
            type ? type->discountDesc : u"",
            calculaEstado(l),
            ct::lineStateLong(l),
            l.comments.value_or(u"")};
}

// XoCommTermsMain.

XoCommTermsMain::XoCommTermsMain(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {}

void XoCommTermsMain::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"UIViewController");
}

void XoCommTermsMain::viewDidLoad() {
    const auto head = XoCTStore::current()->pdvHead(pdvKey_);
    // Without a head record the title shows the key in place of the name.
    title_ = platform::format(u"Condiciones Comerciales para %@", head ? head->name : pdvKey_);
    // The tabs are made here and not in the constructor, so tableAAEE() and tableCoCo() return
    // null until the view loads. Notifying comes last, when title and tabs are ready.
    tableAAEE_ = std::make_unique<XoCTMAAEE>(pdvKey_);
    tableCoCo_ = std::make_unique<XoCTMCoCo>(pdvKey_);
    notifyChanged();
}

int XoCommTermsMain::linksOrigin() const {
    // The cast applies before the division, so both steps cut toward zero: 1024 - 887 = 137 gives
    // 68, and a width of 0 gives -887 / 2 = -443.
    return static_cast<int>(viewWidth_ - kMainLinksWidth) / 2;
}

ui::DisplayList XoCommTermsMain::frameDrawing() const {
    ui::DisplayList d;
    // The columns are held by reference, which is sound because columns() returns a function-local
    // static that outlives this call.
    const struct {
        ui::Rect bar;
        const char16_t* title;
        ui::Rect header;
        const std::vector<CTColumn>& columns;
    } tabs[] = {{kAAEETitleBar, u"Acuerdos Especiales", kAAEEHeader, XoCTMAAEE::columns()},
                {kCoCoTitleBar, u"Condiciones Comerciales", kCoCoHeader, XoCTMCoCo::columns()}};
    for (const auto& tab : tabs) {
        drawTitleBox(d, {tab.bar, tab.title, 1, kTitleFontSize});
        HeaderGroup group{tab.header, {}, false};
        for (const auto& c : tab.columns)
            group.columns.push_back({c.x, c.width, c.title});
        drawHeaderGroup(d, group);
    }
    return d;
}

// Offsets leave gaps of 10 between buttons: 0 + 202 + 10 = 212, 212 + 143 + 10 = 365. The third
// value is the tag that tapLink() looks up, so a new button needs an entry there too.
std::vector<LinkButton> XoCommTermsMain::links() const {
    return layoutLinksBar(
        viewWidth_, kMainLinksWidth, kLinksY,
        {{0, {202, 50}, 0, u"B_Informacion_General.png", u"B_Informacion_General_Upon.png"},
         {212, {143, 51}, 2, u"B_Actividades.png", u"B_Actividades_Upon.png"},
         {365, {160, 51}, 3, u"B_Acuerdos_Especiales.png", u"B_Acuerdos_Especiales_Upon.png"},
         {535, {160, 51}, 5, u"B_Informacion_Idb.png", u"B_Informacion_Idb_Upon.png"},
         {705, {160, 51}, 6, u"B_Informacion_Venta_Mensual.png", u"B_Informacion_Venta_Mensual_Upon.png"}});
}

// Dismissing may drop the last outside reference to this screen, so keep holds it to the end, and
// the delegate is copied before anything can change it. The operation runs after the dismissal,
// and also when there is no navigator.
void XoCommTermsMain::leaveThen(void (PdvCuadroDeMandoDelegate::*operation)()) {
    auto keep = shared_from_this();
    auto* d = delegate_;
    if (auto* nav = ctNavigatorOf(*this))
        nav->dismiss(keep);
    if (d)
        (d->*operation)();
}

void XoCommTermsMain::dismissView() {
    leaveThen(&PdvCuadroDeMandoDelegate::cancelarCuadroMando);
}

void XoCommTermsMain::showUmbrales() {
    auto* nav = ctNavigatorOf(*this);
    if (!nav)
        return;
    nav->present(std::make_shared<XoCTUmbrales>(pdvKey_),
                 ui::Presentation::formSheet(XoCTUmbrales::kSheetSize, ui::ModalTransition::crossDissolve));
}

// Ends in the same delegate operation as link tag 3.
void XoCommTermsMain::navigateToAAEE() {
    leaveThen(&PdvCuadroDeMandoDelegate::metodoDelegadoAAEE);
}

void XoCommTermsMain::navigateToCommTerms() {
    leaveThen(&PdvCuadroDeMandoDelegate::metodoDelegadoCommTerms);
}

void XoCommTermsMain::tapLink(int tag) {
    static constexpr LinkCall<PdvCuadroDeMandoDelegate> kLinks[] = {
        {0, &PdvCuadroDeMandoDelegate::metodoDelegadoInfGeneral},
        {2, &PdvCuadroDeMandoDelegate::metodoDelegadoActividades},
        {3, &PdvCuadroDeMandoDelegate::metodoDelegadoAAEE},
        {5, &PdvCuadroDeMandoDelegate::metodoDelegadoInstalaciones},  // the barrel installations: the installed base
        {6, &PdvCuadroDeMandoDelegate::metodoDelegadoCondiciones}};
    // A tag with no entry in kLinks does nothing, and the screen stays open.
    if (const auto* link = linkCallForTag(kLinks, tag))
        leaveThen(link->method);
}

// XoCTUmbrales.

XoCTUmbrales::XoCTUmbrales(std::u16string pdvKey) : pdvKey_(std::move(pdvKey)) {
    pdvHead_ = XoCTStore::current()->pdvHead(pdvKey_);
}

void XoCTUmbrales::viewDidLoad() {
    fronts_ = XoCTStore::current()->fronts();
    // Without a head record own is empty. If no front has that code, selected_, the label and the
    // rows all stay empty until a segment is chosen.
    const std::u16string own = pdvHead_ ? pdvHead_->frenteCod : std::u16string();
    for (std::size_t i = 0; i < fronts_.size(); ++i) {
        if (fronts_[i].code != own)
            continue;
        selected_ = static_cast<int>(i);
        frenteLabel_ = own;
        getUmbralesByFrente(own);
    }
    notifyChanged();
}

std::vector<std::u16string> XoCTUmbrales::segmentTitles() const {
    std::vector<std::u16string> out;
    for (const auto& f : fronts_)
        out.push_back(f.desc);
    return out;
}

// Replaces the rows without notifying; the callers notify once the selection and label agree with
// them.
void XoCTUmbrales::getUmbralesByFrente(const std::u16string& code) {
    arrayDatos_ = XoCTStore::current()->thresholdsOfFront(code);
}

void XoCTUmbrales::segmentedControlIndexChanged(int index) {
    if (index < 0 || index >= static_cast<int>(fronts_.size()))
        return;
    // The label shows the front's code, while the segments show its description.
    selected_ = index;
    const auto code = fronts_[static_cast<std::size_t>(index)].code;
    getUmbralesByFrente(code);
    frenteLabel_ = code;
    notifyChanged();
}

std::vector<std::u16string> XoCTUmbrales::row(int row) const {
    if (row < 0 || row >= static_cast<int>(arrayDatos_.size()))
        return {};
    const auto& t = arrayDatos_[static_cast<std::size_t>(row)];
    auto store = XoCTStore::current();
    // The wildcard ct::kAny is shown as it is, and the calls below skip the lookup for it. Other
    // codes show the hierarchy's name at the given level, or blank when the lookup finds nothing.
    const auto named = [](const std::u16string& code, const std::optional<CTHierarchy>& h, int level) {
        if (code == ct::kAny)
            return std::u16string(ct::kAny);
        return h ? ct::hierarchyName(*h, level) : std::u16string();
    };
    return {t.manager,
            named(t.containerId,
                  t.containerId == ct::kAny ? std::nullopt : store->hierarchyByContainerId(t.containerId), 0),
            named(t.markId, t.markId == ct::kAny ? std::nullopt : store->hierarchyByMarkId(t.markId), 2),
            named(t.formatId, t.formatId == ct::kAny ? std::nullopt : store->hierarchyByCategoryId(t.formatId), 3),
            ct::twoDecimals(t.percent.value_or(platform::Decimal::zero())) + u"%",
            ct::twoDecimals(t.eurLit)};
}

// No value means either a row out of range or a threshold without a comment; tapRow() opens no
// popover for both.
std::optional<std::u16string> XoCTUmbrales::commentOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(arrayDatos_.size()))
        return std::nullopt;
    return arrayDatos_[static_cast<std::size_t>(row)].comments;
}

void XoCTUmbrales::tapRow(ui::IndexPath path) {
    const auto comment = commentOfRow(path.row);
    auto* nav = ctNavigatorOf(*this);
    if (!comment || !nav)
        return;
    // The anchor is a fixed rectangle, so the popover appears in the same place whichever row was
    // touched.
    nav->showPopover(std::make_shared<XoCTUmbralComment>(*comment), XoCTUmbralComment::kSize, shared_from_this(),
                     kCommentAnchor, ui::kArrowUp);
}

ui::CellModel XoCTUmbralComment::cell(ui::IndexPath) const {
    ui::CellModel c;
    c.texts = {comment_};
    c.lines = ui::kUnlimitedLines;
    c.fitsText = true;
    // The same height as kSize, so the single row fills the popover.
    c.height = 200;
    c.font = ui::FontSpec::system(18);
    c.selectable = false;
    return c;
}

// Tells no delegate, unlike leaveThen(): the screen under the sheet simply shows again.
void XoCTUmbrales::closeModal() {
    if (auto* nav = ctNavigatorOf(*this))
        nav->dismiss(shared_from_this());
}

}  // namespace app
