// The generated commercial-action family of CMKT on a real package database: the action's finders (dates order,
// the empty key left out, nil matching nothing), its one recorded operation with the read-back getter and its
// rollback, its refused plain operations; the five child kinds in one table (the base operations with the last
// operation from the pending change, the parent link copying ACTION_ID, the listed child resolving an action of
// its own, the weak parent); the comments' text order and the product search's bound pattern; the subscription
// companions with the personalisation default and the 20-character parameter; and a round trip through a
// reopened database and JSON lists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/cmkt/Actions.h"
#include "packages/cmkt/SystemPersonalization.h"
#include "packages/kolva/KolvaFamilyTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace cmkt::testing {
namespace actionfamily {
namespace {

using kolva::testing::family::expectRefused;
using kolva::testing::family::number;
using kolva::testing::family::sorted;

using Action = ZYR_CMKTACTION;
using Choreca = ZYR_CMKTACTION_CHORECA_DATA;
using Frente = ZYR_CMKTACTION_FRENTE_DATA;
using Prod = ZYR_CMKTACTION_PROD_DATA;
using Prov = ZYR_CMKTACTION_PROV_DATA;
using Comments = ZYR_CMKTACTION_COMMENTS_DATA;
using Pull = ZYR_CMKTACTION_pull_pq;
using Subscription = ZYR_CMKTACTIONSubscription;
using Parameters = ZYR_CMKTACTIONSynchronizationParameters;
using ObjectList = objectlayer::generated::ObjectListPtr;

// Works from both ends of the same tables: rows written with plain SQL are read through the
// generated classes, and operations called on the classes are checked by plain selects. The
// fixtures' insert helpers write a row and, on request, its copy in the companion table ending in
// _os; the pending flag and that copy together decide whether finders show the row. The child
// classes are reached through a table of descriptions with attribute ids and callbacks, so one
// test body loops over them. A parent action has to be inserted before a child can resolve it.
template <typename T, typename V>
std::vector<V> values(const ObjectList& list, V (T::*getter)()) {
    std::vector<V> out;
    // A null list gives an empty vector. The elements must be of type T, since the result of the
    // cast is dereferenced at once; the getter is a member pointer, so one helper serves every
    // attribute.
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back((*std::dynamic_pointer_cast<T>(list->item(i)).*getter)());
    return out;
}

// Makes optional texts comparable with a list of plain literals. A nil turns into "(nil)" and
// shows up in the failure message instead of throwing from value().
std::vector<std::u16string> texts(const std::vector<std::optional<std::u16string>>& items) {
    std::vector<std::u16string> out;
    for (const auto& item : items)
        out.push_back(item.value_or(u"(nil)"));
    return out;
}

// Builds an SQL literal: ZA01 becomes 'ZA01' with its quotes, while nil becomes the bare word
// NULL, so the column is really null and not a text.
std::u16string quoted(const std::optional<std::u16string>& value) {
    return value ? u"'" + *value + u"'" : u"NULL";
}

// These six names and the six values of systemValues are joined into the same insert, so their
// order and number must stay in step.
const std::u16string kSystemColumns = u"\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\"";
// A pending row gets pending 1 and the change mark U, a downloaded one 0 and N. The four counters
// and flags after them are 0 in both cases.
std::u16string systemValues(bool pending) {
    return pending ? u"1,'U',0,0,0,0" : u"0,'N',0,0,0,0";
}

class CmktActionTest : public CmktFixture {
  protected:
    // A downloaded action (a pending update when `pending`; `changed` leaves an original-state copy beside it).
    void action(int64_t key, const std::u16string& id, const std::optional<std::u16string>& start,
                const std::optional<std::u16string>& end, const std::optional<std::u16string>& type = u"ZA01",
                const std::optional<std::u16string>& status = u"E0001", bool pending = false, bool changed = false) {
        // Fourteen columns are named here and fourteen values follow below in the same order. The
        // letters g, i and k are left out, so those columns take whatever the table gives them by
        // default.
        const std::u16string columns =
            u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"h\",\"j\",\"l\",\"m\",\"n\",\"o\",\"p\",\"q\"," + kSystemColumns +
            u") ";
        const std::u16string row = u"values ('" + id + u"','Accion " + id + u"'," + quoted(type) + u"," +
                                   quoted(start) + u"," + quoted(end) + u"," + quoted(status) +
                                   u",'Plan 2026',12.5,'EUR','D1','X','','Sin material'," + number(key) + u"," +
                                   systemValues(pending) + u")";
        exec(u"insert into cmkt_1_0_action" + columns + row);
        // The copy is the same row under the same key. Finders leave out a row that has such a
        // copy and is not pending, and still show one that has it and is pending, so the two flags
        // give a hidden row or a locally changed one.
        if (changed)
            exec(u"insert into cmkt_1_0_action_os" + columns + row);
    }
    // Each row comes back as its four columns joined by commas, with SQL null shown as (null): an
    // untouched A1 reads "A1,0,N,(null)". Ordering by the key makes the list stable.
    std::vector<std::u16string> actionRows() {
        return rows(u"select \"a\", \"pending\", \"_pc\", \"cvp_operation_header\" from cmkt_1_0_action order by \"q\"",
                    4);
    }
};

TEST_F(CmktActionTest, FindersOrderByDatesLeaveOutTheEmptyIdAndMatchNilWithNothing) {
    action(1, u"A1", u"2026-03-01", u"2026-03-31");
    action(2, u"A2", u"2026-05-01", u"2026-05-15", u"ZA02", u"E0002");
    action(3, u"A3", u"2026-05-01", u"2026-06-30");  // same start as A2, later end
    // Its September start is the latest of all, so it would head the ordered list if the empty id
    // were not left out.
    action(4, u"", u"2026-09-01", u"2026-09-30");    // no business key
    // A5 and the next row both have an original-state copy and differ in the pending flag: A5 is
    // hidden, A6 is found.
    action(5, u"A5", u"2026-07-01", u"2026-07-31", u"ZA01", u"E0001", /*pending=*/false, /*changed=*/true);  // hidden
    action(6, u"A6", u"2026-01-01", u"2026-01-31", u"ZA02", u"E0001", /*pending=*/true, /*changed=*/true);
    action(7, u"A7", u"2026-02-01", u"2026-02-28", std::nullopt, std::nullopt);

    // A3 and A2 share the start 1 May, so the end decides: 30 June comes before 15 May. A1, A7 and
    // A6 follow with March, February and January.
    EXPECT_EQ(values(Action::findAllOrderdByDates(), &Action::ACTION_ID),
              (std::vector<std::u16string>{u"A3", u"A2", u"A1", u"A7", u"A6"}))
        << "latest start first, then latest end; no empty id, no hidden row";
    // Skip 1 and take 2 of that same order: A3 is passed over, A2 and A1 are returned.
    EXPECT_EQ(values(Action::findAllOrderdByDates(1, 2), &Action::ACTION_ID),
              (std::vector<std::u16string>{u"A2", u"A1"}));
    // Unlike the ordered finder, findAll keeps the row with the empty id. The results are sorted
    // here, so the test does not depend on the order of an unordered finder.
    EXPECT_EQ(sorted(values(Action::findAll(), &Action::ACTION_ID)),
              (std::vector<std::u16string>{u"", u"A1", u"A2", u"A3", u"A6", u"A7"}));
    EXPECT_EQ(sorted(values(Action::findByActionType(u"ZA02"), &Action::ACTION_ID)),
              (std::vector<std::u16string>{u"A2", u"A6"}));
    // The empty id is kept here as well. A2 has E0002, A7 a null status, and A5 has the right
    // status but is hidden.
    EXPECT_EQ(sorted(values(Action::findByStatus(u"E0001"), &Action::ACTION_ID)),
              (std::vector<std::u16string>{u"", u"A1", u"A3", u"A6"}));
    // A7 has neither type nor status: a nil argument binds NULL, which equals nothing.
    EXPECT_EQ(Action::findByActionType(std::nullopt)->size(), 0);
    EXPECT_EQ(Action::findByStatus(std::nullopt)->size(), 0);

    const auto found = Action::findByPrimaryKey(u"A2");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->surrogateKey(), 2);
    EXPECT_EQ(found->UNIT_COST(), platform::Decimal::parse(std::u16string_view(u"12.5")));
    ASSERT_TRUE(found->PLANNED_START_DATE());
    EXPECT_LT(*found->PLANNED_START_DATE(), *found->PLANNED_END_DATE());
    EXPECT_EQ(Action::findByPrimaryKey(u"A9"), nullptr);
    EXPECT_EQ(Action::findByPrimaryKey(u"A5"), nullptr) << "a row hidden by its original state";
    ASSERT_TRUE(Action::findByPrimaryKey(u"A6"));
    EXPECT_EQ(Action::findByPrimaryKey(u"A6")->surrogateKey(), 6) << "a pending row";
    // The row has no operation record, so the answer comes from its change mark U.
    EXPECT_EQ(Action::findByPrimaryKey(u"A6")->getLastOperation(), u"update");
    EXPECT_EQ(found->getLastOperation(), u"") << "a downloaded action";
}

TEST_F(CmktActionTest, LoadByPointOfSaleRecordsItsNumberAndReadsItBack) {
    const auto request = Action::getInstance();
    request->LOAD_ACTION_BY_PDV(u"0000012345");
    // The first field is the id of the new action, which is empty text and not (null). After it
    // come pending 1, the mark C for a created row, and the record as compact JSON.
    EXPECT_EQ(actionRows(), (std::vector<std::u16string>{
                                u"," + std::u16string(u"1,C,") +
                                u"{\"cvp_name\":\"LOAD_ACTION_BY_PDV\",\"cvp_params\":{\"IM_BP_NUMBER\":\"0000012345\"}}"}));
    EXPECT_EQ(request->LOAD_ACTION_BY_PDVIM_BP_NUMBER(), u"0000012345");
    EXPECT_EQ(request->getLastOperation(), u"LOAD_ACTION_BY_PDV");
    // The getter was asked on the object that made the request; this lookup shows that the number
    // can also be had from what was stored.
    const auto stored = Action::find(request->surrogateKey());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->LOAD_ACTION_BY_PDVIM_BP_NUMBER(), u"0000012345") << "read back from the row";
    EXPECT_EQ(stored->getLastOperation(), u"LOAD_ACTION_BY_PDV");
    EXPECT_EQ(Action::getPendingObjects()->size(), 1);

