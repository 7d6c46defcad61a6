// The condition side of the statement builder: where, group by, having and order by, conditions with their
// parameters, column expressions, the log-record test and the binding of the parameters.
#include <variant>

#include "objectlayer/query/ZYRQueryText.h"
#include "objectlayer/query/ZYRStatementBuilderRBS.h"
#include "objectlayer/query/ZYRStatementBuilderShared.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaData.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

using query_text::quoted;
using query_text::requireIdentifier;

// Error codes of the condition side.
constexpr int32_t kUnexpectedConditionType = 21013;
// Raised when the entity of a log-record test does not have exactly one key.
constexpr int32_t kMultipleKeys = 21043;
// Raised when the value of an EXISTS or NOT EXISTS test is not a query.
constexpr int32_t kExistsValue = 21049;
// Raised when the value of an IN or NOT IN test is neither a list nor a query.
constexpr int32_t kInValue = 21052;

// The entity whose table and columns the log-record test reads.
constexpr std::u16string_view kLogRecordEntity = u"LogRecordImpl";
constexpr std::u16string_view kPendingChange = u"pendingChange";

// Bits of a query's entity filter and the pending-change test each adds, in the order they are combined.
struct FilterBit {
    int32_t bit;
    // True asks for pendingChange equal to the state, false for not equal.
    bool equal;
    char16_t state;
};
// The bit values do not follow one pattern: for N the equal test has the higher bit (2 against 1),
// for C, U and D the lower one (4 against 8, and so on).
constexpr FilterBit kFilterBits[] = {
    {2, true, u'N'},  {1, false, u'N'},  {4, true, u'C'},  {8, false, u'C'},
    {16, true, u'U'}, {32, false, u'U'}, {64, true, u'D'}, {128, false, u'D'},
};

using statement_builder::argument;
using statement_builder::isAggregateNamed;
using statement_builder::kHasLogRecords;
using statement_builder::kUndefinedAlias;
using statement_builder::kUnsupported;
using statement_builder::throwUndefinedAlias;

// Serves both levels of a condition: a composite whose operator has no case, and an attribute test
// for which operatorText finds no SQL.
[[noreturn]] void throwUnexpectedOperator(int32_t op) {
    throw ZYRPersistenceException(kUnsupported, platform::format(u"unexpected operator: %d", op));
}

// Describes an expression that is no plain entity attribute, such as count(*) or a column of a
// subquery, so that the value compared with it is still converted and bound by type. The type may
// be null; typeCodeOf then answers STRING.
std::shared_ptr<ZYRAttributeMetaData> newAttribute(std::u16string column, const ZYRDataType::Ptr& type) {
    auto attribute = ZYRAttributeMetaData::getInstance();
    attribute->setColumn(std::move(column));
    attribute->setDataType(type);
    return attribute;
}

// The SQL written after the column for the comparison operators.
std::u16string_view operatorText(int32_t op) {
    switch (op) {
        case ZYRAttributeTest::kEqual:
            return u"=";
        case ZYRAttributeTest::kNotEqual:
            return u"<>";
        case ZYRAttributeTest::kLike:
        case ZYRAttributeTest::kContains:
        case ZYRAttributeTest::kStartsWith:
        case ZYRAttributeTest::kEndsWith:
            return u" like ";
        case ZYRAttributeTest::kNotLike:
        case ZYRAttributeTest::kNotContains:
        case ZYRAttributeTest::kNotStartsWith:
        case ZYRAttributeTest::kNotEndsWith:
            return u" not like ";
        case ZYRAttributeTest::kLessThan:
            return u"<";
        case ZYRAttributeTest::kLessEqual:
            return u"<=";
        case ZYRAttributeTest::kGreaterThan:
            return u">";
        case ZYRAttributeTest::kGreaterEqual:
            return u">=";
        case ZYRAttributeTest::kIn:
            return u" in ";
        case ZYRAttributeTest::kNotIn:
            return u" not in ";
        // An empty text tells addAttributeTest that the operator has no SQL here. The null, exists
        // and match operators would end up here too, so the caller has to deal with them first.
        default:
            return {};
    }
}

