// Replicated entities on the test package's database file: the rows of a key in the entity's table and in its
// original-state table through every change, the three entity states, and replay results applied from completed
// operation-replay rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/zyr_qk_db_DatabaseManagerImpl.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "objectlayer/persistence/ZYREntityDelegate.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRReadWriteLock.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"
#include "PersistenceTestSupport.h"
#include "ReplicatedTestSupport.h"

namespace objectlayer {
namespace replicated_test {

using testpkg::ReplicatedTestEntity;
using testpkg::TestPackageDB;
using Entity = std::shared_ptr<ZYRAbstractEntityRBS>;

// Records what each replay callback saw of the stored rows at the moment it was called.
class RecordingHandler final : public ZYRDefaultCallbackHandler {
  public:
    // Both outcomes go into one list, which keeps their order relative to each other.
    void onReplaySuccess(const platform::ObjectPtr& entity) override { record(u"success", entity); }
    void onReplayFailure(const platform::ObjectPtr& entity) override { record(u"failure", entity); }

    std::vector<std::u16string> calls;
    // Run at each call, before it is recorded (it may look at the rows or raise).
    std::function<std::u16string(const platform::ObjectPtr&)> probe;

  private:
    // The text is the outcome, the key and, with a probe, what the probe returned, as in
    // "success:13 0N 1U | 0N". An object that is no local entity shows "?" for its key. The entry
    // is added last, so a call whose probe raises leaves no trace in the list.
    void record(const char16_t* what, const platform::ObjectPtr& entity) {
        const auto object = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(entity);
        std::u16string text = std::u16string(what) + u":" + (object ? object->keyToString() : u"?");
        if (probe)
            text += u" " + probe(entity);
        calls.push_back(text);
    }
};

class ReplicatedEntityTest : public testpkg_fixture::ReplicatedFixture {};

TEST_F(ReplicatedEntityTest, CreateUpdateAndDeleteOfANewObject) {
    const auto a = order(1, u"Ana");
    a->create();
    // How to read a state: the rows of the entity's table stand left of the bar and those of the
    // original-state table right of it. Each row shows its pending column and then its
    // pendingChange letter, so "1C" is a pending created row and "0N" a downloaded one without a
    // change.
    EXPECT_EQ(orderState(1), "1C | 0C") << "the pending row and the original-state copy of a new key";
    EXPECT_TRUE(a->isCreated());
    EXPECT_EQ(a->replayCounter(), 101);
    EXPECT_EQ(a->i_getOriginalState(), nullptr) << "a created object has no original state to show";
    ASSERT_TRUE(a->i_getOriginalStateInternal());
    EXPECT_EQ(a->i_getOriginalStateInternal()->pendingChange(), u'C');

    a->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Ana Maria"));
    a->create();
    EXPECT_EQ(orderState(1), "1C | 0C") << "created twice before a submit: the pending row is rewritten";
    EXPECT_EQ(column(u"select \"customer\" from test_1_0_order where \"id\" = 1"), u"Ana Maria");
    a->update();
    EXPECT_EQ(a->pendingChange(), u'C') << "an unsubmitted created object stays created";
    // Each stored change draws a new replay id: 101 for the first create, 102 for the second and
    // 103 for the update, even though the change stays a create.
    EXPECT_EQ(a->replayCounter(), 103);

    a->delete_();
    EXPECT_EQ(orderState(1), " | ") << "never submitted: nothing is left to replay";
    EXPECT_FALSE(a->pending());
    EXPECT_EQ(delegateOf(u"Order")->getPendingObjects()->size(), 0);

    // These objects exist only in memory. Changing or deleting a key without stored rows raises,
    // with a different code for each operation, and is not silently ignored.
    EXPECT_EQ(errorCodeOf([&] { order(2, u"Bea")->update(); }), 21020);
    EXPECT_EQ(errorCodeOf([&] { order(2, u"Bea")->delete_(); }), 21021);
    expectAllGivenBack();
}

TEST_F(ReplicatedEntityTest, ChangesOfADownloadedObjectKeepItsOriginalState) {
    const std::u16string notes(70000, u'n');
    download(2, u"Bea", notes, std::vector<uint8_t>{1, 2, 3});
    const auto b = find(2);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->pending());
    // A key that already has a download row cannot be created again.
    EXPECT_EQ(errorCodeOf([&] { b->create(); }), 3214);

    b->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Bel"));
    EXPECT_EQ(orderState(2), "0N | ") << "a setter records the original state in memory only";
    b->update();
    EXPECT_EQ(orderState(2), "0N 1U | 0N");
    // The original-state row holds the value from before the change and the pending row the new
    // one, while the download row stays in place beside them.
    EXPECT_EQ(column(u"select \"customer\" from test_1_0_order_os where \"id\" = 2"), u"Bea");
    EXPECT_EQ(column(u"select \"customer\" from test_1_0_order where \"id\" = 2 and \"pending\" = 1"), u"Bel");
    EXPECT_EQ(column(u"select \"notes\" from test_1_0_order where \"id\" = 2 and \"pending\" = 1"), notes)
        << "the large values are copied into the pending row";
    // One photo from the download row and one from the pending row: binary values are carried over
    // like the long text, although only the customer was changed.
    EXPECT_EQ(photos(2), (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {1, 2, 3}}));
    const int64_t first = b->replayCounter();

