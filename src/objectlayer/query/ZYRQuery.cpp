/*
 * Collects the parts of a query through chained calls and works out the data types of its result
 * columns. Type questions start at the select list and end in typeOfItem(), which decides from the
 * item itself, asks a nested query or looks in the metadata; a composite passes them to its first
 * member. Call from() before join() and orderBy() before thenBy(), since the first of each pair
 * resets the list that the second extends.
 */
#include "objectlayer/query/ZYRQuery.h"

#include <typeinfo>

#include "objectlayer/query/ZYRQueryText.h"
#include "objectlayer/query/ZYRStatementBuilderRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

// A select list element of the wrong class.
constexpr int32_t kInvalidParameter = 1002;

// An unset attribute compares unequal to the text, so it needs no test of its own. The alias plays
// no part: "a.*" counts as a star just like "*".
bool isStar(const ZYRSelectItem& item) {
    return item.attribute() == std::u16string(u"*");
}

bool isAggregate(const ZYRSelectItem& item, std::u16string_view name) {
    return item.aggregate() && query_text::equalsIgnoringCase(*item.aggregate(), name);
}

}  // namespace

ZYRQuery::~ZYRQuery() = default;

// The text is cut at every comma before an item is parsed, so a comma inside parentheses also ends
// an item. groupBy() passes false for markStar because the star flag describes the select list
// alone.
std::shared_ptr<ZYRObjectList> ZYRQuery::parseItems(std::u16string_view text, bool markStar) {
    const auto pieces = ZYRStringList::split(text, u",");
    auto items = ZYRObjectList::listWithCapacity(pieces->size());
    for (int32_t i = 0; i < pieces->size(); ++i) {
        auto item = ZYRSelectItem::get(query_text::trim(pieces->item(i).value_or(std::u16string())));
        if (markStar && isStar(*item))
            hasStarSelectItem_ = true;
        items->add(item);
    }
    return items;
}

ZYRQuery::Ptr ZYRQuery::select(std::u16string_view text) {
    selectItems_ = parseItems(text, true);
    return self();
}

ZYRQuery::Ptr ZYRQuery::setSelectItems(const std::shared_ptr<ZYRObjectList>& items) {
    const int32_t n = items ? items->size() : 0;
    // The whole list is checked before anything is stored or renamed, so a bad last element leaves
    // the earlier items untouched too.
    for (int32_t i = 0; i < n; ++i) {
        const auto element = items->item(i);
        const bool isSelectItem = element && [&] {
            const auto& object = *element;
            // typeid of the dereferenced object gives its run-time class, so an object of a
            // derived class is refused as well.
            return typeid(object) == typeid(ZYRSelectItem);
        }();
        if (!isSelectItem) {
            throw ZYRPersistenceException(
                kInvalidParameter,
                platform::format(u"Invalid Parameter: item %d is not an instance of ZYRSlelectItem", i + 1));
        }
    }
    selectItems_ = items;
    for (int32_t i = 0; i < n; ++i) {
        // The unchecked cast relies on the loop above. Items are changed in place, in the caller's
        // own list: alias "a" with attribute "name" gives the full name "a.name", and a missing
        // alias is written as "(null)".
        auto& item = static_cast<ZYRSelectItem&>(*items->item(i));
        if (!item.query()) {
            item.setFullName(
                platform::format(u"%@.%@", item.alias().value_or(u"(null)"), item.attribute().value_or(u"(null)")));
        }
        if (isStar(item))
            hasStarSelectItem_ = true;
    }
    return self();
}

ZYRQuery::Ptr ZYRQuery::from(std::u16string entity, std::u16string alias) {
    entityAlias_ = ZYREntityAlias::make(std::move(entity), std::move(alias));
    joinCriteria_ = nullptr;
    return self();
}

