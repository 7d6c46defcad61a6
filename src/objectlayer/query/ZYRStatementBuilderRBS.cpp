// Translation of object queries (select list, from clause, joins, derived tables, set operations, pending-row
// filters) and their execution.
#include "objectlayer/query/ZYRStatementBuilderRBS.h"

#include <exception>

#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/query/ZYRQueryText.h"
#include "objectlayer/query/ZYRStatementBuilderShared.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

using query_text::quoted;
using query_text::requireIdentifier;

// Error codes of the translation.
constexpr int32_t kUnexpectedOperator = 21035;
constexpr int32_t kInvalidJoin = 21044;
constexpr int32_t kUnexpectedEntity = 21048;
constexpr int32_t kAggregateType = 21053;
constexpr int32_t kDeleteNotLocal = 21058;
constexpr int32_t kNullQuery = 21998;

// The alias of a query that names neither entity alias nor join aliases.
constexpr std::u16string_view kDefaultAlias = u"x";
// The operation-record attribute that "x.*" leaves out.
constexpr std::u16string_view kOperationLobs = u"cvpOperationLobs";
// An entity that has an attribute of this name gets the extra row filter built by pendingRowFilter
// in its where clause; entities without one are read unfiltered.
constexpr std::u16string_view kPending = u"pending";

using statement_builder::argument;
using statement_builder::isAggregateNamed;
using statement_builder::kHasLogRecords;
using statement_builder::kUndefinedAlias;
using statement_builder::kUnsupported;
using statement_builder::throwUndefinedAlias;

std::u16string describeCurrent() {
    // Reads the exception being handled, so it has a meaning only while a catch block is active.
    const auto [name, reason] = platform::describeCurrentException();
    return platform::format(u"%@: %@", name, reason);
}

// The call-trace line of a failure in a guarded section; call inside a catch block.
std::u16string traceFailure(std::u16string_view operation) {
    const std::u16string text =
        platform::format(u"ZYRPersistenceException from %@: -- %@", std::u16string(operation), describeCurrent());
    // Logs and also returns the line, so a caller can put the same text into the exception it
    // raises. Nested translations each have their own catch block, so one failure deep in a
    // sub-query is logged once per enclosing level on its way out.
    ZYRCFSCTrace::logError(text);
    return text;
}

// Yields null when the list entry is not a ZYRSelectItem. Callers test for that before they use
// the item.
std::shared_ptr<ZYRSelectItem> selectItemAt(const ZYRQuery& query, int32_t index) {
    return std::dynamic_pointer_cast<ZYRSelectItem>(query.selectItems()->item(index));
}

// A query without a select list counts as having zero items, so callers need no separate null test
// before looping.
int32_t selectItemCount(const ZYRQuery& query) {
    return query.selectItems() ? query.selectItems()->size() : 0;
}

// Max and min need comparable values, sum and avg numbers.
void checkAggregateType(const std::u16string& attribute, const std::u16string& aggregate,
                        const ZYRDataType::Ptr& type) {
    // Names are compared without regard to case. A missing type is refused for these four
    // functions, while other aggregates such as count pass whatever the type is.
    const bool compare =
        query_text::equalsIgnoringCase(aggregate, u"max") || query_text::equalsIgnoringCase(aggregate, u"min");
    const bool number =
        query_text::equalsIgnoringCase(aggregate, u"sum") || query_text::equalsIgnoringCase(aggregate, u"avg");
    if ((compare && !(type && type->isCompareable())) || (number && !(type && type->canBeAggregated()))) {
        throw ZYRPersistenceException(
            kAggregateType, attribute + u" datatype is not allowed for operation: " + aggregate, argument(attribute));
    }
}

// The result column names and types collected for one plain query.
struct ColumnList {
    // The two lists run in parallel: entry n of types belongs to entry n of names, so both are
    // filled through add alone. The size of names also serves to number sub-query columns that
    // have no alias.
    std::shared_ptr<ZYRStringList> names = ZYRStringList::getInstance();
    std::shared_ptr<ZYRObjectList> types = ZYRObjectList::getInstance();
    void add(const std::u16string& name, const ZYRDataType::Ptr& type) {
        names->add(name);
        types->add(type);
    }
    // Null is a normal argument here: deletes and sub-queries in a select list are translated
    // without a result set, and their columns are dropped.
    void handTo(ZYRQueryResultSet* resultSet) const {
        if (resultSet) {
            resultSet->setColumnNames(names);
            resultSet->setColumnTypes(types);
        }
    }
};

// Closes a prepared statement on every exit unless it has been handed on.
struct StatementCloser {
    // Moving this pointer out is how ownership is handed on: the destructor then finds null and
    // leaves the statement open for its new owner.
    std::shared_ptr<ZYRStatementWrapper> statement;
    ~StatementCloser() {
        if (!statement)
            return;
        // A destructor is noexcept by default, so an exception from close that got out of here
        // would terminate the process, even outside stack unwinding.
        try {
            statement->close();
        } catch (...) {
            // The statement is given up either way; the first failure is what the caller sees.
        }
    }
};