    b->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Bob"));
    b->update();
    EXPECT_EQ(orderState(2), "0N 1U | 0N");
    EXPECT_EQ(column(u"select \"customer\" from test_1_0_order_os where \"id\" = 2"), u"Bea")
        << "a second unsubmitted update keeps the original state of the first";
    EXPECT_GT(b->replayCounter(), first);

    // Submitted, then changed again: the original state becomes the submitted one.
    submit(b);
    b->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Bruno"));
    b->update();
    // The original state has moved from "Bea" to "Bob", the last value submitted. "Bea" now lives
    // only in the download row, which is where the cancel further down gets it back from.
    EXPECT_EQ(column(u"select \"customer\" from test_1_0_order_os where \"id\" = 2"), u"Bob");

    b->delete_();
    // Unlike the delete of a never submitted object, this one leaves a pending "1D" row, because
    // the deletion itself still has to be replayed. The download row and the original state
    // remain, so it can be cancelled.
    EXPECT_EQ(orderState(2), "0N 1D | 0N");
    EXPECT_EQ(errorCodeOf([&] { b->update(); }), 3212);

    // The same object is used on after the cancel: it must drop its pending and deleted flags as
    // well as its rows.
    b->cancelPending();
    EXPECT_EQ(orderState(2), "0N | ") << "cancel drops the pending and original-state rows";
    EXPECT_FALSE(b->pending());
    EXPECT_FALSE(b->isDeleted());
    EXPECT_EQ(customerOf(b), u"Bea") << "and the object is read again";
    b->cancelPending();
    EXPECT_EQ(orderState(2), "0N | ") << "a second cancel changes nothing";
    expectAllGivenBack();
}

TEST_F(ReplicatedEntityTest, EntityStates) {
    download(3, u"Cid", std::nullopt, std::nullopt);
    download(4, u"Dora", std::nullopt, std::nullopt);
    const auto c = find(3);
    c->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Cora"));
    c->update();
    const auto delegate = delegateOf(u"Order");
    // Lists the customers found in one entity state. State 0 gives the pending row of a changed
    // key and the download row of an unchanged one, state 1 the original-state rows and state 2
    // the download rows. The suffixes "/os" and "/p" show whether each object knows which kind of
    // row it came from.
    const auto customers = [&](int32_t state) {
        std::vector<std::u16string> out;
        const auto list = delegate->findEntities(nullptr, nullptr, state);
        for (int32_t i = 0; i < list->size(); ++i) {
            const auto object = std::dynamic_pointer_cast<ZYRAbstractEntityRBS>(list->item(i));
            out.push_back(customerOf(object) + (object->isOriginalState() ? u"/os" : u"") +
                          (object->pending() ? u"/p" : u""));
        }
        return out;
    };
    EXPECT_EQ(customers(0), (std::vector<std::u16string>{u"Cora/p", u"Dora"})) << "the download row of 3 is hidden";
    EXPECT_EQ(customers(1), (std::vector<std::u16string>{u"Cid/os"}));
    EXPECT_EQ(customers(2), (std::vector<std::u16string>{u"Cid", u"Dora"}));
    EXPECT_EQ(customerOf(c->i_getDownloadState()), u"Cid");
    ASSERT_TRUE(delegate->findOS(platform::NumberBox::fromInt64(3)));
    EXPECT_TRUE(delegate->findOS(platform::NumberBox::fromInt64(3))->isOriginalState());
    // Order 4 was never changed, so it has no original-state row and the lookup answers null
    // instead of raising.
    EXPECT_EQ(delegate->findOS(platform::NumberBox::fromInt64(4)), nullptr);
    // A row passes when it is pending or when its key has no original-state row. For order 3 the
    // "0N" row fails both conditions and the "1U" row passes the first; for order 4 the "0N" row
    // passes the second. Each key therefore shows up once.
    EXPECT_EQ(platform::u8(delegate->getPendingFilter(u"x")),
              "(x.\"pending\" = 1 or not exists (select * from test_1_0_order_os x_os where x.\"id\" = x_os.\"id\"))");

    auto names = ZYRStringList::getInstance();
    names->add(std::u16string(u"id"));
    names->add(std::u16string(u"customer"));
    auto one = ZYRObjectList::getInstance();
    one->add(platform::NumberBox::fromInt64(3));
    // Two attribute names against one value: the lists must have the same length.
    EXPECT_EQ(errorCodeOf([&] { delegate->findEntities(names, one, 0); }), 21107);
    names->setItemAt(u"nonesuch", 1);
    // Brings the values up to two as well, so the length check passes and the unknown attribute
    // name is what raises.
    one->add(platform::box(std::u16string(u"x")));
    EXPECT_EQ(errorCodeOf([&] { delegate->findEntities(names, one, 0); }), 22100);
    EXPECT_EQ(delegate->getPendingObjects()->size(), 1);
    expectAllGivenBack();
}

