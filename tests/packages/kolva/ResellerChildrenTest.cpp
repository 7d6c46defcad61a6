// The generated reseller children of KOLVA on a real package database: the reseller link of all six (the copied
// number, the foreign key, who is marked dirty), the pending filter of their finders, the comments' recorded
// operations with their read-back texts and the deletion as the entity's default delete, the comments' single
// finder, the logistic data's finder by number and type and its base operations, and a reseller with one child of
// each kind read back after reopening the file and through JSON lists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"

namespace kolva::testing::reseller_children {
namespace {

using family::errorCodeOf;
using family::expectRefused;
using family::number;
using family::sorted;

using Reseller = ZYR_KOLVARESELLER;
using Logistic = ZYR_KOLVARESELLER_LOGISTIC_DATA;
using Address = ZYR_KOLVARESELLER_ADDRESS;
using Store = ZYR_KOLVARESELLER_STORE_ADDRESS;
using Comment = ZYR_KOLVARESELLER_COMMENTS;
using Manager = ZYR_KOLVARESELLER_MANAGER_DATA;
using Presales = ZYR_KOLVARESELLER_PRESALES_DATA;
using ObjectList = objectlayer::generated::ObjectListPtr;

// A child's surrogate key, whatever its class.
int64_t keyOf(ZYRGeneratedEntityRBS& row) {
    return row.getAttributeLong(row.info().surrogateKeyId);
}

std::vector<int64_t> keysOf(const ObjectList& list) {
    std::vector<int64_t> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(keyOf(*std::dynamic_pointer_cast<ZYRGeneratedEntityRBS>(list->item(i))));
    return out;
}

std::u16string record(const std::u16string& name, const std::u16string& text) {
    return u"{\"cvp_name\":\"" + name + u"\",\"cvp_params\":{\"IM_TEXT\":\"" + text + u"\"}}";
}

// One child kind: its table and key column, the column its copied reseller number is in, and the class's own calls
// behind one shape.
struct Kind {
    const char* name;
    std::u16string table;
    std::u16string key;  // the surrogate key's column
    std::function<std::shared_ptr<ZYRGeneratedEntityRBS>()> make;
    std::function<std::shared_ptr<ZYRGeneratedEntityRBS>(int64_t)> find;
    std::function<std::u16string(ZYRGeneratedEntityRBS&)> copied;  // the reseller number the child holds
    std::function<void(ZYRGeneratedEntityRBS&, const std::shared_ptr<Reseller>&, bool)> setParent;
    std::function<std::shared_ptr<Reseller>(ZYRGeneratedEntityRBS&)> parent;
    std::function<ObjectList()> findAll;
    std::function<ObjectList(const std::u16string&)> findByNumber;
    std::function<ObjectList(Reseller&)> list;  // the reseller's list of them
    std::function<void(ZYRGeneratedEntityRBS&)> fill;  // the business texts a new child must have
};

template <typename T>
Kind kind(const char* name, const std::u16string& table, const std::u16string& key,
          std::u16string (T::*copied)(), void (T::*setSecond)(const std::u16string&),
          ObjectList (*findByNumber)(const std::u16string&), ObjectList (Reseller::*list)()) {
    return {name,
            table,
            key,
            [] { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(T::getInstance()); },
            [](int64_t k) { return std::static_pointer_cast<ZYRGeneratedEntityRBS>(T::find(k)); },
            [copied](ZYRGeneratedEntityRBS& child) { return (static_cast<T&>(child).*copied)(); },
            [](ZYRGeneratedEntityRBS& child, const std::shared_ptr<Reseller>& parent, bool entity) {
                if (entity)
                    static_cast<T&>(child).setRESELLER1Entity(parent);
                else
                    static_cast<T&>(child).setRESELLER1(parent);
            },
            [](ZYRGeneratedEntityRBS& child) { return static_cast<T&>(child).RESELLER1(); },
            [] { return T::findAll(); },
            findByNumber,
            [list](Reseller& parent) { return (parent.*list)(); },
            [setSecond](ZYRGeneratedEntityRBS& child) { (static_cast<T&>(child).*setSecond)(u"N1"); }};
}

std::vector<Kind> kinds() {
    return {
        kind<Logistic>("logistic data", u"kolva_1_0_reseller_logistic_data", u"e", &Logistic::RESLLER_NUM,
                       &Logistic::setRESLLER_REL, &Logistic::findByRESLLER_NUM, &Reseller::RESELLERLOGISTICDATAs),
        kind<Address>("address", u"kolva_1_0_reseller_address", u"s", &Address::BP_NUMBER, &Address::setADDRNUMBER,
                      &Address::findByBP_NUMBER, &Reseller::RESELLERADDRESSs),
        kind<Store>("store address", u"kolva_1_0_reseller_store_address", u"q", &Store::RESLLER_NUM,
                    &Store::setADDRNUMBER, &Store::findByRESLLER_NUM, &Reseller::RESELLERSTOREADDRESSs),
        kind<Comment>("comment", u"kolva_1_0_reseller_comments", u"d", &Comment::BP_NUMBER, &Comment::setIND,
                      &Comment::findBy_BP_NUMBER, &Reseller::RESELLERCOMMENTSs),
        kind<Manager>("manager", u"kolva_1_0_reseller_manager_data", u"f", &Manager::RESELLER_NUM,
                      &Manager::setGC_USERID, &Manager::findByRESELLER_NUM, &Reseller::RESELLERMANAGERDATAs),
        kind<Presales>("presales", u"kolva_1_0_reseller_presales_data", u"h", &Presales::RESLLER_NUM,
                       &Presales::setPRESALES_NUM, &Presales::findByRESLLER_NUM, &Reseller::RESELLERPRESALESDATAs),
    };
}

class KolvaResellerChildrenTest : public KolvaFixture {
  protected:
    void reseller(int64_t key, const std::u16string& number_) {
        exec(u"insert into kolva_1_0_reseller (\"a\",\"j\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") "
             u"values ('" + number_ + u"'," + number(key) + u",0,'N',0,0,0,0)");
    }
    // A downloaded child row: its number in column a, a second business text in b, under the reseller `parent`
    // (pending 1 as a pending update; `changed` leaves an original-state copy beside it).
    void child(const std::u16string& table, const std::u16string& keyColumn, int64_t key, int64_t parent,
               const std::u16string& number_, const std::u16string& b, bool pending = false, bool changed = false,
               const std::u16string& extraColumn = u"", const std::u16string& extra = u"") {
        const std::u16string columns = u" (\"a\",\"b\",\"RESELLER1FK\",\"" + keyColumn +
                                       u"\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\"" +
                                       (extraColumn.empty() ? u"" : u",\"" + extraColumn + u"\"") + u") ";
        const std::u16string row = u"values ('" + number_ + u"','" + b + u"'," + number(parent) + u"," +
                                   number(key) + (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0" +
                                   (extraColumn.empty() ? u"" : u",'" + extra + u"'") + u")";
        exec(u"insert into " + table + columns + row);
        if (changed)
            exec(u"insert into " + table + u"_os" + columns + row);
    }
    void comment(int64_t key, int64_t parent, const std::u16string& bp, const std::u16string& ind,
                 const std::u16string& text = u"Texto") {
        child(u"kolva_1_0_reseller_comments", u"d", key, parent, bp, ind, false, false, u"c", text);
    }
    void logistic(int64_t key, int64_t parent, const std::u16string& number_, const std::u16string& related,
                  const std::u16string& type) {
        child(u"kolva_1_0_reseller_logistic_data", u"e", key, parent, number_, related, false, false, u"d", type);
    }
    // Key, pending flag, change and record of the comment rows, in key and pending order.
    std::vector<std::u16string> commentRows() {
        return rows(u"select \"d\", \"c\", \"pending\", \"_pc\", \"cvp_operation_header\" from "
                    u"kolva_1_0_reseller_comments order by \"d\", \"pending\"",
                    5);
    }
    std::shared_ptr<Comment> newComment(const std::shared_ptr<Reseller>& parent, const std::u16string& ind) {
        const auto made = Comment::getInstance();
        made->setBP_NUMBER(u"");
        made->setIND(ind);
        if (parent)
            made->setRESELLER1(parent);
        return made;
    }
};

TEST_F(KolvaResellerChildrenTest, EachChildCopiesTheResellersNumberAndMarksWhatTheRulesSay) {
    reseller(1, u"R1");
    reseller(2, u"R2");
    int64_t key = 100;
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        child(k.table, k.key, ++key, 1, u"R1", u"B");
        const auto row = k.find(key);
        ASSERT_TRUE(row);
        ASSERT_FALSE(row->isDirty());

        // Attached by the reseller's side: its number and key copied, neither the reseller nor the child marked
        // (nothing was held before).
        const auto second = Reseller::find(2);
        k.setParent(*row, second, true);
        EXPECT_EQ(k.copied(*row), u"R2");
        EXPECT_EQ(row->getAttributeNullableLong(row->info().parents.front().fkId)->description(), number(2));
        EXPECT_FALSE(second->isDirty()) << "setRESELLER1Entity leaves the reseller alone";
        EXPECT_FALSE(row->isDirty()) << "the copies are stored without marking the child";
        EXPECT_EQ(k.parent(*row), second);

        // The same reseller again through setRESELLER1: the reseller is marked, the child is not.
        k.setParent(*row, second, false);
        EXPECT_TRUE(second->isDirty()) << "setRESELLER1 marks the reseller";
        EXPECT_FALSE(row->isDirty()) << "the same reseller is no replacement";

        // Another reseller replaces it: the child is marked dirty.
        const auto first = Reseller::find(1);
        k.setParent(*row, first, true);
        EXPECT_EQ(k.copied(*row), u"R1");
        EXPECT_TRUE(row->isDirty()) << "a replaced reseller marks the child";

        // nil clears the link and keeps the number.
        k.setParent(*row, nullptr, false);
        EXPECT_FALSE(row->getAttributeNullableLong(row->info().parents.front().fkId));
        EXPECT_EQ(k.copied(*row), u"R1");
        EXPECT_EQ(k.parent(*row), nullptr);

        // A new child given a reseller by setRESELLER1 takes its number and key.
        const auto made = k.make();
        k.setParent(*made, first, false);
        EXPECT_EQ(k.copied(*made), u"R1");
        EXPECT_EQ(made->getAttributeNullableLong(made->info().parents.front().fkId)->description(), number(1));
        EXPECT_TRUE(first->isDirty());
    }
}

TEST_F(KolvaResellerChildrenTest, TheParentIsLookedUpAgainAndAMissingOneAnswersNilUntilCleared) {
    reseller(1, u"R1");
    int64_t key = 200;
    int64_t absent = 70;
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        child(k.table, k.key, ++key, 1, u"R1", u"B");
        const auto row = k.find(key);
        std::weak_ptr<Reseller> gone;
        {
            const auto held = k.parent(*row);
            ASSERT_TRUE(held);
            EXPECT_EQ(held->RESLLER_NUM(), u"R1");
            gone = held;
        }
        EXPECT_TRUE(gone.expired()) << "the child does not keep its reseller alive";
        ASSERT_TRUE(k.parent(*row)) << "looked up again";

        // A reseller not on the device: nil, and not looked up again until the links are cleared, not even for a
        // new foreign key.
        child(k.table, k.key, ++key, ++absent, u"R7", u"B");
        const auto orphan = k.find(key);
        EXPECT_EQ(k.parent(*orphan), nullptr);
        reseller(absent, u"R7");
        EXPECT_EQ(k.parent(*orphan), nullptr) << "not looked up again";
        orphan->setAttributeNullableLong(orphan->info().parents.front().fkId, platform::box(int64_t{1}));
        EXPECT_EQ(k.parent(*orphan), nullptr) << "a new foreign key alone brings no lookup";
        orphan->clearRelationshipObjects();
        ASSERT_TRUE(k.parent(*orphan));
        EXPECT_EQ(k.parent(*orphan)->RESLLER_NUM(), u"R1");
    }
}

