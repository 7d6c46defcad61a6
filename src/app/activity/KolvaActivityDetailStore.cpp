// The activity detail's view of the KOLVA package. Open and closed activities have the same attributes, so one
// template reads either with its own child classes.
#include <memory>

#include "app/activity/ActivityDetailStore.h"
#include "app/shell/NoRoom.h"
#include "app/shell/XoActivityControl.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/text/Utf.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/Leads.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/ActivityCustomizing.h"
#include "packages/kolva/Employees.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "packages/kolva/Resellers.h"
#include "platform/core/Exception.h"

namespace app {

namespace {


// A null list counts as an empty one, and entries that are null or of another class are passed
// over. The visitor gets a reference that this loop keeps alive just for the call, so it must copy
// what it wants to keep.
template <class Entity, class Each>
void forEachDetailRow(const objectlayer::generated::ObjectListPtr& list, Each each) {
    if (!list)
        return;
    for (int32_t i = 0; i < list->size(); ++i)
        if (const auto e = std::dynamic_pointer_cast<Entity>(list->getObject(i)))
            each(*e);
}

// Copies an activity and its four kinds of child rows into plain values, so the detail holds no
// package objects. The child classes are named by the caller and must match the activity's own
// table, since each finder searches just the class it belongs to. The facts that apply to open
// activities alone stay at their defaults here; readOpen fills them.
template <class Activity, class Responsible, class Objective, class Result, class Comment>
DetailActivity readActivity(Activity& a, bool closed) {
    DetailActivity d;
    // Set before the child rows are read, because the four finders below search by d.id.
    d.id = a.ACTVT_ID();
    d.closed = closed;
    d.type = a.ACTVT_TYPE();
    d.description = a.ACTVT_DESC();
    d.status = a.STATUS();
    d.bpNumber = a.BP_NUMBER();
    d.bpRol = a.BP_ROL();
    d.dateIni = a.DATE_INI();
    d.timeIni = a.TIME_INI();
    d.nextVisitDateIni = a.NEXT_VISIT_DATE_INI();
    d.nextVisitTimeIni = a.NEXT_VISIT_TIME_INI();
    d.street = a.STREET();
    d.postCode = a.POST_CODE();
    d.companyName = a.COMPANY_NAME();
    forEachDetailRow<Responsible>(Responsible::findByACTVT_ID(d.id), [&](Responsible& r) {
        d.responsibles.push_back({r.ISMAIN(), r.NAME_FIRST(), r.NAME_LAST()});
    });
    forEachDetailRow<Objective>(Objective::findByACTVT_ID(d.id), [&](Objective& o) {
        // Rows that are deleted or about to be are still listed, with a flag, so a reader of the
        // detail has to look at the flag before showing or counting them. Results below work the
        // same way, but their flag is set by a pending change of 'D' alone.
        d.objectives.push_back({o.OBJECTIVE_CODE(), o.CODEGRUPPE(), o.isDeletedOrPendingDelete()});
    });
    forEachDetailRow<Result>(Result::findByACTVT_ID(d.id), [&](Result& r) {
        d.results.push_back({r.RESULT_CODE(), r.CODEGRUPPE(), r.OBJ_TYPE(), r.OBJ_ID(), r.pendingChange() == u'D'});
    });
    forEachDetailRow<Comment>(Comment::findByACTVT_ID(d.id), [&](Comment& c) {
        // The two empty values are the pending update and pending create texts, which the block
        // below fills for open activities.
        CommentLine line{c.TEXTID(), c.IND(), c.TEXT(), std::nullopt, std::nullopt, c.getLastOperation()};
        // Decided at compile time: the accessors for the operations' texts are looked up for the
        // open comment class alone, so the closed one need not have them. An ordinary if would
        // require them of both.
        if constexpr (std::is_same_v<Comment, kolva::ZYR_KOLVAA_ACTVT_COMMENTS>) {
            line.pendingUpdate = c.ACTVT_UPDATE_COMMENTSIM_TEXT();
            line.pendingCreate = c.ACTVT_UPSERT_COMMENTIM_TEXT();
        }
        d.comments.push_back(std::move(line));
    });
    return d;
}

// An open activity is read like a closed one and then gets the two answers that depend on the
// user's work on it: whether it may be modified and whether its closing is pending.
DetailActivity readOpen(kolva::ZYR_KOLVAACTVT_ACTIVE& a) {
    using namespace kolva;
    DetailActivity d = readActivity<ZYR_KOLVAACTVT_ACTIVE, ZYR_KOLVAA_ACTVT_RESPONSIBLE, ZYR_KOLVAA_ACTVT_OBJECTIVES,
                                    ZYR_KOLVAA_ACTVT_RESULTS, ZYR_KOLVAA_ACTVT_COMMENTS>(a, false);
    // When the activity store has no facts for this id, mayModify keeps its default.
    if (const auto facts = activityStore().find(d.id))
        d.mayModify = XoActivityControl::puedeModificarActividad(*facts);
    d.pendingClose = XoActivityControl::estaPendienteCerrar(d.id);
    return d;
}

// Brings both customizing tables into one shape: code, group, description, group description.
// Every class other than the objective one is read as a result, so a third table would need a
// branch of its own.
template <class Custo>
std::vector<DetailCustomizing> customizingOf(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<DetailCustomizing> out;
    forEachDetailRow<Custo>(list, [&](Custo& c) {
        if constexpr (std::is_same_v<Custo, kolva::ZYR_KOLVAACTVT_OBJECTIVE_CUST>)
            out.push_back({c.OBJECTIVE_CODE(), c.CODEGRUPPE(), c.OBJECTIVE_DESC(), c.GRUPPE_DESC()});
        else
            out.push_back({c.RESULT_CODE(), c.CODEGRUPPE(), c.RESULT_DESC(), c.GRUPPE_DESC()});
    });
    return out;
}

// Objectives and results differ here in the name of their code column alone. Unlike the rows in
// readActivity, these also carry the surrogate key and the state flags that tell a row created on
// the device from one that is merely pending.
template <class Child>
std::vector<StoredChild> childrenOf(const std::u16string& id) {
    std::vector<StoredChild> out;
    forEachDetailRow<Child>(Child::findByACTVT_ID(id), [&](Child& c) {
        StoredChild s;
        s.key = c.surrogateKey();
        if constexpr (std::is_same_v<Child, kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES>)
            s.code = c.OBJECTIVE_CODE();
        else
            s.code = c.RESULT_CODE();
        s.group = c.CODEGRUPPE();
        s.pending = c.isPending();
        s.created = c.isCreated();
        s.replayPending = c.replayPending();
        s.objType = c.OBJ_TYPE();
        s.objId = c.OBJ_ID();
        out.push_back(std::move(s));
    });
    return out;
}

// Keeps no fields: each call goes to the package again and answers with copies, so an answer does
// not follow later changes to the rows.
class KolvaActivityDetailStore final : public ActivityDetailStore {
  public:
    std::vector<StoredChild> objectiveRows(const std::u16string& id) override {
        return childrenOf<kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES>(id);
    }
    std::vector<StoredChild> resultRows(const std::u16string& id) override {
        return childrenOf<kolva::ZYR_KOLVAA_ACTVT_RESULTS>(id);
    }
    // A key without a row is ignored.
    void cancelPendingObjective(int64_t key) override {
        if (const auto o = kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::find(key))
            o->cancelPending();
    }
    // Works in a fixed order: objectives added, objectives deleted, results added. Each entry has
    // its own try block, so one that fails does not hold back the rest, and what was already
    // written stays. The caller gets the first failure and the others are just logged: if the
    // second addition and then a deletion fail, the addition's failure is returned.
    std::optional<KeptFailure> writeForm(const std::u16string& id, const std::vector<NewChild>& addObjectives,
                                         const std::vector<int64_t>& deleteObjectives,
                                         const std::vector<NewChild>& addResults) override {
        const auto activity = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id);
        if (!activity)
            return std::nullopt;
        std::optional<KeptFailure> failure;
        const auto failed = [&failure](const std::exception& e) {
            // Later failures must not replace the first one.
            if (!failure)
                failure = KeptFailure::of(e);
        };
        for (const auto& n : addObjectives) {
            try {
                auto o = kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::getInstance();
                o->setCODEGRUPPE(n.group);
                o->setOBJECTIVE_CODE(n.code);
                o->setCOUNTER(n.counter);
                // The operation takes no arguments, so the group, code, counter and activity all
                // have to be on the row before it is called.
                o->setACTVTACTIVE1(activity);
                o->ACTVT_ADD_OBJECTIVE();
            } catch (const std::exception& e) {
                MBO_LOG(4, u"Exception: Error al añadir un objetivo EX: %@", platform::u16(e.what()));
                failed(e);
            }
        }
        for (int64_t key : deleteObjectives) {
            try {
                // An objective that is no longer there counts as deleted, not as a failure.
                if (const auto o = kolva::ZYR_KOLVAA_ACTVT_OBJECTIVES::find(key))
                    o->ACTVT_DEL_OBJECTIVE();
            } catch (const std::exception& e) {
                MBO_LOG(4, u"Exception: Error al eliminar un objetivo EX: %@", platform::u16(e.what()));
                failed(e);
            }
        }
        for (const auto& n : addResults) {
            try {
                auto r = kolva::ZYR_KOLVAA_ACTVT_RESULTS::getInstance();
                r->setCODEGRUPPE(n.group);
                r->setRESULT_CODE(n.code);
                r->setCOUNTER(n.counter);
                // The link to another object is a pair: with just one half given, neither is set
                // and the result is stored unlinked.
                if (n.objType && n.objId) {
                    r->setOBJ_TYPE(*n.objType);
                    r->setOBJ_ID(*n.objId);
                }
                r->setACTVTACTIVE1(activity);
                r->ACTVT_ADD_RESULT();
            } catch (const std::exception& e) {
                MBO_LOG(4, u"Exception: Error al añadir un resultado, EX: %@", platform::u16(e.what()));
                failed(e);
            }
        }
        return failure;
    }
    // Nothing is caught here, so unlike in writeForm an error reaches the caller.
    void deleteResult(int64_t key) override {
        const auto r = kolva::ZYR_KOLVAA_ACTVT_RESULTS::find(key);
        if (!r)
            return;
        // A result whose creation is still pending is withdrawn by cancelling it; the delete
        // operation is for the other rows.
        if (r->isCreated())
            r->cancelPending();
        else
            r->ACTVT_DEL_RESULT();
    }
    // Type "1" is looked up among the actions and "2" among the leads. Another type, an object
    // that is not found and an object without a text all give nullopt, so the caller cannot tell
    // them apart.
    std::optional<std::u16string> linkedDescription(const std::u16string& objType,
                                                    const std::u16string& objId) override {
        if (objType == u"1") {
            const auto a = cmkt::ZYR_CMKTACTION::findByPrimaryKey(objId);
            return a ? a->DESCRIPTION() : std::nullopt;
        }
        if (objType == u"2") {
            const auto l = cmkt::ZYR_CMKTLEAD::findByPrimaryKey(objId);
            return l ? l->LEAD_DESC() : std::nullopt;
        }
        return std::nullopt;
    }
    // Looks by id first and falls back on the surrogate key, which finds a row whose id is no
    // longer the one asked for. The returned detail carries the row's present id, so callers
    // should go on with that one and not with their own.
    std::optional<DetailActivity> open(const std::u16string& id, std::optional<int64_t> surrogateKey) override {
        if (const auto a = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(id))
            return readOpen(*a);
        std::optional<DetailActivity> found;
        // This fallback goes through the whole table, so it runs just when the id was not found
        // and a key was given.
        if (surrogateKey)
            forEachDetailRow<kolva::ZYR_KOLVAACTVT_ACTIVE>(
                kolva::ZYR_KOLVAACTVT_ACTIVE::findAll(), [&](kolva::ZYR_KOLVAACTVT_ACTIVE& a) {
                    // The loop cannot be left early; testing found first keeps later rows from
                    // being read once there is a match.
                    if (!found && a.surrogateKey() == *surrogateKey)
                        found = readOpen(a);
                });
        return found;
    }
    // Searched by id alone, with no fallback. The children come from the closed tables' own
    // classes.
    std::optional<DetailActivity> closed(const std::u16string& id) override {
        using namespace kolva;
        const auto a = ZYR_KOLVAACTVT_CLOSED::findByPrimaryKey(id);
        if (!a)
            return std::nullopt;
        return readActivity<ZYR_KOLVAACTVT_CLOSED, ZYR_KOLVAC_ACTVT_RESPONSIBLE, ZYR_KOLVAC_ACTVT_OBJECTIVES,
                            ZYR_KOLVAC_ACTVT_RESULTS, ZYR_KOLVAC_ACTVT_COMMENTS>(*a, true);
    }
    std::optional<std::u16string> typeDescription(const std::u16string& type) override {
        const auto t = kolva::ZYR_KOLVAACTVT_TYPE_CUST::findByPrimaryKey(type);
        return t ? std::optional(t->ACTVT_TY_DESC()) : std::nullopt;
    }
    std::vector<DetailCustomizing> objectiveCustomizing(const std::u16string& type) override {
        return customizingOf<kolva::ZYR_KOLVAACTVT_OBJECTIVE_CUST>(
            kolva::ZYR_KOLVAACTVT_OBJECTIVE_CUST::findByACTVT_TYPE(type));
    }
    std::vector<DetailCustomizing> resultCustomizing(const std::u16string& type) override {
        return customizingOf<kolva::ZYR_KOLVAACTVT_RESULT_CUST>(kolva::ZYR_KOLVAACTVT_RESULT_CUST::findByACTVT_TYPE(type));
    }
    // Every role other than the point of sale's is looked up as a distributor, here and in
    // partnerOnDevice.
    std::optional<std::u16string> partnerName(const std::u16string& bpNumber, const std::u16string& bpRol) override {
        if (bpRol == kPointOfSaleRole) {
            const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bpNumber);
            return h ? h->NAME() : std::nullopt;
        }
        const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(bpNumber);
        return r ? r->NAME() : std::nullopt;
    }
    bool partnerOnDevice(const std::u16string& bpNumber, const std::u16string& bpRol) override {
        // Asks for the point of sale's own row, not for the head that partnerName reads. The two
        // can differ: after a merge the head may be gone while the row stays.
        if (bpRol == kPointOfSaleRole)
            return kolva::ZYR_KOLVAPDV::findByPrimaryKey(bpNumber) != nullptr;
        return kolva::ZYR_KOLVARESELLER::findByPrimaryKey(bpNumber) != nullptr;
    }
    // A head that is not found answers false, the same as one that is not deleted.
    bool pointOfSaleDeleted(const std::u16string& bpNumber) override {
        const auto h = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(bpNumber);
        return h && h->isDeleted();
    }
    std::optional<std::pair<std::u16string, std::u16string>> employeeName(const std::u16string& user) override {
        const auto e = kolva::ZYR_KOLVAEMPLOYEE::findByPrimaryKey(user);
        // Both names are required; an employee with just one of them is treated as unknown.
        if (!e || !e->FNAME() || !e->LNAME())
            return std::nullopt;
        return std::pair(*e->FNAME(), *e->LNAME());
    }
    // Reads the activity's stored comment rows, lets commentPlan decide from them which steps
    // store the text, and carries the steps out in the plan's order. The answer is the worst
    // outcome of the writing steps: noRoom outranks refused, and refused outranks stored. Package
    // errors while reading or writing the comment rows are not thrown to the caller.
    CommentStore storeComment(const std::u16string& activityId, const std::u16string& type,
                              const std::u16string& text) override {
        using kolva::ZYR_KOLVAA_ACTVT_COMMENTS;
        const auto activity = kolva::ZYR_KOLVAACTVT_ACTIVE::findByPrimaryKey(activityId);
        if (!activity) {
            MBO_LOG(4, u"Error al guardar el comentario %@ de la actividad %@: la actividad no está en el dispositivo",
                    type, activityId);
            return CommentStore::refused;
        }
        // rows and lines run in parallel: the plan sees just the lines, and its step.line is used
        // as an index into rows. Both must be filled, and cleared, together.
        std::vector<std::shared_ptr<ZYR_KOLVAA_ACTVT_COMMENTS>> rows;
        std::vector<CommentLine> lines;
        try {
            const auto list = ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(activityId);
            for (int32_t i = 0; list && i < list->size(); ++i)
                if (auto c = std::dynamic_pointer_cast<ZYR_KOLVAA_ACTVT_COMMENTS>(list->getObject(i))) {
                    lines.push_back({c->TEXTID(), c->IND(), c->TEXT(), std::nullopt, std::nullopt,
                                     c->getLastOperation()});
                    // Comes last because it moves the pointer away, and the line above still reads
                    // through it.
                    rows.push_back(std::move(c));
                }
        } catch (...) {  // unreadable earlier lines: the comment is written as a first one
            // Reading may have failed halfway, say after two of five rows. Planning on those two
            // would work from a partial picture, so both lists are emptied.
            rows.clear();
            lines.clear();
        }
        // The row carries what it holds of the text (the first row's share) as well as the operation, whose IM_TEXT
        // has it whole: the back end keeps it in rows of that length, which the device joins again.
        const auto fresh = [&] {
            // Each call makes a new row object with its key fields and activity set; nothing is
            // sent until the caller runs an operation on it.
            auto row = ZYR_KOLVAA_ACTVT_COMMENTS::getInstance();
            row->setIND(std::u16string(kFirstCommentLine));
            row->setTEXTID(type);
            row->setACTVT_ID(activityId);
            row->setACTVTACTIVE1(activity);
            row->setTEXT(row->textThatFits(u"TEXT", text));
            return row;
        };
        bool removing = true;
        CommentStore written = CommentStore::stored;
        for (const CommentStep& step : commentPlan(lines, type)) {
            try {
                switch (step.kind) {
                    case CommentStep::Kind::deleteOnBackend:
                        if (removing) {
                            rows[step.line]->ACTVT_DEL_COMMENT_FROM_CDB();
                            // Submitted inside the same try as the delete, so a failure of either
                            // one ends the removals.
                            rows[step.line]->submitPending();
                        }
                        break;
                    case CommentStep::Kind::replaceCreated: {
                        // Built before the old row is touched: if this throws, the earlier comment
                        // is still in place.
                        auto row = fresh();
                        // The pending work is cleared first and the row itself deleted after it;
                        // then the new row is sent in its place.
                        rows[step.line]->cancelPending();
                        rows[step.line]->deleteOSPending();
                        rows[step.line]->delete_();
                        row->ACTVT_UPSERT_COMMENT(text);
                        break;
                    }
                    case CommentStep::Kind::update:
                        // The same split as for a new row: the row takes the part that fits its
                        // column, the operation the whole text.
                        rows[step.line]->setTEXT(rows[step.line]->textThatFits(u"TEXT", text));
                        rows[step.line]->ACTVT_UPDATE_COMMENTS(text);
                        break;
                    case CommentStep::Kind::createNew:
                        fresh()->ACTVT_UPSERT_COMMENT(text);
                        break;
                }
            } catch (...) {
                // A failed removal ends the removals; the "00" line is still written.
                if (step.kind == CommentStep::Kind::deleteOnBackend) {
                    removing = false;
                    // The outcome is left alone, so a failed removal does not by itself turn
                    // stored into refused.
                    continue;
                }
                const auto [name, reason] = platform::describeCurrentException();
                MBO_LOG(4, u"Error al guardar el comentario %@ de la actividad %@: %@: %@", type, activityId, name,
                        reason);
                // Once noRoom is set it stays: a refused step followed by one without room gives
                // noRoom, and a further refusal does not change it back.
                if (written != CommentStore::noRoom)
                    written = saysNoRoom(std::current_exception()) ? CommentStore::noRoom : CommentStore::refused;
            }
        }
        return written;
    }
};

}  // namespace

// One store serves the whole program. It is built on the first call, which the language makes safe
// between threads, and the reference stays valid until the program ends.
ActivityDetailStore& kolvaActivityDetailStore() {
    static KolvaActivityDetailStore store;
    return store;
}

}  // namespace app