TEST_F(ReplicatedEntityTest, ChildrenFollowCancelAndOriginalStateDeletion) {
    const auto o = order(5, u"Eva");
    o->create();
    line(50, 5, u"agua")->create();
    line(51, 5, u"cafe")->create();
    EXPECT_EQ(state(u"test_1_0_orderline", 50), "1C | 0C");
    const auto& lines = *std::dynamic_pointer_cast<ZYRRelationshipMetaData>(db_->entity(u"Order")->getAttribute(u"lines"));
    ASSERT_TRUE(o->getChildrenFromOS(lines));
    // Both lines are found through their own original-state rows, which creating them stored.
    EXPECT_EQ(o->getChildrenFromOS(lines)->size(), 2);

    // Only original-state rows are removed. The pending rows of the order and its lines stay, in
    // contrast to the cancel below, which takes both kinds.
    o->deleteOSPending();
    EXPECT_EQ(orderState(5), "1C | ") << "the original-state rows of the parent and its children go";
    EXPECT_EQ(state(u"test_1_0_orderline", 51), "1C | ");

    const auto p = order(6, u"Fede");
    p->create();
    line(60, 6, u"te")->create();
    p->cancelPending();
    // The order was never downloaded, so cancelling its creation leaves no row in either table.
    EXPECT_EQ(orderState(6), " | ");
    EXPECT_EQ(state(u"test_1_0_orderline", 60), " | ") << "cancel cascades to the pending children";

    auto query = ZYRQuery::getInstance();
    query->setTestCriteria(ZYRAttributeTest::equal(u"product", platform::box(std::u16string(u"te"))));
    auto fk = ZYRStringList::getInstance();
    fk->add(std::u16string(u"orderId"));
    // The parent's condition is put into the query passed in, and that same query is returned. A
    // caller who wants to reuse the query without the condition needs a separate one.
    EXPECT_EQ(p->combineChildrenQuery(query, fk), query);
    const auto both = std::dynamic_pointer_cast<ZYRCompositeTest>(query->testCriteria());
    ASSERT_TRUE(both) << "the parent condition joins the query's own";
    EXPECT_EQ(both->operator_(), 2);
    expectAllGivenBack();
}

