/*
 * Lists the activations and actions that can complete a result, and keeps count of the quota units
 * that the choices use or give back. crearListaAccionesParaResultado() must run first: it stores
 * the result code and the list, and accionSeleccionada() reads both to move the counters and
 * return the link. The counters enter the next quota calculation, so one choice changes what later
 * lists offer. XoContenedorAcciones knows nothing of quotas: it draws the list it is given and
 * passes the tapped row to its delegate.
 */
#include "app/activity/XoActionPicker.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/shell/AppContext.h"
#include "app/shell/XoControlCupo.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/cmkt/ActionQuotas.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/LeadCustomizing.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/ActivityChildren.h"
#include "platform/core/Object.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/Color.h"

namespace app {

namespace {

// A null pointer or an object that is not a number counts as 0, so an unset quota column does not
// stop the calculation.
int64_t pickerWhole(const platform::ObjectPtr& v) {
    const auto n = std::dynamic_pointer_cast<platform::NumberBox>(v);
    return n ? n->int64Value() : 0;
}

PickerLead pickerLeadOf(cmkt::ZYR_CMKTLEAD& l) {
    return {l.LEAD_ID(), l.LEAD_DESC(), l.STATUS(), l.BP_NUMBER(), l.OBJ_REF()};
}

// A null list gives an empty result, and objects of another class are skipped.
std::vector<PickerLead> pickerLeadsOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<PickerLead> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto l = std::dynamic_pointer_cast<cmkt::ZYR_CMKTLEAD>(list->getObject(i)))
            out.push_back(pickerLeadOf(*l));
    return out;
}

// Holds no data of its own: each call queries again, so a list built later sees rows changed in
// the meantime.
class CmktActionPickerStore final : public ActionPickerStore {
  public:
    std::vector<PickerAction> actions() override {
        std::vector<PickerAction> out;
        const auto list = cmkt::ZYR_CMKTACTION::findAll();
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (const auto a = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION>(list->getObject(i)))
                out.push_back({a->ACTION_ID(), a->DESCRIPTION(), a->PLANNED_START_DATE(), a->PLANNED_END_DATE()});
        return out;
    }
    std::optional<PickerAction> action(const std::u16string& id) override {
        const auto a = cmkt::ZYR_CMKTACTION::findByPrimaryKey(id);
        if (!a)
            return std::nullopt;
        return PickerAction{a->ACTION_ID(), a->DESCRIPTION(), a->PLANNED_START_DATE(), a->PLANNED_END_DATE()};
    }
    std::vector<PickerLead> leadsOfAction(const std::u16string& id) override {
        return pickerLeadsOf(cmkt::ZYR_CMKTLEAD::findByActionId(id));
    }
    std::vector<PickerLead> leadsOf(const std::u16string& bp, const std::u16string& status) override {
        return pickerLeadsOf(cmkt::ZYR_CMKTLEAD::findByBpAndByStatus(bp, status));
    }
    std::optional<ClosingQuota> quota(const std::u16string& actionId) override {
        const auto ref = XoControlCupo::obtenerCupoParaAccion(actionId, std::nullopt);
        if (!ref)
            return std::nullopt;
        // The row found can be of either of two classes that are read the same way, so both are
        // tried. A reference with a row of neither class counts as no quota.
        if (const auto r = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA>(ref->row))
            return ClosingQuota{r->ACTION_ID(), r->BU_PARTNER(), pickerWhole(r->QUOTA_PLAN()),
                                pickerWhole(r->QUOTA_ASIG()), pickerWhole(r->QUOTA_IMPL())};
        if (const auto r = std::dynamic_pointer_cast<cmkt::ZYR_CMKTACTION_QUOTA_DATA_LOCAL>(ref->row))
            return ClosingQuota{r->ACTION_ID(), r->BU_PARTNER(), pickerWhole(r->QUOTA_PLAN()),
                                pickerWhole(r->QUOTA_ASIG()), pickerWhole(r->QUOTA_IMPL())};
        return std::nullopt;
    }
    std::optional<std::u16string> leadStatusText(const std::u16string& status) override {
        const auto row = cmkt::ZYR_CMKTLEAD_STATUS_CUST::findByPrimaryKey(status);
        if (!row)
            return std::nullopt;
        return row->LEAD_STS_DESC();
    }
    std::vector<ResultLink> allResults() override {
        std::vector<ResultLink> out;
        const auto list = kolva::ZYR_KOLVAA_ACTVT_RESULTS::findAll();
        // Deleted rows are kept with their flag, because estaSeleccionado() tells them apart
        // itself.
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (const auto r = std::dynamic_pointer_cast<kolva::ZYR_KOLVAA_ACTVT_RESULTS>(list->getObject(i)))
                out.push_back({r->OBJ_TYPE(), r->OBJ_ID(), r->isDeleted()});
        return out;
    }
};

