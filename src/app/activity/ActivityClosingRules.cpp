/*
 * Reads the code and group pairs of an activity's results to decide whether it may close, what
 * else must be requested, and how quotas, activation states and sales fronts change. The checks
 * and closingFollowUps only compute; tieneCuota, cambioCMKT and cambiarFrente read and write
 * through the ActivityClosingStore they are given. tieneCuota first books units in QuotaCounters
 * and writes rows only once the whole list has passed. cambioCMKT sets the activation states
 * before it asks for the quotas to be read again.
 */
#include "app/activity/ActivityClosingRules.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

// A missing value matches no option, so needResults, which negates this, asks for results when the
// type is unknown.
bool closingIsOneOf(const std::optional<std::u16string>& v, std::initializer_list<std::u16string_view> options) {
    return v && std::find(options.begin(), options.end(), std::u16string_view(*v)) != options.end();
}

bool closingIs(const ClosingResult& r, std::u16string_view code, std::u16string_view group) {
    return r.code == code && r.group == group;
}

}  // namespace

bool namesCommercialItem(const std::u16string& group) {
    return group == kActionGroupA || group == kActionGroupB;
}

bool needResults(const std::optional<std::u16string>& type) {
    return !closingIsOneOf(type, {u"ZP70", u"ZS70", u"ZA70", u"ZP60", u"ZA60", u"ZS60", u"ZA80", u"ZP80", u"ZS80"});
}

bool resultsMissing(const std::optional<std::u16string>& type, const std::vector<ClosingResult>& results) {
    if (!needResults(type))
        return false;
    return results.empty() || (results.size() == 1 && results.front().code == u"NULL");
}

// One comparison catches both halves: a date with an empty comment gives true == true, a comment
// without a date false == false.
bool nextVisitIncomplete(bool hasDate, const std::u16string& commentNext) {
    return hasDate == commentNext.empty();
}

// Returns a text even when no check applies, so a non-empty return is no sign that closing is
// refused.
std::u16string closingError(const std::optional<std::u16string>& quotaMessage,
                            const std::optional<std::u16string>& type, const std::vector<ClosingResult>& results,
                            bool hasDate, const std::u16string& commentNext) {
    if (quotaMessage)
        return *quotaMessage;
    if (resultsMissing(type, results))
        return closing_texts::kResultsMissing;
    if (nextVisitIncomplete(hasDate, commentNext))
        return closing_texts::kNextVisitIncomplete;
    return closing_texts::kNoDescription;
}

ClosingFollowUps closingFollowUps(const std::vector<ClosingResult>& results, const std::optional<std::u16string>& bp) {
    ClosingFollowUps f;
    for (const auto& r : results) {
        // Stands apart from the chain below because 0120 in ZR100010 has two effects: the deletion
        // and the order code Z03.
        if (closingIs(r, u"0120", u"ZR100010") || closingIs(r, u"0080", u"ZR200010"))
            f.deletePdv = true;
        // 0070 followed by 0110, both in ZR100010, ends with Z03, the reverse order with Z04. The
        // two flags, by contrast, stay true once set.
        if (closingIs(r, u"0070", u"ZR100010")) {
            f.dbiCode = u"Z04";
            f.dbiActivityId = bp;
        } else if (closingIs(r, u"0110", u"ZR100010") || closingIs(r, u"0120", u"ZR100010") ||
                   closingIs(r, u"0080", u"ZR100020")) {
            f.dbiCode = u"Z03";
            f.dbiActivityId = bp;
        }
        if (closingIs(r, u"0040", u"ZR400010") || closingIs(r, u"0080", u"ZR400010") ||
            closingIs(r, u"0090", u"ZR400010"))
            f.mustSendMail = true;
    }
    return f;
}

// Counters ------------------------------------------------------------------------------------------------------

std::size_t QuotaCounters::indiceAccion(const std::u16string& actionId) const {
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i].actionId == actionId)
            return i;
    return kNotFound;
}

// The pointer goes into the record vector, so it holds only until the next new record or clear().
const QuotaCounters::Record* QuotaCounters::controlCupoAccion(const std::u16string& actionId) const {
    const std::size_t i = indiceAccion(actionId);
    return i == kNotFound ? nullptr : &records_[i];
}

int32_t QuotaCounters::asignado(const std::u16string& actionId) const {
    const auto* r = controlCupoAccion(actionId);
    return r ? r->asignado : 0;
}

