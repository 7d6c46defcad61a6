// ZYRStatementBuilderRBS: turns an object query into one SQL statement for the engine, prepares it on the calling
// thread's connection, binds its parameters and runs it.
//
// One builder serves one statement, its sub-queries included: the statement pieces, the alias metadata map (alias
// to entity metadata, the first registration of an alias holding), the sub-query map (alias of a derived table to
// its query) and the parameter lists only grow. The entry points make a builder, use it once and drop it.
//
// What reaches SQL: column names come from the entity metadata, quoted; table names from the metadata, unquoted;
// every compared value is a "?" parameter, bound by the attribute's type. Caller text that is written as it stands
// (aliases, aggregate names, as-names, attributes of derived tables, numeric literals) must be an identifier or a
// number, else ZYRPersistenceException 21999 "invalid name in query: " + the text. Constructs the engine does not
// know (except, intersect, full and right outer joins) are refused with the construct's name before any text is
// written: 21035 "unexpected operator: except" / "intersect", 21999 "unsupported join: full outer join" / "right
// outer join".
//
// Errors are ZYRPersistenceException (codes in the .cpp files); metadata lookups raise the metadata's own
// exceptions. The entry points write a failure to the call trace and the connection's SQL trace and rethrow it.
// Threads: a builder is used by one thread; the caller holds the package lock and passes its own connection.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryResultSet.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataProtocol.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRDataValue.h"

namespace objectlayer {

class ZYRStatementBuilderRBS {
  public:
    using AttributePtr = std::shared_ptr<ZYRAttributeMetaDataProtocol>;
    using Text = std::optional<std::u16string>;

    ZYRStatementBuilderRBS() = default;
    ZYRStatementBuilderRBS(const ZYRStatementBuilderRBS&) = delete;
    ZYRStatementBuilderRBS& operator=(const ZYRStatementBuilderRBS&) = delete;

    static std::unique_ptr<ZYRStatementBuilderRBS> getInstance() { return std::make_unique<ZYRStatementBuilderRBS>(); }

    // Runs an object query: a ZYRQueryDeleteResultSet holding the number of deleted rows for a delete query
    // (client-only entities only: else 21058), otherwise a ZYRQueryResultSet, connected when the query asks for
    // it. The text prepared (paging included) is appended to `sql` when given.
    static std::shared_ptr<ZYRQueryResultSet> executeQuery(ZYRConnectionWrapper& connection,
                                                           const ZYRDatabaseMetaDataProtocol& metadata,
                                                           const ZYRQuery::Ptr& query, std::u16string* sql = nullptr);
    // The finder statement of the entity for the query, prepared and bound; the caller executes and closes it.
    static std::shared_ptr<ZYRStatementWrapper> prepareQuery(ZYRConnectionWrapper& connection,
                                                             const ZYRDatabaseMetaDataProtocol& metadata,
                                                             const ZYREntityMetaDataRBS::Ptr& entity,
                                                             const ZYRQuery::Ptr& query, std::u16string* sql = nullptr);

    // The entity metadata that the alias names in the query (main alias, then joins); else 21045.
    static ZYREntityMetaDataRBS::Ptr findEntity(const ZYRDatabaseMetaDataProtocol& metadata, const ZYRQuery& query,
                                                std::u16string_view alias);
    // Index of the first match of the pattern outside double-quoted runs, or -1.
    static int32_t outerIndexOf(std::u16string_view pattern, std::u16string_view text);
    // Without one leading and one trailing double quote (a lone quote gives the empty text).
    static std::u16string removeQuotes(std::u16string_view text);
    // The condition tree of a user's search text for the attribute (see ZYRStatementBuilderSearch.cpp).
    static std::shared_ptr<ZYRTestCriteria> match(const ZYRDataType::Ptr& type, const std::u16string& attribute,
                                                  std::u16string_view text);

    // The metadata must outlive the builder.
    void setDbMetaData(const ZYRDatabaseMetaDataProtocol* metadata) { dbMetaData_ = metadata; }
    const ZYRDatabaseMetaDataProtocol* dbMetaData() const { return dbMetaData_; }