std::shared_ptr<ZYRStatementWrapper> preparePaged(ZYRConnectionWrapper& connection, const std::u16string& text,
                                                  int32_t skip, int32_t take, std::u16string* sql) {
    // A caller that wants the SQL text gets it from the connection itself when the connection is a
    // ZYRConnectionWrapperCV, which receives the string to fill. Other connections take the plain
    // path below.
    if (sql) {
        if (auto* withText = dynamic_cast<ZYRConnectionWrapperCV*>(&connection))
            return withText->prepareQuery(text, skip, take, false, sql);
    }
    // On this path the text is appended to the caller's string, not assigned, and only after
    // preparation has succeeded, so a failed prepare leaves the string as it was.
    auto statement = connection.prepareQuery(text, skip, take, false);
    if (sql)
        *sql += text;
    return statement;
}

std::u16string compositeOperatorWord(int32_t op) {
    switch (op) {
        case ZYRCompositeQuery::kUnion:
            return u"union";
        case ZYRCompositeQuery::kUnionAll:
            return u"union all";
        // The engine has no except or intersect: refused by name rather than sent to fail in the parser.
        case ZYRCompositeQuery::kExcept:
            throw ZYRPersistenceException(kUnexpectedOperator, std::u16string(u"unexpected operator: except"),
                                          argument(u"except"));
        case ZYRCompositeQuery::kIntersect:
            throw ZYRPersistenceException(kUnexpectedOperator, std::u16string(u"unexpected operator: intersect"),
                                          argument(u"intersect"));
        // A value outside the known operators is reported by its number, since there is no word
        // for it.
        default: {
            const std::u16string number = platform::format(u"%d", op);
            throw ZYRPersistenceException(kUnexpectedOperator, u"unexpected operator: " + number, argument(number));
        }
    }
}

}  // namespace

// ---- shared state -------------------------------------------------------------------------------------------------

const ZYRDatabaseMetaDataProtocol& ZYRStatementBuilderRBS::metadata() const {
    // The builder holds a plain pointer to the metadata, set by the static entry points before
    // they translate. The metadata object therefore has to outlive the builder, which holds there
    // because the builder is local to the call.
    if (!dbMetaData_)
        throw ZYRPersistenceException(kUnsupported, std::u16string(u"statement builder without database metadata"));
    return *dbMetaData_;
}

void ZYRStatementBuilderRBS::registerAlias(const std::u16string& alias, const ZYREntityMetaDataRBS::Ptr& entity) {
    entityMetaDataMap_.try_emplace(alias, entity);
}

ZYREntityMetaDataRBS::Ptr ZYRStatementBuilderRBS::aliasEntity(std::u16string_view alias) const {
    // Looks across the aliases registered so far by this builder, including those of enclosing
    // queries, and not just those of the query being translated. Code that must stay within one
    // query checks its AliasTable as well.
    const auto found = entityMetaDataMap_.find(alias);
    return found == entityMetaDataMap_.end() ? nullptr : found->second;
}

ZYRQuery::Ptr ZYRStatementBuilderRBS::subQuery(std::u16string_view alias) const {
    const auto found = subQueries_.find(alias);
    return found == subQueries_.end() ? nullptr : found->second;
}

ZYREntityMetaDataRBS::Ptr ZYRStatementBuilderRBS::mainEntityOf(const ZYRQuery& query) const {
    // The entity registered under the main alias wins over the one set on the query. The latter is
    // the fallback when there is no alias or it has not been registered yet.
    if (query.entityAlias()) {
        if (auto entity = aliasEntity(query.entityAlias()->alias()))
            return entity;
    }
    return query.entity();
}

std::u16string ZYRStatementBuilderRBS::statementText() const {
    // The lengths are summed first so that the text is built with a single reservation. The pieces
    // themselves stay untouched and separate, which is what lets executeQuery exchange the leading
    // verb before it calls this.
    std::size_t length = 0;
    for (const auto& piece : pieces_)
        length += piece.size();
    std::u16string text;
    text.reserve(length);
    for (const auto& piece : pieces_)
        text += piece;
    return text;
}

// ---- helpers of the class ------------------------------------------------------------------------------------------

ZYREntityMetaDataRBS::Ptr ZYRStatementBuilderRBS::findEntity(const ZYRDatabaseMetaDataProtocol& metadata,
                                                             const ZYRQuery& query, std::u16string_view alias) {
    // The main alias is tested before the joins, and among joins the first match wins. Null join
    // entries are passed over here, whereas translatePlainQuery rejects them.
    if (query.entityAlias() && query.entityAlias()->alias() == alias)
        return metadata.getEntity(query.entityAlias()->entity());
    if (query.joinCriteria()) {
        for (int32_t i = 0; i < query.joinCriteria()->size(); ++i) {
            const auto join = query.joinCriteria()->item(i);
            if (join && join->alias() == alias)
                return metadata.getEntity(join->entity());
        }
    }
    // This call must not return, because the function has no value to give after it.
    throwUndefinedAlias(std::u16string(alias));
}

