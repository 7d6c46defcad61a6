// A subscribed download table whose user id is 20 characters long, generated from the test package CGTEST: its
// companions state the wider columns ("varchar(80)" in the pull query and the synchronisation parameters,
// "varchar(20)" in the subscription) and the empty default that is a value, not nil. On a real file the empty
// default is what a user without a personalised user id subscribes, and a full-length user id survives the pull
// row, the parameters row and a reopened database.
#include <gtest/gtest.h>

#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "packages/cgtest/CgtestPackage.h"
#include "packages/cgtest/Subscribed.h"
#include "packages/kolva/KolvaMetadataSupport.h"
#include "packages/kolva/KolvaTestPackage.h"

namespace cgtest {
namespace {

using Guarantee = ZYR_KOLVAGUARANTEE_L20;
using PullQuery = ZYR_KOLVAGUARANTEE_L20_pull_pq;
using Subscription = ZYR_KOLVAGUARANTEE_L20Subscription;
using Parameters = ZYR_KOLVAGUARANTEE_L20SynchronizationParameters;
using objectlayer::ZYRAttributeMetaDataRBS;

// This is exactly 20 characters, the full length the model allows; the test below asserts the size
// before using it, so an edit that shortens the text can't quietly weaken the width check.
constexpr std::u16string_view kTwentyCharacters = u"USUARIO_CON_20_CARAC";

// The result is null both when the record has no attribute of that name and when the attribute is
// of another type, so the caller has to check it before reading from it.
std::shared_ptr<ZYRAttributeMetaDataRBS> attributeOf(const std::shared_ptr<objectlayer::ZYRClassMetaDataRBS>& record,
                                                     std::u16string_view name) {
    return std::dynamic_pointer_cast<ZYRAttributeMetaDataRBS>(record->getAttribute(std::u16string(name)));
}

TEST(SubscribedL20Model, CompanionsStateTheWideUserIdAndTheEmptyDefault) {
    struct Row {
        const char* where;
        std::shared_ptr<objectlayer::ZYRClassMetaDataRBS> record;
        std::u16string_view attribute;
        std::u16string_view sqlType;
        // An empty text and no value are different here: u"" expects a default that is present but
        // empty, while u"null" is an ordinary four-letter text and not an absent default.
        std::optional<std::u16string> defaultValue;
        bool syncParameter;
    };
    const Row rows[] = {
        {"pull query", PullQuery::metaData(), u"SyncpUseridParam", u"varchar(80)", u"", true},
        {"subscription", Subscription::metaData(), u"SyncpUserid", u"varchar(20)", u"null", false},
        {"synchronisation parameters", Parameters::metaData(), u"SyncpUserid", u"varchar(80)", u"", true},
    };
    for (const Row& row : rows) {
        const auto a = attributeOf(row.record, row.attribute);
        ASSERT_TRUE(a) << row.where;
        EXPECT_EQ(a->sqlType(), row.sqlType) << row.where;
        // The length counts characters and stays 20 even where the column is varchar(80), which
        // leaves four units per character (4 * 20 = 80); the subscription's varchar(20) leaves
        // one.
        EXPECT_EQ(a->maxLength(), 20) << row.where;
        EXPECT_EQ(a->defaultValue(), row.defaultValue) << row.where << ": defaultIsNil NO keeps the text";
        EXPECT_EQ(a->defaultKey(), u"PK_USERID") << row.where;
        EXPECT_TRUE(a->isNullable()) << row.where;
        EXPECT_EQ(a->isSynchronizationParameters(), row.syncParameter) << row.where;
    }
    // The stored text starts at the blank before the select list, without the word "select", and
    // names the columns in the order in which SetUp creates them.
    EXPECT_EQ(PullQuery::info().findAllText,
              u" s.\"username\",s.\"remoteId\",s.\"SyncpUseridParam\",s.\"id\" from "
              u"\"cgtest_1_0_guarantee_l20_pull_pq\" s");
}

class SubscribedL20Test : public kolva::testing::KolvaFixture {
  protected:
    // The base set-up has to run first, because bind() dereferences db_.
    void SetUp() override {
        kolva::testing::KolvaFixture::SetUp();
        bind();
        exec(u"create table \"cgtest_1_0_guarantee_l20\" (\"a\" varchar(40) not null, \"b\" decimal(28,8), "
             u"\"c\" decimal(20,0) not null primary key)");
        // Only "id" is unique in this table, so the engine would accept two rows with the same
        // user and value. The single rows expected after a repeated save or addSubscription
        // therefore come from the generated code, not from a constraint.
        exec(u"create table \"cgtest_1_0_guarantee_l20_pull_pq\" (\"username\" varchar(300), \"remoteId\" "
             u"varchar(300), \"SyncpUseridParam\" varchar(80), \"id\" decimal(20,0) not null primary key)");
        // The user is the primary key, so there is at most one parameters row per user.
        exec(u"create table \"co_cgtest_1_0_guarantee_l20sp\" (\"SyncpUserid\" varchar(80), "
             u"\"SyncpUseridUserDefined\" tinyint not null, \"size_sp\" integer not null, \"user_sp\" varchar(300) "
             u"not null primary key)");
    }
    // The test package's classes on the current database object (whose personalisation has no user id).
    void bind() { cgtest::registerClasses(db_->delegate(), db_); }
    // Each row comes back as its two columns joined by a comma, so an empty user id reads
    // "alice,". The sort keeps expectations with two rows stable.
    std::vector<std::u16string> pullRows() {
        return rows(u"select \"username\", \"SyncpUseridParam\" from \"cgtest_1_0_guarantee_l20_pull_pq\" order by "
                    u"\"SyncpUseridParam\"",
                    2);
    }
};

TEST_F(SubscribedL20Test, WithoutAPersonalisedUserIdTheEmptyDefaultIsSubscribed) {
    const auto parameters = Guarantee::getSynchronizationParameters();
    ASSERT_TRUE(parameters);
    EXPECT_FALSE(parameters->SyncpUseridUserDefined());
    parameters->save();
    EXPECT_EQ(pullRows(), std::vector<std::u16string>{u"alice,"}) << "the empty text, not NULL";
    parameters->save();
    EXPECT_EQ(pullRows(), std::vector<std::u16string>{u"alice,"}) << "one row per user and value";
}

TEST_F(SubscribedL20Test, AFullLengthUserIdSurvivesThePullRowAndAReopenedFile) {
    const std::u16string id(kTwentyCharacters);
    ASSERT_EQ(id.size(), 20u);
    const auto parameters = Guarantee::getSynchronizationParameters();
    parameters->setSyncpUserid(id);
    parameters->save();
    EXPECT_EQ(pullRows(), std::vector<std::u16string>{u"alice," + id});
    // The 1 in the middle shows that setSyncpUserid also marked the value as user defined; the
    // first test sees the flag false when nothing was set.
    EXPECT_EQ(rows(u"select \"SyncpUserid\", \"SyncpUseridUserDefined\", \"user_sp\" from "
                   u"\"co_cgtest_1_0_guarantee_l20sp\"",
                   3),
              std::vector<std::u16string>{id + u",1,alice"});

    // A subscription of the same width made through the structure; the subscriptions list both.
    const auto subscription = Subscription::getInstance();
    subscription->setSyncpUserid(u"OTRO_USUARIO_DE_20_C");
    Guarantee::addSubscription(subscription);
    // Adding the same subscription again must not add a row: two calls here plus the saved
    // parameters give two pull rows, not three.
    Guarantee::addSubscription(subscription);
    EXPECT_EQ(pullRows(), (std::vector<std::u16string>{u"alice,OTRO_USUARIO_DE_20_C", u"alice," + id}));
    EXPECT_EQ(Guarantee::getSubscriptions()->size(), 2);

    auto row = Guarantee::getInstance();
    row->setCODACUER(u"0000000042");
    row->setIMPGUAR(platform::Decimal::fromString("1500.25"));
    row->save();

    // The first connection is closed before a second database object opens the file, so what is
    // read below has to come from the file. db_ must be replaced before bind(), which registers
    // the classes on whatever db_ holds.
    db_->closeConnection();
    const auto reopened = std::make_shared<kolva::ZYR_KOLVAKOLVADB>(kolva::ZYR_KOLVAKOLVADB::Token{});
    reopened->getSynchronizationProfile()->setUser(u"alice");
    reopened->createDatabase();
    reopened->delegate();
    db_ = reopened;
    bind();

    const auto back = Guarantee::getSynchronizationParameters();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->SyncpUserid(), id);
    EXPECT_TRUE(back->SyncpUseridUserDefined());
    EXPECT_TRUE(PullQuery::findSub(u"alice", id));
    const auto found = Guarantee::findByCodAcuer(u"0000000042");
    ASSERT_EQ(found->size(), 1);
    const auto guarantee = std::dynamic_pointer_cast<Guarantee>(found->item(0));
    ASSERT_TRUE(guarantee->IMPGUAR());
    // The amounts are compared as numbers, so trailing zeros from the decimal(28,8) column make no
    // difference.
    EXPECT_EQ(guarantee->IMPGUAR()->compare(platform::Decimal::fromString("1500.25")),
              std::partial_ordering::equivalent);
}

}  // namespace
}  // namespace cgtest