std::u16string pickerDay(platform::Date d) {
    const auto f = platform::DateFormatter::create(u"dd/MM/yyyy", AppContext::current().zone(), "es_ES");
    return f ? f->format(d) : std::u16string();
}

}  // namespace

// Both conditions must hold: a known code in another group is refused, and so is an unknown code
// in a fitting group.
bool resultTakesCommercialItem(const std::u16string& code, const std::u16string& group) {
    static constexpr const char16_t* kCodes[] = {u"0010", u"0020", u"0030", u"0040", u"0050"};
    return namesCommercialItem(group) &&
           std::any_of(std::begin(kCodes), std::end(kCodes), [&](const char16_t* c) { return code == c; });
}

ActionPickerStore& cmktActionPickerStore() {
    // Created at the first call and kept until the program ends, so the references held by the
    // proposals and the picker stay valid.
    static CmktActionPickerStore store;
    return store;
}

// Proposals --------------------------------------------------------------------------------------------------------

ActionProposals::ActionProposals(ActionPickerStore& store, std::u16string bpNumber, std::vector<ResultLink> existing,
                                 std::vector<ResultLink> all)
    : store_(store),
      bpNumber_(std::move(bpNumber)),
      existing_(std::move(existing)),
      all_(std::move(all)),
      counters_([&store](const std::u16string& id) { return store.quota(id); }) {}

// Units left are the plan minus what the quota row has booked, what the form has counted since,
// and `links`. With a plan of 10, 3 assigned, 4 implemented, 1 assigned in the form and 1 link, 10
// - (1 + 0 + 3 + 4 + 1) = 1 is left. Without a quota row the plan is 0, so an action with nothing
// counted has no free unit. The result can be negative, hence the callers' test for at least 1.
int64_t ActionProposals::freeUnits(const std::u16string& actionId, const std::optional<ClosingQuota>& q,
                                   int64_t links) const {
    const int64_t plan = q ? q->plan : 0, asig = q ? q->assigned : 0, impl = q ? q->implemented : 0;
    return plan - (counters_.asignado(actionId) + counters_.implementado(actionId) + asig + impl + links);
}

std::vector<PickerAction> ActionProposals::obtenerAccionesParaProponer() {
    std::vector<PickerAction> out;
    for (auto& a : store_.actions()) {
        // Choosing an item under code "0010" moves no counter in tratarCupos(), so the activity's
        // links to the action are what uses up its units here.
        const auto links = std::count_if(existing_.begin(), existing_.end(), [&](const ResultLink& l) {
            return l.objType == u"1" && l.objId == a.actionId;
        });
        if (freeUnits(a.actionId, quotaOf(a.actionId), links) >= 1)
            out.push_back(std::move(a));
    }
    return out;
}

bool ActionProposals::estaSeleccionado(const PickerLead& v, const std::u16string& code) const {
    // A link from this activity settles it first, whatever the activation's state or the result
    // code.
    if (std::any_of(existing_.begin(), existing_.end(),
                    [&](const ResultLink& l) { return l.objType == u"2" && l.objId == v.leadId; }))
        return true;
    // For an assigned activation, or for code "0030", results of other activities do not block it;
    // only the check above does.
    if (v.status == kLeadAssigned)
        return false;
    if (code == u"0030")
        return false;
    // Otherwise one undeleted result row in any activity is enough to take the activation. The
    // object type is not compared here, only the id.
    return std::any_of(all_.begin(), all_.end(),
                       [&](const ResultLink& l) { return !l.deleted && l.objId == v.leadId; });
}

