/*
 * Holds the rules for sales activities: who may change one, which types have which detail, how a
 * closure waits and is carried out, and how a follow-up is created. Activity data passes through
 * the ActivityStore interface, whose default implementation uses the generated package classes and
 * which ScopedActivityStore can replace for a time. Pending closures, next-visit dates and local
 * comments live in the user defaults, and code that rewrites those lists holds
 * defaultsListsLock(). An id enters the pending list first; comprobarCierres later releases
 * held-back comments, closes the activity, and drops the id in a later pass.
 */
#include "app/shell/XoActivityControl.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "app/shell/AppContext.h"
#include "app/shell/DefaultsLists.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/util/MBOLogger.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "platform/core/Object.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/TextOps.h"
#include "platform/time/Calendar.h"
#include "platform/time/Clock.h"
#include "platform/ui/Alert.h"

namespace app {
namespace {

// The open activities of the package, their comments and the procedure durations, through the generated classes.
class PackageActivityStore final : public ActivityStore {
  public:
    // Copies the fields the rules need, so callers hold plain values and not the package object.
    // The responsibles are not filled in here; esGestorPrincipal needs a caller that supplies
    // them.
    std::optional<ActivityFacts> find(const std::u16string& id) override {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!a)
            return std::nullopt;
        ActivityFacts f;
        f.id = a->ACTVT_ID();
        f.type = a->ACTVT_TYPE();
        f.status = a->STATUS();
        f.pending = a->isPending();
        f.replayPending = a->replayPending();
        f.lastOperation = a->getLastOperation();
        return f;
    }
    // One entry per comment row, in the order of commentRows. The position in this vector is the
    // index that releaseComment expects.
    std::vector<CommentFacts> comments(const std::u16string& id) override {
        std::vector<CommentFacts> out;
        for (const auto& c : commentRows(id))
            out.push_back({c->isPending(), c->disableSubmit(), c->replayPending()});
        return out;
    }
    // Finds the rows again and addresses one by its index, so the index must come from a recent
    // comments() call for the same id. An index past the end is ignored.
    void releaseComment(const std::u16string& id, std::size_t index, bool submit) override {
        const auto rows = commentRows(id);
        if (index >= rows.size())
            return;
        // The hold is lifted and stored before submitting, so the row is already free when
        // submitPending runs.
        rows[index]->setDisableSubmit(false);
        rows[index]->updateCore();  // stored without an operation of its own
        if (submit)
            rows[index]->submitPending();
    }
    // No type and no customizing row both give nullopt, and the caller chooses the default:
    // cerrarActividad takes 0 minutes, followUpMinutes its own constant.
    std::optional<int64_t> procedureDuration(const std::optional<std::u16string>& type) override {
        if (!type)
            return std::nullopt;
        const auto p = kolva::ZYR_KOLVAACTVT_PROCDUR_CUST::findByPrimaryKey(*type);
        return p ? std::optional<int64_t>(p->DURATION().toInt64()) : std::nullopt;
    }
    // Writes the closing values and submits the closure. An activity that is no longer on the
    // device is skipped without an error.
    void close(const std::u16string& id, const CloseValues& v) override {
        const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!a)
            return;
        // The start decides for all four fields; without it they keep what they had. The date and
        // time columns receive the same moment.
        if (v.nextVisitStart) {
            a->setNEXT_VISIT_DATE_INI(v.nextVisitStart);
            a->setNEXT_VISIT_TIME_INI(v.nextVisitStart);
            a->setNEXT_VISIT_DATE_FIN(v.nextVisitEnd);
            a->setNEXT_VISIT_TIME_FIN(v.nextVisitEnd);
        }
        // This is the status that puedeModificarActividad refuses. The fields are set before
        // CLOSE_ACTVT, so the operation finds them in place.
        a->setSTATUS(std::u16string(u"E0003"));
        a->setCLOUSURE_DATE(v.closedAt);
        a->setCLOUSURE_TIME(v.closedAt);
        a->CLOSE_ACTVT();
        a->submitPending();
    }
    // Fills a new instance and calls the create operation. Exceptions are not caught here;
    // crearActividadProximaVisita turns them into an empty result.
    void createFollowUp(const FollowUpValues& v) override {
        auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::getInstance();
        setNewActivityFields(*a, v);
        a->setCRUSR(v.createdBy);
        a->CREATE_ACTVT();
    }