// Where the "%" of the text operators go: before, after, or both.
bool wildcardBefore(int32_t op) {
    // Contains "abc" becomes "%abc%" because both functions agree, and ends-with becomes "%abc".
    return op == ZYRAttributeTest::kContains || op == ZYRAttributeTest::kNotContains ||
           op == ZYRAttributeTest::kEndsWith || op == ZYRAttributeTest::kNotEndsWith;
}
bool wildcardAfter(int32_t op) {
    // Starts-with "abc" becomes "abc%".
    return op == ZYRAttributeTest::kContains || op == ZYRAttributeTest::kNotContains ||
           op == ZYRAttributeTest::kStartsWith || op == ZYRAttributeTest::kNotStartsWith;
}
bool isTrimmed(int32_t op) {
    // Depends on the numeric order of the operator constants: whatever lies between the two gets
    // its column wrapped in trim(), so renumbering them changes the SQL.
    return op >= ZYRAttributeTest::kStartsWith && op <= ZYRAttributeTest::kNotEndsWith;
}

int32_t typeCodeOf(const ZYRStatementBuilderRBS::AttributePtr& attribute) {
    // Without metadata or type the value is treated as a string.
    return attribute && attribute->dataType() ? attribute->dataType()->code() : ZYRDataType::STRING;
}

// The item with the main alias when it names none (the log-record test needs an entity).
std::shared_ptr<ZYRSelectItem> withMainAlias(const ZYRSelectItem& item, const ZYRQuery& query) {
    // The item's own alias wins, then the alias of the query's main entity. If there is neither,
    // the item stays without alias and the entity lookup is made with an empty one.
    const ZYRSelectItem::Text alias = item.alias()          ? item.alias()
                                      : query.entityAlias() ? ZYRSelectItem::Text(query.entityAlias()->alias())
                                                            : std::nullopt;
    return ZYRSelectItem::withAliasAttribute(alias, item.attribute());
}

}  // namespace

// Turns the value into text and parses it back as the attribute's type, so that the text "42" for
// an int column is bound as an int. Call it in the order in which the "?" marks are written: the
// position in the two parallel lists is the only link between a mark and its value.
void ZYRStatementBuilderRBS::addParameter(const AttributePtr& attribute, const platform::ObjectPtr& value) {
    const int32_t code = typeCodeOf(attribute);
    mdList_.push_back(attribute);
    parameters_.push_back(ZYRDataValue::parse(code, ZYRStringUtil::toString_object(value, code)));
}

// The callers check beforehand that the value is a ZYRQuery, since the cast yields null for
// anything else. The subquery is translated between the two brackets because text is only ever
// appended.
void ZYRStatementBuilderRBS::addSubQuery(const platform::ObjectPtr& value, std::u16string open, std::u16string close) {
    add(std::move(open));
    translateQuery(std::dynamic_pointer_cast<ZYRQuery>(value), nullptr);
    add(std::move(close));
}

// ---- clauses after the from clause ---------------------------------------------------------------------------------

void ZYRStatementBuilderRBS::addEntityFilter(ZYRQuery& query) {
    const int32_t mask = query.entityFilter();
    if (mask == 0 || mask == ZYRQuery::kNoEntityFilter)
        return;
    std::shared_ptr<ZYRTestCriteria> filter;
    // Mask 6 holds bits 2 and 4 and gives pendingChange = N or pendingChange = C.
    for (const FilterBit& bit : kFilterBits) {
        if ((mask & bit.bit) == 0)
            continue;
        auto test = bit.equal ? ZYRAttributeTest::equal(std::u16string(kPendingChange),
                                                        platform::box(std::u16string(1, bit.state)))
                              : ZYRAttributeTest::notEqual(std::u16string(kPendingChange),
                                                           platform::box(std::u16string(1, bit.state)));
        filter = filter ? std::shared_ptr<ZYRTestCriteria>(filter->or_(test)) : std::shared_ptr<ZYRTestCriteria>(test);
    }
    // A mask without any of the known bits filters nothing.
    if (!filter)
        return;
    const auto& existing = query.testCriteria();
    // An existing test is joined with "and", so the filter can only narrow the result. The
    // combined test is stored in the query object itself and remains there after the translation.
    query.setTestCriteria(existing ? std::shared_ptr<ZYRTestCriteria>(existing->and_(filter)) : filter);
}