    // The getter answers nil for no record, another operation's, a missing parameter and an unreadable record.
    action(2, u"A2", u"2026-05-01", u"2026-05-15");
    EXPECT_EQ(Action::find(2)->LOAD_ACTION_BY_PDVIM_BP_NUMBER(), std::nullopt) << "a downloaded action";
    // In order: a record of another operation that does hold the parameter, the right name without
    // the parameter, JSON cut off in the middle, and text that is no JSON. The first one shows
    // that the name is checked and not just the parameter.
    const std::u16string records[] = {
        u"{\"cvp_name\":\"LOAD_OTHER\",\"cvp_params\":{\"IM_BP_NUMBER\":\"0000012345\"}}",
        u"{\"cvp_name\":\"LOAD_ACTION_BY_PDV\",\"cvp_params\":{}}",
        u"{\"cvp_name\":\"LOAD_ACTION_BY_PDV\",\"cvp_params\":",
        u"no record at all",
    };
    for (const std::u16string& record : records) {
        // The record is put straight into the row, past the class, and the action is looked up
        // again in each round so that the getter works on the new text. The records contain double
        // quotes only, which fit inside the SQL text's single quotes.
        exec(u"update cmkt_1_0_action set \"cvp_operation_header\" = '" + record + u"' where \"q\" = 2");
        EXPECT_EQ(Action::find(2)->LOAD_ACTION_BY_PDVIM_BP_NUMBER(), std::nullopt) << platform::u8(record);
    }
}

