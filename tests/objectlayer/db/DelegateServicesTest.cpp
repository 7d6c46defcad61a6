// The delegate's services around synchronisation: remote id, encryption key, paths, script version, last
// synchronisation time and the synchronisation trace line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/WrapperTestSupport.h"
#include "objectlayer/db/ZYRSynchronizationParameterRows.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/util/ZYRArrayList.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

class DelegateServicesTest : public ::testing::Test {
  protected:
    // Asks db_ again on every call, so the tests rely on getting the same delegate back: a source
    // set through one call has to be seen by the next.
    std::shared_ptr<ZYRDatabaseDelegate> delegate() { return db_->delegate(); }
    // Reads the whole file named by the profile's "traceFile" item. If the item is absent the path
    // is empty, the stream does not open and the result is an empty string, so a missing trace
    // shows up as a failed search and not as a crash.
    std::string traceOf(const std::shared_ptr<ZYRConnectionProfile>& profile) {
        std::ifstream in(platform::u8(profile->item(u"traceFile").value_or(u"")));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Declared before db_ because members are built in declaration order and destroyed in reverse:
    // the home is there before the package is created and outlives it.
    testing::TempHome home_;
    std::shared_ptr<testpkg::TestPackageDB> db_ = testpkg::TestPackageDB::create();
};

// Four answers are taken after the source is set, but the source is asked only three times: for
// ".", for the failure and for R-17. The fourth answer comes from the kept id. Neither "." nor a
// failure is kept, so the delegate asks again after each.
TEST_F(DelegateServicesTest, TheRemoteIdIsKeptOnceTheSourceHasOne) {
    EXPECT_EQ(delegate()->getRemoteId(), std::nullopt);
    int asked = 0;
    std::u16string answer = u".";
    // Captures by reference, so assigning to answer below changes what the same source returns on
    // its next call.
    delegate()->setRemoteIdSource([&]() -> std::vector<std::optional<std::u16string>> {
        ++asked;
        if (answer == u"fail")
            throw ZYRPersistenceException(1, u"no key generator table");
        // The second row is there to be passed over: R-2 must not be taken while the first row
        // says ".", nor preferred to R-17.
        return {answer, std::u16string(u"R-2")};
    });
    EXPECT_EQ(delegate()->getRemoteId(), std::nullopt) << "\".\" in the first row is no remote id yet";
    answer = u"fail";
    EXPECT_EQ(delegate()->getRemoteId(), std::nullopt) << "a failing source is not raised";
    answer = u"R-17";
    EXPECT_EQ(delegate()->getRemoteId(), u"R-17");
    EXPECT_EQ(delegate()->getRemoteId(), u"R-17");
    EXPECT_EQ(asked, 3) << "kept once known";
}

TEST_F(DelegateServicesTest, PathsAndScriptVersion) {
    EXPECT_EQ(delegate()->scriptVersion(), u"TEST.1_0");
    // An explicit "databaseFile" item is returned as it is. Once it is removed, the path is
    // derived from the database name again, so the item is looked up on each call and not
    // remembered.
    db_->connectionProfile()->add(u"databaseFile", std::u16string(u"/data/elsewhere.cvl"));
    EXPECT_EQ(delegate()->getDbPath(), u"/data/elsewhere.cvl");
    db_->connectionProfile()->remove(u"databaseFile");
    const auto path = delegate()->getDbPath();
    // Only the ending is compared, as the directory in front of it depends on where the test runs.
    EXPECT_TRUE(path.ends_with(u"/TEST1_0.cvl")) << platform::u8(path);
}

TEST_F(DelegateServicesTest, ANewEncryptionKeyReKeysTheDatabase) {
    (void)dbtest::firstColumn(db_->getConnectionWrapper(), u"select count(*) from test_1_0_customer");
    // The query above has already opened the database, so the key change applies to an existing
    // file and not to one still to be created.
    delegate()->generateEncryptionKey();
    // Closing forces the next getConnectionWrapper() to open the file anew. On a connection that
    // was still open, the query would not show whether the new key opens the file.
    db_->closeConnection();
    EXPECT_EQ(dbtest::firstColumn(db_->getConnectionWrapper(), u"select count(*) from test_1_0_customer"),
              std::vector<std::u16string>{u"0"})
        << "the database reopens with its new key";
}

TEST_F(DelegateServicesTest, AGroupNeverDownloadedHasNoSynchronizationTime) {
    EXPECT_FALSE(delegate()->isSynchronized(u"default"));
    EXPECT_EQ(delegate()->getLastSynchronizationTime(u"default"), std::nullopt);
}

// The last two arguments are the user context and then the remote id, while the line prints the
// remote id first. An absent remote id is written as Unknown, an absent user context as nothing
// between the brackets.
TEST_F(DelegateServicesTest, TheSynchronizationTraceLine) {
    const auto profile = db_->getSynchronizationProfile();
    profile->enableTrace(true);
    ZYRDatabaseDelegate::traceSynchronize(profile, u"A,B", std::nullopt, std::nullopt);
    ZYRDatabaseDelegate::traceSynchronize(profile, u"C", std::u16string(u"ctx"), std::u16string(u"R-1"));
    const auto trace = traceOf(profile);
    EXPECT_NE(trace.find("Synchronizing... CVRemoteId<Unknown> SynchronizationGroup<A,B> UserContext<> "),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("CVRemoteId<R-1> SynchronizationGroup<C> UserContext<ctx>"), std::string::npos);
}

TEST_F(DelegateServicesTest, ChangeLogsAreFoundByTheChangeLogClassDelegate) {
    // Must run before the registration below, since it depends on no change log delegate being
    // known yet.
    EXPECT_THROW((void)delegate()->getChangeLogs(ZYRQuery::getInstance()), ZYRPersistenceException)
        << "a package without a change log class";
    for (const char16_t* sql : {u"insert into co_clientonlyitem (\"id\", \"text\") values (1, 'a')",
                                u"insert into co_clientonlyitem (\"id\", \"text\") values (2, 'b')"}) {
        // Each insert takes its own wrapper, and closes its statement before the wrapper goes back
        // to the pool.
        auto wrapper = db_->getConnectionWrapper();
        auto statement = wrapper->prepareStatement(sql);
        statement->execute();
        statement->close();
        wrapper->releaseToPool();
    }
    // A change log class over the client-only table.
    auto changeLogs = std::make_shared<ZYRLocalEntityDelegate>();
    // The metadata decides which table is read: with that of ClientOnlyItem, the two rows inserted
    // above come back as the two change logs.
    changeLogs->setMetaData(db_->entity(u"ClientOnlyItem"));
    changeLogs->setDbDelegate(delegate());
    changeLogs->setDatabase(db_);
    changeLogs->setClazz(&testpkg::kTestEntityClass);
    changeLogs->setName(u"ZYR_TESTChangeLogImpl");
    delegate()->addDelegate(changeLogs, u"ChangeLogImpl");
    const auto found = delegate()->getChangeLogs(ZYRQuery::getInstance());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size(), 2);
}