TEST_F(KolvaResellerChildrenTest, FindersKeepPendingRowsAndRowsWithoutCopyAndHideChangedOnes) {
    reseller(1, u"R1");
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        child(k.table, k.key, 1, 1, u"R1", u"B1");                                      // no original-state copy
        child(k.table, k.key, 2, 1, u"R1", u"B2", /*pending=*/true, /*changed=*/true);  // the device's version
        child(k.table, k.key, 3, 1, u"R1", u"B3", /*pending=*/false, /*changed=*/true); // hidden
        EXPECT_EQ(sorted(keysOf(k.findAll())), (std::vector<int64_t>{1, 2}));
        EXPECT_EQ(sorted(keysOf(k.findByNumber(u"R1"))), (std::vector<int64_t>{1, 2}));
        EXPECT_EQ(k.findByNumber(u"R9")->size(), 0);
    }
    // The reseller's seven lists pass through the same filter, each child with the reseller as its parent.
    const auto parent = Reseller::find(1);
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const auto list = k.list(*parent);
        EXPECT_EQ(sorted(keysOf(list)), (std::vector<int64_t>{1, 2}));
        for (int32_t i = 0; i < list->size(); ++i)
            EXPECT_EQ(k.parent(*std::dynamic_pointer_cast<ZYRGeneratedEntityRBS>(list->item(i))), parent);
        EXPECT_EQ(k.list(*parent), list) << "loaded once";
    }
    EXPECT_FALSE(parent->isDirty()) << "the back-references leave the reseller clean";
    EXPECT_EQ(keysOf(parent->RESELLERCOMMENTSs(true, false)), (std::vector<int64_t>{2})) << "pending only";
}