int32_t ZYRStatementBuilderRBS::outerIndexOf(std::u16string_view pattern, std::u16string_view text) {
    // Each double quote flips the state, so a match is accepted only outside quoted names. With
    // the pattern "." and the text "a.b".c, quotes included, the dot at index 2 is skipped and the
    // result is 5. A pattern that starts with a quote can't be found, since quote characters are
    // consumed before the comparison.
    bool inside = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') {
            inside = !inside;
            continue;
        }
        if (!inside && text.substr(i, pattern.size()) == pattern)
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::u16string ZYRStatementBuilderRBS::removeQuotes(std::u16string_view text) {
    // Each end is handled on its own, so text with a quote on one side loses just that one. The
    // second test for empty text matters for a lone quote character, which the first step has
    // already removed.
    if (!text.empty() && text.front() == u'"')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == u'"')
        text.remove_suffix(1);
    return std::u16string(text);
}

std::u16string ZYRStatementBuilderRBS::pendingRowFilter(const ZYREntityMetaDataRBS& entity, std::u16string_view alias) {
    // Keeps a row if its pending flag is 1, or if the companion table, whose name ends in _os, has
    // no row with the same key. For alias x, table T and key columns A and B, leaving out the
    // quoting, this gives: ( x.PENDING = 1 or not exists (select 1 from T_os x_os where x.A =
    // x_os.A and x.B = x_os.B)). The outer parentheses keep the "or" together when the filter is
    // combined with other conditions by "and".
    const auto pending = entity.attributeMap()->item(kPending);
    const std::u16string prefix = alias.empty() ? std::u16string() : std::u16string(alias) + u".";
    // The companion table needs an alias of its own, because both sides of the key comparison have
    // the same column names.
    const std::u16string shadow = alias.empty() ? std::u16string(u"x_os") : std::u16string(alias) + u"_os";
    std::u16string keys;
    bool firstKey = true;
    const auto& attributes = entity.attributes();
    for (int32_t i = 0; attributes && i < attributes->size(); ++i) {
        const auto attribute = std::dynamic_pointer_cast<ZYRAttributeMetaDataProtocol>(attributes->item(i));
        if (!attribute || !attribute->isKey())
            continue;
        const std::u16string column = quoted(attribute->column().value_or(u""));
        if (!firstKey)
            keys += u" and";
        firstKey = false;
        keys += u" " + prefix + column + u" = " + shadow + u"." + column;
    }
    return u"( " + prefix + quoted(pending ? pending->column().value_or(u"") : std::u16string()) +
           u" = 1 or not exists (select 1 from " + quoted(entity.table().value_or(u"") + u"_os") + u" " + shadow +
           u" where " + keys + u")) ";
}

// ---- A: running an object query ----------------------------------------------------------------------------------

std::shared_ptr<ZYRQueryResultSet> ZYRStatementBuilderRBS::executeQuery(ZYRConnectionWrapper& connection,
                                                                        const ZYRDatabaseMetaDataProtocol& metadata,
                                                                        const ZYRQuery::Ptr& query,
                                                                        std::u16string* sql) {
    // This check and the delete check below run before the guarded section, so their exceptions
    // reach the caller directly, without the trace line and the wrapping applied to later
    // failures.
    if (!query)
        throw ZYRPersistenceException(kNullQuery, std::u16string(u"Unexpected null query"));
    auto builder = getInstance();
    const bool isDelete = query->operation() == ZYRQueryProtocol::kDelete;
    if (isDelete) {
        const auto entity = metadata.getEntity(query->entityAlias() ? query->entityAlias()->entity() : u"");
        if (!entity || !entity->isClientOnly()) {
            throw ZYRPersistenceException(kDeleteNotLocal,
                                          std::u16string(u"Query with DELETE operation only works on Local Business "
                                                         u"Objects"));
        }
    }
    std::shared_ptr<ZYRQueryResultSet> result;
    // Declared outside the try block so that it covers the catch block too: on failure the error
    // is traced first and the statement is closed while the new exception unwinds. On a populated
    // result or a delete it closes the statement at the normal return.
    StatementCloser closer;
    try {
        builder->setDbMetaData(&metadata);
        if (isDelete) {
            auto deleted = ZYRQueryDeleteResultSet::getInstance();
            // Lets the outermost plain query pass without select items. It has to be set before
            // translation starts, since translatePlainQuery reads it once and clears it.
            builder->topLevelDelete_ = true;
            builder->translateQuery(query, nullptr);
            // A delete is translated as a select with an empty list, and then its first piece is
            // exchanged: "select " followed by " from T x" becomes "delete " followed by " from T
            // x". This relies on the verb being added as a piece of its own, ahead of everything
            // else.
            if (!builder->pieces_.empty())
                builder->pieces_.front() = u"delete ";
            result = deleted;
        } else {
            result = ZYRQueryResultSet::getInstance();
            builder->translateQuery(query, result.get());
        }
        // The limits of the outermost query go to the connection as arguments and are not written
        // into the text here.
        closer.statement = preparePaged(connection, builder->statementText(), query->skip(), query->take(), sql);
        // Parameters can be put on the statement only once it has been prepared, and they must be
        // there before it is executed.
        builder->addParameters(*closer.statement);
        if (isDelete) {
            closer.statement->executeDelete(false);
            // The static cast is valid because result was set to a ZYRQueryDeleteResultSet above
            // under the same isDelete condition.
            std::static_pointer_cast<ZYRQueryDeleteResultSet>(result)->setDeleteCount(
                static_cast<int64_t>(closer.statement->rowsExecuted()));
        } else {
            auto cursor = closer.statement->executeQuery();
            if (query->isConnectedResultSetEnabled()) {
                // A connected result set reads rows later, so it takes over both the cursor and
                // the statement. The move empties closer.statement, which stops the closer from
                // shutting the statement under a cursor that is still in use.
                result->setCursor(std::move(cursor), std::move(closer.statement));
            } else {
                // The rows are read here while the statement is still open. The cursor is local to
                // this block and so is released before the closer closes the statement.
                result->populate(*cursor);
            }
        }
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        const std::u16string text = traceFailure(u"executeQuery");
        // The text is passed as an argument to a fixed format, so percent signs in an error
        // message or in SQL are not taken for placeholders. This has to throw: otherwise the code
        // would go on to return a result that was never completed.
        ZYRSqlTraceErrorAndThrow(connection.getConnectionProfile(), std::current_exception(), u"%@", text);
    }
    return result;
}

