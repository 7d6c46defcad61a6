/*
 * Builds select items, queries, joins, sort orders and conditions in memory and checks the parts
 * they expose, without the database fixture. Each test makes its own objects, so the tests can run
 * in any order. Only the column-type test needs metadata, which it creates and completes itself
 * before asking a query for types. Many expectations compare shared pointers, which pins that a
 * query, composite or condition holds the very object it was given.
 */
#include <gtest/gtest.h>

#include "QueryFixture.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

using Text = std::optional<std::u16string>;

// One item text with the parts expected from it. A nullopt means that the part is absent, which is
// not the same as an empty text.
struct ItemCase {
    const char16_t* text;
    Text aggregate;
    Text alias;
    Text attribute;
    Text asAlias;
    Text fullName;
};

TEST(SelectItemTest, ParsesTheItemSyntax) {
    // The first dot splits alias from attribute, so "a.b.c" gives "a" and "b.c". A plain attribute
    // doubles as its own result name, while an aggregate without "as" has none. The keyword "as"
    // matches in either case, the parts keep the case they were written in, and the full name
    // leaves the "as" part out.
    const ItemCase cases[] = {
        {u"x.name", std::nullopt, u"x", u"name", u"name", u"x.name"},
        {u"sum(x.amount) as total", u"sum", u"x", u"amount", u"total", u"sum(x.amount)"},
        {u"count(*)", u"count", std::nullopt, u"*", std::nullopt, u"count(*)"},
        {u"X.Name AS Total", std::nullopt, u"X", u"Name", u"Total", u"X.Name"},
        {u"max(x.amount)", u"max", u"x", u"amount", std::nullopt, u"max(x.amount)"},
        {u"name", std::nullopt, std::nullopt, u"name", u"name", u"name"},
        {u"a.b.c", std::nullopt, u"a", u"b.c", u"b.c", u"a.b.c"},
        {u"1", std::nullopt, std::nullopt, u"1", u"1", u"1"},
    };
    for (const auto& c : cases) {
        // Copying each char16_t into a char is enough here because the texts in the table are
        // ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        const auto item = ZYRSelectItem::get(c.text);
        EXPECT_EQ(item->aggregate(), c.aggregate);
        EXPECT_EQ(item->alias(), c.alias);
        EXPECT_EQ(item->attribute(), c.attribute);
        EXPECT_EQ(item->asAlias(), c.asAlias);
        EXPECT_EQ(item->fullName(), c.fullName);
    }
}

TEST(QueryModelTest, ANewQueryHasTheDefaults) {
    const auto query = ZYRQuery::getInstance();
    EXPECT_EQ(query->skip(), 0);
    EXPECT_EQ(query->take(), -1);
    EXPECT_EQ(query->entityFilter(), 217483647);
    EXPECT_EQ(query->operation(), 1);
    EXPECT_FALSE(query->distinct() || query->hasSubQuery() || query->hasStarSelectItem() ||
                 query->isConnectedResultSetEnabled());
    // The lists start as null pointers, not as empty lists, so a reader must test them before
    // asking for a size.
    EXPECT_FALSE(query->selectItems() || query->entityAlias() || query->joinCriteria() || query->testCriteria() ||
                 query->sortCriteria() || query->groupItems() || query->entity());
    // The trailing underscore in operator_, union_, and_, or_ and not_ is needed because the bare
    // words are reserved in C++.
    EXPECT_EQ(ZYRAttributeTest::getInstance()->operator_(), ZYRAttributeTest::kEqual);
    EXPECT_EQ(ZYRJoinCondition::getInstance()->joinType(), ZYRJoinCondition::kInnerJoin);
}