TEST_F(KolvaResellerChildrenTest, TheCommentsRecordTheirTextAndReadItBack) {
    reseller(1, u"R1");
    const auto parent = Reseller::find(1);

    // UPSERT_RESELLER_COMMENT on a new comment: a pending create with its record and the reseller's number.
    const auto made = newComment(parent, u"00");
    made->UPSERT_RESELLER_COMMENT(u"abc");
    EXPECT_EQ(made->BP_NUMBER(), u"R1");
    const std::u16string upsert = record(u"UPSERT_RESELLER_COMMENT", u"abc");
    EXPECT_EQ(commentRows(), (std::vector<std::u16string>{number(made->surrogateKey()) + u",(null),1,C," + upsert}));
    EXPECT_EQ(made->UPSERT_RESELLER_COMMENTIM_TEXT(), u"abc");
    EXPECT_EQ(made->UPDATE_RESELLER_COMMENTIM_TEXT(), std::nullopt);
    EXPECT_EQ(made->getLastOperation(), u"UPSERT_RESELLER_COMMENT");
    const auto back = Comment::find(made->surrogateKey());
    EXPECT_EQ(back->UPSERT_RESELLER_COMMENTIM_TEXT(), u"abc") << "read back from the row";
    EXPECT_EQ(back->getLastOperation(), u"UPSERT_RESELLER_COMMENT");

    // UPDATE_RESELLER_COMMENT on a downloaded comment: the pending update beside the downloaded row.
    comment(11, 1, u"R1", u"01", u"Antes");
    const auto stored = Comment::find(11);
    stored->setTEXT(u"Nueva nota");
    stored->UPDATE_RESELLER_COMMENT(u"Nueva nota");
    EXPECT_EQ(rows(u"select \"c\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_reseller_comments where \"d\" = 11 "
                   u"and \"pending\" = 1",
                   3),
              (std::vector<std::u16string>{u"Nueva nota,U," + record(u"UPDATE_RESELLER_COMMENT", u"Nueva nota")}));
    EXPECT_EQ(Comment::find(11)->UPDATE_RESELLER_COMMENTIM_TEXT(), u"Nueva nota");
    EXPECT_EQ(Comment::find(11)->UPSERT_RESELLER_COMMENTIM_TEXT(), std::nullopt) << "another operation's record";

    // The getters answer nil for a missing, an unreadable and a foreign record.
    comment(12, 1, u"R1", u"02");
    struct Held {
        const char* name;
        const char16_t* text;  // nullptr: no record
    };
    for (const Held& h : {Held{"missing", nullptr}, Held{"unreadable", u"{\"cvp_name\":"},
                          Held{"foreign", u"{\"cvp_name\":\"OTRA\",\"cvp_params\":{\"IM_TEXT\":\"x\"}}"},
                          Held{"without the text", u"{\"cvp_name\":\"UPSERT_RESELLER_COMMENT\",\"cvp_params\":{}}"}}) {
        exec(u"update kolva_1_0_reseller_comments set \"cvp_operation_header\" = " +
             (h.text ? u"'" + std::u16string(h.text) + u"'" : std::u16string(u"null")) + u" where \"d\" = 12");
        const auto read = Comment::find(12);
        EXPECT_EQ(read->UPSERT_RESELLER_COMMENTIM_TEXT(), std::nullopt) << h.name;
        EXPECT_EQ(read->UPDATE_RESELLER_COMMENTIM_TEXT(), std::nullopt) << h.name;
    }
}