int32_t QuotaCounters::implementado(const std::u16string& actionId) const {
    const auto* r = controlCupoAccion(actionId);
    return r ? r->implementado : 0;
}

// Looks the quota row up once, when the action is first counted; later counts reuse that copy.
// Without a row the record still counts, but tieneCuota writes nothing for it. Use the reference
// at once, since another new record may move it.
QuotaCounters::Record& QuotaCounters::recordFor(const std::u16string& actionId) {
    const std::size_t i = indiceAccion(actionId);
    if (i != kNotFound)
        return records_[i];
    records_.push_back({actionId, rowOf_ ? rowOf_(actionId) : std::nullopt, 0, 0});
    return records_.back();
}

void QuotaCounters::sumarAsignado(int32_t units, const std::u16string& actionId) {
    recordFor(actionId).asignado += units;
}

void QuotaCounters::sumarImplementado(int32_t units, const std::u16string& actionId) {
    recordFor(actionId).implementado += units;
}

bool tieneCupoDisponible(const std::optional<ClosingQuota>& row, int64_t assigned, int64_t implemented) {
    if (!row)
        return false;
    // A plan of 10 with 6 assigned and 3 implemented on the row leaves 10 - 0 - 6 - 3 = 1, so one
    // unit fits; once it is counted the result is 0 and there is no room.
    return row->plan - (assigned + implemented) - row->assigned - row->implemented > 0;
}

// The quota check ------------------------------------------------------------------------------------------------

bool tieneCuota(ActivityClosingStore& store, const std::vector<ClosingResult>& results, QuotaCounters& counters) {
    // Counts left from an earlier check would otherwise be added to the rows again.
    counters.clear();
    bool good = true;
    // A result of the groups with an object type other than "1" and "2" counts against the row of the result
    // looked at before it.
    std::optional<ClosingQuota> previous;
    for (const auto& r : results) {
        if (r.deleted || !namesCommercialItem(r.group))
            continue;
        std::optional<ClosingLead> lead;
        std::optional<ClosingQuota> row;
        const std::u16string objId = r.objId.value_or(u"");
        if (r.objType == u"1") {
            row = store.quota(objId);
        } else if (r.objType == u"2") {
            lead = store.lead(objId);
            if (lead && lead->action)
                row = store.quota(*lead->action);
        } else {
            row = previous;
        }
        // Set even when no row was found, so a failed lookup carries over too. Deleted results and
        // those of other groups don't get here and leave it as it was.
        previous = row;
        // Reads the counters at each call, so units booked by earlier results already use up room:
        // with one unit free, a second 0020 on the same action fails.
        const auto room = [&] {
            return row &&
                   tieneCupoDisponible(row, counters.asignado(row->actionId), counters.implementado(row->actionId));
        };
        const bool assignedLead = lead && lead->status == kLeadAssigned;
        if (assignedLead && r.code == u"0040") {
            // Giving a unit back needs no room, but it does need a row to book it on.
            if (!row)
                good = false;
            else
                counters.sumarAsignado(-1, row->actionId);
        } else if (assignedLead && r.code == u"0030") {
            if (room()) {
                // Moves one unit from assigned to implemented; their sum, and so the room left,
                // stays the same.
                counters.sumarAsignado(-1, row->actionId);
                counters.sumarImplementado(1, row->actionId);
            }
        } else if (r.code == u"0020") {
            if (room())
                counters.sumarAsignado(1, row->actionId);
            else
                good = false;
        } else if (r.code == u"0030" && !lead) {
            if (room())
                counters.sumarImplementado(1, row->actionId);
        }
    }
    // A failure doesn't end the loop, so `counters` still holds the bookings of the results that
    // passed.
    if (!good)
        return false;
    for (const auto& rec : counters.records()) {
        if (!rec.cuota)
            continue;
        // The counters hold differences, the row absolute numbers: 5 assigned and 2 implemented
        // with counts of -1 and +1 are written as 4 and 3.
        ClosingQuota written = *rec.cuota;
        written.assigned += rec.asignado;
        written.implemented += rec.implementado;
        store.writeQuota(written);
    }
    return true;
}

