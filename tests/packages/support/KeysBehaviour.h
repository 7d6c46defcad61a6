// The system classes of a package on a real database, as every package has them (see PackageBehaviour.h): the
// server and local key generators (registration, id blocks, an exhausted range, threads and the "*" counter row),
// the package properties with the protocol check of a synchronisation against the loopback server, and the
// operation-replay finders and refused replay operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/support/PackageBehaviour.h"
#include "platform/core/Format.h"
#include "platform/text/Utf.h"
#include "support/syncserver/SyncTestServer.h"

namespace packagetest {

// With the package's own key generators (no stand-in key sources).
template <class P>
class PackageKeysTest : public PackageBehaviourFixture<P, PackageDatabaseFixture> {
  protected:
    // Puts in a range row. Both ends are inclusive, so 1000 to 1039 holds forty ids, and next is
    // the first id that no block has reserved yet. The {p} passes through format() untouched and
    // is left for exec(). The remote id is pasted between quotes, so pass a plain name without an
    // apostrophe.
    void addRange(int64_t first, int64_t last, int64_t next, const char16_t* remote, int64_t batch) {
        this->exec(
            platform::format(u"insert into \"{p}keygenerator\"(\"first_id\",\"last_id\",\"next_id\","
                             u"\"remote_id\",\"batch_id\") values (%lld,%lld,%lld,'%@',%lld)",
                             first, last, next, std::u16string(remote), batch));
    }
    // Draws an id and expects the refusal, checking both the package's own error code and the
    // reason text. An exception of another type is not caught here and fails the test by itself;
    // the text in what tells the calls apart in the output.
    void expectNoRange(const char* what) {
        try {
            P::KeyGenerator::generateId();
            ADD_FAILURE() << what << ": an id";
        } catch (const objectlayer::ZYRSynchronizeRequiredException& e) {
            EXPECT_EQ(e.errorCode(), P::kNoRangeCode) << what;
            EXPECT_EQ(e.reason(), u"Illegal key generator status: the key generator must be populated first.") << what;
        }
    }
};
TYPED_TEST_SUITE_P(PackageKeysTest);

TYPED_TEST_P(PackageKeysTest, TheRangeGeneratorFailsUntilARangeIsSynchronisedThenHandsOutBlocksOfTwenty) {
    using P = TypeParam;
    this->expectNoRange("no range");
    this->addRange(1000, 1999, 1000, u"dev1", 1);
    // The first id reserves a whole block: the row moves from 1000 to 1020 at once, while 1001 to
    // 1019 wait in memory.
    EXPECT_EQ(P::KeyGenerator::generateId(), 1000);
    EXPECT_EQ(this->column(u"select \"next_id\" from \"{p}keygenerator\""), std::vector<std::u16string>{u"1020"});
    // The rest of the block comes from memory: the table is not read again until it is used up.
    this->exec(u"update \"{p}keygenerator\" set \"next_id\" = 1500");
    for (int64_t expected = 1001; expected <= 1019; ++expected)
        ASSERT_EQ(P::KeyGenerator::generateId(), expected);
    // Counting on would give 1020. Getting 1500 shows that the next block starts from the row as
    // it now stands, and reserving it moves the row to 1520.
    EXPECT_EQ(P::KeyGenerator::generateId(), 1500);
    EXPECT_EQ(this->column(u"select \"next_id\" from \"{p}keygenerator\""), std::vector<std::u16string>{u"1520"});
}

// A download brings a range with the server's progress, which may lag behind the device's (the upload not made
// yet, a server restored from an older state): a generator, also one made anew as after a restart, never hands
// out an id of a block it reserved before, neither from the range brought back nor from the same ids given again
// under another remote id.
TYPED_TEST_P(PackageKeysTest, ARangeBroughtBackWithOlderProgressNeverGivesAnIdAgain) {
    using P = TypeParam;
    this->addRange(1000, 1999, 1000, u"dev1", 1);
    std::set<int64_t> drawn;
    // Twenty-five ids take two blocks, 1000 to 1019 and 1020 to 1039. The last id drawn is 1024,
    // but the first one not reserved is 1040.
    for (int i = 0; i < 25; ++i)
        drawn.insert(P::KeyGenerator::generateId());
    ASSERT_EQ(*drawn.rbegin(), 1024);
    // Plays a download followed by a restart: the row is replaced by one whose next_id is back at
    // 1000, and a new generator takes over the registration. The knowledge of what was reserved
    // must therefore outlast both the deleted row and the old generator object.
    const auto restartWith = [&](const char16_t* remote) {
        this->exec(u"delete from \"{p}keygenerator\"");
        this->addRange(1000, 1999, 1000, remote, 1);
        P::KeyGenerator::getInstance();  // a new process's generator: nothing in memory
    };
    restartWith(u"dev1");
    EXPECT_EQ(P::KeyGenerator::generateId(), 1040) << "1025 to 1039 were reserved by the block before";
    restartWith(u"dev2");
    // The id 1040 reserved everything up to 1059, so the next block starts at 1060 although a
    // single id of the last one was used. Reserving 1060 to 1079 then leaves the row at 1080.
    const int64_t again = P::KeyGenerator::generateId();
    EXPECT_EQ(again, 1060) << "the same ids under another remote id";
    EXPECT_FALSE(drawn.count(again));
    EXPECT_EQ(this->column(u"select \"next_id\" from \"{p}keygenerator\""), std::vector<std::u16string>{u"1080"})
        << "the synchronised row tells the server the device's progress";
}

TYPED_TEST_P(PackageKeysTest, AnExhaustedRangeFailsAsNoRangeDoes) {
    using P = TypeParam;
    // Exactly two blocks of twenty. The last id of the range is still handed out; after it next_id
    // is 1040, beyond last_id 1039, and the generator answers with the same exception as when
    // there is no row.
    this->addRange(1000, 1039, 1000, u"dev1", 1);
    for (int64_t expected = 1000; expected <= 1039; ++expected)
        ASSERT_EQ(P::KeyGenerator::generateId(), expected);
    EXPECT_EQ(this->column(u"select \"next_id\" from \"{p}keygenerator\""), std::vector<std::u16string>{u"1040"});
    this->expectNoRange("the range is used up");
}

TYPED_TEST_P(PackageKeysTest, EveryNewRangeGeneratorIsTheRegisteredOne) {
    using P = TypeParam;
    // Here getInstance() does not return a shared object: each call makes a new generator and
    // registers it for the class prefix in place of the one before. Call it only where dropping
    // the ids the old generator holds in memory is acceptable.
    const auto first = P::KeyGenerator::getInstance();
    const auto second = P::KeyGenerator::getInstance();
    EXPECT_NE(first, second);
    EXPECT_EQ(objectlayer::ZYRKeyGenerator::getObjectInstance(P::kClassPrefix), second);
    EXPECT_EQ(P::KeyGenerator::registered(), second);
    EXPECT_EQ(second->tableName(), this->sql(u"{p}keygenerator"));
    // Not to be mixed up with the block of twenty ids that the generator reserves from its row at
    // a time.
    EXPECT_EQ(second->batchSize(), 100000);
    EXPECT_EQ(second->dbDelegate(), this->db_->delegate());
    EXPECT_EQ(P::KeyGenerator::delegate()->name(), this->className(u"KeyGenerator"));
    EXPECT_EQ(second->getClassMetaData(), P::KeyGenerator::metaData());
}

// The object layer finds the package's generators by their class names when none is registered.
TYPED_TEST_P(PackageKeysTest, WithoutARegisteredGeneratorThePackagesClassesMakeThem) {
    using P = TypeParam;
    // With the registration cleared, the lookup has nothing but the class prefix to go by. It
    // makes the package's own generator class and registers the result, which is why the second
    // lookup returns the same object.
    objectlayer::ZYRKeyGenerator::setObjectInstance(P::kClassPrefix, nullptr);
    const auto server = objectlayer::ZYRKeyGenerator::getObjectInstance(P::kClassPrefix);
    ASSERT_TRUE(std::dynamic_pointer_cast<typename P::KeyGenerator>(server));
    EXPECT_EQ(server->dbDelegate(), this->db_->delegate());
    EXPECT_EQ(server->tableName(), this->sql(u"{p}keygenerator"));
    EXPECT_EQ(objectlayer::ZYRKeyGenerator::getObjectInstance(P::kClassPrefix), server) << "and registered";
    EXPECT_EQ(P::KeyGenerator::registered(), server);

    // The local generator behaves differently after the same clearing: the package has one such
    // object, so the lookup brings back that instance and registers it again instead of making
    // another.
    objectlayer::ZYRLocalKeyGenerator::setObjectInstance(P::kClassPrefix, nullptr);
    EXPECT_EQ(objectlayer::ZYRLocalKeyGenerator::getObjectInstance(P::kClassPrefix), P::LocalKeyGenerator::instance());
    EXPECT_EQ(objectlayer::ZYRLocalKeyGenerator::registeredInstance(P::kClassPrefix), P::LocalKeyGenerator::instance());
}

TYPED_TEST_P(PackageKeysTest, ThreadsGetNoDuplicateIdsFromEitherGenerator) {
    using P = TypeParam;
    // The threads draw 8 times 300, so 2400 ids from each generator, far fewer than the million in
    // the range: no thread can fail for want of ids. In blocks of twenty that is at least 120
    // reservations while the threads compete.
    this->addRange(1, 1000000, 1, u"dev1", 1);
    constexpr int kThreads = 8;
    constexpr int kIdsEach = 300;
    std::vector<std::vector<int64_t>> server(kThreads), local(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to the inner lists at its own index, and the outer vectors keep
        // their size, so the test needs no lock. The index is captured by value because the loop
        // goes on changing t while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kIdsEach; ++i) {
                server[t].push_back(P::KeyGenerator::generateId());
                local[t].push_back(P::LocalKeyGenerator::generateId());
            }
        });
    }
    // The lists may be read only after all threads have ended.
    for (auto& thread : threads)
        thread.join();
    // A set drops repeats, so 2400 ids must leave 2400 entries. The generators are counted apart,
    // and the same number coming from both is no failure.
    for (const auto* ids : {&server, &local}) {
        std::set<int64_t> seen;
        for (const auto& list : *ids)
            seen.insert(list.begin(), list.end());
        EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kIdsEach)) << (ids == &server ? "server" : "local");
    }
}

