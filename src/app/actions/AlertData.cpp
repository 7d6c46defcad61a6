/*
 * Supplies the alert screens with plain rows and facts read from the package's entities, and
 * carries their changes back as entity operations. Reads turn entity lists into value structs
 * through forEach, and a missing alert gives an empty answer. Changes run inside record, which
 * gives callers one exception type, and they look the alert up again by its id, so no entity is
 * held between calls. AlertData::current hands out the installed implementation, or the shared
 * package-backed one when none is installed.
 */
#include "app/actions/AlertData.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "app/actions/AlertLooks.h"
#include "app/shell/TextRefusal.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "packages/kolva/Agreements.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/PdvCustomizing.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/Resellers.h"
#include "platform/text/Utf.h"

namespace app {

namespace {

using kolva::ZYR_KOLVAA_ALERT_COMMENTS;
using kolva::ZYR_KOLVAA_ALERT_RESPONSIBLE;
using kolva::ZYR_KOLVAA_ALERT_RESULTS;
using kolva::ZYR_KOLVAALERT_ACTIVE;

// Written as TEXTID by both updateComment and upsertComment, so an edited comment and a new one
// carry the same id.
constexpr char16_t kCommentTextId[] = u"A001";
constexpr char16_t kClosed[] = u"E0003";

// Returns a reference to the one static pointer, so install replaces exactly what current reads.
// It is null until something is installed.
std::shared_ptr<AlertData>& installedAlertData() {
    static std::shared_ptr<AlertData> data;
    return data;
}

// A null list counts as empty, and an element that is null or not a T is skipped silently. A
// return inside the callback ends only that row, so it acts like continue and the loop goes on.
template <typename T, typename F>
void forEach(const objectlayer::generated::ObjectListPtr& list, F&& f) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i)
        if (const auto row = std::dynamic_pointer_cast<T>(list->objectAtIndex(i)))
            f(row);
}

// Both the list finders and byId build their rows here, so a field added to this function appears
// whichever way the alert was found.
AlertRow rowOf(ZYR_KOLVAALERT_ACTIVE& a) {
    AlertRow r;
    r.alertId = a.ALERT_ID();
    r.type = a.ALERT_TYPE();
    r.category = a.ALERT_CAT();
    r.desc = a.ALERT_DESC();
    r.priority = a.PRIORITY();
    r.status = a.STATUS();
    r.bpNumber = a.BP_NUMBER();
    r.bpRole = a.BP_ROL();
    r.retries = a.NRETRIES();
    r.initDate = a.INIT_DATE();
    r.expiryDate = a.EXPIRY_DATE();
    r.commitmentDate = a.COMPRO_DATE();
    r.closureDate = a.CLOUSURE_DATE();
    r.numOperExt = a.NUM_OPER_EXT();
    return r;
}

std::vector<AlertRow> rowsOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<AlertRow> out;
    forEach<ZYR_KOLVAALERT_ACTIVE>(list, [&](const auto& a) { out.push_back(rowOf(*a)); });
    return out;
}

// Runs a record and turns the package's exception into the screens' one.
template <typename F>
void record(F&& f) {
    // An exception that does not derive from std::exception passes through unchanged.
    try {
        f();
    } catch (const AlertOperationError&) {
        // This clause stands before the general one so that the error thrown by required keeps its
        // own message instead of being wrapped a second time.
        throw;
    } catch (const std::exception& e) {
        // The original message is kept as the first argument, and the sentence derived from the
        // exception goes beside it.
        throw AlertOperationError(e.what(), textRefusalSentence(e));
    }
}

// A few keys are bound as a list; for many the table is read whole and the rows picked here.
constexpr std::size_t kWholeTableFrom = 64;

// The result may hold more rows than were asked for: with 63 keys the query has a condition, with
// 64 it has none and returns the whole table. Callers must therefore match each row against their
// own keys.
std::shared_ptr<objectlayer::ZYRQuery> keyedQuery(const char16_t* entity, const char16_t* keyAttribute,
                                                 const std::set<std::u16string>& keys) {
    auto query = objectlayer::ZYRQuery::getInstance();
    query->from(entity, u"x");
    if (keys.size() < kWholeTableFrom) {
        auto wanted = objectlayer::ZYRObjectList::getInstance();
        for (const auto& k : keys)
            wanted->addObject(platform::box(k));
        // The prefix must be the alias given to from above; for PDV_KEY the tested attribute
        // becomes x.PDV_KEY.
        query->where(objectlayer::ZYRAttributeTest::in(std::u16string(u"x.") + keyAttribute, wanted));
    }
    return query;
}

