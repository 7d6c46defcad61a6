// The generated point of sale on a real package database: the pending filter of its two finders, the default
// create and update without a record, the refused delete and the refused unknown operation kind, the
// synchronisation parameters and subscriptions with their pull-query rows, and a round trip through a reopened
// database and through JSON lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "KolvaFamilyTestSupport.h"
#include "KolvaTestPackage.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/OtherDataVoq.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PointsOfSale.h"
#include "platform/core/Exception.h"

namespace kolva::testing::pos_behaviour {
namespace {

using Pdv = ZYR_KOLVAPDV;
using Parameters = ZYR_KOLVAPDVSynchronizationParameters;

// Turns a key or an error code into UTF-16 text, so that it can be joined to the u"" literals of
// SQL statements and expected results.
std::u16string number(int64_t value) {
    return platform::NumberBox::fromInt64(value)->description();
}

// Collects the surrogate keys of a finder's result and sorts them, so an expectation names which
// rows came back and not their order. A null list gives an empty vector. Each item must be a Pdv,
// because the cast result is used without a check.
std::vector<int64_t> keys(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<int64_t> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<Pdv>(list->item(i))->surrogateKey());
    std::sort(out.begin(), out.end());
    return out;
}

// The name of the exception the operation raises; "(none)" when it returns.
std::u16string failureOf(const std::function<void()>& operation) {
    // The persistence handler stands first so that such an error reports its code, as in
    // "persistence 3214"; another platform exception reports only its name. An exception of any
    // other type leaves this function and fails the test.
    try {
        operation();
    } catch (const ZYRPersistenceException& error) {
        return u"persistence " + number(error.errorCode());
    } catch (const platform::Exception& error) {
        return error.name();
    }
    return u"(none)";
}

// Seeds rows with plain SQL, past the object layer, and reads the tables back as text, so the
// tests compare what is really stored with what the objects report.
class KolvaPointOfSaleTest : public KolvaFixture {
  protected:
    // The base set-up has to run first, since db_ is used here. The delegate is given the same
    // object the test holds, so a later change of userId shows in the defaults without being
    // handed over again.
    void SetUp() override {
        KolvaFixture::SetUp();
        personalisation_->userId = u"ALICE";
        db_->delegate()->setPersonalizationParameters(personalisation_);
    }
    // A downloaded row (pending 1 as a pending update; `changed` leaves an original-state copy beside it).
    void pdv(int64_t key, const std::u16string& number, bool pending = false, bool changed = false) {
        // The twelve columns pair one to one with the values below. pdv(3, u"P3", true, true)
        // yields 'P3','ALICE','GC01','Ana','Ruiz',3,1,'U',0,0,0,0. Columns left out, such as "f",
        // stay NULL, which the update test relies on.
        const std::u16string columns =
            u" (\"a\",\"b\",\"c\",\"d\",\"e\",\"i\",\"pending\",\"_pc\",\"_rp\",\"_rf\",\"_rc\",\"_ds\") ";
        // The parameter `number` hides the helper of the same name, hence the qualified call. The
        // text goes into the statement unescaped, so a number passed here must not hold a single
        // quote.
        const std::u16string row = u"values ('" + number + u"','ALICE','GC01','Ana','Ruiz'," +
                                   kolva::testing::pos_behaviour::number(key) +
                                   (pending ? u",1,'U'" : u",0,'N'") + u",0,0,0,0)";
        // With `changed`, both tables receive the identical row, the pending value included; only
        // the presence of the copy matters to the finders.
        exec(u"insert into kolva_1_0_pdv" + columns + row);
        if (changed)
            exec(u"insert into kolva_1_0_pdv_os" + columns + row);
    }
    // Gives each row as its columns joined by commas, NULL shown as "(null)". Ordering by key and
    // then by pending puts a downloaded state before the pending update that shares its key.
    std::vector<std::u16string> pdvRows() {
        return rows(u"select \"a\", \"i\", \"pending\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv "
                    u"order by \"i\", \"pending\"",
                    5);
    }
    // Ordered by id, so the expectations list the rows in the order in which they were added.
    std::vector<std::u16string> pullRows() {
        return rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_pdv_pull_pq order by \"id\"", 2);
    }
    // One line per user: the user, the value, and 1 when the value is user-defined, as in
    // "alice,ALICE,1".
    std::vector<std::u16string> parameterRows() {
        return rows(u"select \"user_sp\", \"SyncpUserid\", \"SyncpUseridUserDefined\" from co_kolva_1_0_pdvsp "
                    u"order by \"user_sp\"",
                    3);
    }