// ---- B: set operations -------------------------------------------------------------------------------------------

void ZYRStatementBuilderRBS::translateQuery(const ZYRQuery::Ptr& query, ZYRQueryResultSet* resultSet) {
    // A null query gives a null cast as well and goes down the plain path, where it is rejected
    // with kNullQuery.
    const auto composite = std::dynamic_pointer_cast<ZYRCompositeQuery>(query);
    if (!composite) {
        translateNonCompositeQuery(query, resultSet);
        return;
    }
    // The operator is resolved before the first branch is translated, so an unsupported one fails
    // without any branch text having been added.
    const std::u16string word = u" " + compositeOperatorWord(composite->operator_()) + u" ";
    // Each branch of a set operation needs a select list, so the permission to omit it is
    // withdrawn before the branches are translated.
    topLevelDelete_ = false;
    for (int32_t i = 0; i < composite->queries()->size(); ++i) {
        if (i > 0)
            add(word);
        // Recursion lets a branch be a set operation or a query over a derived table. The branches
        // all receive the same result set, and each plain one hands it its own column list.
        translateQuery(composite->query(i), resultSet);
    }
}

// ---- C: a plain query --------------------------------------------------------------------------------------------

void ZYRStatementBuilderRBS::translateNonCompositeQuery(const ZYRQuery::Ptr& query, ZYRQueryResultSet* resultSet) {
    if (!query)
        throw ZYRPersistenceException(kNullQuery, std::u16string(u"Unexpected null query"));
    if (query->hasSubQuery()) {
        // Called outside the try block because that method traces its own failures; inside it, the
        // same failure would be logged twice at this level.
        translateNonCompositeQueryWithSubQuery(query, resultSet);
        return;
    }
    try {
        translatePlainQuery(*query, resultSet);
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        traceFailure(u"translateNonCompositeQuery");
        throw;
    }
}

