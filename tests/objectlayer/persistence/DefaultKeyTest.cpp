// Attribute defaults from the personalisation keys of the personalised test package: the value of the key, none
// once the user gave the key, else the key's default; 21111 for a key without its "UserDefined" companion.
#include <gtest/gtest.h>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "support/testpkg/TestPackage.h"
#include "support/testpkg/TestPersonalisation.h"
#include "PersistenceTestSupport.h"

namespace objectlayer {
namespace default_key_test {

using testpkg::TestPackageDB;
using testpkg::TestPersonalizationParameters;

// The attribute goes straight into the entity calls instead of being looked up in ClientOnlyItem,
// so the default key is the one thing that differs between the cases.
std::shared_ptr<ZYRAttributeMetaDataRBS> attributeWithKey(std::optional<std::u16string> key) {
    auto attribute = ZYRAttributeMetaDataRBS::getInstance();
    attribute->setName(std::u16string(u"SyncpUserid"));
    attribute->setDefaultKey(std::move(key));
    return attribute;
}

// A null default reads as "(none)", which keeps it apart from a default that is the empty text;
// the first value check of PK_USERID needs that difference.
std::u16string text(const platform::ObjectPtr& value) {
    return value ? value->description() : u"(none)";
}

class DefaultKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db_->getSynchronizationProfile()->setUser(u"alice");
        // Both sources draw on the one counter, so no number comes out of both; it starts at 10
        // and is raised before use, which makes 11 the first id. The lambdas hold this, so the
        // delegate must not ask for an id once the fixture is gone.
        db_->delegate()->setKeySources([this] { return ++nextId_; }, [this] { return ++nextId_; });
        entity_ = db_->newEntity(u"ClientOnlyItem");
        ASSERT_TRUE(entity_);
        // The cast gives null for any other kind of parameters, and a fatal failure in SetUp keeps
        // the test body from running with a null params_.
        params_ = std::dynamic_pointer_cast<TestPersonalizationParameters>(db_->delegate()->personalizationParameters());
        ASSERT_TRUE(params_);
    }

    // Members are built in this order and destroyed in reverse, so the home is there before the
    // database and outlasts it.
    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::createPersonalised();
    std::shared_ptr<testpkg::TestEntity> entity_;
    std::shared_ptr<TestPersonalizationParameters> params_;
    int64_t nextId_ = 10;
};

TEST_F(DefaultKeyTest, TheKeysValueThenNoneOnceUserGivenThenTheDefault) {
    const auto userId = attributeWithKey(u"PK_USERID");
    EXPECT_FALSE(entity_->isUserDefinedInPK(*userId));
    EXPECT_EQ(text(entity_->getDefaultKey(*userId)), u"") << "the key's current value, the empty text";
    params_->setPK_USERID(u"ALICE");
    EXPECT_TRUE(entity_->isUserDefinedInPK(*userId));
    EXPECT_EQ(text(entity_->getDefaultKey(*userId)), u"ALICE");

    // A key without a value: none when the user gave it, else its default.
    const auto token = attributeWithKey(u"PK_TOKEN");
    EXPECT_EQ(entity_->getDefaultKey(*token), nullptr) << "no value and no default";
    params_->setKeyValue(u"PK_TOKEN", std::nullopt);
    EXPECT_EQ(entity_->getDefaultKey(*token), nullptr);
    const auto region = attributeWithKey(u"SK_REGION");
    // Clears the value without marking the key as given by the user, so the default NORTE answers.
    // The setKeyValue call below leaves the value just as empty but counts as given, and the
    // default no longer applies.
    params_->setAttributeNullableString(TestPersonalizationParameters::kRegion, std::nullopt);
    EXPECT_EQ(text(entity_->getDefaultKey(*region)), u"NORTE") << "not given by the user: the default";
    params_->setKeyValue(u"SK_REGION", std::nullopt);
    EXPECT_EQ(entity_->getDefaultKey(*region), nullptr) << "given as none by the user: none";
}

TEST_F(DefaultKeyTest, NoKeyGivesNothingAndAKeyWithoutCompanionRaises21111) {
    // An absent key and an empty key text must behave alike.
    for (const std::optional<std::u16string>& none : {std::optional<std::u16string>(), std::optional<std::u16string>(u"")}) {
        EXPECT_FALSE(entity_->isUserDefinedInPK(*attributeWithKey(none)));
        EXPECT_EQ(entity_->getDefaultKey(*attributeWithKey(none)), nullptr);
    }
    const auto unknown = attributeWithKey(u"PK_NONE");
    try {
        entity_->isUserDefinedInPK(*unknown);
        // Records the failure without leaving the test, so the checks after the try block still
        // run.
        ADD_FAILURE() << "no exception";
    } catch (const ZYRBaseException& error) {
        EXPECT_EQ(error.errorCode(), 21111);
        EXPECT_EQ(error.message(), u"PK_NONEUserDefined attribute error in PK.");
    }
    // getDefaultKey asks the value first: an undeclared key raises 22100 there.
    EXPECT_EQ(errorCodeOf([&] { entity_->getDefaultKey(*unknown); }), 22100);

    // A package without personalisation parameters has no companion to read.
    testing::TempHome other;
    const auto plain = TestPackageDB::create(false, u"PLAIN");
    EXPECT_EQ(errorCodeOf([&] { plain->newEntity(u"ClientOnlyItem")->getDefaultKey(*attributeWithKey(u"PK_USERID")); }),
              21111);
}

}  // namespace default_key_test
}  // namespace objectlayer
