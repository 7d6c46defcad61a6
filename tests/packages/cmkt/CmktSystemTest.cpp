// The CMKT package database on a real file where it differs from the other packages: the instance and its
// profiles, the personalisation header and the package logger, whose level is never set. What CMKT's system
// classes share with every package's runs in CmktSharedBehaviourTest.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/trace/ZYRLogger.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemLogs.h"
#include "packages/cmkt/SystemPersonalization.h"
#include "packages/cmkt/ZYR_CMKTLoggerImpl.h"
#include "platform/core/Format.h"

namespace cmkt::testing {
namespace {

// Checks the CMKT database object in three settings. A database built without a fixture shows its
// identity, its profile defaults and the calls it refuses. A second database gets personalisation
// parameters saved to it, and its header is decoded to see what they put there. The logger test
// writes records through the database's logger, reads them back as stored rows, then replaces the
// key sources so that the next record can get no key.
class CmktSystemTest : public CmktDatabaseFixture {};

TEST(CmktDatabase, OneInstanceWithThePackagesIdentityAndProfileDefaults) {
    objectlayer::testing::TempHome home;
    EXPECT_EQ(ZYR_CMKTCMKTDB::instance(), ZYR_CMKTCMKTDB::instance());
    const auto db = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    EXPECT_EQ(db->className(), u"ZYR_CMKTCMKTDB");
    EXPECT_EQ(db->name(), u"CMKT1_0");
    EXPECT_EQ(db->getPackageName(), u"CMKT:1.0");
    EXPECT_EQ(db->packageVersionedPrefix(), u"CMKT:1.0");
    EXPECT_EQ(db->defaultDomainName(), u"KOLVAET");
    EXPECT_EQ(db->getProtocolVersion(), 4);
    EXPECT_EQ(db->syncParamsVersion(), u"KOLVAET_cmkt.1_0");
    EXPECT_EQ(db->connectionProfile()->getPageSize(), 2048);
    const auto sync = db->getSynchronizationProfile();
    EXPECT_EQ(sync->item(u"domainName"), u"KOLVAET");
    EXPECT_EQ(sync->item(u"qzPort"), u"2480");
    EXPECT_EQ(sync->item(u"qzStreamType"), u"https") << "certificate-checked TLS unless the server says otherwise";
    EXPECT_EQ(sync->item(u"qzStreamParams"), u"trusted_certificates=");
    EXPECT_EQ(sync->item(u"qzUrlSuffix"), u"url_suffix=");
    EXPECT_FALSE(sync->containsKey(u"upa"));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYR_CMKTLoggerImpl>(db->logger()));
    EXPECT_EQ(db->metaData(), db->metaData());
    EXPECT_EQ(db->metaData()->name(), u"CMKTDB");
    // The profile was fetched before either switch and must show both changes, so the database has
    // to hand out its live profile here, not a copy.
    db->enableChangeLog();
    EXPECT_EQ(sync->item(u"changeLogEnabled"), u"true");
    db->disableChangeLog();
    EXPECT_EQ(sync->item(u"changeLogEnabled"), u"false");
    // A try block is used because the message matters too: only a fragment of the text has to
    // match, and ADD_FAILURE covers the case where the call returns normally.
    try {
        db->getOnlineLoginStatus();
        ADD_FAILURE() << "not offered";
    } catch (const platform::Exception& e) {
        EXPECT_NE(e.description().find(u"unrecognized selector"), std::u16string::npos);
    }
    EXPECT_THROW(db->onlineLogin(), ZYRPersistenceException) << "no user and password to log in with";
}

TEST_F(CmktSystemTest, ThePersonalisationHeaderLeavesOutTheSessionCredentials) {
    const auto parameters =
        std::dynamic_pointer_cast<ZYR_CMKTPersonalizationParameters>(db_->getPersonalizationParameters());
    ASSERT_TRUE(parameters);
    parameters->setPK_USERID(u"REP01");
    parameters->setUsername(u"rep01");
    parameters->setPassword(u"s3cret");
    parameters->save();
    // Both saves come before the header is built, so the credentials have been handed over for
    // storage and their absence from the header means something.
    parameters->saveUserNamePassword();
    const auto bytes = ZYRBase64Encoding::decode(db_->ppmHeader());
    const std::string json(bytes.begin(), bytes.end());
    // This match proves the header decoded to real content; without it the two absence checks
    // below would also pass on an empty string. The password is searched by value, so it would be
    // found under any key.
    EXPECT_NE(json.find("\"PK_USERID\":\"REP01\""), std::string::npos) << json;
    EXPECT_EQ(json.find("s3cret"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"username\""), std::string::npos) << json;
}

class CmktLogsTest : public CmktFixture {};

TEST_F(CmktLogsTest, ThePackageLoggerRecordsEveryLevelUnderItsComponent) {
    const auto logger = db_->logger();
    logger->trace(u"first");
    logger->fatal(u"second");
    const auto all = db_->getLogRecords(nullptr);
    ASSERT_EQ(all->size(), 2) << "the level is never set, so every level is recorded";
    for (int32_t i = 0; i < all->size(); ++i) {
        const auto record = std::dynamic_pointer_cast<ZYR_CMKTLogRecordImpl>(all->item(i));
        EXPECT_EQ(record->component(), u"CMKTDB");
        EXPECT_EQ(record->code(), 9999);
        // The request id is the message id in decimal text, so message 1002 must carry "1002".
        EXPECT_EQ(record->requestId(), platform::format(u"%lld", static_cast<long long>(record->messageId())));
        // Server keys start at 1001 and local keys at 101, so a record keyed from the local source
        // would fail here.
        EXPECT_GT(record->messageId(), 1000) << "an id of the server key range";
        EXPECT_EQ(record->getLastOperation(), u"create");
    }
    // Before any key range the record is dropped with one console line, not raised into the caller.
    std::vector<std::u16string> lines;
    // The sink keeps a reference to the local vector, so it has to be reset before the vector goes
    // out of scope.
    MBOLogger::setSinkForTesting([&lines](const std::u16string& line) { lines.push_back(line); });
    // Just the first source throws; the second still answers 1, so the failure comes from the
    // missing server key alone.
    db_->delegate()->setKeySources(
        []() -> int64_t {
            throw ZYRSynchronizeRequiredException(ZYRKeyGenerator::kErrNotPopulated, std::u16string(u"no range"));
        },
        [] { return int64_t{1}; });
    EXPECT_NO_THROW(logger->error(u"before the first synchronisation"));
    MBOLogger::setSinkForTesting(nullptr);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(db_->getLogRecords(nullptr)->size(), 2);
}

}  // namespace
}  // namespace cmkt::testing
