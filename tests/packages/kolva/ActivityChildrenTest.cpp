// The eight generated children of the open and closed activities on a real package database: one table over the
// eight classes for the default operations (their pending change without a record), the refused plain operations
// (nothing written, the object as it was) and the deletes of a never-stored object, an unsubmitted creation, a
// submitted one and a downloaded row; the comments' recorded operations with their read-back getters, the foreign
// update over a pending record (3212) and the rollback of a record that cannot be written; the comments ordered by IND,
// the two-key responsible finder, the lead finder with a null lead and the pending filter's three cases; the parent
// setters and the weak, looked-up-once parent; the activities' four lists of each kind (loaded once, back-references
// that leave the activity clean, the pending and submit flags, skip and take); and a round trip through a reopened
// database and JSON lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace kolva::testing {
namespace activitychildren {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;
using family::values;

using Open = ZYR_KOLVAACTVT_ACTIVE;
using Closed = ZYR_KOLVAACTVT_CLOSED;
using AComment = ZYR_KOLVAA_ACTVT_COMMENTS;
using CComment = ZYR_KOLVAC_ACTVT_COMMENTS;
using AObjective = ZYR_KOLVAA_ACTVT_OBJECTIVES;
using CObjective = ZYR_KOLVAC_ACTVT_OBJECTIVES;
using AResponsible = ZYR_KOLVAA_ACTVT_RESPONSIBLE;
using CResponsible = ZYR_KOLVAC_ACTVT_RESPONSIBLE;
using AResult = ZYR_KOLVAA_ACTVT_RESULTS;
using CResult = ZYR_KOLVAC_ACTVT_RESULTS;
using Entity = ZYRGeneratedEntityRBS;
using EntityPtr = std::shared_ptr<Entity>;
using ObjectList = objectlayer::generated::ObjectListPtr;

// Works for every child class by asking each item's class description which attribute holds its
// key. The result is sorted, so callers compare which rows were found and not the order in which
// they came; a null list gives an empty vector.
std::vector<int64_t> keys(const ObjectList& list) {
    std::vector<int64_t> out;
    for (int32_t i = 0; list && i < list->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Entity>(list->item(i));
        out.push_back(each->getAttributeLong(each->info().surrogateKeyId));
    }
    return sorted(out);
}

// One child class as the tests drive it generically: its table, key and foreign-key columns, the not-null texts a
// row needs (column, attribute id, value), and how to make and find an object.
struct Child {
    // Name used in messages and by childNamed to look the entry up. Its first letter also decides
    // `open`, so it has to start with 'A' for a child of the open activity and with something else
    // for a closed one.
    const char* name;
    // A pointer to the static function, not a reference to the description, so the description is
    // asked for only when a test uses it.
    const ZYRGeneratedClass& (*info)();
    std::u16string table;
    // The letter of the surrogate key column, which differs between the kinds: "e" for comments,
    // "g" for responsible persons, "h" for objectives and results.
    std::u16string keyColumn;
    bool open;
    // The first entry has to be ACTVT_ID, since the refused-operation test changes and re-reads
    // texts.front(). Both the SQL rows and the new objects are filled from this list, which keeps
    // the two ways of making a child in step.
    std::vector<std::tuple<std::u16string, int32_t, std::u16string>> texts;
    std::function<EntityPtr()> make;
    // Loads the object by surrogate key and hands it out as the common base type, so the generic
    // tests need no knowledge of the class.
    std::function<EntityPtr(int64_t)> find;
    std::u16string fkColumn() const { return open ? u"ACTVTACTIVE1FK" : u"ACTVTCLOSED1FK"; }
};

// Builds one table entry from a class T. T's static functions are wrapped in lambdas that convert
// to the base pointer; the values in the returned braces follow the order in which Child declares
// its fields, so a field moved there has to be moved here too.
template <typename T>
Child child(const char* name, std::u16string table, std::u16string keyColumn,
            std::vector<std::tuple<std::u16string, int32_t, std::u16string>> texts) {
    // "A_ACTVT_COMMENTS" gives true and "C_ACTVT_COMMENTS" false. The flag later selects the
    // foreign-key column, the parent key (1 or 9) and the parent class.
    const bool open = name[0] == 'A';
    return {name,
            &T::info,
            std::move(table),
            std::move(keyColumn),
            open,
            std::move(texts),
            [] { return std::static_pointer_cast<Entity>(T::getInstance()); },
            [](int64_t key) { return std::static_pointer_cast<Entity>(T::find(key)); }};
}

// Built once on first use and kept for the whole run, so the references returned by childNamed
// stay valid. The column letters are given by hand for each class and must match its table; the
// closed classes use ACT9, the id of the closed activity the fixture inserts.
const std::vector<Child>& eightChildren() {
    static const std::vector<Child> all = {
        child<AComment>("A_ACTVT_COMMENTS", u"kolva_1_0_a_actvt_comments", u"e",
                        {{u"a", AComment::kIdACTVT_ID, u"ACT1"},
                         {u"b", AComment::kIdIND, u"00"},
                         {u"d", AComment::kIdTEXTID, u"ZP01"}}),
        child<AObjective>("A_ACTVT_OBJECTIVES", u"kolva_1_0_a_actvt_objectives", u"h",
                          {{u"a", AObjective::kIdACTVT_ID, u"ACT1"},
                           {u"b", AObjective::kIdOBJECTIVE_CODE, u"O001"},
                           {u"c", AObjective::kIdCODEGRUPPE, u"ZOBJ"},
                           {u"d", AObjective::kIdCOUNTER, u"0"}}),
        child<AResponsible>(
            "A_ACTVT_RESPONSIBLE", u"kolva_1_0_a_actvt_responsible", u"g",
            {{u"a", AResponsible::kIdACTVT_ID, u"ACT1"}, {u"d", AResponsible::kIdRESP_USERID, u"ALICE"}}),
        child<AResult>("A_ACTVT_RESULTS", u"kolva_1_0_a_actvt_results", u"h",
                       {{u"a", AResult::kIdACTVT_ID, u"ACT1"},
                        {u"b", AResult::kIdRESULT_CODE, u"R001"},
                        {u"c", AResult::kIdCODEGRUPPE, u"ZRES"},
                        {u"d", AResult::kIdCOUNTER, u"0"}}),
        child<CComment>("C_ACTVT_COMMENTS", u"kolva_1_0_c_actvt_comments", u"e",
                        {{u"a", CComment::kIdACTVT_ID, u"ACT9"},
                         {u"b", CComment::kIdIND, u"00"},
                         {u"d", CComment::kIdTEXTID, u"ZP01"}}),
        child<CObjective>("C_ACTVT_OBJECTIVES", u"kolva_1_0_c_actvt_objectives", u"h",
                          {{u"a", CObjective::kIdACTVT_ID, u"ACT9"},
                           {u"b", CObjective::kIdOBJECTIVE_CODE, u"O001"},
                           {u"c", CObjective::kIdCODEGRUPPE, u"ZOBJ"},
                           {u"d", CObjective::kIdCOUNTER, u"0"}}),
        child<CResponsible>(
            "C_ACTVT_RESPONSIBLE", u"kolva_1_0_c_actvt_responsible", u"g",
            {{u"a", CResponsible::kIdACTVT_ID, u"ACT9"}, {u"d", CResponsible::kIdRESP_USERID, u"ALICE"}}),
        child<CResult>("C_ACTVT_RESULTS", u"kolva_1_0_c_actvt_results", u"h",
                       {{u"a", CResult::kIdACTVT_ID, u"ACT9"},
                        {u"b", CResult::kIdRESULT_CODE, u"R001"},
                        {u"c", CResult::kIdCODEGRUPPE, u"ZRES"},
                        {u"d", CResult::kIdCOUNTER, u"0"}}),
    };
    return all;
}
// Resolves the names used in the operation and finder tables. The comparison is by content, as one
// side is a std::string.
const Child& childNamed(const std::string& name) {
    for (const Child& each : eightChildren()) {
        if (name == each.name)
            return each;
    }
    // A misspelled name in one of the tables ends the test with this message instead of silently
    // skipping a class.
    throw std::logic_error("no child " + name);
}

// Gives each test SQL helpers that place rows directly in the tables, bypassing the object layer,
// so a downloaded state can be set up without using the code under test. Checks read the tables
// the same way.
class KolvaActivityChildrenTest : public KolvaFixture {
  protected:
    // A downloaded open (key 1, "ACT1") and closed (key 9, "ACT9") activity.
    void activities() {
        // Tests call this before they make children: fresh() attaches its object to activity 1 or
        // 9 and finds them through these rows.
        activity(true, 1, u"ACT1");
        activity(false, 9, u"ACT9");
    }
    // Writes an activity that looks downloaded and unchanged: "pending" 0 and change 'N'. The key
    // is stored in "z" for both tables.
    void activity(bool open, int64_t key, const std::u16string& id) {
        // Only the name and id columns differ between the tables. activity(true, 1, u"ACT1")
        // writes name and id to "a" and "b", activity(false, 9, u"ACT9") writes them to "w" and
        // "a"; the value list can then be shared because both put the name first.
        exec(std::u16string(u"insert into ") + (open ? u"kolva_1_0_actvt_active" : u"kolva_1_0_actvt_closed") +
             (open ? u" (\"a\",\"b\"" : u" (\"w\",\"a\"") +
             u",\"x\",\"y\",\"z\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('Bar Sol','" + id +
             u"','Calle Mayor 1','28013'," + number(key) + u",0,'N',0,0,0,0)");
    }
    // A downloaded row of the child (`pending` as a pending update, `copy` with an original-state copy beside it),
    // its texts the class's own but for those given.
    void row(const Child& c, int64_t key, std::optional<int64_t> parent,
             std::vector<std::pair<std::u16string, std::u16string>> extra = {}, bool pending = false, bool copy = false,
             bool disableSubmit = false) {
        // The statement is built as two strings that grow together; each column added to one needs
        // its value added to the other in the same place.
        std::u16string columns =
            u" (\"" + c.fkColumn() + u"\",\"" + c.keyColumn + u"\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\"";
        // A missing parent becomes SQL NULL. The pending flag and the change letter are set
        // together, as 1 with 'U' or 0 with 'N', so the row never claims a change it does not mark
        // as pending.
        std::u16string values = u" values (" + (parent ? number(*parent) : std::u16string(u"NULL")) + u"," +
                                number(key) + (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0," +
                                (disableSubmit ? u"1" : u"0");
        // First pass: the class's own not-null columns, each with its default or with the value
        // given for it in `extra`. If a column is given twice, the last value wins.
        for (const auto& [column, id, value] : c.texts) {
            std::u16string given = value;
            for (const auto& [name, text] : extra) {
                if (name == column)
                    given = text;
            }
            columns += u",\"" + column + u"\"";
            values += u",'" + given + u"'";
        }
        // Second pass: columns in `extra` that the class does not list. Without the check for
        // known ones, a column such as "b" of a comment would appear twice in the statement.
        for (const auto& [name, text] : extra) {
            bool known = false;
            for (const auto& [column, id, value] : c.texts)
                known = known || column == name;
            if (!known) {
                columns += u",\"" + name + u"\"";
                // The text NULL means an SQL null, but only here; for a column of the first pass
                // it would be stored as the four letters. Other values are placed between the
                // quotes as they are, so they must not contain an apostrophe.
                values += text == u"NULL" ? u",NULL" : u",'" + text + u"'";
            }
        }
        exec(u"insert into " + c.table + columns + u")" + values + u")");
        // The copy in the "_os" table gets exactly the same columns and values, including the
        // pending flag and the change letter.
        if (copy)
            exec(u"insert into " + c.table + u"_os" + columns + u")" + values + u")");
    }
    // pending, change and record of the child's rows, by key; the original-state copies counted apart.
    std::vector<std::u16string> rowsOf(const Child& c) {
        // A changed downloaded row is held as two rows with the same key, pending 0 and pending 1.
        // Ordering by key and then by "pending" puts the server's state before the local change,
        // so expectations can list them in a fixed order. An unchanged row 50 reads
        // "50,0,N,(null)".
        return rows(u"select \"" + c.keyColumn + u"\", \"pending\", \"_pc\", \"cvp_operation_header\" from " + c.table +
                        u" order by \"" + c.keyColumn + u"\", \"pending\"",
                    4);
    }
    // The count comes back as text, hence the comparisons with u"0" and u"1".
    std::u16string copies(const Child& c) { return rows(u"select count(*) from " + c.table + u"_os", 1).front(); }
    // A new object of the class with its not-null texts, attached to its activity.
    EntityPtr fresh(const Child& c) {
        // The object exists in memory only; nothing is written until a test runs an operation on
        // it.
        const auto object = c.make();
        for (const auto& [column, id, value] : c.texts)
            object->setAttributeString(id, value);
        // The parent is set through the role id of the class's first parent in its description,
        // which lets one helper serve all eight classes. The activity has to be in its table
        // already, or there is nothing to attach.
        if (c.open)
            object->setAttributeObject(c.info().parents.front().roleId, Open::find(1));
        else
            object->setAttributeObject(c.info().parents.front().roleId, Closed::find(9));
        return object;
    }
};

// The eight classes' operations: what each default operation leaves, what each refused one raises.
struct Operation {
    // Must match a name in eightChildren exactly, because childNamed looks it up.
    const char* child;
    // More than a label: the delete test compares it with "delete" to tell the plain delete from
    // the model's named one.
    const char* name;
    char kind;  // 'c', 'u' or 'd': on a new object, on a downloaded row
    // True when the operation has to raise an error and leave the tables and the object's pending
    // state untouched.
    bool refused;
    // Takes the base type, so operations of eight classes fit in one list; the function made by
    // on() casts back.
    std::function<void(Entity&)> run;
};

// Turns a member function pointer into a call on the base type. The cast is to a reference, so an
// entry that pairs a child name with another class's method throws std::bad_cast instead of
// calling it on the wrong object. Entries such as on<AComment>(&AComment::create) name T
// explicitly: for an inherited method the pointer has the base's type, and T would otherwise be
// deduced as the base.
template <typename T>
std::function<void(Entity&)> on(void (T::*member)()) {
    return [member](Entity& e) { (dynamic_cast<T&>(e).*member)(); };
}

// The expected behaviour per class, written as data. Among the plain operations, update is
// accepted only for the open results, and delete only for the open comments, objectives and
// results; create is refused only for the open comments, which are made through their recorded
// operation instead.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"A_ACTVT_COMMENTS", "ACTVT_DEL_COMMENT_FROM_CDB", 'd', false, on(&AComment::ACTVT_DEL_COMMENT_FROM_CDB)},
        {"A_ACTVT_COMMENTS", "create", 'c', true, on<AComment>(&AComment::create)},
        {"A_ACTVT_COMMENTS", "update", 'u', true, on<AComment>(&AComment::update)},
        {"A_ACTVT_COMMENTS", "delete", 'd', false, on<AComment>(&AComment::delete_)},
        {"C_ACTVT_COMMENTS", "LOAD_ACTVT_COMMENTS", 'c', false, on(&CComment::LOAD_ACTVT_COMMENTS)},
        {"C_ACTVT_COMMENTS", "create", 'c', false, on<CComment>(&CComment::create)},
        {"C_ACTVT_COMMENTS", "update", 'u', true, on<CComment>(&CComment::update)},
        {"C_ACTVT_COMMENTS", "delete", 'd', true, on<CComment>(&CComment::delete_)},
        {"A_ACTVT_OBJECTIVES", "ACTVT_ADD_OBJECTIVE", 'c', false, on(&AObjective::ACTVT_ADD_OBJECTIVE)},
        {"A_ACTVT_OBJECTIVES", "ACTVT_DEL_OBJECTIVE", 'd', false, on(&AObjective::ACTVT_DEL_OBJECTIVE)},
        {"A_ACTVT_OBJECTIVES", "create", 'c', false, on<AObjective>(&AObjective::create)},
        {"A_ACTVT_OBJECTIVES", "update", 'u', true, on<AObjective>(&AObjective::update)},
        {"A_ACTVT_OBJECTIVES", "delete", 'd', false, on<AObjective>(&AObjective::delete_)},
        {"C_ACTVT_OBJECTIVES", "LOAD_ACTVT_OBJECTIVES", 'c', false, on(&CObjective::LOAD_ACTVT_OBJECTIVES)},
        {"C_ACTVT_OBJECTIVES", "create", 'c', false, on<CObjective>(&CObjective::create)},
        {"C_ACTVT_OBJECTIVES", "update", 'u', true, on<CObjective>(&CObjective::update)},
        {"C_ACTVT_OBJECTIVES", "delete", 'd', true, on<CObjective>(&CObjective::delete_)},
        {"A_ACTVT_RESPONSIBLE", "ACTVT_ADD_RESPONSIBLE", 'c', false, on(&AResponsible::ACTVT_ADD_RESPONSIBLE)},
        {"A_ACTVT_RESPONSIBLE", "create", 'c', false, on<AResponsible>(&AResponsible::create)},
        {"A_ACTVT_RESPONSIBLE", "update", 'u', true, on<AResponsible>(&AResponsible::update)},
        {"A_ACTVT_RESPONSIBLE", "delete", 'd', true, on<AResponsible>(&AResponsible::delete_)},
        {"C_ACTVT_RESPONSIBLE", "LOAD_ACTVT_RESPONSIBLE", 'c', false, on(&CResponsible::LOAD_ACTVT_RESPONSIBLE)},
        {"C_ACTVT_RESPONSIBLE", "create", 'c', false, on<CResponsible>(&CResponsible::create)},
        {"C_ACTVT_RESPONSIBLE", "update", 'u', true, on<CResponsible>(&CResponsible::update)},
        {"C_ACTVT_RESPONSIBLE", "delete", 'd', true, on<CResponsible>(&CResponsible::delete_)},
        {"A_ACTVT_RESULTS", "ACTVT_ADD_RESULT", 'c', false, on(&AResult::ACTVT_ADD_RESULT)},
        {"A_ACTVT_RESULTS", "ACTVT_UPDATE_RESULT", 'u', false, on(&AResult::ACTVT_UPDATE_RESULT)},
        {"A_ACTVT_RESULTS", "ACTVT_DEL_RESULT", 'd', false, on(&AResult::ACTVT_DEL_RESULT)},
        {"A_ACTVT_RESULTS", "create", 'c', false, on<AResult>(&AResult::create)},
        {"A_ACTVT_RESULTS", "update", 'u', false, on<AResult>(&AResult::update)},
        {"A_ACTVT_RESULTS", "delete", 'd', false, on<AResult>(&AResult::delete_)},
        {"C_ACTVT_RESULTS", "LOAD_ACTVT_RESULTS", 'c', false, on(&CResult::LOAD_ACTVT_RESULTS)},
        {"C_ACTVT_RESULTS", "create", 'c', false, on<CResult>(&CResult::create)},
        {"C_ACTVT_RESULTS", "update", 'u', true, on<CResult>(&CResult::update)},
        {"C_ACTVT_RESULTS", "delete", 'd', true, on<CResult>(&CResult::delete_)},
    };
    return all;
}