TEST(QueryModelTest, BuilderOperationsReplaceOrAppend) {
    const auto query = ZYRQuery::getInstance();
    query->join(u"CustomerAddress", u"a", u"a.customerId", u"c.id")->from(u"Customer", u"c");
    EXPECT_FALSE(query->joinCriteria()) << "from drops the joins added before it";
    query->join(u"CustomerAddress", u"a", u"a.customerId", u"c.id");
    ASSERT_EQ(query->joinCriteria()->size(), 1);

    // The second orderBy discards the first, so only c.id is left; thenBy then appends and makes
    // it two.
    query->orderBy(u"c.name", ZYRSortOrder::kAscending)->orderBy(u"c.id", ZYRSortOrder::kDescending);
    ASSERT_EQ(query->sortCriteria()->size(), 1);
    EXPECT_EQ(query->sortCriteria()->item(0)->attribute(), u"c.id");
    query->thenBy(u"c.name", ZYRSortOrder::kAscending);
    EXPECT_EQ(query->sortCriteria()->size(), 2);
    // Without an earlier orderBy there is nothing to extend, and thenBy is dropped without an
    // error.
    const auto unsorted = ZYRQuery::getInstance();
    unsorted->thenBy(u"c.name", ZYRSortOrder::kAscending);
    EXPECT_FALSE(unsorted->sortCriteria());

    query->select(u"c.id, c.name");
    EXPECT_FALSE(query->hasStarSelectItem());
    // The star flag follows the latest select, so it has to change when the items are replaced.
    query->select(u"*");
    EXPECT_TRUE(query->hasStarSelectItem());

    const auto other = ZYRQuery::getInstance();
    const auto composite = query->union_(other);
    EXPECT_EQ(composite->operator_(), ZYRCompositeQuery::kUnion);
    ASSERT_EQ(composite->queries()->size(), 2);
    EXPECT_EQ(composite->query(0), query);
    EXPECT_EQ(composite->query(1), other);
    // The bare numbers pin the operator values themselves; comparing with the named constants
    // would not notice a renumbering.
    EXPECT_EQ(query->union_(other)->operator_(), 1);
    EXPECT_EQ(query->unionAll(other)->operator_(), 2);
    EXPECT_EQ(query->except(other)->operator_(), 3);
    EXPECT_EQ(query->intersect(other)->operator_(), 4);
}

TEST(QueryModelTest, SetSelectItemsChecksEveryElementFirst) {
    const auto query = ZYRQuery::getInstance();
    query->select(u"x.id");
    const auto before = query->selectItems();
    auto items = ZYRObjectList::getInstance();
    items->add(ZYRSelectItem::withAliasAttribute(u"x", u"id"));
    // The star stands before the bad element on purpose: a setter that raised the star flag while
    // still walking the list would leave it set after the failure.
    items->add(ZYRSelectItem::withAliasAttribute(u"x", u"*"));
    items->add(platform::box(u"x.name"));
    try {
        query->setSelectItems(items);
        FAIL() << "a text is not a select item";
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.errorCode(), 1002);
        // The message counts from 1, so the element at index 2 is reported as item 3.
        EXPECT_EQ(e.reason(), u"Invalid Parameter: item 3 is not an instance of ZYRSlelectItem");
    }
    EXPECT_EQ(query->selectItems(), before);
    EXPECT_FALSE(query->hasStarSelectItem());

    items->removeObjectAt(2);
    query->setSelectItems(items);
    // The query keeps the caller's list itself, not a copy of it.
    EXPECT_EQ(query->selectItems(), items);
    // An item built from an attribute alone has no full name, unlike one parsed by get from
    // "name", whose full name is "name".
    EXPECT_EQ(ZYRSelectItem::withAttribute(u"id")->fullName(), std::nullopt);
    EXPECT_EQ(std::static_pointer_cast<ZYRSelectItem>(items->item(0))->fullName(), u"x.id");
    EXPECT_TRUE(query->hasStarSelectItem());
}

TEST(QueryModelTest, AColumnNeedsAnAlias) {
    // Blanks around the text are trimmed before it is split at the dot.
    const auto column = ZYRColumn::of(u"  c.name ");
    EXPECT_EQ(column->alias(), u"c");
    EXPECT_EQ(column->attribute(), u"name");
    try {
        ZYRColumn::of(u"name");
        FAIL();
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.errorCode(), 21040);
        EXPECT_EQ(e.reason(), u"Column must include a alias");
    }
}