TEST_F(ReplicatedEntityTest, AChildQueryFindsOnlyItsParentsChildren) {
    order(21, u"Ana")->create();
    // Reads the order back from its row, so the parent key in the queries below comes from
    // storage.
    const auto a = find(21);
    order(22, u"Bea")->create();
    line(210, 21, u"te")->create();
    line(211, 21, u"cafe")->create();
    line(220, 22, u"te")->create();
    auto fk = ZYRStringList::getInstance();
    fk->add(std::u16string(u"orderId"));
    // The query asks for no order, so the ids are sorted before they are compared.
    auto lineIds = [&](const std::shared_ptr<ZYRQuery>& query) {
        std::vector<int64_t> ids;
        const auto found = delegateOf(u"OrderLine")->findWithQuery(query);
        for (int32_t i = 0; i < found->size(); ++i)
            ids.push_back(std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(found->item(i))
                              ->getAttributeLong(id(u"OrderLine", u"id")));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(lineIds(a->combineChildrenQuery(ZYRQuery::getInstance(), fk)), (std::vector<int64_t>{210, 211}))
        << "a query without a condition gets the parent's alone";
    auto tea = ZYRQuery::getInstance();
    tea->setTestCriteria(ZYRAttributeTest::equal(u"product", platform::box(std::u16string(u"te"))));
    EXPECT_EQ(lineIds(a->combineChildrenQuery(tea, fk)), (std::vector<int64_t>{210}));
    // An order's key is the single attribute id, so the second child name has no parent key value
    // to be matched with.
    auto two = ZYRStringList::getInstance();
    two->add(std::u16string(u"orderId"));
    two->add(std::u16string(u"product"));
    EXPECT_EQ(errorCodeOf([&] { a->combineChildrenQuery(ZYRQuery::getInstance(), two); }), 21999)
        << "more child names than parent keys";

    // A relationship without an inverse attribute has no children: none at all from the original state.
    auto& lines =
        *std::dynamic_pointer_cast<ZYRRelationshipMetaData>(db_->entity(u"Order")->getAttribute(u"lines"));
    // Checked first, so that the null after the next step can only come from the missing inverse
    // attribute.
    ASSERT_EQ(a->getChildrenFromOS(lines)->size(), 2);
    // Alters the relationship object itself, so the checks that need the inverse attribute have to
    // come before this.
    lines.setInverseAttribute(std::nullopt);
    EXPECT_EQ(a->getChildrenFromOS(lines), nullptr);
    ASSERT_TRUE(a->getChildrenWithFilter(lines, false, false, false));
    // The filtered lookup gives an empty list where the original-state lookup gives null. Callers
    // have to handle the two differently.
    EXPECT_EQ(a->getChildrenWithFilter(lines, false, false, false)->size(), 0);
    expectAllGivenBack();
}

TEST_F(ReplicatedEntityTest, JsonForm) {
    const auto a = order(7, u"Gil");
    ZYRJsonObject json;
    a->writeJson(json);
    // The object was never stored; an object that is still new already describes itself as a
    // create.
    EXPECT_EQ(json.getNullableChar(u"_op"), u"C");
    ZYRJsonObject updated;
    updated.setChar(u"_op", u'U');
    const auto b = order(8, u"Hugo");
    // The flags follow from the "_op" member alone: "U" turns a new object into a changed,
    // existing one without any row behind it.
    b->readJson(updated);
    EXPECT_TRUE(b->isDirty());
    EXPECT_FALSE(b->isNew());
    // The download state cannot be assigned through JSON, not even with null.
    EXPECT_EQ(errorCodeOf([&] { b->setAttributeJson(ZYRAbstractEntityRBS::kIdDownloadState, nullptr); }), 21108);
    auto old = ZYRJsonObject::getInstance();
    old->setString(u"customer", u"Ines");
    // The plain JSON object becomes an entity marked as an original state, filled with the members
    // it carries. Nothing is read from the tables for it.
    b->setAttributeJson(ZYRAbstractEntityRBS::kIdOriginalState, old);
    ASSERT_TRUE(b->i_getOriginalStateInternal());
    EXPECT_TRUE(b->i_getOriginalStateInternal()->isOriginalState());
    EXPECT_EQ(customerOf(b->i_getOriginalStateInternal()), u"Ines");
}

// Replay results.

class ReplayResultTest : public ReplicatedEntityTest {
  protected:
    void SetUp() override {
        ReplicatedEntityTest::SetUp();
        // One handler is registered for the order class and one for the whole package, so tests
        // can check that both are told and in which order. The base set-up has to run before this.
        delegateOf(u"Order")->registerCallbackHandler(own_);
        db_->registerCallbackHandler(package_);
        // What the handlers see: the key's rows when they are told.
        own_->probe = [this](const platform::ObjectPtr& entity) {
            const auto object = std::dynamic_pointer_cast<ZYRAbstractLocalEntity>(entity);
            // Turns the key text back into a number, which works because an order has a single
            // numeric key. Only the class's handler gets this probe; the package's handler records
            // just the outcome and the key.
            return platform::u16(orderState(std::stoll(platform::u8(object->keyToString()))));
        };
    }
    // A completed replay row of an order: the replay record with the replayed key and replay id.
    void completed(int64_t requestId, int64_t key, int64_t replayId, const std::optional<std::u16string>& error,
                   const std::string& customer = "server", const std::string& lines = "[]") {
        // The nested "old" object carries its own id 999 and replay id 1. They stand after the
        // real ones, so code that took members from any depth would end up with the wrong key. The
        // customer and lines go into the JSON unescaped, so callers must pass text that needs no
        // escapes.
        const std::u16string parameters = platform::u16(
            "{\"entity\":{\"id\":" + std::to_string(key) + ",\"customer\":\"" + customer + "\",\"replayCounter\":" +
            std::to_string(replayId) + ",\"old\":{\"id\":999,\"replayCounter\":1},\"lines\":" + lines + "}}");
        // The row is stored as completed, since that is the state in which results are applied.
        // The exception column decides the outcome: null means success and a text means the change
        // was refused.
        withStatement(u"insert into test_1_0_operationreplay (\"id\",\"component\",\"parameters\",\"completed\","
                      u"\"exception\") values (?,?,?,1,?)",
                      [&](ZYRStatementWrapper& s) {
                          s.setLong(1, u"id", requestId);
                          s.setString(2, u"component", std::u16string(u"TEST1_0.Order_rs"));
                          s.setString(3, u"parameters", parameters);
                          s.setString(4, u"exception", error);
                          s.executeInsert();
                      });
    }
    // Sorted by id, so that tests can compare the whole list. An empty list means that every row
    // was applied and deleted.
    std::vector<std::u16string> replayRows() {
        return rows(u"select \"id\" from test_1_0_operationreplay order by \"id\"", 1);
    }
    // A downloaded order changed and submitted; `newer` makes one more change after the submission.
    Entity submitted(int64_t key, bool newer) {
        download(key, u"Ada", std::nullopt, std::nullopt);
        const auto object = find(key);
        object->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Alma"));
        object->update();
        submit(object);
        // The order matters: a change after the submission draws a new replayCounter, while
        // replayPending keeps the id of the submitted one. With newer set the two differ, and an
        // answer must be matched against replayPending.
        if (newer) {
            object->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Alba"));
            object->update();
        }
        return object;
    }
    std::u16string pendingColumns(int64_t key) {
        return column(u"select \"_rc\",\"_rp\",\"_rf\" from test_1_0_order where \"pending\" = 1 and \"id\" = " +
                      platform::u16(std::to_string(key)));
    }
    // Gives one text per pending row with the three columns joined by commas, the replayCounter
    // first. The list is empty when the key has no pending row, so a comparison of before and
    // after also notices a row that went away.
    std::vector<std::u16string> pendingIds(int64_t key) {
        return rows(u"select \"_rc\",\"_rp\",\"_rf\" from test_1_0_order where \"pending\" = 1 and \"id\" = " +
                        platform::u16(std::to_string(key)),
                    3);
    }

    // The handlers are registered with the database objects while the test keeps its own pointers
    // to read the calls. Each test starts with new ones, because the test framework builds a new
    // fixture object for each.
    std::shared_ptr<RecordingHandler> own_ = std::make_shared<RecordingHandler>();
    std::shared_ptr<RecordingHandler> package_ = std::make_shared<RecordingHandler>();
};

TEST_F(ReplayResultTest, EveryCaseOfTheResultTable) {
    // Success.
    completed(1, 10, 500, std::nullopt);  // no stored object
    download(11, u"Ada", std::nullopt, std::nullopt);
    completed(2, 11, 500, std::nullopt);  // stored, not pending
    const auto other = submitted(12, false);
    // Adding 50 gives an id that belongs to no change of this order, so the result cannot be about
    // the submitted one.
    completed(3, 12, other->replayCounter() + 50, std::nullopt);  // pending, another change was submitted
    const auto done = submitted(13, false);
    // The submitted change, nothing newer; its record carries the change as this device sent it.
    completed(4, 13, done->replayCounter(), std::nullopt, "Alma");
    const auto newer = submitted(14, true);
    // The record carries the default customer "server", not the submitted "Alma". With a newer
    // change waiting the result is still reported as a success, and only the submitted mark is
    // cleared.
    completed(5, 14, newer->replayPending(), std::nullopt);  // the submitted change, a newer one waits
    // Failure.
    completed(6, 15, 500, u"rejected");  // no stored object
    const auto failedNewer = submitted(16, true);
    // Answers the submitted change while "Alba" waits under a newer id. The failure has to be
    // noted without giving up that newer change.
    completed(7, 16, failedNewer->replayPending(), u"rejected");
    const auto failed = submitted(17, false);
    completed(8, 17, failed->replayPending(), u"rejected");
    // Kept from before the results are applied, to show afterwards that the stored row has drawn a
    // different id.
    const int64_t failedId = failed->replayPending();
    const auto before12 = pendingIds(12);

    // One call applies all eight rows, in the order of their ids, as the list of handler calls
    // below confirms.
    db_->delegate()->operationReplayFinish(u"orders");

    EXPECT_EQ(replayRows(), std::vector<std::u16string>{}) << "every applied replay row is deleted";
    EXPECT_EQ(pendingIds(12), before12) << "a result for another change leaves the object alone";
    EXPECT_EQ(orderState(13), "0N | ") << "the replayed change is settled: back to the download row";
    EXPECT_EQ(orderState(14), "0N 1U | 0N");
    // The counter is still the newer change's, and both other columns are back to 0: nothing is
    // submitted or failed any more.
    EXPECT_EQ(pendingIds(14), (std::vector<std::u16string>{platform::u16(std::to_string(newer->replayCounter())) +
                                                           u",0,0"}))
        << "the newer change stays pending, to be submitted on its own";
    const auto stored16 = find(16);
    // The failure mark names the refused change and the counter the newer one, so the two differ
    // here. For order 17 there is no newer change: the refused one itself gets a new id, and mark
    // and counter are equal.
    EXPECT_EQ(stored16->replayFailure(), failedNewer->replayPending()) << "the failed change is marked";
    EXPECT_EQ(stored16->replayCounter(), failedNewer->replayCounter());
    const auto stored17 = find(17);
    EXPECT_EQ(stored17->replayPending(), 0);
    EXPECT_NE(stored17->replayCounter(), failedId) << "a new id: the next submission sends it again";
    EXPECT_EQ(stored17->replayFailure(), stored17->replayCounter());
    EXPECT_EQ(orderState(17), "0N 1U | 0N") << "a failed change stays pending";

    // Each handler is told once per result, the class's first; on success before the rows change, on failure after.
    EXPECT_EQ(own_->calls, (std::vector<std::u16string>{
                               u"success:10  | ", u"success:11 0N | ", u"success:12 0N 1U | 0N",
                               u"success:13 0N 1U | 0N", u"success:14 0N 1U | 0N", u"failure:15  | ",
                               u"failure:16 0N 1U | 0N", u"failure:17 0N 1U | 0N"}));
    // The package's handler also hears of results for keys without a stored object, such as 10 and
    // 15.
    EXPECT_EQ(package_->calls.size(), 8u);
    expectAllGivenBack();
}

// A home copied whole from another device draws that device's keys and replay ids: the back end answers the copy's
// new row with what it kept for the other device's row under the same key and replay id. Only the answer that
// carries the row as this device sent it settles the row; the other keeps it pending, failed, with a new replay id.
TEST_F(ReplayResultTest, ANewRowIsSettledOnlyByTheAnswerThatCarriesIt) {
    struct Case {
        const char* what;
        std::string answered;  // the customer the answer's record carries
        bool settled;
    };
    const Case cases[] = {
        {"the answer to this device's new row", "Copia", true},
        {"the answer kept for another home's row under the same key and replay id", "Original", false},
    };
    // Both cases run in the same database, so each takes its own order key and replay row id.
    int64_t key = 50;
    int64_t request = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler lives through both cases; without this the second would also count the first
        // one's call.
        own_->calls.clear();
        const auto created = order(key, u"Copia");
        created->create();
        submit(created);
        const int64_t sent = created->replayPending();
        // Zero means that nothing is submitted, so an answer with that id would not test the
        // comparison at all.
        ASSERT_NE(sent, 0);
        // Key and replay id are the same in both cases. Only the customer tells the two answers
        // apart.
        completed(request, key, sent, std::nullopt, c.answered);

        db_->delegate()->operationReplayFinish(u"orders");

        EXPECT_EQ(replayRows(), std::vector<std::u16string>{}) << "the answer's row is applied either way";
        if (c.settled) {
            // A settled creation leaves no rows at all: the pending and original-state rows go,
            // and this test has downloaded no row to take their place.
            EXPECT_EQ(orderState(key), " | ");
            EXPECT_EQ(own_->calls.size(), 1u);
            // A search backwards from position 0 can match only at the start, so a result of 0
            // means that the text begins with the prefix.
            EXPECT_EQ(own_->calls.front().rfind(u"success:", 0), 0u);
        } else {
            EXPECT_EQ(orderState(key), "1C | 0C") << "the new row stays on the device";
            EXPECT_EQ(column(u"select \"customer\" from test_1_0_order where \"pending\" = 1 and \"id\" = " +
                             platform::u16(std::to_string(key))),
                      u"Copia");
            const auto stored = find(key);
            EXPECT_NE(stored->replayCounter(), sent) << "a new replay id: the next submission sends it again";
            EXPECT_EQ(stored->replayFailure(), stored->replayCounter()) << "marked failed, as a refused change";
            // The row no longer waits for an answer, which lets it be submitted again under its
            // new id.
            EXPECT_EQ(stored->replayPending(), 0);
            EXPECT_EQ(own_->calls.size(), 1u);
            EXPECT_EQ(own_->calls.front().rfind(u"failure:", 0), 0u) << "the handler hears of it as a failure";
        }
        ++key;
        ++request;
    }
    expectAllGivenBack();
}

