// The generated reseller families of KOLVA on a real package database: the reseller's default and recorded
// operations and its refused delete; the pending filter of its finders and paging; the contact person's
// operations against the plain create, update and delete, its copied reseller number and its reference to the
// reseller, held weakly when the reseller attached it and looked up again otherwise; the reseller's list of
// contact persons; the load control's single finder and the types' duplicate codes; one pull row per user for
// both roots; the activities' reseller-name search over the generated table; and a round trip through a reopened
// database and through JSON lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ResellerLoadControl.h"
#include "packages/kolva/ResellerTypes.h"
#include "packages/kolva/Resellers.h"

namespace kolva::testing::resellers {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;

using Reseller = ZYR_KOLVARESELLER;
using Person = ZYR_KOLVARESELLER_CONTACT_PERSON;
using Control = ZYR_KOLVARESELLER_LDCTRL;
using Type = ZYR_KOLVARESELLER_TYPE_CUST;
using ObjectList = objectlayer::generated::ObjectListPtr;

// Compared character by character with the stored column, so key order and spacing count. The
// parameters are empty because the new address is kept in the row's own e-mail column.
constexpr const char16_t* kEmailRecord = u"{\"cvp_name\":\"RESELLER_UPDATE_EMAIL\",\"cvp_params\":{}}";

// Gives the surrogate keys in the order of the list, and an empty vector for a null list. T has to
// be the real class of the elements. Callers sort the result where the finder promises no order
// and compare it directly where the order itself is tested.
template <typename T>
std::vector<int64_t> keysOf(const ObjectList& list) {
    std::vector<int64_t> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<T>(list->item(i))->surrogateKey());
    return out;
}