// Runs the whole operation table through one procedure: empty the child's tables, set up the
// object its kind needs, run the operation, then compare the stored rows. Creations work on a new
// object, updates and deletes on a row that looks downloaded.
TEST_F(KolvaActivityChildrenTest, DefaultOperationsLeaveTheirChangeWithoutRecordAndRefusedOnesWriteNothing) {
    activities();
    // Raised before each use, so the first operation gets 101 and no two operations share a key,
    // even when they work on the same table.
    int64_t key = 100;
    for (const Operation& op : operations()) {
        const Child& c = childNamed(op.child);
        const std::string what = std::string(op.child) + "." + op.name;
        // Both the table and its copies are emptied, since several operations use the same class
        // and rows left by the previous one would show up in the exact comparisons below. The
        // activities stay, as new objects attach to them.
        exec(u"delete from " + c.table);
        exec(u"delete from " + c.table + u"_os");
        ++key;
        if (op.kind == 'c') {
            const auto object = fresh(c);
            if (op.refused) {
                // Refusal is checked on three levels: the error itself, an empty table, and an
                // object that still counts as new.
                expectRefused([&] { op.run(*object); }, what);
                EXPECT_TRUE(rowsOf(c).empty()) << what;
                EXPECT_TRUE(object->isNew()) << what << ": the object is as it was";
                continue;
            }
            op.run(*object);
            // One pending row with change C and no record. The key is read from the object after
            // the operation because the test did not choose it.
            EXPECT_EQ(rowsOf(c), std::vector<std::u16string>{number(object->getAttributeLong(c.info().surrogateKeyId)) +
                                                             u",1,C,(null)"})
                << what;
            // Without a record, the last operation is named after the kind of change, even when
            // the method was called LOAD_ACTVT_COMMENTS or ACTVT_ADD_RESULT.
            EXPECT_EQ(object->getLastOperation(), u"create") << what;
            continue;
        }
        // Update and delete on a downloaded row; a delete's row holds an old record, which it must not send.
        row(c, key, c.open ? 1 : 9);
        // The record is put in before the object is loaded, so the loaded object carries it as
        // well. The delete must then write a change without it.
        if (op.kind == 'd')
            exec(u"update " + c.table + u" set \"cvp_operation_header\" = 'stale'");
        const auto object = c.find(key);
        ASSERT_TRUE(object) << what;
        if (op.refused) {
            // Gives the refused operation something it could wrongly save. The change is made to
            // the first text, ACTVT_ID, and the fresh find further down must still return ACT1 or
            // ACT9.
            object->setAttributeString(std::get<1>(c.texts.front()), u"CHANGED");
            expectRefused([&] { op.run(*object); }, what);
            // The row must be exactly as inserted, which for a delete includes the old record.
            EXPECT_EQ(rowsOf(c),
                      std::vector<std::u16string>{number(key) + (op.kind == 'd' ? u",0,N,stale" : u",0,N,(null)")})
                << what;
            // No copy in "_os" either: a refused operation must not get as far as keeping the
            // server's state aside.
            EXPECT_EQ(copies(c), u"0") << what;
            EXPECT_FALSE(object->pending()) << what;
            // Loads a second object from the table, since the first one still holds CHANGED in
            // memory.
            EXPECT_EQ(c.find(key)->getAttributeString(std::get<1>(c.texts.front())), std::get<2>(c.texts.front()))
                << what;
            continue;
        }
        op.run(*object);
        // The downloaded row's original state stays beside the change, with its old record; the change has none.
        EXPECT_EQ(rowsOf(c),
                  (std::vector<std::u16string>{number(key) + (op.kind == 'u' ? u",0,N,(null)" : u",0,N,stale"),
                                               number(key) + (op.kind == 'u' ? u",1,U,(null)" : u",1,D,(null)")}))
            << what;
        EXPECT_EQ(copies(c), u"1") << what << ": the original state is kept";
        // As with creations, the named and the plain form answer alike: ACTVT_UPDATE_RESULT gives
        // "update" and ACTVT_DEL_OBJECTIVE gives "delete".
        EXPECT_EQ(object->getLastOperation(), op.kind == 'u' ? u"update" : u"delete") << what;
    }
}

