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

namespace {

// One table's description, read by the table's id: each system table is asked only for that table's rows, since a
// whole-catalogue read of a package of hundreds of tables costs minutes in a sanitized build.
SyncTableSchema describeTable(objectlayer::ZYRAbstractDBRBS& db, long tableId, const std::string& name) {
    const std::u16string id = platform::u16(std::to_string(tableId));
    SyncTableSchema table{name, {}, {}};
    std::map<long, int> columnAt;  // column id -> column number
    for (const TextRow& r : query(db,
                                  u"SELECT \"object_id\", \"column_name\", \"domain\", \"domain_info\", \"nulls\" "
                                  u"FROM \"syscolumn\" WHERE \"table_id\" = " + id + u" ORDER BY \"object_id\"",
                                  5)) {
        SyncColumnSchema column;
        column.name = r[1].value_or("");
        column.type = static_cast<uint8_t>(number(r[2]));
        const auto size = static_cast<uint16_t>(number(r[3]));
        if (column.type == kNumeric) {
            column.precision = static_cast<uint8_t>(size & 0xFF);
            column.scale = static_cast<uint8_t>(size >> 8);
        } else {
            column.size = size;
        }
        column.nullable = r[4].value_or("") == "Y";
        columnAt[number(r[0])] = static_cast<int>(table.columns.size());
        table.columns.push_back(column);
    }
    std::map<long, bool> primary;  // index id -> the primary key
    for (const TextRow& r :
         query(db, u"SELECT \"object_id\", \"type\" FROM \"sysindex\" WHERE \"table_id\" = " + id, 2))
        primary[number(r[0])] = r[1].value_or("") == "primary";
    for (const TextRow& r :
         query(db, u"SELECT \"index_id\", \"column_id\" FROM \"sysixcol\" WHERE \"table_id\" = " + id, 2)) {
        const auto column = columnAt.find(number(r[1]));
        if (column == columnAt.end())
            continue;
        std::vector<int>& group = primary[number(r[0])] ? table.key : table.indexed;
        if (std::find(group.begin(), group.end(), column->second) == group.end())
            group.push_back(column->second);
    }
    std::sort(table.key.begin(), table.key.end());
    std::sort(table.indexed.begin(), table.indexed.end());
    return table;
}

}  // namespace

std::vector<SyncTableSchema> describeTables(objectlayer::ZYRAbstractDBRBS& db, const std::vector<std::string>& names) {
    std::vector<std::pair<long, std::string>> catalogue;  // in catalogue order
    for (const TextRow& r : query(db, u"SELECT \"object_id\", \"table_name\" FROM \"systable\"", 2))
        catalogue.emplace_back(number(r[0]), r[1].value_or(""));
    std::vector<SyncTableSchema> tables;
    if (names.empty()) {
        for (const auto& [id, name] : catalogue)
            tables.push_back(describeTable(db, id, name));
        return tables;
    }
    for (const std::string& name : names) {
        const auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](const auto& t) { return t.second == name; });
        if (it == catalogue.end())
            throw std::invalid_argument("the package database has no table \"" + name + "\"");
        tables.push_back(describeTable(db, it->first, name));
    }
    return tables;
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
    if (table.key.size() != 1)
        throw std::invalid_argument(tableName + " has no single-column key");
    const size_t requestId = static_cast<size_t>(table.key.front()), component = columnOf(u"component"),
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