// An action whose record cannot be written: the seam of the operation's one transaction.
class UnwritableRecord final : public ZYRGeneratedEntityRBS {
  protected:
    // Replaces the step that stores the record with one that throws. namedOperation has already
    // inserted the row by then, so the failure falls between the two writes that have to succeed
    // or vanish together.
    void writeOperationRecord(const std::u16string&) override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be written"));
    }
};

TEST_F(CmktActionTest, ALoadThatFailsHalfWayLeavesNoRowAndNoRecord) {
    const auto object = std::make_shared<UnwritableRecord>();
    // The object is a plain base entity; the description from Action::info() makes it an action
    // row and must be set before an operation is run on it.
    object->initGenerated(Action::info());
    const auto parameters = ZYRJsonObject::getInstance();
    parameters->setString(u"IM_BP_NUMBER", u"0000012345");
    // What LOAD_ACTION_BY_PDV runs.
    EXPECT_THROW(object->namedOperation(u"LOAD_ACTION_BY_PDV", parameters, ZYRGeneratedEntityRBS::kOpCreate),
                 ZYRPersistenceException);
    EXPECT_TRUE(actionRows().empty()) << "the inserted row is rolled back with its record";
    // The companion table is checked too, as a leftover copy there would affect which rows the
    // finders show.
    EXPECT_EQ(rows(u"select count(*) from cmkt_1_0_action_os", 1), (std::vector<std::u16string>{u"0"}));
    // The object in memory must go back as well: it would otherwise claim a pending change that
    // has no row.
    EXPECT_FALSE(object->pending());
    EXPECT_EQ(Action::getPendingObjects()->size(), 0);
}

TEST_F(CmktActionTest, PlainCreateUpdateDeleteAndSaveAreRefusedWithNothingWritten) {
    const auto fresh = Action::getInstance();
    fresh->setACTION_ID(u"N1");
    expectRefused([&] { fresh->create(); }, "create");
    expectRefused([&] { fresh->update(); }, "update of a new action");
    expectRefused([&] { fresh->delete_(); }, "delete of a new action");
    // This object has no attribute set, while fresh has an ACTION_ID. save is refused for both, so
    // the refusal does not depend on there being changes.
    expectRefused([&] { Action::getInstance()->save(); }, "save of a fresh getInstance");
    expectRefused([&] { fresh->save(); }, "save of a new action");
    EXPECT_TRUE(actionRows().empty());

    action(1, u"A1", u"2026-03-01", u"2026-03-31");
    const auto downloaded = Action::find(1);
    ASSERT_TRUE(downloaded);
    // The changed status gives save something to write; without it a save that did nothing could
    // look like a refusal.
    downloaded->setSTATUS(u"E0003");
    expectRefused([&] { downloaded->save(); }, "save of a changed action");
    expectRefused([&] { downloaded->update(); }, "update of a downloaded action");
    expectRefused([&] { downloaded->delete_(); }, "delete of a downloaded action");
    // The row still has pending 0, mark N and no record, and the next check finds no
    // original-state copy, so the refusals came before anything was stored.
    EXPECT_EQ(actionRows(), (std::vector<std::u16string>{u"A1,0,N,(null)"}));
    EXPECT_EQ(rows(u"select count(*) from cmkt_1_0_action_os", 1), (std::vector<std::u16string>{u"0"}));
    // Looked up anew, because the object changed above still holds E0003 in memory.
    EXPECT_EQ(Action::findByPrimaryKey(u"A1")->STATUS(), u"E0001");
}

// The five child kinds share the parent link, the base operations and the last operation from the pending change:
// one table, a row per kind.
struct ChildKind {
    const char* name;
    // The companion table's name is made from this one by adding _os.
    std::u16string table;
    std::u16string key;      // the key column
    // Starts with a comma, as does values, because both are appended directly after the ACTION_ID
    // part of the insert. The two must list the same number of items.
    std::u16string columns;  // the data columns after "a" (ACTION_ID)
    std::u16string values;   // their values
    // Gives the class description that the generic findAll, toJSONList and fromJSONList take in
    // place of a type.
    const ZYRGeneratedClass& (*info)();
    int32_t listId;  // the action's list of this kind
    // Attribute ids in the child class: the parent object, its key, the flag telling whether the
    // parent link has been resolved, and the copied ACTION_ID. With them the tests read any kind
    // through the common base class.
    int32_t roleId, fkId, validId, actionIdId;
    std::function<std::shared_ptr<ZYRGeneratedEntityRBS>()> make;  // a new row with its data set
    std::function<std::shared_ptr<ZYRGeneratedEntityRBS>(int64_t)> find;
    // Takes the base type so that all kinds fit one signature; the row passed must be of the kind
    // the description belongs to.
    std::function<void(ZYRGeneratedEntityRBS&, const std::shared_ptr<Action>&)> setAction;  // setACTION:
    std::function<std::shared_ptr<Action>(ZYRGeneratedEntityRBS&)> action;                   // ACTION
    std::function<ObjectList(const platform::ObjectPtr&)> forAction;  // get<R>s_for_ACTION:
};

// Builds one description from a class C. What the classes have in common, such as the ids and the
// find and parent calls, is taken from C itself; only names, columns, sample values and the two
// callbacks are passed in. The braces fill the fields by position, so their order must follow the
// struct.
template <typename C>
ChildKind childKind(const char* name, std::u16string table, std::u16string key, std::u16string columns,
                    std::u16string values, int32_t listId, std::function<void(C&)> fill,
                    std::function<ObjectList(const platform::ObjectPtr&)> forAction) {
    return {name,
            std::move(table),
            std::move(key),
            std::move(columns),
            std::move(values),
            &C::info,
            listId,
            C::kIdACTION,
            C::kIdACTIONFK,
            C::kIdACTIONValid,
            C::kIdACTION_ID,
            [fill]() -> std::shared_ptr<ZYRGeneratedEntityRBS> {
                auto row = C::getInstance();
                fill(*row);
                return row;
            },
            [](int64_t key) -> std::shared_ptr<ZYRGeneratedEntityRBS> { return C::find(key); },
            [](ZYRGeneratedEntityRBS& row, const std::shared_ptr<Action>& parent) {
                // The cast is to a reference, so a row of another kind throws std::bad_cast here
                // instead of continuing with a null pointer.
                dynamic_cast<C&>(row).setACTION(parent);
            },
            [](ZYRGeneratedEntityRBS& row) { return dynamic_cast<C&>(row).ACTION(); },
            std::move(forAction)};
}