// What a delete has to do depends on how far the object has got: never stored, stored but not
// submitted, or submitted. Each accepted delete goes through all three stages on its own object.
TEST_F(KolvaActivityChildrenTest, DefaultDeletesOfANeverStoredObjectAnUnsubmittedCreationAndASubmittedOne) {
    activities();
    for (const Operation& op : operations()) {
        // Leaves six operations: the named and the plain delete of the open comments, objectives
        // and results.
        if (op.kind != 'd' || op.refused)
            continue;
        const Child& c = childNamed(op.child);
        const std::string what = std::string(op.child) + "." + op.name;
        SCOPED_TRACE(what);
        exec(u"delete from " + c.table);
        exec(u"delete from " + c.table + u"_os");

        // The model's delete operation only flags a never-stored object; the plain delete refuses it (21021), as
        // the base's delete of a new object does. Neither touches a table.
        const auto never = fresh(c);
        // This is the one stage where the two forms differ. After the refusal the object is still
        // new and not deleted; after the named delete it is the reverse.
        if (std::string(op.name) == "delete") {
            EXPECT_EQ(errorCodeOf([&] { op.run(*never); }), 21021);
            EXPECT_TRUE(never->isNew());
            EXPECT_FALSE(never->isDeleted());
        } else {
            op.run(*never);
            EXPECT_FALSE(never->isNew());
            EXPECT_TRUE(never->isDeleted());
        }
        EXPECT_TRUE(rowsOf(c).empty()) << "a never-stored object touches no table";

        // An unsubmitted creation is withdrawn, not recorded as a deletion.
        const auto made = fresh(c);
        // Uses the base's create directly, because the open comments refuse their public create
        // and the loop has to work for every class.
        made->defaultCreate();
        op.run(*made);
        // The pending row disappears altogether and no copy is left, so nothing about this object
        // would be sent.
        EXPECT_TRUE(rowsOf(c).empty()) << what;
        EXPECT_EQ(copies(c), u"0") << what;

        // A submitted creation goes to the base delete: the server knows of it.
        const auto submitted = fresh(c);
        submitted->defaultCreate();
        // Submitting is the only difference from the block above, and it turns the same delete
        // from a withdrawal into a recorded change.
        submitted->submitPending();
        const int64_t key = submitted->getAttributeLong(c.info().surrogateKeyId);
        // The object is loaded again, so the delete has to judge from what is stored that the
        // creation was submitted.
        const auto again = c.find(key);
        ASSERT_TRUE(again);
        op.run(*again);
        // A single row with D is expected: the deletion takes the place of the creation instead of
        // standing beside it. The query needs no key, because the earlier stages left the table
        // empty.
        EXPECT_EQ(rows(u"select \"_pc\" from " + c.table, 1), std::vector<std::u16string>{u"D"}) << what;
    }
}