TEST_F(KolvaResellerChildrenTest, TheCommentDeletionIsTheDefaultDeleteAndTheOtherOperationsKeepTheirRules) {
    reseller(1, u"R1");
    const auto parent = Reseller::find(1);

    // On a downloaded comment: a pending delete without record, not a create over the stored row.
    comment(11, 1, u"R1", u"00");
    const auto stored = Comment::find(11);
    EXPECT_EQ(errorCodeOf([&] { stored->DELETE_RESELLER_COMMENT_FROM_CDB(); }), 0);
    EXPECT_EQ(rows(u"select \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_reseller_comments where "
                   u"\"d\" = 11 order by \"pending\"",
                   3),
              (std::vector<std::u16string>{u"0,N,(null)", u"1,D,(null)"}));
    EXPECT_EQ(stored->getLastOperation(), u"delete");
    const auto once = commentRows();
    stored->DELETE_RESELLER_COMMENT_FROM_CDB();
    EXPECT_EQ(commentRows(), once) << "a second deletion queues nothing more";

    // An unsubmitted create is withdrawn; a never-stored comment is only flagged.
    const auto made = newComment(parent, u"01");
    made->UPSERT_RESELLER_COMMENT(u"Nuevo");
    made->DELETE_RESELLER_COMMENT_FROM_CDB();
    EXPECT_EQ(commentRows(), once) << "the create and its record are gone";
    const auto never = newComment(parent, u"02");
    never->DELETE_RESELLER_COMMENT_FROM_CDB();
    EXPECT_TRUE(never->isDeleted());
    EXPECT_EQ(commentRows(), once);

    // A failed named operation leaves neither row nor record: an update of a never-stored comment, an upsert of a
    // stored one.
    const auto unsaved = newComment(parent, u"03");
    EXPECT_EQ(errorCodeOf([&] { unsaved->UPDATE_RESELLER_COMMENT(u"x"); }), 21020);
    comment(12, 1, u"R1", u"04");
    EXPECT_EQ(errorCodeOf([&] { Comment::find(12)->UPSERT_RESELLER_COMMENT(u"y"); }), 3214);
    EXPECT_EQ(rows(u"select count(*) from kolva_1_0_reseller_comments where \"pending\" = 1 and \"d\" <> 11", 1),
              (std::vector<std::u16string>{u"0"}));

    // Plain update is refused; plain create is the base's (no record); plain delete is the default delete.
    const auto downloaded = Comment::find(12);
    downloaded->setTEXT(u"z");
    expectRefused([&] { downloaded->update(); }, "a comment's plain update");
    const auto plain = newComment(parent, u"05");
    plain->create();
    EXPECT_EQ(plain->getLastOperation(), u"create");
    EXPECT_EQ(rows(u"select \"_pc\", \"cvp_operation_header\" from kolva_1_0_reseller_comments where \"d\" = " +
                       number(plain->surrogateKey()),
                   2),
              (std::vector<std::u16string>{u"C,(null)"}));
    downloaded->delete_();
    EXPECT_EQ(Comment::find(12)->pendingChange(), u'D');
    EXPECT_EQ(Comment::find(12)->getLastOperation(), u"delete");
}