TYPED_TEST_P(PackageKeysTest, TheLocalGeneratorIsOneObjectLoadedFromTheStarRow) {
    using P = TypeParam;
    // Must be in place before instance() is called below, because the object takes its counter and
    // batch id from this row. The upper end is the largest signed 64-bit number, so the range does
    // not run out here.
    this->exec(
        u"insert into \"co_{p}localkeygenerator\"(\"first_id\",\"last_id\",\"next_id\",\"remote_id\","
        u"\"batch_id\") values (5,9223372036854775807,777000,'*',1)");
    const auto generator = P::LocalKeyGenerator::instance();
    // The calls that make a new object elsewhere all lead to the one instance here. A second local
    // generator would keep a counter of its own in memory and could hand out the same ids.
    EXPECT_EQ(P::LocalKeyGenerator::getInstance(), generator);
    EXPECT_EQ(P::LocalKeyGenerator::newObject(), generator);
    EXPECT_EQ(P::LocalKeyGenerator::designateObjectForRetain(generator), generator);
    EXPECT_EQ(objectlayer::ZYRLocalKeyGenerator::getObjectInstance(P::kClassPrefix), generator);
    EXPECT_EQ(generator->nextId(), 777000);
    EXPECT_EQ(generator->batchId(), 1);
    EXPECT_EQ(generator->tableName(), this->sql(u"co_{p}localkeygenerator"));
    EXPECT_EQ(P::LocalKeyGenerator::generateId(), 777000);
    EXPECT_EQ(P::LocalKeyGenerator::generateId(), 777001);
    // The local generator reserves twenty at a time as well: only 777000 and 777001 were drawn,
    // yet the row already stands at 777020.
    EXPECT_EQ(this->column(u"select \"next_id\" from \"co_{p}localkeygenerator\""),
              std::vector<std::u16string>{u"777020"});
    EXPECT_EQ(P::LocalKeyGenerator::delegate()->name(), this->className(u"LocalKeyGenerator"));
    EXPECT_TRUE(std::dynamic_pointer_cast<objectlayer::ZYRLocalEntityDelegate>(P::LocalKeyGenerator::delegate()));
}