// The helpers write rows straight into the tables to stand for what a synchronisation left behind,
// and read the tables back the same way. The tests can thus tell what was stored from what an
// object merely remembers.
class KolvaResellerTest : public KolvaFixture {
  protected:
    // A downloaded reseller (pending 1 as a pending update; `changed` leaves an original-state copy beside it).
    void reseller(int64_t key, const std::u16string& number_, const std::u16string& name, bool pending = false,
                  bool changed = false) {
        // Values are matched to these nine columns by position. For example, key 1, number R1 and
        // name Levante give ('R1','Levante',1,0,'N',0,0,0,0), and a pending row has 1,'U' in place
        // of 0,'N'.
        const std::u16string columns = u" (\"a\",\"b\",\"j\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        const std::u16string row = u"values ('" + number_ + u"','" + name + u"'," + number(key) +
                                   (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0)";
        exec(u"insert into kolva_1_0_reseller" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_reseller_os" + columns + row);
    }
    // Works like the reseller helper, with the parent's surrogate key added. The parent need not
    // exist: one test stores a person under reseller 77 first and adds that reseller later.
    void person(int64_t key, int64_t parent, const std::u16string& bp, const std::u16string& cp, bool pending = false,
                bool changed = false) {
        const std::u16string columns =
            u" (\"a\",\"b\",\"RESELLER1FK\",\"i\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        const std::u16string row = u"values ('" + bp + u"','" + cp + u"'," + number(parent) + u"," + number(key) +
                                   (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0)";
        exec(u"insert into kolva_1_0_reseller_contact_person" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_reseller_contact_person_os" + columns + row);
    }
    // Each row becomes one text of number, e-mail, pending flag, change and operation record, with
    // "(null)" for a missing value. A changed reseller has two rows with the same key; ordering by
    // the flag puts the downloaded one first, so back() is the pending one.
    std::vector<std::u16string> resellerRows(int64_t key) {
        return rows(u"select \"a\", \"i\", \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_reseller "
                    u"where \"j\" = " + number(key) + u" order by \"pending\"",
                    5);
    }
    // Reads the whole table in a fixed order, so two results can be compared as snapshots from
    // before and after an operation. The first name is among the columns, the last name is not.
    std::vector<std::u16string> personRows() {
        return rows(u"select \"i\", \"a\", \"c\", \"pending\", \"_pc\", \"cvp_operation_header\" from "
                    u"kolva_1_0_reseller_contact_person order by \"i\", \"pending\"",
                    6);
    }
    // The reseller returned is already stored as a pending create, unlike the result of newPerson,
    // which no operation has saved yet.
    std::shared_ptr<Reseller> newReseller(const std::u16string& number_) {
        const auto made = Reseller::getInstance();
        made->setRESLLER_NUM(number_);
        made->CREATE_RESELLER();
        return made;
    }
    // The number is emptied before the reseller is set, because setRESELLER1 copies the reseller's
    // number into it. In the opposite order the copy would be wiped out.
    std::shared_ptr<Person> newPerson(const std::shared_ptr<Reseller>& parent, const std::u16string& cp) {
        const auto made = Person::getInstance();
        made->setCP_NUMBER(cp);
        made->setBP_NUMBER(u"");
        if (parent)
            made->setRESELLER1(parent);
        return made;
    }
};

TEST_F(KolvaResellerTest, OperationsRecordWhatTheyShouldAndDeleteIsRefused) {
    // CREATE_RESELLER is the default create: a pending create without record.
    const auto made = newReseller(u"R100");
    // A single row is expected: a reseller made on the device has no downloaded row beside its
    // pending one.
    EXPECT_EQ(resellerRows(made->surrogateKey()), (std::vector<std::u16string>{u"R100,(null),1,C,(null)"}));
    EXPECT_EQ(made->getLastOperation(), u"create");

    // The e-mail change records its name with empty parameters; the address travels in the pending row beside
    // the downloaded one.
    reseller(1, u"R1", u"Distribuciones Levante");
    const auto downloaded = Reseller::find(1);
    ASSERT_TRUE(downloaded);
    downloaded->setEMAIL(u"compras@levante.example");
    downloaded->RESELLER_UPDATE_EMAIL();
    // The downloaded row stays as it came, still without an address, and a second row with the
    // same key holds the new address and the record.
    const std::vector<std::u16string> recorded = {u"R1,(null),0,N,(null)",
                                                  u"R1,compras@levante.example,1,U," + std::u16string(kEmailRecord)};
    EXPECT_EQ(resellerRows(1), recorded);
    EXPECT_EQ(downloaded->getLastOperation(), u"RESELLER_UPDATE_EMAIL");
    EXPECT_EQ(Reseller::find(1)->getLastOperation(), u"RESELLER_UPDATE_EMAIL") << "read back from the row";
    downloaded->setEMAIL(u"ventas@levante.example");
    downloaded->RESELLER_UPDATE_EMAIL();
    // Only the last row is looked at, which is the pending one; it has the newer address and the
    // same record as before.
    EXPECT_EQ(resellerRows(1).back(), u"R1,ventas@levante.example,1,U," + std::u16string(kEmailRecord))
        << "the same operation again";
    // A default update over the pending e-mail change is refused before anything is written: the server still
    // receives the named change.
    const auto withRecord = resellerRows(1);
    downloaded->setNAME(u"Otro nombre");
    // The reseller's own update and the inherited one are both tried, as each could be a way
    // around the named change. Both must fail with the same code and leave the rows as they were.
    EXPECT_EQ(errorCodeOf([&] { downloaded->UPDATE_RESELLER(); }), 3212);
    EXPECT_EQ(errorCodeOf([&] { downloaded->update(); }), 3212);
    EXPECT_EQ(resellerRows(1), withRecord);
    EXPECT_EQ(Reseller::find(1)->getLastOperation(), u"RESELLER_UPDATE_EMAIL");
    // On a row without record UPDATE_RESELLER is the default update.
    reseller(4, u"R4", u"Este");
    // The counterpart to the refusal above: with no record on the row the update goes through, and
    // the pending row it leaves has a change of U and a null record.
    const auto plainUpdate = Reseller::find(4);
    plainUpdate->setCITY(u"Valencia");
    plainUpdate->UPDATE_RESELLER();
    EXPECT_EQ(resellerRows(4).back(), u"R4,(null),1,U,(null)");
    EXPECT_EQ(plainUpdate->getLastOperation(), u"update");

    // Over the record of another operation the e-mail change is refused and nothing changes.
    reseller(2, u"R2", u"Bebidas Norte");
    // Turns the one stored row into a pending update under another operation's name. It is done in
    // SQL because the object has to be loaded with that record already in place, which is why find
    // comes afterwards.
    exec(u"update kolva_1_0_reseller set \"pending\" = 1, \"_pc\" = 'U', \"cvp_operation_header\" = "
         u"'{\"cvp_name\":\"OTRA\",\"cvp_params\":{}}' where \"j\" = 2");
    const auto other = Reseller::find(2);
    ASSERT_TRUE(other);
    const auto before = resellerRows(2);
    other->setEMAIL(u"nuevo@norte.example");
    EXPECT_EQ(errorCodeOf([&] { other->RESELLER_UPDATE_EMAIL(); }), 3212);
    EXPECT_EQ(resellerRows(2), before);

    // delete is refused on a downloaded and on a device-made reseller, and writes nothing.
    reseller(3, u"R3", u"Sur");
    // Two kinds of reseller are tried, one with a downloaded row and one with only a pending
    // create. The rows are then compared in full, since a refusal that had already written
    // something would otherwise go unnoticed.
    const auto plain = Reseller::find(3);
    expectRefused([&] { plain->delete_(); }, "a reseller's delete");
    expectRefused([&] { made->delete_(); }, "a new reseller's delete");
    EXPECT_EQ(resellerRows(3), (std::vector<std::u16string>{u"R3,(null),0,N,(null)"}));
    EXPECT_EQ(resellerRows(made->surrogateKey()), (std::vector<std::u16string>{u"R100,(null),1,C,(null)"}));

    // A failing e-mail change on a never-saved reseller writes nothing either.
    const auto unsaved = Reseller::getInstance();
    unsaved->setRESLLER_NUM(u"R9");
    // The operation is an update and finds no stored row to change, hence an error other than the
    // 3212 of a conflicting record. The search by number then shows that no row was created on the
    // way.
    EXPECT_EQ(errorCodeOf([&] { unsaved->RESELLER_UPDATE_EMAIL(); }), 21020);
    EXPECT_EQ(Reseller::findByPrimaryKey(u"R9"), nullptr);
}

// Sets up four situations: a pending create, a plain downloaded row, a downloaded row with an
// original-state copy, and a pending row with such a copy. Only the third is hidden from the
// finders, so R2 is missing both from the search by number and from the full list.
TEST_F(KolvaResellerTest, FindersKeepPendingRowsHideRowsWithOriginalStateAndPage) {
    const auto made = newReseller(u"R100");
    reseller(1, u"R1", u"Levante");
    reseller(2, u"R2", u"Norte", /*pending=*/false, /*changed=*/true);
    reseller(3, u"R3", u"Sur", /*pending=*/true, /*changed=*/true);
    ASSERT_TRUE(Reseller::findByPrimaryKey(u"R100"));
    EXPECT_EQ(Reseller::findByPrimaryKey(u"R100")->surrogateKey(), made->surrogateKey()) << "a device-made reseller";
    ASSERT_TRUE(Reseller::findByPrimaryKey(u"R1"));
    EXPECT_EQ(Reseller::findByPrimaryKey(u"R2"), nullptr) << "not pending, with an original-state copy";
    ASSERT_TRUE(Reseller::findByPrimaryKey(u"R3"));
    EXPECT_EQ(Reseller::findByPrimaryKey(u"R3")->pendingChange(), u'U');
    EXPECT_EQ(Reseller::findByPrimaryKey(u"R4"), nullptr);
    EXPECT_EQ(sorted(keysOf<Reseller>(Reseller::findAll())), sorted(std::vector<int64_t>{made->surrogateKey(), 1, 3}));

    // Skip 5, take 10 of twenty more rows: rows 6 to 15 of the unordered result.
    for (int64_t key = 10; key < 30; ++key)
        reseller(key, u"P" + number(key), u"Paginado");
    // Three visible resellers from above and the twenty new ones make 23; the hidden R2 is not
    // counted.
    const auto all = keysOf<Reseller>(Reseller::findAll());
    ASSERT_EQ(all.size(), 23u);
    // The page is checked against a slice of the full result, not against fixed keys, because the
    // query states no order. The slice from 5 up to but not including 15 has ten entries.
    const auto page = keysOf<Reseller>(Reseller::findAll(5, 10));
    EXPECT_EQ(page, std::vector<int64_t>(all.begin() + 5, all.begin() + 15));
}

// Runs each operation from a known starting state and checks three things: the error code, the
// pending change left in the table, and that no operation record was written. The named operations
// stand next to the plain ones so that their differences show in the table of cases.
TEST_F(KolvaResellerTest, ContactPersonOperationsAgainstThePlainOnes) {
    // Unsaved exists only as an object, PendingCreate has a pending row alone, Downloaded has a
    // row that is not pending, and PendingDelete is a downloaded person on whom the named delete
    // has already run.
    enum class Start { Unsaved, PendingCreate, Downloaded, PendingDelete };
    enum class Op { Create, PlainCreate, Update, PlainUpdate, Delete, PlainDelete };
    struct Case {
        const char* name;
        Start start;
        Op op;
        // Zero means that the operation must succeed.
        int32_t code;
        std::u16string change;  // the pending change afterwards; "(none)": no row of the person
    };
    // The two deletes of a never-saved person are where named and plain differ: the named one
    // succeeds, the plain one fails with 21021. A pending create stays C after an update, as the
    // row is still a new one, and disappears altogether when deleted. A second delete of a deleted
    // person succeeds but changes nothing.
    const Case cases[] = {
        {"create a new one", Start::Unsaved, Op::Create, 0, u"C"},
        {"plain create of a new one", Start::Unsaved, Op::PlainCreate, 0, u"C"},
        {"update a never-saved one", Start::Unsaved, Op::Update, 21020, u"(none)"},
        {"plain update of a never-saved one", Start::Unsaved, Op::PlainUpdate, 21020, u"(none)"},
        {"delete a never-saved one", Start::Unsaved, Op::Delete, 0, u"(none)"},
        {"plain delete of a never-saved one", Start::Unsaved, Op::PlainDelete, 21021, u"(none)"},
        {"update a pending create", Start::PendingCreate, Op::Update, 0, u"C"},
        {"plain update of a pending create", Start::PendingCreate, Op::PlainUpdate, 0, u"C"},
        {"delete a pending create", Start::PendingCreate, Op::Delete, 0, u"(none)"},
        {"plain delete of a pending create", Start::PendingCreate, Op::PlainDelete, 0, u"(none)"},
        {"create an existing one", Start::Downloaded, Op::Create, 3214, u"N"},
        {"update a downloaded one", Start::Downloaded, Op::Update, 0, u"U"},
        {"plain update of a downloaded one", Start::Downloaded, Op::PlainUpdate, 0, u"U"},
        {"delete a downloaded one", Start::Downloaded, Op::Delete, 0, u"D"},
        {"plain delete of a downloaded one", Start::Downloaded, Op::PlainDelete, 0, u"D"},
        {"update a deleted one", Start::PendingDelete, Op::Update, 3212, u"D"},
        {"plain update of a deleted one", Start::PendingDelete, Op::PlainUpdate, 3212, u"D"},
        {"delete a deleted one", Start::PendingDelete, Op::Delete, 0, u"D"},
        {"plain delete of a deleted one", Start::PendingDelete, Op::PlainDelete, 0, u"D"},
    };
    auto run = [](Person& p, Op op) {
        switch (op) {
            case Op::Create: p.RESELLER_CREATE_CPERSON(); break;
            case Op::PlainCreate: p.create(); break;
            case Op::Update: p.RESELLER_UPDATE_CPERSON(); break;
            case Op::PlainUpdate: p.update(); break;
            case Op::Delete: p.RESELLER_DELETE_CPERSON(); break;
            case Op::PlainDelete: p.delete_(); break;
        }
    };
    reseller(1, u"R1", u"Levante");
    const auto parent = Reseller::find(1);
    int64_t key = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for every case, because the checks below count and compare all
        // rows in the table, not just those of the current person.
        exec(u"delete from kolva_1_0_reseller_contact_person");
        exec(u"delete from kolva_1_0_reseller_contact_person_os");
        std::shared_ptr<Person> p;
        switch (c.start) {
            case Start::Unsaved:
                p = newPerson(parent, u"CP");
                break;
            case Start::PendingCreate:
                p = newPerson(parent, u"CP");
                p->RESELLER_CREATE_CPERSON();
                break;
            case Start::Downloaded:
            case Start::PendingDelete:
                // Every stored person gets a key of its own, starting with 101, so no case meets a
                // key that an earlier one has used.
                person(++key, 1, u"R1", u"CP");
                p = Person::find(key);
                ASSERT_TRUE(p);
                // A pending delete is reached by really deleting the downloaded person, so the row
                // looks as the operation itself leaves it.
                if (c.start == Start::PendingDelete)
                    p->RESELLER_DELETE_CPERSON();
                break;
        }
        // Taken before the name is set. Setting a field changes only the object, so after a
        // refused operation the table must still equal this snapshot.
        const auto before = personRows();
        p->setNAME_FIRST(u"Ana");
        EXPECT_EQ(errorCodeOf([&] { run(*p, c.op); }), c.code);
        // The change is read separately for the pending and the downloaded row, since a changed
        // person can have both at once.
        const auto change = rows(u"select \"_pc\" from kolva_1_0_reseller_contact_person where \"pending\" = 1", 1);
        const auto downloaded = rows(u"select \"_pc\" from kolva_1_0_reseller_contact_person where \"pending\" = 0", 1);
        // For "(none)" neither row may exist. For "N" it is enough here that there is no pending
        // row; that the downloaded one is untouched follows from the snapshot comparison below, as
        // that case also expects an error.
        if (c.change == u"(none)")
            EXPECT_TRUE(change.empty() && downloaded.empty()) << "no row of the person";
        else if (c.change == u"N")
            EXPECT_TRUE(change.empty()) << "no pending row";
        else
            EXPECT_EQ(change, (std::vector<std::u16string>{c.change}));
        // Besides the refused operations this takes in the repeated deletes, which report success
        // and still must not touch the table.
        if (c.code != 0 || (c.start == Start::PendingDelete && (c.op == Op::Delete || c.op == Op::PlainDelete))) {
            EXPECT_EQ(personRows(), before) << "nothing changed";
        }
        // No row shows the effect of this delete, so it is checked on the object: it counts as
        // deleted and no longer as new.
        if (c.start == Start::Unsaved && c.op == Op::Delete) {
            EXPECT_TRUE(p->isDeleted());
            EXPECT_FALSE(p->isNew());
        }
        // Counted over all rows and after every case, including the refused ones.
        EXPECT_EQ(rows(u"select count(*) from kolva_1_0_reseller_contact_person where \"cvp_operation_header\" is "
                       u"not null",
                       1),
                  (std::vector<std::u16string>{u"0"}))
            << "these operations write no record";
    }

    // A record on a pending create (which this class never writes) is dropped by neither update: the base refuses
    // an update over a row that holds a record before anything is written.
    exec(u"delete from kolva_1_0_reseller_contact_person");
    const auto created = newPerson(parent, u"CP");
    created->RESELLER_CREATE_CPERSON();
    // The record is planted with SQL, and the person is loaded again afterwards so that the object
    // under test comes from the row with the record.
    exec(u"update kolva_1_0_reseller_contact_person set \"cvp_operation_header\" = '{\"cvp_name\":\"OTRA\"}'");
    const auto stored = Person::find(created->surrogateKey());
    const auto withRecord = personRows();
    EXPECT_EQ(errorCodeOf([&] { stored->RESELLER_UPDATE_CPERSON(); }), 3212);
    // The first refusal came without any changed field, the second comes with one, so the refusal
    // does not depend on there being something to save.
    stored->setNAME_LAST(u"Ruiz");
    EXPECT_EQ(errorCodeOf([&] { stored->update(); }), 3212);
    EXPECT_EQ(personRows(), withRecord);
    // A reseller with a pending update answers the name from its record; here, on a pending
    // create, the planted name OTRA is not reported.
    EXPECT_EQ(stored->getLastOperation(), u"create") << "the pending change names the operation";
}

// Follows the reference through its three states: set by the caller, looked up by the person, and
// attached by the reseller's list. Weak pointers watch the lifetimes, because they see an object
// disappear without keeping it alive themselves.
TEST_F(KolvaResellerTest, SetRESELLER1CopiesTheNumberAndTheReferenceNeverDangles) {
    reseller(1, u"R1", u"Levante");
    reseller(2, u"R2", u"Norte");
    person(11, 1, u"R1", u"CP1");

    // setRESELLER1 copies the reseller's number into BP_NUMBER; nil clears the link and keeps the number.
    const auto row = Person::find(11);
    ASSERT_TRUE(row);
    const auto second = Reseller::find(2);
    row->setRESELLER1(second);
    EXPECT_EQ(row->BP_NUMBER(), u"R2");
    // The foreign key follows the new reseller at once, before anything is saved. It is compared
    // as text, so key 2 is expected as "2".
    EXPECT_EQ(row->getAttributeNullableLong(Person::kIdRESELLER1FK)->description(), number(2));
    EXPECT_TRUE(row->RESELLER1Valid());
    EXPECT_EQ(row->RESELLER1(), second);
    row->setRESELLER1(nullptr);
    EXPECT_EQ(row->RESELLER1FK(), nullptr);
    EXPECT_EQ(row->BP_NUMBER(), u"R2");

    // Looked up by the person itself: usable for as long as it is held, then looked up again; never dangling.
    const auto again = Person::find(11);
    // The person was loaded afresh and leads to R1 again, since the move to R2 above was never
    // saved.
    std::weak_ptr<Reseller> gone;
    {
        // The inner block ends the life of this pointer. While it exists a second call must return
        // the same object; once it is gone nothing may be left holding the reseller.
        const auto held = again->RESELLER1();
        ASSERT_TRUE(held);
        EXPECT_EQ(held->RESLLER_NUM(), u"R1");
        gone = held;
        EXPECT_EQ(again->RESELLER1(), held) << "kept while in use";
    }
    EXPECT_TRUE(gone.expired()) << "the person alone does not keep the reseller alive";
    const auto found = again->RESELLER1();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->NAME(), u"Levante");

    // Attached by its reseller: no cycle, the list's reseller goes away once the caller drops it.
    std::weak_ptr<Reseller> parentGone;
    // The child is watched as well as the parent: if each held the other strongly, both would
    // outlive the block although no caller uses them any more.
    std::weak_ptr<platform::Object> childGone;
    {
        // The parent and its list are both dropped at the end of the block. The person's reference
        // has to be a weak one for that to release them, since the reseller holds the list and the
        // list holds the person.
        const auto parent = Reseller::find(1);
        const auto list = parent->RESELLERCONTACTPERSONs();
        ASSERT_EQ(list->size(), 1);
        EXPECT_EQ(std::dynamic_pointer_cast<Person>(list->item(0))->RESELLER1(), parent);
        parentGone = parent;
        childGone = list->item(0);
    }
    EXPECT_TRUE(parentGone.expired()) << "no cycle between a reseller and its list";
    EXPECT_TRUE(childGone.expired());

    // A reseller not on the device answers nil and is not looked up again until the links are cleared.
    person(12, 77, u"R77", u"CP2");
    // Foreign key 77 has no reseller yet, so the first lookup fails and the person remembers that
    // it has already looked.
    const auto orphan = Person::find(12);
    EXPECT_EQ(orphan->RESELLER1(), nullptr);
    reseller(77, u"R77", u"Tarde");
    EXPECT_EQ(orphan->RESELLER1(), nullptr) << "not looked up again";
    // Adding the reseller was not enough; clearing the links is what makes the person look again,
    // and now it finds R77.
    orphan->clearRelationshipObjects();
    ASSERT_TRUE(orphan->RESELLER1());
    EXPECT_EQ(orphan->RESELLER1()->RESLLER_NUM(), u"R77");
}

TEST_F(KolvaResellerTest, TheResellersListLoadsOnceWithCleanBackReferencesAndFiltersWithPaging) {
    reseller(1, u"R1", u"Levante");
    reseller(2, u"R2", u"Norte");
    person(11, 1, u"R1", u"CP1");
    // Pending rows stay visible even with an original-state copy, so this person belongs to the
    // expected list while CP3 does not.
    person(12, 1, u"R1", u"CP2", /*pending=*/true, /*changed=*/true);
    person(13, 1, u"R1", u"CP3", /*pending=*/false, /*changed=*/true);  // hidden by the pending filter
    person(14, 2, u"R2", u"CP4");
    const auto parent = Reseller::find(1);
    const auto list = parent->RESELLERCONTACTPERSONs();
    // Persons 11 and 12 remain: 13 is hidden by the filter and 14 belongs to the other reseller.
    EXPECT_EQ(sorted(keysOf<Person>(list)), (std::vector<int64_t>{11, 12}));
    for (int32_t i = 0; i < list->size(); ++i)
        EXPECT_EQ(std::dynamic_pointer_cast<Person>(list->item(i))->RESELLER1(), parent);
    EXPECT_FALSE(parent->isDirty()) << "the back-references leave the reseller clean";
    // Both sides are pointers to the list, so this holds only if the second call returns the same
    // list object.
    EXPECT_EQ(parent->RESELLERCONTACTPERSONs(), list) << "loaded once";
    EXPECT_EQ(keysOf<Person>(parent->RESELLERCONTACTPERSONs(true, false)), (std::vector<int64_t>{12}))
        << "pending only";

    // Builds a new query on each call. The descending sort by key makes the order certain, so the
    // results below are compared without sorting: 12 first, then 11.
    const auto ordered = [] {
        auto query = ZYRQuery::getInstance();
        auto order = ZYRSortCriteria::getInstance();
        order->add(ZYRAttributeSort::descending(u"surrogateKey"));
        query->setSortCriteria(order);
        return query;
    };
    EXPECT_EQ(keysOf<Person>(parent->getRESELLERCONTACTPERSONsFilterBy(ordered())), (std::vector<int64_t>{12, 11}));
    EXPECT_EQ(keysOf<Person>(parent->getRESELLERCONTACTPERSONsFilterBy(ordered(), 1, 1)), (std::vector<int64_t>{11}))
        << "skip 1, take 1";
    // The size goes by the same filter as the list, so the hidden person 13 is not counted.
    EXPECT_EQ(parent->getRESELLERCONTACTPERSONsSize(ordered()), 2);

    // The same persons are reached in other ways, by the copied number and by the reseller's key,
    // and the pending filter applies to each. An unknown number gives an empty list, not null.
    EXPECT_EQ(sorted(keysOf<Person>(Person::findByBP_NUMBER(u"R1"))), (std::vector<int64_t>{11, 12}));
    EXPECT_EQ(Person::findByBP_NUMBER(u"R9")->size(), 0);
    EXPECT_EQ(sorted(keysOf<Person>(Person::getRESELLERCONTACTPERSONs_for_RESELLER(platform::box(int64_t{2})))),
              (std::vector<int64_t>{14}));
    EXPECT_EQ(sorted(keysOf<Person>(Person::findAll())), (std::vector<int64_t>{11, 12, 14}));

    // Stored behind the back of the list already loaded, which therefore still has two entries.
    // Only clearRelationshipObjects makes the reseller read the table again and find the third.
    person(15, 1, u"R1", u"CP5");
    EXPECT_EQ(parent->RESELLERCONTACTPERSONs()->size(), 2) << "still the kept list";
    parent->clearRelationshipObjects();
    EXPECT_EQ(sorted(keysOf<Person>(parent->RESELLERCONTACTPERSONs())), (std::vector<int64_t>{11, 12, 15}));
}

// Neither table forces its codes to be unique, so the finders have to cope with repeated ones: the
// single finder returns one of the matches, the list finders return them all.
TEST_F(KolvaResellerTest, LoadControlSingleFinderAndTypesWithDuplicateCodes) {
    EXPECT_EQ(Type::findAll()->size(), 0) << "an empty table";
    // The columns are the reseller number, the user and the key, in this order. Nothing stops a
    // second row with the same number and user, which is used below.
    auto control = [&](int64_t key, const std::u16string& number_, const std::u16string& user) {
        exec(u"insert into kolva_1_0_reseller_ldctrl (\"a\",\"b\",\"c\") values ('" + number_ + u"','" + user +
             u"'," + number(key) + u")");
    };
    EXPECT_EQ(Control::findByPrimaryKey(u"R1", u"ALICE"), nullptr) << "no match";
    control(1, u"R1", u"ALICE");
    control(2, u"R1", u"BOB");
    control(3, u"R2", u"ALICE");
    const auto one = Control::findByPrimaryKey(u"R1", u"ALICE");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->surrogateKey(), 1);
    // Both arguments are plain strings, so swapping them would compile; the finder then simply
    // finds nothing.
    EXPECT_EQ(Control::findByPrimaryKey(u"ALICE", u"R1"), nullptr) << "number first, then user";
    control(4, u"R1", u"ALICE");
    const auto first = Control::findByPrimaryKey(u"R1", u"ALICE");
    ASSERT_TRUE(first) << "two matches: the index is not unique";
    // Either match is accepted, because nothing in the test fixes which of the two rows comes
    // first.
    EXPECT_TRUE(first->surrogateKey() == 1 || first->surrogateKey() == 4);
    // Rows 1 and 4 share number and user, and both must appear in both lists.
    EXPECT_EQ(sorted(keysOf<Control>(Control::findByRESLLER_NUM(u"R1"))), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_EQ(sorted(keysOf<Control>(Control::findByUSERID(u"ALICE"))), (std::vector<int64_t>{1, 3, 4}));
    EXPECT_EQ(Control::findAll()->size(), 4);

    // The keys differ while the code T1 occurs twice, so a list that merged rows by code would
    // come out one short.
    for (const auto& [key, code, text] : {std::tuple{1, u"T1", u"Mayorista"}, std::tuple{2, u"T1", u"Mayorista bis"},
                                          std::tuple{3, u"T2", u"Minorista"}})
        exec(u"insert into kolva_1_0_reseller_type_cust (\"a\",\"b\",\"c\") values ('" + std::u16string(code) +
             u"','" + std::u16string(text) + u"'," + number(key) + u")");
    std::vector<std::u16string> codes;
    const auto types = Type::findAll();
    for (int32_t i = 0; i < types->size(); ++i)
        codes.push_back(std::dynamic_pointer_cast<Type>(types->item(i))->RESELLER_TYPE());
    EXPECT_EQ(sorted(codes), (std::vector<std::u16string>{u"T1", u"T1", u"T2"})) << "both rows of a code";
    // Skips one of the three rows and takes one.
    EXPECT_EQ(Type::findAll(1, 1)->size(), 1);
}

TEST_F(KolvaResellerTest, SubscriptionsLeaveOnePullRowPerUserForBothRoots) {
    const auto resellers = ZYR_KOLVARESELLERSubscription::getInstance();
    resellers->setSyncpUserid(u"ALICE");
    // The same subscription is added twice on purpose; the second call must leave the first row as
    // the only one.
    Reseller::addSubscription(resellers);
    Reseller::addSubscription(resellers);
    const auto controls = ZYR_KOLVARESELLER_LDCTRLSubscription::getInstance();
    controls->setSyncpUserid(u"ALICE");
    Control::addSubscription(controls);
    Control::addSubscription(controls);
    // The query has no condition, so the single expected text also proves that the table holds no
    // other row. The username is the lower-case one, apart from the ALICE that was set as
    // parameter.
    for (const std::u16string table : {u"kolva_1_0_reseller_pull_pq", u"kolva_1_0_reseller_ldctrl_pull_pq"})
        EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from " + table, 2),
                  (std::vector<std::u16string>{u"alice,ALICE"}))
            << platform::u8(table);
    EXPECT_EQ(Reseller::getSubscriptions()->size(), 1);
    EXPECT_EQ(Control::getSubscriptions()->size(), 1);
    // Only the load control's subscription is removed, and the list must be empty straight away.
    Control::removeSubscription(controls);
    EXPECT_EQ(Control::getSubscriptions()->size(), 0);

    // The reseller's parameters are checked in their own table, where the row belongs to the user
    // alice and holds BOB as the value.
    const auto parameters = Reseller::getSynchronizationParameters();
    parameters->setSyncpUserid(u"BOB");
    parameters->save();
    EXPECT_EQ(rows(u"select \"user_sp\", \"SyncpUserid\" from co_kolva_1_0_resellersp", 2),
              (std::vector<std::u16string>{u"alice,BOB"}));
    // For the load control the pull table itself is read. After the save it has one row with BOB,
    // so nothing of the earlier ALICE is left beside it.
    const auto loads = Control::getSynchronizationParameters();
    loads->setSyncpUserid(u"BOB");
    loads->save();
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_reseller_ldctrl_pull_pq", 2),
              (std::vector<std::u16string>{u"alice,BOB"}));
}

