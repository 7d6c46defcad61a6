// Submitting replicated objects on the test package's database file: the operation-replay row and its record, the
// submission state it leaves, composites submitted from the child or the root, failures that leave no row, and
// the order in which a class and a package submit their pending changes.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "PersistenceTestSupport.h"
#include "ReplicatedTestSupport.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/persistence/ZYROperationReplay.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {
namespace submit_test {

using testpkg_fixture::Entity;

std::u16string number(int64_t value) {
    return platform::u16(std::to_string(value));
}

class SubmitTest : public testpkg_fixture::ReplicatedFixture {
  protected:
    // "entityKey,operation,component,remoteId,attributes" of every replay row, in request order.
    std::vector<std::u16string> replayRows() {
        return rows(
            u"select \"entityKey\",\"operation\",\"component\",\"remoteId\",\"attributes\" "
            u"from test_1_0_operationreplay order by \"id\"",
            5);
    }
    // "entityKey,operation" of every replay row.
    std::vector<std::u16string> replayedKeys() {
        return rows(u"select \"entityKey\",\"operation\" from test_1_0_operationreplay order by \"id\"", 2);
    }
    // The record of the newest replay row, read back.
    std::shared_ptr<ZYRJsonObject> lastRecord() {
        const auto texts = rows(u"select \"parameters\" from test_1_0_operationreplay order by \"id\" desc", 1);
        if (texts.empty())
            return nullptr;
        const auto record = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(texts.front()));
        return record ? record->getObject(u"entity") : nullptr;
    }
    // "_rc,_rp,_rf,_pc" of the pending row.
    std::u16string pendingRow(std::u16string_view table, int64_t key) {
        const auto found = rows(u"select \"_rc\",\"_rp\",\"_rf\",\"_pc\" from " + std::u16string(table) +
                                    u" where \"pending\" = 1 and \"id\" = " + number(key),
                                4);
        return found.empty() ? u"(none)" : found.front();
    }
    void change(const Entity& object, std::u16string_view attribute, std::u16string value) {
        const std::u16string entity = object->entityMetaData()->name().value_or(u"");
        object->setAttributeNullableString(id(entity, attribute), std::move(value));
        object->update();
    }
};

TEST_F(SubmitTest, OneRowPerChangeAndNothingTwice) {
    const auto a = order(1, u"Ana");
    EXPECT_EQ(errorCodeOf([&] { a->submitPending(); }), ZYRAbstractEntityRBS::kErrNotSaved);
    a->create();
    a->setDisableSubmit(true);
    a->submitPending();
    EXPECT_TRUE(replayRows().empty()) << "disableSubmit: nothing happens";
    a->setDisableSubmit(false);

    a->submitPending();
    EXPECT_EQ(replayRows(), std::vector<std::u16string>{u"1,create,TEST.Order_rs,.,{}"});
    EXPECT_EQ(a->replayPending(), a->replayCounter());
    EXPECT_EQ(a->replayFailure(), 0);
    EXPECT_EQ(pendingRow(u"test_1_0_order", 1),
              number(a->replayCounter()) + u"," + number(a->replayCounter()) + u",0,C");
    const auto record = lastRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->getLong(u"id"), 1);
    EXPECT_EQ(record->getString(u"customer"), u"Ana");
    EXPECT_EQ(record->getString(u"pendingChange"), u"C");
    EXPECT_TRUE(record->containsKey(u"notes")) << "a large value without content is null";
    // What the replay result will read of it: the key and the replay id of the submitted change.
    const auto texts = rows(u"select \"parameters\" from test_1_0_operationreplay", 1);
    const auto values = ZYREntityDelegate::replayValues(texts.front());
    EXPECT_EQ(values->getLong(u"replayCounter"), a->replayCounter());

    a->submitPending();
    find(1)->submitPending();
    EXPECT_EQ(replayRows().size(), 1u) << "a second submission before the result writes nothing";

    change(a, u"customer", u"Ana Maria");
    a->submitPending();
    EXPECT_EQ(replayedKeys(), (std::vector<std::u16string>{u"1,create", u"1,update"}))
        << "a change made meanwhile goes with the next submission";
    expectAllGivenBack();
}

