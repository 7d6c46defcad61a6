// The generated system classes of KOLVA for log records, change logs and server-initiated synchronisation
// subscriptions: their metadata and the log records of a KOLVA row; their behaviour on a real database is the one
// every package shares (LogsBehaviour.h), run here on KOLVA's classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalEntityDelegate.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRIndexMetaData.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/trace/ZYRLogLevel.h"
#include "objectlayer/util/MBOLogger.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/SystemLogs.h"
#include "packages/kolva/ZYR_KOLVALoggerImpl.h"
#include "packages/support/LogsBehaviour.h"
#include "platform/text/Utf.h"

namespace kolva::testing {
namespace {

using LogRecord = ZYR_KOLVALogRecordImpl;
using ChangeLog = ZYR_KOLVAChangeLogImpl;
using ChangeLogKey = ZYR_KOLVAChangeLogKey;
using Subscription = ZYR_KOLVASISSubscription;
using SubscriptionKey = ZYR_KOLVASISSubscriptionKey;

// Returns the operation names in stored order, since the tests compare the whole sequence and then
// pick operations by position. Metadata that is no entity fails the cast and yields an empty
// vector, so a wrong metadata type appears as a failed comparison and not as a crash.
std::vector<std::u16string> systemOperationNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(metadata);
    std::vector<std::u16string> out;
    // The null test stands first so that operations() is not reached after a failed cast.
    for (int32_t i = 0; entity && i < entity->operations()->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(i))->name());
    return out;
}

// Reads the key attributes in keyList() order, which matters for composite keys. Unlike
// systemOperationNames it dereferences its argument at once, so callers assert that the entity
// exists first. An attribute without a name still takes a slot, which keeps the count right.
std::vector<std::u16string> systemKeyNames(const std::shared_ptr<ZYREntityMetaDataRBS>& entity) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < entity->keyList()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(i))->name().value_or(u""));
    return out;
}

// Casts a generic object list to log records. A null list counts as empty. An element of another
// type becomes a null pointer but still takes its place, so the size alone does not prove that the
// elements are log records.
std::vector<std::shared_ptr<LogRecord>> logRecords(const objectlayer::generated::ObjectListPtr& list) {
    std::vector<std::shared_ptr<LogRecord>> out;
    for (int32_t i = 0; list && i < list->size(); ++i)
        out.push_back(std::dynamic_pointer_cast<LogRecord>(list->item(i)));
    return out;
}

TEST(KolvaSystemLogsMetadata, LogRecordEntityFollowsTheModel) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(LogRecord::metaData());
    // Stops the test here when the cast fails, because the lines below dereference the entity.
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id(), 54);
    EXPECT_EQ(entity->name(), u"LogRecordImpl");
    EXPECT_EQ(entity->table(), u"kolva_1_0_logrecordimpl");
    EXPECT_EQ(entity->synchronizationGroup(), u"system");
    EXPECT_TRUE(entity->allowPending());
    EXPECT_FALSE(entity->isClientOnly());
    EXPECT_EQ(systemKeyNames(entity), (std::vector<std::u16string>{u"messageId"}));
    // Scheme 1 here contrasts with the 0 expected for the change log's surrogateKey.
    EXPECT_EQ(entity->getAttribute(u"messageId")->generatedScheme(), 1);
    EXPECT_EQ(entity->getAttribute(u"timestamp")->sqlType(), u"datetime");
    // Counted from 0, this sequence puts create at 0, refresh at 3 and findWithQuery at 10. The
    // lookups below use those positions, so adding or moving an operation means changing them too.
    EXPECT_EQ(systemOperationNames(entity),
              (std::vector<std::u16string>{u"create", u"update", u"delete", u"refresh", u"_pk", u"submitPending",
                                           u"cancelPending", u"submitPendingOperations", u"cancelPendingOperations",
                                           u"save", u"findWithQuery", u"getSize"}));
    const auto create = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(0));
    EXPECT_TRUE(create->isCreate());
    const auto findWithQuery = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(10));
    EXPECT_TRUE(findWithQuery->isStatic());
    // The trailing star marks a list of the named type, so findWithQuery returns many records and
    // not one.
    EXPECT_EQ(findWithQuery->returnType()->name(), u"LogRecordImpl*");
    const auto refresh = std::dynamic_pointer_cast<ZYROperationMetaData>(entity->operations()->item(3));
    EXPECT_FALSE(refresh->isStatic());
    // Refresh must fall into none of the three changing kinds, although it stands in the same list
    // as create, update and delete.
    EXPECT_FALSE(refresh->isCreate() || refresh->isUpdate() || refresh->isDelete());
    // An assertion and not an expectation, since item(0) is read next.
    ASSERT_EQ(entity->indexList()->size(), 1);
    const auto index = std::dynamic_pointer_cast<ZYRIndexMetaData>(entity->indexList()->item(0));
    EXPECT_EQ(index->name(), u"findByEntityTypeIndex");
    EXPECT_EQ(index->attributes()->size(), 2);
    EXPECT_FALSE(entity->getAttribute(u"pendingChange")->sqlDefault().value_or(u"").empty());
}