// Built once, on the first call, and shared by the tests by reference. The order matters in one
// place: the description test takes index 0 as the Choreca kind.
const std::vector<ChildKind>& childKinds() {
    static const std::vector<ChildKind> all = {
        childKind<Choreca>(
            "ACTION_CHORECA_DATA", u"cmkt_1_0_action_choreca_data", u"c", u",\"b\"", u",'01'",
            Action::kIdACTIONCHORECADATAs, [](Choreca& r) { r.setHORECA_COD(u"02"); },
            [](const platform::ObjectPtr& key) { return Choreca::getACTIONCHORECADATAs_for_ACTION(key); }),
        childKind<Frente>(
            "ACTION_FRENTE_DATA", u"cmkt_1_0_action_frente_data", u"c", u",\"b\"", u",'F1'",
            Action::kIdACTIONFRENTEDATAs, [](Frente& r) { r.setFRENTE_COD(u"F2"); },
            [](const platform::ObjectPtr& key) { return Frente::getACTIONFRENTEDATAs_for_ACTION(key); }),
        childKind<Prod>(
            "ACTION_PROD_DATA", u"cmkt_1_0_action_prod_data", u"d", u",\"b\",\"c\"", u",'P1','Cerveza'",
            Action::kIdACTIONPRODDATAs,
            [](Prod& r) {
                r.setPRODUCT_ID(u"P2");
                r.setPRODUCT_DESCR(u"Agua");
            },
            [](const platform::ObjectPtr& key) { return Prod::getACTIONPRODDATAs_for_ACTION(key); }),
        childKind<Prov>(
            "ACTION_PROV_DATA", u"cmkt_1_0_action_prov_data", u"d", u",\"b\",\"c\"", u",'28','Madrid'",
            Action::kIdACTIONPROVDATAs,
            [](Prov& r) {
                r.setPROVINCIA_COD(u"08");
                r.setPROVINCIA_DESC(u"Barcelona");
            },
            [](const platform::ObjectPtr& key) { return Prov::getACTIONPROVDATAs_for_ACTION(key); }),
        childKind<Comments>(
            "ACTION_COMMENTS_DATA", u"cmkt_1_0_action_comments_data", u"e", u",\"b\",\"c\",\"d\"",
            u",'DESC','1','linea'", Action::kIdACTIONCOMMENTSDATAs,
            [](Comments& r) {
                r.setTEXTID(u"ZRES");
                r.setIND(u"1");
                r.setTEXT(u"nueva");
            },
            [](const platform::ObjectPtr& key) { return Comments::getACTIONCOMMENTSDATAs_for_ACTION(key); }),
    };
    return all;
}

class CmktActionChildrenTest : public CmktActionTest {
  protected:
    // A downloaded row of the kind under the action `parent` (nullopt: no foreign key).
    void child(const ChildKind& kind, int64_t key, const std::optional<int64_t>& parent, const std::u16string& id,
               bool pending = false, bool changed = false) {
        // The key column is named last before the system columns because its letter varies: c for
        // two of the kinds, d for two and e for the comments.
        const std::u16string columns =
            u" (\"a\"" + kind.columns + u",\"ACTIONFK\",\"" + kind.key + u"\"," + kSystemColumns + u") ";
        // The id text and the parent key are given separately, so a test can make a row whose
        // ACTION_ID names an action that its foreign key does not reach.
        const std::u16string row = u"values ('" + id + u"'" + kind.values + u"," +
                                   (parent ? number(*parent) : u"NULL") + u"," + number(key) + u"," +
                                   systemValues(pending) + u")";
        exec(u"insert into " + kind.table + columns + row);
        if (changed)
            exec(u"insert into " + kind.table + u"_os" + columns + row);
    }
    // One key can have two rows in this table, the original with pending 0 and the changed one
    // with pending 1. The second sort column puts the original first.
    std::vector<std::u16string> childRows(const ChildKind& kind) {
        return rows(u"select \"a\", \"ACTIONFK\", \"pending\", \"_pc\" from " + kind.table + u" order by \"" +
                        kind.key + u"\", \"pending\"",
                    4);
    }
};

