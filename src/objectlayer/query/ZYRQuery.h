// ZYRQuery: an object query: what to select, from which entity under which alias, which entities to join, the
// where and having conditions, grouping, sorting, paging and the pending-state filter; ZYRCompositeQuery combines
// queries by union, union all, except or intersect. Running one (execute(), or the package database's
// executeQuery) translates it with ZYRStatementBuilderRBS.
//
// The builder operations return the receiver, so calls chain; the receiver must be held by a std::shared_ptr.
// A query is changed by running it: a missing entity alias is stored into it, and an active entity filter is
// folded into its where condition (so running it twice carries the filter twice, with the same rows).
//
// Errors: setSelectItems() throws ZYRPersistenceException 1002 naming the first element that is not exactly a
// ZYRSelectItem, leaving the list as it was; getAttributeDataType() passes the metadata's exceptions on.
// Threads: no lock; one thread builds and runs a query at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/db/ZYRObjectQuery.h"
#include "objectlayer/query/ZYRQueryModel.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRTestCriteria.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

class ZYRCompositeQuery;

class ZYRQuery : public platform::Object, public ZYRQueryProtocol {
  public:
    using Ptr = std::shared_ptr<ZYRQuery>;

    // No filter on the rows' pending state (0 means the same).
    static constexpr int32_t kNoEntityFilter = 217483647;
    // No limit on the number of rows.
    static constexpr int32_t kNoTake = -1;

    ZYRQuery() = default;
    ~ZYRQuery() override;

    static Ptr getInstance() { return std::make_shared<ZYRQuery>(); }
    static Ptr newInstance() { return getInstance(); }
    Ptr finishInit() { return self(); }

    // Replaces the select list by the comma-separated items of the text.
    Ptr select(std::u16string_view text);
    // Replaces the select list by the given items (see the header comment); every item without a sub-query gets
    // the full name alias "." attribute.
    Ptr setSelectItems(const std::shared_ptr<ZYRObjectList>& items);
    // Sets the main entity and alias and drops the joins added before.
    Ptr from(std::u16string entity, std::u16string alias);
    Ptr fromQuery(std::shared_ptr<ZYRQuery> query, std::optional<std::u16string> alias);
    // Appends an inner join.
    Ptr join(std::u16string entity, std::u16string alias, std::u16string leftItem, std::u16string rightItem);
    Ptr where(std::shared_ptr<ZYRTestCriteria> condition);
    Ptr groupBy(std::u16string_view text);
    Ptr having(std::shared_ptr<ZYRTestCriteria> condition);
    // Replaces the sort list by the one item.
    Ptr orderBy(std::u16string attribute, int32_t sortOrder);
    // Appends a sort item; without a sort list it does nothing.
    Ptr thenBy(std::u16string attribute, int32_t sortOrder);

    // New composite queries of the receiver and the other query, which are left unchanged.
    std::shared_ptr<ZYRCompositeQuery> union_(Ptr other);
    std::shared_ptr<ZYRCompositeQuery> unionAll(Ptr other);
    std::shared_ptr<ZYRCompositeQuery> except(Ptr other);
    std::shared_ptr<ZYRCompositeQuery> intersect(Ptr other);
    // The composite of the receiver and the other query, operator not set.
    std::shared_ptr<ZYRCompositeQuery> buildCompositeQuery(Ptr other);