// Writes the clauses in the order SQL demands: where, group by, having, order by. Parameters are
// collected during the same pass, so those of the having clause come after those of the where
// clause.
void ZYRStatementBuilderRBS::translateWhereClauseEtc(ZYRQuery& query, const Text& extra) {
    // Must come first: the filter may create the very test that decides below whether there is a
    // where clause.
    addEntityFilter(query);
    const bool hasExtra = extra && !extra->empty();
    const auto mainEntity = query.entity() ? query.entity() : mainEntityOf(query);
    if (query.testCriteria()) {
        add(u" where ");
        addExpression(query, mainEntity, query.testCriteria());
        // The brackets keep an "or" inside the extra text from reaching over the test before it:
        // with the extra text "b or c" the clause ends in "and (b or c)". When the extra text is
        // the only condition, there is nothing to separate and it is written bare.
        if (hasExtra)
            add(u" and (" + *extra + u")");
    } else if (hasExtra) {
        add(u" where " + *extra);
    }
    addGroupBy(query);
    if (query.havingTestCriteria()) {
        add(u" having ");
        // Uses the same translation as the where clause; aggregates are told apart by the
        // attribute text of each test.
        addExpression(query, mainEntity, query.havingTestCriteria());
    }
    addOrderBy(query);
}

void ZYRStatementBuilderRBS::addGroupBy(ZYRQuery& query) {
    const auto& items = query.groupItems();
    if (!items || items->size() == 0)
        return;
    add(u" group by ");
    for (int32_t i = 0; i < items->size(); ++i) {
        // The cast gives null for an absent entry and also for one that is no select item; both
        // are refused.
        const auto item = std::dynamic_pointer_cast<ZYRSelectItem>(items->item(i));
        if (!item)
            throw ZYRPersistenceException(kUnsupported, std::u16string(u"unexpected expression: null"));
        if (i > 0)
            add(u",");
        const std::u16string attribute = item->attribute().value_or(u"");
        // Over a subquery the columns are those named by the query, not by entity metadata. They
        // are written without quotes, so alias and name must both be identifiers, and an item
        // without alias is refused here.
        if (query.hasSubQuery()) {
            add(requireIdentifier(item->alias()) + u"." + requireIdentifier(attribute));
            continue;
        }
        if (attribute == kHasLogRecords) {
            // Grouping needs a value, so the test is written in its 1 or 0 form.
            addHasLogRecordsExpression(*withMainAlias(*item, query), true);
            continue;
        }
        // An item without alias belongs to the main entity.
        const std::u16string alias =
            item->alias().value_or(query.entityAlias() ? query.entityAlias()->alias() : std::u16string());
        const auto entity = aliasEntity(alias);
        if (!entity)
            throwUndefinedAlias(alias);
        if (item->aggregate())
            add(requireIdentifier(*item->aggregate()) + u"(");
        // The alias is written as it stands, but only after aliasEntity has found it among the
        // known ones. The column name comes from the metadata and is quoted.
        add(alias + u"." + quoted(entity->getAttribute(attribute)->column().value_or(u"")));
        if (item->aggregate())
            add(u")");
    }
}