TYPED_TEST_P(PackageKeysTest, WithoutACounterRowTheLocalGeneratorStartsABatchOnFirstUse) {
    using P = TypeParam;
    // Without a "*" row the object still comes into being, marked new and with batch id 0. The
    // counter row is there once the first id has been drawn.
    const auto generator = P::LocalKeyGenerator::instance();
    EXPECT_EQ(generator->batchId(), 0) << "no row copied";
    EXPECT_TRUE(generator->isNew());
    const int64_t first = P::LocalKeyGenerator::generateId();
    // The test does not fix where the batch starts, only that the id is positive, and measures the
    // rest from it. If first were 5000, the next id would be 5001 and the row would read "*,5020".
    EXPECT_GT(first, 0);
    EXPECT_EQ(P::LocalKeyGenerator::generateId(), first + 1);
    EXPECT_EQ(this->column(u"select \"remote_id\" || ',' || \"next_id\" from \"co_{p}localkeygenerator\""),
              std::vector<std::u16string>{u"*," + platform::format(u"%lld", first + 20)});
}

TYPED_TEST_P(PackageKeysTest, GuidsAreThirtyTwoUpperCaseHexDigitsAndNeverRepeat) {
    using P = TypeParam;
    std::set<std::u16string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::u16string guid = P::LocalKeyGenerator::generateGuid();
        ASSERT_EQ(guid.size(), 32u);
        // Lower-case digits, hyphens and braces all fail here, since npos means that no character
        // lies outside the sixteen allowed ones.
        EXPECT_EQ(guid.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos) << platform::u8(guid);
        // insert() reports false for a value already in the set, so a repeat fails at the very
        // draw that brings it.
        EXPECT_TRUE(seen.insert(guid).second);
    }
}