  private:
    // The activity's comment rows in the order the package finds them (the order comments() answers).
    static std::vector<std::shared_ptr<kolva::ZYR_KOLVAA_ACTVT_COMMENTS>> commentRows(const std::u16string& id) {
        std::vector<std::shared_ptr<kolva::ZYR_KOLVAA_ACTVT_COMMENTS>> rows;
        const auto list = kolva::ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(id);
        // A null list ends the loop at once and gives no rows. Objects of another class are
        // skipped, so indexes count the rows kept and not positions in the package's list.
        for (int32_t i = 0; list && i < list->size(); ++i)
            if (auto c = std::dynamic_pointer_cast<kolva::ZYR_KOLVAA_ACTVT_COMMENTS>(list->getObject(i)))
                rows.push_back(std::move(c));
        return rows;
    }
};

// Guards the installed pointer. It is not held while a store is being used.
std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}
// Returns a reference to the pointer itself, so ScopedActivityStore can assign through it. Null
// means that the package store is in use.
ActivityStore*& installedStore() {
    static ActivityStore* store = nullptr;
    return store;
}

platform::UserDefaults& ruleDefaults() { return AppContext::current().userDefaults(); }

// Exact comparison against a list of codes. An absent type matches none, which callers that negate
// the result have to keep in mind.
bool typeIn(const std::optional<std::u16string>& type, std::initializer_list<const char16_t*> codes) {
    if (!type)
        return false;
    return std::any_of(codes.begin(), codes.end(), [&](const char16_t* c) { return *type == c; });
}

// The local comment store's dictionary for the id (a copy), or nullptr.
std::shared_ptr<platform::DictionaryBox> commentsFor(const std::u16string& id) {
    const auto list = ruleDefaults().arrayForKey(XoActivityControl::kCommentStoreKey);
    if (!list)
        return nullptr;
    // Entries that are not dictionaries, or whose ACTVT_ID is not a string, are passed over. The
    // first match is returned as a copy, so changing it leaves the stored array as it was.
    for (const auto& item : list->items()) {
        const auto d = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
        const auto key = d ? std::dynamic_pointer_cast<platform::StringBox>(d->get(u"ACTVT_ID")) : nullptr;
        if (key && key->value() == id)
            return std::make_shared<platform::DictionaryBox>(*d);
    }
    return nullptr;
}

// A missing entry, a missing field and a field that is not text all give the empty string, so
// callers cannot tell "never written" from "empty".
std::u16string commentText(const std::u16string& id, const char16_t* field) {
    const auto d = commentsFor(id);
    const auto text = d ? std::dynamic_pointer_cast<platform::StringBox>(d->get(field)) : nullptr;
    return text ? text->value() : std::u16string();
}