std::vector<PickerItem> ActionProposals::obtenerAccionesConCupoParaResultado(const std::u16string& code) {
    std::vector<PickerItem> out;
    for (auto& a : store_.actions()) {
        const auto leads = store_.leadsOfAction(a.actionId);
        const auto q = quotaOf(a.actionId);
        // The quota row's figures and the form's own counts are added up, so a choice made a
        // moment ago already counts.
        const int64_t asg = counters_.asignado(a.actionId) + (q ? q->assigned : 0);
        const int64_t imp = counters_.implementado(a.actionId) + (q ? q->implemented : 0);
        const int64_t free = (q ? q->plan : 0) - asg - imp;
        std::u16string sought;
        if (code == u"0020") {
            if (free < 1)
                continue;
            sought = kLeadOpen;
        } else if (code == u"0030") {
            // Free units go to open activations. With a plan of 5, 2 assigned and 3 implemented,
            // none is free, but the 2 assigned units can still be turned into implemented ones, so
            // assigned activations are sought instead. With neither, the action is left out.
            if (free >= 1)
                sought = kLeadOpen;
            else if (asg >= 1)
                sought = kLeadAssigned;
            else
                continue;
        } else {
            continue;
        }
        // An action with no activations at all is offered itself. It is moved into the list, so
        // the `continue` also keeps the code below from using it again.
        if (leads.empty()) {
            out.emplace_back(std::move(a));
            continue;
        }
        // The flag keeps the outcome of the last matching activation.
        bool proposedLead = false;
        for (const auto& v : leads) {
            // Activations of other partners or in another state are passed over without touching
            // the flag.
            if (v.bpNumber != bpNumber_ || v.status != sought)
                continue;
            if (!estaSeleccionado(v, code)) {
                out.emplace_back(v);
                proposedLead = true;
            } else {
                proposedLead = false;
            }
        }
        // When no activation matches, the flag is still false and the action itself is offered.
        if (!proposedLead)
            out.emplace_back(std::move(a));
    }
    return out;
}

std::vector<PickerLead> ActionProposals::obtenerActivacionesConCupoConEstado(const std::u16string& status) {
    std::vector<PickerLead> out;
    for (auto& v : store_.leadsOf(bpNumber_, status)) {
        // Stricter than estaSeleccionado(): a result row anywhere in the database excludes the
        // activation, even a deleted one.
        if (std::any_of(all_.begin(), all_.end(), [&](const ResultLink& l) { return l.objId == v.leadId; }))
            continue;
        const std::u16string actionId = v.action.value_or(u"");
        const auto action = store_.action(actionId);
        // If the action is not found there is no quota, the plan counts as 0, and an activation
        // with nothing counted for its action is dropped.
        const auto q = action ? quotaOf(actionId) : std::nullopt;
        if (freeUnits(actionId, q, 0) >= 1)
            out.push_back(std::move(v));
    }
    return out;
}

// Looks only at this activity's own links to activations; a link from another activity does not
// remove one.
std::vector<PickerLead> ActionProposals::eliminarElementosSeleccionados(const std::vector<PickerLead>& leads) const {
    std::vector<PickerLead> out;
    for (const auto& v : leads)
        if (std::none_of(existing_.begin(), existing_.end(),
                         [&](const ResultLink& l) { return l.objType == u"2" && l.objId == v.leadId; }))
            out.push_back(v);
    return out;
}

void ActionProposals::crearListaAccionesParaResultado(const std::u16string& code, const std::u16string& group) {
    // The old list goes and the code is stored whatever the code is. For a code without a rule the
    // list stays empty, and accionSeleccionada() then returns nothing for any row.
    listadoAcciones_.clear();
    codigoResultado_ = code;
    const auto addLeads = [&](const std::vector<PickerLead>& leads) {
        for (const auto& v : leads)
            listadoAcciones_.emplace_back(v);
    };
    if (code == u"0010") {
        for (auto& a : obtenerAccionesParaProponer())
            listadoAcciones_.emplace_back(std::move(a));
    } else if (code == u"0020") {
        listadoAcciones_ = obtenerAccionesConCupoParaResultado(u"0020");
    } else if (namesCommercialItem(group) && code == u"0030") {
        // The two sources complete each other: this one gives assigned activations whose action
        // has a free unit, the next one gives open activations, or assigned ones where no unit is
        // free, and the actions themselves.
        for (const auto& v : obtenerActivacionesConCupoConEstado(kLeadAssigned))
            if (!estaSeleccionado(v, u"0030"))
                listadoAcciones_.emplace_back(v);
        for (auto& item : obtenerAccionesConCupoParaResultado(u"0030"))
            listadoAcciones_.push_back(std::move(item));
    } else if (code == u"0040") {
        // No quota check is needed: choosing one of these takes a unit off the assigned count
        // instead of using a new one.
        addLeads(eliminarElementosSeleccionados(store_.leadsOf(bpNumber_, kLeadAssigned)));
    } else if (code == u"0050") {
        // Implemented activations come before assigned ones, and the stable partition below keeps
        // that order. Choosing an item under this code moves no counter.
        auto leads = store_.leadsOf(bpNumber_, kLeadImplemented);
        for (auto& v : store_.leadsOf(bpNumber_, kLeadAssigned))
            leads.push_back(std::move(v));
        addLeads(eliminarElementosSeleccionados(leads));
    }
    // Activations before actions.
    std::stable_partition(listadoAcciones_.begin(), listadoAcciones_.end(),
                          [](const PickerItem& i) { return std::holds_alternative<PickerLead>(i); });
}