REGISTER_TYPED_TEST_SUITE_P(PackageKeysTest, TheRangeGeneratorFailsUntilARangeIsSynchronisedThenHandsOutBlocksOfTwenty,
                            ARangeBroughtBackWithOlderProgressNeverGivesAnIdAgain, AnExhaustedRangeFailsAsNoRangeDoes,
                            EveryNewRangeGeneratorIsTheRegisteredOne,
                            WithoutARegisteredGeneratorThePackagesClassesMakeThem,
                            ThreadsGetNoDuplicateIdsFromEitherGenerator,
                            TheLocalGeneratorIsOneObjectLoadedFromTheStarRow,
                            WithoutACounterRowTheLocalGeneratorStartsABatchOnFirstUse,
                            GuidsAreThirtyTwoUpperCaseHexDigitsAndNeverRepeat);

// Package properties.

template <class P>
class PackagePropertiesTest : public PackageKeysTest<P> {
  protected:
    // A row as the server leaves it: not pending, no change.
    void addDownloaded(const std::u16string& key, const std::u16string& value) {
        // Column a holds the key and b the value. Both are joined into the statement as they are,
        // so pass text without an apostrophe.
        this->exec(u"insert into \"{p}packageproperties\" (\"a\", \"b\", \"pending\", \"_pc\") values ('" + key +
                   u"', '" + value + u"', 0, 'N')");
    }
};
TYPED_TEST_SUITE_P(PackagePropertiesTest);

TYPED_TEST_P(PackagePropertiesTest, KeyMarksNewValueMarksDirtyAndTheSameValueNeither) {
    using P = TypeParam;
    const auto fresh = P::PackageProperties::getInstance();
    // Cleared by hand, so that the flag seen after setKey() can only have come from that call.
    fresh->setIsNew(false);
    fresh->setKey(u"k");
    EXPECT_TRUE(fresh->isNew());
    EXPECT_FALSE(fresh->isDirty()) << "a key marks new, not dirty";

    this->addDownloaded(u"protocol_version", u"4");
    const auto found = P::PackageProperties::find(u"protocol_version");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(), u"4");
    EXPECT_EQ(found->getAttributeString(P::PackageProperties::kIdvalue), u"4");
    EXPECT_FALSE(found->isNew());
    // Writing back the text a property already has is the case to keep intact: a flag raised here
    // would make an untouched downloaded row look like a local change.
    found->setKey(found->key());
    found->setValue(found->value());
    EXPECT_FALSE(found->isNew());
    EXPECT_FALSE(found->isDirty()) << "the same texts change no flag";
    EXPECT_EQ(found->getLastOperation(), u"") << "a downloaded row has no pending change";
    EXPECT_FALSE(this->db_->hasPendingOperations()) << "a downloaded row";
    found->setValue(u"5");
    EXPECT_TRUE(found->isDirty());
    // save() leaves the downloaded row as it is and adds a second one under the same key. Ordering
    // by the pending column puts the downloaded 4 before the local 5.
    found->save();
    EXPECT_EQ(this->column(u"select \"b\" || ',' || \"pending\" || ',' || \"_pc\" from \"{p}packageproperties\" "
                           u"order by \"pending\""),
              (std::vector<std::u16string>{u"4,0,N", u"5,1,U"}))
        << "a local change is a pending row beside the downloaded one";
    // Two rows now answer to this key and find() gives the pending one: its last operation is an
    // update, where the downloaded row gave an empty text.
    EXPECT_EQ(P::PackageProperties::find(u"protocol_version")->getLastOperation(), u"update");
    EXPECT_TRUE(this->db_->hasPendingOperations()) << "the pending check reads the rows";
    EXPECT_TRUE(this->db_->checkAllReplayPending());

    // A hyphen in place of the underscore makes another key. A key that is not found gives null
    // and raises nothing, so callers have to test the result.
    EXPECT_EQ(P::PackageProperties::find(u"protocol-version"), nullptr) << "keys match as the database compares";
    EXPECT_EQ(P::PackageProperties::find(u"none"), nullptr);
}

