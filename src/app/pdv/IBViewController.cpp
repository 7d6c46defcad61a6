/*
 * Reads a point of sale's installed-base data through a replaceable store, shapes it into four
 * tables and leads from a chosen reason to an order form. Each appearance fills a Loaded bundle on
 * a background thread and hands it to the main queue, where a generation number decides whether it
 * is still wanted. The popover keeps a plain pointer back to the screen that owns it and asks that
 * screen for the store, the sales front and whether there are installations. Leaving goes through
 * the navigator and a delegate, in an order that differs between closing and following a link.
 */
#include "app/pdv/IBViewController.h"

#include <algorithm>

#include "app/pdv/PdvRows.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/pdv/PdvSectionRules.h"
#include "app/shell/AppContext.h"
#include "app/shell/BackgroundThreads.h"
#include "app/shell/MenuNavigation.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSettingController.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvInstalledBase.h"
#include "platform/core/Format.h"
#include "platform/decimal/Decimal.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/TextOps.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace {

constexpr char16_t kIBTitle[] = u"Información IdB";
constexpr char16_t kIBTitleFor[] = u"Información IdB: %@";
constexpr char16_t kNoMotivos[] = u"No existen motivos";
constexpr char16_t kValidacionConBase[] = u"1";
constexpr char16_t kValidacionSinBase[] = u"2";
constexpr int kOrderRequest = 1;  // the web container's installed-base order
constexpr ui::Color kLightGrey{211, 211, 211};

// Calls each for the list's elements in order. A null list counts as empty, and an element of
// another type is skipped by the failed cast.
template <class Entity, class Each>
void ibEach(const objectlayer::generated::ObjectListPtr& list, Each each) {
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
}

// A missing number stays missing rather than becoming "0"; IBView::texts later shows it as an
// empty cell. Widening char by char is enough because decimal text is ASCII.
OptText plainNumber(const std::optional<platform::Decimal>& d) {
    if (!d)
        return std::nullopt;
    const std::string s = d->toString();
    return std::u16string(s.begin(), s.end());
}

// Missing text gives an empty string. For "  AB " b stops at 2 and e at 4, so substr(2, 2) returns
// "AB"; for text of blanks only, b meets e and the result is empty.
std::u16string trimmed(const OptText& text) {
    if (!text)
        return {};
    std::size_t b = 0, e = text->size();
    while (b < e && platform::isWhiteSpaceOrLineEnd((*text)[b]))
        ++b;
    while (e > b && platform::isWhiteSpaceOrLineEnd((*text)[e - 1]))
        --e;
    return text->substr(b, e - b);
}

// Turns the generated entities into the plain row structs, so the screen and its rules work
// without the entity classes. It has no state of its own.
class KolvaInstalledBaseStore final : public PdvInstalledBaseStore {
  public:
    std::optional<IBHeadFacts> head(const std::u16string& key) override {
        const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(key);
        if (!h)
            return std::nullopt;
        // A missing front code becomes an empty string, which offeredReasons then compares like
        // any other front.
        return IBHeadFacts{h->NAME(), h->FRENTE_COD().value_or(u"")};
    }
    std::vector<IBInstallationRow> installations(const std::u16string& key) override {
        std::vector<IBInstallationRow> out;
        ibEach<kolva::ZYR_KOLVAPDV_IB_DW>(kolva::ZYR_KOLVAPDV_IB_DW::findByID_PDV(key), [&](auto& r) {
            out.push_back({r.COD_BI(), r.ENFRIADOR(), r.COL_ACC(), r.MARCA(), plainNumber(r.NUM_COLUMNAS())});
        });
        return out;
    }
    std::vector<IBAssetRow> assets(const std::u16string& key) override {
        std::vector<IBAssetRow> out;
        ibEach<kolva::ZYR_KOLVAPDV_ACTIVOS_DW>(kolva::ZYR_KOLVAPDV_ACTIVOS_DW::findByID_PDV(key), [&](auto& r) {
            out.push_back({r.ACTIVO(), plainNumber(r.CANTIDAD())});
        });
        return out;
    }
    std::vector<IBVisitRow> visits(const std::u16string& key, const std::u16string& type) override {
        std::vector<IBVisitRow> out;
        ibEach<kolva::ZYR_KOLVAPDV_VISITAS_DW>(kolva::ZYR_KOLVAPDV_VISITAS_DW::findByID_PDV_TIPO(key, type),
                                               [&](auto& r) {
                                                   out.push_back({r.FECHA(), r.EQUIPO(), r.MARCA(), r.RESULTADO()});
                                               });
        return out;
    }
    // Returns the reasons unfiltered; offeredReasons does the selection.
    std::vector<IBReasonRow> reasons() override {
        std::vector<IBReasonRow> out;
        ibEach<kolva::ZYR_KOLVAMOTIVOS_CUST>(kolva::ZYR_KOLVAMOTIVOS_CUST::findAll(), [&](auto& r) {
            out.push_back({r.CATEGORY(), r.DESCRIPTION(), r.VALIDACION_BI()});
        });
        return out;
    }
    std::vector<IBFrontRow> fronts() override {
        std::vector<IBFrontRow> out;
        ibEach<kolva::ZYR_KOLVAFRENTES_CUST>(kolva::ZYR_KOLVAFRENTES_CUST::findAll(), [&](auto& r) {
            out.push_back({r.CATEGORY(), r.FRENTE()});
        });
        return out;
    }
};

}  // namespace