    // Google Test builds a new fixture for each test, so a user changed or reset in one test does
    // not reach the next.
    std::shared_ptr<FixedPersonalisation> personalisation_ = std::make_shared<FixedPersonalisation>();
};

// The finders show a row if it is pending or has no original-state copy. Of the five rows below,
// key 2 is clean with a copy and drops out, while key 3 also has a copy but is pending and stays.
TEST_F(KolvaPointOfSaleTest, FindersKeepPendingRowsAndRowsWithoutOriginalStateAndTakeTheFirstOfTwo) {
    EXPECT_EQ(Pdv::findAll()->size(), 0);
    EXPECT_EQ(Pdv::findByPrimaryKey(u"P1"), nullptr);

    pdv(1, u"P1");
    pdv(2, u"P2", /*pending=*/false, /*changed=*/true);  // hidden by its original state
    pdv(3, u"P3", /*pending=*/true, /*changed=*/true);
    pdv(4, u"P4");
    pdv(5, u"P4");
    EXPECT_EQ(keys(Pdv::findAll()), (std::vector<int64_t>{1, 3, 4, 5}));
    // Only the size of the page is checked, because keys() sorts and the order of the statement is
    // lost.
    EXPECT_EQ(keys(Pdv::findAll(1, 2)).size(), 2u);
    ASSERT_TRUE(Pdv::findByPrimaryKey(u"P1"));
    EXPECT_EQ(Pdv::findByPrimaryKey(u"P1")->GC_FNAME(), u"Ana");
    EXPECT_EQ(Pdv::findByPrimaryKey(u"P2"), nullptr) << "a row hidden by its original state";
    ASSERT_TRUE(Pdv::findByPrimaryKey(u"P3")) << "a pending row";
    EXPECT_TRUE(Pdv::findByPrimaryKey(u"P3")->pending());
    EXPECT_EQ(Pdv::findByPrimaryKey(u"P9"), nullptr);

    // Two rows of one number: the first the statement yields (its condition and order, read for the key only).
    std::u16string statement(Pdv::info().queries[0].text);
    // The text is run directly, without bound parameters, so its placeholder is replaced by the
    // literal. Were there no placeholder, find would return npos and replace would throw
    // std::out_of_range.
    statement.replace(statement.find(u'?'), 1, u"'P4'");
    // Keeps everything from " FROM " on, so the condition and order are the finder's own, and
    // selects the key alone. This needs the first query to be that of findByPrimaryKey and its
    // table alias to be x.
    const auto first = column(u"SELECT x.\"i\"" + statement.substr(statement.find(u" FROM ")));
    // Both rows of P4 must match, or the comparison with the first would prove nothing; the
    // assertion also keeps front() from being called on an empty vector.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(number(Pdv::findByPrimaryKey(u"P4")->surrogateKey()), first.front());
}