// Has no data members: each call starts from the finders again, which is why a single instance can
// serve every caller of packageAlertData.
class PackageAlertData final : public AlertData {
  public:
    // Gives the same kind of facts as AlertData::listFacts, but gathers the keys first and runs
    // one query per entity instead of lookups per alert. Element i of the answer belongs to
    // alerts[i], so the vector is sized up front and filled by index.
    std::vector<AlertListFacts> listFacts(const std::vector<AlertRow>& alerts) override {
        std::vector<AlertListFacts> out(alerts.size());
        // Several alerts may share a partner, so each key maps to all its positions. If alerts 0
        // and 2 both name partner P, byPartner[P] is {0, 2}, the query holds P once, and both
        // entries receive the name.
        std::map<std::u16string, std::vector<std::size_t>> byPartner, byExpiry;
        std::set<std::u16string> partners, expiries;
        for (std::size_t i = 0; i < alerts.size(); ++i) {
            if (alerts[i].bpNumber) {
                byPartner[*alerts[i].bpNumber].push_back(i);
                partners.insert(*alerts[i].bpNumber);
            }
            // Results are looked up for expiry alerts only; for the others hasLiveResult keeps its
            // initial value.
            if (alerts::isExpiry(alerts[i])) {
                byExpiry[alerts[i].alertId].push_back(i);
                expiries.insert(alerts[i].alertId);
            }
        }
        // With no keys the query is skipped altogether.
        if (!partners.empty())
            forEach<kolva::ZYR_KOLVAPDV_HEAD>(
                kolva::ZYR_KOLVAPDV_HEAD::findWithQuery(keyedQuery(u"PDV_HEAD", u"PDV_KEY", partners)),
                [&](const auto& head) {
                    // The find is needed because a whole-table read also delivers heads that no
                    // listed alert refers to.
                    if (const auto it = byPartner.find(head->PDV_KEY()); it != byPartner.end())
                        for (const std::size_t i : it->second)
                            out[i].pointOfSaleName = head->NAME();
                });
        if (!expiries.empty())
            forEach<ZYR_KOLVAA_ALERT_RESULTS>(
                ZYR_KOLVAA_ALERT_RESULTS::findWithQuery(keyedQuery(u"A_ALERT_RESULTS", u"ALERT_ID", expiries)),
                [&](const auto& r) {
                    // A result that is deleted, or waiting to be, does not count as live. One
                    // remaining row is enough to set the flag.
                    if (r->isDeletedOrPendingDelete())
                        return;
                    if (const auto it = byExpiry.find(r->ALERT_ID()); it != byExpiry.end())
                        for (const std::size_t i : it->second)
                            out[i].hasLiveResult = true;
                });
        // The category texts are customizing: a small table, read whole.
        std::map<std::pair<std::u16string, std::u16string>, std::u16string> categories;
        // try_emplace keeps the first text met for a type and category pair; later duplicates are
        // ignored.
        forEach<kolva::ZYR_KOLVAALERT_CAT_CUST>(kolva::ZYR_KOLVAALERT_CAT_CUST::findAll(), [&](const auto& c) {
            categories.try_emplace({c->ALERT_TYPE(), c->ALERT_CAT()}, c->ALERT_CAT_DESC());
        });
        // A missing type or category is looked up as empty text. Without a match categoryText
        // stays as it was initialised.
        for (std::size_t i = 0; i < alerts.size(); ++i)
            if (const auto it = categories.find({alerts[i].type.value_or(u""), alerts[i].category.value_or(u"")});
                it != categories.end())
                out[i].categoryText = it->second;
        return out;
    }