TEST_F(KolvaResellerChildrenTest, TheCommentSingleFinderAndTheOrderedList) {
    reseller(1, u"R1");
    EXPECT_EQ(Comment::findByPrimaryKey(u"R1", u"00"), nullptr) << "no match";
    comment(11, 1, u"R1", u"01");
    comment(12, 1, u"R1", u"00");
    comment(13, 1, u"R2", u"00");
    const auto one = Comment::findByPrimaryKey(u"R1", u"00");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->surrogateKey(), 12);
    EXPECT_EQ(Comment::findByPrimaryKey(u"00", u"R1"), nullptr) << "number first, then index";
    comment(14, 1, u"R1", u"00");
    const auto first = Comment::findByPrimaryKey(u"R1", u"00");
    ASSERT_TRUE(first) << "two matches: the index is not unique";
    EXPECT_TRUE(first->surrogateKey() == 12 || first->surrogateKey() == 14);
    std::vector<std::u16string> order;
    const auto listed = Comment::findBy_BP_NUMBER(u"R1");
    for (int32_t i = 0; i < listed->size(); ++i)
        order.push_back(std::dynamic_pointer_cast<Comment>(listed->item(i))->IND());
    EXPECT_EQ(order, (std::vector<std::u16string>{u"00", u"00", u"01"})) << "ordered by IND";
}