// The change log differs from the log record in three linked ways: it is client-only, it allows no
// pending changes, and its operation list has neither the submit and cancel operations nor create,
// update and delete. Its key has two parts, held in a key structure of its own.
TEST(KolvaSystemLogsMetadata, ChangeLogEntityAndKeyFollowTheModel) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(ChangeLog::metaData());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id(), 39);
    EXPECT_EQ(entity->table(), u"kolva_1_0_changelogimpl");
    EXPECT_EQ(entity->synchronizationGroup(), u"SyncGrpPdvLoadCtrl");
    EXPECT_FALSE(entity->allowPending());
    EXPECT_TRUE(entity->isClientOnly());
    // The comparison is ordered: entityType comes before surrogateKey.
    EXPECT_EQ(systemKeyNames(entity), (std::vector<std::u16string>{u"entityType", u"surrogateKey"}));
    EXPECT_EQ(entity->keyClass(), u"ChangeLogKey");
    EXPECT_EQ(entity->getAttribute(u"surrogateKey")->generatedScheme(), 0) << "the server's key, not generated";
    EXPECT_EQ(systemOperationNames(entity),
              (std::vector<std::u16string>{u"refresh", u"save", u"findWithQuery", u"getSize"}));
    EXPECT_EQ(entity->indexList()->size(), 0);

    const auto key = ChangeLogKey::metaData();
    EXPECT_FALSE(std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(key)) << "a key structure has a class record";
    EXPECT_EQ(key->name(), u"ChangeLogKey");
    EXPECT_EQ(key->getAttribute(u"entityType")->ident(), 5906);
    EXPECT_EQ(key->getAttribute(u"surrogateKey")->sqlType(), u"decimal(20,0)");
    EXPECT_EQ(key->getAttribute(u"surrogateKey")->column().value_or(u""), u"");
}

