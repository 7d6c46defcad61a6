// A local entity with a composite key, generated from the test package CGTEST: its key class serves find, load and
// _pk, the key setters mark the object new instead of dirty, the columns follow the model's column order while the
// select list keeps the declaration order, and the SQL types of its texts are the model's own.
#include <gtest/gtest.h>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "packages/cgtest/CgtestPackage.h"
#include "packages/cgtest/ParamKinds.h"
#include "packages/kolva/KolvaTestPackage.h"

namespace cgtest {
namespace {

using Quota = ZYR_KOLVAQUOTA_LOCAL;
using QuotaKey = ZYR_KOLVAQUOTA_LOCALKey;

std::shared_ptr<QuotaKey> keyOf(const std::u16string& action, const std::u16string& partner) {
    auto key = QuotaKey::getInstance();
    key->setACTION_ID(action);
    key->setBU_PARTNER(partner);
    return key;
}

TEST(CompositeKeyModel, TextsAndMetadataFollowTheModel) {
    EXPECT_EQ(Quota::info().findAllText, u" x.\"c\",x.\"d\",x.\"e\",x.\"a\",x.\"b\" FROM \"co_cgtest_1_0_quota_local\" x");
    ASSERT_EQ(Quota::info().queries.size(), 2u);
    EXPECT_EQ(Quota::info().queries[1].text,
              u"SELECT x.\"c\",x.\"d\",x.\"e\",x.\"a\",x.\"b\" FROM \"co_cgtest_1_0_quota_local\" x WHERE x.\"a\" = ? "
              u"AND x.\"b\" = ?");
    const auto entity = std::dynamic_pointer_cast<objectlayer::ZYREntityMetaDataRBS>(
        objectlayer::generated::metaData(Quota::info()));
    EXPECT_EQ(entity->keyClass(), u"QUOTA_LOCALKey");
    ASSERT_EQ(entity->keyList()->size(), 2);
    const auto action =
        std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(entity->getAttribute(u"ACTION_ID"));
    EXPECT_EQ(action->sqlType(), u"varchar(24)") << "the model's own SQL type";
    EXPECT_EQ(action->maxLength(), 24);
    EXPECT_EQ(action->column(), u"a");
    EXPECT_TRUE(action->isKey());
}

class CompositeKeyTest : public kolva::testing::KolvaDatabaseFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaDatabaseFixture::SetUp();
        // The key class is found by name in the class registry, as the package database registers its classes.
        cgtest::registerClasses(db_->delegate(), db_);
        exec(u"create table \"co_cgtest_1_0_quota_local\" (\"a\" varchar(24) not null, \"b\" varchar(10) not null, "
             u"\"c\" integer, \"d\" integer, \"e\" integer, primary key (\"a\", \"b\"))");
    }
    static std::shared_ptr<Quota> make(const std::u16string& action, const std::u16string& partner, int plan) {
        auto quota = Quota::getInstance();
        quota->setACTION_ID(action);
        quota->setBU_PARTNER(partner);
        quota->setQUOTA_PLAN(platform::box(plan));
        quota->create();
        return quota;
    }
};

TEST_F(CompositeKeyTest, FindLoadAndPkWorkWithTheKeyObject) {
    make(u"ACT1", u"P1", 10);
    make(u"ACT1", u"P2", 20);
    make(u"ACT2", u"P1", 30);
    EXPECT_EQ(rows(u"select \"a\", \"b\", \"c\" from \"co_cgtest_1_0_quota_local\" order by \"a\", \"b\"", 3),
              (std::vector<std::u16string>{u"ACT1,P1,10", u"ACT1,P2,20", u"ACT2,P1,30"}));

    const auto found = Quota::find(keyOf(u"ACT1", u"P2"));
    ASSERT_TRUE(found);
    EXPECT_EQ(objectlayer::ZYRNumberUtil::getInt_n(found->QUOTA_PLAN()), 20);
    EXPECT_EQ(Quota::find(keyOf(u"ACT2", u"P2")), nullptr);
    EXPECT_EQ(Quota::load(keyOf(u"ACT2", u"P1"))->BU_PARTNER(), u"P1");
    try {
        Quota::load(keyOf(u"ACT9", u"P1"));
        ADD_FAILURE() << "a missing row must raise";
    } catch (const objectlayer::ZYRBaseException& error) {
        EXPECT_EQ(error.errorCode(), 22400);
    }
    const auto key = found->_pk();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ACTION_ID(), u"ACT1");
    EXPECT_EQ(key->BU_PARTNER(), u"P2");
    const auto again = Quota::find(key);
    ASSERT_TRUE(again) << "the key object finds its own row";
    EXPECT_EQ(again->ACTION_ID(), u"ACT1");
    EXPECT_EQ(again->BU_PARTNER(), u"P2");
    EXPECT_EQ(Quota::findByPrimaryKey(u"ACT1", u"P2")->BU_PARTNER(), u"P2");
    EXPECT_EQ(Quota::findByACTION_ID(u"ACT1")->size(), 2);
}

TEST_F(CompositeKeyTest, KeySettersMarkNewCountsMarkDirty) {
    make(u"ACT1", u"P1", 10);
    const auto row = Quota::find(keyOf(u"ACT1", u"P1"));
    ASSERT_TRUE(row);
    ASSERT_FALSE(row->isNew());
    row->setQUOTA_ASIG(platform::box(4));
    EXPECT_TRUE(row->isDirty());
    row->update();
    EXPECT_EQ(rows(u"select \"d\" from \"co_cgtest_1_0_quota_local\"", 1), std::vector<std::u16string>{u"4"});

    const auto moved = Quota::find(keyOf(u"ACT1", u"P1"));
    moved->setBU_PARTNER(u"P1");
    EXPECT_FALSE(moved->isNew()) << "the same value names the same row";
    moved->setBU_PARTNER(u"P9");
    EXPECT_TRUE(moved->isNew());
    EXPECT_FALSE(moved->isDirty());
    try {
        moved->update();
        ADD_FAILURE() << "an update of a new object must raise";
    } catch (const objectlayer::ZYRBaseException& error) {
        EXPECT_EQ(error.errorCode(), 21020);
    }
    // The key object's setters mark nothing.
    const auto key = QuotaKey::getInstance();
    const bool dirty = key->isDirty();
    key->setACTION_ID(u"X");
    EXPECT_EQ(key->isDirty(), dirty);

    row->delete_();
    EXPECT_TRUE(rows(u"select \"a\" from \"co_cgtest_1_0_quota_local\"", 1).empty());
}

}  // namespace
}  // namespace cgtest
