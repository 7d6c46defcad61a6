// The personalisation classes of KOLVA over a real package database: the parameters object with its client key
// PK_USERID (stored in "co_kolva_1_0_clientpersonalization") and its session keys username and password (held in
// memory only), the local entity over the client-key table, and the key-name structure.
#include <gtest/gtest.h>

#include <algorithm>

#include "KolvaTestPackage.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/SystemPersonalization.h"
#include "platform/core/Exception.h"

namespace kolva {
namespace {

using namespace objectlayer;

constexpr char16_t kClientKeyRows[] =
    u"select key_name, \"user\", value, user_defined from co_kolva_1_0_clientpersonalization order by key_name";

class KolvaPersonalisationTest : public testing::KolvaFixture {};

TEST_F(KolvaPersonalisationTest, ANewObjectHasAnEmptyUserIdThatTheApplicationDidNotSet) {
    const auto parameters = ZYR_KOLVAPersonalizationParameters::getInstance();
    EXPECT_EQ(parameters->PK_USERID(), u"");
    EXPECT_FALSE(parameters->PK_USERIDUserDefined());
    EXPECT_EQ(parameters->username(), std::nullopt);
    EXPECT_FALSE(parameters->usernameUserDefined());
    EXPECT_EQ(parameters->password(), std::nullopt);
    EXPECT_FALSE(parameters->passwordUserDefined());
    EXPECT_EQ(parameters->clientPersonalizationTableName(), u"co_kolva_1_0_clientpersonalization");
    // Nothing is written until the object is saved.
    EXPECT_TRUE(rows(kClientKeyRows, 4).empty());
}

TEST_F(KolvaPersonalisationTest, SettingAKeyMarksItSetEvenToTheValueItHolds) {
    const auto parameters = ZYR_KOLVAPersonalizationParameters::getInstance();
    parameters->setPK_USERID(u"");
    EXPECT_EQ(parameters->PK_USERID(), u"");
    EXPECT_TRUE(parameters->PK_USERIDUserDefined());

    // By id the key goes through the same setter; typed reads by id answer the fields.
    const auto byId = ZYR_KOLVAPersonalizationParameters::getInstance();
    byId->setAttributeString(ZYR_KOLVAPersonalizationParameters::kIdPK_USERID, u"ALICE");
    EXPECT_EQ(byId->PK_USERID(), u"ALICE");
    EXPECT_TRUE(byId->getAttributeBoolean(ZYR_KOLVAPersonalizationParameters::kIdPK_USERIDUserDefined));
    byId->setPassword(u"s3cret");
    EXPECT_TRUE(byId->getAttributeBoolean(ZYR_KOLVAPersonalizationParameters::kIdpasswordUserDefined));
    EXPECT_EQ(byId->getAttributeString(ZYR_KOLVAPersonalizationParameters::kIdPK_USERID), u"ALICE");
    // An id the class does not have is refused.
    EXPECT_THROW(byId->getAttributeString(ZYR_KOLVAClientPersonalization::kIdkey_name), platform::Exception);
    // No large values: the large-value accessors answer as the JSON accessors do.
    EXPECT_THROW(byId->getAttributeJson(ZYR_KOLVAPersonalizationParameters::kIdPK_USERID), platform::Exception);
    EXPECT_THROW(byId->getAttributeLargeObject(ZYR_KOLVAPersonalizationParameters::kIdPK_USERID, true),
                 platform::Exception);
}

TEST_F(KolvaPersonalisationTest, TheClientKeyRoundTripsThroughItsClientOnlyTable) {
    const auto parameters = ZYR_KOLVAPersonalizationParameters::getInstance();
    parameters->setPK_USERID(u"ALICE");
    parameters->save();
    EXPECT_EQ(rows(kClientKeyRows, 4), std::vector<std::u16string>{u"PK_USERID,alice,ALICE,1"});

    const auto again = ZYR_KOLVAPersonalizationParameters::getInstance();
    EXPECT_EQ(again->PK_USERID(), u"ALICE");
    EXPECT_TRUE(again->PK_USERIDUserDefined());

    // A second save updates the one row.
    again->setPK_USERID(u"BOB");
    again->save();
    EXPECT_EQ(rows(kClientKeyRows, 4), std::vector<std::u16string>{u"PK_USERID,alice,BOB,1"});

    // The local entity reads the same row.
    const auto stored = ZYR_KOLVAClientPersonalization::findAll();
    ASSERT_EQ(stored->size(), 1);
    const auto row = std::dynamic_pointer_cast<ZYR_KOLVAClientPersonalization>(stored->item(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->key_name(), u"PK_USERID");
    EXPECT_EQ(row->user(), u"alice");
    EXPECT_EQ(row->value(), u"BOB");
    EXPECT_TRUE(row->user_defined());
    const auto found = ZYR_KOLVAClientPersonalization::find(row->id_());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value(), u"BOB");
    EXPECT_EQ(found->_pk(), row->id_());
}

TEST_F(KolvaPersonalisationTest, SessionKeysAreNeverStored) {
    const auto parameters = ZYR_KOLVAPersonalizationParameters::getInstance();
    parameters->setPK_USERID(u"ALICE");
    parameters->setUsername(u"alice");
    parameters->setPassword(u"s3cret");
    parameters->save();
    EXPECT_EQ(rows(kClientKeyRows, 4), std::vector<std::u16string>{u"PK_USERID,alice,ALICE,1"});
    // The session keys are sent with the synchronisation, from memory.
    parameters->saveUserNamePassword();
    const auto keys = parameters->getAllPersonalizationKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(),
                        std::pair<std::u16string, ZYRPersonalizationSource::Text>(u"password", u"s3cret")),
              keys.end());