    // Translations: each appends to the statement pieces; a result set given receives column names and types.
    void translateQuery(const ZYRQuery::Ptr& query, ZYRQueryResultSet* resultSet);
    void translateNonCompositeQuery(const ZYRQuery::Ptr& query, ZYRQueryResultSet* resultSet);
    void translateNonCompositeQueryWithSubQuery(const ZYRQuery::Ptr& query, ZYRQueryResultSet* resultSet);
    void translateMBOQuery(const ZYRQuery::Ptr& query);

    // The condition side: where (with the extra text), group by, having and order by.
    void translateWhereClauseEtc(ZYRQuery& query, const Text& extra);
    void addExpression(ZYRQuery& query, const ZYREntityMetaDataRBS::Ptr& mainEntity,
                       const std::shared_ptr<ZYRTestCriteria>& condition);
    AttributePtr addAttributeAndGetMD(ZYRQuery& query, std::u16string_view attribute, bool trim);
    // The log-record test of the item's entity; as a value (a select, group or sort item, or a compared column) it
    // is written as 1 or 0, since the engine takes no condition where a value stands.
    void addHasLogRecordsExpression(const ZYRSelectItem& item, bool asValue = false);
    // Binds every collected parameter in order.
    void addParameters(ZYRStatementWrapper& statement) const;

    // The statement text: the pieces joined.
    std::u16string statementText() const;
    const std::vector<std::u16string>& pieces() const { return pieces_; }
    const std::vector<std::shared_ptr<ZYRDataValue>>& parameters() const { return parameters_; }
    const std::vector<AttributePtr>& mdList() const { return mdList_; }

    // The pending-row filter of an entity with a "pending" attribute under the alias.
    static std::u16string pendingRowFilter(const ZYREntityMetaDataRBS& entity, std::u16string_view alias);

  private:
    // Alias to entity name for one plain query, in registration order.
    using AliasTable = std::vector<std::pair<std::u16string, std::u16string>>;

    void add(std::u16string piece) { pieces_.push_back(std::move(piece)); }
    void addParameter(const AttributePtr& attribute, const platform::ObjectPtr& value);
    void registerAlias(const std::u16string& alias, const ZYREntityMetaDataRBS::Ptr& entity);
    ZYREntityMetaDataRBS::Ptr aliasEntity(std::u16string_view alias) const;
    ZYRQuery::Ptr subQuery(std::u16string_view alias) const;
    const ZYRDatabaseMetaDataProtocol& metadata() const;
    // The entity of the query's main alias, else the query's entity.
    ZYREntityMetaDataRBS::Ptr mainEntityOf(const ZYRQuery& query) const;
    void translatePlainQuery(ZYRQuery& query, ZYRQueryResultSet* resultSet);
    void translateSubQueryBody(ZYRQuery& query, ZYRQueryResultSet* resultSet);
    void addJoins(const ZYRQuery& query, const AliasTable& aliases);
    std::u16string joinItem(const std::u16string& item, const AliasTable& aliases) const;
    void addEntityFilter(ZYRQuery& query);
    void addGroupBy(ZYRQuery& query);
    void addOrderBy(ZYRQuery& query);
    // Writes the test; a search answers its condition tree, still to be written, and the text that follows it.
    std::pair<std::shared_ptr<ZYRTestCriteria>, std::u16string> addAttributeTest(
        ZYRQuery& query, const ZYREntityMetaDataRBS::Ptr& mainEntity, const ZYRAttributeTest& test);
    // A sub-query's SQL between the given texts, into the same pieces.
    void addSubQuery(const platform::ObjectPtr& value, std::u16string open, std::u16string close);

    const ZYRDatabaseMetaDataProtocol* dbMetaData_ = nullptr;
    std::vector<std::u16string> pieces_;
    std::map<std::u16string, ZYREntityMetaDataRBS::Ptr, std::less<>> entityMetaDataMap_;
    std::map<std::u16string, ZYRQuery::Ptr, std::less<>> subQueries_;
    std::vector<AttributePtr> mdList_;
    std::vector<std::shared_ptr<ZYRDataValue>> parameters_;
    // The top-level query is a delete, which needs no select items.
    bool topLevelDelete_ = false;
};

}  // namespace objectlayer