TEST_F(CmktActionChildrenTest, BaseOperationsAndTheLastOperationFromThePendingChange) {
    action(1, u"A1", u"2026-03-01", u"2026-03-31");
    for (const ChildKind& kind : childKinds()) {
        SCOPED_TRACE(kind.name);
        const auto parent = Action::find(1);
        const auto made = kind.make();
        // The parent is set before create so that the new row is stored with the key and the
        // copied id; the last row of the listing below, "A1,1,1,C", shows both.
        kind.setAction(*made, parent);
        EXPECT_EQ(made->getAttributeString(kind.actionIdId), u"A1") << "copied from the parent";
        EXPECT_TRUE(platform::isEqual(made->getAttributeNullableLong(kind.fkId), platform::box(int64_t{1})));
        EXPECT_TRUE(made->getAttributeBoolean(kind.validId));
        EXPECT_TRUE(parent->isDirty()) << "attaching with setACTION: marks the action";
        made->create();
        EXPECT_EQ(made->getLastOperation(), u"create");

        child(kind, 21, 1, u"A1");
        child(kind, 22, 1, u"A1");
        const auto changed = kind.find(21);
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->getLastOperation(), u"");
        // The change is made through the attribute id, which works for any kind. Only the id text
        // changes; the foreign key stays 1, as the listing shows.
        changed->setAttributeString(kind.actionIdId, u"A1-bis");
        changed->update();
        EXPECT_EQ(changed->getLastOperation(), u"update");
        const auto removed = kind.find(22);
        removed->delete_();
        EXPECT_EQ(removed->getLastOperation(), u"delete");
        // Key 21 gives its original and the changed row marked U, key 22 its original and the row
        // marked D, and the created row comes last with C. An update or delete thus adds a pending
        // row beside the original and does not overwrite it.
        EXPECT_EQ(childRows(kind), (std::vector<std::u16string>{u"A1,1,0,N", u"A1-bis,1,1,U", u"A1,1,0,N",
                                                                u"A1,1,1,D", u"A1,1,1,C"}))
            << "the changed rows keep their original state";

        // The pending change alone answers: a record the row holds is never read.
        child(kind, 23, 1, u"A1");
        // Row 23 has a well-formed record but the mark N, so the answer is empty; with the mark U
        // it becomes "update", never SERVER_OP. An action behaves differently: it reports the name
        // in its own record.
        exec(u"update " + kind.table + u" set \"cvp_operation_header\" = '{\"cvp_name\":\"SERVER_OP\",\"cvp_params\":{}}' "
             u"where \"" + kind.key + u"\" = 23");
        EXPECT_EQ(kind.find(23)->getLastOperation(), u"");
        exec(u"update " + kind.table + u" set \"pending\" = 1, \"_pc\" = 'U' where \"" + kind.key + u"\" = 23");
        EXPECT_EQ(kind.find(23)->getLastOperation(), u"update");
    }
}

TEST_F(CmktActionChildrenTest, AListedChildResolvesAnActionOfItsOwnAndHoldsItWeakly) {
    action(1, u"A1", u"2026-03-01", u"2026-03-31");
    action(2, u"A2", u"2026-05-01", u"2026-05-31");
    for (const ChildKind& kind : childKinds()) {
        SCOPED_TRACE(kind.name);
        // Of these six rows only 11 and 12 belong in the list of action 1: 13 is hidden by its
        // copy, 14 belongs to action 2, 15 points to key 99, and 16 has no key although its
        // ACTION_ID says A1. The link therefore follows the key and not the id.
        child(kind, 11, 1, u"A1");
        child(kind, 12, 1, u"A1", /*pending=*/true, /*changed=*/true);
        child(kind, 13, 1, u"A1", /*pending=*/false, /*changed=*/true);  // hidden
        child(kind, 14, 2, u"A2");
        child(kind, 15, 99, u"A9");  // its action is gone
        child(kind, 16, std::nullopt, u"A1");

        const auto parent = Action::find(1);
        // With true the list is fetched when it is not there yet; the call with false further down
        // only returns what the object already holds.
        const auto list = std::dynamic_pointer_cast<ZYRObjectList>(parent->getAttributeObject(kind.listId, true));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 2) << "the visible rows of this action";
        EXPECT_EQ(kind.forAction(platform::box(int64_t{1}))->size(), 2);
        EXPECT_EQ(kind.forAction(platform::box(int64_t{3}))->size(), 0) << "an action without rows";
        EXPECT_EQ(kind.forAction(nullptr)->size(), 0) << "a nil key matches no row";
        EXPECT_FALSE(parent->isDirty()) << "listing leaves the action clean";
        // Compares the list objects themselves, so a second fetch with equal contents would fail.
        EXPECT_EQ(parent->getAttributeObject(kind.listId, true), list) << "fetched once";
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto listed = std::dynamic_pointer_cast<ZYRGeneratedEntityRBS>(list->item(i));
            // A false flag means the link has not been looked up yet. The ACTION call below does
            // the lookup and turns it to true.
            EXPECT_FALSE(listed->getAttributeBoolean(kind.validId)) << "no back-reference on load";
            EXPECT_EQ(listed->getAttributeObject(kind.roleId, false), nullptr);
            const auto resolved = kind.action(*listed);
            ASSERT_TRUE(resolved);
            EXPECT_NE(resolved, parent) << "an action object of its own: callers compare by key";
            EXPECT_EQ(resolved->surrogateKey(), parent->surrogateKey());
            EXPECT_EQ(resolved->ACTION_ID(), u"A1");
            EXPECT_TRUE(listed->getAttributeBoolean(kind.validId));
            // The local variable resolved keeps the action alive here, so the second call returns
            // the same object.
            EXPECT_EQ(kind.action(*listed), resolved) << "kept while someone holds it";
        }

        // The child holds its action weakly: once nobody else holds it, it is looked up again.
        const auto row = kind.find(11);
        std::weak_ptr<Action> first;
        {
            // The block limits the life of held, the only strong reference to this action. When it
            // ends, the weak pointer tells whether the child was holding on to the action too.
            const auto held = kind.action(*row);
            ASSERT_TRUE(held);
            first = held;
        }
        EXPECT_TRUE(first.expired()) << "the child alone does not keep its action alive";
        // Nothing keeps the result of this call, so the next line has to find the action once
        // more; both lookups must work after the first object is gone.
        ASSERT_TRUE(kind.action(*row));
        EXPECT_EQ(kind.action(*row)->ACTION_ID(), u"A1");

        // Detaching clears the key and keeps the copied id; a gone or missing parent is nil, and the row readable.
        kind.setAction(*row, nullptr);
        EXPECT_EQ(row->getAttributeNullableLong(kind.fkId), nullptr);
        EXPECT_EQ(row->getAttributeString(kind.actionIdId), u"A1");
        for (const int64_t orphan : {15, 16}) {
            const auto lost = kind.find(orphan);
            ASSERT_TRUE(lost);
            EXPECT_EQ(kind.action(*lost), nullptr) << orphan;
            // A lookup that found nothing still counts as done: the flag is true while the action
            // is nil. Code that needs to know whether there is a parent has to test the object,
            // not the flag.
            EXPECT_TRUE(lost->getAttributeBoolean(kind.validId)) << orphan;
        }
        // Moving a row to another action copies that action's id.
        const auto moved = kind.find(14);
        // Row 14 was inserted with A2 and key 2, so both the id and the key have to change. The
        // move is made in memory only and is not saved.
        kind.setAction(*moved, Action::find(1));
        EXPECT_EQ(moved->getAttributeString(kind.actionIdId), u"A1");
        EXPECT_TRUE(platform::isEqual(moved->getAttributeNullableLong(kind.fkId), platform::box(int64_t{1})));
        // Puts the link back to the state of a freshly loaded row, in which the action has not
        // been looked up.
        moved->clearRelationshipObjects();
        EXPECT_FALSE(moved->getAttributeBoolean(kind.validId));
    }
}

