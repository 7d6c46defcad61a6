// The parameter kinds and result-set finders of the generator, run on a real database file: the classes of the test
// package CGTEST are bound to a KOLVA package database whose file also holds the test tables (the test package
// shares KOLVA's class-name prefix, by which the database finds a key class), so every generated finder prepares,
// binds its parameters with their engine types and reads rows on the engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "objectlayer/query/ZYRQueryResultSet.h"
#include "packages/cgtest/CgtestPackage.h"
#include "packages/cgtest/ParamKinds.h"
#include "packages/kolva/KolvaTestPackage.h"

namespace cgtest {
namespace {

using objectlayer::generated::ObjectListPtr;
using Row = ZYR_KOLVAPARAM_KINDS;

platform::Date day(int days) {
    return platform::Date::fromTimeIntervalSince1970(86400.0 * days);
}
platform::Date clock(int minutes) {
    return platform::Date::fromTimeIntervalSinceReferenceDate(60.0 * minutes);
}

class ParamKindsTest : public kolva::testing::KolvaDatabaseFixture {
  protected:
    void SetUp() override {
        kolva::testing::KolvaDatabaseFixture::SetUp();
        cgtest::package().bind(db_);
        exec(u"create table \"cgtest_1_0_param_kinds\" (\"a\" varchar(40) not null, \"b\" date not null, \"c\" date, "
             u"\"d\" time, \"e\" decimal(28,8) not null, \"f\" decimal(28,8), \"g\" integer, "
             u"\"h\" decimal(20,0) not null primary key)");
        // Row "two" is the one every finder below looks for; "one" and "three" differ in every column.
        save(1, u"one", 20000, 540, "1.5", "15", 10);
        save(2, u"two", 20100, 600, "2.25", "22.5", 20);
        save(3, u"three", 20200, 660, "-3.125", "-31.25", 30);
    }

    static void save(int64_t key, const std::u16string& name, int days, int minutes, const char* amount,
                     const char* amountN, int count) {
        auto row = Row::getInstance();
        row->setSurrogateKey(key);
        row->setNAME(name);
        row->setDAY(day(days));
        row->setDAY_N(day(days + 1));
        row->setAT(clock(minutes));
        row->setAMOUNT(platform::Decimal::fromString(amount));
        row->setAMOUNT_N(platform::Decimal::fromString(amountN));
        row->setCOUNT_N(platform::box(count));
        row->save();
    }

    static std::vector<std::u16string> names(const ObjectListPtr& list) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; list && i < list->size(); ++i)
            out.push_back(std::dynamic_pointer_cast<Row>(list->item(i))->NAME());
        return out;
    }
};

TEST_F(ParamKindsTest, EachParameterKindBindsWithItsEngineTypeAndFindsItsRow) {
    struct Case {
        const char* type;
        std::function<ObjectListPtr()> find;
        std::function<ObjectListPtr()> findNull;  // the same finder with no value: a plain equality matches nothing
    };
    const Case cases[] = {
        {"date", [] { return Row::findByDAY(day(20100)); }, nullptr},
        {"date?", [] { return Row::findByDAY_N(day(20101)); }, [] { return Row::findByDAY_N(std::nullopt); }},
        {"time?", [] { return Row::findByAT(clock(600)); }, [] { return Row::findByAT(std::nullopt); }},
        {"decimal", [] { return Row::findByAMOUNT(platform::Decimal::fromString("2.25")); }, nullptr},
        {"decimal?", [] { return Row::findByAMOUNT_N(platform::Decimal::fromString("22.5")); },
         [] { return Row::findByAMOUNT_N(std::nullopt); }},
        {"int?", [] { return Row::findByCOUNT_N(platform::box(20)); }, [] { return Row::findByCOUNT_N(nullptr); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(c.find()), std::vector<std::u16string>{u"two"}) << c.type;
        if (c.findNull) {
            EXPECT_EQ(names(c.findNull()), std::vector<std::u16string>{}) << c.type << " without a value";
        }
    }
}

TEST_F(ParamKindsTest, ADateParameterBindsEveryPlaceholderItNames) {
    // Active on the day: begun by then and not ended before it (an open end stands for "still active").
    auto open = Row::getInstance();
    open->setSurrogateKey(4);
    open->setNAME(u"two");
    open->setDAY(day(20050));
    open->setAMOUNT(platform::Decimal(1));
    open->save();
    EXPECT_EQ(names(Row::findActiveByNAME(u"two", day(20101))), (std::vector<std::u16string>{u"two", u"two"}));
    EXPECT_EQ(Row::findActiveByNAME(u"two", day(20102))->size(), 1) << "the dated row has ended";
    EXPECT_EQ(Row::findActiveByNAME(u"two", day(20060), 0, 1)->size(), 1);
    EXPECT_EQ(Row::findActiveByNAME(u"two", day(20000))->size(), 0);
}

TEST_F(ParamKindsTest, AResultSetFinderAnswersTypedNamedColumns) {
    const auto rows = Row::maxAMOUNTByNAME(u"two");
    ASSERT_EQ(rows->getRowCount(), 1);
    EXPECT_EQ(rows->getColumnName(1), u"x.AMOUNT");
    EXPECT_EQ(rows->getColumnName(2), u"(x.*)");
    ASSERT_TRUE(rows->next());
    const auto amount = rows->getNullableDecimal(1);
    ASSERT_TRUE(amount.has_value());
    EXPECT_EQ(amount->compare(platform::Decimal::fromString("2.25")), std::partial_ordering::equivalent);
    EXPECT_EQ(rows->getInt(2), 1);

    // An aggregate over no rows is one row of NULL and a count of zero, not an empty result.
    const auto none = Row::maxAMOUNTByNAME(u"nobody");
    ASSERT_EQ(none->getRowCount(), 1);
    ASSERT_TRUE(none->next());
    EXPECT_TRUE(none->isNull(1));
    EXPECT_EQ(none->getInt(2), 0);
}

}  // namespace
}  // namespace cgtest