    const auto again = ZYR_KOLVAPersonalizationParameters::getInstance();
    EXPECT_EQ(again->PK_USERID(), u"ALICE");
    EXPECT_EQ(again->username(), std::nullopt);
    EXPECT_EQ(again->password(), std::nullopt);
    EXPECT_FALSE(again->passwordUserDefined());
}

TEST_F(KolvaPersonalisationTest, ThePackageObjectIsOfTheGeneratedClass) {
    const auto source = db_->delegate()->personalizationParameters();
    const auto parameters = std::dynamic_pointer_cast<ZYR_KOLVAPersonalizationParameters>(source);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->PK_USERID(), u"");
    parameters->setPK_USERID(u"ALICE");
    parameters->save();
    // What the generated companions read as the default of their parameter.
    EXPECT_EQ(ZYRStringUtil::toString_object(source->getValue(u"PK_USERID")), u"ALICE");
    EXPECT_EQ(source->encryptedKeyNames(), std::vector<std::u16string>{u"password"});
    EXPECT_NE(parameters->toString().find(u"\tPersonalizationParameters = \n"), std::u16string::npos);
}

TEST_F(KolvaPersonalisationTest, FreshCompanionsTakeTheCurrentUserId) {
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRL_pull_pq::getInstance()->SyncpUseridParam(), u"");
    const auto parameters =
        std::dynamic_pointer_cast<ZYR_KOLVAPersonalizationParameters>(db_->delegate()->personalizationParameters());
    ASSERT_NE(parameters, nullptr);
    parameters->setPK_USERID(u"ALICE");
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRL_pull_pq::getInstance()->SyncpUseridParam(), u"ALICE");
    EXPECT_EQ(ZYR_KOLVAPDV_HEAD_LDCTRLSubscription::getInstance()->SyncpUserid(), u"ALICE");
}

TEST_F(KolvaPersonalisationTest, ClientRowsMarkAChangedKeyNewAndTellTheirDescriptionApart) {
    const auto row = ZYR_KOLVAClientPersonalization::getInstance();
    row->setKey_name(u"PK_USERID");
    row->setUser(u"alice");
    row->setValue(u"ALICE");
    row->setDescription_(u"the user id");
    row->save();
    EXPECT_FALSE(row->isNew());
    EXPECT_NE(row->id_(), 0);  // a locally made id

    const auto stored = ZYR_KOLVAClientPersonalization::find(row->id_());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->description_(), u"the user id");
    EXPECT_NE(stored->description(), u"the user id");
    EXPECT_NE(stored->toString().find(u"\tClientPersonalization = \n"), std::u16string::npos);
    stored->setId_(stored->id_());
    EXPECT_FALSE(stored->isNew());
    stored->setId_(stored->id_() + 1);
    EXPECT_TRUE(stored->isNew());
    EXPECT_FALSE(stored->isDirty());
    EXPECT_EQ(ZYR_KOLVAClientPersonalization::find(row->id_() + 1), nullptr);
}

TEST_F(KolvaPersonalisationTest, KeyPackageNamesStoreTheirFieldsWithoutMarkingDirty) {
    const auto name = ZYR_KOLVAKeyPackageName::getInstance();
    name->setKey_name(u"PK_USERID");
    name->setPackage_name(u"KOLVA:1.0");
    name->setUser_name(u"alice");
    name->setDomain_name(u"KOLVAET");
    EXPECT_FALSE(name->isDirty());
    EXPECT_EQ(name->getAttributeString(ZYR_KOLVAKeyPackageName::kIduser_name), u"alice");
    EXPECT_EQ(name->getAttributeString(ZYR_KOLVAKeyPackageName::kIdpackage_name), u"KOLVA:1.0");
    EXPECT_EQ(ZYR_KOLVAKeyPackageName::metaData()->name(), u"KeyPackageName");
    EXPECT_EQ(ZYR_KOLVAKeyPackageName::metaData()->attributes()->size(), 4);
}

}  // namespace
}  // namespace kolva