TEST_F(CmktActionTest, CommentLinesComeInTextOrderOfIndAndProductsMatchTheBoundPattern) {
    action(1, u"A1", u"2026-03-01", u"2026-03-31");
    action(2, u"A2", u"2026-05-01", u"2026-05-31");
    // The foreign key is derived from the id, A1 to 1 and anything else to 2, so id and link
    // always agree in these rows.
    auto comment = [&](int64_t key, const std::u16string& id, const std::u16string& text, const std::u16string& ind) {
        exec(u"insert into cmkt_1_0_action_comments_data (\"a\",\"b\",\"c\",\"d\",\"ACTIONFK\",\"e\"," + kSystemColumns +
             u") values ('" + id + u"','" + text + u"','" + ind + u"','linea " + ind + u"'," + (id == u"A1" ? u"1" : u"2") +
             u"," + number(key) + u"," + systemValues(false) + u")");
    };
    comment(1, u"A1", u"DESC", u"9");
    comment(2, u"A1", u"DESC", u"10");
    comment(3, u"A1", u"DESC", u"2");
    comment(4, u"A1", u"ZRES", u"1");
    comment(5, u"A2", u"DESC", u"1");
    // Text compares character by character, so "10" comes before "2" and "2" before "9". Numeric
    // order would give 2, 9, 10.
    EXPECT_EQ(texts(values(Comments::findByTextId(u"A1", u"DESC"), &Comments::IND)),
              (std::vector<std::u16string>{u"10", u"2", u"9"}))
        << "IND compared as text";
    EXPECT_EQ(Comments::findByTextId(u"DESC", u"A1")->size(), 0) << "the action's id first, then the text";
    EXPECT_EQ(Comments::findByTextId(u"A1", u"ZAMS")->size(), 0);
    // Three DESC lines and one ZRES line; the line of A2 is not counted.
    EXPECT_EQ(Comments::getACTIONCOMMENTSDATAs_for_ACTION(platform::box(int64_t{1}))->size(), 4) << "every text";
    // The action's filtered list applies skip and take within its own rows.
    auto byInd = [] {
        // A new query is built on each call, so the skip and take of one use cannot carry over
        // into the next. The criteria use the attribute names TEXTID and IND, not the column
        // letters.
        auto query = ZYRQuery::getInstance();
        query->setTestCriteria(ZYRAttributeTest::equal(u"TEXTID", platform::box(u"DESC")));
        auto order = ZYRSortCriteria::getInstance();
        order->add(ZYRAttributeSort::ascending(u"IND"));
        query->setSortCriteria(order);
        return query;
    };
    const auto parent = Action::findByPrimaryKey(u"A1");
    // The arguments after the query are skip and take. Both count after the restriction to this
    // action and to DESC, which leaves "2" as the second of three lines.
    EXPECT_EQ(texts(values(parent->getACTIONCOMMENTSDATAsFilterBy(byInd(), 1, 1), &Comments::IND)),
              (std::vector<std::u16string>{u"2"}))
        << "skip 1 and take 1 of \"10\", \"2\", \"9\"";
    EXPECT_EQ(texts(values(parent->getACTIONCOMMENTSDATAsFilterBy(byInd()), &Comments::IND)),
              (std::vector<std::u16string>{u"10", u"2", u"9"}))
        << "not the other action's line";
    EXPECT_EQ(parent->getACTIONCOMMENTSDATAsSize(byInd()), 3);
    EXPECT_EQ(Comments::findAll()->size(), 5);

    // Ids are made from the numbers: key 3 under parent 1 becomes product P3 of action A1. The
    // optional copy in the companion table hides the row, as it is never pending.
    auto product = [&](int64_t key, int64_t parent, const std::u16string& description, bool changed = false) {
        const std::u16string columns = u" (\"a\",\"b\",\"c\",\"ACTIONFK\",\"d\"," + kSystemColumns + u") ";
        const std::u16string row = u"values ('A" + number(parent) + u"','P" + number(key) + u"','" + description +
                                   u"'," + number(parent) + u"," + number(key) + u"," + systemValues(false) + u")";
        exec(u"insert into cmkt_1_0_action_prod_data" + columns + row);
        if (changed)
            exec(u"insert into cmkt_1_0_action_prod_data_os" + columns + row);
    };
    product(1, 1, u"Cerveza Rubia");
    product(2, 1, u"Cerveza Negra");
    product(3, 1, u"Agua");
    product(4, 2, u"Cerveza sin");
    product(5, 2, u"Cerveza oculta", /*changed=*/true);
    EXPECT_EQ(sorted(values(Prod::findByProductDescr(u"%Cerveza%"), &Prod::PRODUCT_DESCR)),
              (std::vector<std::u16string>{u"Cerveza Negra", u"Cerveza Rubia", u"Cerveza sin"}))
        << "the caller's wildcards; the hidden row left out";
    EXPECT_EQ(values(Prod::findByProductDescr(u"%Cerveza%"), &Prod::ACTION_ID).size(), 3u);
    // Only product 1 contains Rubia, so the single result belongs to A1.
    EXPECT_EQ(sorted(values(Prod::findByProductDescr(u"%Rubia%"), &Prod::ACTION_ID)),
              (std::vector<std::u16string>{u"A1"}));
    EXPECT_EQ(values(Prod::findByProductDescr(u"Agua"), &Prod::PRODUCT_ID), (std::vector<std::u16string>{u"P3"}))
        << "no wildcard of its own";
    // Without percent signs the pattern has to equal the whole description. "Agua" therefore finds
    // P3, while "Cerveza" finds nothing although four descriptions begin with it.
    EXPECT_EQ(Prod::findByProductDescr(u"Cerveza")->size(), 0);
    // The pattern is a bound value: quotes and SQL in it match text, never change the statement.
    EXPECT_EQ(Prod::findByProductDescr(u"%' or '1'='1")->size(), 0);
    EXPECT_EQ(Prod::findByProductDescr(u"x') or (1=1")->size(), 0);
    // Matches every description: five products were inserted and one is hidden. It also shows that
    // the two patterns before it left the rows in place.
    EXPECT_EQ(Prod::findByProductDescr(u"%")->size(), 4);
}