// Changes one field of an activity's entry and keeps the other two. The lock spans the whole read,
// change and write; without it two writers could start from the same list and one change would be
// lost.
void storeComment(const std::u16string& id, const char16_t* field, const std::u16string& text) {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    auto d = commentsFor(id);
    if (!d) {
        d = std::make_shared<platform::DictionaryBox>();
        d->set(u"ACTVT_ID", std::make_shared<platform::StringBox>(id));
        // A new entry gets all three fields at once. Storing only RES_COMMENT for an unknown id
        // leaves OBJ_COMMENT and NEX_COMMENT as empty text.
        for (const char16_t* f : {u"OBJ_COMMENT", u"RES_COMMENT", u"NEX_COMMENT"})
            d->set(f, std::make_shared<platform::StringBox>(u""));
    }
    d->set(field, std::make_shared<platform::StringBox>(text));
    const auto stored = ruleDefaults().arrayForKey(XoActivityControl::kCommentStoreKey);
    auto list = stored ? std::make_shared<platform::ArrayBox>(stored->items()) : std::make_shared<platform::ArrayBox>();
    bool replaced = false;
    // Replaces the entry in place, so the order of the list stays the same; an id that is not
    // found is appended afterwards.
    for (auto& item : list->items()) {
        const auto e = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
        const auto key = e ? std::dynamic_pointer_cast<platform::StringBox>(e->get(u"ACTVT_ID")) : nullptr;
        if (key && key->value() == id) {
            item = d;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        list->push_back(d);
    ruleDefaults().setObject(list, XoActivityControl::kCommentStoreKey);
    (void)ruleDefaults().synchronize();
}

}  // namespace

// The lock covers the choice of store, not the use of the returned reference. An installed store
// must therefore outlive the calls made through it.
ActivityStore& activityStore() {
    static PackageActivityStore real;
    std::lock_guard<std::mutex> lock(storeMutex());
    return installedStore() ? *installedStore() : real;
}

// Remembers the store that was installed before and puts it back on destruction. Nested scopes
// have to end in reverse order, or an outer store would be restored too early.
ScopedActivityStore::ScopedActivityStore(ActivityStore& store) {
    std::lock_guard<std::mutex> lock(storeMutex());
    previous_ = installedStore();
    installedStore() = &store;
}
ScopedActivityStore::~ScopedActivityStore() {
    std::lock_guard<std::mutex> lock(storeMutex());
    installedStore() = previous_;
}

// No list of responsibles means unknown and gives false, whereas an empty list gives true: with
// nobody named, the current user may act.
bool XoActivityControl::esGestorPrincipal(const ActivityFacts& a) {
    if (!a.responsibles)
        return false;
    if (a.responsibles->empty())
        return true;
    const auto user = XoSettingController::upperCaseSyncUser();
    return std::any_of(a.responsibles->begin(), a.responsibles->end(), [&](const ResponsibleFacts& r) {
        // The stored user id is upper-cased because the sync user it is compared with comes in
        // upper case.
        return r.isMain.has_value() && platform::toUpper(r.userId) == user;
    });
}

// Every condition must hold: nothing waiting to be replayed, the user is in charge, the activity
// is neither closed nor queued for closing, and its type is not one of the six listed. The check
// of the pending list locks an activity as soon as its closure is requested, before the status
// changes to E0003.
bool XoActivityControl::puedeModificarActividad(const ActivityFacts& a) {
    if (a.replayPending != 0)
        return false;
    if (!esGestorPrincipal(a))
        return false;
    if (a.status == u"E0003")
        return false;
    if (estaPendienteCerrar(a.id))
        return false;
    return !typeIn(a.type, {u"ZP60", u"ZA60", u"ZS60", u"ZP61", u"ZA61", u"ZS61"});
}

bool XoActivityControl::tieneDetalleOnline(const std::optional<std::u16string>& type) {
    if (!type)
        return false;
    // Looks for the digits anywhere in the code, so "ZP60" and "ZA51" match and "ZP62" does not.
    return type->find(u"60") != std::u16string::npos || type->find(u"51") != std::u16string::npos ||
           type->find(u"61") != std::u16string::npos;
}

// Works by exclusion: a type outside the list has this detail, and so does an absent type, because
// typeIn answers false for it.
bool XoActivityControl::tieneDetalleBP(const std::optional<std::u16string>& type) {
    return !typeIn(type, {u"ZP60", u"ZA60", u"ZS60", u"ZP61", u"ZA61", u"ZS61", u"ZP80", u"ZS80", u"ZA80", u"ZP70",
                          u"ZS70", u"ZA70", u"ZG01", u"ZP40", u"ZA40", u"ZS40"});
}

// Covers the endings 60 to 63, two more than the types that puedeModificarActividad locks.
bool XoActivityControl::esVisitaAM(const std::optional<std::u16string>& type) {
    return typeIn(type, {u"ZP60", u"ZA60", u"ZS60", u"ZP61", u"ZA61", u"ZS61", u"ZP62", u"ZA62", u"ZS62", u"ZP63",
                         u"ZA63", u"ZS63"});
}

// The front picks the number and the user's role the prefix. "RP" gives ZA20 for role GA and ZP20
// for other roles. An unknown or absent front gives nullopt.
std::optional<std::u16string> XoActivityControl::obtenerTipoActPorFrente(const std::optional<std::u16string>& f) {
    const bool ga = AppContext::current().variant.userRole == u"GA";
    if (typeIn(f, {u"FA", u"RF", u"RC"}))
        return std::u16string(ga ? u"ZA10" : u"ZP10");
    if (typeIn(f, {u"FC", u"RP"}))
        return std::u16string(ga ? u"ZA20" : u"ZP20");
    return std::nullopt;
}

// Replaces the whole list with the ids given. To add or remove a single id, use
// insertarPendienteCierre or eliminarPendienteCierre, which start from the stored list.
void XoActivityControl::guardarListaActividadesPendientesCierre(const std::vector<std::u16string>& ids) {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    writeDefaultsList(kClosePendingKey, ids);
    (void)ruleDefaults().synchronize();
}

std::vector<std::u16string> XoActivityControl::obtenerListaActividadesPendientesCierre() {
    // A list that was never written reads as empty, so callers need no separate case. The result
    // is a copy.
    return readDefaultsList(kClosePendingKey).value_or(std::vector<std::u16string>{});
}

// Ids and next-visit dates are cleared together under one lock, since a date is only looked up by
// the id of an activity being closed.
void XoActivityControl::reinicarListaPendientesCierre() {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    ruleDefaults().removeObjectForKey(kClosePendingKey);
    ruleDefaults().removeObjectForKey(kNextVisitDatesKey);
    (void)ruleDefaults().synchronize();
}

bool XoActivityControl::contieneActividad(const std::u16string& id, const std::vector<std::u16string>& list) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool XoActivityControl::estaPendienteCerrar(const std::u16string& id) {
    return contieneActividad(id, obtenerListaActividadesPendientesCierre());
}

void XoActivityControl::insertarPendienteCierre(const std::u16string& id) {
    // The lambda edits the list in place and answers whether it changed it. An id already present
    // is left alone, so asking twice to close an activity queues it once.
    changeDefaultsList(kClosePendingKey, [&](std::vector<std::u16string>& list, bool) {
        if (contieneActividad(id, list))
            return false;
        list.push_back(id);
        return true;
    });
}

void XoActivityControl::eliminarPendienteCierre(const std::u16string& id) {
    changeDefaultsList(kClosePendingKey, [&](std::vector<std::u16string>& list, bool) {
        if (!contieneActividad(id, list))
            return false;
        // Removes every occurrence of the id, which also clears duplicates that
        // guardarListaActividadesPendientesCierre may have stored.
        std::erase(list, id);
        return true;
    });
}

void XoActivityControl::guardarFechaProximaVisita(const std::u16string& id, platform::Date date) {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    const auto stored = ruleDefaults().arrayForKey(kNextVisitDatesKey);
    // Works on a new array built from the stored items, and the defaults change only when
    // setObject is called with it.
    auto list = stored ? std::make_shared<platform::ArrayBox>(stored->items()) : std::make_shared<platform::ArrayBox>();
    auto d = std::make_shared<platform::DictionaryBox>();
    d->set(u"ACTVT_ID", std::make_shared<platform::StringBox>(id));
    d->set(u"FECHA_PROX", std::make_shared<platform::DateBox>(date));
    list->push_back(d);
    ruleDefaults().setObject(list, kNextVisitDatesKey);
}

std::optional<platform::Date> XoActivityControl::obtenerFechaProximaVisitaActividad(const std::u16string& id) {
    const auto list = ruleDefaults().arrayForKey(kNextVisitDatesKey);
    if (!list)
        return std::nullopt;
    for (const auto& item : list->items()) {
        const auto d = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
        const auto key = d ? std::dynamic_pointer_cast<platform::StringBox>(d->get(u"ACTVT_ID")) : nullptr;
        // The first entry with this id settles the answer. If its FECHA_PROX is missing or not a
        // date the result is nullopt, and cerrarActividad then closes without a next visit.
        if (key && key->value() == id) {
            const auto date = std::dynamic_pointer_cast<platform::DateBox>(d->get(u"FECHA_PROX"));
            return date ? std::optional<platform::Date>(date->date()) : std::nullopt;
        }
    }
    return std::nullopt;
}

void XoActivityControl::eliminarFechasProximaVisita() { ruleDefaults().removeObjectForKey(kNextVisitDatesKey); }

// Lifts the hold from every held-back comment without submitting it. Comments that are not held
// back are not touched.
void XoActivityControl::permitirEnvioComentarios(const std::u16string& id) {
    auto& store = activityStore();
    const auto comments = store.comments(id);
    for (std::size_t i = 0; i < comments.size(); ++i) {
        if (comments[i].heldBack)
            store.releaseComment(id, i, false);
    }
}

// Closes at once, without looking at the state of the activity; comprobarCierres makes those
// checks beforehand. The id stays in the pending list.
void XoActivityControl::cerrarActividad(const std::u16string& id) {
    auto& store = activityStore();
    // Comes before the close so that no comment is still held back when the closure is submitted.
    permitirEnvioComentarios(id);
    CloseValues v;
    if (const auto next = obtenerFechaProximaVisitaActividad(id)) {
        const auto activity = store.find(id);
        // Without an activity, a type or a duration this is 0, and the next visit then ends when
        // it starts.
        const int64_t minutes = store.procedureDuration(activity ? activity->type : std::nullopt).value_or(0);
        v.nextVisitStart = *next;
        const platform::Calendar calendar(AppContext::current().zone());
        platform::DateComponentsDelta delta;
        delta.minutes = static_cast<int32_t>(minutes);
        // A visit at 10:00 with a duration of 45 minutes ends at 10:45 in the app's zone. If the
        // calendar gives no result, the minutes are added as seconds: 45 * 60 = 2700.
        v.nextVisitEnd = calendar.adding(*next, delta).value_or(*next + static_cast<double>(minutes) * 60);
    }
    v.closedAt = AppContext::current().clockOrSystem().now();
    store.close(id, v);
}

// One pass over the pending closures. Each activity either leaves the list, is passed over, has a
// comment released, or is closed. Closing does not remove the id: a later pass does, once the
// activity is gone or has status E0009.
void XoActivityControl::comprobarCierres() {
    auto& store = activityStore();
    // The loop runs over a copy of the list, so removing an id inside it does not disturb the
    // iteration.
    for (const auto& id : obtenerListaActividadesPendientesCierre()) {
        const auto activity = store.find(id);
        if (!activity || activity->status == u"E0009") {
            MBO_LOG(4, kAbsentActivity);
            eliminarPendienteCierre(id);
            continue;
        }
        if (activity->pending)
            continue;  // nothing happens to it in this pass
        const auto comments = store.comments(id);
        bool released = false;
        for (std::size_t i = 0; i < comments.size(); ++i) {
            const auto& c = comments[i];
            if (!c.pending && !c.heldBack)
                continue;
            if (c.heldBack) {
                // A comment that already has a replay pending is released but not submitted again.
                store.releaseComment(id, i, c.replayPending == 0);
                released = true;
            }
            break;
        }
        // When a comment was released in this pass, the closure waits for a later one, so the
        // comment is sent ahead of it.
        if (!released)
            cerrarActividad(id);
    }
}

// A missing duration and a duration of 0 both give the default, so a follow-up does not end at its
// own start; 30 stays 30.
int64_t XoActivityControl::followUpMinutes(const std::optional<int64_t>& duration) {
    const int64_t m = duration.value_or(0);
    return m == 0 ? kDefaultFollowUpMinutes : m;
}

XoActivityControl::FollowUpTimes XoActivityControl::followUpTimes(platform::Date date, int64_t minutes) {
    const platform::Calendar calendar(AppContext::current().zone());
    platform::DateComponentsDelta delta;
    delta.minutes = static_cast<int32_t>(minutes);
    FollowUpTimes t;
    t.start = date;
    // Adds the minutes in the app's zone: 10:00 and 45 minutes give 10:45. If the calendar cannot
    // add them, the end falls back to the start.
    t.end = calendar.adding(date, delta).value_or(date);
    delta.days = -15;
    t.maxIni = calendar.adding(date, delta).value_or(date);
    delta.days = 15;
    t.maxFin = calendar.adding(date, delta).value_or(date);
    return t;
}

platform::Date XoActivityControl::storedDay(platform::Date at) {
    // If the calendar cannot work out the day, the moment is passed on unchanged.
    return platform::Calendar(AppContext::current().zone()).dayInGmt(at).value_or(at);
}

// Builds the follow-up of a closed activity, creates it through the store and returns the values
// used. A nullopt means that the creation threw, and callers have to check for it.
std::optional<FollowUpValues> XoActivityControl::crearActividadProximaVisita(
    const ActivityFacts& closed, const std::optional<std::u16string>& bpRol,
    const std::optional<std::u16string>& bpNumber, platform::Date date, const std::u16string& comment,
    const std::optional<std::u16string>& front) {
    auto& store = activityStore();
    FollowUpValues v;
    v.bpRol = bpRol;
    v.bpNumber = bpNumber;
    // The duration comes from the type of the closed activity, even when `front` gives the new one
    // a different type.
    const auto times = followUpTimes(date, followUpMinutes(store.procedureDuration(closed.type)));
    v.dateIni = date;
    v.timeIni = times.start;
    v.dateFin = v.timeFin = times.end;
    // A front that is given but unknown leaves the type empty; it does not fall back to the type
    // of the closed activity.
    v.type = front ? obtenerTipoActPorFrente(front) : closed.type;
    v.dateMaxIni = times.maxIni;
    v.dateMaxFin = times.maxFin;
    v.id = generacionIdVirtual();
    v.status = u"E0002";
    v.createdBy = XoSettingController::upperCaseSyncUser();
    // The new activity belongs to the user who creates it, whoever was responsible for the closed
    // one.
    v.responsible = v.createdBy;
    v.comment = comment;
    try {
        store.createFollowUp(v);
    } catch (const std::exception&) {
        MBO_LOG(4, u"Error al llamar la operacion de creación");
        return std::nullopt;
    }
    return v;
}

namespace {

// A local id of now in the device's zone on the 24-hour clock ("ddMMHHmmss", with "SSS" when `millis`), unique
// among the ids made in this process and the activities on the device: a clash moves on one second at a time.
std::u16string uniqueLocalId(bool millis) {
    static std::mutex madeMutex;
    static std::set<std::u16string> made;
    // Held until the id is recorded, so two threads asking in the same instant cannot both find
    // the same id free.
    std::lock_guard<std::mutex> lock(madeMutex);
    const platform::Calendar calendar(AppContext::current().zone());
    platform::Date when = AppContext::current().clockOrSystem().now();
    // Tries at most one day of seconds, 24 * 3600 = 86400, and then gives up with an empty string.
    // A date the calendar cannot split ends the search the same way.
    for (int attempt = 0; attempt < 86400; ++attempt, when = when + 1.0) {
        const auto c = calendar.components(when);
        if (!c)
            break;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%03d", c->day, c->month, c->hour, c->minute, c->second,
                      c->millisecond);
        // On 5 March at 14:07:09.042 the digits are "0503140709042": 13 with milliseconds, or the
        // first 10, "0503140709", without. If the short one is taken, the next try is
        // "0503140710".
        std::u16string id(buf, buf + (millis ? 13 : 10));
        // The id contains no year, so an older activity on the device can have the same digits;
        // asking the store catches that, and the set catches ids that are not stored yet.
        if (made.count(id) != 0 || activityStore().find(id))
            continue;
        made.insert(id);
        return id;
    }
    return {};
}

}  // namespace

