// The parts of an object query: the main entity and its alias, join conditions, sort items, select items, the alias
// of a derived table and a column reference. Each is a shared object made by getInstance() (or a named factory);
// the statement builder reads their fields.
//
// Texts that the builder writes into SQL are checked when the statement is built, not when they are set: an alias
// must be an identifier, an attribute must be in the entity's metadata (see ZYRStatementBuilderRBS).
// Threads: no lock; a part is built by one thread and read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/util/ZYRArrayList.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRQuery;

// The entity name and the alias it has in SQL; both the empty text by default.
class ZYREntityAlias : public platform::Object {
  public:
    static std::shared_ptr<ZYREntityAlias> getInstance() { return std::make_shared<ZYREntityAlias>(); }
    static std::shared_ptr<ZYREntityAlias> newInstance() { return getInstance(); }
    static std::shared_ptr<ZYREntityAlias> make(std::u16string entity, std::u16string alias);

    const std::u16string& entity() const { return entity_; }
    void setEntity(std::u16string entity) { entity_ = std::move(entity); }
    const std::u16string& alias() const { return alias_; }
    void setAlias(std::u16string alias) { alias_ = std::move(alias); }

  private:
    std::u16string entity_;
    std::u16string alias_;
};

// A joined entity: its alias and the comparison leftItem = rightItem, each written alias "." attribute.
class ZYRJoinCondition : public ZYREntityAlias {
  public:
    static constexpr int32_t kInnerJoin = 1;
    static constexpr int32_t kFullOuterJoin = 2;
    static constexpr int32_t kLeftOuterJoin = 3;
    static constexpr int32_t kRightOuterJoin = 4;
    static int32_t INNER_JOIN() { return kInnerJoin; }
    static int32_t FULL_OUTER_JOIN() { return kFullOuterJoin; }
    static int32_t LEFT_OUTER_JOIN() { return kLeftOuterJoin; }
    static int32_t RIGHT_OUTER_JOIN() { return kRightOuterJoin; }

    static std::shared_ptr<ZYRJoinCondition> getInstance() { return std::make_shared<ZYRJoinCondition>(); }
    static std::shared_ptr<ZYRJoinCondition> newInstance() { return getInstance(); }
    static std::shared_ptr<ZYRJoinCondition> make(std::u16string entity, std::u16string alias, std::u16string left,
                                                  std::u16string right, int32_t joinType = kInnerJoin);

    int32_t joinType() const { return joinType_; }
    void setJoinType(int32_t joinType) { joinType_ = joinType; }
    const std::u16string& leftItem() const { return leftItem_; }
    void setLeftItem(std::u16string item) { leftItem_ = std::move(item); }
    const std::u16string& rightItem() const { return rightItem_; }
    void setRightItem(std::u16string item) { rightItem_ = std::move(item); }

  private:
    int32_t joinType_ = kInnerJoin;
    std::u16string leftItem_;
    std::u16string rightItem_;
};

// An ordered list of elements of one class; item() answers nullptr for an element of another class.
template <class Element>
class ZYRQueryPartList : public ZYRArrayList {
  public:
    using ZYRArrayList::ZYRArrayList;
    void add(const std::shared_ptr<Element>& element) { addObject(element); }
    // Throws RangeException outside 0..size()-1.
    std::shared_ptr<Element> item(int32_t index) const {
        return std::dynamic_pointer_cast<Element>(objectAtIndex(index));
    }
};

class ZYRJoinCriteria final : public ZYRQueryPartList<ZYRJoinCondition> {
  public:
    using ZYRQueryPartList::ZYRQueryPartList;
    static std::shared_ptr<ZYRJoinCriteria> getInstance() { return std::make_shared<ZYRJoinCriteria>(); }
    static std::shared_ptr<ZYRJoinCriteria> newInstance() { return getInstance(); }
    static std::shared_ptr<ZYRJoinCriteria> listWithCapacity(int32_t n) { return std::make_shared<ZYRJoinCriteria>(n); }
};

class ZYRSortOrder {
  public:
    static constexpr int32_t kAscending = 1;
    static constexpr int32_t kDescending = 2;
    static int32_t ASCENDING() { return kAscending; }
    static int32_t DESCENDING() { return kDescending; }
};

// One order-by item: alias "." attribute, attribute alone, or aggregate "(" ... ")" around either.
class ZYRAttributeSort : public platform::Object {
  public:
    static std::shared_ptr<ZYRAttributeSort> getInstance() { return std::make_shared<ZYRAttributeSort>(); }
    static std::shared_ptr<ZYRAttributeSort> make(std::u16string attribute, int32_t sortOrder);
    static std::shared_ptr<ZYRAttributeSort> ascending(std::u16string attribute) {
        return make(std::move(attribute), ZYRSortOrder::kAscending);
    }
    static std::shared_ptr<ZYRAttributeSort> descending(std::u16string attribute) {
        return make(std::move(attribute), ZYRSortOrder::kDescending);
    }