    std::vector<AlertRow> byPriority(const std::u16string& priority) override {
        return rowsOf(ZYR_KOLVAALERT_ACTIVE::findByPriority(priority));
    }
    std::vector<AlertRow> byPartner(const std::u16string& bpNumber) override {
        return rowsOf(ZYR_KOLVAALERT_ACTIVE::findByBP(bpNumber));
    }
    std::optional<AlertRow> byId(const std::u16string& alertId) override {
        const auto a = alert(alertId);
        if (!a)
            return std::nullopt;
        return rowOf(*a);
    }

    std::vector<AlertResult> results(const std::u16string& alertId) override {
        std::vector<AlertResult> out;
        const auto a = alert(alertId);
        if (!a)
            return out;
        forEach<ZYR_KOLVAA_ALERT_RESULTS>(a->ALERTRESULTSs(), [&](const auto& r) {
            // The struct is filled by position, so this order must follow the members of
            // AlertResult. Deleted rows are included with their flag, and it is up to the reader
            // to leave them out.
            out.push_back({r->surrogateKey(), r->RESULT_CODE(), r->CODEGRUPPE(), r->isPending(), r->isCreated(),
                           r->isDeletedOrPendingDelete()});
        });
        return out;
    }
    std::vector<AlertComment> comments(const std::u16string& alertId) override {
        std::vector<AlertComment> out;
        const auto a = alert(alertId);
        if (!a)
            return out;
        forEach<ZYR_KOLVAA_ALERT_COMMENTS>(a->ALERTCOMMENTSs(), [&](const auto& c) {
            out.push_back({c->surrogateKey(), c->TEXTID(), c->IND(), c->TEXT(), c->ALERT_UPDATE_COMMENTSIM_TEXT(),
                           c->ALERT_UPSERT_COMMENTSIM_TEXT()});
        });
        return out;
    }
    std::vector<AlertResponsible> responsibles(const std::u16string& alertId) override {
        std::vector<AlertResponsible> out;
        const auto a = alert(alertId);
        if (!a)
            return out;
        forEach<ZYR_KOLVAA_ALERT_RESPONSIBLE>(a->ALERTRESPONSIBLEs(), [&](const auto& r) {
            out.push_back({r->BP_ROLE_TYPE(), r->ISMAIN(), r->NAME_FIRST(), r->NAME_LAST()});
        });
        return out;
    }

    std::optional<std::u16string> categoryText(const std::u16string& type, const std::u16string& category) override {
        if (const auto row = kolva::ZYR_KOLVAALERT_CAT_CUST::findByAlertTypeAndAlertCat(type, category))
            return row->ALERT_CAT_DESC();
        return std::nullopt;
    }
    std::vector<AlertResultChoice> resultChoices(const std::u16string& type) override {
        std::vector<AlertResultChoice> out;
        forEach<kolva::ZYR_KOLVAALERT_RESULT_CUST>(
            kolva::ZYR_KOLVAALERT_RESULT_CUST::findByAlertType(type), [&](const auto& r) {
                out.push_back({type, r->RESULT_CODE(), r->CODEGRUPPE(), r->RESULT_DESC(), r->GRUPPE_DESC()});
            });
        return out;
    }
    std::optional<std::u16string> statusText(const std::u16string& code) override {
        if (const auto row = kolva::ZYR_KOLVAALERT_STATUS_CUST::findByPrimaryKey(code))
            return row->ALERT_STS_DESC();
        return std::nullopt;
    }
    std::optional<std::u16string> authorisation(const std::u16string& type, const std::u16string& category,
                                                bool ga) override {
        // No row for the pair gives nullopt; otherwise ga selects which of the two columns is
        // returned.
        const auto row = kolva::ZYR_KOLVACRMDORD_AUTH_CUST::findByPrimaryKey(type, category);
        if (!row)
            return std::nullopt;
        return ga ? row->GA_AUTH() : row->GC_AUTH();
    }