std::shared_ptr<PdvInstalledBaseStore> makeKolvaInstalledBaseStore() {
    return std::make_shared<KolvaInstalledBaseStore>();
}

// The static pointer starts out null and is returned by reference, so a caller can install another
// store before ibStoreOrKolva fills the slot.
std::shared_ptr<PdvInstalledBaseStore>& installedIBStore() {
    static std::shared_ptr<PdvInstalledBaseStore> store;
    return store;
}

std::shared_ptr<PdvInstalledBaseStore> ibStoreOrKolva() {
    auto& s = installedIBStore();
    if (!s)
        s = makeKolvaInstalledBaseStore();
    return s;
}

namespace ib {

// The comparison must stay a strict ordering, so rows that tie on date, equipment and brand
// compare as not less both ways; stable_sort then keeps them in the order read.
void sortVisits(std::vector<IBVisitRow>& visits) {
    std::stable_sort(visits.begin(), visits.end(), [](const IBVisitRow& a, const IBVisitRow& b) {
        // Decides only when exactly one of the two has a date. Past this point both have one or
        // neither has, which is why testing a.fecha alone is enough before reading both. Visits of
        // 3 May, no date and 5 May come out as 5 May, 3 May, no date.
        if (a.fecha.has_value() != b.fecha.has_value())
            return a.fecha.has_value();
        if (a.fecha && *a.fecha != *b.fecha)
            return *a.fecha > *b.fecha;
        // Code unit order is not alphabetical order: "Z" comes before "a", and "É" after both.
        // Missing equipment compares as empty and so comes first. The texts are still untrimmed
        // here, so leading blanks count.
        if (const int c = platform::compareCodeUnits(a.equipo.value_or(u""), b.equipo.value_or(u"")); c != 0)
            return c < 0;
        return platform::compareCodeUnits(a.marca.value_or(u""), b.marca.value_or(u"")) < 0;
    });
}

// With base and front "F", a reason of category "A" and validacion "1" is offered if fronts holds
// {"A", "F"}; without base the same reason is dropped. The matches are exact, and several equal
// front rows still yield the reason once.
std::vector<IBReasonRow> offeredReasons(const std::vector<IBReasonRow>& reasons, const std::vector<IBFrontRow>& fronts,
                                        bool hasInstalledBase, const std::u16string& frente) {
    const std::u16string wanted = hasInstalledBase ? kValidacionConBase : kValidacionSinBase;
    std::vector<IBReasonRow> out;
    for (const auto& r : reasons) {
        if (r.validacion != wanted)
            continue;
        const bool front = std::any_of(fronts.begin(), fronts.end(), [&](const IBFrontRow& f) {
            return f.category == r.category && f.frente == frente;
        });
        if (front)
            out.push_back(r);
    }
    return out;
}

std::string orderFormUrl() {
    return directoryServletUrl();
}

}  // namespace ib