void ActionProposals::tratarCupos(const PickerItem& item) {
    const auto* lead = std::get_if<PickerLead>(&item);
    std::optional<ClosingQuota> q;
    if (lead) {
        // An activation reaches its quota through its action; when the action is missing from the
        // store, no counter moves.
        if (lead->action && store_.action(*lead->action))
            q = quotaOf(*lead->action);
    } else {
        q = quotaOf(std::get<PickerAction>(item).actionId);
    }
    if (!q || !codigoResultado_)
        return;
    if (*codigoResultado_ == u"0040") {
        counters_.sumarAsignado(-1, q->actionId);
    } else if (*codigoResultado_ == u"0030") {
        // An assigned activation already holds a unit, so it moves from assigned to implemented
        // and the total in use stays the same. An open activation or a plain action takes a new
        // unit, adding 1 to implemented only.
        if (lead && lead->status == kLeadAssigned)
            counters_.sumarAsignado(-1, q->actionId);
        counters_.sumarImplementado(1, q->actionId);
    } else if (*codigoResultado_ == u"0020") {
        counters_.sumarAsignado(1, q->actionId);
    }
}

std::optional<ResultLink> ActionProposals::accionSeleccionada(std::size_t row) {
    if (!codigoResultado_) {
        MBO_LOG(2, u"Error al obtener el código resultado");
        return std::nullopt;
    }
    if (row >= listadoAcciones_.size())
        return std::nullopt;
    // `row` counts in the partitioned order, activations first, so the picker must show this same
    // list. Each call moves the counters again, so it belongs to one choice, not to a redraw.
    const PickerItem item = listadoAcciones_[row];
    tratarCupos(item);
    if (const auto* lead = std::get_if<PickerLead>(&item))
        return ResultLink{u"2", lead->leadId, false};
    return ResultLink{u"1", std::get<PickerAction>(item).actionId, false};
}

// The picker --------------------------------------------------------------------------------------------------------

std::u16string XoContenedorAcciones::cadenaParaIntervalo(const std::optional<platform::Date>& start,
                                                         const std::optional<platform::Date>& end) {
    if (start && end)
        return u"Periodo validez [" + pickerDay(*start) + u" a " + pickerDay(*end) + u"]  ";
    if (start)
        return u"Fecha inicio validez: " + pickerDay(*start) + u" ";
    if (end)
        return u"Fecha fin validez: " + pickerDay(*end) + u" ";
    return u"Sin periodo de validez ";
}

std::optional<std::u16string> XoContenedorAcciones::cadenaParaEstado(
    const std::optional<std::u16string>& status) const {
    // An activation without a state, or whose state has no customizing row, gets no second line in
    // its cell.
    if (!status)
        return std::nullopt;
    return store_.leadStatusText(*status);
}

ui::CellModel XoContenedorAcciones::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.style = 1;  // subtitle
    const auto row = static_cast<std::size_t>(path.row);
    // An empty list still has one row, as numberOfRows() says, and this text fills it.
    if (listadoAcciones_.empty() || row >= listadoAcciones_.size()) {
        c.texts = {picker_texts::kNoActions};
        return c;
    }
    if (const auto* a = std::get_if<PickerAction>(&listadoAcciones_[row])) {
        c.texts = {a->description.value_or(u""), cadenaParaIntervalo(a->start, a->end)};
        c.textColor = ui::Color::rgb(0, 0, 0);
    } else {
        const auto& v = std::get<PickerLead>(listadoAcciones_[row]);
        c.texts = {v.description.value_or(u"")};
        if (const auto text = cadenaParaEstado(v.status))
            c.texts.push_back(*text);
    }
    return c;
}

ui::Size XoContenedorAcciones::contentSize() const {
    // At least one row, for the empty list's text, and at most six: 3 items give 195 points, 10
    // give 390, and the rest is reached by scrolling.
    const std::size_t rows = std::clamp<std::size_t>(listadoAcciones_.size(), 1, 6);
    return {kWidth, kRowHeight * static_cast<double>(rows)};
}

void XoContenedorAcciones::viewDidDisappear() {
    // The delegate is held weakly, so when its owner is already gone the closing is simply not
    // reported.
    if (const auto d = delegado_.lock())
        d->contenedorCerrado();
}

void XoContenedorAcciones::tapRow(ui::IndexPath path) {
    if (listadoAcciones_.empty())
        return;  // the single "No existen acciones" row is only deselected
    // The path goes on unchecked; ActionProposals::accionSeleccionada() does its own range check
    // on the row.
    if (const auto d = delegado_.lock())
        d->accionSeleccionada(path);
}

}  // namespace app
