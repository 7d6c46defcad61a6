// Conditions as SQL: every operator's fragment and parameters, composites, the search syntax and the entity filter,
// each statement also run on the engine.
#include <gtest/gtest.h>

#include "QueryFixture.h"
#include "objectlayer/query/ZYRQueryText.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/text/Utf.h"

namespace objectlayer::querytest {
namespace {

using AT = ZYRAttributeTest;

// "<code letter>:<text>" of every parameter, in order.
std::vector<std::u16string> parameterTexts(const ZYRStatementBuilderRBS& builder) {
    // The type code is the index into this string, so the letters must stay in type-code order:
    // code 3 gives S and code 8 gives I. The prefix tells an integer 10, "I:10", from a string,
    // "S:10".
    static const char16_t kLetters[] = u"??ZSBCYHILNMFGDTW";
    std::vector<std::u16string> texts;
    for (const auto& value : builder.parameters())
        texts.push_back(std::u16string(1, kLetters[value->typeCode()]) + u":" + value->toString());
    return texts;
}

class ConditionSqlTest : public QueryDbTest {
  protected:
    // The query "select x.id from ClientOnlyItem x where <condition> order by x.id".
    ZYRQuery::Ptr itemsWhere(std::shared_ptr<ZYRTestCriteria> condition) {
        auto query = ZYRQuery::getInstance();
        query->from(u"ClientOnlyItem", u"x")->select(u"x.id")->where(std::move(condition));
        // Sorting by id lets the tests compare the ids as plain lists, and the order clause also
        // marks where whereText has to stop.
        query->orderBy(u"x.id", ZYRSortOrder::kAscending);
        return query;
    }
    // Selects the items with a count above 12, which are ids 2, 3 and 4. It uses alias y and does
    // not refer to x, so its result is the same for each outer row.
    ZYRQuery::Ptr subQuery() {
        auto query = ZYRQuery::getInstance();
        query->from(u"ClientOnlyItem", u"y")->select(u"y.id")->where(AT::greaterThan(u"y.count", platform::box(12)));
        return query;
    }
    // The text between " where " and " order by ".
    static std::u16string whereText(const std::u16string& sql) {
        // The first " where " and the last " order by " are taken, so a sub-query with its own
        // where clause stays whole inside the returned text. The 7 is the length of " where ". A
        // statement without a condition gives an empty string.
        const auto begin = sql.find(u" where ");
        const auto end = sql.rfind(u" order by ");
        return begin == std::u16string::npos ? std::u16string() : sql.substr(begin + 7, end - begin - 7);
    }
};

TEST_F(ConditionSqlTest, EveryOperatorWritesItsFragmentAndParameters) {
    auto list = ZYRObjectList::getInstance();
    // 10 and 20 are the counts of items 1 and 3, while 99 matches no item but must still be bound
    // as a parameter.
    list->addThis(platform::box(10)).addThis(platform::box(20)).addThis(platform::box(99));
    struct Case {
        std::shared_ptr<ZYRTestCriteria> test;
        std::u16string where;
        std::vector<std::u16string> parameters;
        std::vector<std::u16string> ids;
    };
    // The texts of items 1 to 4 are abc, xabx, null and ab. A comparison with null is unknown in
    // SQL, so item 3 is missing from the negated tests too: "not equal abc" finds 2 and 4, and
    // notMatch on "ab" finds nothing, since the other three match. The wildcards go into the
    // parameter, not the SQL. The exists tests ignore the given attribute, so they accept either
    // all rows or none. A column on the right-hand side is written into the text and binds no
    // parameter.
    const std::vector<Case> cases = {
        {AT::isNull(u"x.text"), u"x.\"text\" is null", {}, {u"3"}},
        {AT::notNull(u"x.text"), u"x.\"text\" is not null", {}, {u"1", u"2", u"4"}},
        {AT::equal(u"x.text", platform::box(u"abc")), u"x.\"text\"= ? ", {u"S:abc"}, {u"1"}},
        {AT::notEqual(u"x.text", platform::box(u"abc")), u"x.\"text\"<> ? ", {u"S:abc"}, {u"2", u"4"}},
        {AT::like(u"x.text", platform::box(u"ab%")), u"x.\"text\" like  ? ", {u"S:ab%"}, {u"1", u"4"}},
        {AT::notLike(u"x.text", platform::box(u"ab%")), u"x.\"text\" not like  ? ", {u"S:ab%"}, {u"2"}},
        {AT::match(u"x.text", platform::box(u"ab")), u"x.\"text\" like  ? ", {u"S:%ab%"}, {u"1", u"2", u"4"}},
        {AT::notMatch(u"x.text", platform::box(u"ab")), u"not (x.\"text\" like  ? )", {u"S:%ab%"}, {}},
        {AT::lessThan(u"x.count", platform::box(15)), u"x.\"count_\"< ? ", {u"I:15"}, {u"1"}},
        {AT::lessEqual(u"x.count", platform::box(15)), u"x.\"count_\"<= ? ", {u"I:15"}, {u"1", u"2"}},
        {AT::greaterThan(u"x.count", platform::box(15)), u"x.\"count_\"> ? ", {u"I:15"}, {u"3", u"4"}},
        {AT::greaterEqual(u"x.count", platform::box(15)), u"x.\"count_\">= ? ", {u"I:15"}, {u"2", u"3", u"4"}},
        {AT::contains(u"x.text", platform::box(u"b")), u"x.\"text\" like  ? ", {u"S:%b%"}, {u"1", u"2", u"4"}},
        {AT::notContains(u"x.text", platform::box(u"x")), u"x.\"text\" not like  ? ", {u"S:%x%"}, {u"1", u"4"}},
        {AT::startsWith(u"x.text", platform::box(u"ab")), u"trim(x.\"text\") like  ? ", {u"S:ab%"}, {u"1", u"4"}},
        {AT::notStartsWith(u"x.text", platform::box(u"ab")), u"trim(x.\"text\") not like  ? ", {u"S:ab%"}, {u"2"}},
        {AT::endsWith(u"x.text", platform::box(u"bx")), u"trim(x.\"text\") like  ? ", {u"S:%bx"}, {u"2"}},
        {AT::notEndsWith(u"x.text", platform::box(u"bx")), u"trim(x.\"text\") not like  ? ", {u"S:%bx"}, {u"1", u"4"}},
        {AT::in(u"x.count", list), u"x.\"count_\" in  (?,?,?) ", {u"I:10", u"I:20", u"I:99"}, {u"1", u"3"}},
        {AT::notIn(u"x.count", list), u"x.\"count_\" not in  (?,?,?) ", {u"I:10", u"I:20", u"I:99"}, {u"2", u"4"}},
        {AT::in(u"x.id", subQuery()),
         u"x.\"id\" in  (select y.\"id\" as id from co_clientonlyitem y where y.\"count_\"> ? ) ",
         {u"I:12"},
         {u"2", u"3", u"4"}},
        {AT::exists(u"x.id", subQuery()),
         u" exists  ( select y.\"id\" as id from co_clientonlyitem y where y.\"count_\"> ?  ) ",
         {u"I:12"},
         {u"1", u"2", u"3", u"4"}},
        {AT::notExists(u"x.id", subQuery()),
         u" not exists  ( select y.\"id\" as id from co_clientonlyitem y where y.\"count_\"> ?  ) ",
         {u"I:12"},
         {}},
        {AT::equal(u"x.id", ZYRColumn::of(u"x.count")), u"x.\"id\"=x.\"count_\"", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.where));
        const auto query = itemsWhere(c.test);
        // translate leaves its builder in builder_, from which the parameters are read next; the
        // run afterwards translates the query again by itself.
        EXPECT_EQ(whereText(translate(query)), c.where);
        EXPECT_EQ(parameterTexts(*builder_), c.parameters);
        const auto rows = run(query);
        EXPECT_EQ(firstColumn(*rows), c.ids);
    }
}

TEST_F(ConditionSqlTest, CompositesParenthesiseTheirOperands) {
    const auto a = AT::equal(u"x.id", platform::box(1));
    const auto b = AT::equal(u"x.text", platform::box(u"abc"));
    struct Case {
        std::shared_ptr<ZYRTestCriteria> test;
        std::u16string where;
        std::vector<std::u16string> ids;
    };
    // A composite without operands becomes the neutral value of its operator: "and" of nothing is
    // true for each row, "or" of nothing is true for none.
    const auto emptyAnd = ZYRCompositeTest::getInstance();
    emptyAnd->setOperator(ZYRCompositeTest::kAnd);
    const auto emptyOr = ZYRCompositeTest::getInstance();
    emptyOr->setOperator(ZYRCompositeTest::kOr);
    // In the negated case item 3 is found although its text is null: its id test is false, false
    // and unknown is false, and the negation makes that true. The double parentheses come from
    // "not" and "and" each adding their own pair.
    const std::vector<Case> cases = {
        {emptyAnd, u"1=1", {u"1", u"2", u"3", u"4"}},
        {emptyOr, u"0=1", {}},
        {a->and_(b)->not_(), u"not ((x.\"id\"= ?  and x.\"text\"= ? ))", {u"2", u"3", u"4"}},
        {a->or_(AT::isNull(u"x.text")), u"(x.\"id\"= ?  or x.\"text\" is null)", {u"1", u"3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.where));
        const auto query = itemsWhere(c.test);
        EXPECT_EQ(whereText(translate(query)), c.where);
        EXPECT_EQ(firstColumn(*run(query)), c.ids);
    }
    // The operator setter accepts 7; the error comes later, and its reason names the number.
    auto badOperator = ZYRCompositeTest::getInstance();
    badOperator->setOperator(7);
    try {
        run(itemsWhere(badOperator));
        FAIL();
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.errorCode(), 21999);
        EXPECT_EQ(e.reason(), u"unexpected operator: 7");
    }
    try {
        run(itemsWhere(a->and_(nullptr)));
        FAIL();
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.reason(), u"unexpected criteria: null");
    }
}

// The tree as text: NOT(..), AND(..,..), OR(..,..) around leaves "<operator>:<value>".
std::u16string render(const std::shared_ptr<ZYRTestCriteria>& node) {
    // Indexed by operator code, so the order has to follow the codes, from IS_NULL at 1 to
    // GREATER_EQUAL at 12. Codes 7 and 8 print "?", which no expected tree contains, so a tree
    // holding one of them fails its comparison. Larger codes have no entry and must not be passed
    // in.
    static const char16_t* const kNames[] = {
        u"?", u"IS_NULL", u"NOT_NULL",  u"EQUAL",      u"NOT_EQUAL",    u"LIKE",         u"NOT_LIKE",
        u"?", u"?",       u"LESS_THAN", u"LESS_EQUAL", u"GREATER_THAN", u"GREATER_EQUAL"};
    if (const auto composite = std::dynamic_pointer_cast<ZYRCompositeTest>(node)) {
        // A composite whose operator is neither kNot nor kAnd is printed as OR.
        std::u16string out = composite->operator_() == ZYRCompositeTest::kNot   ? u"NOT("
                             : composite->operator_() == ZYRCompositeTest::kAnd ? u"AND("
                                                                                : u"OR(";
        for (int32_t i = 0; i < composite->operands()->size(); ++i) {
            out += i > 0 ? u"," : u"";
            out += render(std::dynamic_pointer_cast<ZYRTestCriteria>(composite->operands()->item(i)));
        }
        return out + u")";
    }
    // Whatever is not a composite is taken to be an attribute test without a check, so the trees
    // may hold no other kind of condition.
    const auto test = std::static_pointer_cast<ZYRAttributeTest>(node);
    EXPECT_EQ(test->attribute(), u"x.text");
    const std::u16string name = kNames[test->operator_()];
    // This relies on the two null tests having the lowest operator codes; they carry no value, so
    // just the name is printed.
    if (test->operator_() <= ZYRAttributeTest::kNotNull)
        return name;
    return name + u":" + ZYRStringUtil::toString_object(test->testValue());
}

// Names and literals are enclosed in their own quote character, which is doubled inside and only that one.
TEST(QueryTextTest, QuotingDoublesOnlyItsOwnQuoteCharacter) {
    struct Case {
        std::u16string_view text;
        std::u16string_view name;
        std::u16string_view literal;
    };
    // The same text goes through both functions: x"y has its quote doubled as a name and is
    // unchanged inside a literal, while it's behaves the other way round. The last case holds both
    // characters, and each function doubles one kind. Empty text still gives a pair of quotes.
    for (const Case& c : {Case{u"", u"\"\"", u"''"}, Case{u"a b", u"\"a b\"", u"'a b'"},
                          Case{u"x\"y", u"\"x\"\"y\"", u"'x\"y'"}, Case{u"it's", u"\"it's\"", u"'it''s'"},
                          Case{u"\"'\"", u"\"\"\"'\"\"\"", u"'\"''\"'"}}) {
        EXPECT_EQ(query_text::quoted(c.text), c.name) << platform::u8(std::u16string(c.text));
        EXPECT_EQ(query_text::quotedLiteral(c.text), c.literal) << platform::u8(std::u16string(c.text));
    }
}

TEST(SearchTextTest, TheMatchGrammar) {
    const auto text = ZYRDataType::nullableStringType();
    const auto number = ZYRDataType::intType();
    struct Case {
        std::u16string search;
        ZYRDataType::Ptr type;
        std::u16string tree;
    };
    // Quoted text is compared exactly and its words are not operators, while a bare word is
    // searched for with a wildcard on both sides. "or" binds more weakly than "and" and nests to
    // the right, so "a OR b or c" is a or (b or c). "not like" is an operator of its own, whereas
    // "not" before a plain word wraps that word's test. For the number type a bare value becomes
    // an equality test, and "abc" is not refused at this stage.
    const std::vector<Case> cases = {
        {u"\"a or b\"", text, u"EQUAL:a or b"},
        {u"a or b", text, u"OR(LIKE:%a%,LIKE:%b%)"},
        {u"a OR b or c", text, u"OR(LIKE:%a%,OR(LIKE:%b%,LIKE:%c%))"},
        {u"a and b or c", text, u"OR(AND(LIKE:%a%,LIKE:%b%),LIKE:%c%)"},
        {u"\"x or\" or y", text, u"OR(EQUAL:x or,LIKE:%y%)"},
        {u"null", text, u"IS_NULL"},
        {u"is null", text, u"IS_NULL"},
        {u"not null", text, u"NOT_NULL"},
        {u"Is Not Null", text, u"NOT_NULL"},
        {u"like ab%", text, u"LIKE:ab%"},
        {u"like \"a b%\"", text, u"LIKE:a b%"},
        {u"not like ab%", text, u"NOT_LIKE:ab%"},
        {u"not abc", text, u"NOT(LIKE:%abc%)"},
        {u"not not abc", text, u"NOT(NOT(LIKE:%abc%))"},
        {u"10..20", number, u"AND(GREATER_EQUAL:10,LESS_EQUAL:20)"},
        {u"10 to 20", number, u"AND(GREATER_EQUAL:10,LESS_EQUAL:20)"},
        {u">=5", number, u"GREATER_EQUAL:5"},
        {u"> 5", number, u"GREATER_THAN:5"},
        {u"<=5", number, u"LESS_EQUAL:5"},
        {u"<5", number, u"LESS_THAN:5"},
        {u"  abc ", text, u"LIKE:%abc%"},
        {u"abc", number, u"EQUAL:abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.search));
        // match builds the tree without a query or a database, so the grammar is tested apart from
        // SQL; "x.text" is the attribute that render expects in each leaf.
        EXPECT_EQ(render(ZYRStatementBuilderRBS::match(c.type, u"x.text", c.search)), c.tree);
    }
    // The 34 numbers are joined by 33 range signs, where an ordinary range has one.
    EXPECT_THROW(ZYRStatementBuilderRBS::match(number, u"x.text",
                                               u"1..2..3..4..5..6..7..8..9..10..11..12..13..14..15..16"
                                               u"..17..18..19..20..21..22..23..24..25..26..27..28"
                                               u"..29..30..31..32..33..34"),
                 ZYRPersistenceException)
        << "ranges inside ranges are refused past a fixed depth";
}

// The search text is a string, yet both bounds are bound as integers because x.count is an integer
// attribute. The bounds are inclusive: counts 10 and 15 both match "10..15", which gives items 1
// and 2.
TEST_F(ConditionSqlTest, SearchRangesAreBoundAsTypedValues) {
    for (const char16_t* search : {u"10..15", u"10 to 15"}) {
        const auto query = itemsWhere(AT::match(u"x.count", platform::box(std::u16string(search))));
        EXPECT_EQ(whereText(translate(query)), u"(x.\"count_\">= ?  and x.\"count_\"<= ? )");
        EXPECT_EQ(parameterTexts(*builder_), (std::vector<std::u16string>{u"I:10", u"I:15"}));
        EXPECT_EQ(firstColumn(*run(query)), (std::vector<std::u16string>{u"1", u"2"}));
    }
    const auto nulls = itemsWhere(AT::match(u"x.text", nullptr));
    EXPECT_EQ(whereText(translate(nulls)), u"x.\"text\" is null") << "a missing search text reads as null";
    // "xab" occurs in the text of item 2 alone, so finding exactly that id shows that the bare
    // name was resolved to the item's text column.
    const auto unaliased = itemsWhere(AT::match(u"text", platform::box(u"xab")));
    EXPECT_EQ(firstColumn(*run(unaliased)), (std::vector<std::u16string>{u"2"}))
        << "an attribute without alias is one of the main entity";
}

TEST_F(ConditionSqlTest, AVeryLongOrSearchNeedsNoDeepRecursion) {
    std::u16string search = u"abc";
    // The loop adds 20000 alternatives to the first word, which makes the 20001 parameters
    // expected below. Just 26 different endings occur, so the count also shows that equal
    // alternatives are not merged. Because "or" nests to the right, the tree is about as deep as
    // the search is long.
    for (int i = 0; i < 20000; ++i)
        search += u" or zz" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    const auto big = itemsWhere(AT::match(u"x.text", platform::box(search)));
    const std::u16string sql = translate(big);
    EXPECT_EQ(builder_->parameters().size(), 20001u);
    EXPECT_NE(sql.find(u"x.\"text\" like  ? "), std::u16string::npos);

    // The long search is translated but not executed; this shorter one also runs on the engine. No
    // text contains "zz", so the repeated alternatives add no rows and item 1 is found through
    // "abc".
    std::u16string some = u"abc";
    for (int i = 0; i < 50; ++i)
        some += u" or zz";
    EXPECT_EQ(firstColumn(*run(itemsWhere(AT::match(u"x.text", platform::box(some))))),
              (std::vector<std::u16string>{u"1"}));
}

TEST_F(ConditionSqlTest, TheEntityFilterTestsThePendingChange) {
    auto query = ZYRQuery::getInstance();
    query->from(u"Customer", u"c")->select(u"c.id")->orderBy(u"c.id", ZYRSortOrder::kAscending);
    // Two filter bits give two tests of the pending-change column joined by "or". They need their
    // own parentheses because the condition on the pending state follows with "and", which binds
    // more tightly.
    query->setEntityFilter(2 | 4);
    const std::u16string sql = translate(query);
    EXPECT_NE(sql.find(u" where (c.\"_pc\"= ?  or c.\"_pc\"= ? ) and (( c.\"pending\" = 1"), std::u16string::npos)
        << u8(sql);
    EXPECT_EQ(parameterTexts(*builder_), (std::vector<std::u16string>{u"C:N", u"C:C"}));
    // Customer 1 matches through its N row and customer 3 through its C row. Customer 2 also has a
    // downloaded row marked N, but its pending U row takes that row's place and matches neither
    // value.
    EXPECT_EQ(firstColumn(*run(query)), (std::vector<std::u16string>{u"1", u"3"}));
    for (const int32_t none : {0, 217483647}) {
        auto all = ZYRQuery::getInstance();
        all->from(u"Customer", u"c")->select(u"c.id")->setEntityFilter(none);
        translate(all);
        // The criteria are read after the translation, so a condition added to the query at that
        // point would be noticed as well.
        EXPECT_FALSE(all->testCriteria());
    }
}

TEST_F(ConditionSqlTest, GroupingHavingAndSorting) {
    auto query = ZYRQuery::getInstance();
    query->from(u"ClientOnlyItem", u"x")->select(u"x.letter, count(*) as n");
    // Item 4 has no letter, so this condition removes it before grouping; otherwise a fourth group
    // with a null letter would appear.
    query->where(AT::notNull(u"x.letter"))
        ->groupBy(u"x.letter")
        ->having(AT::greaterEqual(u"count(*)", platform::box(1)));
    query->orderBy(u"x.letter", ZYRSortOrder::kDescending);
    // An aggregate is not an attribute and is written as it stands, while x.letter becomes the
    // quoted column with the attribute name as its result name.
    EXPECT_EQ(
        translate(query),
        u"select x.\"letter\" as letter,count(*) as n from co_clientonlyitem x where x.\"letter\" is not null group by "
        u"x.\"letter\" having count(*)>= ?  order by x.\"letter\" desc");
    EXPECT_EQ(firstColumn(*run(query)), (std::vector<std::u16string>{u"c", u"b", u"a"}));

    auto sorted = ZYRQuery::getInstance();
    // Here an attribute inside a function is still translated: max(x.count) is written with the
    // column count_. The sort is also set before the grouping, which shows that the order of the
    // calls does not change the order of the SQL clauses. Counts rise with the ids, so the
    // descending sort gives 4, 3, 2, 1.
    sorted->from(u"ClientOnlyItem", u"x")->select(u"x.id")->orderBy(u"max(x.count)", ZYRSortOrder::kDescending);
    sorted->thenBy(u"id", ZYRSortOrder::kAscending)->groupBy(u"x.id");
    EXPECT_EQ(
        translate(sorted),
        u"select x.\"id\" as id from co_clientonlyitem x group by x.\"id\" order by max(x.\"count_\") desc,x.\"id\"");
    EXPECT_EQ(firstColumn(*run(sorted)), (std::vector<std::u16string>{u"4", u"3", u"2", u"1"}));

    auto unknown = ZYRQuery::getInstance();
    unknown->from(u"ClientOnlyItem", u"x")->select(u"x.id")->orderBy(u"y.id", ZYRSortOrder::kAscending);
    try {
        translate(unknown);
        FAIL();
    } catch (const ZYRPersistenceException& e) {
        // The error carries the undeclared alias as its first argument, not the whole name y.id.
        EXPECT_EQ(e.errorCode(), 21045);
        ASSERT_TRUE(e.arguments());
        EXPECT_EQ(ZYRStringUtil::toString_object(e.arguments()->at(0)), u"y");
    }
}

TEST_F(ConditionSqlTest, AnUnaliasedNameMayBeAResultColumn) {
    auto query = ZYRQuery::getInstance();
    query->from(u"ClientOnlyItem", u"x")->select(u"x.letter, count(*) as n")->groupBy(u"x.letter");
    // "n" is no attribute of the item but the name given to count(*) in the select list, so it is
    // written as a quoted name without the alias x.
    query->having(AT::greaterThan(u"n", platform::box(0)));
    EXPECT_EQ(
        translate(query),
        u"select x.\"letter\" as letter,count(*) as n from co_clientonlyitem x group by x.\"letter\" having \"n\"> ? ");
    EXPECT_EQ(parameterTexts(*builder_), (std::vector<std::u16string>{u"I:0"}));

    auto undefined = ZYRQuery::getInstance();
    undefined->from(u"ClientOnlyItem", u"x")->select(u"x.id")->where(AT::equal(u"nothing", platform::box(1)));
    try {
        translate(undefined);
        FAIL();
    } catch (const ZYRPersistenceException& e) {
        // A bare name that is neither an attribute nor a result column is refused during
        // translation, before any SQL reaches the engine.
        EXPECT_EQ(e.errorCode(), 21999);
        EXPECT_EQ(e.reason(), u"undefined attribute: nothing");
    }
}

TEST_F(ConditionSqlTest, TheLogRecordTest) {
    auto query = ZYRQuery::getInstance();
    // The fixture stores one log record, for Customer with key 2, so the query picks that customer
    // to get a true flag.
    query->from(u"Customer", u"c")->select(u"c.id, c.hasLogRecords")->where(AT::equal(u"c.id", platform::box(2)));
    query->setEntityFilter(16);
    const std::u16string sql = translate(query);
    const std::u16string head =
        u"select c.\"id\" as id,(case when exists(select 1 from co_logrecord lr where lr.lr_c = 'Customer' and "
        u"lr.lr_k=c.id) then 1 else 0 end) from test_1_0_customer c";
    // Just the select list and the table are compared, which leaves out the conditions that the id
    // test and the entity filter add behind them.
    EXPECT_EQ(sql.substr(0, head.size()), head);
    const auto rows = run(query);
    ASSERT_TRUE(rows->next());
    // The computed flag has no result name in the SQL, so the column is found under the text used
    // in the select list. Its 1 or 0 is read as a boolean.
    EXPECT_EQ(rows->getColumnName(2), u"c.hasLogRecords");
    EXPECT_TRUE(rows->getBoolean(2));
}

}  // namespace
}  // namespace objectlayer::querytest
