// A local entity with a composite key, generated from the test package CGTEST in the shape of the client-only quota
// copy: its key class serves find, load and _pk, the key setters mark the object new instead of dirty, the columns
// follow the model's column order while the select list keeps the declaration order, the SQL types of its texts are
// the model's own, and its metadata lists the base's create and the stated tail (save, no _pk); the rows are written
// with the base's create, save, update and delete.
#include <gtest/gtest.h>

#include <functional>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRNumberUtil.h"
#include "packages/cgtest/CgtestPackage.h"
#include "packages/cgtest/ParamKinds.h"
#include "packages/kolva/KolvaMetadataSupport.h"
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
    ASSERT_EQ(Quota::info().queries.size(), 3u);
    EXPECT_EQ(Quota::info().queries[1].text,
              u" x.\"c\",x.\"d\",x.\"e\",x.\"a\",x.\"b\" FROM \"co_cgtest_1_0_quota_local\" x WHERE x.\"b\" = ?");
    EXPECT_EQ(Quota::info().queries[2].text,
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

TEST(CompositeKeyModel, OperationsListTheBaseCreateAndTheStatedTail) {
    using kolva::testing::metadata::kQuery;
    kolva::testing::metadata::expectOperations(
        Quota::info(), {{u"findAll", u"QUOTA_LOCAL*", true, 'o', {}},
                        {u"findByACTION_ID", u"QUOTA_LOCAL*", true, 'o', {{u"ACTION_ID", u"string"}}},
                        {u"findByBU_PARTNER", u"QUOTA_LOCAL*", true, 'o', {{u"BU_PARTNER", u"string"}}},
                        {u"findByPrimaryKey",
                         u"QUOTA_LOCAL",
                         true,
                         'o',
                         {{u"ACTION_ID", u"string"}, {u"BU_PARTNER", u"string"}}},
                        {u"create", u"void", false, 'c', {}},
                        {u"refresh", u"void", false, 'o', {}},
                        {u"save", u"void", false, 'o', {}},
                        {u"findWithQuery", u"QUOTA_LOCAL*", true, 'o', {kQuery}},
                        {u"getSize", u"int", true, 'o', {kQuery}}});
}

// Each attribute record ends with the column the metadata sets after the factory (the table's own), in the
// model's column order; the key class's attributes have none.
TEST(CompositeKeyModel, AttributeRecordsEndWithTheirTableColumns) {
    const auto entity = std::dynamic_pointer_cast<objectlayer::ZYREntityMetaDataRBS>(
        objectlayer::generated::metaData(Quota::info()));
    const std::pair<std::u16string_view, std::u16string_view> columns[] = {
        {u"QUOTA_PLAN", u"c"}, {u"QUOTA_ASIG", u"d"}, {u"QUOTA_IMPL", u"e"},
        {u"ACTION_ID", u"a"},  {u"BU_PARTNER", u"b"},
    };
    ASSERT_EQ(entity->attributes()->size(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const auto a = std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(entity->attributes()->item(i));
        EXPECT_EQ(a->name(), columns[i].first);
        EXPECT_EQ(a->column(), columns[i].second) << kolva::testing::metadata::utf8(columns[i].first);
        EXPECT_TRUE(a->isPersistent());
    }
    const auto key = QuotaKey::metaData();
    ASSERT_EQ(key->attributes()->size(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const auto a = std::dynamic_pointer_cast<objectlayer::ZYRAttributeMetaDataRBS>(key->attributes()->item(i));
        EXPECT_FALSE(a->isPersistent()) << "a key object's attribute has no column";
    }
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

// The texts of an entity and a key object: the attributes in metadata order, no surrogate-key line. A row whose key
// names no stored row any more is refused by refresh, and a new object by delete.
TEST_F(CompositeKeyTest, TextsAndTheRefusedRefreshAndDelete) {
    auto quota = Quota::getInstance();
    quota->setACTION_ID(u"ACT1");
    quota->setBU_PARTNER(u"P1");
    quota->setQUOTA_ASIG(platform::box(4));
    EXPECT_EQ(quota->toString(),
              u"\tQUOTA_LOCAL = \n\t    QUOTA_PLAN = (null),\n\t    QUOTA_ASIG = 4,\n\t    QUOTA_IMPL = (null),\n"
              u"\t    ACTION_ID = ACT1,\n\t    BU_PARTNER = P1,\n\t    isNew = 1,\n        isDirty = 1,\n"
              u"        isDeleted = 0,\n\t\n");
    EXPECT_EQ(keyOf(u"ACT1", u"P1")->toString(),
              u"\tQUOTA_LOCALKey = \n\t    ACTION_ID = ACT1,\n\t    BU_PARTNER = P1,\n\t    isNew = 1,\n"
              u"        isDirty = 0,\n        isDeleted = 0,\n\t\n");
    const auto expectCode = [](const std::function<void()>& call, int32_t code, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << " must raise";
        } catch (const objectlayer::ZYRBaseException& error) {
            EXPECT_EQ(error.errorCode(), code) << what;
        }
    };
    expectCode([] { Quota::getInstance()->delete_(); }, 21021, "delete of a new object");
    quota->create();
    const auto read = Quota::find(keyOf(u"ACT1", u"P1"));
    ASSERT_TRUE(read);
    exec(u"delete from \"co_cgtest_1_0_quota_local\"");
    expectCode([&] { read->refresh(); }, 22400, "refresh of a row that is gone");
}

// The operations the metadata lists for the rows the device writes: create and save insert a new row, save of a
// changed row writes it, and the partner's finder sees every action's rows.
TEST_F(CompositeKeyTest, CreateAndSaveWriteTheDevicesOwnRows) {
    make(u"ACT1", u"P1", 10);
    auto second = Quota::getInstance();
    second->setACTION_ID(u"ACT2");
    second->setBU_PARTNER(u"P1");
    second->setQUOTA_IMPL(platform::box(7));
    second->save();
    EXPECT_FALSE(second->isNew());
    EXPECT_FALSE(second->isDirty());
    EXPECT_EQ(rows(u"select \"a\", \"b\", \"c\", \"e\" from \"co_cgtest_1_0_quota_local\" order by \"a\"", 4),
              (std::vector<std::u16string>{u"ACT1,P1,10,(null)", u"ACT2,P1,(null),7"}));

    const auto changed = Quota::findByPrimaryKey(u"ACT2", u"P1");
    ASSERT_TRUE(changed);
    changed->setQUOTA_PLAN(platform::box(3));
    changed->save();
    EXPECT_EQ(rows(u"select \"c\" from \"co_cgtest_1_0_quota_local\" where \"a\" = 'ACT2'", 1),
              std::vector<std::u16string>{u"3"});
    EXPECT_EQ(Quota::findByBU_PARTNER(u"P1")->size(), 2);
    EXPECT_EQ(Quota::findByBU_PARTNER(u"P2")->size(), 0);

    // A second create of the same key is refused by the table's primary key and leaves the row as it was.
    auto twin = Quota::getInstance();
    twin->setACTION_ID(u"ACT1");
    twin->setBU_PARTNER(u"P1");
    twin->setQUOTA_PLAN(platform::box(99));
    EXPECT_ANY_THROW(twin->create());
    EXPECT_EQ(rows(u"select \"c\" from \"co_cgtest_1_0_quota_local\" where \"a\" = 'ACT1'", 1),
              std::vector<std::u16string>{u"10"});
}

}  // namespace
}  // namespace cgtest