// A sort attribute arrives as one string and is taken apart here into an optional function, an
// optional alias and a name. Each part then takes the same three routes as in addGroupBy: subquery
// column, log-record test or entity column.
void ZYRStatementBuilderRBS::addOrderBy(ZYRQuery& query) {
    const auto& sorts = query.sortCriteria();
    if (!sorts || sorts->size() == 0)
        return;
    add(u" order by ");
    for (int32_t i = 0; i < sorts->size(); ++i) {
        const auto sort = sorts->item(i);
        if (!sort)
            throw ZYRPersistenceException(kUnsupported, std::u16string(u"unexpected expression: null"));
        if (i > 0)
            add(u",");
        std::u16string inner = sort->attribute();
        Text aggregate;
        const std::size_t open = inner.find(u'(');
        // For "max(p.price)" the bracket is at 3 and the size is 12, so the function is "max" and
        // the inner text is the 7 characters "p.price". back() may be called because a found
        // bracket means the text is not empty.
        if (open != std::u16string::npos && inner.back() == u')') {
            aggregate = query_text::trim(std::u16string_view(inner).substr(0, open));
            inner = query_text::trim(std::u16string_view(inner).substr(open + 1, inner.size() - open - 2));
            add(requireIdentifier(*aggregate) + u"(");
        }
        Text alias;
        std::u16string name = inner;
        // Splits at the first dot: "p.price" gives alias p and name price, and any further dot
        // stays in the name.
        if (const std::size_t dot = inner.find(u'.'); dot != std::u16string::npos) {
            alias = inner.substr(0, dot);
            name = inner.substr(dot + 1);
        }
        if (query.hasSubQuery()) {
            // An attribute without alias belongs to the derived table. If that has no alias
            // either, requireIdentifier throws.
            const Text derived = query.subQueryAlias() ? query.subQueryAlias()->alias() : std::nullopt;
            add(requireIdentifier(alias ? alias : derived) + u"." + requireIdentifier(name));
        } else if (name == kHasLogRecords) {
            addHasLogRecordsExpression(*withMainAlias(*ZYRSelectItem::withAliasAttribute(alias, name), query), true);
        } else if (alias) {
            const auto entity = aliasEntity(*alias);
            if (!entity)
                throwUndefinedAlias(*alias);
            add(*alias + u"." + quoted(entity->getAttribute(name)->column().value_or(u"")));
        } else {
            const auto entity = mainEntityOf(query);
            if (!entity)
                throw ZYRPersistenceException(kUnsupported, u"undefined attribute: " + name);
            const std::u16string column = quoted(entity->getAttribute(name)->column().value_or(u""));
            // Without an entity alias the quoted column stands alone.
            add(query.entityAlias() ? query.entityAlias()->alias() + u"." + column : column);
        }
        // Closes the bracket opened with the function name above, whichever branch wrote the
        // column.
        if (aggregate)
            add(u")");
        // Ascending order writes nothing, as it is the default in SQL.
        if (sort->sortOrder() == ZYRSortOrder::kDescending)
            add(u" desc");
    }
}

// ---- conditions --------------------------------------------------------------------------------------------------

void ZYRStatementBuilderRBS::addExpression(ZYRQuery& query, const ZYREntityMetaDataRBS::Ptr& mainEntity,
                                           const std::shared_ptr<ZYRTestCriteria>& condition) {
    // An explicit work list instead of recursion: a search text or a generated condition may nest thousands of
    // levels deep, which must not exhaust the stack.
    using Task = std::variant<std::u16string, std::shared_ptr<ZYRTestCriteria>>;
    // Used as a stack: the entry added last is written first, so everything below is pushed in
    // reverse. An entry is either finished SQL text or a condition still to be translated.
    std::vector<Task> work;
    work.emplace_back(condition);
    while (!work.empty()) {
        // The entry is moved out and removed before it is handled, because the pushes below may
        // reallocate the vector and would leave a reference into it dangling.
        Task task = std::move(work.back());
        work.pop_back();
        if (auto* text = std::get_if<std::u16string>(&task)) {
            add(std::move(*text));
            continue;
        }
        const auto node = std::get<std::shared_ptr<ZYRTestCriteria>>(std::move(task));
        // The local pointer keeps the composite alive for this turn, which the reference to its
        // operands relies on now that the entry has left the list.
        if (const auto composite = std::dynamic_pointer_cast<ZYRCompositeTest>(node)) {
            const auto& operands = composite->operands();
            const int32_t n = operands->size();
            const auto operandAt = [&operands](int32_t i) {
                return std::dynamic_pointer_cast<ZYRTestCriteria>(operands->item(i));
            };
            // For operands a and b this pushes ")", b, " and ", a, "(", which comes off the stack
            // as "(a and b)". The test i > 0 leaves out a separator before the first operand.
            const auto pushAll = [&](std::u16string_view separator) {
                work.emplace_back(std::u16string(u")"));
                for (int32_t i = n - 1; i >= 0; --i) {
                    work.emplace_back(operandAt(i));
                    if (i > 0)
                        work.emplace_back(std::u16string(separator));
                }
                work.emplace_back(std::u16string(u"("));
            };
            switch (composite->operator_()) {
                case ZYRCompositeTest::kNot:
                    work.emplace_back(std::u16string(u")"));
                    // A "not" without operand pushes a null condition, which fails as unexpected
                    // criteria when its turn comes.
                    work.emplace_back(n > 0 ? operandAt(0) : nullptr);
                    work.emplace_back(std::u16string(u"not ("));
                    break;
                case ZYRCompositeTest::kAnd:
                    // An empty "and" is true and an empty "or" false, the neutral values of the
                    // two. Writing them out keeps the surrounding clause valid SQL, which "()"
                    // would not be.
                    if (n == 0)
                        add(u"1=1");
                    else
                        pushAll(u" and ");
                    break;
                case ZYRCompositeTest::kOr:
                    if (n == 0)
                        add(u"0=1");
                    else
                        pushAll(u" or ");
                    break;
                case 0:
                    // Operator 0 has no keyword and joins with blanks only, so a single operand
                    // simply ends up in brackets.
                    pushAll(u"  ");
                    break;
                default:
                    throwUnexpectedOperator(composite->operator_());
            }
            continue;
        }
        const auto test = std::dynamic_pointer_cast<ZYRAttributeTest>(node);
        // Reached for a null condition as well as for a criteria class that is neither composite
        // nor attribute test.
        if (!test) {
            throw ZYRPersistenceException(kUnsupported,
                                          u"unexpected criteria: " + ZYRStringUtil::toString_object(node));
        }
        // Most tests are written at once and return nothing. A match test returns a tree instead,
        // which goes back on the stack above its closing text, so that the whole tree is written
        // before the bracket is closed.
        auto [expanded, closing] = addAttributeTest(query, mainEntity, *test);
        if (expanded) {
            work.emplace_back(std::move(closing));
            work.emplace_back(std::move(expanded));
        }
    }
}

