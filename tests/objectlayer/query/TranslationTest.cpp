// Golden translations of object queries, each also run on the engine (with skip and take for the plain ones), the
// error codes of the translation, delete queries and finder statements.
#include <gtest/gtest.h>

#include <functional>

#include "QueryFixture.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"

namespace objectlayer::querytest {
namespace {

using AT = ZYRAttributeTest;
using Values = std::vector<std::u16string>;

// Supplies the two helpers the tests below share. golden checks one query three ways: as
// translated text, as text sent to the engine with its rows, and as a one-row page. from builds
// the short form of a query over one entity. The test bodies also use run, translate, firstColumn
// and lastSql_, which come from the base fixture.
class TranslationTest : public QueryDbTest {
  protected:
    // The golden text, the rows it reads, then the second row alone with skip 1 and take 1.
    void golden(const std::function<ZYRQuery::Ptr()>& make, const std::u16string& text, const Values& rows,
                bool paged = true) {
        // The expected text goes into the trace, so a failure inside this shared helper names the
        // statement it belongs to.
        SCOPED_TRACE(u8(text));
        EXPECT_EQ(translate(make()), text);
        // make is called again for each use because translation writes default aliases back into
        // the query it is given. A reused object would then no longer show how a fresh query is
        // handled.
        auto query = make();
        EXPECT_EQ(firstColumn(*run(query)), rows);
        // Comparing the text recorded by run with the same golden string ties the rows above to
        // that exact statement, not just to the one from translate.
        EXPECT_EQ(lastSql_, text);
        // rows[1] below needs at least two rows, so one-row results such as an ungrouped count(*)
        // stop here, as do callers that pass paged as false.
        if (!paged || rows.size() < 2)
            return;
        auto page = make();
        page->setSkip(1);
        page->setTake(1);
        // A persistence exception is turned into a test failure that carries its reason text. The
        // return also skips the prefix check, since the recorded statement would say nothing
        // useful after a failed run.
        try {
            EXPECT_EQ(firstColumn(*run(page)), Values{rows[1]});
        } catch (const ZYRPersistenceException& e) {
            ADD_FAILURE() << "the paged statement failed: " << u8(e.reason().value_or(u""));
            return;
        }
        // Skip counts rows from zero while the statement counts from one, so skip 1 becomes "start
        // at 2" and take 1 becomes "top 1". The compared prefix is 24 characters long, including
        // its final space; the rest of the paged statement is not compared.
        EXPECT_EQ(lastSql_.substr(0, 24), u"select top 1 start at 2 ");
    }
    // Passing an empty items text gives a query without select items, which two of the error cases
    // rely on.
    static ZYRQuery::Ptr from(std::u16string entity, std::u16string alias, std::u16string_view items) {
        auto query = ZYRQuery::getInstance();
        query->from(std::move(entity), std::move(alias))->select(items);
        return query;
    }
};

// Condition added for a Customer under alias c: a row is read if it is pending or has no row with
// the same id in the _os table. The double space after where and the trailing space are part of
// the exact match, so tidying this text breaks the golden statements. The alias is fixed, so other
// aliases need their own copy.
constexpr char16_t kCustomerFilter[] =
    u"( c.\"pending\" = 1 or not exists (select 1 from \"test_1_0_customer_os\" c_os where  c.\"id\" = c_os.\"id\")) ";

// Golden text is compared character by character, including the doubled spaces where two clauses
// meet. ClientOnlyItem and Memo are read without the pending condition, while Customer and
// CustomerAddress carry it under their own alias.
TEST_F(TranslationTest, GoldenStatements) {
    golden(
        [this] {
            // No alias is given here, yet the items can use x, because that is the default alias
            // of a query without joins.
            auto query = ZYRQuery::getInstance();
            query->setEntity(entity(u"ClientOnlyItem"));
            query->select(u"x.id, x.text")->orderBy(u"x.id", ZYRSortOrder::kAscending);
            return query;
        },
        u"select x.\"id\" as id,x.\"text\" as text from co_clientonlyitem x order by x.\"id\"",
        {u"1", u"2", u"3", u"4"});

    golden([] { return from(u"Customer", u"c", u"c.name")->orderBy(u"c.id", ZYRSortOrder::kAscending); },
           u"select c.\"name\" as name from test_1_0_customer c where " + std::u16string(kCustomerFilter) +
               u" order by c.\"id\"",
           {u"Ann", u"Bobby", u"Cy"});

    // Two join calls with the same entity and alias end up in one inner join, their conditions
    // linked by and. Both entities get the pending condition, first c and then a. Ann appears
    // twice because a customer row is repeated for each matching address.
    golden(
        [] {
            auto query = from(u"Customer", u"c", u"c.name, a.street");
            query->join(u"CustomerAddress", u"a", u"a.customerId", u"c.id");
            query->join(u"CustomerAddress", u"a", u"a.id", u"a.id");
            return query->orderBy(u"a.street", ZYRSortOrder::kDescending);
        },
        u"select c.\"name\" as name,a.\"street\" as street from test_1_0_customer c inner join "
        u"test_1_0_customeraddress a on a.\"customerId\"=c.\"id\" and a.\"id\"=a.\"id\" where " +
            std::u16string(kCustomerFilter) +
            u" and ( a.\"pending\" = 1 or not exists (select 1 from \"test_1_0_customeraddress_os\" a_os where  "
            u"a.\"id\" = a_os.\"id\"))  order by a.\"street\" desc",
        {u"Ann", u"Ann"});

    // The star expands to column names without as-names. It gives id and note here, whereas the
    // finder statement for the same entity further down also reads cvpOperationLobs.
    golden([] { return from(u"Memo", u"m", u"m.*"); }, u"select m.\"id\",m.\"note\" from co_memo m", {u"1"});

    // A query used as a source becomes a derived table whose column list s(t,n) is taken from the
    // inner as-names. The outer items refer to those names, so s.n stays unquoted, while the inner
    // x.count is mapped to its quoted column count_.
    golden(
        [] {
            auto inner = from(u"ClientOnlyItem", u"x", u"x.text as t, x.count as n");
            // The value 15 is bound as a parameter and shows up as a question mark. The limit is
            // inclusive: of the counts 10, 15, 20 and 30 it drops just the 10.
            inner->where(AT::greaterEqual(u"x.count", platform::box(15)));
            auto outer = ZYRQuery::getInstance();
            outer->fromQuery(inner, u"s")->select(u"s.n as n, s.t as t")->orderBy(u"s.n", ZYRSortOrder::kAscending);
            return outer;
        },
        u"select s.n as n,s.t as t from ( select x.\"text\" as t,x.\"count_\" as n from co_clientonlyitem x where "
        u"x.\"count_\">= ?  ) s(t,n) order by s.n",
        {u"15", u"20", u"30"});

    // Both sides keep their own alias and their own parameter, bound in the order 1, 2. The false
    // at the end limits this case to the full result, so no skip or take is set on the union.
    golden(
        [] {
            auto one = from(u"ClientOnlyItem", u"x", u"x.id")->where(AT::equal(u"x.id", platform::box(1)));
            auto two = from(u"ClientOnlyItem", u"y", u"y.id")->where(AT::equal(u"y.id", platform::box(2)));
            ZYRQuery::Ptr both = one->unionAll(two);
            return both;
        },
        u"select x.\"id\" as id from co_clientonlyitem x where x.\"id\"= ?  union all select y.\"id\" as id from "
        u"co_clientonlyitem y where y.\"id\"= ? ",
        {u"1", u"2"}, false);

    // Aggregates without a group by give a single row, so distinct changes nothing in the result
    // and the paged part is skipped. The literal 7 is copied as it stands and gets no as-name,
    // unlike an attribute item.
    golden(
        [] {
            auto query =
                from(u"ClientOnlyItem", u"x", u"count(*) as n, 7, max(x.amount) as highest, avg(x.count) as mean");
            query->setDistinct(true);
            return query;
        },
        u"select distinct count(*) as n,7,max(x.\"amount\") as highest,avg(x.\"count_\") as mean from "
        u"co_clientonlyitem x",
        {u"4"});
}

// A query without an alias gets one during translation, and it stays on the query object
// afterwards. With joins under p and c the main entity becomes p_c_, which differs from both;
// without joins it becomes x.
TEST_F(TranslationTest, DefaultAliasesAreStoredIntoTheQuery) {
    auto query = ZYRQuery::getInstance();
    query->setEntity(entity(u"Customer"));
    query->select(u"p.name")->join(u"Customer", u"p", u"p.id", u"c.customerId");
    query->join(u"CustomerAddress", u"c", u"c.customerId", u"p.id");
    const std::u16string sql = translate(query);
    // Only the start of the statement is compared, up to the first on. That is enough to show that
    // the main table has the generated alias while the joined Customer keeps p.
    const std::u16string head =
        u"select p.\"name\" as name from test_1_0_customer p_c_ inner join test_1_0_customer p on ";
    EXPECT_EQ(sql.substr(0, head.size()), head);
    // entityAlias was never set by this test, so it must be checked before it is used on the next
    // line.
    ASSERT_TRUE(query->entityAlias());
    EXPECT_EQ(query->entityAlias()->alias(), u"p_c_");

    auto plain = ZYRQuery::getInstance();
    plain->setEntity(entity(u"ClientOnlyItem"));
    // An item without an alias is resolved against the main entity, so text becomes x."text" once
    // the default alias is known.
    plain->select(u"text");
    EXPECT_EQ(translate(plain), u"select x.\"text\" as text from co_clientonlyitem x");
    EXPECT_EQ(plain->entityAlias()->alias(), u"x");
    EXPECT_EQ(plain->entityAlias()->entity(), u"ClientOnlyItem");
}

// Covers the six ways a column can get its name and type: plain attribute, as-name, count(*),
// named aggregate, literal and subquery. Column positions start at 1 in the result, which is why
// the loops read names[i - 1] and codes[i - 1].
TEST_F(TranslationTest, ResultColumnsCarryNamesAndTypes) {
    auto query = from(u"ClientOnlyItem", u"x", u"x.id, x.text as label, count(*), avg(x.count) as mean, 1");
    query->groupBy(u"x.id, x.text");
    // The subquery has its own as-name m, but the outer select item has no name, so the sixth
    // column is called Column_5: its position counted from zero.
    auto sub = from(u"ClientOnlyItem", u"y", u"max(y.amount) as m");
    auto item = ZYRSelectItem::getInstance();
    item->setQuery(sub);
    query->selectItems()->add(item);
    query->orderBy(u"x.id", ZYRSortOrder::kAscending);
    const auto rows = run(query);
    const Values names = {u"id", u"label", u"count(*)", u"mean", u"1", u"Column_5"};
    ASSERT_EQ(rows->getColumnCount(), 6);
    for (int32_t i = 1; i <= 6; ++i)
        EXPECT_EQ(rows->getColumnName(i), names[i - 1]);
    // avg over the whole-number count gives DOUBLE, max over amount stays DECIMAL, and both
    // count(*) and the literal 1 are INT.
    const int32_t codes[] = {ZYRDataType::LONG,   ZYRDataType::STRING, ZYRDataType::INT,
                             ZYRDataType::DOUBLE, ZYRDataType::INT,    ZYRDataType::DECIMAL};
    for (int32_t i = 1; i <= 6; ++i)
        EXPECT_EQ(rows->getColumnType(i)->code(), codes[i - 1]) << i;
    EXPECT_EQ(rows->getColumnName(3), u"count(*)");
    EXPECT_EQ(rows->getColumnName(6), u"Column_5");
    // Grouping by id and text leaves one source row in the first group, so its count is 1 and its
    // mean is that row's own count, 10.0. The subquery is independent of the group and returns the
    // highest amount, 2.5.
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->getLong(1), 1);
    EXPECT_EQ(rows->getString(2), u"abc");
    EXPECT_EQ(rows->getInt(3), 1);
    EXPECT_DOUBLE_EQ(rows->getDouble(4), 10.0);
    EXPECT_EQ(rows->getInt(5), 1);
    EXPECT_EQ(ZYRStringUtil::toString_nullableDecimal(rows->getDecimal(6)), u"2.5");
    // The first column is LONG, and asking for an INT raises even though the value 1 would fit.
    // Readers must use the getter that matches the column type.
    EXPECT_THROW(rows->getInt(1), ZYRBaseException) << "no conversion between types in a disconnected result";
    // Row positions start at 1 too. The third row has a null text, which the nullable getter
    // returns as an absent value.
    ASSERT_TRUE(rows->absolute(3));
    EXPECT_EQ(rows->getNullableString(2), std::nullopt);
}

// Runs many faulty queries through one loop and checks the code, and where given also the reason
// and the single argument of the exception.
TEST_F(TranslationTest, ErrorCodes) {
    // An empty message means the reason is not compared, and an absent argument means the
    // arguments are not looked at, not that there must be none.
    struct Case {
        const char* name;
        std::function<ZYRQuery::Ptr()> make;
        int32_t code;
        std::u16string message;
        std::optional<std::u16string> argument;
    };
    // Builds a join that is correct apart from what a case changes. The join call takes no type,
    // so the type is written into the first criterion afterwards; left replaces the first side of
    // the condition.
    const auto join = [](int32_t type, std::u16string left) {
        auto query = from(u"Customer", u"c", u"c.id");
        query->join(u"CustomerAddress", u"a", std::move(left), u"c.id");
        query->joinCriteria()->item(0)->setJoinType(type);
        return query;
    };
    // Starts from a valid union and then overwrites its operator, so the operator is the one thing
    // that can be rejected. Codes 3 and 4 are reported by name, while 5 has no name and is
    // reported as a number.
    const auto composite = [](int32_t op) {
        auto query = from(u"ClientOnlyItem", u"x", u"x.id")->union_(from(u"ClientOnlyItem", u"y", u"y.id"));
        query->setOperator(op);
        return ZYRQuery::Ptr(query);
    };
    const std::vector<Case> cases = {
        {"operator 5", [&] { return composite(5); }, 21035, u"unexpected operator: 5", u"5"},
        {"except", [&] { return composite(3); }, 21035, u"unexpected operator: except", u"except"},
        {"intersect", [&] { return composite(4); }, 21035, u"unexpected operator: intersect", u"intersect"},
        {"join type 9", [&] { return join(9, u"a.customerId"); }, 21044, u"invalid join condition", std::nullopt},
        {"full join", [&] { return join(2, u"a.customerId"); }, 21999, u"unsupported join: full outer join",
         std::nullopt},
        {"right join", [&] { return join(4, u"a.customerId"); }, 21999, u"unsupported join: right outer join",
         std::nullopt},
        {"join item x", [&] { return join(1, u"x"); }, 21044, u"unexpected join condition: x", u"x"},
        {"join item x.", [&] { return join(1, u"x."); }, 21044, u"unexpected join condition: x.", u"x."},
        {"undefined alias", [] { return from(u"Customer", u"c", u"y.name"); }, 21045, u"undefined alias: y", u"y"},
        {"undefined alias in a test",
         [] { return from(u"Customer", u"c", u"c.id")->where(AT::equal(u"y.name", platform::box(1))); }, 21045,
         u"undefined alias: y", u"y"},
        {"sum(*)", [] { return from(u"Customer", u"c", u"sum(*)"); }, 21999, u"unexpected expression: sum",
         std::nullopt},
        {"max over boolean", [] { return from(u"ClientOnlyItem", u"x", u"max(x.flag)"); }, 21053,
         u"flag datatype is not allowed for operation: max", u"flag"},
        {"sum over text", [] { return from(u"ClientOnlyItem", u"x", u"sum(x.text)"); }, 21053,
         u"text datatype is not allowed for operation: sum", u"text"},
        {"delete of a replicated entity",
         [] {
             // A query without select items normally fails with 21999, but a delete does not need
             // any. This one is rejected with 21058 because Customer is not a local entity; the
             // same operation on ClientOnlyItem succeeds in a later test.
             auto query = from(u"Customer", u"c", u"");
             query->setOperation(ZYRQueryProtocol::kDelete);
             return query;
         },
         21058, u"Query with DELETE operation only works on Local Business Objects", std::nullopt},
        {"exists without a query",
         [] { return from(u"Customer", u"c", u"c.id")->where(AT::exists(u"c.id", platform::box(1))); }, 21049,
         u"when using EXISTS or NOT EXISTS, the value must be ZYRQuery* ", std::nullopt},
        {"in without a list", [] { return from(u"Customer", u"c", u"c.id")->where(AT::in(u"c.id", platform::box(1))); },
         21052, u"when using IN or NOT IN, the value must be ZYRQuery* or ZYRObjectList* ", std::nullopt},
        {"derived table without alias",
         [] {
             auto query = ZYRQuery::getInstance();
             query->fromQuery(from(u"Customer", u"c", u"c.id"), std::nullopt)->select(u"s.id");
             return query;
         },
         21999, u"query alias can not be empty. ", std::nullopt},
        {"no select items", [] { return from(u"Customer", u"c", u""); }, 21999, u"query without select items",
         std::nullopt},
        // Caller text is checked before it reaches the statement.
        {"alias", [] { return from(u"Customer", u"c; drop table x", u"id"); }, 21999,
         u"invalid name in query: c; drop table x", u"c; drop table x"},
        {"as-name", [] { return from(u"Customer", u"c", u"c.id as a from test_1_0_customer --"); }, 21999,
         u"invalid name in query: a from test_1_0_customer --", u"a from test_1_0_customer --"},
        {"aggregate", [] { return from(u"Customer", u"c", u"c.id + (c.id)"); }, 21999, u"invalid name in query: c.id +",
         u"c.id +"},
        {"aggregate around more", [] { return from(u"ClientOnlyItem", u"x", u"count(x.id) - (x.id)"); }, 22100, u"",
         std::nullopt},
        {"numeric literal", [] { return from(u"Customer", u"c", u"1 union select name from test_1_0_customer"); },
         21999, u"invalid name in query: 1 union select name from test_1_0_customer",
         u"1 union select name from test_1_0_customer"},
        {"derived-table attribute",
         [] {
             // The item is split at its dot: s is found as the derived table's alias, and the
             // remainder id)-- is what the error reports.
             auto query = ZYRQuery::getInstance();
             query->fromQuery(from(u"Customer", u"c", u"c.id"), u"s")->select(u"s.id)--");
             return query;
         },
         21999, u"invalid name in query: id)--", u"id)--"},
        {"unknown attribute", [] { return from(u"Customer", u"c", u"c.\"id\""); }, 22100, u"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            run(c.make());
            // ADD_FAILURE does not leave the function, so the remaining cases still run after one
            // that raised nothing.
            ADD_FAILURE() << "no exception";
        } catch (const ZYRPersistenceException& e) {
            EXPECT_EQ(e.errorCode(), c.code);
            if (!c.message.empty()) {
                EXPECT_EQ(e.reason(), c.message);
            }
            if (c.argument) {
                // These two checks end the whole test on failure, because reading element 0 of an
                // absent or empty argument list would be invalid.
                ASSERT_TRUE(e.arguments());
                ASSERT_EQ(e.arguments()->size(), 1u);
                EXPECT_EQ(ZYRStringUtil::toString_object(e.arguments()->at(0)), *c.argument);
            }
        } catch (const ZYRBaseException& e) {
            // Failures that are not persistence exceptions are compared by code alone. The message
            // and argument of a case are not looked at in this branch.
            EXPECT_EQ(e.errorCode(), c.code);
        }
    }
}

// A delete query keeps the alias in its statement and needs no select items. Of the counts 10, 15,
// 20 and 30, three are above 12, so three rows go and id 1 stays.
TEST_F(TranslationTest, ADeleteQueryRemovesRowsOfAClientOnlyEntity) {
    auto query = ZYRQuery::getInstance();
    query->from(u"ClientOnlyItem", u"x")->where(AT::greaterThan(u"x.count", platform::box(12)));
    query->setOperation(ZYRQueryProtocol::kDelete);
    const auto result = run(query);
    EXPECT_EQ(lastSql_, u"delete  from co_clientonlyitem x where x.\"count_\"> ? ");
    // The outcome of a delete is its own result type, whose getRowCount gives the number of
    // removed rows instead of rows to read.
    ASSERT_TRUE(std::dynamic_pointer_cast<ZYRQueryDeleteResultSet>(result));
    EXPECT_EQ(result->getRowCount(), 3);
    EXPECT_EQ(firstColumn(*run(from(u"ClientOnlyItem", u"x", u"x.id"))), Values{u"1"});
}

// With the connected flag set before the run, rows come from the open cursor and not from a copy.
// The ids are read in descending order, so the second row is id 3, the one with the null text.
TEST_F(TranslationTest, AConnectedResultReadsTheLiveCursor) {
    auto query = from(u"ClientOnlyItem", u"x", u"x.id, x.text")->orderBy(u"x.id", ZYRSortOrder::kDescending);
    query->setIsConnectedResultSetEnabled(true);
    const auto rows = run(query);
    EXPECT_TRUE(rows->connectedRSMode());
    EXPECT_EQ(rows->getRowCount(), 4);
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->getLong(1), 4);
    EXPECT_EQ(rows->getString(2), u"ab");
    ASSERT_TRUE(rows->next());
    EXPECT_TRUE(rows->isNull(2));
    EXPECT_EQ(rows->getRow(), 2);
    // Closing ends the connected state: the column count drops to 0 and the mode flag turns false,
    // so values must be read before this call.
    rows->close();
    EXPECT_EQ(rows->getColumnCount(), 0);
    EXPECT_FALSE(rows->connectedRSMode());
}