ZYRQuery::Ptr ZYRQuery::fromQuery(std::shared_ptr<ZYRQuery> query, std::optional<std::u16string> alias) {
    hasSubQuery_ = true;
    subQueryAlias_ = ZYRQueryAlias::make(std::move(query), std::move(alias));
    return self();
}

ZYRQuery::Ptr ZYRQuery::join(std::u16string entity, std::u16string alias, std::u16string leftItem,
                             std::u16string rightItem) {
    if (!joinCriteria_)
        joinCriteria_ = ZYRJoinCriteria::getInstance();
    joinCriteria_->add(ZYRJoinCondition::make(std::move(entity), std::move(alias), std::move(leftItem),
                                              std::move(rightItem), ZYRJoinCondition::kInnerJoin));
    return self();
}

ZYRQuery::Ptr ZYRQuery::where(std::shared_ptr<ZYRTestCriteria> condition) {
    testCriteria_ = std::move(condition);
    return self();
}

ZYRQuery::Ptr ZYRQuery::groupBy(std::u16string_view text) {
    groupItems_ = parseItems(text, false);
    return self();
}

ZYRQuery::Ptr ZYRQuery::having(std::shared_ptr<ZYRTestCriteria> condition) {
    havingTestCriteria_ = std::move(condition);
    return self();
}

ZYRQuery::Ptr ZYRQuery::orderBy(std::u16string attribute, int32_t sortOrder) {
    sortCriteria_ = ZYRSortCriteria::getInstance();
    sortCriteria_->add(ZYRAttributeSort::make(std::move(attribute), sortOrder));
    return self();
}

ZYRQuery::Ptr ZYRQuery::thenBy(std::u16string attribute, int32_t sortOrder) {
    if (sortCriteria_)
        sortCriteria_->add(ZYRAttributeSort::make(std::move(attribute), sortOrder));
    return self();
}

std::shared_ptr<ZYRCompositeQuery> ZYRQuery::buildCompositeQuery(Ptr other) {
    auto composite = ZYRCompositeQuery::getInstance();
    // The receiver must be member 0, the one that the composite's type lookups ask.
    composite->queries()->add(self());
    composite->queries()->add(std::move(other));
    return composite;
}

std::shared_ptr<ZYRCompositeQuery> ZYRQuery::combined(Ptr other, int32_t op) {
    auto composite = buildCompositeQuery(std::move(other));
    composite->setOperator(op);
    return composite;
}

std::shared_ptr<ZYRCompositeQuery> ZYRQuery::union_(Ptr other) {
    return combined(std::move(other), ZYRCompositeQuery::kUnion);
}
std::shared_ptr<ZYRCompositeQuery> ZYRQuery::unionAll(Ptr other) {
    return combined(std::move(other), ZYRCompositeQuery::kUnionAll);
}
std::shared_ptr<ZYRCompositeQuery> ZYRQuery::except(Ptr other) {
    return combined(std::move(other), ZYRCompositeQuery::kExcept);
}
std::shared_ptr<ZYRCompositeQuery> ZYRQuery::intersect(Ptr other) {
    return combined(std::move(other), ZYRCompositeQuery::kIntersect);
}