// Appends one attribute test to the statement and returns an empty pair, or, for the match
// operators, returns a condition tree plus the text that must follow it. Returning the tree
// instead of translating it here keeps the nesting on the work list of addExpression and off the
// call stack.
std::pair<std::shared_ptr<ZYRTestCriteria>, std::u16string> ZYRStatementBuilderRBS::addAttributeTest(
    ZYRQuery& query, const ZYREntityMetaDataRBS::Ptr& mainEntity, const ZYRAttributeTest& test) {
    const int32_t op = test.operator_();
    const auto& value = test.testValue();
    // Handled before the attribute is looked at, since an exists test has no column on its left
    // side.
    if (op == ZYRAttributeTest::kExists || op == ZYRAttributeTest::kNotExists) {
        if (!std::dynamic_pointer_cast<ZYRQuery>(value)) {
            throw ZYRPersistenceException(kExistsValue,
                                          std::u16string(u"when using EXISTS or NOT EXISTS, the value must be "
                                                         u"ZYRQuery* "));
        }
        add(op == ZYRAttributeTest::kExists ? u" exists " : u" not exists ");
        addSubQuery(value, u" ( ", u" ) ");
        return {};
    }
    const auto item = ZYRSelectItem::get(test.attribute());
    if (op == ZYRAttributeTest::kMatch || op == ZYRAttributeTest::kNotMatch) {
        if (!mainEntity)
            return {};
        if (item->attribute() == std::u16string(kHasLogRecords)) {
            addHasLogRecordsExpression(*withMainAlias(*item, query));
            return {};
        }
        // An attribute without alias is one of the main entity.
        const auto entity = item->alias() ? aliasEntity(*item->alias()) : mainEntityOf(query);
        if (!entity)
            throwUndefinedAlias(item->alias().value_or(u""));
        const auto type = entity->getAttribute(item->attribute().value_or(u""))->dataType();
        std::u16string closing;
        // The function's bracket is opened now, but the tree is written later by the caller, so
        // the closing bracket has to travel back with it.
        if (item->aggregate()) {
            add(requireIdentifier(*item->aggregate()) + u"(");
            closing = u")";
        }
        // The search text is formatted for the column's type, and match() gets the full name so
        // that the tests it builds refer to the same column.
        auto tree = match(type, item->fullName().value_or(u""),
                          ZYRStringUtil::toString_object(value, type ? type->code() : ZYRDataType::STRING));
        if (op == ZYRAttributeTest::kNotMatch)
            tree = tree->not_();
        return {std::move(tree), std::move(closing)};
    }
    // Writes the left side, so it has to run before the operator text is added. The metadata it
    // returns decides the type in which the value on the right is bound.
    const auto attribute = addAttributeAndGetMD(query, test.attribute(), isTrimmed(op));
    if (std::dynamic_pointer_cast<ZYRSelectItem>(value)) {
        add(u"=");
        return {};
    }
    // The two null tests take no value and have no entry in operatorText, so they must return
    // before the lookup below.
    if (op == ZYRAttributeTest::kIsNull) {
        add(u" is null");
        return {};
    }
    if (op == ZYRAttributeTest::kNotNull) {
        add(u" is not null");
        return {};
    }
    const std::u16string_view sql = operatorText(op);
    if (sql.empty())
        throwUnexpectedOperator(op);
    add(std::u16string(sql));
    // Another range over the operator constants that depends on their numeric order.
    if (op >= ZYRAttributeTest::kContains && op <= ZYRAttributeTest::kNotEndsWith) {
        std::u16string text = ZYRStringUtil::toString_object(value, typeCodeOf(attribute));
        // The wildcards become part of the bound value, not of the SQL: contains "abc" writes like
        // ? and binds "%abc%".
        if (wildcardBefore(op))
            text = u"%" + text;
        if (wildcardAfter(op))
            text += u"%";
        add(u" ? ");
        addParameter(attribute, platform::box(text));
        return {};
    }
    if (op == ZYRAttributeTest::kIn || op == ZYRAttributeTest::kNotIn) {
        if (const auto list = std::dynamic_pointer_cast<ZYRObjectList>(value)) {
            // One mark per element: three elements give " (?,?,?) ". The values are collected
            // while the marks are still in a local string; no other parameter can come in between,
            // so the order still holds.
            std::u16string marks = u" (";
            for (int32_t i = 0; i < list->size(); ++i) {
                marks += i > 0 ? u",?" : u"?";
                addParameter(attribute, list->item(i));
            }
            add(marks + u") ");
        } else if (std::dynamic_pointer_cast<ZYRQuery>(value)) {
            addSubQuery(value, u" (", u") ");
        } else {
            throw ZYRPersistenceException(kInValue,
                                          std::u16string(u"when using IN or NOT IN, the value must be ZYRQuery* or "
                                                         u"ZYRObjectList* "));
        }
        return {};
    }
    // A query after a comparison operator is written in brackets as a single value.
    if (std::dynamic_pointer_cast<ZYRQuery>(value)) {
        addSubQuery(value, u"(", u")");
    } else if (const auto column = std::dynamic_pointer_cast<ZYRColumn>(value)) {
        // The column may belong to an entity of the query or to a subquery. An entity's column
        // name is looked up and quoted; a subquery's is written as given and must be an
        // identifier.
        if (const auto entity = aliasEntity(column->alias())) {
            add(column->alias() + u"." + quoted(entity->getAttribute(column->attribute())->column().value_or(u"")));
        } else if (subQuery(column->alias())) {
            add(column->alias() + u"." + requireIdentifier(column->attribute()));
        } else {
            throwUndefinedAlias(column->alias());
        }
    } else {
        // Any other value, including null, is bound and does not appear in the SQL text.
        add(u" ? ");
        addParameter(attribute, value);
    }
    return {};
}

