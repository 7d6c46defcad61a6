#include "packages/support/PackageSyncSupport.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>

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

constexpr uint8_t kNumeric = 3;

// The rows of a query on the package database, each column as text (nullopt for NULL).
using TextRow = std::vector<std::optional<std::string>>;
std::vector<TextRow> query(objectlayer::ZYRAbstractDBRBS& db, const std::u16string& sql, int32_t columns) {
    const auto connection = db.getConnectionWrapper();
    std::vector<TextRow> rows;
    try {
        const auto statement = connection->prepareStatement(sql);
        const auto result = statement->executeQuery();
        while (result->next()) {
            TextRow row;
            for (int32_t c = 1; c <= columns; ++c) {
                const auto text = result->isNull(c, u"c") ? std::nullopt : result->getString(c, u"c");
                row.push_back(text ? std::optional<std::string>(platform::u8(*text)) : std::nullopt);
            }
            rows.push_back(std::move(row));
        }
        result->close();
        statement->close();
    } catch (...) {
        connection->releaseToPool();
        throw;
    }
    connection->releaseToPool();
    return rows;
}

long number(const std::optional<std::string>& text) {
    return text ? std::stol(*text) : 0;
}

}  // namespace

std::vector<SyncTableSchema> describeTables(objectlayer::ZYRAbstractDBRBS& db, const std::vector<std::string>& names) {
    // Columns by table, in column order; the column ids map key columns onto column numbers.
    std::vector<SyncTableSchema> tables;
    std::map<long, size_t> tableAt;                   // table id -> index in tables
    std::map<std::pair<long, long>, int> columnAt;    // (table id, column id) -> column number
    for (const TextRow& r : query(db,
                                  u"SELECT t.\"object_id\", t.\"table_name\", c.\"object_id\", c.\"column_name\", "
                                  u"c.\"domain\", c.\"domain_info\", c.\"nulls\" FROM \"systable\" t, \"syscolumn\" c "
                                  u"WHERE c.\"table_id\" = t.\"object_id\" ORDER BY t.\"object_id\", c.\"object_id\"",
                                  7)) {
        const long tableId = number(r[0]);
        auto [at, added] = tableAt.try_emplace(tableId, tables.size());
        if (added)
            tables.push_back(SyncTableSchema{r[1].value_or(""), {}, {}});
        SyncTableSchema& table = tables[at->second];
        SyncColumnSchema column;
        column.name = r[3].value_or("");
        column.type = static_cast<uint8_t>(number(r[4]));
        const auto size = static_cast<uint16_t>(number(r[5]));
        if (column.type == kNumeric) {
            column.precision = static_cast<uint8_t>(size & 0xFF);
            column.scale = static_cast<uint8_t>(size >> 8);
        } else {
            column.size = size;
        }
        column.nullable = r[6].value_or("") == "Y";
        columnAt[{tableId, number(r[2])}] = static_cast<int>(table.columns.size());
        table.columns.push_back(column);
    }
    for (const TextRow& r : query(db,
                                  u"SELECT i.\"table_id\", x.\"type\", i.\"column_id\" FROM \"sysindex\" x, "
                                  u"\"sysixcol\" i WHERE i.\"table_id\" = x.\"table_id\" AND i.\"index_id\" = "
                                  u"x.\"object_id\"",
                                  3)) {
        const long tableId = number(r[0]);
        const auto table = tableAt.find(tableId);
        const auto column = columnAt.find({tableId, number(r[2])});
        if (table == tableAt.end() || column == columnAt.end())
            continue;
        std::vector<int>& group =
            r[1].value_or("") == "primary" ? tables[table->second].key : tables[table->second].indexed;
        if (std::find(group.begin(), group.end(), column->second) == group.end())
            group.push_back(column->second);
    }
    for (SyncTableSchema& t : tables) {
        std::sort(t.key.begin(), t.key.end());
        std::sort(t.indexed.begin(), t.indexed.end());
    }
    if (names.empty())
        return tables;
    std::vector<SyncTableSchema> chosen;
    for (const std::string& name : names) {
        const auto it =
            std::find_if(tables.begin(), tables.end(), [&](const SyncTableSchema& t) { return t.name == name; });
        if (it == tables.end())
            throw std::invalid_argument("the package database has no table \"" + name + "\"");
        chosen.push_back(*it);
    }
    return chosen;
}

std::vector<ReplayRecord> replayRecords(objectlayer::ZYRAbstractDBRBS& db,
                                        const std::vector<testsupport::SyncUploadedRow>& upload) {
    const auto metaData = db.metaData();
    const auto entity = metaData ? metaData->getEntity(u"OperationReplay") : nullptr;
    if (!entity || !entity->table())
        throw std::invalid_argument("the package has no OperationReplay entity");
    const std::string tableName = platform::u8(*entity->table());
    const SyncTableSchema table = describeTables(db, {tableName}).front();
    auto columnOf = [&](std::u16string_view attribute) {
        const auto a = entity->getAttribute(attribute);
        const std::string name = a && a->column() ? platform::u8(*a->column()) : std::string();
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (table.columns[c].name == name)
                return c;
        throw std::invalid_argument(tableName + " has no column for the attribute " + platform::u8(attribute));
    };
    const size_t requestId = columnOf(u"requestId"), component = columnOf(u"component"),
                 entityKey = columnOf(u"entityKey"), operation = columnOf(u"operation"),
                 parameters = columnOf(u"parameters");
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
        r.requestId = requestId < row.row.size() ? row.row[requestId] : testsupport::SyncValue{};
        r.component = text(row.row, component);
        r.entityKey = text(row.row, entityKey);
        r.operation = text(row.row, operation);
        r.parametersText = text(row.row, parameters);
        const bool null = parameters >= row.row.size() || std::holds_alternative<std::monostate>(row.row[parameters]);
        r.parameters = null ? nullptr : objectlayer::ZYRJsonReader::readUtf8(r.parametersText);
        r.row = row;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace packagetest