TEST_F(KolvaPointOfSaleTest, LoadAndUpdateLeaveNoRecordAndDeleteAndUnknownKindsChangeNothing) {
    const auto made = Pdv::getInstance();
    made->setPDV_KEY(u"P7");
    made->setUSERID(u"ALICE");
    made->LOAD_PDV_GEN_DATA();
    EXPECT_EQ(made->getLastOperation(), u"create");
    EXPECT_EQ(made->surrogateKey(), 1001) << "the package's key generator gives the key";
    // Number, key, pending flag, change kind and operation header: a pending create whose header
    // stays NULL because a default create writes no record.
    EXPECT_EQ(pdvRows(), (std::vector<std::u16string>{u"P7,1001,1,C,(null)"}));

    pdv(1, u"P1");
    const auto downloaded = Pdv::findByPrimaryKey(u"P1");
    // A create is refused for a row that already exists. The object stays usable after that, as
    // the update that follows shows.
    EXPECT_EQ(failureOf([&] { downloaded->LOAD_PDV_GEN_DATA(); }), u"persistence 3214");
    downloaded->setGA_USERID(u"GA02");
    downloaded->UPDATE_PDV_GEN_DATA();
    EXPECT_EQ(downloaded->getLastOperation(), u"update");
    EXPECT_EQ(rows(u"select \"f\", \"_pc\", \"cvp_operation_header\" from kolva_1_0_pdv where \"i\" = 1 "
                   u"order by \"pending\"",
                   3),
              (std::vector<std::u16string>{u"(null),N,(null)", u"GA02,U,(null)"}))
        << "the downloaded state beside the pending update, neither with a record";

    // A point of sale is never deleted on the device; an operation kind that is no change writes nothing.
    pdv(2, u"P2");
    const auto clean = Pdv::find(2);
    // The snapshots are taken after the last seeding and before the first refused call, so any
    // difference later comes from the refused calls alone.
    const auto before = pdvRows();
    const auto originals = rows(u"select \"a\", \"i\" from kolva_1_0_pdv_os order by \"i\"", 2);
    // The three objects cover the states a row can be in here: pending create, pending update and
    // clean. The refusal must not depend on the state.
    for (const auto& object : {made, downloaded, clean}) {
        EXPECT_EQ(failureOf([&] { object->delete_(); }), u"InvalidArgumentException");
        EXPECT_FALSE(object->isDeleted());
        // Neither 3 nor -1 stands for a change, and the exception must come before anything is
        // written; the comparisons after the loop confirm it.
        for (const int32_t kind : {3, -1}) {
            EXPECT_EQ(failureOf([&] {
                          object->invokeOperationWithParametersWithOp(u"PDV_NOTHING", ZYRJsonObject::getInstance(),
                                                                      kind);
                      }),
                      u"InvalidArgumentException")
                << kind;
        }
    }
    EXPECT_EQ(pdvRows(), before);
    EXPECT_EQ(rows(u"select \"a\", \"i\" from kolva_1_0_pdv_os order by \"i\"", 2), originals);
    // The object in memory must be untouched as well, not only its row.
    EXPECT_FALSE(clean->pending());
}