// An update of a downloaded row: another home's answer under this change's replay (its own update of the row,
// under the same replay id, or under a replay id that home drew after the copy) never settles the change; it stays
// pending as a failed change with a new replay id, and the handler hears of it. An older answer of this home's
// own leaves the submitted change alone, as before.
TEST_F(ReplayResultTest, AnUpdateIsSettledOnlyByTheAnswerThatCarriesIt) {
    // Replay ids of this home end in 7; those of the home it was copied from, drawn after the copy, in 9.
    db_->delegate()->setReplayIdSource(
        {[](int64_t localId) { return (localId << 4) | 7; }, [](int64_t replayId) { return (replayId & 15) == 9; }});
    // The four answers vary two things, the replay id and the customer in the record. The first
    // two share the id of the submitted change, and the other two have ids that differ from it.
    enum class Answer { ThisChange, SameIdOtherValues, AnotherHomesId, OlderOwnId };
    struct Case {
        const char* what;
        Answer answer;
        const char* told;  // the handler's call, "" for none
    };
    const Case cases[] = {
        {"the answer to this device's update", Answer::ThisChange, "success"},
        {"another home's update under the same replay id", Answer::SameIdOtherValues, "failure"},
        {"another home's update under a replay id it drew after the copy", Answer::AnotherHomesId, "failure"},
        {"an older answer of this home's own", Answer::OlderOwnId, "success"},
    };
    int64_t key = 70;
    int64_t request = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own_->calls.clear();
        // Downloaded as "Ada", changed to "Alma" and submitted, with no newer change. A record
        // with "Alma" therefore carries the change, and one with "Ada" the state before it.
        const auto object = submitted(key, false);
        const int64_t sent = object->replayPending();
        // Confirms that the id source set above is in use. The answers below are computed from
        // these low four bits and would mean nothing otherwise.
        ASSERT_EQ(sent & 15, 7);
        const auto before = pendingIds(key);
        // An example with local number 5: the submitted id is 5 * 16 + 7 = 87. The first two cases
        // answer 87, another home's id becomes 80 + 9 = 89, and the older id of this home is 87 -
        // 16 = 71, that of local number 4.
        switch (c.answer) {
            case Answer::ThisChange:
                completed(request, key, sent, std::nullopt, "Alma");
                break;
            case Answer::SameIdOtherValues:
                completed(request, key, sent, std::nullopt, "Otra");
                break;
            case Answer::AnotherHomesId:
                completed(request, key, (sent & ~int64_t{15}) | 9, std::nullopt, "Otra");
                break;
            case Answer::OlderOwnId:
                completed(request, key, sent - 16, std::nullopt, "Ada");
                break;
        }

        db_->delegate()->operationReplayFinish(u"orders");

        EXPECT_EQ(replayRows(), std::vector<std::u16string>{});
        ASSERT_EQ(own_->calls.size(), 1u);
        EXPECT_EQ(own_->calls.front().rfind(platform::u16(c.told) + u":", 0), 0u) << platform::u8(own_->calls.front());
        if (c.answer == Answer::ThisChange) {
            EXPECT_EQ(orderState(key), "0N | ") << "settled: back to the download row";
        } else if (c.answer == Answer::OlderOwnId) {
            // The handler is told of a success, yet all three replay columns must be as before.
            // Settling or failing the change here would leave its real answer with nothing to
            // match.
            EXPECT_EQ(pendingIds(key), before) << "the submitted change still waits for its own answer";
        } else {
            EXPECT_EQ(orderState(key), "0N 1U | 0N") << "the change stays on the device";
            EXPECT_EQ(column(u"select \"customer\" from test_1_0_order where \"pending\" = 1 and \"id\" = " +
                             platform::u16(std::to_string(key))),
                      u"Alma");
            const auto stored = find(key);
            EXPECT_NE(stored->replayCounter(), sent) << "a new replay id: the next submission sends it again";
            // The new id comes from this home's source again, so it ends in 7 even when the answer
            // that caused it ended in 9.
            EXPECT_EQ(stored->replayCounter() & 15, 7);
            EXPECT_EQ(stored->replayFailure(), stored->replayCounter());
            EXPECT_EQ(stored->replayPending(), 0);
        }
        ++key;
        ++request;
    }
    expectAllGivenBack();
}

