// The CMKT database made, filled and reopened on the same file beside a KOLVA database in the same home: key
// ranges, a package property, the personalisation key and an offline credential read back through a new package
// database object, and the KOLVA file keeps its own rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmktTestPackage.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "packages/cmkt/SystemKeys.h"
#include "packages/cmkt/SystemPersonalization.h"
#include "packages/kolva/SystemKeys.h"
#include "packages/kolva/ZYR_KOLVAKOLVADB.h"
#include "platform/core/Format.h"

namespace cmkt::testing {
namespace {

TEST_F(CmktDatabaseFixture, TwoPackagesInOneHomeEachReopenOnTheirOwnFile) {
    const auto kolvaDb = std::make_shared<kolva::ZYR_KOLVAKOLVADB>(kolva::ZYR_KOLVAKOLVADB::Token{});
    kolvaDb->getSynchronizationProfile()->setUser(u"alice");
    kolvaDb->createDatabase();
    kolvaDb->delegate();
    EXPECT_NE(kolvaDb->getDbPath(), db_->getDbPath());
    const auto kolvaProperty = kolva::ZYR_KOLVAPackageProperties::getInstance();
    kolvaProperty->setKey(u"mode");
    kolvaProperty->setValue(u"KOLVA");
    kolvaProperty->save();

    exec(u"insert into \"cmkt_1_0_keygenerator\" (\"first_id\",\"last_id\",\"next_id\",\"remote_id\",\"batch_id\") "
         u"values (5000,5999,5000,'dev1',1)");
    EXPECT_EQ(ZYR_CMKTKeyGenerator::generateId(), 5000);
    const auto property = ZYR_CMKTPackageProperties::getInstance();
    property->setKey(u"mode");
    property->setValue(u"CMKT");
    property->save();
    const auto parameters = ZYR_CMKTPersonalizationParameters::getInstance();
    parameters->setPK_USERID(u"ALICE");
    parameters->save();
    db_->delegate()->storeCredential(u"alice", u"pw");

    // The same file through a new package database object.
    db_->closeConnection();
    const auto reopened = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    reopened->getSynchronizationProfile()->setUser(u"alice");
    ASSERT_TRUE(reopened->databaseExists());
    reopened->createDatabase();
    reopened->delegate();
    EXPECT_EQ(ZYR_CMKTKeyGenerator::generateId(), 5020) << "the stored next id; the rest of the old block is lost";
    const auto back = ZYR_CMKTPackageProperties::find(u"mode");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value(), u"CMKT");
    EXPECT_EQ(back->getLastOperation(), u"create");
    EXPECT_TRUE(reopened->hasPendingOperations());
    EXPECT_EQ(ZYR_CMKTPersonalizationParameters::getInstance()->PK_USERID(), u"ALICE");
    EXPECT_TRUE(reopened->delegate()->offlineLogin(u"alice", u"pw"));
    EXPECT_FALSE(reopened->delegate()->offlineLogin(u"alice", u"wrong"));

    // The KOLVA package's generated classes are bound to its own database, whose file kept its rows.
    const auto kolvaBack = kolva::ZYR_KOLVAPackageProperties::find(u"mode");
    ASSERT_TRUE(kolvaBack);
    EXPECT_EQ(kolvaBack->value(), u"KOLVA");
    EXPECT_EQ(kolva::ZYR_KOLVAPackageProperties::findWithQuery(ZYRQuery::getInstance())->size(), 1);
    EXPECT_EQ(ZYR_CMKTPackageProperties::findWithQuery(ZYRQuery::getInstance())->size(), 1);
}

}  // namespace
}  // namespace cmkt::testing

namespace cmkt::testing {
namespace {

TEST(CmktBesideKolva, AFileMadeAfterTheOtherPackagesAnswersItsOwnCatalogue) {
    objectlayer::testing::TempHome home;
    // Both objects are made before either file.
    const auto kolvaDb = std::make_shared<kolva::ZYR_KOLVAKOLVADB>(kolva::ZYR_KOLVAKOLVADB::Token{});
    const auto cmktDb = std::make_shared<ZYR_CMKTCMKTDB>(ZYR_CMKTCMKTDB::Token{});
    kolvaDb->getSynchronizationProfile()->setUser(u"alice");
    kolvaDb->createDatabase();
    cmktDb->getSynchronizationProfile()->setUser(u"alice");
    cmktDb->createDatabase();
    EXPECT_EQ(packagetest::describeTables(*cmktDb, {"cmkt_1_0_keygenerator"}).size(), 1u);
    EXPECT_EQ(packagetest::describeTables(*kolvaDb, {"kolva_1_0_keygenerator"}).size(), 1u);
}

}  // namespace
}  // namespace cmkt::testing