void ZYRStatementBuilderRBS::translatePlainQuery(ZYRQuery& query, ZYRQueryResultSet* resultSet) {
    // The flag is copied and cleared at once, so that sub-queries translated further down, in the
    // select list or elsewhere, are still required to have select items.
    const bool isTopLevelDelete = topLevelDelete_;
    topLevelDelete_ = false;
    const auto& joins = query.joinCriteria();
    const int32_t joinCount = joins ? joins->size() : 0;
    if (!query.entityAlias()) {
        // Without an entity alias, one is made from the join aliases so that it differs from each
        // of them: joins a and b give a_b_. With no named join it is the default alias. The made
        // alias is stored in the query object itself, so the caller's query is changed and a
        // second translation finds the alias already set.
        std::u16string alias;
        for (int32_t i = 0; i < joinCount; ++i) {
            if (const auto join = joins->item(i); join && !join->alias().empty())
                alias += join->alias() + u"_";
        }
        query.setEntityAlias(ZYREntityAlias::make(query.entity() ? query.entity()->name().value_or(u"") : u"",
                                                  alias.empty() ? std::u16string(kDefaultAlias) : alias));
    }
    // Aliases are written into the SQL without quotes, so they must pass as identifiers before
    // they become part of the text.
    const std::u16string mainAlias = requireIdentifier(query.entityAlias()->alias());
    AliasTable aliases;
    aliases.emplace_back(mainAlias, query.entityAlias()->entity());
    const auto mainEntity = metadata().getEntity(query.entityAlias()->entity());
    registerAlias(mainAlias, mainEntity);
    // The joined aliases are collected before the select list is written, because select items may
    // refer to them although the from clause comes later in the statement. Repeated aliases are
    // kept in the table; addJoins and the filter loop below deal with them.
    for (int32_t i = 0; i < joinCount; ++i) {
        const auto join = joins->item(i);
        if (!join)
            throw ZYRPersistenceException(kInvalidJoin, std::u16string(u"invalid join condition"));
        aliases.emplace_back(requireIdentifier(join->alias()), join->entity());
        registerAlias(join->alias(), metadata().getEntity(join->entity()));
    }
    // Select items are checked against this query's own aliases. The builder-wide map is not
    // enough for that, since it also holds aliases of surrounding queries.
    const auto inTable = [&aliases](std::u16string_view alias) {
        for (const auto& entry : aliases) {
            if (entry.first == alias)
                return true;
        }
        return false;
    };

    add(u"select ");
    if (query.distinct())
        add(u"distinct ");
    const int32_t itemCount = selectItemCount(query);
    if (itemCount == 0 && !isTopLevelDelete)
        throw ZYRPersistenceException(kUnsupported, std::u16string(u"query without select items"));
    ColumnList columns;
    for (int32_t i = 0; i < itemCount; ++i) {
        const auto item = selectItemAt(query, i);
        if (!item)
            throw ZYRPersistenceException(kUnsupported, std::u16string(u"unexpected expression: null"));
        if (i > 0)
            add(u",");
        const std::u16string attribute = item->attribute().value_or(u"");
        if (item->query()) {
            // An unnamed sub-query column is numbered by the result columns collected so far, not
            // by its item position: after an "x.*" that expanded to five columns it is called
            // Column_5.
            const std::u16string name =
                requireIdentifier(item->asAlias().value_or(platform::format(u"Column_%d", columns.names->size())));
            add(u" (");
            // The null result set keeps the inner column list from being handed to the result of
            // the outer query. The type of the column is that of the sub-query's first attribute.
            translateQuery(item->query(), nullptr);
            add(u" ) as " + name);
            columns.add(name, item->query()->getFirstAttributeDataType(metadata()));
            continue;
        }
        if (item->aggregate() && attribute == u"*") {
            // Of the aggregates, count alone is accepted with a star. Others need one attribute to
            // work on and are refused.
            if (!isAggregateNamed(*item, u"count"))
                throw ZYRPersistenceException(kUnsupported, u"unexpected expression: " + *item->aggregate());
            add(u"count(*)");
            if (item->asAlias())
                add(u" as " + requireIdentifier(*item->asAlias()));
            columns.add(item->asAlias().value_or(item->fullName().value_or(u"")), ZYRDataType::forName(u"int"));
            continue;
        }
        const std::u16string alias = item->alias().value_or(mainAlias);
        // An item without an alias belongs to the main entity. Once this check has passed, the
        // lookup below refers to an alias that was registered above.
        if (!inTable(alias))
            throwUndefinedAlias(alias);
        const auto entity = aliasEntity(alias);
        // This name stands for a computed boolean expression, so it is caught before the attribute
        // lookup at the end of the chain.
        if (attribute == kHasLogRecords) {
            addHasLogRecordsExpression(*ZYRSelectItem::withAliasAttribute(alias, attribute), true);
            columns.add(item->fullName().value_or(u""), ZYRDataType::forName(u"boolean"));
        } else if (query_text::startsWithDigit(attribute)) {
            if (!query_text::isNumericLiteral(attribute))
                requireIdentifier(attribute);  // throws: neither a number nor a name
            // A number is copied into the select list as it stands, and its text doubles as the
            // column name: item 1 gives a column "1" of type int.
            add(attribute);
            columns.add(attribute, ZYRDataType::forName(u"int"));
        } else if (attribute == u"*") {
            // The comma in front of the whole item has been written already, so the first expanded
            // column must not add another. Columns left out by the filter below don't clear the
            // flag, so skipping leaves no stray comma.
            bool first = true;
            const auto& list = entity->attributes();
            for (int32_t a = 0; list && a < list->size(); ++a) {
                const auto md = std::dynamic_pointer_cast<ZYRAttributeMetaDataProtocol>(list->item(a));
                if (!md || !md->isPersistent() || md->isBigAttribute() || md->name() == std::u16string(kOperationLobs))
                    continue;
                const std::u16string column = md->column().value_or(u"");
                add((first ? u"" : u",") + (alias.empty() ? u"" : alias + u".") + quoted(column));
                first = false;
                columns.add(column, md->dataType());
            }
        } else {
            const auto md = entity->getAttribute(attribute);
            if (item->aggregate())
                add(requireIdentifier(*item->aggregate()) + u"(");
            add(alias + u"." + quoted(md->column().value_or(u"")));
            if (item->aggregate())
                add(u")");
            if (item->asAlias())
                add(u" as " + requireIdentifier(*item->asAlias()));
            // The result type follows the aggregate: avg gives a nullable double and count an int,
            // whatever the attribute is, while max, min and sum keep the attribute's own type.
            ZYRDataType::Ptr type = md->dataType();
            if (item->aggregate()) {
                checkAggregateType(attribute, *item->aggregate(), md->dataType());
                if (isAggregateNamed(*item, u"avg"))
                    type = ZYRDataType::forName(u"double?");
                else if (isAggregateNamed(*item, u"count"))
                    type = ZYRDataType::forName(u"int");
            }
            columns.add(item->asAlias().value_or(item->fullName().value_or(u"")), type);
        }
    }
    // Handed over only after the loop has finished, so a select list that fails midway leaves the
    // result set without a partial column list.
    columns.handTo(resultSet);
    add(u" from " + mainEntity->table().value_or(u"") + u" " + mainAlias);
    addJoins(query, aliases);

    std::u16string extra;
    // Several join conditions may share one alias and so appear repeatedly in the table. Tracking
    // the aliases already handled gives each one a single filter.
    std::vector<std::u16string> filtered;
    for (const auto& entry : aliases) {
        bool seen = false;
        for (const auto& done : filtered)
            seen = seen || done == entry.first;
        if (seen)
            continue;
        filtered.push_back(entry.first);
        const auto entity = aliasEntity(entry.first);
        if (entity && entity->attributeMap()->item(kPending)) {
            if (!extra.empty())
                extra += u" and ";
            extra += pendingRowFilter(*entity, entry.first);
        }
    }
    translateWhereClauseEtc(query, extra);
}