// The same for a new child of a downloaded row: a point of sale's change that carries its new contact is answered
// for the point of sale, and the record it kept for the other home carries the other home's contact.
TEST_F(ReplayResultTest, ANewChildIsSettledOnlyByTheAnswerThatCarriesIt) {
    struct Case {
        const char* what;
        std::string answered;  // the product of the answer's line
        bool settled;
    };
    const Case cases[] = {
        {"the answer to this device's change and new line", "agua", true},
        {"the answer kept for another home's change with its new line under the same keys", "cerveza", false},
    };
    int64_t key = 60;
    int64_t request = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own_->calls.clear();
        const int64_t lineKey = key * 10;
        download(key, u"Ada", std::nullopt, std::nullopt);
        const auto object = find(key);
        object->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Alma"));
        object->update();
        const auto added = line(lineKey, key, u"agua");
        added->create();
        // Line and order are both submitted, but the only answer is one for the order, with the
        // line nested in it.
        submit(added);
        submit(object);
        const int64_t sent = object->replayPending();
        // The order's customer is "Alma" in both cases and the line's id, parent and replay id
        // match too. The product of the line is the only difference, so a check of the order's own
        // values would settle both.
        completed(request, key, sent, std::nullopt, "Alma",
                  "[{\"id\":" + std::to_string(lineKey) + ",\"orderId\":" + std::to_string(key) +
                      ",\"product\":\"" + c.answered + "\",\"replayCounter\":" +
                      std::to_string(added->replayCounter()) + "}]");

        db_->delegate()->operationReplayFinish(u"orders");

        EXPECT_EQ(replayRows(), std::vector<std::u16string>{});
        ASSERT_EQ(own_->calls.size(), 1u);
        if (c.settled) {
            EXPECT_EQ(own_->calls.front().rfind(u"success:", 0), 0u);
            // The order is back to its download row: the answer for the parent was enough to
            // settle the change it was sent with.
            EXPECT_EQ(orderState(key), "0N | ");
        } else {
            EXPECT_EQ(own_->calls.front().rfind(u"failure:", 0), 0u) << "the handler hears of it as a failure";
            EXPECT_EQ(orderState(key), "0N 1U | 0N") << "the change stays pending";
            // The mismatch lies in the line alone, yet the order is kept pending with it, so the
            // two can be sent again together.
            EXPECT_EQ(state(u"test_1_0_orderline", lineKey), "1C | 0C") << "and so does its new line";
            EXPECT_EQ(column(u"select \"product\" from test_1_0_orderline where \"pending\" = 1 and \"id\" = " +
                             platform::u16(std::to_string(lineKey))),
                      u"agua");
            const auto stored = find(key);
            EXPECT_NE(stored->replayCounter(), sent) << "a new replay id: the next submission sends it again";
            EXPECT_EQ(stored->replayFailure(), stored->replayCounter());
        }
        ++key;
        ++request;
    }
    expectAllGivenBack();
}