// The reasons popover.

void XoIBLinks::viewDidLoad() {
    // The guard makes repeated calls harmless: mostrarLinks calls this itself before showing the
    // popover, ahead of any call from the screen framework.
    if (computed_ || !delegado_)
        return;
    computed_ = true;  // computed once, when the view first loads
    const auto head = delegado_->cabeceraPDV();
    links_ = ib::offeredReasons(delegado_->store().reasons(), delegado_->store().fronts(),
                                delegado_->tieneBaseInstalada(), head ? head->frente : std::u16string());
}

ui::Size XoIBLinks::contentSize() const {
    // Three reasons give a height of 183, one point more per reason than the row height of 60.
    return {320, links_.empty() ? 60 : 61 * static_cast<double>(links_.size())};
}

void XoIBLinks::mostrarWeb(int row) {
    // Also covers the "No existen motivos" row: with no links, row 0 is already out of range, so
    // tapping it opens nothing.
    if (row < 0 || row >= static_cast<int>(links_.size()) || !delegado_)
        return;
    delegado_->mostrarFormularioConMotivo(links_[static_cast<std::size_t>(row)].category);
}

ui::CellModel XoIBLinks::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    // numberOfRows reports one row for an empty list, so this branch has to return before links_
    // is indexed below.
    if (links_.empty()) {
        c.texts = {kNoMotivos};
        c.textColor = XoColorSelector::colorForTitleInk();
        c.font = XoColorSelector::fontForTextWithSize(15);
        c.selectable = false;
        c.background = kLightGrey;
        return c;
    }
    c.texts = {links_[static_cast<std::size_t>(path.row)].description};
    c.font = XoColorSelector::fontForTextWithSize(25);
    c.textColor = XoColorSelector::colorForTextOnTitles();
    c.background = XoColorSelector::colorForTitles();
    return c;
}

// The tables.

const IBView::TableLayout& IBView::layout(int table) {
    // The entries follow the order of the Table enum, and the headers and widths of each must
    // match in number and order what texts() returns for that table.
    static const TableLayout layouts[] = {
        {u"Instalaciones de Barril",
         20,
         70,
         {10, 100, 600, 205},
         {u"Código \nbase instalada", u"Enfriador", u"Columna / \nAccesorio", u"Marca", u"Columnas"},
         {120, 120, 120, 120, 120}},
        {u"Otros Activos", 20, 70, {732, 100, 240, 205}, {u"Activo", u"Cantidad"}, {120, 120}},
        {u"Histórico Visitas Preventivo",
         320,
         370,
         {10, 400, 480, 205},
         {u"Fecha", u"Equipo", u"Marca", u"Resultado"},
         {120, 120, 120, 120}},
        {u"Histórico Visitas Avería",
         320,
         370,
         {540, 400, 420, 205},
         {u"Fecha", u"Equipo", u"Resultado"},
         {120, 180, 120}},
    };
    // Out-of-range numbers fall to the nearest table, -1 to kIB and 7 to kHVA, whereas rows()
    // answers 0 for them.
    return layouts[std::clamp(table, 0, 3)];
}

int IBView::rows(int table) const {
    switch (table) {
        case kIB:
            return static_cast<int>(arrayIB.size());
        case kOA:
            return static_cast<int>(arrayOA.size());
        case kHVP:
            return static_cast<int>(arrayHVP.size());
        case kHVA:
            return static_cast<int>(arrayHVA.size());
        default:
            return 0;
    }
}