TEST_F(KolvaResellerChildrenTest, LogisticDataByNumberAndTypeAndItsBaseOperations) {
    reseller(1, u"R1");
    logistic(1, 1, u"R1", u"S1", u"ZDISSC");
    logistic(2, 1, u"R1", u"S2", u"ZDISSC");
    logistic(3, 1, u"R1", u"D1", u"ZDISSD");
    logistic(4, 1, u"R2", u"S3", u"ZDISSC");
    EXPECT_EQ(sorted(keysOf(Logistic::findByResellerNumAndType(u"R1", u"ZDISSC"))),
              (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(keysOf(Logistic::findByResellerNumAndType(u"R1", u"ZDISSD")), (std::vector<int64_t>{3}));
    EXPECT_EQ(Logistic::findByResellerNumAndType(u"ZDISSC", u"R1")->size(), 0) << "number first, then type";
    EXPECT_EQ(Logistic::findByResellerNumAndType(u"R3", u"ZDISSC")->size(), 0);
    EXPECT_EQ(Logistic::findByResellerNumAndType(u"R1", u"ZDISS")->size(), 0) << "plain equality";

    // Without operations of its own the row has the base's create, update and delete, and its last operation is
    // its pending change: no record is written or read.
    const auto changes = [&](int64_t key) {
        return rows(u"select \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_reseller_logistic_data "
                    u"where \"e\" = " + number(key) + u" order by \"pending\"",
                    3);
    };
    EXPECT_EQ(Logistic::find(1)->getLastOperation(), u"");
    const auto made = Logistic::getInstance();
    made->setRESLLER_REL(u"S9");
    made->setRESELLER1(Reseller::find(1));
    made->create();
    EXPECT_EQ(changes(made->surrogateKey()), (std::vector<std::u16string>{u"1,C,(null)"}));
    EXPECT_EQ(made->getLastOperation(), u"create");
    const auto updated = Logistic::find(2);
    updated->setNAME(u"Subdistribuidor");
    updated->update();
    EXPECT_EQ(changes(2), (std::vector<std::u16string>{u"0,N,(null)", u"1,U,(null)"}));
    EXPECT_EQ(updated->getLastOperation(), u"update");
    const auto deleted = Logistic::find(3);
    deleted->delete_();
    EXPECT_EQ(changes(3), (std::vector<std::u16string>{u"0,N,(null)", u"1,D,(null)"}));
    EXPECT_EQ(deleted->getLastOperation(), u"delete");
    // A record someone else left in the row is not read; the states 'N' and 'P' name no operation.
    exec(u"update kolva_1_0_reseller_logistic_data set \"cvp_operation_header\" = "
         u"'{\"cvp_name\":\"OTRA\",\"cvp_params\":{}}' where \"e\" = 2 and \"pending\" = 1");
    EXPECT_EQ(Logistic::find(2)->getLastOperation(), u"update");
    exec(u"update kolva_1_0_reseller_logistic_data set \"_pc\" = 'P' where \"e\" = 4");
    EXPECT_EQ(Logistic::find(4)->getLastOperation(), u"");
}

TEST_F(KolvaResellerChildrenTest, AResellerWithOneChildOfEachKindReadsBackAfterReopeningAndThroughJson) {
    reseller(1, u"R1");
    const auto parent = Reseller::find(1);
    // One child of each base kind made on the device, the comments upserted, updated and deleted.
    for (const Kind& k : kinds()) {
        if (k.name == std::string("comment"))
            continue;
        const auto made = k.make();
        made->setAttributeString(made->info().parents.front().copies.front().attributeId, u"");
        k.fill(*made);
        k.setParent(*made, parent, false);
        made->create();
    }
    const auto upserted = newComment(parent, u"00");
    upserted->UPSERT_RESELLER_COMMENT(u"Reparto martes");
    comment(21, 1, u"R1", u"01", u"Antes");
    const auto updated = Comment::find(21);
    updated->UPDATE_RESELLER_COMMENT(u"Después");
    comment(22, 1, u"R1", u"02");
    Comment::find(22)->DELETE_RESELLER_COMMENT_FROM_CDB();
    parent->UPDATE_RESELLER();

    struct Answer {
        std::vector<int64_t> keys;
        std::vector<std::u16string> operations;
    };
    const auto answers = [&](Reseller& r) {
        std::vector<Answer> out;
        for (const Kind& k : kinds()) {
            Answer a;
            const auto list = k.list(r);
            for (int32_t i = 0; i < list->size(); ++i) {
                const auto each = std::dynamic_pointer_cast<ZYRGeneratedEntityRBS>(list->item(i));
                a.keys.push_back(keyOf(*each));
                a.operations.push_back(each->getLastOperation() + u":" + k.copied(*each));
            }
            a.keys = sorted(a.keys);
            a.operations = sorted(a.operations);
            out.push_back(a);
        }
        return out;
    };
    const auto before = answers(*parent);
    const auto rowsBefore = commentRows();
    const int32_t pendingBefore = Comment::getPendingObjects()->size();
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(before[3].operations, (std::vector<std::u16string>{u"UPDATE_RESELLER_COMMENT:R1",
                                                                 u"UPSERT_RESELLER_COMMENT:R1", u"delete:R1"}));
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(before[i].operations, (std::vector<std::u16string>{u"create:R1"})) << i;
        }
    }
    EXPECT_EQ(pendingBefore, 3);

    const auto reopened = family::reopenFile(*db_);

    EXPECT_EQ(commentRows(), rowsBefore);
    EXPECT_EQ(Comment::getPendingObjects()->size(), pendingBefore);
    const auto back = Reseller::find(1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getLastOperation(), u"update");
    const auto after = answers(*back);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].keys, before[i].keys) << i;
        EXPECT_EQ(after[i].operations, before[i].operations) << i;
    }
    EXPECT_EQ(Comment::find(upserted->surrogateKey())->UPSERT_RESELLER_COMMENTIM_TEXT(), u"Reparto martes");
    EXPECT_EQ(Comment::find(21)->UPDATE_RESELLER_COMMENTIM_TEXT(), u"Después");

    // The JSON lists carry the stored values back.
    const auto comments = back->RESELLERCOMMENTSs();
    const auto copies = Comment::fromJSONList(Comment::toJSONList(comments));
    ASSERT_EQ(copies->size(), comments->size());
    for (int32_t i = 0; i < copies->size(); ++i) {
        const auto copy = std::dynamic_pointer_cast<Comment>(copies->item(i));
        const auto original = std::dynamic_pointer_cast<Comment>(comments->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->BP_NUMBER(), original->BP_NUMBER());
        EXPECT_EQ(copy->IND(), original->IND());
        EXPECT_EQ(copy->TEXT(), original->TEXT());
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
    }
    const auto logistics = Logistic::findAll();
    const auto logisticCopies = Logistic::fromJSONList(Logistic::toJSONList(logistics));
    ASSERT_EQ(logisticCopies->size(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<Logistic>(logisticCopies->item(0))->RESLLER_NUM(), u"R1");
    EXPECT_EQ(std::dynamic_pointer_cast<Logistic>(logisticCopies->item(0))->surrogateKey(),
              std::dynamic_pointer_cast<Logistic>(logistics->item(0))->surrogateKey());
}

}  // namespace
}  // namespace kolva::testing::reseller_children