TEST_F(CmktActionTest, SubscriptionCompanionsTakeTheUserIdAndKeepATwentyCharacterParameterWhole) {
    // The personalisation key of the package is the default of every new companion row.
    const auto personalisation =
        std::dynamic_pointer_cast<ZYR_CMKTPersonalizationParameters>(db_->getPersonalizationParameters());
    ASSERT_TRUE(personalisation);
    // Has to be set and saved before the companion objects below are made, since they take their
    // default from it.
    personalisation->setPK_USERID(u"ABC");
    personalisation->save();
    const auto pull = Pull::getInstance();
    EXPECT_EQ(pull->SyncpUseridParam(), u"ABC") << "a new pull-query row takes PK_USERID";
    pull->setUsername(u"alice");
    pull->save();
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from cmkt_1_0_action_pull_pq", 2),
              (std::vector<std::u16string>{u"alice,ABC"}));
    const auto fresh = Parameters::getInstance();
    EXPECT_EQ(fresh->SyncpUserid(), u"ABC");
    // A value taken from the default is not marked as the user's own. Setting one explicitly turns
    // the mark to true, as the loop below checks.
    EXPECT_FALSE(fresh->SyncpUseridUserDefined());
    EXPECT_EQ(Subscription::getInstance()->SyncpUserid(), u"ABC") << "a subscription never set answers the default";
    const auto cleared = Subscription::getInstance();
    // Setting nil is not the same as setting nothing: the subscription now answers nil and no
    // longer falls back to ABC.
    cleared->setSyncpUserid(std::nullopt);
    EXPECT_EQ(cleared->SyncpUserid(), std::nullopt);
    // Removes the row with ABC, so that the later select can expect exactly one pull row.
    exec(u"delete from cmkt_1_0_action_pull_pq");

    // The root's parameter is 20 characters and is stored whole in both tables.
    const std::u16string twenty = u"ABCDEFGHIJ0123456789";
    // The second round fetches the parameters again and saves the same value, which must update
    // the existing rows in both tables and add none.
    for (int i = 0; i < 2; ++i) {
        const auto parameters = Action::getSynchronizationParameters();
        ASSERT_TRUE(parameters);
        parameters->setSyncpUserid(twenty);
        EXPECT_TRUE(parameters->SyncpUseridUserDefined());
        parameters->save();
    }
    EXPECT_EQ(rows(u"select \"user_sp\", \"SyncpUserid\", \"SyncpUseridUserDefined\" from co_cmkt_1_0_actionsp", 3),
              (std::vector<std::u16string>{u"alice," + twenty + u",1"}));
    // No pull row was saved directly since the delete; saving the parameters is what wrote this
    // one.
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from cmkt_1_0_action_pull_pq", 2),
              (std::vector<std::u16string>{u"alice," + twenty}))
        << "one pull row per user and value, saved twice";

    const auto subscription = Subscription::getInstance();
    subscription->setSyncpUserid(twenty);
    // The pull row for this user and value exists already from the saved parameters, so even the
    // first add creates nothing new.
    Action::addSubscription(subscription);
    Action::addSubscription(subscription);
    EXPECT_EQ(Action::getSubscriptions()->size(), 1) << "the same value has its row already";
    ASSERT_TRUE(Pull::findSub(u"alice", twenty));
    EXPECT_EQ(Pull::findSub(u"alice", twenty)->SyncpUseridParam(), twenty);
    // Both stored values match alice's row except for the parameter, so nil does not act as a
    // wildcard.
    EXPECT_EQ(Pull::findSub(u"alice", std::nullopt), nullptr) << "nil finds only a row whose parameter is NULL";
    EXPECT_EQ(Pull::findSub(u"bob", twenty), nullptr);
    // Removal goes by the subscription's value and takes away the row that the parameters had
    // written.
    Action::removeSubscription(subscription);
    EXPECT_EQ(Action::getSubscriptions()->size(), 0);
}