std::vector<std::u16string> IBView::texts(int table, int row) const {
    // Unknown tables have no rows and are turned away here too, so the default branch below is
    // reached only for kHVA.
    if (row < 0 || row >= rows(table))
        return {};
    const auto r = static_cast<std::size_t>(row);
    const auto zone = AppContext::current().zone();
    switch (table) {
        case kIB: {
            const auto& i = arrayIB[r];
            return {trimmed(i.codBi), trimmed(i.enfriador), trimmed(i.colAcc), trimmed(i.marca),
                    i.numColumnas.value_or(u"")};
        }
        case kOA:
            return {trimmed(arrayOA[r].activo), arrayOA[r].cantidad.value_or(u"")};
        case kHVP: {
            const auto& v = arrayHVP[r];
            return {sections::shortDate(v.fecha, zone), trimmed(v.equipo), trimmed(v.marca), trimmed(v.resultado)};
        }
        default: {
            const auto& v = arrayHVA[r];
            // The brand is left out to match this table's three headers, though sortVisits still
            // uses it to break ties.
            return {sections::shortDate(v.fecha, zone), trimmed(v.equipo), trimmed(v.resultado)};
        }
    }
}

// The dashboard.

struct IBViewController::Loaded {
    // Title and tables travel together, so the screen replaces them in one step.
    std::u16string title;
    IBView lists;
};

namespace {
// One background reader per process is enough: appearances are seconds apart and each read is short.
BackgroundThreads& ibReaders() {
    // Shared by all dashboards and not tied to one screen's life, so a read may outlast the screen
    // that started it.
    static BackgroundThreads threads;
    return threads;
}
}  // namespace

// A store passed in serves this screen alone; without one the shared store is used.
IBViewController::IBViewController(std::u16string key, std::shared_ptr<PdvInstalledBaseStore> store)
    : pdvKey_(std::move(key)), store_(store ? std::move(store) : ibStoreOrKolva()) {}

IBViewController::~IBViewController() {
    *alive_ = false;
}

void IBViewController::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"");
}

// A width of 1024 gives 94.5, truncated to 94. Below 835 the start is negative and truncates
// towards zero: 800 gives -17.
double IBViewController::linksStart(double viewWidth) {
    return static_cast<double>(static_cast<long long>((viewWidth - kLinksWidth) / 2));
}

void IBViewController::viewDidLoad() {
    // The role is tested first, so other roles cause no reads here. Both lists must have rows
    // because offeredReasons needs a reason and a front to match; even so, none may fit this point
    // of sale, and the popover then shows its placeholder row.
    orderButton_ = AppContext::current().variant.userRole == variant::kRoleGC && !store_->reasons().empty() &&
                   !store_->fronts().empty();
    notifyChanged();
}

void IBViewController::viewDidAppear() {
    loading_ = true;
    // Numbers this appearance. If the screen appears again before the first read is done,
    // generation_ is 2 and the result carrying 1 is discarded.
    const std::uint64_t generation = ++generation_;
    notifyChanged();
    // The worker gets its own copies and a weak pointer, so it never touches the screen's members
    // and does not keep a closed screen alive.
    auto store = store_;
    auto key = pdvKey_;
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    ibReaders().start([store, key, weak, generation] {
        Loaded loaded;
        const auto head = store->head(key);
        loaded.title =
            head && head->name ? platform::format(kIBTitleFor, pdvTitle(*head->name, key)) : std::u16string(kIBTitle);
        loaded.lists.arrayIB = store->installations(key);
        loaded.lists.arrayOA = store->assets(key);
        loaded.lists.arrayHVP = store->visits(key, ib::kVisitPreventive);
        loaded.lists.arrayHVA = store->visits(key, ib::kVisitBreakdown);
        ib::sortVisits(loaded.lists.arrayHVP);
        ib::sortVisits(loaded.lists.arrayHVA);
        // The weak pointer is locked only here, on the main queue, where generation_ is also
        // written, so the check needs no lock. A screen that is gone gives null, and its result is
        // dropped.
        platform::MainQueue::async([weak, generation, loaded = std::move(loaded)]() mutable {
            auto self = std::dynamic_pointer_cast<IBViewController>(weak.lock());
            if (self && self->generation_ == generation)
                self->searchFinished(std::move(loaded));
        });
    });
}