    const std::u16string& attribute() const { return attribute_; }
    void setAttribute(std::u16string attribute) { attribute_ = std::move(attribute); }
    // 0 until set; 2 writes " desc", anything else nothing.
    int32_t sortOrder() const { return sortOrder_; }
    void setSortOrder(int32_t order) { sortOrder_ = order; }

  private:
    std::u16string attribute_;
    int32_t sortOrder_ = 0;
};

class ZYRSortCriteria final : public ZYRQueryPartList<ZYRAttributeSort> {
  public:
    using ZYRQueryPartList::ZYRQueryPartList;
    static std::shared_ptr<ZYRSortCriteria> getInstance() { return std::make_shared<ZYRSortCriteria>(); }
    static std::shared_ptr<ZYRSortCriteria> newInstance() { return getInstance(); }
    static std::shared_ptr<ZYRSortCriteria> listWithCapacity(int32_t n) { return std::make_shared<ZYRSortCriteria>(n); }
};

// One item of a select or group-by list.
class ZYRSelectItem : public platform::Object {
  public:
    using Text = std::optional<std::u16string>;

    static std::shared_ptr<ZYRSelectItem> getInstance() { return std::make_shared<ZYRSelectItem>(); }
    static std::shared_ptr<ZYRSelectItem> newInstance() { return getInstance(); }
    // Parses one item: [aggregate "("] [alias "."] attribute [")"] [" as " name], the keyword in any case. An item
    // without as-name and without aggregate takes its attribute as as-name.
    static std::shared_ptr<ZYRSelectItem> get(std::u16string_view text);
    static std::shared_ptr<ZYRSelectItem> withAttribute(Text attribute);
    static std::shared_ptr<ZYRSelectItem> withAliasAttribute(Text alias, Text attribute);

    const Text& aggregate() const { return aggregate_; }
    void setAggregate(Text value) { aggregate_ = std::move(value); }
    const Text& alias() const { return alias_; }
    void setAlias(Text value) { alias_ = std::move(value); }
    const Text& attribute() const { return attribute_; }
    void setAttribute(Text value) { attribute_ = std::move(value); }
    // A scalar sub-query whose first column is the item's value.
    const std::shared_ptr<ZYRQuery>& query() const { return query_; }
    void setQuery(std::shared_ptr<ZYRQuery> value) { query_ = std::move(value); }
    const Text& asAlias() const { return asAlias_; }
    void setAsAlias(Text value) { asAlias_ = std::move(value); }
    // The item's text without its as part.
    const Text& fullName() const { return fullName_; }
    void setFullName(Text value) { fullName_ = std::move(value); }

  private:
    Text aggregate_;
    Text alias_;
    Text attribute_;
    std::shared_ptr<ZYRQuery> query_;
    Text asAlias_;
    Text fullName_;
};

// A derived table: the sub-query and its alias.
class ZYRQueryAlias : public platform::Object {
  public:
    static std::shared_ptr<ZYRQueryAlias> getInstance() { return std::make_shared<ZYRQueryAlias>(); }
    static std::shared_ptr<ZYRQueryAlias> make(std::shared_ptr<ZYRQuery> query, std::optional<std::u16string> alias);

    const std::shared_ptr<ZYRQuery>& query() const { return query_; }
    void setQuery(std::shared_ptr<ZYRQuery> query) { query_ = std::move(query); }
    const std::optional<std::u16string>& alias() const { return alias_; }
    void setAlias(std::optional<std::u16string> alias) { alias_ = std::move(alias); }

  private:
    std::shared_ptr<ZYRQuery> query_;
    std::optional<std::u16string> alias_;
};

// A column of an aliased entity, as the value of an attribute test that compares two columns.
class ZYRColumn : public platform::Object {
  public:
    static std::shared_ptr<ZYRColumn> getInstance() { return std::make_shared<ZYRColumn>(); }
    // getInstance() filled by initWithItem().
    static std::shared_ptr<ZYRColumn> of(std::u16string_view item);

    // Reads alias "." attribute from the trimmed text; without "." throws ZYRPersistenceException 21040 "Column
    // must include a alias".
    void initWithItem(std::u16string_view item);

    const std::u16string& alias() const { return alias_; }
    void setAlias(std::u16string alias) { alias_ = std::move(alias); }
    const std::u16string& attribute() const { return attribute_; }
    void setAttribute(std::u16string attribute) { attribute_ = std::move(attribute); }

  private:
    std::u16string alias_;
    std::u16string attribute_;
};

}  // namespace objectlayer