std::u16string XoActivityControl::generacionIdVirtual() {
    return uniqueLocalId(true);
}

// Without milliseconds, several ids asked for within one second run ahead of the clock by a second
// each.
std::u16string XoActivityControl::generacionIdVirtualCorto() {
    return uniqueLocalId(false);
}

std::u16string XoActivityControl::obtenerComentarioObjetivoParaIDACTVT(const std::u16string& id) {
    return commentText(id, u"OBJ_COMMENT");
}
std::u16string XoActivityControl::obtenerComentarioResultadoParaIDACTVT(const std::u16string& id) {
    return commentText(id, u"RES_COMMENT");
}
std::u16string XoActivityControl::obtenerComentarioProximaParaIDACTVT(const std::u16string& id) {
    return commentText(id, u"NEX_COMMENT");
}
void XoActivityControl::guardarCObjetivoParaIDACTVT(const std::u16string& id, const std::u16string& text) {
    storeComment(id, u"OBJ_COMMENT", text);
}
void XoActivityControl::guardarCResultadoParaIDACTVT(const std::u16string& id, const std::u16string& text) {
    storeComment(id, u"RES_COMMENT", text);
}
void XoActivityControl::guardarCProximaParaIDACTVT(const std::u16string& id, const std::u16string& text) {
    storeComment(id, u"NEX_COMMENT", text);
}

