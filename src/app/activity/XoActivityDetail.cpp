/*
 * Reads one activity through the store when the screen loads and serves it as table rows, bar
 * buttons and comment fields. viewDidLoad has to run first: it fills act_, which most methods
 * test, and self_, which the buttons and background work use. Two gates control changes: type_ for
 * the comment fields and the date row, editable() for the forms and their buttons. Typed text sets
 * an edited flag, chequearComentarios hands the flagged texts to a background thread, and the
 * outcome comes back on the main queue, where refused texts are marked as edited again. A form's
 * writes come back through updateView, which reads the activity again and rebuilds the lists.
 */
#include "app/activity/XoActivityDetail.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include "app/activity/ActivityClosingRules.h"
#include "app/activity/XoActionPicker.h"
#include "app/pdv/PdvSectionNavigation.h"
#include "app/shell/AppContext.h"
#include "app/shell/NoRoom.h"
#include "app/shell/TextLimits.h"
#include "app/shell/WebScreens.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/text/TextOps.h"
#include "platform/time/Clock.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Navigator.h"

namespace app {

namespace dtexts = detail_texts;
namespace dids = detail_field_ids;

namespace {

// Shown as "Finalizada"; it also makes editable() false when the activity's closed flag is not
// set.
constexpr char16_t kClosedStatus[] = u"E0003";
// The four letters as text, not an absent value: buildLists leaves out rows that carry them as
// their code.
constexpr char16_t kNullCode[] = u"NULL";

// Gives an empty string when no formatter can be made for the pattern, so callers need no check of
// their own.
std::u16string formatIn(platform::Date d, const char16_t* pattern, const platform::TimeZone& zone) {
    const auto f = platform::DateFormatter::create(pattern, zone, "es_ES");
    return f ? f->format(d) : std::u16string();
}

// A day kept in the device's zone and a time of day kept as GMT: the time is shown one hour on, two in summer.
std::u16string dayAndTime(const std::optional<platform::Date>& day, const std::optional<platform::Date>& time,
                          platform::Date summerCheck) {
    // Half a moment is not shown: with the day or the time missing the whole text is empty.
    if (!day || !time)
        return {};
    const auto zone = AppContext::current().zone();
    // Adds seconds to the time before it is printed as GMT. A stored 09:30 shows as 10:30 (3600),
    // or as 11:30 (7200) when summerCheck falls in the zone's daylight saving time.
    const double shift = zone.isDaylightSavingTime(summerCheck) ? 7200 : 3600;
    return formatIn(*day, u"dd/MM/yyyy", zone) + u" a las " +
           formatIn(*time + shift, u"HH:mm", platform::TimeZone::gmt());
}

// Comments a store refused, by activity id and comment type, until one is stored: a detail opened again shows
// them as edited. Main thread only.
std::map<std::pair<std::u16string, std::u16string>, std::u16string>& unsavedComments() {
    // A function-local static outlives the details that fill it, which is how a refused text
    // reaches the next detail of the same activity. It is in memory and ends with the process.
    static std::map<std::pair<std::u16string, std::u16string>, std::u16string> kept;
    return kept;
}

// Both parts are needed; with one missing the result is empty rather than half a name.
std::u16string fullName(const std::optional<std::u16string>& first, const std::optional<std::u16string>& last) {
    return first && last ? *first + u" " + *last : std::u16string();
}

}  // namespace

// The store is held by reference and its address also goes to the background thread that saves
// comments, so it must outlive both this detail and a save still running.
XoActivityDetail::XoActivityDetail(DetailRequest request, ActivityDetailStore& store)
    : request_(std::move(request)), store_(store) {}

void XoActivityDetail::registerClass() {
    ui::ScreenClasses::registerClass(kClassName, u"XoPDVGeneric");
}

void XoActivityDetail::viewDidLoad() {
    // Cannot be done in the constructor, since shared_from_this needs a shared_ptr that already
    // owns the object. self_ is weak, so the button actions that copy it do not keep the screen
    // alive.
    self_ = std::static_pointer_cast<XoActivityDetail>(shared_from_this());
    try {
        // The surrogate key goes to the open reader alone; a closed activity is found by its id.
        act_ = request_.closed ? store_.closed(request_.id) : store_.open(request_.id, request_.surrogateKey);
        if (act_) {
            const std::u16string typeCode = act_->type.value_or(u"");
            custObj_ = store_.objectiveCustomizing(typeCode);
            custRes_ = store_.resultCustomizing(typeCode);
            typeText_ = store_.typeDescription(typeCode);
            // Without a number and a role there is no lookup, partnerName_ stays unset and title()
            // falls back to its default text.
            if (act_->bpNumber && act_->bpRol && !act_->bpNumber->empty())
                partnerName_ = store_.partnerName(*act_->bpNumber, *act_->bpRol);
        }
    } catch (const objectlayer::ZYRBaseException& e) {
        // Nothing is shown rather than a part of the activity's rows, which would pass for all of them.
        act_.reset();
        // The customizing may have been read before a later call threw, so it is dropped along
        // with the activity.
        custObj_.clear();
        custRes_.clear();
        sayCannotRead(u"la actividad " + request_.id, e);
        return;
    }
    // The read worked but found no such activity, hence a notice and not the read error above.
    // Returning here also skips the exit observer, as there would be nothing to store.
    if (!act_) {
        if (auto* alerts = AppContext::current().alerts)
            alerts->show({dtexts::kNotice, dtexts::kNotOnTablet, {u"Aceptar"}, 0}, {});
        return;
    }
    // 1 lets the comments and the next-visit date be changed, 0 makes them read-only. The request
    // can ask for less than the activity allows, not for more. editable() is a separate test that
    // looks at the status too.
    type_ = request_.type != 0 && !act_->closed && act_->mayModify ? 1 : 0;
    const std::u16string typeCode = act_->type.value_or(u"");
    buildLists();
    lookUpSurvey();
    commentObjec_ = commentText(act_->comments, comment_types::kObjective, act_->closed);
    commentResult_ = commentText(act_->comments, comment_types::kResult, act_->closed);
    commentNext_ = commentText(act_->comments, comment_types::kNextVisit, act_->closed);
    // The template fills an empty result without setting resuModify_, so a template nobody touches
    // is not stored as a comment. It has to come before the loop below, where a kept text replaces
    // it.
    if (typeCode == u"ZP40" && commentResult_.empty() && !act_->closed)
        commentResult_ = dtexts::kVisitTemplate;
    if (!act_->closed)
        for (const char16_t* type : {comment_types::kObjective, comment_types::kResult, comment_types::kNextVisit})
            if (const auto kept = unsavedComments().find({act_->id, type}); kept != unsavedComments().end()) {
                // The three types in the loop are ones commentOf knows, so neither pointer is
                // null. Setting the flag makes the next chequearComentarios try the kept text
                // again.
                const auto [text, edited] = commentOf(type);
                *text = kept->second;
                *edited = true;
            }
    // Going to the background stores what was typed, as leaving does.
    exitApp_ = ui::AppLifecycle::observeExit(AppContext::current().notificationCenter(), [weak = weak_from_this()] {
        // The detail owns this observer through exitApp_, so the callback holds a weak pointer; a
        // strong one could keep the detail alive through its own member.
        if (auto self = std::static_pointer_cast<XoActivityDetail>(weak.lock()))
            self->chequearComentarios();
    });
    notifyChanged();
}

// Works from act_ alone and clears both lists first, so updateView can call it again after a fresh
// read.
void XoActivityDetail::buildLists() {
    objetivos_.clear();
    for (const auto& o : act_->objectives) {
        // Compares with the rows already kept, not with all rows read. If a deleted row comes
        // first and a live one with the same code and group follows, the live one is still listed;
        // of two live ones the first stays.
        const bool seen = std::any_of(objetivos_.begin(), objetivos_.end(), [&](const DetailObjective& k) {
            return k.code == o.code && k.group == o.group;
        });
        if (!seen && !o.deleted && o.code != kNullCode)
            objetivos_.push_back(o);
    }
    // Results are not merged as objectives are: two with the same code and group give two rows.
    resultados_.clear();
    for (const auto& r : act_->results)
        if (!r.pendingDelete && r.code != kNullCode)
            resultados_.push_back(r);
}

// presentPage sets covered_ just before it presents, and the next disappearance takes both flags
// back. Without covered_ nothing changes, so showingForm_ set by openForm is left alone.
void XoActivityDetail::viewWillDisappear() {
    if (covered_) {
        covered_ = false;
        showingForm_ = false;
    }
}

void XoActivityDetail::viewDidDisappear() {
    auto* n = AppContext::current().navigator;
    if (!n || !onLeftPane_)
        return;
    // Being off screen does not tell whether the detail was left or covered; its presence in the
    // detail pane's stack does.
    const auto stack = n->stack(ui::Pane::detail);
    if (std::find(stack.begin(), stack.end(), shared_from_this()) != stack.end())
        return;  // covered, not left
    const auto hook = onLeftPane_;  // the hook may drop the last reference to this detail
    hook();
}

// The type decides which text names the activity; the partner's name is used for types that
// neither of the first two tests catches.
std::u16string XoActivityDetail::title() const {
    if (!act_)
        return dtexts::kDefaultTitle;
    const std::u16string type = act_->type.value_or(u"");
    // For these types a missing description gives an empty title; it does not fall through to the
    // partner or the default.
    if (typeIsOneOf(type, {u"ZP40", u"ZS40", u"ZA40", u"ZP60", u"ZS60", u"ZA60", u"ZP61", u"ZS61", u"ZA61", u"ZS70",
                           u"ZS80", u"ZA70", u"ZA80", u"ZP70", u"ZP80"}))
        return act_->description.value_or(u"");
    if (type == u"ZG01")
        return act_->companyName.value_or(u"");
    if (partnerName_)
        return u"Actividad en " + *partnerName_;
    return dtexts::kDefaultTitle;
}

// An absent status differs from the closed one and so does not block editing.
bool XoActivityDetail::editable() const {
    return act_ && !act_->closed && act_->status != kClosedStatus && act_->mayModify;
}

// The number of rows depends on the activity, so headerDetail finds its value by label and not by
// a fixed row. With a partner number, a type other than ZG01, one main responsible and two others
// there are seven: type, account, status, date, main manager and two second managers.
std::vector<std::u16string> XoActivityDetail::headerLabels() const {
    std::vector<std::u16string> labels{dtexts::kType};
    if (!act_)
        return labels;
    // Absent and empty differ here: no number means no row, an empty number means the description
    // takes the account's place.
    if (act_->bpNumber)
        labels.push_back(act_->bpNumber->empty() ? dtexts::kDescription : dtexts::kAccount);
    if (act_->type == u"ZG01")
        labels.insert(labels.end(), {dtexts::kAddress, dtexts::kPostalCode, dtexts::kName});
    labels.insert(labels.end(), {dtexts::kStatus, dtexts::kDate, dtexts::kMainManager});
    for (const auto& r : act_->responsibles)
        if (r.isMain != u"X")
            labels.push_back(dtexts::kSecondManager);
    return labels;
}

std::u16string XoActivityDetail::headerDetail(std::size_t row) const {
    const auto labels = headerLabels();
    if (!act_ || row >= labels.size())
        return {};
    const std::u16string& label = labels[row];
    if (label == dtexts::kType)
        return typeText_.value_or(u"");
    if (label == dtexts::kAccount)
        return act_->bpNumber.value_or(u"");
    if (label == dtexts::kDescription)
        return act_->description.value_or(u"");
    if (label == dtexts::kAddress)
        return act_->street.value_or(u"");
    if (label == dtexts::kPostalCode)
        return act_->postCode.value_or(u"");
    if (label == dtexts::kName)
        return act_->companyName.value_or(u"");
    if (label == dtexts::kStatus) {
        const std::u16string s = act_->status.value_or(u"");
        // A close still pending already reads as finished, whatever the status says. A status
        // outside the four known codes shows as empty text.
        if (s == kClosedStatus || act_->pendingClose)
            return u"Finalizada";
        if (s == u"E0002")
            return u"Planificada";
        if (s == u"E0001")
            return u"Sin Planificar";
        if (s == u"E0009")
            return u"Anulada";
        return {};
    }
    // The activity's own day decides between one hour and two. The default date is harmless: it is
    // used when dateIni is missing, and dayAndTime then returns empty text.
    if (label == dtexts::kDate)
        return dayAndTime(act_->dateIni, act_->timeIni, act_->dateIni.value_or(platform::Date()));
    if (label == dtexts::kMainManager) {
        // The last main responsible with both names wins. Without one, the employee name of the
        // synchronising user is tried, and then the user code itself is shown.
        std::optional<std::u16string> name;
        for (const auto& r : act_->responsibles)
            if (r.isMain == u"X" && r.firstName && r.lastName)
                name = fullName(r.firstName, r.lastName);
        if (name)
            return *name;
        const std::u16string user = XoSettingController::upperCaseSyncUser();
        if (const auto e = store_.employeeName(user))
            return e->first + u" " + e->second;
        return user;
    }
    // The k-th "Gestor Secundario" row shows the k-th responsible that is not the main one.
    const auto k = static_cast<std::size_t>(std::count(labels.begin(), labels.begin() + static_cast<long>(row),
                                                       std::u16string(dtexts::kSecondManager)));
    // k counts the "Gestor Secundario" labels before this row. With such labels at rows 5 and 6,
    // row 6 has k = 1 and shows the second responsible who is not the main one. The test on isMain
    // stands first so that seen does not advance for the main one.
    std::size_t seen = 0;
    for (const auto& r : act_->responsibles)
        if (r.isMain != u"X" && seen++ == k)
            return fullName(r.firstName, r.lastName);
    return {};
}

std::u16string XoActivityDetail::descriptionOf(const std::vector<DetailCustomizing>& custo, const std::u16string& code,
                                               const std::u16string& group) const {
    // Code and group must both match. A row whose pair is not in the customizing still appears,
    // with empty text.
    for (const auto& c : custo)
        if (c.code == code && c.group == group)
            return c.description;
    return {};
}

std::u16string XoActivityDetail::sectionTitle(int section) const {
    switch (section) {
        case 0:
            return dtexts::kInfo;
        case 1:
            return dtexts::kObjective;
        case 2:
            return dtexts::kResult;
        case 3:
            return dtexts::kNextVisit;
        default:
            return {};
    }
}

// With no customizing for the type the form would have no categories to offer, so the button is
// hidden.
bool XoActivityDetail::showsObjectivesButton() const {
    return editable() && !custObj_.empty();
}

bool XoActivityDetail::showsResultsButton() const {
    return editable() && !custRes_.empty();
}

bool XoActivityDetail::showsActionsButton() const {
    // Looks at resultados_, so a result waiting for its deletion does not bring the button up.
    return editable() && std::any_of(resultados_.begin(), resultados_.end(), [](const DetailResult& r) {
               return r.group == kActionGroupA && (r.code == u"0070" || r.code == u"0080" || r.code == u"0090");
           });
}

std::optional<std::u16string> XoActivityDetail::leftButtonTitle() const {
    if (act_ && typeIsOneOf(act_->type.value_or(u""), {u"ZP10", u"ZA10", u"ZP20", u"ZA20"}))
        return std::u16string(dtexts::kLastEvaluation);
    return std::nullopt;
}

std::vector<std::u16string> XoActivityDetail::rightButtonTitles() const {
    std::vector<std::u16string> titles;
    // Needs a detail opened from the history that may be changed; the button goes once finishing_
    // is set.
    if (fromHistory_ && type_ == 1 && !finishing_)
        titles.push_back(dtexts::kFinish);
    if (showsSurveyButton())
        titles.push_back(dtexts::kEvaluate);
    return titles;
}

ui::NavigationItem XoActivityDetail::navigationItem() const {
    ui::NavigationItem item = ui::Screen::navigationItem();
    // Wraps a method without parameters so that it runs if the detail still exists. The pointer is
    // copied when the item is built: buttons built before viewDidLoad hold an empty one and do
    // nothing.
    const auto on = [weak = self_](void (XoActivityDetail::*action)()) {
        return [weak, action] {
            if (const auto self = weak.lock())
                ((*self).*action)();
        };
    };
    if (const auto left = leftButtonTitle())
        item.leftButtons.push_back({*left, {}, on(&XoActivityDetail::mostrarUltimaEvaluacion)});
    // Buttons are matched by their title. Whatever is not "Finalizar" gets the survey action, so a
    // further title in rightButtonTitles needs its own branch here.
    for (const auto& title : rightButtonTitles()) {
        if (title == dtexts::kFinish)
            item.rightButtons.push_back({title, {}, [weak = self_] {
                                             // Called directly and not through on(), because
                                             // finalizar takes a parameter and a default argument
                                             // is not part of a method pointer's type.
                                             if (const auto self = weak.lock())
                                                 self->finalizar();
                                         }});
        else
            item.rightButtons.push_back({title, {}, on(&XoActivityDetail::realizarEncuesta)});
    }
    return item;
}

std::u16string XoActivityDetail::nextVisitText() const {
    const auto zone = AppContext::current().zone();
    // A date just picked wins over the stored one. It is a single moment, so day and time are both
    // printed in the device's zone without the hour shift that the stored pair gets.
    if (nextVisitDate_)
        return formatIn(*nextVisitDate_, u"dd/MM/yyyy", zone) + u" a las " + formatIn(*nextVisitDate_, u"HH:mm", zone);
    if (!act_)
        return {};
    return dayAndTime(act_->nextVisitDateIni, act_->nextVisitTimeIni, AppContext::current().clockOrSystem().now());
}

int XoActivityDetail::cuantasFilas() const {
    if (!act_)
        return 0;
    // The closed flag is tested before the status, so a closed activity without a partner number
    // has one row whatever its status is.
    if (act_->closed)
        return act_->bpNumber.value_or(u"").empty() ? 1 : 2;
    if (act_->status == kClosedStatus)
        return 2;
    return act_->mayModify ? 5 : 2;
}

bool XoActivityDetail::partnerBeingDeduplicated() const {
    // An activity without a partner number answers false without asking the store.
    return act_ && act_->bpNumber && store_.pointOfSaleDeleted(*act_->bpNumber);
}

int XoActivityDetail::numberOfSections() const {
    if (!act_)
        return 0;
    // The section left out is the last one, so the others keep their indexes and the switches on
    // the section number hold for both cases.
    return XoActivityControl::esVisitaAM(act_->type) ? 3 : 4;
}

int XoActivityDetail::numberOfRows(int section) const {
    switch (section) {
        case 0:
            return static_cast<int>(headerLabels().size());
        case 1:
            // The extra row is the comment, after the listed ones; isCommentRow relies on that
            // place.
            return static_cast<int>(objetivos_.size()) + 1;
        case 2:
            return static_cast<int>(resultados_.size()) + 1;
        case 3:
            return 2;
        default:
            return 0;
    }
}

bool XoActivityDetail::isCommentRow(ui::IndexPath p) const {
    // With two objectives, section 1 has rows 0 to 2 and row 2 is the comment. In section 3 the
    // date is row 0 and the comment row 1.
    return (p.section == 1 && p.row == static_cast<int>(objetivos_.size())) ||
           (p.section == 2 && p.row == static_cast<int>(resultados_.size())) || (p.section == 3 && p.row == 1);
}

std::optional<double> XoActivityDetail::rowHeight(ui::IndexPath path) const {
    return isCommentRow(path) ? kCommentHeight : kRowHeight;
}

std::optional<ui::HeaderModel> XoActivityDetail::header(int section) const {
    return ui::HeaderModel{sectionTitle(section), kHeaderHeight, std::nullopt};
}

ui::CellModel XoActivityDetail::cell(ui::IndexPath path) const {
    ui::CellModel c;
    c.style = 1;
    c.selectable = false;
    // rowHeight returns a value on both of its branches, so it can be dereferenced without a test.
    c.height = *rowHeight(path);
    if (isCommentRow(path)) {
        ui::TextFieldModel f;
        f.multiline = true;
        f.editable = type_ == 1;
        // The box starts 30 down and is 220 high, which ends at 250, the row height
        // kCommentHeight. A change to one needs a change to the other.
        f.frame = ui::Rect(10, 30, 600, 220);
        text_limits::limitTo(f, text_limits::kComment);
        if (path.section == 1) {
            c.texts = {dtexts::kObjectiveComment};
            // The id comes back in textChanged, where it picks the text and the edited flag to
            // set.
            f.id = dids::kObjectiveComment;
            f.text = commentObjec_;
        } else if (path.section == 2) {
            c.texts = {dtexts::kResultComment};
            f.id = dids::kResultComment;
            f.text = commentResult_;
        } else {
            c.texts = {dtexts::kNextComment};
            f.id = dids::kNextComment;
            f.text = commentNext_;
        }
        // The label sits over the box, at the row's top, so that a long comment runs under it, not through it;
        // 250 wide each, as "Comentario Objetivo" in this font needs more than 180.
        ui::CellTextFrame label;
        label.frame = ui::Rect(10, 0, 250, 35);
        label.font = XoColorSelector::fontForTextWithSize(18);
        c.textFrames = {label};
        c.field = std::move(f);
        return c;
    }
    // A negative row becomes 0 before the cast, which would otherwise turn it into a huge unsigned
    // number.
    const auto row = static_cast<std::size_t>(std::max(path.row, 0));
    switch (path.section) {
        case 0:
            // A row past the end leaves the cell without texts instead of reading outside the
            // list; the two sections below do the same.
            if (row < headerLabels().size())
                c.texts = {headerLabels()[row], headerDetail(row)};
            break;
        case 1:
            if (row < objetivos_.size())
                c.texts = {descriptionOf(custObj_, objetivos_[row].code, objetivos_[row].group)};
            break;
        case 2:
            if (row < resultados_.size())
                c.texts = {descriptionOf(custRes_, resultados_[row].code, resultados_[row].group)};
            break;
        case 3:
            c.texts = {dtexts::kNextDate, nextVisitText()};
            // The one kind of row that can be tapped; tapRow tests type_ again for itself.
            c.selectable = type_ == 1;
            break;
        default:
            break;
    }
    return c;
}

void XoActivityDetail::tapRow(ui::IndexPath path) {
    if (type_ == 0 || !act_ || act_->closed)
        return;
    if (path.section == 3 && path.row == 0) {
        pickerShown_ = true;
        if (auto* n = AppContext::current().navigator) {
            // The earlier popover goes and the earlier picker loses its delegate, so a picker that
            // has been replaced can no longer change the date.
            if (n->popover())
                n->dismissPopover();
            if (picker_)
                picker_->setDelegate(nullptr);
            picker_ = std::make_shared<XoPickerViewController>(
                nextVisitDate_.value_or(AppContext::current().clockOrSystem().now()));
            picker_->setDatePickerMode(static_cast<int>(DatePickerMode::dateAndTime));
            // The delegate is a plain pointer to this detail, which is why the destructor has to
            // clear it.
            picker_->setDelegate(this);
            n->showPopover(picker_, kPickerSize, shared_from_this(), nextVisitRowFrame(), ui::kArrowRight);
        }
        notifyChanged();
    }
}

ui::Rect XoActivityDetail::nextVisitRowFrame() const {
    // Where the grouped table puts the row: the headers and rows above it, one on another.
    double y = 0;
    // Seven header rows, no objectives and one result give 50 + 280, 50 + 250 and 50 + 40 + 250,
    // so y is 970. The header of section 3 adds 50 and the date row starts at 1020.
    for (int s = 0; s < 3 && s < numberOfSections(); ++s) {
        y += kHeaderHeight;
        for (int r = 0; r < numberOfRows(s); ++r)
            y += rowHeight({s, r}).value_or(kRowHeight);
    }
    return {0, y + kHeaderHeight, kPaneWidth, kRowHeight};
}

XoActivityDetail::~XoActivityDetail() {
    // The navigator may still hold the picker's popover.
    if (picker_)
        picker_->setDelegate(nullptr);
}

void XoActivityDetail::changeDate(platform::Date date) {
    // Kept in memory, where nextVisitText prefers it to the stored date. chequearComentarios
    // stores the comments and not this date.
    nextVisitDate_ = date;
    notifyChanged();
}

void XoActivityDetail::textChanged(std::u16string_view field, std::u16string_view text) {
    if (type_ == 0)
        return;
    if (field == dids::kObjectiveComment) {
        commentObjec_ = std::u16string(text);
        objModify_ = true;
    } else if (field == dids::kResultComment) {
        commentResult_ = std::u16string(text);
        resuModify_ = true;
    } else if (field == dids::kNextComment) {
        commentNext_ = std::u16string(text);
        nextModify_ = true;
    } else {
        // An unknown field changes nothing, so no change is announced.
        return;
    }
    notifyChanged();
}

void XoActivityDetail::chequearComentarios(std::function<void()> done) {
    std::vector<std::pair<std::u16string, std::u16string>> edits;
    // The texts are copied here on the main thread, so later typing does not touch what the
    // background thread writes.
    if (act_ && !act_->closed) {
        if (objModify_)
            edits.emplace_back(comment_types::kObjective, commentObjec_);
        if (resuModify_)
            edits.emplace_back(comment_types::kResult, commentResult_);
        if (nextModify_)
            edits.emplace_back(comment_types::kNextVisit, commentNext_);
    }
    // Cleared before the save starts, not after it. A flag found set when the result comes back
    // therefore means newer typing, which is what keepUnsaved tests.
    objModify_ = resuModify_ = nextModify_ = false;
    // With nothing to store, done is still queued and not called at once, so the caller sees it
    // run after this method returns. Without an activity edits is empty, so this return also
    // protects act_->id below.
    if (edits.empty()) {
        if (done)
            platform::MainQueue::async(std::move(done));
        return;
    }
    // One thread for all of them: the package lets writers run side by side, and three saves of one visit at once
    // could meet on the same rows.
    platform::performInBackground(
        [store = &store_, id = act_->id, edits = std::move(edits), weak = self_, done = std::move(done)] {
            std::vector<std::pair<std::u16string, std::u16string>> failed;
            bool noRoom = false;
            for (const auto& [type, text] : edits) {
                // A refused comment does not stop the rest; the others are still tried.
                const auto stored = store->storeComment(id, type, text);
                if (stored == ActivityDetailStore::CommentStore::stored)
                    continue;
                failed.emplace_back(type, text);
                noRoom = noRoom || stored == ActivityDetailStore::CommentStore::noRoom;
            }
            // Back to the main queue, because unsavedComments, the detail and the alerts belong to
            // the main thread.
            platform::MainQueue::async([weak, id, edits, failed, noRoom, done] {
                auto& kept = unsavedComments();
                // First the entries of this save are dropped, then the refused ones are put back.
                // An objective refused last time and stored now leaves the map, while a result
                // refused now enters it.
                for (const auto& [type, text] : edits)
                    kept.erase({id, type});
                for (const auto& [type, text] : failed)
                    kept[{id, type}] = text;
                // If the detail has gone, the map alone carries the texts to the next one.
                if (const auto self = weak.lock())
                    self->keepUnsaved(failed);
                // One alert covers several failures, and a single refusal for lack of room is
                // enough to choose the no-room text.
                if (!failed.empty())
                    if (auto* alerts = AppContext::current().alerts)
                        alerts->show({u"Error", noRoom ? kNoRoomToSave : dtexts::kCommentNotSaved, {u"Aceptar"}, 0},
                                     {});
                // Runs after failures too and is not told of them, so a caller cannot take it as
                // proof that the comments were stored.
                if (done)
                    done();
            });
        },
        "comentario");
}

// The pointers lead into this object's own members and are valid while the detail lives.
std::pair<std::u16string*, bool*> XoActivityDetail::commentOf(std::u16string_view type) {
    if (type == comment_types::kObjective)
        return {&commentObjec_, &objModify_};
    if (type == comment_types::kResult)
        return {&commentResult_, &resuModify_};
    if (type == comment_types::kNextVisit)
        return {&commentNext_, &nextModify_};
    return {nullptr, nullptr};
}

void XoActivityDetail::keepUnsaved(const std::vector<std::pair<std::u16string, std::u16string>>& failed) {
    bool changed = false;
    for (const auto& [type, text] : failed) {
        const auto [current, edited] = commentOf(type);
        // If "abc" was refused while the user went on to "abcd", the flag is already set and
        // "abcd" stays for the next save.
        if (!current || *edited)
            continue;  // typed over since: the newer text is the one to store
        *current = text;
        *edited = true;
        changed = true;
    }
    if (changed)
        notifyChanged();
}

bool XoActivityDetail::navigateToPDV() {
    const std::u16string number = act_ ? act_->bpNumber.value_or(u"") : u"";
    const std::u16string rol = act_ ? act_->bpRol.value_or(u"") : u"";
    bool onDevice = false;
    try {
        // The store is asked when either the number or the role is present. Without an activity
        // both are empty, so onDevice stays false and act_->id below is not reached.
        onDevice = (!number.empty() || !rol.empty()) && store_.partnerOnDevice(number, rol);
    } catch (const objectlayer::ZYRBaseException& e) {
        sayCannotRead(u"el interlocutor " + number, e);  // not "download it": it may well be on the device
        return false;
    }
    if (onDevice) {
        if (openPartner_)
            openPartner_(number, rol, act_->id);
        // True means that the partner is on the device, even when no opener has been set.
        return true;
    }
    if (auto* alerts = AppContext::current().alerts)
        alerts->show({u"Error", dtexts::kDownloadPdv, {u"Aceptar"}, 0}, {});
    return false;
}

std::shared_ptr<XoActivityForm> XoActivityDetail::actionInsertObj() {
    return openForm(true);
}

std::shared_ptr<XoActivityForm> XoActivityDetail::actionInsertResu() {
    return openForm(false);
}

std::shared_ptr<XoActivityForm> XoActivityDetail::openForm(bool objectives) {
    // Callers get a null form when the activity may not be changed, so they must test the result.
    if (!editable())
        return nullptr;
    auto form = std::make_shared<XoActivityForm>(objectives ? form_texts::kObjectives : form_texts::kResults,
                                                 formCategories(objectives ? custObj_ : custRes_), objectives,
                                                 act_->id, act_->type.value_or(u""), store_,
                                                 AppContext::current().variant);
    form->setDelegate(std::static_pointer_cast<XoActivityDetail>(shared_from_this()));
    // The results form alone offers actions, for the activity's partner; a store set by
    // setActionPickerStore takes the place of the default.
    if (!objectives)
        form->offerActions(pickerStore_ ? *pickerStore_ : cmktActionPickerStore(), act_->bpNumber.value_or(u""));
    // Stays set until updateView or formClosed clears it. The form is returned even when there is
    // no navigator to present it.
    showingForm_ = true;
    if (auto* n = AppContext::current().navigator)
        n->present(form, ui::Presentation::formSheet(form->formSize(), ui::ModalTransition::crossDissolve));
    return form;
}

void XoActivityDetail::formWriting() {
    writingShown_ = true;
    notifyChanged();
}

void XoActivityDetail::updateView() {
    // Both flags go before the read, so the progress overlay also ends when there is no activity
    // or the read throws.
    showingForm_ = false;
    writingShown_ = false;
    if (!act_)
        return;
    try {
        // Chooses the reader by the loaded activity's own closed flag, not by the request. If
        // nothing is found, the activity and the lists stay as they were.
        if (auto fresh = act_->closed ? store_.closed(act_->id) : store_.open(act_->id, std::nullopt)) {
            fresh->comments = act_->comments;  // the typed comments stay as they are
            act_ = std::move(fresh);
            buildLists();
        }
    } catch (const objectlayer::ZYRBaseException& e) {
        sayCannotRead(u"la actividad " + act_->id, e);  // the lists shown stay whole, as read before the form
    }
    notifyChanged();
}

void XoActivityDetail::presentPage(std::shared_ptr<ui::Screen> page) {
    // The flags are set before presenting, so that viewWillDisappear finds covered_ when the page
    // takes the screen.
    covered_ = true;
    showingForm_ = true;
    AppContext::current().notificationCenter().post(std::u16string(kDetailCoveredNotification));
    if (auto* n = AppContext::current().navigator)
        n->present(std::move(page), ui::Presentation::fullScreen());
}

void XoActivityDetail::mostrarUltimaEvaluacion() {
    // The page is asked for by partner number; an activity without one sends an empty string.
    if (act_)
        presentPage(XoContenedorWeb::initConURL(directoryServletUrl(), kWebLastEvaluation,
                                                act_->bpNumber.value_or(u""), std::u16string()));
}

void XoActivityDetail::mostrarAcciones() {
    if (act_)
        presentPage(XoContenedorWeb::initConURL(directoryServletUrl(), kWebActions, act_->bpNumber.value_or(u""),
                                                std::u16string()));
}

void XoActivityDetail::mostrarDetalleOnline() {
    // Goes by activity type and id, unlike the two pages above, which go by partner number.
    if (act_)
        presentPage(XoContenedorWeb::initConDetalleActividadDelTipo(act_->type.value_or(u""), act_->id));
}

}  // namespace app