    // The data type of the result column of that name, or nullptr (see the metadata's exceptions above).
    virtual ZYRDataType::Ptr getAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata,
                                                  std::u16string_view column);
    virtual ZYRDataType::Ptr getFirstAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata);

    const std::shared_ptr<ZYRObjectList>& selectItems() const { return selectItems_; }
    const std::shared_ptr<ZYREntityAlias>& entityAlias() const { return entityAlias_; }
    void setEntityAlias(std::shared_ptr<ZYREntityAlias> value) { entityAlias_ = std::move(value); }
    const std::shared_ptr<ZYRJoinCriteria>& joinCriteria() const { return joinCriteria_; }
    void setJoinCriteria(std::shared_ptr<ZYRJoinCriteria> value) { joinCriteria_ = std::move(value); }
    const std::shared_ptr<ZYRTestCriteria>& testCriteria() const { return testCriteria_; }
    void setTestCriteria(std::shared_ptr<ZYRTestCriteria> value) { testCriteria_ = std::move(value); }
    const std::shared_ptr<ZYRSortCriteria>& sortCriteria() const { return sortCriteria_; }
    void setSortCriteria(std::shared_ptr<ZYRSortCriteria> value) { sortCriteria_ = std::move(value); }
    const std::shared_ptr<ZYRObjectList>& groupItems() const { return groupItems_; }
    void setGroupItems(std::shared_ptr<ZYRObjectList> value) { groupItems_ = std::move(value); }
    int32_t skip() const { return skip_; }
    void setSkip(int32_t value) { skip_ = value; }
    int32_t take() const { return take_; }
    void setTake(int32_t value) { take_ = value; }
    int32_t entityFilter() const { return entityFilter_; }
    void setEntityFilter(int32_t value) { entityFilter_ = value; }
    bool distinct() const { return distinct_; }
    void setDistinct(bool value) { distinct_ = value; }
    bool hasSubQuery() const { return hasSubQuery_; }
    void setHasSubQuery(bool value) { hasSubQuery_ = value; }
    const std::shared_ptr<ZYRTestCriteria>& havingTestCriteria() const { return havingTestCriteria_; }
    void setHavingTestCriteria(std::shared_ptr<ZYRTestCriteria> value) { havingTestCriteria_ = std::move(value); }
    const std::shared_ptr<ZYRQueryAlias>& subQueryAlias() const { return subQueryAlias_; }
    void setSubQueryAlias(std::shared_ptr<ZYRQueryAlias> value) { subQueryAlias_ = std::move(value); }
    const ZYREntityMetaDataRBS::Ptr& entity() const { return entity_; }
    // On a composite query also given to every member query without an entity.
    virtual void setEntity(ZYREntityMetaDataRBS::Ptr entity) { entity_ = std::move(entity); }
    bool isConnectedResultSetEnabled() const override { return isConnectedResultSetEnabled_; }
    void setIsConnectedResultSetEnabled(bool value) { isConnectedResultSetEnabled_ = value; }
    bool hasStarSelectItem() const { return hasStarSelectItem_; }
    void setHasStarSelectItem(bool value) { hasStarSelectItem_ = value; }
    int32_t operation() const override { return operation_; }
    void setOperation(int32_t value) { operation_ = value; }

    // Runs the query through ZYRStatementBuilderRBS::executeQuery on the connection.
    std::shared_ptr<ZYRQueryResultSetProtocol> execute(ZYRConnectionWrapper& connection,
                                                       const ZYRDatabaseMetaDataRBS& metadata,
                                                       std::u16string* sql) override;

  protected:
    Ptr self() { return std::static_pointer_cast<ZYRQuery>(shared_from_this()); }

  private:
    std::shared_ptr<ZYRObjectList> parseItems(std::u16string_view text, bool markStar);
    // The type of one select item's result column.
    ZYRDataType::Ptr typeOfItem(const ZYRDatabaseMetaDataProtocol& metadata, const ZYRSelectItem& item);
    std::shared_ptr<ZYRCompositeQuery> combined(Ptr other, int32_t op);

    std::shared_ptr<ZYRObjectList> selectItems_;
    std::shared_ptr<ZYREntityAlias> entityAlias_;
    std::shared_ptr<ZYRJoinCriteria> joinCriteria_;
    std::shared_ptr<ZYRTestCriteria> testCriteria_;
    std::shared_ptr<ZYRSortCriteria> sortCriteria_;
    std::shared_ptr<ZYRObjectList> groupItems_;
    int32_t skip_ = 0;
    int32_t take_ = kNoTake;
    int32_t entityFilter_ = kNoEntityFilter;
    bool distinct_ = false;
    bool hasSubQuery_ = false;
    std::shared_ptr<ZYRTestCriteria> havingTestCriteria_;
    std::shared_ptr<ZYRQueryAlias> subQueryAlias_;
    ZYREntityMetaDataRBS::Ptr entity_;
    bool isConnectedResultSetEnabled_ = false;
    bool hasStarSelectItem_ = false;
    int32_t operation_ = kSelect;
};

class ZYRCompositeQuery final : public ZYRQuery {
  public:
    static constexpr int32_t kUnion = 1;
    static constexpr int32_t kUnionAll = 2;
    static constexpr int32_t kExcept = 3;
    static constexpr int32_t kIntersect = 4;

    static std::shared_ptr<ZYRCompositeQuery> getInstance() { return std::make_shared<ZYRCompositeQuery>(); }
    static std::shared_ptr<ZYRCompositeQuery> newInstance() { return getInstance(); }

    // Never nullptr.
    const std::shared_ptr<ZYRObjectList>& queries() const { return queries_; }
    void setQueries(std::shared_ptr<ZYRObjectList> queries) {
        queries_ = queries ? std::move(queries) : ZYRObjectList::getInstance();
    }
    // The member at the index, nullptr for an element that is not a query.
    ZYRQuery::Ptr query(int32_t index) const { return std::dynamic_pointer_cast<ZYRQuery>(queries_->item(index)); }
    int32_t operator_() const { return operator_value_; }
    void setOperator(int32_t op) { operator_value_ = op; }

    void setEntity(ZYREntityMetaDataRBS::Ptr entity) override;
    // The first member's answer; nullptr without members.
    ZYRDataType::Ptr getAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata,
                                          std::u16string_view column) override;
    ZYRDataType::Ptr getFirstAttributeDataType(const ZYRDatabaseMetaDataProtocol& metadata) override;

  private:
    std::shared_ptr<ZYRObjectList> queries_ = ZYRObjectList::getInstance();
    int32_t operator_value_ = 0;
};

}  // namespace objectlayer