// Writes the left side of a test and returns metadata for it: the real attribute where there is
// one, otherwise a made-up one with the right type. Special forms that have no column are handled
// and returned first; after that the text is built as function, trim, column, and closed in
// reverse.
ZYRStatementBuilderRBS::AttributePtr ZYRStatementBuilderRBS::addAttributeAndGetMD(ZYRQuery& query,
                                                                                  std::u16string_view text, bool trim) {
    const auto item = ZYRSelectItem::get(text);
    const std::u16string attribute = item->attribute().value_or(u"");
    const std::u16string fullName = item->fullName().value_or(u"");
    // Must be caught before the general path, which would look for an attribute called "*". Only
    // count accepts it.
    if (item->aggregate() && attribute == u"*") {
        if (!isAggregateNamed(*item, u"count"))
            throw ZYRPersistenceException(kUnsupported, std::u16string(u"invalid aggregation expression in sql "));
        add(u"count(*)");
        return newAttribute(fullName, ZYRDataType::forName(u"int"));
    }
    if (attribute == kHasLogRecords) {
        // The test is about to be compared with something, so it is written as a value and not as
        // a bare exists.
        addHasLogRecordsExpression(*withMainAlias(*item, query), true);
        return newAttribute(std::u16string(kHasLogRecords), ZYRDataType::forName(u"boolean"));
    }
    // The number is written into the SQL without quotes, hence the strict check. "1" passes; "1a"
    // goes to requireIdentifier, which cannot return for a text that starts with a digit.
    if (query_text::startsWithDigit(attribute)) {
        if (!query_text::isNumericLiteral(attribute))
            requireIdentifier(attribute);  // throws: neither a number nor a name
        add(attribute);
        return newAttribute(fullName, ZYRDataType::forName(u"int"));
    }
    if (item->aggregate())
        add(requireIdentifier(*item->aggregate()) + u"(");
    // Opened inside the function's bracket, as in max(trim(x)), and so closed before it at the
    // end.
    if (trim)
        add(u"trim(");
    AttributePtr md;
    if (!item->alias()) {
        const auto entity = mainEntityOf(query);
        // A failed lookup is not final here. It becomes a null md, and the name is then tried as a
        // result column of the query.
        try {
            if (!entity)
                throw ZYRPersistenceException(kUnsupported, std::u16string(u"no entity"));
            md = entity->getAttribute(attribute);
        } catch (const platform::Exception&) {
            md = nullptr;
        }
        if (md) {
            if (query.entityAlias())
                add(query.entityAlias()->alias() + u".");
        } else {
            // Not an attribute: a result column of the query itself.
            const auto type = query.getAttributeDataType(metadata(), attribute);
            if (!type) {
                const std::u16string message = u"undefined attribute: " + attribute;
                ZYRCFSCTrace::logError(message);
                throw ZYRPersistenceException(kUnsupported, message);
            }
            // The name comes from the query text and not from the metadata, so it has to be an
            // identifier although it is quoted below.
            md = newAttribute(requireIdentifier(attribute), type);
        }
        // An entity attribute has its alias prefix already written above; a result column of the
        // query gets none.
        add(quoted(md->column().value_or(u"")));
    } else if (const auto entity = aliasEntity(*item->alias())) {
        md = entity->getAttribute(attribute);
        add(*item->alias() + u"." + quoted(md->column().value_or(u"")));
    } else if (const auto derived = subQuery(*item->alias())) {
        // The subquery itself is asked for the type of its column.
        md = newAttribute(fullName, derived->getAttributeDataType(metadata(), attribute));
        add(*item->alias() + u"." + requireIdentifier(attribute));
    } else {
        throwUndefinedAlias(*item->alias());
    }
    // These two functions change the type of their column, and the value on the right must follow:
    // 2.5 compared with the average of an int column must not be parsed as an int, and a count
    // over a text column is compared with a number. Other functions keep the column's type.
    if (isAggregateNamed(*item, u"avg"))
        md = newAttribute(fullName, ZYRDataType::forName(u"double?"));
    else if (isAggregateNamed(*item, u"count"))
        md = newAttribute(fullName, ZYRDataType::forName(u"int"));
    if (trim)
        add(u")");
    if (item->aggregate())
        add(u")");
    return md;
}

