/*
 * Runs the wizard that creates an activity in a popover: choose a type, choose a partner if the
 * type needs one, fill in the fields, confirm. Opened for a fixed partner, it takes the first type
 * and goes straight to the fields. The table sections follow that path: types, partners, fields,
 * button. Partner lists are read and searched in the background, and the results return to the
 * main queue, where an alive flag and generation counters drop stale ones. Confirming checks a
 * draft, may ask about an activity still open, and then hands a snapshot of the entries to the
 * recorder.
 */
#include "app/activity/XoCreacionActividad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/activity/PlannerDrop.h"
#include "app/shell/AppContext.h"
#include "app/shell/ScreenRead.h"
#include "app/shell/TextLimits.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace ctexts = creation_texts;
namespace cfields = creation_fields;
namespace cids = creation_field_ids;

namespace {

// A step of 5 minutes gives 300 seconds.
constexpr double kMinuteStepSeconds = XoCreacionActividad::kPickerMinuteStep * 60;

// Empty text passes, which lets the postal code be cleared. Only the ASCII digits count.
bool allDigits(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

platform::Date wizardNow() {
    return AppContext::current().clockOrSystem().now();
}

}  // namespace

XoCreacionActividad::XoCreacionActividad(BuildVariant variant, CreationCatalog& catalog)
    : rules_(std::move(variant), catalog) {}

XoCreacionActividad::XoCreacionActividad(BuildVariant variant, CreationCatalog& catalog, std::u16string key,
                                         std::u16string rol)
    : rules_(std::move(variant), catalog), esDetalle_(true), key_(std::move(key)), rol_(std::move(rol)) {}

XoCreacionActividad::~XoCreacionActividad() {
    *alive_ = false;
    // The selector holds a plain pointer to this wizard and may still be on screen, so the link is
    // cut before the wizard goes.
    if (selector_)
        selector_->setDelegate(nullptr);
}

// The pointer leads into tipos_ and is valid only until that list changes. Null means no type is
// chosen yet.
const CreationType* XoCreacionActividad::tipoSeleccionado() const {
    return chosen_ && *chosen_ < tipos_.size() ? &tipos_[*chosen_] : nullptr;
}

void XoCreacionActividad::viewDidLoad() {
    // What cannot be read opens the popover empty, and the rep is told so (not that the partner has no front).
    if (!esDetalle_) {
        // The first value_or covers a failed read, the second a catalog that has no list to give.
        // Both end as an empty list.
        tipos_ = readOrSay(u"los tipos de actividad", [this] { return rules_.freeTypes(); })
                     .value_or(std::nullopt)
                     .value_or(std::vector<CreationType>{});
        // Two types give 100 plus two row heights, and the button then sits 40 above the bottom
        // edge.
        altoVista_ = 100 + kRowHeight * static_cast<double>(tipos_.size());
        built_ = true;
        buttonY_ = altoVista_ - 40;
        setPopoverHeight(altoVista_);
        return;
    }
    // A role other than P or D reads nothing and still counts as read, so it ends in the "no
    // front" alert below.
    const bool read = readOrSay(u"el interlocutor " + key_, [this] {
        if (rol_ == u"P") {
            kind_ = PartnerKind::pointOfSale;
            pdv_ = rules_.catalog().pointOfSale(key_);
            tipos_ = rules_.typesForPartner(kind_, pdv_);
        } else if (rol_ == u"D") {
            kind_ = PartnerKind::distributor;
            dist_ = rules_.catalog().distributor(key_);
            // Types are asked for only when the distributor is known; an unknown key leaves tipos_
            // empty and the wizard without content.
            if (dist_)
                tipos_ = rules_.typesForPartner(kind_, std::nullopt);
        }
    });
    // Whatever was read halfway is cleared, so no partner stays chosen without a type. built_
    // remains false, which keeps the type and button sections without rows.
    if (!read || tipos_.empty()) {
        pdv_.reset();
        dist_.reset();
        tipos_.clear();
        altoVista_ = 140;
        setPopoverHeight(altoVista_);
        // After a failed read the rep has already been told, so a second alert would give the
        // wrong reason.
        if (read)
            showAlert(ctexts::kError, ctexts::kNoFront, ctexts::kAccept);
        return;
    }
    // The first type is fixed from here on, since tapType refuses taps in a partner's wizard.
    chosen_ = 0;
    altoVista_ = 100 + kRowHeight * static_cast<double>(tipos_.size());
    built_ = true;
    buttonY_ = altoVista_ - 40;
    partnerShown_ = true;
    showFields();
}

void XoCreacionActividad::viewWillAppear() {
    if (mostrandoTomaFechas_) {
        mostrandoTomaFechas_ = false;
        notifyChanged();
    }
}

ui::Rect XoCreacionActividad::partnerTableFrame() const {
    // A chosen partner shrinks to a single row. The open list starts at 135, clear of the search
    // field, which spans 45 to 90.
    return partnerChosen() ? ui::Rect(5, 45, 310, 50) : ui::Rect(5, 135, 310, 465);
}

std::u16string XoCreacionActividad::partnerHeaderTitle() const {
    const auto* t = tipoSeleccionado();
    return t ? CreationRules::partnerTitle(t->code) : std::u16string();
}

ui::Rect XoCreacionActividad::fieldTableFrame() const {
    // With a partner in play the fields start 40 lower, leaving room for the partner's row.
    return kind_ == PartnerKind::none ? ui::Rect(5, 45, 310, 300) : ui::Rect(5, 85, 310, 300);
}

std::vector<XoCreacionActividad::Row> XoCreacionActividad::typeRows() const {
    // After the choice a single row remains, so its index no longer matches tipos_. tapType must
    // therefore ignore taps once chosen_ is set.
    if (const auto* t = tipoSeleccionado())
        return {{ctexts::kTypeRow, t->description, true}};
    std::vector<Row> rows;
    for (const auto& t : tipos_)
        rows.push_back({t.description, {}, false});
    return rows;
}

std::vector<XoCreacionActividad::Row> XoCreacionActividad::partnerRows() const {
    if (pdv_)
        return {{ctexts::kPointOfSale, pdv_->name.value_or(u""), true}};
    if (dist_)
        return {{ctexts::kDistributor, dist_->name.value_or(u""), true}};
    std::vector<Row> rows;
    // Rows keep the order of shown_, the narrowed list, because tapPartner uses the row number as
    // an index into it.
    for (const auto& p : *shown_)
        rows.push_back({p.name.value_or(u""), {}, false});
    return rows;
}

std::vector<XoCreacionActividad::Row> XoCreacionActividad::fieldRows() const {
    std::vector<Row> rows;
    // Row i stands for campos_[i]. tapField and cell rely on this match, so a field must not be
    // skipped here.
    for (const auto& label : campos_) {
        Row r{label, {}, false};
        if (label == cfields::kDate) {
            // Without a date, or if the formatter cannot be made, the row keeps an empty detail.
            if (planificacion_)
                if (const auto f = platform::DateFormatter::create(u"dd/MM/yyyy HH:mm", AppContext::current().zone()))
                    r.detail = f->format(*planificacion_);
            r.disclosure = true;
        } else if (label == cfields::kObjectives) {
            // No list yet and an emptied list both show as 0.
            r.detail = platform::u16(std::to_string(objetivos_ ? objetivos_->size() : 0));
            r.disclosure = true;
        } else if (label == cfields::kDescription) {
            r.detail = vDescripcion_;
        } else if (label == cfields::kAddress) {
            r.detail = vDireccion_;
        } else if (label == cfields::kPostalCode) {
            r.detail = vCodigoPostal_;
        } else if (label == cfields::kName) {
            r.detail = vRazonSocial_.value_or(u"");
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<ui::TextFieldModel> XoCreacionActividad::fieldFor(const std::u16string& label) const {
    ui::TextFieldModel m;
    if (label == cfields::kDescription) {
        m.id = cids::kDescription;
        m.text = vDescripcion_;
    } else if (label == cfields::kAddress) {
        m.id = cids::kAddress;
        m.text = vDireccion_;
    } else if (label == cfields::kPostalCode) {
        m.id = cids::kPostalCode;
        m.text = vCodigoPostal_;
        m.keyboard = ui::KeyboardKind::numeric;
    } else if (label == cfields::kName) {
        m.id = cids::kName;
        m.text = vRazonSocial_.value_or(u"");
    } else {
        // The date and the objectives end here, as they open a picker or a selector. tapField uses
        // this answer to decide whether a row can be edited as text.
        return std::nullopt;
    }
    // ACTVT_DESC, STREET, POST_CODE, COMPANY_NAME of the activity the wizard creates.
    const int length = label == cfields::kDescription  ? text_limits::kName
                       : label == cfields::kAddress    ? text_limits::kStreet
                       : label == cfields::kPostalCode ? text_limits::kPostalCode
                                                       : text_limits::kName;
    text_limits::limitTo(m, length);
    return m;
}

ui::TextFieldModel XoCreacionActividad::searchFieldModel() const {
    ui::TextFieldModel m;
    m.id = cids::kSearch;
    m.text = searchText_;
    m.role = ui::TextFieldRole::search;
    m.frame = ui::Rect(7, 45, 305, 45);
    return m;
}

int XoCreacionActividad::numberOfRows(int section) const {
    switch (section) {
        case 0:
            // The counts are taken from the same builders that fill the cells, so the two cannot
            // drift apart.
            return built_ ? static_cast<int>(typeRows().size()) : 0;
        case 1:
            return partnerShown_ ? static_cast<int>(partnerRows().size()) : 0;
        case 2:
            return static_cast<int>(campos_.size());
        case 3:
            return built_ ? 1 : 0;
        default:
            return 0;
    }
}

ui::CellModel XoCreacionActividad::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.height = kRowHeight;
    c.style = 1;  // a detail label on the right
    const auto fill = [&](const std::vector<Row>& rows) {
        // A row past the end leaves the cell blank, which covers a list that shrank between the
        // count and the drawing.
        if (path.row < 0 || static_cast<std::size_t>(path.row) >= rows.size())
            return;
        const Row& r = rows[static_cast<std::size_t>(path.row)];
        c.texts = {r.label, r.detail};
        c.accessory = r.disclosure ? ui::Accessory::disclosure : ui::Accessory::none;
    };
    switch (path.section) {
        case 0:
            fill(typeRows());
            c.selectable = !esDetalle_ && !chosen_;  // the chosen type stays for the life of the screen
            break;
        case 1:
            fill(partnerRows());
            c.selectable = !esDetalle_;  // the fixed partner of a partner's wizard takes no tap
            break;
        case 2:
            fill(fieldRows());
            if (path.row >= 0 && static_cast<std::size_t>(path.row) < campos_.size())
                if (auto f = fieldFor(campos_[static_cast<std::size_t>(path.row)])) {
                    // The value stands as the row's detail, on its right, clear of the longest title
                    // ("Código Postal").
                    f->frame = ui::Rect(160, 5, 145, 30);
                    f->alignment = ui::TextAlignment::right;
                    // The value now lives in the text field, so the detail text set by fill is
                    // dropped; otherwise it would show twice.
                    c.texts = {campos_[static_cast<std::size_t>(path.row)]};
                    c.field = std::move(*f);
                }
            break;
        case 3:
            c.texts = {ctexts::kCreate};
            // Goes false once a creation has started, and nothing here turns it on again.
            c.selectable = buttonEnabled_;
            break;
        default:
            break;
    }
    return c;
}

std::optional<ui::HeaderModel> XoCreacionActividad::header(int section) const {
    // A header appears only while its choice is still open; afterwards the single remaining row
    // explains itself.
    if (section == 0 && built_ && !chosen_)
        return ui::HeaderModel{ctexts::kTypeHeader, 50, std::nullopt};
    if (section == 1 && partnerListOpen())
        return ui::HeaderModel{partnerHeaderTitle(), 45, std::nullopt};
    return std::nullopt;
}

std::optional<ui::TextFieldModel> XoCreacionActividad::searchField() const {
    if (!partnerListOpen())
        return std::nullopt;
    return searchFieldModel();
}

void XoCreacionActividad::tapRow(ui::IndexPath path) {
    if (path.row < 0)
        return;
    const auto row = static_cast<std::size_t>(path.row);
    switch (path.section) {
        case 0:
            tapType(row);
            break;
        case 1:
            tapPartner(row);
            break;
        case 2:
            tapField(row);
            break;
        case 3:
            // The button's enabled state is not looked at here. A repeated tap is stopped by
            // creating_ inside the call.
            accionNuevaActividad();
            break;
        default:
            break;
    }
}

void XoCreacionActividad::tapType(std::size_t row) {
    if (esDetalle_ || chosen_ || row >= tipos_.size())
        return;  // the chosen type stays for the life of the screen
    chooseType(row);
}

void XoCreacionActividad::chooseType(std::size_t row) {
    chosen_ = row;
    const auto& code = tipos_[row].code;
    kind_ = CreationRules::partnerKind(code);
    // A type without a partner goes straight to its fields and never loads a list.
    if (kind_ == PartnerKind::none) {
        showFields();
        return;
    }
    setPopoverHeight(kListHeight);
    // Must come before partnerShown_ is set: it puts an empty list in shown_, which partnerRows
    // dereferences as soon as section 1 counts its rows.
    loadCandidates();
    partnerShown_ = true;
    buttonY_ = kListHeight - 40;
    notifyChanged();
}

void XoCreacionActividad::loadCandidates() {
    // A long list (thousands of points of sale) is read off the main thread, as its searches are.
    const auto* t = tipoSeleccionado();
    // Raising the number makes any load still under way arrive with an old one and be dropped.
    const std::uint64_t generation = ++loadGeneration_;
    loading_ = t != nullptr;
    // The lists are shared and constant: they are replaced whole and not edited, so a background
    // search can read one while the screen moves on to another.
    all_ = std::make_shared<const std::vector<CreationPartner>>();
    shown_ = all_;
    searchText_.clear();
    // Raising this as well drops a search still running on the previous list.
    shownGeneration_ = ++searchGeneration_;
    if (!t)
        return;
    // The background work uses this copy and leaves the wizard's members alone. self is touched
    // only back on the main queue, after the alive check.
    const CreationRules rules = rules_;
    platform::performInBackground(
        [rules, code = t->code, generation, alive = alive_, self = this] {
            // A list that cannot be read shows empty, and the rep is told.
            auto list = std::make_shared<const std::vector<CreationPartner>>(
                readOrSay(u"los interlocutores", [&] { return rules.candidates(code); })
                    .value_or(std::nullopt)
                    .value_or(std::vector<CreationPartner>{}));
            platform::MainQueue::async([list = std::move(list), generation, alive, self] {
                // The alive test has to come first, as self may already be gone when it fails. The
                // second test drops a list overtaken by a newer load.
                if (!*alive || generation != self->loadGeneration_)
                    return;
                self->loading_ = false;
                self->all_ = list;
                self->runSearch();  // what was typed meanwhile narrows the list at once
            });
        },
        "interlocutores");
}

void XoCreacionActividad::tapPartner(std::size_t row) {
    if (esDetalle_)
        return;
    // The same tap has two meanings: on the collapsed row it reopens the list, on the open list it
    // picks a partner.
    if (partnerChosen()) {
        // Back to the list; the typed values, the date and the objectives stay.
        const bool wasPdv = pdv_.has_value();
        pdv_.reset();
        dist_.reset();
        mostrandoTomaFechas_ = false;
        editing_.reset();
        // Without fields section 2 has no rows; showFields fills them again once another partner
        // is picked.
        campos_.clear();
        altoVista_ = 100 + kRowHeight * static_cast<double>(tipos_.size());
        if (wasPdv)
            buttonY_ = kListHeight - 40;
        setPopoverHeight(kListHeight);
        return;
    }
    if (row >= shown_->size())
        return;
    // Taken from the narrowed list on screen, not from all_. With a search active, row 0 is the
    // first match.
    const CreationPartner& p = (*shown_)[row];
    if (kind_ == PartnerKind::pointOfSale) {
        // Such a point of sale is refused before pdv_ is set, so the list stays open for another
        // pick.
        if (p.deleted) {
            showAlert(ctexts::kError, ctexts::kDeduplicating, ctexts::kOk);
            return;
        }
        pdv_ = p;
    } else {
        dist_ = p;
    }
    collapsePartner();
}

void XoCreacionActividad::collapsePartner() {
    showFields();
}

void XoCreacionActividad::showFields() {
    const auto* t = tipoSeleccionado();
    if (!t)
        return;
    campos_ = CreationRules::fields(t->code);
    // The present moment is only a default: a date already picked survives going back to the
    // partner list and choosing again.
    if (std::find(campos_.begin(), campos_.end(), cfields::kDate) != campos_.end() && !planificacion_)
        planificacion_ = wizardNow();
    // Counts the type row, the partner row if there is one, and the fields. A type with four
    // fields takes 5 rows without a partner and 6 with one.
    const double n = (kind_ == PartnerKind::none ? 1 : 2) + static_cast<double>(campos_.size());
    altoVista_ = 50 + kRowHeight * n;
    buttonY_ = altoVista_ - 40;
    setPopoverHeight(altoVista_);
}

void XoCreacionActividad::tapField(std::size_t row) {
    if (row >= campos_.size())
        return;
    const std::u16string label = campos_[row];
    if (label == cfields::kObjectives) {
        const auto* t = tipoSeleccionado();
        if (!t)
            return;
        // Each tap builds a new selector. The objectives stay in the wizard, so what was chosen
        // earlier is still there through estaSeleccionado.
        selector_ = std::make_shared<XoObjectiveSelector>(t->code, rules_.catalog());
        selector_->setDelegate(this);
        if (auto* n = AppContext::current().navigator)
            n->present(selector_, ui::Presentation::formSheet(selector_->formSize(), ui::ModalTransition::crossDissolve));
        return;
    }
    if (label == cfields::kDate) {
        editing_.reset();
        // A second tap on the date would otherwise add the picker's height to the popover again.
        if (mostrandoTomaFechas_)
            return;
        // Set when the picker first opens and then kept, so reopening it later does not move the
        // lower limit.
        if (!pickerMinimum_)
            pickerMinimum_ = wizardNow();
        if (!planificacion_)
            planificacion_ = wizardNow();
        mostrandoTomaFechas_ = true;
        altoVista_ += kPickerGrowth;
        setPopoverHeight(altoVista_);
        return;
    }
    if (fieldFor(label)) {
        // Records which row is being edited. The text itself arrives through textChanged, which
        // goes by field id and not by this label.
        editing_ = label;
        notifyChanged();
    }
}

void XoCreacionActividad::textChanged(std::u16string_view field, std::u16string_view text) {
    if (field == cids::kSearch) {
        searchText_ = std::u16string(text);
        runSearch();
        return;
    }
    if (field == cids::kPostalCode) {
        // A text with anything but digits is refused whole: the old code stays and no change is
        // announced.
        if (!allDigits(text))
            return;
        vCodigoPostal_ = std::u16string(text);
    } else if (field == cids::kDescription) {
        vDescripcion_ = std::u16string(text);
    } else if (field == cids::kAddress) {
        vDireccion_ = std::u16string(text);
    } else if (field == cids::kName) {
        vRazonSocial_ = std::u16string(text);
    } else {
        return;
    }
    notifyChanged();
}

void XoCreacionActividad::runSearch() {
    // Raised even for an empty text, so that a search still running cannot replace the full list
    // shown below.
    const std::uint64_t generation = ++searchGeneration_;
    if (searchText_.empty()) {
        shown_ = all_;
        shownGeneration_ = generation;
        notifyChanged();
        return;
    }
    platform::performInBackground(
        [all = all_, text = searchText_, generation, alive = alive_, self = this] {
            auto found = std::make_shared<const std::vector<CreationPartner>>(filterPartners(*all, text));
            platform::MainQueue::async([found = std::move(found), generation, alive, self] {
                if (!*alive || generation != self->searchGeneration_)
                    return;  // a newer text was typed meanwhile
                self->shown_ = found;
                // Records which search the visible list belongs to. While it differs from
                // searchGeneration_, a newer search is still running.
                self->shownGeneration_ = generation;
                self->notifyChanged();
            });
        },
        "busquedaInterlocutor");
}

void XoCreacionActividad::pickDate(platform::Date date) {
    // The wheel moves in steps of five minutes and never shows a moment before its creation.
    platform::Date d(std::floor(date.timeIntervalSinceReferenceDate() / kMinuteStepSeconds) * kMinuteStepSeconds);
    if (pickerMinimum_ && d < *pickerMinimum_)
        d = platform::Date(std::ceil(pickerMinimum_->timeIntervalSinceReferenceDate() / kMinuteStepSeconds) * kMinuteStepSeconds);
    planificacion_ = d;
    notifyChanged();
}

void XoCreacionActividad::addObjetivo(const CreationObjective& o) {
    if (!objetivos_)
        objetivos_.emplace();
    // Appends without looking for an equal entry. removeObjetivo takes out each entry that sameAs
    // matches, so repeats go together.
    objetivos_->push_back(o);
    notifyChanged();
}

void XoCreacionActividad::removeObjetivo(const CreationObjective& o) {
    if (objetivos_)
        std::erase_if(*objetivos_, [&](const CreationObjective& c) { return c.sameAs(o); });
    notifyChanged();
}

bool XoCreacionActividad::estaSeleccionado(const CreationObjective& o) const {
    return objetivos_ && std::any_of(objetivos_->begin(), objetivos_->end(),
                                     [&](const CreationObjective& c) { return c.sameAs(o); });
}

// A snapshot by value, so later edits in the wizard do not reach a creation already handed over. A
// missing date becomes a default Date here; accionNuevaActividad is where incomplete drafts are
// turned away.
CreationRequest XoCreacionActividad::request() const {
    CreationRequest r;
    if (const auto* t = tipoSeleccionado())
        r.type = *t;
    r.kind = kind_;
    r.partner = pdv_ ? pdv_ : dist_;
    r.planned = planificacion_.value_or(platform::Date());
    r.description = vDescripcion_;
    r.address = vDireccion_;
    r.postalCode = vCodigoPostal_;
    r.companyName = vRazonSocial_;
    r.objectives = objetivos_.value_or(std::vector<CreationObjective>{});
    return r;
}

void XoCreacionActividad::accionNuevaActividad() {
    if (creating_)
        return;
    CreationDraft draft;
    if (const auto* t = tipoSeleccionado())
        draft.type = t->code;
    draft.hasPartner = partnerChosen();
    draft.planned = planificacion_;
    draft.address = vDireccion_;
    draft.postalCode = vCodigoPostal_;
    // The weekend check below dereferences planificacion_, so a draft without a date has to be
    // stopped at this point.
    if (!CreationRules::complete(draft)) {
        showAlert(ctexts::kMessage, ctexts::kIncomplete, ctexts::kAccept);
        return;
    }
    const platform::Calendar calendar(AppContext::current().zone());
    // Weekdays count from Sunday as 1 to Saturday as 7, in the context's time zone, so a late
    // Friday visit is not taken for Saturday. If the date cannot be split into components, this
    // check is passed over.
    if (const auto c = calendar.components(*planificacion_); c && (c->weekday == 1 || c->weekday == 7)) {
        showAlert(ctexts::kError, ctexts::kWeekend, ctexts::kAccept);
        return;
    }
    const auto& partner = pdv_ ? pdv_ : dist_;
    // Types without a partner, and partners without a key, skip the search for open activities and
    // go straight to creation.
    if (kind_ != PartnerKind::none && partner && !partner->key.empty()) {
        const auto statuses = rules_.catalog().openActivityStatuses(partner->key);
        if (std::find(statuses.begin(), statuses.end(), status::kNotPlanned) != statuses.end()) {
            auto* alerts = AppContext::current().alerts;
            // The question cannot be put without an alert presenter, so nothing is created
            // unasked.
            if (!alerts)
                return;
            const std::u16string message =
                platform::replaceAll(ctexts::kPendingExists, u"%@", partner->name.value_or(u""));
            alerts->show({ctexts::kMessage, message, {ctexts::kCancel, ctexts::kCreateAnyway}, 0},
                         [alive = alive_, self = this](int button) {
                             if (!*alive)
                                 return;
                             if (button == 0)
                                 MBO_LOG(4, ctexts::kCancelledLog);
                             else
                                 self->startCreation();
                         });
            return;
        }
    }
    startCreation();
}

void XoCreacionActividad::startCreation() {
    // Checked again because the alert's answer arrives after accionNuevaActividad made its own
    // check, and a creation may have begun in between.
    if (creating_)
        return;
    creating_ = true;
    buttonEnabled_ = false;
    // The wizard stays alive until the rows are recorded and its opener told.
    auto self = std::static_pointer_cast<XoCreacionActividad>(shared_from_this());
    auto told = [self](const CreatedActivity& v) {
        if (self->delegado_)
            self->delegado_->refrescoDatosActividad();
        if (self->onCreated_)
            self->onCreated_(v);
    };
    // request() is evaluated here, before the popover closes. A recorder that was set replaces the
    // background recording and becomes responsible for calling told, without which the opener
    // hears nothing.
    if (recorder_)
        recorder_(request(), std::move(told));
    else
        recordCreationInBackground(request(), rules_.catalog(), std::move(told));
    // Closes the popover only if it still shows this wizard, not one that has taken its place.
    if (auto* n = AppContext::current().navigator; n && n->popover().get() == this)
        n->dismissPopover();
    notifyChanged();
}

void XoCreacionActividad::setPopoverHeight(double h) {
    popoverHeight_ = h;
    // While the wizard is not the popover on screen, the height is only remembered. The change is
    // announced either way, so callers need no notifyChanged() of their own.
    if (auto* n = AppContext::current().navigator; n && n->popover().get() == this)
        n->resizePopover({kWidth, h}, true);
    notifyChanged();
}

void XoCreacionActividad::showAlert(std::u16string title, std::u16string message, std::u16string button) {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({std::move(title), std::move(message), {std::move(button)}, 0}, {});
}

std::shared_ptr<XoCreacionActividad> mostrarCreacionActividad(ui::ScreenPtr anchor, ui::Rect anchorRect,
                                                              std::optional<CreationPartnerRef> partner,
                                                              std::function<void()> created) {
    const BuildVariant& variant = AppContext::current().variant;
    // With a partner the wizard is tied to it and skips the type and partner choices; without one
    // it starts from the list of types.
    auto wizard = partner ? std::make_shared<XoCreacionActividad>(variant, kolvaCreationCatalog(), partner->key,
                                                                  partner->rol)
                          : std::make_shared<XoCreacionActividad>(variant, kolvaCreationCatalog());
    // Set before the popover opens, so no creation can finish without the callback in place.
    if (created)
        wizard->setOnCreated([created = std::move(created)](const CreatedActivity&) { created(); });
    auto* n = AppContext::current().navigator;
    // Without a navigator the wizard is returned unshown, so a result that is not null does not
    // mean it is on screen.
    if (!n)
        return wizard;
    // The wizard sizes the popover as it loads, and again at each step.
    n->showPopover(wizard, {XoCreacionActividad::kWidth, 140}, std::move(anchor), anchorRect,
                   static_cast<std::uint8_t>(ui::kArrowAny));
    return wizard;
}

}  // namespace app
