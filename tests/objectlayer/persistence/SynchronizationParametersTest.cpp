// Synchronisation-parameter entities of the personalised test package: the value of each parameter, the pull-query
// rows a save writes (one per element of a list parameter), 21112 for two lists, and delete.
#include <gtest/gtest.h>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRLocalTransaction.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "support/testpkg/TestPackage.h"
#include "support/testpkg/TestPersonalisation.h"
#include "PersistenceTestSupport.h"

namespace objectlayer {
namespace synchronization_parameters_test {

using testpkg::TestPackageDB;
using testpkg::TestPersonalizationParameters;
using testpkg::TestSynchronizationParameters;

// A null pointer becomes "(none)", so a missing value fails a comparison with readable text
// instead of being dereferenced.
std::u16string text(const platform::ObjectPtr& value) {
    return value ? value->description() : u"(none)";
}

class SynchronizationParametersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The user is lower-case "alice" while the personalisation key below is "ALICE", so an
        // expected row such as alice|ALICE|HORECA|N shows which of the two filled which column.
        db_->getSynchronizationProfile()->setUser(u"alice");
        // Both key sources draw on the one counter, which is raised before it is returned: the
        // first key is 11 and no number is handed out twice within a test.
        db_->delegate()->setKeySources([this] { return ++nextId_; }, [this] { return ++nextId_; });
        params_ = std::dynamic_pointer_cast<TestPersonalizationParameters>(db_->delegate()->personalizationParameters());
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use
        // params_ and sp_ without checking them again.
        ASSERT_TRUE(params_);
        params_->setPK_USERID(u"ALICE");
        sp_ = newParameters();
        ASSERT_TRUE(sp_);
    }
    std::shared_ptr<TestSynchronizationParameters> newParameters() {
        return std::dynamic_pointer_cast<TestSynchronizationParameters>(
            db_->entity(u"CustomerSynchronizationParameters")->delegate()->newObject());
    }
    // The name must be one the entity defines, because the lookup result is dereferenced at once.
    const ZYRAttributeMetaDataRBS& attribute(const char16_t* name) {
        return *db_->entity(u"CustomerSynchronizationParameters")->getAttribute(name);
    }
    // Stores the list and also marks the parameter user-defined; without the flag the
    // personalisation key or the default would be used instead of the list. No items gives an
    // empty list, not a null value.
    void setList(const char16_t* name, std::initializer_list<const char16_t*> items) {
        auto list = ZYRStringList::getInstance();
        for (const char16_t* item : items)
            list->add(std::u16string(item));
        sp_->setAttributeObject(attribute(name).ident(), list);
        sp_->setIsUserDefined(attribute(name), true);
    }
    void exec(const std::u16string& sql) { db_->execute(sql); }
    // Each row comes back as its four columns joined by "|". The sort by user and region makes the
    // result independent of insertion order: regions saved as N, S, E are read as E, N, S.
    std::vector<std::u16string> pullRows() {
        return dbtest::joinedRows(db_->getConnectionWrapper(),
                                  u"select username, syncpuserid, syncpchannel, syncpregion from "
                                  u"test_1_0_customersp_pull_pq order by username, syncpregion",
                                  4);
    }
    int32_t parameterRows() {
        const auto connection = db_->getConnectionWrapper();
        const auto statement = connection->prepareStatement(u"select count(*) from co_test_1_0_customersp");
        const auto result = statement->executeQuery();
        // The cursor starts before the first row, so it has to be advanced before the count can be
        // read.
        result->next();
        const int32_t count = result->getInt(1, u"count");
        result->close();
        statement->close();
        connection->releaseToPool();
        return count;
    }

    // Members are built in declaration order and destroyed in reverse, so the temporary home
    // exists before the database is created and outlasts it.
    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::createPersonalised();
    std::shared_ptr<TestPersonalizationParameters> params_;
    std::shared_ptr<TestSynchronizationParameters> sp_;
    int64_t nextId_ = 10;
};