// The open activities' reseller-name search reads the generated reseller table: a reseller made through the
// generated API is found by its name.
TEST_F(KolvaResellerTest, TheActivitiesResellerNameSearchReadsTheResellerTable) {
    // One reseller is a pending create made through its class, the other a downloaded row, so the
    // search is shown to reach both kinds.
    const auto made = Reseller::getInstance();
    made->setRESLLER_NUM(u"R1");
    made->setNAME(u"Distribuciones Levante");
    made->CREATE_RESELLER();
    reseller(2, u"R2", u"Bebidas Norte");
    // The tuple's second value becomes the activity's identifier and the third its reseller
    // number, which is the link to the reseller table. Both activities share the E0001 that the
    // search asks for, so only the reseller's name can tell them apart.
    for (const auto& [key, id, bp] : {std::tuple{1, u"B1", u"R1"}, std::tuple{2, u"B2", u"R2"}})
        exec(u"insert into kolva_1_0_actvt_active (\"a\",\"x\",\"y\",\"b\",\"l\",\"n\",\"z\",\"pending\",\"_pc\","
             u"\"_rp\",\"_rf\",\"_rc\",\"_ds\") values ('Bar Sol','Calle Mayor 1','28013','" +
             std::u16string(id) + u"','" + std::u16string(bp) + u"','E0001'," + number(key) + u",0,'N',0,0,0,0)");
    std::vector<std::u16string> ids;
    // The percent signs match any text before and after. Only Distribuciones Levante contains the
    // word, its number is R1, and B1 is the activity that carries R1.
    const auto found = ZYR_KOLVAACTVT_ACTIVE::findByResellerName(u"%Levante%", u"E0001");
    for (int32_t i = 0; found && i < found->size(); ++i)
        ids.push_back(std::dynamic_pointer_cast<ZYR_KOLVAACTVT_ACTIVE>(found->item(i))->ACTVT_ID());
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"B1"}));
    EXPECT_EQ(ZYR_KOLVAACTVT_ACTIVE::findByResellerName(u"%Norte%", u"E0001")->size(), 1);
}