TEST_F(KolvaPointOfSaleTest, ParametersTakeTheUserKeyAndSavingTwiceKeepsOnePullRowWithTheUser) {
    const auto fresh = Parameters::getInstance();
    EXPECT_EQ(fresh->SyncpUserid(), u"ALICE");
    EXPECT_FALSE(fresh->SyncpUseridUserDefined());
    // With no user key the default is null, and taking a default marks the parameters neither as
    // user-defined nor as dirty.
    personalisation_->userId.reset();
    const auto none = Parameters::getInstance();
    EXPECT_EQ(none->SyncpUserid(), std::nullopt);
    EXPECT_FALSE(none->SyncpUseridUserDefined());
    EXPECT_FALSE(none->isDirty());
    personalisation_->userId = u"ALICE";

    // Setting the value it holds makes it user-defined, once.
    const auto parameters = Pdv::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->SyncpUserid(), u"ALICE");
    // Clears the flag so that the next check sees only the effect of the setter. The value stays
    // ALICE, so what makes the object dirty is the user-defined flag turning true.
    parameters->setIsDirty(false);
    parameters->setSyncpUserid(parameters->SyncpUserid());
    EXPECT_TRUE(parameters->SyncpUseridUserDefined());
    EXPECT_TRUE(parameters->isDirty());
    parameters->setIsDirty(false);
    parameters->setSyncpUserid(parameters->SyncpUserid());
    EXPECT_FALSE(parameters->isDirty()) << "the second time changes nothing";

    // Three saves through two objects: the second object is fetched after the first save and must
    // lead to the same row. The lower-case "alice" is the synchronisation user, the upper-case
    // ALICE the parameter value.
    parameters->save();
    Pdv::getSynchronizationParameters()->save();
    parameters->save();
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE"})) << "one row, carrying the user";
    EXPECT_EQ(parameterRows(), (std::vector<std::u16string>{u"alice,ALICE,1"}));
    EXPECT_EQ(Parameters::find(u"alice")->SyncpUserid(), u"ALICE");
    // A subscription to no value finds its row again as well.
    parameters->setSyncpUserid(std::nullopt);
    // In SQL a comparison with NULL is never true, so a plain equality would miss the stored row
    // and the second save would add another. The row for ALICE stays: a new value adds a row and
    // does not replace the old one.
    parameters->save();
    parameters->save();
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE", u"alice,(null)"}));
    parameters->setSyncpUserid(u"ALICE");
    parameters->save();
    // Going back to ALICE finds the first row again, so the count stays at two.
    EXPECT_EQ(pullRows().size(), 2u);

    // The companions of the other roots write their own tables.
    const auto other = ZYR_KOLVAOTHER_DATA_VOQSynchronizationParameters::getInstance();
    other->setSyncpUserid(u"VOQ");
    other->save();
    other->save();
    EXPECT_EQ(rows(u"select \"username\", \"SyncpUseridParam\" from kolva_1_0_other_data_voq_pull_pq", 2),
              (std::vector<std::u16string>{u"alice,VOQ"}));
    EXPECT_EQ(rows(u"select \"user_sp\", \"SyncpUserid\" from co_kolva_1_0_other_data_voqsp", 2),
              (std::vector<std::u16string>{u"alice,VOQ"}));
    // Saving the other root's parameters has left the point of sale's own pull rows as they were.
    EXPECT_EQ(pullRows().size(), 2u);
}

TEST_F(KolvaPointOfSaleTest, SubscriptionsAddOneRowPerValueAndFindSubTellsNullFromEmpty) {
    const auto alice = ZYR_KOLVAPDVSubscription::getInstance();
    EXPECT_EQ(alice->SyncpUserid(), u"ALICE") << "unset: the personalisation key";
    personalisation_->userId = u"OTRO";
    EXPECT_EQ(alice->SyncpUserid(), u"OTRO") << "read anew on every call";
    // From here the value is fixed and no longer follows the personalisation, which now says OTRO;
    // the stored row therefore carries ALICE.
    alice->setSyncpUserid(u"ALICE");
    Pdv::addSubscription(alice);
    Pdv::addSubscription(alice);
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE"}));

    const auto null = ZYR_KOLVAPDVSubscription::getInstance();
    null->setSyncpUserid(std::nullopt);
    const auto empty = ZYR_KOLVAPDVSubscription::getInstance();
    empty->setSyncpUserid(u"");
    // The second pass must find both rows again, so four calls leave two rows. Null and empty
    // remain separate: "alice,(null)" against "alice,".
    for (int i = 0; i < 2; ++i) {
        Pdv::addSubscription(null);
        Pdv::addSubscription(empty);
    }
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE", u"alice,(null)", u"alice,"}));
    const auto byNull = ZYR_KOLVAPDV_pull_pq::findSub(u"alice", std::nullopt);
    const auto byEmpty = ZYR_KOLVAPDV_pull_pq::findSub(u"alice", u"");
    ASSERT_TRUE(byNull);
    ASSERT_TRUE(byEmpty);
    EXPECT_EQ(byNull->SyncpUseridParam(), std::nullopt);
    EXPECT_EQ(byEmpty->SyncpUseridParam(), u"");
    EXPECT_NE(byNull->id_(), byEmpty->id_());
    EXPECT_EQ(ZYR_KOLVAPDV_pull_pq::findSub(std::nullopt, u"ALICE"), nullptr) << "no user matches no row";

    const auto subscriptions = Pdv::getSubscriptions();
    ASSERT_EQ(subscriptions->size(), 3);
    // The second removal finds no row and must pass quietly. The row with the null value has to
    // survive, as an empty text must not match it.
    Pdv::removeSubscription(empty);
    Pdv::removeSubscription(empty);
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,ALICE", u"alice,(null)"}));

    // The pull queries of the roots of other families take the same texts on their own tables.
    const auto head = ZYR_KOLVAPDV_HEAD_EXT_pull_pq::getInstance();
    // A new pull-query row takes its default from the personalisation as it is now, hence OTRO.
    EXPECT_EQ(head->SyncpUseridParam(), u"OTRO");
    head->setUsername(u"alice");
    head->setSyncpUseridParam(u"");
    head->save();
    ASSERT_TRUE(ZYR_KOLVAPDV_HEAD_EXT_pull_pq::findSub(u"alice", u""));
    // The only row holds an empty text, so a search for null must not return it.
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_EXT_pull_pq::findSub(u"alice", std::nullopt), nullptr);
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_EXT_pull_pq::findAll()->size(), 1);
    EXPECT_EQ(ZYR_KOLVAPDV_pull_pq::findAll()->size(), 2);
}