TEST_F(SubmitTest, ACompositeWritesOneRowForItsRoot) {
    struct Case {
        const char* name;
        bool fromChild;
    };
    for (const Case c : {Case{"from the child", true}, Case{"from the root", false}}) {
        SCOPED_TRACE(c.name);
        const int64_t key = c.fromChild ? 2 : 3;
        download(key, u"Bea", std::nullopt, std::nullopt);
        downloadLine(key * 10, key, u"agua");
        downloadLine(key * 10 + 1, key, u"pan");
        const auto child = findLine(key * 10);
        change(child, u"product", u"te");
        const auto rowsBefore = replayRows().size();

        c.fromChild ? child->submitPending() : find(key)->submitPending();

        const auto all = replayRows();
        ASSERT_EQ(all.size(), rowsBefore + 1) << "one row, for the root";
        EXPECT_EQ(all.back(), number(key) + u",,TEST.Order_rs,.,{}")
            << "the root had no change of its own: code 'P', no operation name";
        const auto root = find(key);
        EXPECT_EQ(root->pendingChange(), u'P');
        EXPECT_EQ(root->replayPending(), root->replayCounter());
        EXPECT_EQ(orderState(key), "0N 1P | 0N");
        const int64_t rc = root->replayCounter();
        EXPECT_EQ(pendingRow(u"test_1_0_orderline", key * 10), number(rc) + u"," + number(rc) + u",0,U")
            << "the child takes the root's replay id and ends submitted";
        EXPECT_EQ(state(u"test_1_0_orderline", key * 10 + 1), "0N | ") << "an unchanged sibling stays as it was";
        if (c.fromChild) {
            EXPECT_EQ(child->replayPending(), child->replayCounter()) << "the submitted child reads its row again";
        }

        const auto record = lastRecord();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getString(u"pendingChange"), u"P");
        const auto lines = record->getArray(u"lines");
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->size(), 1) << "the changed child travels in the root's record";
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRJsonObject>(lines->item(0))->getString(u"product"), u"te");

        child->submitPending();
        find(key)->submitPending();
        EXPECT_EQ(replayRows().size(), rowsBefore + 1) << "nothing left to submit";
    }
    expectAllGivenBack();
}

TEST_F(SubmitTest, AFailureLeavesNoReplayRow) {
    // The replay row's key is taken: saving it fails, the submission is rolled back.
    exec(u"insert into test_1_0_operationreplay (\"id\",\"component\",\"completed\") values (1000,'x',0)");
    db_->delegate()->setKeySources([] { return int64_t{1000}; }, [this] { return ++nextLocalId_; });
    const auto a = order(7, u"Gil");
    a->create();
    const auto before = pendingRow(u"test_1_0_order", 7);
    EXPECT_EQ(errorCodeOf([&] { a->submitPending(); }), ZYRAbstractEntityRBS::kErrReplayRecord);
    EXPECT_EQ(replayedKeys(), std::vector<std::u16string>{u","}) << "only the row that was there";
    EXPECT_EQ(pendingRow(u"test_1_0_order", 7), before) << "the pending row is as it was";
    expectAllGivenBack();

    db_->delegate()->setKeySources([this] { return ++nextServerId_; }, [this] { return ++nextLocalId_; });
    a->submitPending();
    EXPECT_EQ(replayedKeys(), (std::vector<std::u16string>{u",", u"7,create"})) << "submitted on the next try";

    // A composite child whose parent is missing.
    downloadLine(90, 99, u"sal");
    const auto orphan = findLine(90);
    change(orphan, u"product", u"azucar");
    EXPECT_EQ(errorCodeOf([&] { orphan->submitPending(); }), ZYRAbstractEntityRBS::kErrNoCascadeParent);
    EXPECT_EQ(replayRows().size(), 2u);
    EXPECT_EQ(findLine(90)->replayPending(), 0);
    expectAllGivenBack();
}