TEST_F(ReplayResultTest, FailureRollsBackTheResultAndItsReplayRow) {
    const auto failed = submitted(20, false);
    completed(1, 20, failed->replayPending(), u"rejected");
    const auto before = pendingIds(20);
    // The package's handler is told last and, for a failure, after the rows have changed. Raising
    // here therefore leaves real changes to undo.
    package_->probe = [](const platform::ObjectPtr&) -> std::u16string {
        throw ZYRPersistenceException(4242, std::u16string(u"handler failed"));
    };
    // The handler's exception reaches the caller with its own code, not wrapped in another.
    EXPECT_EQ(errorCodeOf([&] { db_->delegate()->operationReplayFinish(u"orders"); }), 4242);
    EXPECT_EQ(pendingIds(20), before) << "the failure's row changes were undone";
    EXPECT_EQ(replayRows(), std::vector<std::u16string>{u"1"}) << "and the replay row stays for the next time";
    expectAllGivenBack();
}

TEST_F(ReplayResultTest, AResultThatDoesNotParseNamesItsRowAndTheServersText) {
    // This result is well formed and has the lower row id, so it comes before the broken one. It
    // shows that work already done in the same call is undone as well.
    const auto good = submitted(40, false);
    completed(1, 40, good->replayCounter(), std::nullopt);
    // The two closing braces are missing, so the text ends inside the entity object.
    const std::u16string broken = u"{\"entity\":{\"id\":41,\"replayCounter\":7";
    // Written directly instead of through the helper, because this row also needs an operation
    // name for the message to quote. Only the broken text is bound as a parameter.
    withStatement(u"insert into test_1_0_operationreplay (\"id\",\"component\",\"operation\",\"parameters\","
                  u"\"completed\") values (9,'TEST1_0.Order_rs','update',?,1)",
                  [&](ZYRStatementWrapper& s) {
                      s.setString(1, u"parameters", broken);
                      s.executeInsert();
                  });
    std::u16string reason;
    try {
        db_->delegate()->operationReplayFinish(u"orders");
        // Marks the test as failed but lets it go on; the reason then stays empty and the checks
        // below fail too.
        ADD_FAILURE() << "the broken result must fail the group";
    } catch (const platform::Exception& e) {
        reason = e.reason().value_or(u"");
    }
    // The message must give the row's id, component and operation, the parser's complaint and the
    // raw text, so that the bad row can be found from the message alone.
    for (const std::u16string& part : {std::u16string(u"replay row 9"), std::u16string(u"TEST1_0.Order_rs"),
                                      std::u16string(u"update"), std::u16string(u"missing '}'"), broken})
        EXPECT_NE(reason.find(part), std::u16string::npos) << platform::u8(part) << " in " << platform::u8(reason);
    EXPECT_EQ(replayRows(), (std::vector<std::u16string>{u"1", u"9"})) << "the whole call is rolled back";
    EXPECT_EQ(orderState(40), "0N 1U | 0N");

    // Another group's synchronisation passes the row by.
    EXPECT_NO_THROW(db_->delegate()->operationReplayFinish(u"default"));
    expectAllGivenBack();
}