// With K1, K2 and K3 in the second place, the result is (juan, K1, null), (juan, K2, null) and
// (juan, K3, null). Values that are not lists, null included, are repeated in each row, and the
// rows follow the order of the list.
TEST(SynchronizationParameterRows, OneListExpandsIntoOneRowPerElementAndTwoAreRefused) {
    using Rows = ZYRSynchronizationParameterRows;
    const auto user = platform::box(std::u16string(u"juan"));
    auto keys = ZYRArrayList::getInstance();
    for (const char16_t* key : {u"K1", u"K2", u"K3"})
        keys->addObject(platform::box(std::u16string(key)));
    const auto rows = Rows::pullQueryRows({user, keys, nullptr});
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], user);
        EXPECT_EQ(rows[i][1], keys->objectAtIndex(static_cast<int32_t>(i)));
        EXPECT_EQ(rows[i][2], nullptr);
    }
    EXPECT_EQ(Rows::pullQueryRows({user, nullptr}).size(), 1u) << "no list: one row as it is";
    // An empty list differs from no list: it expands to zero rows, so a caller looping over the
    // result runs nothing.
    EXPECT_TRUE(Rows::pullQueryRows({user, ZYRArrayList::getInstance()}).empty()) << "an empty list: no row";
    try {
        (void)Rows::pullQueryRows({keys, user, ZYRStringList::getInstance()});
        ADD_FAILURE() << "two lists were accepted";
    } catch (const ZYRPersistenceException& e) {
        // The second list is empty and of another list class, yet it counts: the refusal depends
        // on the number of lists and not on their contents.
        EXPECT_EQ(e.errorCode(), 21112);
        EXPECT_EQ(e.message(), u"More than 1 list in the paramter values is not allowed.");
    }
}

}  // namespace
}  // namespace objectlayer
