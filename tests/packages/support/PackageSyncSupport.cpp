/*
 * Reads the system tables of an open package database into table schemas, and uses one such schema
 * to find the fields of operation-replay rows in an upload. query() fetches rows as optional text
 * and number() turns ids and sizes into integers. describeTables() resolves names to table ids,
 * lets Catalogue load the column and index rows in one go, then builds each table from memory.
 * replayRecords() calls describeTables() for a single table, because uploaded values are found by
 * position and the position comes from the file's column order. Column positions in the results
 * count from zero.
 */
#include "packages/support/PackageSyncSupport.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "platform/text/Utf.h"

namespace packagetest {

using testsupport::SyncColumnSchema;
using testsupport::SyncTableSchema;

namespace {

// The domain for which domain_info packs precision and scale into two bytes; for other domains
// describe() takes it as the size.
constexpr uint8_t kNumeric = 3;

// The rows of a query on the package database, each column as text (nullopt for NULL).
using TextRow = std::vector<std::optional<std::string>>;
// The result set counts columns from 1 and TextRow from 0, so the first selected column is r[0].
// The columns argument must match the select list: callers index the row up to that count without
// a check.
std::vector<TextRow> query(objectlayer::ZYRAbstractDBRBS& db, const std::u16string& sql, int32_t columns) {
    const auto connection = db.getConnectionWrapper();
    std::vector<TextRow> rows;
    try {
        const auto statement = connection->prepareStatement(sql);
        const auto result = statement->executeQuery();
        while (result->next()) {
            TextRow row;
            for (int32_t c = 1; c <= columns; ++c) {
                // NULL is asked for first, so it stays distinct from an empty text; callers choose
                // their own default with value_or() or number().
                const auto text = result->isNull(c, u"c") ? std::nullopt : result->getString(c, u"c");
                row.push_back(text ? std::optional<std::string>(platform::u8(*text)) : std::nullopt);
            }
            rows.push_back(std::move(row));
        }
        result->close();
        statement->close();
    } catch (...) {
        // A failing statement must also give its connection back, otherwise it would stay out of
        // the pool for the queries that follow. The exception then goes on to the caller
        // unchanged.
        connection->releaseToPool();
        throw;
    }
    connection->releaseToPool();
    return rows;
}

// NULL counts as 0. Text that does not start with a number makes std::stol throw
// std::invalid_argument.
long number(const std::optional<std::string>& text) {
    return text ? std::stol(*text) : 0;
}

}  // namespace

namespace {

// The columns, indexes and index columns of the wanted tables, read with one scan of each system table (the engine
// keeps only the wanted tables' rows) and described per table: asking each system table for one table's rows at a
// time scans the whole catalogue again for every table.
class Catalogue {
  public:
    // The rows of the tables given by id (all tables when none is given).
    Catalogue(objectlayer::ZYRAbstractDBRBS& db, const std::vector<long>& tableIds) {
        // The first id opens the list and later ones add a comma: ids 7 and 9 give WHERE
        // "table_id" IN (7, 9). Without ids the text stays empty and the three queries read every
        // table.
        std::u16string where;
        for (const long id : tableIds)
            where += (where.empty() ? u" WHERE \"table_id\" IN (" : u", ") + platform::u16(std::to_string(id));
        if (!where.empty())
            where += u")";
        // The order of this select list is relied on by describe(), which reads r[1] as the column
        // id, r[2] as the name, r[3] and r[4] as domain and its info, and r[5] as the nulls flag.
        for (const TextRow& r : query(db,
                                      u"SELECT \"table_id\", \"object_id\", \"column_name\", \"domain\", "
                                      u"\"domain_info\", \"nulls\" FROM \"syscolumn\"" + where,
                                      6))
            columns_[number(r[0])].push_back(r);
        for (const TextRow& r :
             query(db, u"SELECT \"table_id\", \"object_id\", \"type\" FROM \"sysindex\"" + where, 3))
            primary_[{number(r[0]), number(r[1])}] = r[2].value_or("") == "primary";
        for (const TextRow& r :
             query(db, u"SELECT \"table_id\", \"index_id\", \"column_id\" FROM \"sysixcol\"" + where, 3))
            indexColumns_[number(r[0])].push_back(r);
    }

    // Works on the loaded rows alone and runs no query. An id without rows gives a table with its
    // name and empty lists.
    SyncTableSchema describe(long tableId, const std::string& name) const {
        SyncTableSchema table{name, {}, {}};
        std::vector<const TextRow*> columns;
        if (const auto found = columns_.find(tableId); found != columns_.end())
            for (const TextRow& r : found->second)
                columns.push_back(&r);
        // The query has no ORDER BY, so the column-number order is made here. It compares numbers,
        // not text, since "10" would sort before "9".
        std::stable_sort(columns.begin(), columns.end(),
                         [](const TextRow* a, const TextRow* b) { return number((*a)[1]) < number((*b)[1]); });
        // Ids may have gaps, positions do not: columns with ids 1, 2 and 4 get positions 0, 1 and
        // 2. The key and index lists hold these positions.
        std::map<long, int> columnAt;  // column id -> column number
        for (const TextRow* row : columns) {
            const TextRow& r = *row;
            SyncColumnSchema column;
            column.name = r[2].value_or("");
            column.type = static_cast<uint8_t>(number(r[3]));
            const auto size = static_cast<uint16_t>(number(r[4]));
            // The low byte is the precision and the high byte the scale: 522 is 0x020A, which
            // gives precision 10 and scale 2.
            if (column.type == kNumeric) {
                column.precision = static_cast<uint8_t>(size & 0xFF);
                column.scale = static_cast<uint8_t>(size >> 8);
            } else {
                column.size = size;
            }
            column.nullable = r[5].value_or("") == "Y";
            columnAt[number(r[1])] = static_cast<int>(table.columns.size());
            table.columns.push_back(column);
        }
        if (const auto found = indexColumns_.find(tableId); found != indexColumns_.end()) {
            for (const TextRow& r : found->second) {
                // An index column whose id is not among this table's columns has no position and
                // is left out.
                const auto column = columnAt.find(number(r[2]));
                if (column == columnAt.end())
                    continue;
                // An index without a sysindex row counts as a secondary one. A column in several
                // secondary indexes is listed once, but one that is in the primary key and in a
                // secondary index appears in both lists.
                const auto index = primary_.find({tableId, number(r[1])});
                std::vector<int>& group = index != primary_.end() && index->second ? table.key : table.indexed;
                if (std::find(group.begin(), group.end(), column->second) == group.end())
                    group.push_back(column->second);
            }
        }
        // Both lists end up in column order, not in the order in which an index names its columns.
        std::sort(table.key.begin(), table.key.end());
        std::sort(table.indexed.begin(), table.indexed.end());
        return table;
    }