TYPED_TEST_P(PackagePropertiesTest, ANewPropertyIsAPendingCreate) {
    using P = TypeParam;
    const auto property = P::PackageProperties::getInstance();
    // Setting the key marks the object new, so save() records a create and not an update. The same
    // change shows as the letter C in the text checked below.
    property->setKey(u"mode");
    property->setValue(u"ZOLT");
    property->save();
    const auto found = P::PackageProperties::find(u"mode");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(), u"ZOLT");
    EXPECT_EQ(found->getLastOperation(), u"create");
    EXPECT_EQ(found->_pk(), u"mode");
    EXPECT_EQ(P::PackageProperties::getPendingObjects()->size(), 1);
    // The replay counter is a local id, taken when the change was saved.
    EXPECT_GT(found->replayCounter(), 0);
    // The text is compared whole, with its mixture of tabs and spaces, so any change of layout or
    // field order fails here. The counter is put in from the object because the test does not fix
    // its value.
    EXPECT_EQ(found->toString(),
              u"\tPackageProperties = \n\t    value = ZOLT,\n\t    pending = 1,\n\t    pendingChange = C,\n"
              u"\t    replayPending = 0,\n\t    replayFailure = 0,\n\t    key = mode,\n\t    replayCounter = " +
                  platform::format(u"%lld", found->replayCounter()) +
                  u",\n\t    disableSubmit = 0,\n\t    isNew = 0,\n        isDirty = 0,\n        isDeleted = 0,\n\t\n");
}

REGISTER_TYPED_TEST_SUITE_P(PackagePropertiesTest, KeyMarksNewValueMarksDirtyAndTheSameValueNeither,
                            ANewPropertyIsAPendingCreate);

// The protocol check after an exchange with the loopback server: the "protocol_version" row against 4.
template <class P>
class PackageProtocolCheckTest : public PackagePropertiesTest<P> {
  protected:
    // The base comes first because the table descriptions for the server are read from the
    // database it sets up. The server comes before the profile, which needs the port the server
    // listens on.
    void SetUp() override {
        PackagePropertiesTest<P>::SetUp();
        // The tables the package uploads with the group "system", as the created file holds them.
        server_ = std::make_unique<testsupport::SyncTestServer>(
            testsupport::SyncTestServer::Transport::http,
            this->describeTables(
                {platform::u8(this->sql(u"{p}keygenerator")), platform::u8(this->sql(u"{p}operationreplay"))}));
        const auto sync = this->db_->getSynchronizationProfile();
        sync->setServerName(u"127.0.0.1");
        sync->setPortNumber(server_->port());
        sync->setNetworkProtocol(u"http");
        sync->setUser(u"alice");
        sync->setPassword(u"s3cret");
        sync->setZlibCompression(false);
        // The fixed subscription table that every synchronisation group reads comes with its generated class.
        ASSERT_TRUE(this->db_->delegate()->entityNamed(u"SISSubscription"));
    }
    // GoogleTest also calls this after a failed SetUp(), when the server may not have been made
    // yet.
    void TearDown() override {
        if (server_)
            server_->stop();
    }
    // Empties the table first, so the given row is the only one the check can find. The key is a
    // parameter so that a test can also store the version under a wrong name.
    void setServerProtocol(const std::u16string& key, const std::u16string& version) {
        this->exec(u"delete from \"{p}packageproperties\"");
        this->addDownloaded(key, version);
    }
    // Turns a synchronisation into a number: 0 when it went through, otherwise the error code,
    // with the reason kept in reason_. A success does not clear reason_, so read it only after a
    // result other than 0. Exceptions that are not persistence exceptions go on to the test.
    int32_t syncFailure() {
        try {
            this->db_->synchronize(std::u16string(u"system"));
        } catch (const objectlayer::ZYRPersistenceException& e) {
            reason_ = e.reason().value_or(u"");
            return e.errorCode();
        }
        return 0;
    }