TEST_F(ReplayResultTest, NestedObjectsOfTheRecordAreNotTheEntity) {
    // The member name is matched without regard to case. Nested objects and arrays are dropped
    // with everything in them, so the inner replay id 1 does not replace 77, while a member that
    // is null is kept.
    const auto values = ZYREntityDelegate::replayValues(
        std::u16string(u"{\"ENTITY\":{\"id\":5,\"old\":{\"id\":999,\"replayCounter\":1},\"replayCounter\":77,"
                       u"\"lines\":[{\"id\":3}],\"customer\":null}}"));
    EXPECT_EQ(values->toString(), u"{\"id\":5,\"replayCounter\":77,\"customer\":null}");
    // A missing entity, an empty record and an entity that is no object all end in the same error,
    // as does a missing text below.
    for (const char16_t* bad : {u"{\"other\":{}}", u"{}", u"{\"entity\":5}"})
        EXPECT_EQ(errorCodeOf([&] { ZYREntityDelegate::replayValues(std::u16string(bad)); }), 602)
            << platform::u8(bad);
    EXPECT_EQ(errorCodeOf([&] { ZYREntityDelegate::replayValues(std::nullopt); }), 602);
}

// With concurrent writers a failed application is tried again, but only when nothing of it stayed: a transaction
// of its own was rolled back. Inside the caller's transaction it is raised at once.
class ConcurrentReplayTest : public ReplayResultTest {
  protected:
    // Replaces the database in the constructor, which runs before SetUp. The handlers are
    // therefore registered with this database and not with the one it replaces.
    ConcurrentReplayTest() { db_ = TestPackageDB::create(true); }
};

TEST_F(ConcurrentReplayTest, RetriedOnlyInATransactionOfItsOwn) {
    const auto done = submitted(30, false);
    int failures = 1;
    // Takes the place of the probe from SetUp. The counter makes the first call raise and lets
    // later ones pass; the empty text it returns explains the trailing space in "success:30 ".
    own_->probe = [&](const platform::ObjectPtr&) -> std::u16string {
        if (failures-- > 0)
            throw ZYRPersistenceException(4243, std::u16string(u"busy"));
        return u"";
    };
    // Passed straight to the delegate, which skips the search for completed rows. Its id is that
    // of the row stored below, so applying it also deletes that one.
    ZYRReplayRow row;
    row.id = 1;
    row.component = u"TEST1_0.Order_rs";
    // The record has only the key and the replay id. With no customer in it to disagree with the
    // submitted "Alma", the change is expected to settle.
    row.parameters = platform::u16("{\"entity\":{\"id\":30,\"replayCounter\":" +
                                     std::to_string(done->replayCounter()) + "}}");
    completed(1, 30, done->replayCounter(), std::nullopt);
    {
        const auto connection = db_->getConnectionWrapper();
        // Called without a surrounding transaction, so the delegate opens its own. The first
        // failure rolls that back completely, and the second try starts from unchanged rows.
        delegateOf(u"Order")->finishRbsReplayInternal(*connection, row);
        connection->releaseToPool();
    }
    // Only one entry although the handler was called twice: the first call raised in the probe
    // before anything was recorded.
    EXPECT_EQ(own_->calls, std::vector<std::u16string>{u"success:30 "}) << "the second try";
    EXPECT_EQ(orderState(30), "0N | ");
    EXPECT_EQ(replayRows(), std::vector<std::u16string>{});

    const auto again = submitted(31, false);
    completed(2, 31, again->replayCounter(), std::nullopt);
    // The two calls above have taken the counter from 1 to -1; it is set again so that the next
    // call raises.
    failures = 1;
    // This call applies its rows inside one transaction, so the same failure is not tried again. A
    // second try would have succeeded, since the counter allows only one failure; the raised code
    // proves there was none.
    EXPECT_EQ(errorCodeOf([&] { db_->delegate()->operationReplayFinish(u"orders"); }), 4243);
    EXPECT_EQ(orderState(31), "0N 1U | 0N");
    EXPECT_EQ(replayRows(), std::vector<std::u16string>{u"2"});
    expectAllGivenBack();
}

}  // namespace replicated_test
}  // namespace objectlayer