// Follows recorded operations through their states: a new comment, a second operation over a
// pending one, a downloaded comment and a deleted one. Most checks use an object loaded again, so
// they test the stored record and not what is left in memory.
TEST_F(KolvaActivityChildrenTest, CommentOperationsRecordTheTextAndLeaveTextAlone) {
    activities();
    const Child& c = childNamed("A_ACTVT_COMMENTS");
    const auto line = AComment::getInstance();
    line->setIND(u"00");
    line->setTEXTID(u"ZP01");
    line->setACTVTACTIVE1(Open::find(1));
    line->ACTVT_UPSERT_COMMENT(u"abc");
    // The exact text stored in "cvp_operation_header": the operation's name, and its argument
    // under the parameter name IM_TEXT.
    const std::u16string upsert = u"{\"cvp_name\":\"ACTVT_UPSERT_COMMENT\",\"cvp_params\":{\"IM_TEXT\":\"abc\"}}";
    const std::u16string key = number(line->surrogateKey());
    EXPECT_EQ(rowsOf(c), std::vector<std::u16string>{key + u",1,C," + upsert});
    const auto stored = AComment::find(line->surrogateKey());
    ASSERT_TRUE(stored);
    // Each getter answers only for its own operation. With an upsert recorded, the getter of the
    // update gives nullopt although both use the same parameter name.
    EXPECT_EQ(stored->ACTVT_UPSERT_COMMENTIM_TEXT(), u"abc");
    EXPECT_EQ(stored->ACTVT_UPDATE_COMMENTSIM_TEXT(), std::nullopt);
    EXPECT_EQ(stored->TEXT(), std::nullopt) << "the text travels in the record only";
    // With a record, the last operation is the recorded name; without one it would be the plain
    // "create".
    EXPECT_EQ(stored->getLastOperation(), u"ACTVT_UPSERT_COMMENT");

    // The update over the pending upsert is refused, and the row and its record stay.
    EXPECT_EQ(errorCodeOf([&] { stored->ACTVT_UPDATE_COMMENTS(u"xyz"); }), 3212);
    EXPECT_EQ(rowsOf(c), std::vector<std::u16string>{key + u",1,C," + upsert});
    EXPECT_EQ(AComment::find(line->surrogateKey())->ACTVT_UPSERT_COMMENTIM_TEXT(), u"abc");

    // A downloaded line: the update records its text, the text column keeps the server's.
    row(c, 50, 1, {{u"c", u"servidor"}, {u"b", u"01"}});
    const auto downloaded = AComment::find(50);
    downloaded->ACTVT_UPDATE_COMMENTS(u"abc");
    const auto changed = AComment::find(50);
    EXPECT_EQ(changed->ACTVT_UPDATE_COMMENTSIM_TEXT(), u"abc");
    EXPECT_EQ(changed->ACTVT_UPSERT_COMMENTIM_TEXT(), std::nullopt);
    // The new text "abc" is in the record only, so a reader of TEXT still gets the downloaded
    // value while the change is pending.
    EXPECT_EQ(changed->TEXT(), u"servidor");
    EXPECT_EQ(changed->getLastOperation(), u"ACTVT_UPDATE_COMMENTS");
    // Deleting a line drops the record: both getters answer nil.
    row(c, 51, 1, {{u"b", u"02"}});
    // Records an operation first, so the deletion below has a record to drop.
    AComment::find(51)->ACTVT_UPDATE_COMMENTS(u"old");
    const auto gone = AComment::find(51);
    EXPECT_EQ(gone->ACTVT_UPDATE_COMMENTSIM_TEXT(), u"old");
    gone->ACTVT_DEL_COMMENT_FROM_CDB();
    // Asked on the same object that was deleted, without loading it again: the record has to go
    // from memory as well as from the row.
    EXPECT_EQ(gone->ACTVT_UPDATE_COMMENTSIM_TEXT(), std::nullopt);
    EXPECT_EQ(gone->ACTVT_UPSERT_COMMENTIM_TEXT(), std::nullopt);
    EXPECT_EQ(gone->getLastOperation(), u"delete");
}

