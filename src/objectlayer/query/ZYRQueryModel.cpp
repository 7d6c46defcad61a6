/*
 * Fills the parts of a query from ready values or by parsing short texts. Select items and columns
 * are both split at the first dot into alias and attribute, but a select item may lack the alias
 * while a column may not.
 */
#include "objectlayer/query/ZYRQueryModel.h"

#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryText.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

namespace {

// A column reference without its alias.
constexpr int32_t kColumnWithoutAlias = 21040;

}  // namespace

std::shared_ptr<ZYREntityAlias> ZYREntityAlias::make(std::u16string entity, std::u16string alias) {
    auto result = getInstance();
    result->setEntity(std::move(entity));
    result->setAlias(std::move(alias));
    return result;
}

std::shared_ptr<ZYRJoinCondition> ZYRJoinCondition::make(std::u16string entity, std::u16string alias,
                                                         std::u16string left, std::u16string right, int32_t joinType) {
    auto result = getInstance();
    result->setEntity(std::move(entity));
    result->setAlias(std::move(alias));
    result->setLeftItem(std::move(left));
    result->setRightItem(std::move(right));
    result->setJoinType(joinType);
    return result;
}

std::shared_ptr<ZYRAttributeSort> ZYRAttributeSort::make(std::u16string attribute, int32_t sortOrder) {
    auto result = getInstance();
    result->setAttribute(std::move(attribute));
    result->setSortOrder(sortOrder);
    return result;
}

// Strips the text from the outside in: as-name, then aggregate, then alias. "count(a.id) as n"
// gives as-name "n", full name "count(a.id)", aggregate "count", alias "a" and attribute "id".
std::shared_ptr<ZYRSelectItem> ZYRSelectItem::get(std::u16string_view input) {
    std::u16string text(input);
    Text asName;
    // The lower-case copy serves only the search; the parts are cut from the original to keep
    // their case. This needs both texts to have the same length.
    const std::size_t as = query_text::asciiLower(text).find(u" as ");
    if (as != std::u16string::npos) {
        asName = query_text::trim(std::u16string_view(text).substr(as + 4));
        text = query_text::trim(std::u16string_view(text).substr(0, as));
    }
    auto item = getInstance();
    item->setFullName(text);
    Text aggregate;
    const std::size_t open = text.find(u'(');
    // Without a closing parenthesis at the very end, the text stays whole and is no aggregate. For
    // "count(a.id)", open is 5 and the length 11, so 4 characters from index 6 remain: "a.id".
    if (open != std::u16string::npos && !text.empty() && text.back() == u')') {
        aggregate = query_text::trim(std::u16string_view(text).substr(0, open));
        text = query_text::trim(std::u16string_view(text).substr(open + 1, text.size() - 1 - (open + 1)));
    }
    const std::size_t dot = text.find(u'.');
    if (dot != std::u16string::npos) {
        item->setAlias(text.substr(0, dot));
        item->setAttribute(text.substr(dot + 1));
    } else {
        item->setAttribute(text);
    }
    item->setAggregate(aggregate);
    // This lets "a.name" be found as column "name" by ZYRQuery::getAttributeDataType().
    if (!asName && !aggregate)
        asName = item->attribute();
    item->setAsAlias(asName);
    return item;
}

std::shared_ptr<ZYRSelectItem> ZYRSelectItem::withAttribute(Text attribute) {
    auto item = getInstance();
    item->setAttribute(std::move(attribute));
    return item;
}

// Full name and as-name stay unset here, unlike in get(); ZYRQuery::setSelectItems() fills in the
// full name.
std::shared_ptr<ZYRSelectItem> ZYRSelectItem::withAliasAttribute(Text alias, Text attribute) {
    auto item = withAttribute(std::move(attribute));
    item->setAlias(std::move(alias));
    return item;
}

// The sub-query is shared, not copied, so later changes to it show through the alias.
std::shared_ptr<ZYRQueryAlias> ZYRQueryAlias::make(std::shared_ptr<ZYRQuery> query,
                                                   std::optional<std::u16string> alias) {
    auto result = getInstance();
    result->setQuery(std::move(query));
    result->setAlias(std::move(alias));
    return result;
}

std::shared_ptr<ZYRColumn> ZYRColumn::of(std::u16string_view item) {
    auto column = getInstance();
    column->initWithItem(item);
    return column;
}

// The dot is checked before either field is set, so a failed call leaves the column as it was.
// Only the dot is required: "a." is accepted with an empty attribute.
void ZYRColumn::initWithItem(std::u16string_view item) {
    const std::u16string text = query_text::trim(item);
    const std::size_t dot = text.find(u'.');
    if (dot == std::u16string::npos)
        throw ZYRPersistenceException(kColumnWithoutAlias, std::u16string(u"Column must include a alias"));
    alias_ = text.substr(0, dot);
    attribute_ = text.substr(dot + 1);
}

}  // namespace objectlayer