TEST_F(SubmitTest, ClassAndPackageSubmitCreatesAndUpdatesFirstThenChildDeletesThenParentDeletes) {
    // The lines are roots of their own here, so that each deletion writes its own row; their foreign key orders
    // the package's classes parent first.
    const auto lineEntity = db_->entity(u"OrderLine");
    lineEntity->setCascadeParent(nullptr);
    std::dynamic_pointer_cast<ZYRRelationshipMetaData>(lineEntity->getAttribute(u"order"))
        ->setForeignKey(lineEntity->getAttribute(u"orderId"));
    struct Case {
        const char* name;
        bool package;
    };
    for (const Case c : {Case{"the class", false}, Case{"the package", true}}) {
        SCOPED_TRACE(c.name);
        exec(u"delete from test_1_0_operationreplay");
        const int64_t b = c.package ? 200 : 100;
        download(b + 1, u"Uno", std::nullopt, std::nullopt);
        change(find(b + 1), u"customer", u"Uno bis");
        download(b + 2, u"Dos", std::nullopt, std::nullopt);
        downloadLine(b + 20, b + 2, u"agua");
        downloadLine(b + 21, b + 2, u"vino");
        find(b + 2)->delete_();
        order(b + 3, u"Tres")->create();
        download(b + 4, u"Cuatro", std::nullopt, std::nullopt);
        change(find(b + 4), u"customer", u"Cuatro bis");
        find(b + 4)->submitPending();
        exec(u"delete from test_1_0_operationreplay");

        if (c.package)
            db_->delegate()->submitPendingOperations();
        else
            delegateOf(u"Order")->submitPendingOperations();

        const auto k = [&](int64_t offset, const char16_t* operation) { return number(b + offset) + u"," + operation; };
        EXPECT_EQ(replayedKeys(), (std::vector<std::u16string>{k(1, u"update"), k(3, u"create"), k(21, u"delete"),
                                                               k(20, u"delete"), k(2, u"delete")}))
            << "the submitted change waiting for its result is not submitted again";
        if (c.package)
            db_->delegate()->submitPendingOperations();
        else
            delegateOf(u"Order")->submitPendingOperations();
        EXPECT_EQ(replayedKeys().size(), 5u);
    }
    expectAllGivenBack();
}

// With concurrent writers a failed submission is tried once more, but only when it ran in a transaction of its
// own: inside the caller's transaction the first failure is raised.
class ConcurrentSubmitTest : public SubmitTest {
  protected:
    ConcurrentSubmitTest() { db_ = testpkg::TestPackageDB::create(true); }
};

TEST_F(ConcurrentSubmitTest, RetriedOnlyInATransactionOfItsOwn) {
    exec(u"insert into test_1_0_operationreplay (\"id\",\"component\",\"completed\") values (1000,'x',0)");
    // The first replay key of each submission is taken; the next one is free.
    bool taken = true;
    db_->delegate()->setKeySources([&] { return std::exchange(taken, !taken) ? int64_t{1000} : ++nextServerId_; },
                                   [this] { return ++nextLocalId_; });
    const auto a = order(8, u"Hugo");
    a->create();
    a->submitPending();
    EXPECT_EQ(replayedKeys(), (std::vector<std::u16string>{u",", u"8,create"})) << "the second try wrote the row";

    change(a, u"customer", u"Hugo bis");
    {
        const auto connection = db_->getConnectionWrapper();
        const auto transaction = connection->beginTransaction();
        EXPECT_EQ(errorCodeOf([&] { a->submitPending(); }), ZYRAbstractEntityRBS::kErrReplayRecord);
        transaction->rollback();
    }
    EXPECT_EQ(replayedKeys().size(), 2u);
    a->submitPending();
    EXPECT_EQ(replayedKeys().size(), 3u);
    expectAllGivenBack();
}

TEST_F(SubmitTest, LogRecordQueryComponentAndTheReplayOperations) {
    const auto query = ZYRAbstractEntityRBS::getLogRecordQuery(u"TEST.Order_rs", u"5");
    const auto test = std::dynamic_pointer_cast<ZYRCompositeTest>(query->testCriteria());
    ASSERT_TRUE(test);
    EXPECT_EQ(test->operator_(), ZYRCompositeTest::kAnd);
    EXPECT_EQ(test->operands()->size(), 2);
    ASSERT_TRUE(query->sortCriteria());
    EXPECT_EQ(query->sortCriteria()->item(0)->attribute(), u"requestId");
    EXPECT_EQ(query->sortCriteria()->item(0)->sortOrder(), ZYRSortOrder::kDescending);
    EXPECT_EQ(order(5, u"x")->replayComponent(), u"TEST.Order_rs");
    EXPECT_EQ(line(6, 5, u"x")->replayComponent(), u"TEST.OrderLine_rs");

    // The replay itself is the server's.
    class Replay final : public ZYROperationReplay {};
    Replay replay;
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { replay.mbsReplay(); }, [&] { replay.saveErrorInfo(); }, [] { ZYROperationReplay::replay(); }}) {
        try {
            operation();
            ADD_FAILURE() << "nothing raised";
        } catch (const ZYRPersistenceException& e) {
            EXPECT_EQ(e.errorCode(), 2002);
            ASSERT_EQ(e.arguments().value_or(ZYRBaseException::Arguments{}).size(), 1u);
            EXPECT_EQ(platform::describe(e.arguments()->front()), u"void");
        }
    }
}

}  // namespace submit_test
}  // namespace objectlayer