// Writes a correlated exists over the log-record table: the component column must equal the
// entity's name and the entityKey column the key of the outer row. An alias that names no entity
// is refused, because both the name and the key come from that entity.
void ZYRStatementBuilderRBS::addHasLogRecordsExpression(const ZYRSelectItem& item, bool asValue) {
    const std::u16string alias = item.alias().value_or(u"");
    const auto entity = aliasEntity(alias);
    if (!entity)
        throwUndefinedAlias(alias);
    const auto logRecord = metadata().getEntity(kLogRecordEntity);
    const auto& keys = entity->keyList();
    const std::u16string name = entity->name().value_or(u"");
    // A log record refers to its row through one key column, so the comparison works for exactly
    // one key. An entity without keys is refused with the same error.
    if (!keys || keys->size() != 1) {
        throw ZYRPersistenceException(kMultipleKeys, u"Multiple keys are not supported for hasLogRecords: " + name,
                                      argument(name));
    }
    const auto key = std::dynamic_pointer_cast<ZYRAttributeMetaDataProtocol>(keys->item(0));
    // As a value the test is wrapped in a case that yields 1 or 0, for places such as order by and
    // group by; as a condition the bare exists is enough.
    if (asValue)
        add(u"(case when ");
    add(u"exists(select 1 from " + logRecord->table().value_or(u"") + u" lr where lr." +
        logRecord->getAttribute(u"component")->column().value_or(u"") + u" = " + query_text::quotedLiteral(name) +
        u" and lr." + logRecord->getAttribute(u"entityKey")->column().value_or(u"") + u"=" + alias + u"." +
        (key ? key->column().value_or(u"") : std::u16string()) + u")");
    if (asValue)
        add(u" then 1 else 0 end)");
}