// A comment whose record cannot be written: the seam of a recorded operation's one transaction.
class UnrecordableComment final : public Entity {
  protected:
    // Takes the place of the step that stores the record and fails there, which makes the named
    // operation break off in the middle. The rest of the class behaves like any generated entity.
    void writeOperationRecord(const std::u16string&) override {
        throw ZYRPersistenceException(21012, std::u16string(u"the record cannot be written"));
    }
};

// A row change without its record would reach the server as a plain change and lose the text. The
// test therefore makes the record fail, once for a create and once for an update, and expects the
// tables and the object's state as they were.
TEST_F(KolvaActivityChildrenTest, ARecordedCommentOperationThatFailsLeavesNeitherRowChangeNorRecord) {
    activities();
    const Child& c = childNamed("A_ACTVT_COMMENTS");
    // Created directly instead of through AComment, because the failing override is in this
    // subclass. initGenerated gives it the description of the open comments, so it reads and
    // writes their table.
    const auto fresh = std::make_shared<UnrecordableComment>();
    fresh->initGenerated(AComment::info());
    fresh->setAttributeString(AComment::kIdACTVT_ID, u"ACT1");
    fresh->setAttributeString(AComment::kIdIND, u"00");
    fresh->setAttributeString(AComment::kIdTEXTID, u"ZP01");
    // The same parameter object serves both halves of the test.
    auto text = ZYRJsonObject::getInstance();
    text->setString(u"IM_TEXT", u"abc");
    EXPECT_THROW(fresh->namedOperation(u"ACTVT_UPSERT_COMMENT", text, Entity::kOpCreate),
                 ZYRPersistenceException);  // what ACTVT_UPSERT_COMMENT: runs
    EXPECT_TRUE(rowsOf(c).empty());
    // The object must not be left marked as stored, or a second attempt would no longer be a
    // create.
    EXPECT_TRUE(fresh->isNew()) << "the object may try again";

    row(c, 50, 1);
    // Makes a failing object that passes for the downloaded row 50: the values are copied from a
    // normally loaded comment, then both flags are cleared. Left as new, it would not stand for a
    // stored row.
    const auto stored = std::make_shared<UnrecordableComment>();
    stored->initGenerated(AComment::info());
    stored->copyAll(*AComment::find(50));
    stored->setIsNew(false);
    stored->setIsDirty(false);
    EXPECT_THROW(stored->namedOperation(u"ACTVT_UPDATE_COMMENTS", text, Entity::kOpUpdate), ZYRPersistenceException);
    // The server's row stands alone again: no pending row beside it and, by the next check, no
    // copy kept.
    EXPECT_EQ(rowsOf(c), std::vector<std::u16string>{u"50,0,N,(null)"});
    EXPECT_EQ(copies(c), u"0");
    EXPECT_FALSE(stored->pending());
}

// Covers the finders that do more than match one id: ordering and paging of comments, the lookup
// by two keys and the lookup by an optional lead.
TEST_F(KolvaActivityChildrenTest, FindersOrderByIndMatchTwoKeysAndBindANullLeadAsNoMatch) {
    activities();
    const Child& comments = childNamed("A_ACTVT_COMMENTS");
    int64_t key = 10;
    // The rows get keys 11 to 15 in this mixed order, so neither insertion order nor key order
    // gives the sorted result; only ordering by IND does.
    for (const std::u16string ind : {u"10", u"02", u"00", u"09", u"01"})
        row(comments, ++key, 1, {{u"b", ind}});
    // Rows that must be left out: 16 has the right activity but another text id, and 17 belongs to
    // ACT2. Row 17 has no parent key at all, which works because these finders match the activity
    // id text.
    row(comments, ++key, 1, {{u"b", u"03"}, {u"d", u"ZP02"}});
    row(comments, ++key, std::nullopt, {{u"a", u"ACT2"}, {u"b", u"04"}});
    EXPECT_EQ(values(AComment::findByActvtIdAndTxtId(u"ACT1", u"ZP01"), &AComment::IND),
              (std::vector<std::u16string>{u"00", u"01", u"02", u"09", u"10"}));
    // Of 00, 01, 02, 09, 10, skipping one and taking two leaves 01 and 02, so paging is applied
    // after ordering.
    EXPECT_EQ(values(AComment::findByActvtIdAndTxtId(u"ACT1", u"ZP01", 1, 2), &AComment::IND),
              (std::vector<std::u16string>{u"01", u"02"}))
        << "skip and take reach the delegate";
    // Sorted here before comparing, since this finder is not expected to order by IND.
    EXPECT_EQ(sorted(values(AComment::findByACTVT_ID(u"ACT1"), &AComment::IND)),
              (std::vector<std::u16string>{u"00", u"01", u"02", u"03", u"09", u"10"}))
        << "every text type of the activity";
    EXPECT_EQ(AComment::findByACTVT_ID(u"ACT7")->size(), 0);
    EXPECT_EQ(CComment::findAll()->size(), 0) << "the closed twin reads its own table only";

    const Child& people = childNamed("A_ACTVT_RESPONSIBLE");
    EXPECT_EQ(AResponsible::findByActvtidAndResponsible(u"ACT1", u"ALICE"), nullptr) << "no row";
    // Rows 21 and 22 agree in both keys and differ only in column "e". Row 23 has the right
    // activity but another user.
    row(people, 21, 1, {{u"e", u"X"}});
    row(people, 22, 1, {{u"e", u"NULL"}});
    row(people, 23, 1, {{u"d", u"BOB"}});
    const auto one = AResponsible::findByActvtidAndResponsible(u"ACT1", u"ALICE");
    ASSERT_TRUE(one) << "one of two matching rows";
    EXPECT_EQ(one->RESP_USERID(), u"ALICE");
    // Either row is accepted: the finder promises one match, not which one.
    EXPECT_TRUE(one->surrogateKey() == 21 || one->surrogateKey() == 22);
    EXPECT_EQ(AResponsible::findByActvtidAndResponsible(u"ACT1", u"CAROL"), nullptr);
    EXPECT_EQ(AResponsible::findByActvtidAndResponsible(u"ACT2", u"ALICE"), nullptr);

    const Child& results = childNamed("A_ACTVT_RESULTS");
    // Row 31 carries a lead in column "f"; row 32 leaves it null, so it could be returned by
    // mistake when the lead asked for is null as well.
    row(results, 31, 1, {{u"f", u"LEAD1"}, {u"e", u"2"}});
    row(results, 32, 1);  // no lead: OBJ_ID null
    EXPECT_EQ(keys(AResult::findByLeadId(u"LEAD1")), (std::vector<int64_t>{31}));
    EXPECT_EQ(AResult::findByLeadId(std::nullopt)->size(), 0) << "a null lead compares as unknown: no row";
    EXPECT_EQ(AResult::findByLeadId(u"LEAD2")->size(), 0);
}