    std::unique_ptr<testsupport::SyncTestServer> server_;
    std::u16string reason_;
};
TYPED_TEST_SUITE_P(PackageProtocolCheckTest);

TYPED_TEST_P(PackageProtocolCheckTest, AServerOlderThanProtocolFourFailsTheSynchronisation) {
    using objectlayer::ZYRDatabaseDelegate;
    // The initial synchronisation (no range yet) checks nothing; a device with its range does.
    this->setServerProtocol(u"protocol_version", u"3");
    EXPECT_EQ(this->syncFailure(), 0);
    this->addRange(1000, 1999, 1000, u"dev1", 1);
    // Removes any row kept under the remote id ".", so the device's range is the one under dev1.
    this->exec(u"delete from \"{p}keygenerator\" where \"remote_id\" = '.'");
    this->setServerProtocol(u"protocol_version", u"4");
    EXPECT_EQ(this->syncFailure(), 0);
    // The unchecked initial exchange and the one at version 4 both reached the server.
    EXPECT_EQ(this->server_->sessions(), 2);
    EXPECT_EQ(this->server_->lastVersion(), TypeParam::kScriptVersion) << "the package's own scripts";
    // A newer server is accepted. The check fails when 4 is greater than the server's version:
    // false for 4 and 5, true for 3.
    this->setServerProtocol(u"protocol_version", u"5");
    EXPECT_EQ(this->syncFailure(), 0);
    this->setServerProtocol(u"protocol_version", u"3");
    EXPECT_EQ(this->syncFailure(), ZYRDatabaseDelegate::kErrProtocolVersion);
    EXPECT_EQ(this->reason_, u"device protocol version is incompatible with the server protocol version. (4) > 3");
    // With no row under the expected key the server's version counts as 0, and 4 > 0 fails just as
    // 4 > 3 does.
    this->setServerProtocol(u"protocol-version", u"4");
    EXPECT_EQ(this->syncFailure(), ZYRDatabaseDelegate::kErrProtocolVersion) << "a key spelled otherwise is not found";
    EXPECT_EQ(this->reason_, u"device protocol version is incompatible with the server protocol version. (4) > 0");
}

REGISTER_TYPED_TEST_SUITE_P(PackageProtocolCheckTest, AServerOlderThanProtocolFourFailsTheSynchronisation);

// Operation replay.

template <class P>
class PackageReplayTest : public PackageKeysTest<P> {
  protected:
    // The lettered columns as the getters read them back: a is the remote id, b the request id, c
    // the component, d the entity key, f the operation, g the parameters and j the completed flag.
    // No replay log is given, so replayLog() is empty for these rows.
    void addReplay(int64_t requestId, const char16_t* remote, bool completed) {
        this->exec(
            platform::format(u"insert into \"{p}operationreplay\" (\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\","
                             u"\"j\") values ('%@',%lld,'PKG.Entity_rs','7','{}','create',"
                             u"'{\"entity\":{}}',%d)",
                             std::u16string(remote), requestId, completed ? 1 : 0));
    }
    // Keeps the order of the list, as the tests compare the order too. A null list gives an empty
    // result, because the loop tests the pointer before asking for the size. Each item must be an
    // operation-replay row, since the result of the cast is used unchecked.
    static std::vector<int64_t> requestIds(const objectlayer::generated::ObjectListPtr& list) {
        std::vector<int64_t> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<typename P::OperationReplay>(list->item(i))->requestId());
        return out;
    }
};
TYPED_TEST_SUITE_P(PackageReplayTest);