TEST_F(SynchronizationParametersTest, EachParameterTakesItsOwnValueThePersonalisationKeyOrItsDefault) {
    const auto& userId = attribute(u"SyncpUserid");
    sp_->setAttributeNullableString(userId.ident(), u"ROWVALUE");
    // The stored ROWVALUE stays the same in both checks; the flag alone decides whether it or the
    // key's value is returned.
    sp_->setIsUserDefined(userId, false);
    EXPECT_EQ(text(sp_->getAttributeForSub(userId)), u"ALICE") << "not user-defined: the key's value wins";
    sp_->setIsUserDefined(userId, true);
    EXPECT_EQ(text(sp_->getAttributeForSub(userId)), u"ROWVALUE");
    EXPECT_EQ(text(sp_->getAttributeForFilter(u"SyncpChannel")), u"HORECA") << "no key: the attribute's default";
    // An unknown filter name gives a null value rather than an error.
    EXPECT_EQ(sp_->getAttributeForFilter(u"nothing"), nullptr);
    EXPECT_EQ(errorCodeOf([&] { sp_->isUserDefined(attribute(u"user_sp")); }), 21999) << "no companion";
    EXPECT_EQ(errorCodeOf([&] { sp_->setIsUserDefined(attribute(u"size_sp"), true); }), 21999);
}

TEST_F(SynchronizationParametersTest, SaveWritesOnePullRowPerListElementAndDeleteRemovesEveryPullRow) {
    setList(u"SyncpRegion", {u"N", u"S", u"E"});
    sp_->save();
    // Nothing in the test sets user_sp; the save takes it from the user of the synchronisation
    // profile.
    EXPECT_EQ(sp_->user_sp(), u"alice") << "the row belongs to the synchronisation user";
    EXPECT_FALSE(sp_->isNew());
    EXPECT_EQ(parameterRows(), 1);
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice|ALICE|HORECA|E", u"alice|ALICE|HORECA|N",
                                                       u"alice|ALICE|HORECA|S"}));
    // The stored row's list comes back from its column: a second save finds the same rows and adds none.
    sp_->save();
    EXPECT_EQ(pullRows().size(), 3u);

    // Rows of earlier values stay; delete removes every pull row, whatever the user.
    exec(u"insert into test_1_0_customersp_pull_pq (username, syncpuserid, syncpchannel, syncpregion) values "
         u"('bob','BOB','HORECA','W')");
    sp_->delete_();
    EXPECT_TRUE(pullRows().empty());
    EXPECT_EQ(parameterRows(), 0);
}

TEST_F(SynchronizationParametersTest, TwoListsAreRefusedBeforeAnythingIsStoredAndAnEmptyListWritesNoRow) {
    setList(u"SyncpRegion", {u"N"});
    setList(u"SyncpZones", {u"Z1", u"Z2"});
    // The refusal counts list parameters, not elements: a region list with a single element beside
    // a zone list is already too many.
    EXPECT_EQ(errorCodeOf([&] { sp_->save(); }), 21112);
    EXPECT_EQ(parameterRows(), 0) << "a failed save stores no parameter row";
    EXPECT_TRUE(pullRows().empty());
    EXPECT_TRUE(sp_->isNew());

    // With the zones no longer user-defined, one list is left and the save is accepted. That list
    // is empty, and one row per element then means no pull row at all.
    sp_->setIsUserDefined(attribute(u"SyncpZones"), false);
    setList(u"SyncpRegion", {});
    sp_->save();
    EXPECT_TRUE(pullRows().empty());

    // Without a list: one row, the region left empty.
    sp_->setIsUserDefined(attribute(u"SyncpRegion"), false);
    sp_->save();
    EXPECT_EQ(pullRows(), std::vector<std::u16string>{u"alice|ALICE|HORECA|"});

    // A stored row keeps what it held when a later save is refused.
    setList(u"SyncpZones", {u"Z3"});
    setList(u"SyncpRegion", {u"S", u"W"});
    EXPECT_EQ(errorCodeOf([&] { sp_->save(); }), 21112);
    EXPECT_EQ(pullRows(), std::vector<std::u16string>{u"alice|ALICE|HORECA|"});
    // The zones flag was stored as 0 by the last successful save, and setList has since turned it
    // on in memory. Reading 0 from the table shows that the refused save did not update the
    // parameter row either.
    EXPECT_EQ(dbtest::joinedRows(db_->getConnectionWrapper(), u"select syncpzonesud from co_test_1_0_customersp", 1),
              std::vector<std::u16string>{u"0"})
        << "the refused values were not stored";
}

}  // namespace synchronization_parameters_test
}  // namespace objectlayer