// A class's three finders of every child: findAll, findByACTVT_ID: and the relationship finder.
struct Finders {
    // Has to name the class the finders belong to, as the rows are inserted in the table found by
    // this name.
    const char* child;
    std::function<ObjectList()> all;
    std::function<ObjectList(const std::u16string&)> byId;
    // Takes the parent's key as an object, so null can stand for a missing parent.
    std::function<ObjectList(const platform::ObjectPtr&)> byParent;
};

// findAll and findByACTVT_ID have the same name in every class and are reached through T. The
// relationship finder's name differs from class to class, so it is passed in.
template <typename T>
Finders finders(const char* child, ObjectList (*byParent)(const platform::ObjectPtr&)) {
    return {child, [] { return T::findAll(); }, [](const std::u16string& id) { return T::findByACTVT_ID(id); },
            byParent};
}

// Applies the same three rows to all eight classes and each of their three finders, because a
// downloaded change and a local one are told apart by a filter that every finder has to include.
TEST_F(KolvaActivityChildrenTest, EveryFinderKeepsPendingRowsAndRowsWithoutOriginalState) {
    activities();
    const Finders all[] = {
        finders<AComment>("A_ACTVT_COMMENTS", &AComment::getAACTVTCOMMENTSs_for_ACTVT_ACTIVE),
        finders<CComment>("C_ACTVT_COMMENTS", &CComment::getCACTVTCOMMENTSs_for_ACTVT_CLOSED),
        finders<AObjective>("A_ACTVT_OBJECTIVES", &AObjective::getAACTVTOBJECTIVESs_for_ACTVT_ACTIVE),
        finders<CObjective>("C_ACTVT_OBJECTIVES", &CObjective::getCACTVTOBJECTIVESs_for_ACTVT_CLOSED),
        finders<AResponsible>("A_ACTVT_RESPONSIBLE", &AResponsible::getAACTVTRESPONSIBLEs_for_ACTVT_ACTIVE),
        finders<CResponsible>("C_ACTVT_RESPONSIBLE", &CResponsible::getCACTVTRESPONSIBLEs_for_ACTVT_CLOSED),
        finders<AResult>("A_ACTVT_RESULTS", &AResult::getAACTVTRESULTSs_for_ACTVT_ACTIVE),
        finders<CResult>("C_ACTVT_RESULTS", &CResult::getCACTVTRESULTSs_for_ACTVT_CLOSED),
    };
    for (const Finders& f : all) {
        const Child& c = childNamed(f.child);
        const int64_t parent = c.open ? 1 : 9;
        row(c, 41, parent);                                        // downloaded: seen
        row(c, 42, parent, {}, /*pending=*/false, /*copy=*/true);  // changed on the server side: hidden
        row(c, 43, parent, {}, /*pending=*/true, /*copy=*/true);   // changed here: seen
        // Row 42 is not pending but has a copy, which is the combination the filter drops. Row 41
        // passes because it has no copy, and row 43 because it is pending.
        const std::vector<int64_t> seen{41, 43};
        EXPECT_EQ(keys(f.all()), seen) << f.child;
        EXPECT_EQ(keys(f.byId(c.open ? u"ACT1" : u"ACT9")), seen) << f.child;
        // The key is boxed because the finder takes an object. The result must match the search by
        // id, although one goes by foreign key and the other by text.
        EXPECT_EQ(keys(f.byParent(platform::box(parent))), seen) << f.child;
        EXPECT_EQ(f.byId(u"ACT5")->size(), 0) << f.child;
        EXPECT_EQ(f.byParent(nullptr)->size(), 0) << f.child << ": a nil key matches no row";
    }
}

// Covers both directions of the link: what setting a parent copies and marks, and how a child
// finds its parent from the foreign key alone.
TEST_F(KolvaActivityChildrenTest, ParentSettersCopyTheActivityAndTheParentIsWeakAndLookedUpOnce) {
    activities();
    activity(true, 2, u"ACT2");
    const auto first = Open::find(1);
    const auto second = Open::find(2);
    const auto objective = AObjective::getInstance();
    objective->setACTVT_ID(u"TYPED");
    // Typing the id has marked the object as changed. The flag is cleared so that the check below
    // shows the effect of the parent setter alone.
    objective->setIsDirty(false);
    // The public setter acts on both sides: the child takes the id and key of the activity, and
    // the activity is marked as changed.
    objective->setACTVTACTIVE1(first);
    EXPECT_EQ(objective->ACTVT_ID(), u"ACT1") << "the parent's ACTVT_ID replaces what was typed";
    EXPECT_TRUE(platform::isEqual(objective->ACTVTACTIVE1FK(), platform::box(int64_t{1})));
    EXPECT_TRUE(first->isDirty()) << "attaching a child changes the activity";
    EXPECT_FALSE(objective->isDirty()) << "setting the first parent does not mark the child";
    // The entity form copies the id in the same way but does not touch the activity. Here it
    // replaces a parent already set, and that is what marks the child.
    objective->setACTVTACTIVE1Entity(second);
    EXPECT_FALSE(second->isDirty()) << "the entity form leaves the parent alone";
    EXPECT_TRUE(objective->isDirty()) << "replacing the parent marks the child";
    EXPECT_EQ(objective->ACTVT_ID(), u"ACT2");
    // Detaching clears the key and the link but not the text, so the child can still be found by
    // activity id.
    objective->setACTVTACTIVE1(nullptr);
    EXPECT_EQ(objective->ACTVTACTIVE1FK(), nullptr);
    EXPECT_EQ(objective->ACTVT_ID(), u"ACT2") << "detaching keeps the copied id";
    EXPECT_EQ(objective->ACTVTACTIVE1(), nullptr);

    // The closed twin copies from the closed activity.
    const auto closedResult = CResult::getInstance();
    closedResult->setACTVTCLOSED1(Closed::find(9));
    EXPECT_EQ(closedResult->ACTVT_ID(), u"ACT9");
    EXPECT_TRUE(platform::isEqual(closedResult->ACTVTCLOSED1FK(), platform::box(int64_t{9})));

    // Weak: the child alone does not keep its activity, and looks it up again once it is gone.
    row(childNamed("A_ACTVT_RESULTS"), 31, 1);
    const auto result = AResult::find(31);
    std::weak_ptr<Open> held;
    {
        const auto parent = result->ACTVTACTIVE1();
        ASSERT_TRUE(parent);
        held = parent;
        EXPECT_EQ(result->ACTVTACTIVE1(), parent);
    }
    EXPECT_TRUE(held.expired());
    // The child loads the activity again from its foreign key. The object it returns here is a new
    // one, as the first no longer exists.
    ASSERT_TRUE(result->ACTVTACTIVE1());
    EXPECT_EQ(result->ACTVTACTIVE1()->ACTVT_ID(), u"ACT1");

    // A foreign key naming no activity: nil without error, not looked up again until the links are cleared.
    row(childNamed("A_ACTVT_RESULTS"), 32, 7);
    const auto orphan = AResult::find(32);
    EXPECT_EQ(orphan->ACTVTACTIVE1(), nullptr);
    // The flag tells that the lookup was made, not that it found something; it is true here
    // although the parent is nil.
    EXPECT_TRUE(orphan->ACTVTACTIVE1Valid());
    // Adding the missing activity afterwards shows whether the child asks again: the remembered
    // nil is still returned.
    activity(true, 7, u"ACT7");
    EXPECT_EQ(orphan->ACTVTACTIVE1(), nullptr) << "the lookup is not repeated";
    // Forgets the remembered answer but keeps the foreign key, so the next access finds the
    // activity inserted in the meantime.
    orphan->clearRelationshipObjects();
    EXPECT_FALSE(orphan->ACTVTACTIVE1Valid());
    ASSERT_TRUE(orphan->ACTVTACTIVE1());
    EXPECT_EQ(orphan->ACTVTACTIVE1()->ACTVT_ID(), u"ACT7");
}