    std::optional<AlertPartner> pointOfSale(const std::u16string& bpNumber) override {
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bpNumber);
        if (!head)
            return std::nullopt;
        // A deleted head is still returned, with the flag set, so callers can tell it from a
        // partner that does not exist.
        return AlertPartner{head->NAME(), head->isDeletedOrPendingDelete()};
    }
    std::optional<AlertPartner> distributor(const std::u16string& bpNumber) override {
        const auto row = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(bpNumber);
        if (!row)
            return std::nullopt;
        return AlertPartner{row->NAME(), false};
    }
    // Keeps the greatest MES whatever order the rows come in: for March, May, April the value goes
    // March, May and stays May. No rows give nullopt.
    std::optional<platform::Date> lastAmortisation(const std::u16string& agreement) override {
        std::optional<platform::Date> latest;
        forEach<kolva::ZYR_KOLVAPDV_PROFIT_AAEE_DW>(kolva::ZYR_KOLVAPDV_PROFIT_AAEE_DW::findByCodAcuer(agreement),
                                                    [&](const auto& r) {
                                                        const auto mes = r->MES();
                                                        if (!latest || mes > *latest)
                                                            latest = mes;
                                                    });
        return latest;
    }

    // The new result gets its keys, blank texts for the unused fields and its link to the alert
    // before the operation is called. A choice without a code is written as empty text.
    void addResult(const std::u16string& alertId, const AlertResultChoice& choice) override {
        record([&] {
            const auto a = required(alertId);
            auto r = ZYR_KOLVAA_ALERT_RESULTS::getInstance();
            r->setALERT_ID(a->ALERT_ID());
            r->setCODEGRUPPE(choice.codeGruppe.value_or(u""));
            r->setRESULT_CODE(choice.resultCode.value_or(u""));
            r->setAMOUNT(u"");
            r->setCOUNTER(u"");
            r->setOBJ_ID(u"");
            r->setOBJ_TYPE(u"");
            r->setALERTACTIVE1(a);
            r->ALERT_ADD_RESULT();
            // Reached only when the operation did not throw.
            a->clearRelationshipObjects();
        });
    }
    // An unknown alert throws, while an unknown key returns quietly, so deleting a result that is
    // already gone is harmless.
    void deleteResult(const std::u16string& alertId, std::int64_t key) override {
        record([&] {
            const auto a = required(alertId);
            std::shared_ptr<ZYR_KOLVAA_ALERT_RESULTS> found;
            forEach<ZYR_KOLVAA_ALERT_RESULTS>(a->ALERTRESULTSs(), [&](const auto& r) {
                if (!found && r->surrogateKey() == key)
                    found = r;
            });
            if (!found)
                return;
            // A result still pending is withdrawn by cancelling it; the delete operation is called
            // only for one that is not pending.
            if (found->isPending())
                found->cancelPending();
            else
                found->ALERT_DELETE_RESULT();
            a->clearRelationshipObjects();
        });
    }
    void deleteComment(const std::u16string& alertId, std::int64_t key) override {
        record([&] {
            // The helper gives null for an unknown alert as well as an unknown key, so unlike the
            // other changes this one does not throw when the alert is missing.
            if (const auto c = comment(alertId, key))
                c->ALERT_DELETE_COMMENTS_FROM_CDB();
        });
    }
    void updateComment(const std::u16string& alertId, std::int64_t key, const std::u16string& text) override {
        record([&] {
            const auto a = required(alertId);
            const auto c = comment(alertId, key);
            if (!c)
                return;
            c->setALERTACTIVE1(a);
            c->setTEXTID(kCommentTextId);
            c->setALERT_ID(a->ALERT_ID());
            // TEXT receives what textThatFits returns, whereas the operation below is handed the
            // full text.
            c->setTEXT(c->textThatFits(u"TEXT", text));
            c->ALERT_UPDATE_COMMENTS(text);
        });
    }
    // Starts from a new entity every time and takes no key; changing a known comment goes through
    // updateComment.
    void upsertComment(const std::u16string& alertId, const std::u16string& text) override {
        record([&] {
            const auto a = required(alertId);
            auto c = ZYR_KOLVAA_ALERT_COMMENTS::getInstance();
            c->setALERT_ID(a->ALERT_ID());
            c->setTEXTID(kCommentTextId);
            c->setALERTACTIVE1(a);
            c->setTEXT(c->textThatFits(u"TEXT", text));
            c->ALERT_UPSERT_COMMENTS(text);
            a->clearRelationshipObjects();
        });
    }
    void closeAlert(const std::u16string& alertId, platform::Date now) override {
        record([&] {
            const auto a = required(alertId);
            // Status, closure date and closure time are set before ALERT_CLOSE is called, and date
            // and time come from the same now so they cannot disagree.
            a->setSTATUS(std::u16string(kClosed));
            a->setCLOUSURE_DATE(now);
            a->setCLOUSURE_TIME(now);
            a->ALERT_CLOSE();
        });
    }
    // A nullopt date is passed on to the setter as it is. This stores the field through updateCore
    // and does not call ALERT_UPDATE_FCOMP, which recordCommitmentDate does.
    void writeCommitmentDate(const std::u16string& alertId, std::optional<platform::Date> date) override {
        record([&] {
            const auto a = required(alertId);
            a->setCOMPRO_DATE(date);
            a->updateCore();
        });
    }
    void recordCommitmentDate(const std::u16string& alertId) override {
        record([&] {
            const auto a = required(alertId);
            // The alert is refreshed first, so the operation is called on its reread state. No
            // date is taken here; writeCommitmentDate is what sets it.
            a->refresh();
            a->ALERT_UPDATE_FCOMP();
        });
    }
    bool alertPending(const std::u16string& alertId) override {
        const auto a = alert(alertId);
        // An unknown alert answers false, whereas submit throws for it.
        return a && a->isPending();
    }
    void submit(const std::u16string& alertId) override {
        record([&] { required(alertId)->submitPending(); });
    }

  private:
    static std::shared_ptr<ZYR_KOLVAALERT_ACTIVE> alert(const std::u16string& alertId) {
        return ZYR_KOLVAALERT_ACTIVE::findByAlertId(alertId);
    }
    // For the changes: never returns null, so callers use the alert without a check. Reads use
    // alert instead and handle null themselves.
    static std::shared_ptr<ZYR_KOLVAALERT_ACTIVE> required(const std::u16string& alertId) {
        auto a = alert(alertId);
        if (!a)
            throw AlertOperationError("no alert " + platform::u8(alertId));
        return a;
    }
    static std::shared_ptr<ZYR_KOLVAA_ALERT_COMMENTS> comment(const std::u16string& alertId, std::int64_t key) {
        std::shared_ptr<ZYR_KOLVAA_ALERT_COMMENTS> found;
        if (const auto a = alert(alertId))
            forEach<ZYR_KOLVAA_ALERT_COMMENTS>(a->ALERTCOMMENTSs(), [&](const auto& c) {
                if (!found && c->surrogateKey() == key)
                    found = c;
            });
        return found;
    }
};

}  // namespace