void XoActivityControl::eliminarComentariosParaIDACTVT(const std::u16string& id) {
    std::lock_guard<std::recursive_mutex> lock(defaultsListsLock());
    const auto stored = ruleDefaults().arrayForKey(kCommentStoreKey);
    if (!stored || stored->size() == 0)
        return;
    auto list = std::make_shared<platform::ArrayBox>();
    bool found = false;
    for (const auto& item : stored->items()) {
        const auto d = std::dynamic_pointer_cast<platform::DictionaryBox>(item);
        const auto key = d ? std::dynamic_pointer_cast<platform::StringBox>(d->get(u"ACTVT_ID")) : nullptr;
        // Takes out the first entry with this id and copies the rest, unreadable entries included,
        // in their old order.
        if (!found && key && key->value() == id) {
            found = true;
            continue;
        }
        list->push_back(item);
    }
    // With no match the stored list is left unwritten and a log line is the only trace.
    if (!found) {
        MBO_LOG(4, u"Error: No se ha podido eliminar la lista de comentarios, el puntero es mayor al tamaño del array");
        return;
    }
    ruleDefaults().setObject(list, kCommentStoreKey);
}

// Does nothing when the context has no alert presenter. The null callback means that closing the
// alert has no further effect.
void XoActivityControl::showCommentLocked() {
    if (auto* alerts = AppContext::current().alerts)
        alerts->show(ui::AlertSpec{u"Error", kCommentLocked, {u"Aceptar"}, 0}, nullptr);
}

}  // namespace app