  private:
    std::map<long, std::vector<TextRow>> columns_;               // table id -> its syscolumn rows
    std::map<std::pair<long, long>, bool> primary_;              // (table id, index id) -> the primary key
    std::map<long, std::vector<TextRow>> indexColumns_;          // table id -> its sysixcol rows
};

}  // namespace

// With names, the result lines up with them one to one, and a name given twice is described twice.
// Names must match the catalogue exactly, including case.
std::vector<SyncTableSchema> describeTables(objectlayer::ZYRAbstractDBRBS& db, const std::vector<std::string>& names) {
    std::vector<std::pair<long, std::string>> catalogue;  // in catalogue order
    for (const TextRow& r : query(db, u"SELECT \"object_id\", \"table_name\" FROM \"systable\"", 2))
        catalogue.emplace_back(number(r[0]), r[1].value_or(""));
    std::vector<std::pair<long, std::string>> wanted;
    if (names.empty()) {
        wanted = catalogue;
    } else {
        for (const std::string& name : names) {
            const auto it =
                std::find_if(catalogue.begin(), catalogue.end(), [&](const auto& t) { return t.second == name; });
            if (it == catalogue.end())
                throw std::invalid_argument("the package database has no table \"" + name + "\"");
            wanted.push_back(*it);
        }
    }
    // Left empty when all tables are wanted, so that Catalogue reads without an IN list naming
    // every id.
    std::vector<long> ids;
    if (!names.empty())
        for (const auto& table : wanted)
            ids.push_back(table.first);
    const Catalogue described(db, ids);
    std::vector<SyncTableSchema> tables;
    for (const auto& [id, name] : wanted)
        tables.push_back(described.describe(id, name));
    return tables;
}

// Attribute names are resolved through the package's metadata, but positions come from the file's
// own catalogue, as the uploaded rows follow that order.
std::vector<ReplayRecord> replayRecords(objectlayer::ZYRAbstractDBRBS& db,
                                        const std::vector<testsupport::SyncUploadedRow>& upload) {
    const auto metaData = db.metaData();
    const auto entity = metaData ? metaData->getEntity(u"OperationReplay") : nullptr;
    if (!entity || !entity->table())
        throw std::invalid_argument("the package has no OperationReplay entity");
    const std::string tableName = platform::u8(*entity->table());
    // front() has an element here: for one name describeTables() returns one table or throws.
    const SyncTableSchema table = describeTables(db, {tableName}).front();
    // Goes from attribute to column name to position. An attribute that leads to no column of the
    // file throws, instead of reading a wrong field from each row.
    auto columnOf = [&](std::u16string_view attribute) {
        const auto a = entity->getAttribute(attribute);
        const std::string name = a && a->column() ? platform::u8(*a->column()) : std::string();
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (table.columns[c].name == name)
                return c;
        throw std::invalid_argument(tableName + " has no column for the attribute " + platform::u8(attribute));
    };
    // The request id is taken from the primary key and not from a named attribute, so the key has
    // to be exactly one column.
    if (table.key.size() != 1)
        throw std::invalid_argument(tableName + " has no single-column key");
    const size_t requestId = static_cast<size_t>(table.key.front()), component = columnOf(u"component"),
                 entityKey = columnOf(u"entityKey"), operation = columnOf(u"operation"),
                 parameters = columnOf(u"parameters");
    // A row that is too short, a NULL or a value that is not a string all give an empty text, so a
    // test sees a mismatch instead of an exception.
    auto text = [](const testsupport::SyncRow& row, size_t c) {
        const auto* s = c < row.size() ? std::get_if<std::string>(&row[c]) : nullptr;
        return s ? *s : std::string();
    };
    constexpr uint8_t kDelete = 2, kBeforeImage = 3;
    std::vector<ReplayRecord> out;
    for (const testsupport::SyncUploadedRow& row : upload) {
        if (row.table != tableName || row.action == kDelete || row.action == kBeforeImage)
            continue;
        ReplayRecord r;
        // Kept as the uploaded variant, without conversion to text, so that a decimal key keeps
        // its type for comparisons.
        r.requestId = requestId < row.row.size() ? row.row[requestId] : testsupport::SyncValue{};
        r.component = text(row.row, component);
        r.entityKey = text(row.row, entityKey);
        r.operation = text(row.row, operation);
        r.parametersText = text(row.row, parameters);
        // The text alone cannot tell NULL from an empty string, so the variant is asked. NULL or a
        // missing value skips the parser; an empty string is still handed to it.
        const bool null = parameters >= row.row.size() || std::holds_alternative<std::monostate>(row.row[parameters]);
        r.parameters = null ? nullptr : objectlayer::ZYRJsonReader::readUtf8(r.parametersText);
        r.row = row;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace packagetest