TEST_F(KolvaPointOfSaleTest, PointsOfSaleAndParametersReadBackAfterReopeningAndThroughJson) {
    const auto made = Pdv::getInstance();
    made->setPDV_KEY(u"P7");
    made->setUSERID(u"ALICE");
    // Accented letters and double quotes, to be carried unchanged through the database file and
    // through JSON.
    made->setGC_FNAME(u"Señora \"Peña\"");
    made->LOAD_PDV_GEN_DATA();
    made->setGA_LNAME(u"Gil");
    // A further update of a row not yet uploaded keeps it a create, as the last operation read
    // after reopening shows.
    made->update();
    pdv(1, u"P1");
    const auto downloaded = Pdv::findByPrimaryKey(u"P1");
    downloaded->setGC_LNAME(u"Ortega");
    downloaded->UPDATE_PDV_GEN_DATA();
    pdv(2, u"P2");

    const auto alice = Pdv::getSynchronizationParameters();
    alice->setSyncpUserid(u"ALICE");
    alice->save();
    // Parameters are stored per synchronisation user. Switching the user before the new instance
    // is made gives bob a row of his own and leaves that of alice alone.
    db_->getSynchronizationProfile()->setUser(u"bob");
    const auto bob = Parameters::getInstance();
    bob->setSyncpUserid(u"BOB");
    bob->save();
    EXPECT_EQ(parameterRows(), (std::vector<std::u16string>{u"alice,ALICE,1", u"bob,BOB,1"}));
    // Taken before the reopening, to be compared with what the new database object reads from the
    // file.
    const auto pulls = pullRows();
    const auto before = pdvRows();

    // The same file through a new package database object.
    db_ = family::reopenFile(*db_);
    EXPECT_EQ(pdvRows(), before);
    EXPECT_EQ(pullRows(), pulls);
    EXPECT_EQ(parameterRows(), (std::vector<std::u16string>{u"alice,ALICE,1", u"bob,BOB,1"}));
    // P1 now has a pending update beside its downloaded state, yet its key 1 appears once.
    EXPECT_EQ(keys(Pdv::findAll()), (std::vector<int64_t>{1, 2, 1001}));
    const auto back = Pdv::findByPrimaryKey(u"P7");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GC_FNAME(), u"Señora \"Peña\"");
    EXPECT_EQ(back->GA_LNAME(), u"Gil");
    EXPECT_EQ(back->getLastOperation(), u"create");
    EXPECT_TRUE(back->pending());
    EXPECT_EQ(Pdv::findByPrimaryKey(u"P1")->getLastOperation(), u"update");
    EXPECT_EQ(Pdv::findByPrimaryKey(u"P1")->GC_LNAME(), u"Ortega");
    EXPECT_FALSE(Pdv::findByPrimaryKey(u"P2")->pending());
    EXPECT_EQ(Parameters::find(u"bob")->SyncpUserid(), u"BOB");
    EXPECT_TRUE(Parameters::find(u"bob")->SyncpUseridUserDefined());

    // JSON lists of points of sale.
    const auto all = Pdv::findAll();
    const auto json = Pdv::toJSONList(all);
    // The loop below indexes three items in both lists, so a wrong size has to stop the test here.
    ASSERT_EQ(json->size(), 3);
    const auto copies = Pdv::fromJSONList(json);
    ASSERT_EQ(copies->size(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const auto original = std::dynamic_pointer_cast<Pdv>(all->item(i));
        const auto copy = std::dynamic_pointer_cast<Pdv>(copies->item(i));
        EXPECT_EQ(copy->surrogateKey(), original->surrogateKey());
        EXPECT_EQ(copy->PDV_KEY(), original->PDV_KEY());
        EXPECT_EQ(copy->USERID(), original->USERID());
        EXPECT_EQ(copy->GC_FNAME(), original->GC_FNAME());
        EXPECT_EQ(copy->GC_LNAME(), original->GC_LNAME());
        EXPECT_EQ(copy->GA_LNAME(), original->GA_LNAME());
        EXPECT_EQ(copy->pendingChange(), original->pendingChange());
        EXPECT_EQ(copy->pending(), original->pending());
    }

    // JSON lists of subscription structures: an unset one writes its default, a null one stays set.
    personalisation_->userId = u"ALICE";
    // Reopening has replaced db_, so the personalisation is given to the delegate of the new
    // object.
    db_->delegate()->setPersonalizationParameters(personalisation_);
    auto structures = ZYRObjectList::getInstance();
    structures->add(ZYR_KOLVAPDVSubscription::getInstance());
    const auto null = ZYR_KOLVAPDVSubscription::getInstance();
    null->setSyncpUserid(std::nullopt);
    structures->add(null);
    const auto set = ZYR_KOLVAPDVSubscription::getInstance();
    set->setSyncpUserid(u"BOB");
    structures->add(set);
    const auto written = ZYR_KOLVAPDVSubscription::toJSONList(structures);
    ASSERT_EQ(written->size(), 3);
    EXPECT_EQ(written->getObject(0)->getNullableString(u"SyncpUserid"), u"ALICE");
    // The key must be present although its value is null; that is how a value set to null differs
    // from one never set.
    EXPECT_TRUE(written->getObject(1)->containsKey(u"SyncpUserid"));
    EXPECT_EQ(written->getObject(1)->getNullableString(u"SyncpUserid"), std::nullopt);
    EXPECT_FALSE(written->getObject(2)->containsKey(u"?")) << "a structure writes no entity name";
    const auto read = ZYR_KOLVAPDVSubscription::fromJSONList(written);
    ASSERT_EQ(read->size(), 3);
    // Changing the user after reading exposes a structure that is still unset: it would answer
    // OTRO. The first one answers ALICE, the default fixed when the list was written.
    personalisation_->userId = u"OTRO";
    const std::vector<std::optional<std::u16string>> expected = {u"ALICE", std::nullopt, u"BOB"};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::dynamic_pointer_cast<ZYR_KOLVAPDVSubscription>(read->item(i))->SyncpUserid(), expected[i])
            << "every read structure is set: " << i;
    // An empty list gives an empty array, while a null array gives a null list and not an empty
    // one.
    EXPECT_EQ(ZYR_KOLVAPDVSubscription::toJSONList(ZYRObjectList::getInstance())->size(), 0);
    EXPECT_EQ(ZYR_KOLVAPDVSubscription::fromJSONList(nullptr), nullptr);
}

}  // namespace
}  // namespace kolva::testing::pos_behaviour