// Finder statements take their entity from the finder argument, not from the query, and list
// columns without as-names. The cases cover an empty query, chosen items, a union, and the three
// ways the builder refuses a query.
TEST_F(TranslationTest, FinderStatements) {
    // Prepares and runs one finder query, hands back its text through sql, and returns the first
    // column. That column is read as LONG, so the id must come first in the statement.
    const auto read = [this](const ZYREntityMetaDataRBS::Ptr& finder, const ZYRQuery::Ptr& query, std::u16string* sql) {
        auto statement = ZYRStatementBuilderRBS::prepareQuery(*connection_, *metadata_, finder, query, sql);
        auto rows = statement->executeQuery();
        Values values;
        while (rows->next())
            values.push_back(
                ZYRStringUtil::toString_object(ZYRQueryResultSet::readCell(*rows, ZYRDataType::LONG, 1, u"id")));
        // The values are copied out before this point, since the rows belong to the statement; the
        // rows are closed first and the statement after them.
        rows->close();
        statement->close();
        return values;
    };
    std::u16string sql;
    // With no items given, the persistent columns of the entity are read. The unqualified id in
    // the order by is resolved against the default alias x, which is also stored back into the
    // query and used for x_os in the pending condition.
    auto all = ZYRQuery::getInstance();
    all->orderBy(u"id", ZYRSortOrder::kAscending);
    EXPECT_EQ(read(entity(u"Customer"), all, &sql), (Values{u"1", u"2", u"3"}));
    EXPECT_EQ(sql,
              u"select x.\"id\",x.\"name\",x.\"pending\",x.\"_pc\",x.\"_rp\",x.\"_rf\",x.\"_rc\",x.\"_ds\" from "
              u"test_1_0_customer x where ( x.\"pending\" = 1 or not exists (select 1 from "
              u"\"test_1_0_customer_os\" x_os where  x.\"id\" = x_os.\"id\"))  order by x.\"id\"");
    EXPECT_EQ(all->entityAlias()->alias(), u"x");

    // sql is cleared before each reuse, so the text compared afterwards comes from this call.
    sql.clear();
    auto some = ZYRQuery::getInstance();
    // x.nothing does not exist and x.tags has no stored column; both are dropped here, while an
    // object query raises 22100 for an unknown attribute. The where clause may use count although
    // it is not selected.
    some->select(u"x.id, x.nothing, x.tags, x.memo")->where(AT::lessThan(u"x.count", platform::box(20)));
    some->orderBy(u"x.id", ZYRSortOrder::kAscending);
    EXPECT_EQ(read(entity(u"ClientOnlyItem"), some, &sql), (Values{u"1", u"2"}));
    EXPECT_EQ(sql, u"select x.\"id\",x.\"memo\" from co_clientonlyitem x where x.\"count_\"< ?  order by x.\"id\"")
        << "unknown and non-persistent items are left out";

    sql.clear();
    auto one = ZYRQuery::getInstance();
    one->where(AT::equal(u"id", platform::box(1)));
    auto two = ZYRQuery::getInstance();
    two->where(AT::equal(u"id", platform::box(3)));
    // Both sides get the full column list and the default alias x separately. No Memo has id 3, so
    // the union returns just id 1.
    EXPECT_EQ(read(entity(u"Memo"), one->union_(two), &sql), (Values{u"1"}));
    EXPECT_EQ(sql,
              u"select x.\"id\",x.\"note\",x.\"cvpOperationLobs\" from co_memo x where x.\"id\"= ?  union "
              u"select x.\"id\",x.\"note\",x.\"cvpOperationLobs\" from co_memo x where x.\"id\"= ? ");

    // Naming an entity in the query is allowed to fail here: the query says Memo while the finder
    // is for Customer, and the builder reports the mismatch instead of choosing one of them.
    auto other = ZYRQuery::getInstance();
    other->from(u"Memo", u"m");
    try {
        ZYRStatementBuilderRBS::prepareQuery(*connection_, *metadata_, entity(u"Customer"), other);
        // FAIL returns from the test body, so a call that raises nothing is reported and does not
        // run on into the next check.
        FAIL();
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.errorCode(), 21048);
        EXPECT_EQ(e.reason(), u"unexpected entity: Memo");
    }
    // The finder path rejects except with the same code and reason as the object query path, even
    // though both sides are empty queries.
    auto except = ZYRQuery::getInstance()->except(ZYRQuery::getInstance());
    try {
        ZYRStatementBuilderRBS::prepareQuery(*connection_, *metadata_, entity(u"Customer"), except);
        FAIL();
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.errorCode(), 21035);
        EXPECT_EQ(e.reason(), u"unexpected operator: except");
    }
    // A missing query is reported as a platform exception named after the builder. The persistence
    // handler stands first so that such an exception is reported as the wrong kind and cannot be
    // taken for the expected one.
    try {
        ZYRStatementBuilderRBS::prepareQuery(*connection_, *metadata_, entity(u"Customer"), nullptr);
        FAIL();
    } catch (const ZYRPersistenceException&) {
        FAIL() << "a missing query is a plain exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), u"ZYRStatementBuilderRBS");
        EXPECT_EQ(e.reason(), u"Unexpected null query");
    }
}

// Runs the same kinds of query through the database object instead of the fixture's run: a select
// returns its row count, and a delete returns the number of rows removed.
TEST_F(TranslationTest, ThePackageDatabaseRunsObjectQueries) {
    auto query = from(u"ClientOnlyItem", u"x", u"x.id")->where(AT::equal(u"x.letter", platform::box(u"b")));
    const auto result = db_->executeQuery(*query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getRowCount(), 1);

    auto removal = ZYRQuery::getInstance();
    // Only the row with id 3 has a null text, so one row is removed and ids 1, 2 and 4 remain.
    removal->from(u"ClientOnlyItem", u"x")->where(AT::isNull(u"x.text"));
    removal->setOperation(ZYRQueryProtocol::kDelete);
    const auto removed = db_->executeQuery(*removal);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->getRowCount(), 1);
    // The check reads through the fixture's run, which shows that the removal made through db_ is
    // visible there as well.
    EXPECT_EQ(firstColumn(*run(from(u"ClientOnlyItem", u"x", u"x.id")->orderBy(u"x.id", ZYRSortOrder::kAscending))),
              (Values{u"1", u"2", u"4"}));
}

}  // namespace
}  // namespace objectlayer::querytest