TEST_F(CmktActionChildrenTest, ActionsWithTheirChildrenAndALoadReadBackAfterReopeningAndThroughJson) {
    action(1, u"A1", u"2026-03-01", u"2026-03-31");
    // A2 has no end date, so the test can also follow a null through the reopening and through
    // JSON.
    action(2, u"A2", u"2026-05-01", std::nullopt);
    // The counter runs on across the kinds: the first gets 11 to 13 and the last 23 to 25. In each
    // kind two rows belong to A1 and one to A2.
    int64_t key = 10;
    for (const ChildKind& kind : childKinds()) {
        child(kind, ++key, 1, u"A1");
        child(kind, ++key, 1, u"A1");
        child(kind, ++key, 2, u"A2");
    }
    const auto request = Action::getInstance();
    request->LOAD_ACTION_BY_PDV(u"0000012345");
    // Only the key is carried over; the request is looked up by it after reopening, so the later
    // checks depend on stored data.
    const int64_t requestKey = request->surrogateKey();
    const auto before = Action::findByPrimaryKey(u"A1");
    // The text of all attributes is taken while the first connection is open and compared with a
    // new object afterwards.
    const std::u16string described = before->toString();

    db_->closeConnection();
    const auto reopened = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    reopened->getSynchronizationProfile()->setUser(u"alice");
    ASSERT_TRUE(reopened->databaseExists());
    // Called on a database that exists already; the checks below depend on it keeping the rows.
    reopened->createDatabase();
    reopened->delegate();

    // The pending load is stored as an action too, but its id is empty, so this finder returns
    // only the two downloaded ones.
    EXPECT_EQ(values(Action::findAllOrderdByDates(), &Action::ACTION_ID), (std::vector<std::u16string>{u"A2", u"A1"}));
    const auto back = Action::findByPrimaryKey(u"A1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toString(), described) << "every attribute as it was";
    EXPECT_EQ(back->UNIT_COST(), platform::Decimal::parse(std::u16string_view(u"12.5")));
    EXPECT_EQ(Action::findByPrimaryKey(u"A2")->PLANNED_END_DATE(), std::nullopt);
    for (const ChildKind& kind : childKinds()) {
        SCOPED_TRACE(kind.name);
        const auto list = std::dynamic_pointer_cast<ZYRObjectList>(back->getAttributeObject(kind.listId, true));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->size(), 2);
        // All rows of the kind, two of A1 and one of A2, whereas the list above has only those of
        // A1.
        EXPECT_EQ(objectlayer::generated::findAll(kind.info(), 0, objectlayer::kGeneratedTakeAll)->size(), 3);
        const auto json = objectlayer::generated::toJSONList(kind.info(), list);
        const auto copies = objectlayer::generated::fromJSONList(kind.info(), json);
        ASSERT_EQ(copies->size(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            const auto original = std::dynamic_pointer_cast<ZYRGeneratedEntityRBS>(list->item(i));
            const auto copy = std::dynamic_pointer_cast<ZYRGeneratedEntityRBS>(copies->item(i));
            // The copies are new objects, so they are compared by primary key, copied id and
            // foreign key. The boxed foreign keys are compared by value through isEqual.
            EXPECT_EQ(copy->_pk(), original->_pk());
            EXPECT_EQ(copy->getAttributeString(kind.actionIdId), original->getAttributeString(kind.actionIdId));
            EXPECT_TRUE(platform::isEqual(copy->getAttributeNullableLong(kind.fkId),
                                          original->getAttributeNullableLong(kind.fkId)));
        }
    }
    EXPECT_EQ(Comments::findByTextId(u"A1", u"DESC")->size(), 2);
    EXPECT_EQ(Prod::findByProductDescr(u"%Cerveza%")->size(), 3);
    const auto load = Action::find(requestKey);
    ASSERT_TRUE(load);
    EXPECT_EQ(load->LOAD_ACTION_BY_PDVIM_BP_NUMBER(), u"0000012345");
    EXPECT_EQ(load->getLastOperation(), u"LOAD_ACTION_BY_PDV");
    // The load was recorded and never submitted, so the reopened database must still report it.
    EXPECT_TRUE(reopened->hasPendingOperations());

    // The JSON list keeps the order of the finder: A2 is at index 0 and A1 at index 1.
    const auto actions = Action::fromJSONList(Action::toJSONList(Action::findAllOrderdByDates()));
    ASSERT_EQ(actions->size(), 2);
    const auto copy = std::dynamic_pointer_cast<Action>(actions->item(1));
    EXPECT_EQ(copy->ACTION_ID(), u"A1");
    EXPECT_EQ(copy->PLANNED_START_DATE(), back->PLANNED_START_DATE());
    EXPECT_EQ(copy->PLANNED_END_DATE(), back->PLANNED_END_DATE());
    EXPECT_EQ(copy->UNIT_COST(), back->UNIT_COST());
    EXPECT_EQ(copy->surrogateKey(), back->surrogateKey());
    // The missing end date has to come back as nil and not as some date or empty value.
    EXPECT_EQ(std::dynamic_pointer_cast<Action>(actions->item(0))->PLANNED_END_DATE(), std::nullopt);
}

}  // namespace
}  // namespace actionfamily
}  // namespace cmkt::testing

namespace cmkt::testing {
namespace actionfamily {
namespace {

// The debugging text of the model's format, filled in the order of its lines.
TEST_F(CmktActionChildrenTest, TheDescriptionFollowsTheModelsFormat) {
    action(1, u"A1", u"2026-03-01", u"2026-03-31");
    // Index 0 is the Choreca kind, so the row is found below through that class.
    child(childKinds()[0], 11, 1, u"A1");
    // ACTIONFK is 1 while ACTIONValid is 0, because describing a row does not resolve its parent.
    // The text is compared exactly, white space included: most lines are indented by a tab and
    // four spaces, but isDirty and isDeleted by eight spaces.
    EXPECT_EQ(Choreca::find(11)->toString(),
              u"\tACTION_CHORECA_DATA = \n\t    ACTION_ID = A1,\n\t    HORECA_COD = 01,\n\t    pending = 0,\n\t    "
              u"pendingChange = N,\n\t    replayPending = 0,\n\t    replayFailure = 0,\n\t    cvpOperation = (null),\n\t  "
              u"  cvpOperationLobs = (null),\n\t    ACTIONFK = 1,\n\t    ACTIONValid = 0,\n\t    surrogateKey = 11,\n\t  "
              u"  replayCounter = 0,\n\t    disableSubmit = 0,\n\t    cvpOperationLength = 0,\n\t    "
              u"cvpOperationLobsLength = 0,\n\t    isNew = 0,\n        isDirty = 0,\n        isDeleted = 0,\n\t\n");
}

}  // namespace
}  // namespace actionfamily
}  // namespace cmkt::testing