TYPED_TEST_P(PackageReplayTest, FindReadyToFinishGivesTheCompletedRowsInRequestOrder) {
    using P = TypeParam;
    using Replay = typename P::OperationReplay;
    // With no rows the finder gives an empty list and not null.
    EXPECT_EQ(Replay::findReadyToFinish()->size(), 0);
    // Put in out of order and with 25 not completed, so neither the order of insertion nor a
    // finder that ignores the flag could give 10, 20, 30. Request 20 belongs to another remote id
    // and still counts.
    this->addReplay(30, u"dev1", true);
    this->addReplay(10, u"dev1", true);
    this->addReplay(25, u"dev1", false);
    this->addReplay(20, u"dev2", true);
    EXPECT_EQ(this->requestIds(Replay::findReadyToFinish()), (std::vector<int64_t>{10, 20, 30}));
    // The arguments are the rows to skip and the most to return: of 10, 20 and 30 the first is
    // passed over and one is taken.
    EXPECT_EQ(this->requestIds(Replay::findReadyToFinish(1, 1)), (std::vector<int64_t>{20}));
    const auto row = std::dynamic_pointer_cast<Replay>(Replay::findReadyToFinish()->item(0));
    EXPECT_EQ(row->remoteId(), u"dev1");
    EXPECT_EQ(row->component(), u"PKG.Entity_rs");
    EXPECT_EQ(row->entityKey(), u"7");
    EXPECT_EQ(row->operation(), u"create");
    EXPECT_EQ(row->parameters(), u"{\"entity\":{}}");
    EXPECT_EQ(row->replayLog(), std::nullopt);
    EXPECT_TRUE(row->completed());
    // find() goes by request id and also reaches a row that is not completed, which the finder
    // above leaves out. An unknown id gives null.
    EXPECT_EQ(Replay::find(25)->completed(), false);
    EXPECT_EQ(Replay::find(99), nullptr);
}

TYPED_TEST_P(PackageReplayTest, TheReplayFindersRunOnTheTableAsTheMetadataMakesIt) {
    using Replay = typename TypeParam::OperationReplay;
    // Only requests 1 and 3 fit dev1: 2 is already completed and 4 belongs to dev2. They go in
    // with 3 first, so the expected order has to come from the finder.
    this->addReplay(3, u"dev1", false);
    this->addReplay(1, u"dev1", false);
    this->addReplay(2, u"dev1", true);
    this->addReplay(4, u"dev2", false);
    // Their texts test no columns that the table lacks.
    EXPECT_EQ(this->requestIds(Replay::findReadyToReplay(u"dev1")), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(this->requestIds(Replay::findAsyncOperationToReplay(u"dev1")), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(this->requestIds(Replay::findReadyToReplay(u"dev2", 0, 1)), (std::vector<int64_t>{4}));
}

TYPED_TEST_P(PackageReplayTest, ReplayOperationsAreRefusedOnTheDeviceWith2002AndChangeNothing) {
    using Replay = typename TypeParam::OperationReplay;
    this->addReplay(5, u"dev1", false);
    const auto row = Replay::find(5);
    ASSERT_TRUE(row);
    // Two of the calls need a row and the third is static; wrapped alike, all three pass through
    // the same checks.
    const std::function<void()> calls[] = {[&] { row->saveErrorInfo(); }, [&] { row->mbsReplay(); },
                                           [] { Replay::replay(); }};
    for (const auto& call : calls) {
        try {
            call();
            // Records a failure without leaving the test, so the remaining calls are still tried.
            ADD_FAILURE() << "raised nothing";
        } catch (const objectlayer::ZYRPersistenceException& e) {
            EXPECT_EQ(e.errorCode(), 2002);
            EXPECT_EQ(e.reason(), u"");
            // These two assertions stop the test before front() would be called on a missing or
            // empty list.
            ASSERT_TRUE(e.arguments());
            ASSERT_EQ(e.arguments()->size(), 1u);
            EXPECT_EQ(e.arguments()->front()->description(), u"void");
        }
    }
    // The single row is still as it was inserted, not completed and under dev1, so the refused
    // calls left no mark on these columns.
    EXPECT_EQ(this->column(u"select \"j\" || ',' || \"a\" from \"{p}operationreplay\""),
              std::vector<std::u16string>{u"0,dev1"});
    EXPECT_EQ(Replay::delegate()->name(), this->className(u"OperationReplay"));
}

REGISTER_TYPED_TEST_SUITE_P(PackageReplayTest, FindReadyToFinishGivesTheCompletedRowsInRequestOrder,
                            TheReplayFindersRunOnTheTableAsTheMetadataMakesIt,
                            ReplayOperationsAreRefusedOnTheDeviceWith2002AndChangeNothing);

}  // namespace packagetest