// Sets up comments in every state the list flags distinguish, along with one row of each other
// kind, and reads them through one open and one closed activity.
TEST_F(KolvaActivityChildrenTest, TheActivitiesListsLoadOnceWithCleanBackReferencesFlagsAndPages) {
    activities();
    activity(true, 2, u"ACT2");
    const Child& comments = childNamed("A_ACTVT_COMMENTS");
    row(comments, 11, 1, {{u"b", u"00"}, {u"c", u"uno"}});
    // The pending rows need their copies: that is how a downloaded row changed locally is stored.
    // Row 13 is set up like row 12 but with "_ds" 1, which takes it out of the submittable ones.
    row(comments, 12, 1, {{u"b", u"01"}, {u"c", u"dos"}}, /*pending=*/true, /*copy=*/true);
    row(comments, 13, 1, {{u"b", u"02"}, {u"c", u"tres"}}, /*pending=*/true, /*copy=*/true, /*disableSubmit=*/true);
    // Belongs to activity 2 and has the same text id as the others, so a list or filter that
    // forgot the parent would return it.
    row(comments, 14, 2, {{u"a", u"ACT2"}, {u"c", u"otra"}});
    row(childNamed("A_ACTVT_OBJECTIVES"), 21, 1);
    row(childNamed("A_ACTVT_RESPONSIBLE"), 22, 1);
    row(childNamed("A_ACTVT_RESULTS"), 23, 1);
    row(childNamed("A_ACTVT_RESULTS"), 24, 1);
    const Child& closedComments = childNamed("C_ACTVT_COMMENTS");
    row(closedComments, 91, 9, {{u"b", u"00"}});
    row(childNamed("C_ACTVT_OBJECTIVES"), 92, 9);
    row(childNamed("C_ACTVT_RESPONSIBLE"), 93, 9);
    row(childNamed("C_ACTVT_RESULTS"), 94, 9);

    const auto open = Open::find(1);
    const auto lines = open->AACTVTCOMMENTSs();
    EXPECT_EQ(keys(lines), (std::vector<int64_t>{11, 12, 13}));
    // Compares the list pointers: the second call returns the list already loaded instead of
    // reading the table again.
    EXPECT_EQ(open->AACTVTCOMMENTSs(), lines) << "loaded once";
    EXPECT_FALSE(open->isDirty()) << "the back-references leave the activity clean";
    for (int32_t i = 0; i < lines->size(); ++i) {
        const auto line = std::dynamic_pointer_cast<AComment>(lines->item(i));
        // The children refer to the very object whose list they are in. The links are set while
        // loading, without marking either side as changed.
        EXPECT_EQ(line->ACTVTACTIVE1(), open);
        EXPECT_TRUE(line->ACTVTACTIVE1Valid());
        EXPECT_FALSE(line->isDirty());
    }
    // The first flag keeps pending rows, the second drops those with submitting disabled. Row 11
    // is not pending, 12 is pending and 13 is pending but disabled: this gives 12 and 13, then 11
    // and 12, and 12 alone with both flags.
    EXPECT_EQ(keys(open->AACTVTCOMMENTSs(true, false)), (std::vector<int64_t>{12, 13})) << "pending only";
    EXPECT_EQ(keys(open->AACTVTCOMMENTSs(false, true)), (std::vector<int64_t>{11, 12})) << "submittable only";
    EXPECT_EQ(keys(open->AACTVTCOMMENTSs(true, true)), (std::vector<int64_t>{12}));
    EXPECT_EQ(keys(open->AACTVTOBJECTIVESs()), (std::vector<int64_t>{21}));
    EXPECT_EQ(keys(open->AACTVTRESPONSIBLEs()), (std::vector<int64_t>{22}));
    EXPECT_EQ(keys(open->AACTVTRESULTSs()), (std::vector<int64_t>{23, 24}));

    // Builds a new query for each use, so no call receives one that an earlier call has already
    // restricted.
    const auto byInd = [] { return family::linesOfText(u"ZP01"); };
    // The caller's query does not mention the activity; the method adds that restriction. The
    // numbers are skip and take, so the result is the second of 00, 01, 02.
    EXPECT_EQ(values(open->getAACTVTCOMMENTSsFilterBy(byInd(), 1, 1), &AComment::IND),
              (std::vector<std::u16string>{u"01"}))
        << "skip 1 and take 1: the second line of this activity";
    EXPECT_EQ(values(open->getAACTVTCOMMENTSsFilterBy(byInd()), &AComment::IND),
              (std::vector<std::u16string>{u"00", u"01", u"02"}));
    EXPECT_EQ(open->getAACTVTCOMMENTSsSize(byInd()), 3);
    EXPECT_EQ(open->getAACTVTRESULTSsSize(ZYRQuery::getInstance()), 2);
    // An empty query sets no order, so only the number of rows is checked and not which of 23 and
    // 24 comes first.
    EXPECT_EQ(keys(open->getAACTVTRESULTSsFilterBy(ZYRQuery::getInstance(), 0, 1)).size(), 1u);

    const auto closed = Closed::find(9);
    EXPECT_EQ(keys(closed->CACTVTCOMMENTSs()), (std::vector<int64_t>{91}));
    EXPECT_EQ(keys(closed->CACTVTOBJECTIVESs()), (std::vector<int64_t>{92}));
    EXPECT_EQ(keys(closed->CACTVTRESPONSIBLEs()), (std::vector<int64_t>{93}));
    EXPECT_EQ(keys(closed->CACTVTRESULTSs()), (std::vector<int64_t>{94}));
    EXPECT_EQ(std::dynamic_pointer_cast<CComment>(closed->CACTVTCOMMENTSs()->item(0))->ACTVTCLOSED1(), closed);
    EXPECT_EQ(closed->getCACTVTCOMMENTSsSize(ZYRQuery::getInstance()), 1);
    // Reading the lists and following a back-reference must leave the closed activity clean too.
    EXPECT_FALSE(closed->isDirty());
}