void IBViewController::searchFinished(Loaded loaded) {
    title_ = std::move(loaded.title);
    vista_ = std::move(loaded.lists);
    // Cleared after the new contents are in place and before observers are told, so they do not
    // see the overlays gone with the old tables behind them. Until then vista_ keeps what the
    // previous appearance loaded.
    loading_ = false;
    notifyChanged();
}

void IBViewController::viewWillDisappear() {
    XoSettingController::removeLastController();
    MenuNavigation::setStatus(MenuNavStatus::noMando);
    // Closes only this screen's own popover. Testing pop_ first keeps two null pointers from
    // counting as a match.
    if (auto* n = navigator(); n && pop_ && n->popover() == pop_)
        n->dismissPopover();
}

// Reads the store again on the calling thread, as the background read keeps only the title made
// from the head.
std::optional<IBHeadFacts> IBViewController::cabeceraPDV() {
    return store_->head(pdvKey_);
}

void IBViewController::mostrarLinks() {
    if (!orderButton_)
        return;
    auto* n = navigator();
    if (!n)
        return;
    if (!pop_) {
        pop_ = std::make_shared<XoIBLinks>(this);
        // Must run before contentSize below, which would otherwise measure an empty list and
        // return the height of the placeholder row. pop_ is kept, so later openings reuse the
        // reasons computed here.
        pop_->viewDidLoad();
    } else if (n->popover() == pop_) {
        return;
    }
    n->showPopover(pop_, pop_->contentSize(), shared_from_this(), ui::Rect{1024 - 130, 0, 120, 44}, ui::kArrowUp);
}

// motivo refers to a string inside the popover's own links_. It stays valid after the popover is
// dismissed because pop_ still holds that object.
void IBViewController::mostrarFormularioConMotivo(const std::u16string& motivo) {
    auto* n = navigator();
    if (!n)
        return;
    n->dismissPopover();
    auto web = XoContenedorWeb::initConURL(ib::orderFormUrl(), kOrderRequest, pdvKey_, motivo);
    n->present(web, ui::Presentation::fullScreen());
}

void IBViewController::closeModal() {
    // Dismissing may release the navigator's reference to this screen; keep holds it until the
    // method ends.
    const auto keep = shared_from_this();
    if (delegate_)
        delegate_->cancelarCuadroMando();
    if (auto* n = navigator())
        n->dismiss(keep);
}

// Dismisses first and calls the delegate afterwards, the reverse of closeModal, so the dismissal
// has been requested before the container follows the link. keep is needed here to read delegate_
// after the dismissal.
void IBViewController::leaveBy(void (PdvCuadroDeMandoDelegate::*link)()) {
    const auto keep = shared_from_this();
    if (auto* n = navigator())
        n->dismiss(keep);
    if (delegate_)
        (delegate_->*link)();
}

void IBViewController::metodoDelegadoInfGeneral() {
    leaveBy(&PdvCuadroDeMandoDelegate::metodoDelegadoInfGeneral);
}
void IBViewController::metodoDelegadoActividades() {
    leaveBy(&PdvCuadroDeMandoDelegate::metodoDelegadoActividades);
}
void IBViewController::metodoDelegadoAAEE() {
    leaveBy(&PdvCuadroDeMandoDelegate::metodoDelegadoAAEE);
}
void IBViewController::metodoDelegadoInstalaciones() {
    leaveBy(&PdvCuadroDeMandoDelegate::metodoDelegadoInstalaciones);
}
void IBViewController::metodoDelegadoCondiciones() {
    leaveBy(&PdvCuadroDeMandoDelegate::metodoDelegadoCondiciones);
}

void registerInstalledBaseScreens(PdvDetailServices& services) {
    IBViewController::registerClass();
    // Runs for each opening and passes no store, so the shared one is looked up at that moment.
    // The screen has to be owned by a shared_ptr, since it calls weak_from_this and
    // shared_from_this on itself.
    services.screens[pdv_screens::kInstalledBase] = [](const std::u16string& key) -> ui::ScreenPtr {
        return std::make_shared<IBViewController>(key);
    };
}

}  // namespace app