void ZYRStatementBuilderRBS::addJoins(const ZYRQuery& query, const AliasTable& aliases) {
    const auto& joins = query.joinCriteria();
    // Holds the aliases whose table is already in the from clause. A further condition with the
    // same alias extends the "on" condition instead of joining the table again: two conditions for
    // b give "inner join T b on a.X=b.X and a.Y=b.Y", leaving out the quoting.
    std::vector<std::u16string> joined;
    for (int32_t i = 0; joins && i < joins->size(); ++i) {
        // Used without a null test because translatePlainQuery has already rejected null joins and
        // registered every join alias before calling this.
        const auto join = joins->item(i);
        bool again = false;
        for (const auto& alias : joined)
            again = again || alias == join->alias();
        if (again) {
            add(u" and " + joinItem(join->leftItem(), aliases) + u"=" + joinItem(join->rightItem(), aliases));
            continue;
        }
        switch (join->joinType()) {
            case ZYRJoinCondition::kInnerJoin:
                add(u" inner join ");
                break;
            case ZYRJoinCondition::kLeftOuterJoin:
                add(u" left outer join ");
                break;
            // The engine joins inner and left outer only.
            case ZYRJoinCondition::kFullOuterJoin:
                throw ZYRPersistenceException(kUnsupported, std::u16string(u"unsupported join: full outer join"));
            case ZYRJoinCondition::kRightOuterJoin:
                throw ZYRPersistenceException(kUnsupported, std::u16string(u"unsupported join: right outer join"));
            default:
                throw ZYRPersistenceException(kInvalidJoin, std::u16string(u"invalid join condition"));
        }
        add(aliasEntity(join->alias())->table().value_or(u"") + u" " + join->alias() + u" on ");
        add(joinItem(join->leftItem(), aliases) + u"=" + joinItem(join->rightItem(), aliases));
        joined.push_back(join->alias());
    }
}

std::u16string ZYRStatementBuilderRBS::joinItem(const std::u16string& item, const AliasTable& aliases) const {
    // Splits at the first dot: "a.id" gives alias a and attribute id. An item with no dot, or with
    // nothing after it, such as "a.", is refused before anything is looked up.
    const std::size_t dot = item.find(u'.');
    if (dot == std::u16string::npos || dot + 1 == item.size())
        throw ZYRPersistenceException(kInvalidJoin, u"unexpected join condition: " + item, argument(item));
    const std::u16string alias = item.substr(0, dot);
    ZYREntityMetaDataRBS::Ptr entity;
    // The query's own table comes first, so a local alias takes precedence over one with the same
    // name from a surrounding query. Unlike select items, join conditions may refer outwards
    // through the fallback below.
    for (const auto& entry : aliases) {
        if (entry.first == alias) {
            entity = metadata().getEntity(entry.second);
            break;
        }
    }
    if (!entity)
        entity = aliasEntity(alias);  // an alias of the query around this one
    if (!entity)
        throwUndefinedAlias(alias);
    return alias + u"." + quoted(entity->getAttribute(item.substr(dot + 1))->column().value_or(u""));
}