// The first matching case decides. An item with its own sub-query comes first because it may have
// no attribute at all; the metadata is asked last.
ZYRDataType::Ptr ZYRQuery::typeOfItem(const ZYRDatabaseMetaDataProtocol& metadata, const ZYRSelectItem& item) {
    const std::u16string attribute = item.attribute().value_or(u"");
    if (item.query())
        return item.query()->getFirstAttributeDataType(metadata);
    if (hasSubQuery_) {
        if (!subQueryAlias_ || !subQueryAlias_->query())
            return nullptr;
        // The attribute is matched against the as-names of the derived table: "t.total" finds an
        // inner item written "sum(a.price) as total".
        return subQueryAlias_->query()->getAttributeDataType(metadata, attribute);
    }
    // The two aggregates settled here need no attribute lookup, so "count(*)" gets its type
    // although "*" names no single attribute. Other aggregates fall through and take the type of
    // their attribute, as "max(a.price)" takes that of price.
    if (isAggregate(item, u"count"))
        return ZYRDataType::forName(u"int");
    if (isAggregate(item, u"avg"))
        return ZYRDataType::forName(u"double?");
    if (query_text::startsWithDigit(attribute))
        return ZYRDataType::forName(u"int");
    if (attribute == u"hasLogRecords")
        return ZYRDataType::forName(u"boolean");
    // The entity the item's alias names: a join alias its joined entity, any other the main entity.
    std::u16string entityName = entityAlias_ ? entityAlias_->entity()
                                : entity_    ? entity_->name().value_or(u"")
                                             : std::u16string();
    // With from("Order", "o") and a join of "Customer" as "c", the item "c.name" resolves to
    // Customer, while "o.id" skips the search. The main alias therefore wins over a join with the
    // same alias, and among joins the first match wins. An alias that matches nothing keeps the
    // main entity.
    if (item.alias() && joinCriteria_ && !(entityAlias_ && entityAlias_->alias() == *item.alias())) {
        for (int32_t i = 0; i < joinCriteria_->size(); ++i) {
            if (const auto join = joinCriteria_->item(i); join && join->alias() == *item.alias()) {
                entityName = join->entity();
                break;
            }
        }
    }
    return metadata.getEntity(entityName)->getAttribute(attribute)->dataType();
}

// Names are compared exactly, including case, and the first match answers. A parsed aggregate has
// an as-name only if the text gives one, so "count(a.id)" is not found by name but "count(a.id) as
// n" is found as "n".
ZYRDataType::Ptr ZYRQuery::getAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata,
                                                std::u16string_view column) {
    const int32_t n = selectItems_ ? selectItems_->size() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const auto item = std::dynamic_pointer_cast<ZYRSelectItem>(selectItems_->item(i));
        if (item && item->asAlias() && *item->asAlias() == column)
            return typeOfItem(metadata, *item);
    }
    return nullptr;
}

// Goes by position, so the select item of a scalar sub-query needs no as-name.
ZYRDataType::Ptr ZYRQuery::getFirstAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata) {
    if (!selectItems_ || selectItems_->size() == 0)
        return nullptr;
    const auto item = std::dynamic_pointer_cast<ZYRSelectItem>(selectItems_->item(0));
    return item ? typeOfItem(metadata, *item) : nullptr;
}

std::shared_ptr<ZYRQueryResultSetProtocol> ZYRQuery::execute(ZYRConnectionWrapper& connection,
                                                             const ZYRDatabaseMetaDataRBS& metadata,
                                                             std::u16string* sql) {
    return ZYRStatementBuilderRBS::executeQuery(connection, metadata, self(), sql);
}

void ZYRCompositeQuery::setEntity(ZYREntityMetaDataRBS::Ptr entity) {
    // Each member gets a copy of the pointer, and the move waits until after the loop; moving
    // earlier would hand null to the remaining members. The call is virtual, so a nested composite
    // without an entity passes it on to its own members.
    for (int32_t i = 0; i < queries_->size(); ++i) {
        if (const auto member = query(i); member && !member->entity())
            member->setEntity(entity);
    }
    ZYRQuery::setEntity(std::move(entity));
}

ZYRDataType::Ptr ZYRCompositeQuery::getAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata,
                                                         std::u16string_view column) {
    // An empty composite and a first element that is not a query both give nullptr.
    const auto first = queries_->size() > 0 ? query(0) : nullptr;
    return first ? first->getAttributeDataType(metadata, column) : nullptr;
}

ZYRDataType::Ptr ZYRCompositeQuery::getFirstAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata) {
    const auto first = queries_->size() > 0 ? query(0) : nullptr;
    return first ? first->getFirstAttributeDataType(metadata) : nullptr;
}

}  // namespace objectlayer