// Covers a row class and its key structure together, because the two describe the same key parts
// with different lengths.
TEST(KolvaSystemLogsMetadata, SubscriptionEntityOverTheFixedTable) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(Subscription::metaData());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->id(), 167);
    EXPECT_EQ(entity->name(), u"SISSubscription");
    EXPECT_EQ(entity->table(), u"zyr_sis_subscription") << "no package prefix";
    EXPECT_EQ(entity->synchronizationGroup(), u"system");
    EXPECT_FALSE(entity->allowPending());
    EXPECT_TRUE(entity->isClientOnly());
    EXPECT_TRUE(entity->superClassDefined());
    EXPECT_EQ(entity->keyClass(), u"SISSubscriptionKey");
    EXPECT_EQ(systemKeyNames(entity), (std::vector<std::u16string>{u"domain", u"package", u"syncGroup", u"clientId"}));
    EXPECT_EQ(systemOperationNames(entity), (std::vector<std::u16string>{u"refresh", u"save"}));
    // The column order of the fixed statements.
    std::vector<std::u16string> columns;
    // Walks the attributes in their own order and collects column names, so the comparison below
    // fails on a moved column as well as on a renamed one.
    for (int32_t i = 0; i < entity->attributes()->size(); ++i)
        columns.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->attributes()->item(i))->column().value_or(u""));
    EXPECT_EQ(columns, (std::vector<std::u16string>{u"device_id", u"user_name", u"h", u"i", u"admin_lock", u"l", u"m",
                                                    u"n", u"domain", u"pkg", u"sync_group", u"cid"}));
    EXPECT_EQ(entity->getAttribute(u"appname")->defaultValue(), u"zyr");
    EXPECT_EQ(entity->getAttribute(u"protocol")->defaultValue(), u"TCN");
    EXPECT_TRUE(entity->getAttribute(u"address")->isNullable());
    EXPECT_EQ(entity->getAttribute(u"package")->sqlType(), u"varchar(100)");
    // Here the SQL length equals the maximum length, 100 and 100; the key structure below repeats
    // the pattern with 300 and 300.
    EXPECT_EQ(entity->getAttribute(u"package")->maxLength(), 100);

    const auto key = SubscriptionKey::metaData();
    EXPECT_EQ(key->name(), u"SISSubscriptionKey");
    EXPECT_EQ(key->attributes()->size(), 4);
    EXPECT_EQ(key->getAttribute(u"package")->ident(), 5855);
    EXPECT_EQ(key->getAttribute(u"package")->sqlType(), u"varchar(300)") << "longer than the row's own columns";
    EXPECT_EQ(key->getAttribute(u"package")->maxLength(), 300);
    // Inside the key structure the parts carry no key flag; the entity's keyList() is what names
    // them as keys.
    EXPECT_FALSE(key->getAttribute(u"package")->isKey());
    // Comparing two shared pointers compares the addresses they hold, so this fails if metaData()
    // builds a new object on a second call.
    EXPECT_EQ(Subscription::metaData(), Subscription::metaData()) << "one metadata object per class";
}

// The log records of a KOLVA row, through its generated accessor.
class KolvaSystemLogsTest : public KolvaFixture {
  protected:
    // Stores one log record with a fixed message text. The message id is the record's key, so a
    // test passes a different one for each record it wants to keep.
    void saveRecord(int64_t messageId, const std::u16string& component, const std::u16string& key,
                    const std::u16string& requestId) {
        auto record = LogRecord::getInstance();
        record->setMessageId(messageId);
        record->setComponent(component);
        record->setEntityKey(key);
        record->setRequestId(requestId);
        record->setMessage(u"row message");
        record->save();
    }
};

TEST_F(KolvaSystemLogsTest, ARowAnswersItsOwnLogRecords) {
    const auto load = ZYR_KOLVAPDV_LDCTRL::getInstance();
    load->setUSERID(u"ALICE");
    load->setPDV_NUMBER(u"0000012345");
    load->LOAD_PDV_LDCTRL();
    // A log record holds its entity key as text, so the numeric surrogate key is converted before
    // it is stored.
    const std::u16string key = platform::u16(std::to_string(load->surrogateKey()));
    saveRecord(1, u"PDV_LDCTRL", key, u"20");
    saveRecord(2, u"PDV_LDCTRL", key, u"3");
    // Has the same key as the two records above but another component, so it must not be returned:
    // matching on the key alone would give three records.
    saveRecord(3, u"PDV_HEAD_LDCTRL", key, u"40");
    const auto mine = logRecords(load->getLogRecords());
    ASSERT_EQ(mine.size(), 2u);
    // Request 20 is expected before request 3. That agrees with ascending order as text, where the
    // character 2 sorts before 3; ascending order as numbers would swap the two.
    EXPECT_EQ(mine[0]->requestId(), u"20");
    EXPECT_EQ(mine[1]->requestId(), u"3");
}

}  // namespace
}  // namespace kolva::testing

// The behaviour every package's log, change-log and subscription classes share, on KOLVA's.
namespace packagetest {
// Registers the shared typed suite once for KolvaTraits. It stands in packagetest because the
// macro looks up the suite's generated names from the namespace it is used in. The prefix Kolva
// goes into the test names and keeps them apart from other instantiations of the suite.
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackageLogsTest, kolva::testing::KolvaTraits);
}  // namespace packagetest