// ---- D: a query over a derived table -------------------------------------------------------------------------------

void ZYRStatementBuilderRBS::translateNonCompositeQueryWithSubQuery(const ZYRQuery::Ptr& query,
                                                                    ZYRQueryResultSet* resultSet) {
    try {
        translateSubQueryBody(*query, resultSet);
    } catch (...) {
        // Any failure: the cleanup here runs, and the failure goes on as it came.
        traceFailure(u"translateNonCompositeQueryWithSubQuery");
        throw;
    }
}

void ZYRStatementBuilderRBS::translateSubQueryBody(ZYRQuery& query, ZYRQueryResultSet* resultSet) {
    topLevelDelete_ = false;
    // The derived table can be referred to only by its alias, so an empty one is refused before
    // any text is written.
    const auto& derived = query.subQueryAlias();
    if (!derived || !derived->alias() || derived->alias()->empty())
        throw ZYRPersistenceException(kUnsupported, std::u16string(u"query alias can not be empty. "));
    const std::u16string alias = requireIdentifier(*derived->alias());
    const auto inner = derived->query();
    if (!inner)
        throw ZYRPersistenceException(kNullQuery, std::u16string(u"Unexpected null query"));
    // Registered before the rest is translated, so that subQuery can find the inner query by its
    // alias while the outer clauses are being processed.
    subQueries_.try_emplace(alias, inner);
    add(u"select ");
    if (query.distinct())
        add(u" distinct ");
    ColumnList columns;
    const int32_t itemCount = selectItemCount(query);
    if (itemCount == 0)
        throw ZYRPersistenceException(kUnsupported, std::u16string(u"query without select items"));
    for (int32_t i = 0; i < itemCount; ++i) {
        const auto item = selectItemAt(query, i);
        if (!item)
            throw ZYRPersistenceException(kUnsupported, std::u16string(u"unexpected expression: null"));
        if (i > 0)
            add(u",");
        const std::u16string attribute = item->attribute().value_or(u"");
        if (item->aggregate() && attribute == u"*") {
            if (!isAggregateNamed(*item, u"count"))
                throw ZYRPersistenceException(kUnsupported, u"unexpected expression: " + *item->aggregate());
            add(u"count(*)");
            if (item->asAlias())
                add(u" as " + requireIdentifier(*item->asAlias()));
            columns.add(item->asAlias().value_or(item->fullName().value_or(u"")), ZYRDataType::forName(u"int"));
            continue;
        }
        const std::u16string itemAlias = item->alias().value_or(u"");
        // The derived table is the sole source here, so the items must name its alias explicitly.
        // An item without an alias is refused, whereas a plain query would assign it to the main
        // entity.
        if (itemAlias != alias)
            throwUndefinedAlias(itemAlias);
        if (item->aggregate())
            add(requireIdentifier(*item->aggregate()) + u"(");
        // The attribute is a result column name of the inner query and not a mapped entity
        // attribute, so it is checked as an identifier and written without a column lookup.
        add(alias + u"." + requireIdentifier(attribute));
        if (item->aggregate())
            add(u")");
        if (item->asAlias())
            add(u" as " + requireIdentifier(*item->asAlias()));
        // Apart from avg and count, the type comes from the inner query, which knows what the
        // named column stands for; max, min and sum keep that type.
        ZYRDataType::Ptr type;
        if (isAggregateNamed(*item, u"avg"))
            type = ZYRDataType::forName(u"double?");
        else if (isAggregateNamed(*item, u"count"))
            type = ZYRDataType::forName(u"int");
        else
            type = inner->getAttributeDataType(metadata(), attribute);
        columns.add(item->asAlias().value_or(item->fullName().value_or(u"")), type);
    }
    columns.handTo(resultSet);
    // The derived table's columns are named after the sub-query's own result columns, in its order, so that every
    // outer item reads the column it names whatever order the outer items are in.
    auto innerColumns = ZYRQueryResultSet::getInstance();
    add(u" from ( ");
    // The scratch result set is there only to collect the inner column names. Passing the caller's
    // set instead would mix the inner columns with the outer ones handed over above.
    translateQuery(inner, innerColumns.get());
    std::u16string names;
    for (int32_t i = 0; i < innerColumns->getColumnCount(); ++i) {
        if (i > 0)
            names += u",";
        // Column names are read with positions counted from one, hence the shift. For inner
        // columns a and b under alias d the from clause ends in ") d(a,b)".
        names += requireIdentifier(innerColumns->getColumnName(i + 1));
    }
    add(u" ) " + alias + u"(" + names + u")");
    // No pending-row filter is added at this level, because the plain queries inside the derived
    // table add their own while they are translated.
    translateWhereClauseEtc(query, std::nullopt);
}

// ---- entity-finder statements ------------------------------------------------------------------------------------