// Fallback built only on the other virtual methods, so an implementation with just the single
// lookups still gets list facts. It works alert by alert: 50 alerts mean 50 category lookups, plus
// one partner lookup for each that has a number and one results call for each expiry alert.
std::vector<AlertListFacts> AlertData::listFacts(const std::vector<AlertRow>& alerts) {
    std::vector<AlertListFacts> out;
    out.reserve(alerts.size());
    for (const auto& a : alerts) {
        AlertListFacts f;
        if (a.bpNumber)
            if (const auto pdv = pointOfSale(*a.bpNumber))
                f.pointOfSaleName = pdv->name;
        f.categoryText = categoryText(a.type.value_or(u""), a.category.value_or(u""));
        if (alerts::isExpiry(a)) {
            const auto rs = results(a.alertId);
            f.hasLiveResult = std::any_of(rs.begin(), rs.end(), [](const AlertResult& r) { return !r.deleted; });
        }
        out.push_back(std::move(f));
    }
    return out;
}

// The choice is made on each call, so a pointer obtained earlier keeps referring to the previous
// implementation after install.
std::shared_ptr<AlertData> AlertData::current() {
    auto& d = installedAlertData();
    return d ? d : packageAlertData();
}

// Installing null brings the package-backed implementation back.
void AlertData::install(std::shared_ptr<AlertData> data) {
    installedAlertData() = std::move(data);
}

std::shared_ptr<AlertData> packageAlertData() {
    // Created on the first call and shared from then on; the language guarantees that the
    // initialisation runs once even when threads arrive together.
    static const auto data = std::make_shared<PackageAlertData>();
    return data;
}

}  // namespace app