TEST(QueryModelTest, ResultColumnTypes) {
    const auto metadata = testpkg::makeTestMetaData(u"T");
    querytest::completeMetaData(*metadata);
    const auto query = ZYRQuery::getInstance();
    // Types are looked up by result name. The attribute x.count stands beside the aggregate
    // count(x.id), so the two must be told apart by the parentheses.
    query->from(u"ClientOnlyItem", u"x")->select(u"x.text, count(x.id) as n, avg(x.amount) as mean, x.count as c");
    EXPECT_EQ(query->getAttributeDataType(*metadata, u"text")->code(), ZYRDataType::STRING);
    EXPECT_EQ(query->getAttributeDataType(*metadata, u"n")->name(), u"int");
    EXPECT_EQ(query->getAttributeDataType(*metadata, u"mean")->name(), u"double?");
    EXPECT_EQ(query->getAttributeDataType(*metadata, u"nothing"), nullptr);
    EXPECT_EQ(query->getFirstAttributeDataType(*metadata)->code(), ZYRDataType::STRING);

    const auto outer = ZYRQuery::getInstance();
    // The type of s.text has to be found through the sub-query, since the outer query has no
    // entity of its own.
    outer->fromQuery(query, u"s")->select(u"s.text");
    EXPECT_EQ(outer->getAttributeDataType(*metadata, u"text")->code(), ZYRDataType::STRING);
    const auto scalar = ZYRQuery::getInstance();
    // The sub-query also has a column "n" of type int, yet the item becomes a string: the
    // sub-query's first column, x.text, decides, not the matching name.
    auto item = ZYRSelectItem::get(u"n");
    item->setQuery(query);
    auto items = ZYRObjectList::getInstance();
    items->add(item);
    scalar->setSelectItems(items);
    EXPECT_EQ(scalar->getAttributeDataType(*metadata, u"n")->code(), ZYRDataType::STRING)
        << "a sub-query item is typed by the sub-query's first column";

    // The second member is empty, so the type of "n" can only come from the first.
    const auto composite = query->union_(ZYRQuery::getInstance());
    EXPECT_EQ(composite->getAttributeDataType(*metadata, u"n")->name(), u"int");
    const auto entity = metadata->getEntity(u"Customer");
    // The second member gets its entity before the composite does, so that setting one on the
    // composite shows both cases: filled in where missing, left alone where present.
    composite->query(1)->setEntity(metadata->getEntity(u"ClientOnlyItem"));
    composite->setEntity(entity);
    EXPECT_EQ(query->entity(), entity);
    EXPECT_NE(composite->query(1)->entity(), entity) << "a member with an entity keeps it";
}

TEST(QueryModelTest, CombinatorsBuildCompositesOverTheOperands) {
    const auto a = ZYRAttributeTest::equal(u"x.name", platform::box(u"a"));
    const auto b = ZYRAttributeTest::isNull(u"x.name");
    // The receiver becomes the first operand and the argument the second.
    const auto both = a->and_(b);
    EXPECT_EQ(both->operator_(), ZYRCompositeTest::kAnd);
    EXPECT_EQ(both->operands()->item(0), a);
    EXPECT_EQ(both->operands()->item(1), b);
    EXPECT_EQ(a->or_(b)->operator_(), ZYRCompositeTest::kOr);
    EXPECT_EQ(a->not_()->operands()->size(), 1);
}

TEST(QueryModelTest, AVeryDeepConditionChainIsReleasedWithoutRecursion) {
    std::shared_ptr<ZYRTestCriteria> chain = ZYRAttributeTest::isNull(u"x.name");
    // Each step wraps the chain so far as the right operand, nesting composites 100000 deep. Plain
    // member destruction would use stack for each level and could overflow.
    for (int i = 0; i < 100000; ++i)
        chain = ZYRAttributeTest::isNull(u"x.name")->or_(chain);
    // The weak pointer sees only the outermost node; for the deeper ones the proof is that reset
    // returns at all.
    std::weak_ptr<ZYRTestCriteria> watch = chain;
    chain.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace objectlayer