// ---- binding -----------------------------------------------------------------------------------------------------

void ZYRStatementBuilderRBS::addParameters(ZYRStatementWrapper& statement) const {
    // Binds the values in the order in which addParameter collected them. Both lists grow together
    // there, so one index serves both; statement parameters count from 1, so entry 0 goes to
    // parameter 1.
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const int32_t n = static_cast<int32_t>(i + 1);
        const auto& attribute = mdList_[i];
        // An attribute may be missing for a parameter; its name is then empty and the binding goes
        // ahead by position.
        const std::u16string name = attribute ? attribute->column().value_or(u"") : std::u16string();
        const platform::ObjectPtr value = parameters_[i];
        // Has to come before the switch, which reads the type code from the value itself.
        if (!value) {
            statement.setNull(n, name);
            continue;
        }
        // The type is that of the parsed value, which addParameter derived from the attribute, so
        // each getter below matches the object it unwraps.
        switch (parameters_[i]->typeCode()) {
            case ZYRDataType::BOOLEAN:
                statement.setBoolean(n, name, ZYRDataValue::getBoolean(value));
                break;
            case ZYRDataType::STRING:
                statement.setString(n, name, ZYRDataValue::getString(value));
                break;
            case ZYRDataType::BINARY:
                statement.setBinary(n, name, ZYRDataValue::getBinary(value));
                break;
            case ZYRDataType::CHAR:
                statement.setChar(n, name, ZYRDataValue::getChar(value));
                break;
            case ZYRDataType::BYTE:
                statement.setByte(n, name, ZYRDataValue::getByte(value));
                break;
            case ZYRDataType::SHORT:
                statement.setShort(n, name, ZYRDataValue::getShort(value));
                break;
            case ZYRDataType::INT:
                statement.setInt(n, name, ZYRDataValue::getInt(value));
                break;
            case ZYRDataType::LONG:
                statement.setLong(n, name, ZYRDataValue::getLong(value));
                break;
            case ZYRDataType::INTEGER:
                statement.setInteger(n, name, ZYRDataValue::getInteger(value));
                break;
            case ZYRDataType::DECIMAL:
                statement.setDecimal(n, name, ZYRDataValue::getDecimal(value));
                break;
            case ZYRDataType::FLOAT:
                statement.setFloat(n, name, ZYRDataValue::getFloat(value));
                break;
            case ZYRDataType::DOUBLE:
                statement.setDouble(n, name, ZYRDataValue::getDouble(value));
                break;
            case ZYRDataType::DATE:
                statement.setDate(n, name, ZYRDataValue::getDate(value));
                break;
            case ZYRDataType::TIME:
                statement.setTime(n, name, ZYRDataValue::getTime(value));
                break;
            case ZYRDataType::DATE_TIME:
                statement.setDateTime(n, name, ZYRDataValue::getDateTime(value));
                break;
            default:
                // Reached for a type code without a setter here; the parameters before it are
                // already bound by then.
                throw ZYRPersistenceException(kUnexpectedConditionType,
                                              platform::format(u"unexpected typeCode: %d", parameters_[i]->typeCode()));
        }
    }
}

}  // namespace objectlayer
