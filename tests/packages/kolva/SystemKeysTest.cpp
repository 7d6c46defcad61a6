// The generated system classes of KOLVA: the metadata of the key generators, the package properties and the
// operation replay; their behaviour on a real database is the one every package shares (KeysBehaviour.h), run here
// on KOLVA's classes.
#include <gtest/gtest.h>

#include <algorithm>

#include "KolvaTestPackage.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYROperationMetaData.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "packages/kolva/SystemKeys.h"
#include "packages/support/KeysBehaviour.h"
#include "platform/core/Format.h"

namespace kolva::testing {
namespace {

std::vector<std::u16string> operationNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < metadata->operations()->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<ZYROperationMetaData>(metadata->operations()->item(i));
        EXPECT_EQ(op->id(), i + 1);
        out.push_back(op->name());
    }
    return out;
}

std::vector<std::u16string> keyNames(const std::shared_ptr<ZYRClassMetaDataRBS>& metadata) {
    const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(metadata);
    std::vector<std::u16string> out;
    for (int32_t i = 0; entity && i < entity->keyList()->size(); ++i)
        out.push_back(
            std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(entity->keyList()->item(i))->name().value_or(u""));
    return out;
}

TEST(KolvaSystemMetadata, TheKeyGeneratorsPropertiesAndReplayFollowTheModel) {
    struct Case {
        std::shared_ptr<ZYRClassMetaDataRBS> metadata;
        int32_t id;
        const char16_t* name;
        const char16_t* table;
        const char16_t* group;
        bool pending;
        bool superClassDefined;
        std::vector<std::u16string> keys;
        std::vector<std::u16string> operations;
    } const cases[] = {
        {ZYR_KOLVAKeyGenerator::metaData(),
         53,
         u"KeyGenerator",
         u"kolva_1_0_keygenerator",
         u"system",
         false,
         false,
         {u"remoteId", u"batchId"},
         {u"refresh", u"save"}},
        {ZYR_KOLVALocalKeyGenerator::metaData(),
         232,
         u"LocalKeyGenerator",
         u"co_kolva_1_0_localkeygenerator",
         u"",
         false,
         false,
         {u"remoteId", u"batchId"},
         {u"refresh", u"save"}},
        {ZYR_KOLVAPackageProperties::metaData(),
         148,
         u"PackageProperties",
         u"kolva_1_0_packageproperties",
         u"system",
         true,
         true,
         {u"key"},
         {u"refresh", u"_pk", u"submitPending", u"cancelPending", u"submitPendingOperations",
          u"cancelPendingOperations", u"save", u"findWithQuery", u"getSize"}},
        {ZYR_KOLVAOperationReplay::metaData(),
         70,
         u"OperationReplay",
         u"kolva_1_0_operationreplay",
         u"system",
         false,
         true,
         {u"requestId"},
         {u"saveErrorInfo", u"findReadyToFinish", u"refresh", u"_pk", u"save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(c.metadata);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->id(), c.id);
        EXPECT_EQ(entity->name(), c.name);
        EXPECT_EQ(entity->table(), c.table);
        EXPECT_EQ(entity->synchronizationGroup(), c.group);
        EXPECT_EQ(entity->allowPending(), c.pending);
        EXPECT_EQ(entity->isClientOnly(), !c.pending);
        EXPECT_EQ(entity->superClassDefined(), c.superClassDefined);
        EXPECT_EQ(keyNames(c.metadata), c.keys);
        EXPECT_EQ(operationNames(c.metadata), c.operations);
    }
    const auto properties = ZYR_KOLVAPackageProperties::metaData();
    const auto pk = std::dynamic_pointer_cast<ZYROperationMetaData>(properties->operations()->item(1));
    const auto submitAll = std::dynamic_pointer_cast<ZYROperationMetaData>(properties->operations()->item(4));
    ASSERT_TRUE(pk && submitAll);
    EXPECT_EQ(pk->returnType()->name(), u"string?");
    EXPECT_FALSE(pk->isStatic());
    EXPECT_TRUE(submitAll->isStatic());
    EXPECT_EQ(properties->getAttribute(u"key")->column(), u"a");
    EXPECT_EQ(properties->getAttribute(u"value")->column(), u"b");
    const auto replay = ZYR_KOLVAOperationReplay::metaData();
    EXPECT_EQ(replay->getAttribute(u"requestId")->column(), u"b");
    EXPECT_EQ(replay->getAttribute(u"requestId")->generatedScheme(), 1);
    EXPECT_EQ(ZYR_KOLVAKeyGenerator::metaData()->getAttribute(u"remoteId")->column(), u"remote_id");
}

}  // namespace
}  // namespace kolva::testing

// The behaviour every package's system classes share, on KOLVA's.
namespace packagetest {
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackageKeysTest, kolva::testing::KolvaTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackagePropertiesTest, kolva::testing::KolvaTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackageProtocolCheckTest, kolva::testing::KolvaTraits);
INSTANTIATE_TYPED_TEST_SUITE_P(Kolva, PackageReplayTest, kolva::testing::KolvaTraits);
}  // namespace packagetest