// Leaves one pending change of each kind in the file, closes the circle by reading everything
// through new objects, and then sends the same objects through JSON. Both ways must preserve the
// keys, the values and the pending changes.
TEST_F(KolvaResellerTest, AResellerWithContactPersonsReadsBackAfterReopeningAndThroughJson) {
    const auto made = Reseller::getInstance();
    made->setRESLLER_NUM(u"R100");
    made->setNAME(u"Distribuciones Levante");
    made->CREATE_RESELLER();
    reseller(1, u"R1", u"Norte");
    const auto downloaded = Reseller::find(1);
    downloaded->setEMAIL(u"compras@norte.example");
    downloaded->RESELLER_UPDATE_EMAIL();
    // From here on four persons get a pending change: CP1 and CP2 are created, CP3 is deleted and
    // CP4 is updated. This is where the four pending persons counted further down come from.
    const auto kept = newPerson(made, u"CP1");
    kept->setNAME_FIRST(u"Ana");
    kept->RESELLER_CREATE_CPERSON();
    const auto changed = newPerson(downloaded, u"CP2");
    changed->RESELLER_CREATE_CPERSON();
    person(21, 1, u"R1", u"CP3");
    const auto gone = Person::find(21);
    gone->RESELLER_DELETE_CPERSON();
    person(22, 1, u"R1", u"CP4");
    const auto edited = Person::find(22);
    edited->setNAME_LAST(u"Ruiz");
    // CP4 already belongs to this reseller, so its number and foreign key stay at R1 and 1.
    edited->setRESELLER1(downloaded);
    edited->RESELLER_UPDATE_CPERSON();
    // The key and the snapshot are taken before the database is reopened, since they are what the
    // reopened one is measured against.
    const int64_t key = made->surrogateKey();
    const auto pendingBefore = personRows();

    const auto reopened = family::reopenFile(*db_);

    EXPECT_EQ(personRows(), pendingBefore);
    const auto back = Reseller::findByPrimaryKey(u"R100");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->surrogateKey(), key);
    EXPECT_EQ(back->NAME(), u"Distribuciones Levante");
    EXPECT_EQ(back->getLastOperation(), u"create");
    const auto backDownloaded = Reseller::findByPrimaryKey(u"R1");
    ASSERT_TRUE(backDownloaded);
    EXPECT_EQ(backDownloaded->EMAIL(), u"compras@norte.example");
    EXPECT_EQ(backDownloaded->getLastOperation(), u"RESELLER_UPDATE_EMAIL");
    // The reseller made on the device and the one with the e-mail change are both pending, each
    // for its own reason.
    EXPECT_EQ(sorted(keysOf<Reseller>(Reseller::getPendingObjects())), sorted(std::vector<int64_t>{key, 1}));

    const auto list = back->RESELLERCONTACTPERSONs();
    ASSERT_EQ(list->size(), 1);
    const auto person = std::dynamic_pointer_cast<Person>(list->item(0));
    EXPECT_EQ(person->BP_NUMBER(), u"R100");
    EXPECT_EQ(person->NAME_FIRST(), u"Ana");
    EXPECT_EQ(person->getLastOperation(), u"create");
    std::vector<std::u16string> changes;
    const auto others = backDownloaded->RESELLERCONTACTPERSONs();
    // The person marked for deletion is still in the list: a pending delete keeps its row, so CP3
    // is expected here with the operation "delete".
    for (int32_t i = 0; i < others->size(); ++i) {
        const auto each = std::dynamic_pointer_cast<Person>(others->item(i));
        changes.push_back(each->CP_NUMBER() + u":" + each->getLastOperation());
    }
    EXPECT_EQ(sorted(changes), (std::vector<std::u16string>{u"CP2:create", u"CP3:delete", u"CP4:update"}));
    EXPECT_EQ(Person::getPendingObjects()->size(), 4);

    // The JSON lists carry the stored values back.
    const auto json = Person::toJSONList(others);
    ASSERT_EQ(json->size(), others->size());
    const auto copies = Person::fromJSONList(json);
    // The sizes are asserted before the loop, which uses one index for both lists and depends on
    // the JSON keeping their order.
    ASSERT_EQ(copies->size(), others->size());
    for (int32_t i = 0; i < copies->size(); ++i) {
        const auto copy = std::dynamic_pointer_cast<Person>(copies->item(i));
        const auto original = std::dynamic_pointer_cast<Person>(others->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->BP_NUMBER(), original->BP_NUMBER());
        EXPECT_EQ(copy->CP_NUMBER(), original->CP_NUMBER());
        EXPECT_EQ(copy->NAME_LAST(), original->NAME_LAST());
        // The pending change has to survive as well, so a copy of CP3 is still marked as deleted.
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
    }
    const auto resellers = Reseller::toJSONList(Reseller::findAll());
    const auto resellerCopies = Reseller::fromJSONList(resellers);
    ASSERT_EQ(resellerCopies->size(), 2);
    std::vector<std::u16string> emails;
    for (int32_t i = 0; i < resellerCopies->size(); ++i)
        emails.push_back(std::dynamic_pointer_cast<Reseller>(resellerCopies->item(i))->EMAIL().value_or(u"(nil)"));
    // R100 never got an address. It must come back without a value, shown as "(nil)", and not as
    // an empty string; the bracket sorts before the letters, so it stands first.
    EXPECT_EQ(sorted(emails), (std::vector<std::u16string>{u"(nil)", u"compras@norte.example"}));
}

}  // namespace
}  // namespace kolva::testing::resellers