std::shared_ptr<ZYRStatementWrapper> ZYRStatementBuilderRBS::prepareQuery(ZYRConnectionWrapper& connection,
                                                                          const ZYRDatabaseMetaDataProtocol& metadata,
                                                                          const ZYREntityMetaDataRBS::Ptr& entity,
                                                                          const ZYRQuery::Ptr& query,
                                                                          std::u16string* sql) {
    auto builder = getInstance();
    StatementCloser closer;
    try {
        builder->setDbMetaData(&metadata);
        if (query)
            query->setEntity(entity);
        // Rejects a null query by throwing, so the reads of skip and take below are reached only
        // with a real one.
        builder->translateMBOQuery(query);
        const int32_t skip = query->skip();
        const int32_t take = query->take();
        closer.statement = preparePaged(connection, builder->statementText(), skip, take, sql);
        builder->addParameters(*closer.statement);
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        const std::u16string text = traceFailure(u"prepareQuery");
        ZYRSqlTraceErrorAndThrow(connection.getConnectionProfile(), std::current_exception(), u"%@", text);
    }
    // Moving the statement out disarms the closer, so the caller receives it open, with its
    // parameters set and not yet executed, and is responsible for closing it.
    return std::move(closer.statement);
}

void ZYRStatementBuilderRBS::translateMBOQuery(const ZYRQuery::Ptr& query) {
    // Raises the platform's general exception where the other translation methods use
    // ZYRPersistenceException. The catch block in prepareQuery handles both alike.
    if (!query)
        throw platform::Exception(u"ZYRStatementBuilderRBS", std::u16string(u"Unexpected null query"));
    if (const auto composite = std::dynamic_pointer_cast<ZYRCompositeQuery>(query)) {
        const std::u16string word = u" " + compositeOperatorWord(composite->operator_()) + u" ";
        for (int32_t i = 0; i < composite->queries()->size(); ++i) {
            if (i > 0)
                add(word);
            translateMBOQuery(composite->query(i));
        }
        return;
    }
    const auto finderEntity = query->entity();
    if (!finderEntity)
        throw ZYRPersistenceException(kUnexpectedEntity, std::u16string(u"unexpected entity: (null)"));
    // The default alias is stored in the query object, so it remains set after this call.
    if (!query->entityAlias())
        query->setEntityAlias(ZYREntityAlias::make(finderEntity->name().value_or(u""), std::u16string(kDefaultAlias)));
    const auto& entityAlias = *query->entityAlias();
    const auto entity = metadata().getEntity(entityAlias.entity());
    // The comparison is by table and not by entity: an alias that names a different entity is
    // accepted as long as it maps to the finder's table.
    if (entity->table() != finderEntity->table())
        throw ZYRPersistenceException(kUnexpectedEntity, u"unexpected entity: " + entityAlias.entity());
    const std::u16string alias = entityAlias.alias();
    // A finder query may have an empty alias. Columns are then written without a prefix, and only
    // a non-empty alias has to be a valid identifier.
    if (!alias.empty())
        requireIdentifier(alias);
    registerAlias(alias, entity);
    const std::u16string prefix = alias.empty() ? std::u16string() : alias + u".";

    add(u"select ");
    if (query->distinct())
        add(u"distinct ");
    // Shared by both branches below: it places the commas and, if still true after them, shows
    // that no column was written.
    bool first = true;
    const auto addColumn = [&](const ZYRAttributeMetaDataProtocol& md) {
        add((first ? u"" : u",") + prefix + quoted(md.column().value_or(u"")));
        first = false;
    };
    const int32_t itemCount = selectItemCount(*query);
    if (query->hasStarSelectItem() || itemCount == 0) {
        const auto& list = entity->attributes();
        for (int32_t a = 0; list && a < list->size(); ++a) {
            const auto md = std::dynamic_pointer_cast<ZYRAttributeMetaDataProtocol>(list->item(a));
            // The star form leaves out big attributes. They are read only when a select item names
            // them, as the branch below doesn't test for size.
            if (md && md->isPersistent() && !md->isBigAttribute())
                addColumn(*md);
        }
    } else {
        for (int32_t i = 0; i < itemCount; ++i) {
            const auto item = selectItemAt(*query, i);
            // Items that are null, unnamed, unknown to the entity or not persistent are passed
            // over without an error. The query fails below only if none of its items yields a
            // column.
            const auto md = item && item->attribute() ? entity->attributeMap()->item(*item->attribute()) : nullptr;
            if (md && md->isPersistent())
                addColumn(*md);
        }
    }
    if (first)
        throw ZYRPersistenceException(kUnsupported, std::u16string(u"query without select items"));
    add(u" from " + entity->table().value_or(u"") + u" " + alias);
    Text extra;
    // The filter uses the same alias as the from clause, empty or not, since pendingRowFilter
    // handles both forms.
    if (entity->attributeMap()->item(kPending))
        extra = pendingRowFilter(*entity, alias);
    translateWhereClauseEtc(*query, extra);
}

}  // namespace objectlayer