bool cambioCMKT(ActivityClosingStore& store, const ClosingActivity& activity, const std::u16string& syncUser,
                const std::function<void(const std::u16string&)>& waitForSync) {
    // Declared outside the try so that, after an exception, the function still returns what the
    // earlier results established.
    bool named = false;
    try {
        std::vector<std::u16string> actions;
        // Two activations of one action lead to a single read request.
        const auto addAction = [&](const std::u16string& id) {
            if (std::find(actions.begin(), actions.end(), id) == actions.end())
                actions.push_back(id);
        };
        for (const auto& r : activity.results) {
            if (!r.objId || r.objId->empty() || !namesCommercialItem(r.group))
                continue;
            if (r.objType == u"2") {
                const auto lead = store.lead(*r.objId);
                if (!lead)
                    continue;
                if (lead->action)
                    addAction(*lead->action);
                // Other codes leave the state alone, though the action's quota is still read
                // again.
                const char16_t* status = r.code == u"0040"   ? kLeadOpen
                                         : r.code == u"0030" ? kLeadImplemented
                                         : r.code == u"0020" ? kLeadAssigned
                                                             : nullptr;
                if (status)
                    store.setLeadStatus(lead->leadId, status);
            } else if (r.objType == u"1") {
                addAction(*r.objId);
            }
            named = true;
        }
        if (waitForSync)
            waitForSync(activity.id);
        for (const auto& id : actions)
            store.requestQuotaRead(id, syncUser);
    } catch (const std::exception& e) {
        MBO_LOG(4, u"Se ha producido un error al sincronizar %@", platform::u16(e.what()));
    }
    return named;
}

// Sales fronts -----------------------------------------------------------------------------------------------------

namespace {

// The views point at string literals, so the moves stay valid after frontRules returns.
struct FrontMove {
    std::u16string_view from, to;
};

struct FrontRule {
    std::u16string code, group;
    std::vector<FrontMove> moves;  // empty `from`: any front
};

// Only the second and third rules depend on the type: `back` hangs on 0040 in ZR400010 for ZA10
// and on 0070 in ZR100010 otherwise. The pairs within either table are distinct, so a result meets
// at most one rule.
std::vector<FrontRule> frontRules(bool za10) {
    const std::vector<FrontMove> back{{u"RF", u"FC"}, {u"RC", u"RP"}, {u"FA", u"FC"}};
    const std::vector<FrontMove> forward{{u"FC", u"RF"}, {u"RP", u"RC"}};
    return {
        {u"0020", u"ZR200010", forward},
        {za10 ? u"0040" : u"0070", za10 ? u"ZR400010" : u"ZR100010", back},
        {u"0050", za10 ? u"ZR400030" : u"ZR100030", {{u"RF", u"RP"}, {u"RC", u"RP"}, {u"FA", u"RP"}}},
        {u"0110", u"ZR100010", back},
        {u"0070", u"ZR200010", forward},
        {u"0120", u"ZR100010", {{u"", u"RP"}}},
        {u"0080", u"ZR200010", {{u"", u"RP"}}},
    };
}

}  // namespace

std::optional<std::u16string> cambiarFrente(ActivityClosingStore& store, const ClosingActivity& activity) {
    if (!activity.bpNumber)
        return std::nullopt;
    const auto rules = frontRules(activity.type == u"ZA10");
    std::optional<std::u16string> set;
    for (const auto& r : activity.results) {
        for (const auto& rule : rules) {
            if (r.code != rule.code || r.group != rule.group)
                continue;
            // Read for each match rather than once, so that a later result can start from the
            // front an earlier one set.
            const auto head = store.pdvHead(*activity.bpNumber);
            if (!head)
                continue;
            const std::u16string current = head->front.value_or(u"");
            std::optional<std::u16string> next;
            // The first fitting move wins. A missing front is compared as empty text and fits only
            // the moves for any front.
            for (const auto& m : rule.moves)
                if (m.from.empty() || m.from == current) {
                    next = std::u16string(m.to);
                    break;
                }
            if (next) {
                store.changeFront(*activity.bpNumber, next, !head->replayPending);
                set = next;
            } else if (set) {
                // No move fits, but an earlier result has set a front, so the change goes out
                // again without a code. ZA10 at RC with 0040 in ZR400010 moves to RP; 0110 in
                // ZR100010 then finds no move from RP, and RP is still returned.
                store.changeFront(*activity.bpNumber, std::nullopt, !head->replayPending);
            }
        }
    }
    return set;
}

}  // namespace app