// Applies every kind of change to the open children, reopens the database and reads them back,
// first from the tables and then through JSON. Nothing is submitted, so all changes must still be
// pending afterwards.
TEST_F(KolvaActivityChildrenTest, AnOpenActivitysChildrenReadBackAfterReopeningAndThroughJson) {
    activities();
    const auto open = Open::find(1);
    row(childNamed("A_ACTVT_COMMENTS"), 11, 1, {{u"b", u"00"}, {u"d", u"ZP02"}, {u"c", u"servidor"}});
    row(childNamed("A_ACTVT_COMMENTS"), 12, 1, {{u"b", u"01"}, {u"d", u"ZP02"}});
    row(childNamed("A_ACTVT_OBJECTIVES"), 21, 1);
    row(childNamed("A_ACTVT_RESULTS"), 31, 1);
    row(childNamed("A_ACTVT_RESULTS"), 32, 1);

    const auto line = AComment::getInstance();
    line->setIND(u"00");
    line->setTEXTID(u"ZP01");
    line->setACTVTACTIVE1(open);
    line->ACTVT_UPSERT_COMMENT(u"nuevo");
    // The changed object is dropped at the end of the statement; the change survives only because
    // the operation itself writes it to the table.
    AComment::find(11)->ACTVT_UPDATE_COMMENTS(u"cambiado");
    AComment::find(12)->ACTVT_DEL_COMMENT_FROM_CDB();
    const auto objective = AObjective::getInstance();
    objective->setOBJECTIVE_CODE(u"O002");
    objective->setCODEGRUPPE(u"ZOBJ");
    objective->setCOUNTER(u"1");
    objective->setACTVTACTIVE1(open);
    objective->ACTVT_ADD_OBJECTIVE();
    AObjective::find(21)->ACTVT_DEL_OBJECTIVE();
    const auto person = AResponsible::getInstance();
    person->setRESP_USERID(u"ALICE");
    person->setISMAIN(u"X");
    person->setACTVTACTIVE1(open);
    person->ACTVT_ADD_RESPONSIBLE();
    const auto result = AResult::getInstance();
    result->setRESULT_CODE(u"R002");
    result->setCODEGRUPPE(u"ZRES");
    result->setCOUNTER(u"1");
    result->setACTVTACTIVE1(open);
    result->ACTVT_ADD_RESULT();
    // The lead is set as an ordinary attribute and is stored by the update operation, so the lead
    // finder can find row 31 after reopening.
    const auto linked = AResult::find(31);
    linked->setOBJ_ID(u"LEAD1");
    linked->setOBJ_TYPE(u"2");
    linked->ACTVT_UPDATE_RESULT();
    AResult::find(32)->ACTVT_DEL_RESULT();

    // All objects above were made before this point; from here on each finder loads from the
    // reopened file. The returned value is kept in a local until the test ends.
    const auto reopened = family::reopenFile(*db_);

    const auto lines = AComment::findByACTVT_ID(u"ACT1");
    std::vector<std::u16string> seen;
    for (int32_t i = 0; i < lines->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<AComment>(lines->item(i));
        // One comment becomes one line of text: IND, text id, last operation, upsert text, update
        // text and stored text, with "-" for a missing value. The updated comment 11 reads "00
        // ZP02 ACTVT_UPDATE_COMMENTS - cambiado servidor".
        seen.push_back(each->IND() + u" " + each->TEXTID() + u" " + each->getLastOperation() + u" " +
                       each->ACTVT_UPSERT_COMMENTIM_TEXT().value_or(u"-") + u" " +
                       each->ACTVT_UPDATE_COMMENTSIM_TEXT().value_or(u"-") + u" " + each->TEXT().value_or(u"-"));
    }
    EXPECT_EQ(sorted(seen), (std::vector<std::u16string>{u"00 ZP01 ACTVT_UPSERT_COMMENT nuevo - -",
                                                         u"00 ZP02 ACTVT_UPDATE_COMMENTS - cambiado servidor",
                                                         u"01 ZP02 delete - - -"}));
    // The deleted objective is still found: until it is sent, its pending row stays in the table
    // and is marked as a deletion.
    EXPECT_EQ(sorted(values(AObjective::findByACTVT_ID(u"ACT1"), &AObjective::getLastOperation)),
              (std::vector<std::u16string>{u"create", u"delete"}));
    const auto people = AResponsible::findByACTVT_ID(u"ACT1");
    ASSERT_EQ(people->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<AResponsible>(people->item(0))->ISMAIN(), u"X");
    EXPECT_EQ(AResponsible::findByActvtidAndResponsible(u"ACT1", u"ALICE")->getLastOperation(), u"create");
    EXPECT_EQ(keys(AResult::findByLeadId(u"LEAD1")), (std::vector<int64_t>{31}));
    // One result for each kind of change: the added one, 31 updated and 32 deleted.
    EXPECT_EQ(sorted(values(AResult::findByACTVT_ID(u"ACT1"), &AResult::getLastOperation)),
              (std::vector<std::u16string>{u"create", u"delete", u"update"}));
    // The new, the updated and the deleted comment all count as pending.
    EXPECT_EQ(AComment::getPendingObjects()->size(), 3);
    // The activity's list also contains the deleted result, so it has three entries and not two.
    EXPECT_EQ(Open::findByPrimaryKey(u"ACT1")->AACTVTRESULTSs()->size(), 3);

    // Through JSON lists: every value and the pending state come back.
    const auto all = AResult::findAll();
    const auto copies = AResult::fromJSONList(AResult::toJSONList(all));
    // Asserted before the loop, which reads both lists by the same index and relies on the
    // conversion keeping their order.
    ASSERT_EQ(copies->size(), all->size());
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto original = std::dynamic_pointer_cast<AResult>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<AResult>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->ACTVT_ID(), original->ACTVT_ID());
        EXPECT_EQ(copy->RESULT_CODE(), original->RESULT_CODE());
        EXPECT_EQ(copy->OBJ_ID(), original->OBJ_ID());
        EXPECT_EQ(copy->OBJ_TYPE(), original->OBJ_TYPE());
        // The foreign keys are objects, so they are compared by value and not by pointer.
        EXPECT_TRUE(platform::isEqual(copy->ACTVTACTIVE1FK(), original->ACTVTACTIVE1FK()));
        // Create, update and delete must each survive the conversion, or a copied object would be
        // treated as unchanged.
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
    }
    // These lines include comments without a stored text, so a missing TEXT has to come back as
    // missing and not as empty.
    const auto commentCopies = AComment::fromJSONList(AComment::toJSONList(lines));
    ASSERT_EQ(commentCopies->size(), lines->size());
    for (int32_t i = 0; i < lines->size(); ++i) {
        EXPECT_EQ(std::dynamic_pointer_cast<AComment>(commentCopies->item(i))->TEXT(),
                  std::dynamic_pointer_cast<AComment>(lines->item(i))->TEXT());
        EXPECT_EQ(std::dynamic_pointer_cast<AComment>(commentCopies->item(i))->IND(),
                  std::dynamic_pointer_cast<AComment>(lines->item(i))->IND());
    }
    // An empty array gives an empty list and not a null one, as its size is read directly.
    EXPECT_EQ(CComment::fromJSONList(ZYRJsonArray::getInstance())->size(), 0);
}

}  // namespace
}  // namespace activitychildren
}  // namespace kolva::testing
