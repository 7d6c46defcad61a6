#include "engine/core/schema/CVSystemTables.h"

#include <algorithm>
#include <cstring>

#include "engine/core/CVError.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/schema/CVColumnDefaultText.h"
#include "engine/core/sync/CVSyncState.h"

namespace {

const char* const kSysTable[] = {"object_id",   "table_name",  "table_type", "sync_type", "column_count",
                                 "index_count", "ixcol_count", "map_handle", "tpd_handle"};
const char* const kSysColumn[] = {"table_id", "object_id", "column_name", "domain", "domain_info", "nulls", "default"};
const char* const kSysIndex[] = {"table_id",        "object_id",        "index_name",       "type",
                                 "ixcol_count",     "primary_table_id", "primary_index_id", "nullable",
                                 "check_on_commit", "root_handle",      "hash_size"};
const char* const kSysIxCol[] = {"table_id", "index_id", "sequence", "column_id", "order"};
const char* const kSysPublication[] = {"publication_id", "publication_name", "download_timestamp", "last_sync"};
const char* const kSysArticle[] = {"table_id", "publication_id", "where_expr"};
const char* const kSysSyncResult[] = {"sql_code",
                                      "error_string",
                                      "stream_error_code",
                                      "system_error_code",
                                      "stream_error_string",
                                      "upload_ok",
                                      "ignored_rows",
                                      "auth_status",
                                      "auth_value",
                                      "auth_info",
                                      "partial_download_retained",
                                      "sync_timestamp",
                                      "sent_bytes",
                                      "sent_inserts",
                                      "sent_updates",
                                      "sent_deletes",
                                      "received_bytes",
                                      "received_inserts",
                                      "received_updates",
                                      "received_ignored_updates",
                                      "received_deletes",
                                      "received_ignored_deletes",
                                      "received_truncate_deletes"};

struct Columns {
    const char* const* names;
    uint16_t count;
};
Columns columnsOf(uint8_t kind) {
    switch (kind) {
        case kCVScanSysTable:
            return {kSysTable, 9};
        case kCVScanSysColumn:
            return {kSysColumn, 7};
        case kCVScanSysIndex:
            return {kSysIndex, 11};
        case kCVScanSysIxCol:
            return {kSysIxCol, 5};
        case kCVScanSysPublication:
            return {kSysPublication, 4};
        case kCVScanSysArticle:
            return {kSysArticle, 3};
        case kCVScanSysSyncResult:
            return {kSysSyncResult, 23};
        default:
            return {nullptr, 0};
    }
}

std::string syncType(uint8_t flags) {
    if (flags & kCVTableNoSync)
        return "no_sync";
    if (flags & kCVTableAllSync)
        return "all_sync";
    if (flags & kCVTableDownloadOnly)
        return "download_only";
    return "normal_sync";
}

CVSystemValue defaultText(const CVTableDescriptor& t, const CVColumnDescriptor& c) {
    if (std::optional<std::string> text = cvColumnDefaultText(t, c))
        return *text;
    return std::monostate{};
}

std::string indexType(const CVIndexDescriptor& x, size_t position) {
    if (position == 0)
        return "primary";
    if (x.flags & kCVIndexForeignKey)
        return "foreign";
    if (x.flags & kCVIndexUniqueKey)
        return "key";
    if (x.flags & kCVIndexUnique)
        return "unique";
    return "index";
}

int64_t n(uint64_t v) {
    return static_cast<int64_t>(v);
}

}  // namespace

CVSystemTableCursor::CVSystemTableCursor(CVDatabase* db, uint8_t kind) : db_(db), kind_(kind) {}

uint16_t CVSystemTableCursor::ColumnCount(uint8_t kind) {
    return columnsOf(kind).count;
}

const char* CVSystemTableCursor::ColumnName(uint8_t kind, uint16_t column) {
    Columns c = columnsOf(kind);
    return column >= 1 && column <= c.count ? c.names[column - 1] : nullptr;
}

void CVSystemTableCursor::Rewind(int direction) {
    state_ = direction < 0 ? 3 : 2;
    current_.clear();
    row_.clear();
}

std::vector<CVSystemTableCursor::Position> CVSystemTableCursor::Positions() const {
    std::vector<Position> out;
    const auto& tables = db_->userTables;
    switch (kind_) {
        case kCVScanSysTable:
            for (uint32_t t = 0; t < tables.size(); ++t)
                out.push_back({t});
            break;
        case kCVScanSysColumn:
            for (uint32_t t = 0; t < tables.size(); ++t)
                for (uint32_t c = 0; c < tables[t]->columns.size(); ++c)
                    out.push_back({t, c});
            break;
        case kCVScanSysIndex:
            for (uint32_t t = 0; t < tables.size(); ++t)
                for (uint32_t i = 0; i < tables[t]->indexes.size(); ++i)
                    out.push_back({t, i});
            break;
        case kCVScanSysIxCol:
            for (uint32_t t = 0; t < tables.size(); ++t)
                for (uint32_t i = 0; i < tables[t]->indexes.size(); ++i)
                    for (uint32_t k = 0; k < tables[t]->indexes[i].keys.size(); ++k)
                        out.push_back({t, i, k});
            break;
        case kCVScanSysPublication:
            for (uint32_t p = 0; p < db_->publications.size(); ++p)
                out.push_back({p});
            break;
        case kCVScanSysArticle:
            for (uint32_t p = 0; p < db_->publications.size(); ++p)
                for (uint32_t a = 0; a < db_->publications[p].articles.size(); ++a)
                    out.push_back({p, a});
            break;
        case kCVScanSysSyncResult: {
            CVSyncResult result;
            if (cvSyncResultLoad(&result, nullptr, nullptr))
                out.push_back({0});
            break;
        }
        default:
            break;
    }
    return out;
}

bool CVSystemTableCursor::Fetch(int direction, uint16_t columns) {
    std::vector<Position> all = Positions();
    bool forward = direction >= 0;
    if ((forward && state_ == 3) || (!forward && state_ == 2)) {
        return false;
    }
    size_t next = 0;
    bool found = false;
    if (state_ == 2) {
        found = !all.empty();
        next = 0;
    } else if (state_ == 3) {
        found = !all.empty();
        next = all.size() - 1;
    } else {
        // The first position after (or before) the current one; the schema may have changed meanwhile.
        auto it = std::lower_bound(all.begin(), all.end(), current_);
        if (forward) {
            if (it != all.end() && *it == current_)
                ++it;
            found = it != all.end();
            next = static_cast<size_t>(it - all.begin());
        } else {
            found = it != all.begin();
            next = found ? static_cast<size_t>(it - all.begin()) - 1 : 0;
        }
    }
    if (!found) {
        state_ = forward ? 3 : 2;
        current_.clear();
        row_.clear();
        return false;
    }
    state_ = 1;
    current_ = all[next];
    Produce(current_, columns);
    return true;
}

void CVSystemTableCursor::Produce(const Position& at, uint16_t columns) {
    uint16_t count = ColumnCount(kind_);
    uint16_t wanted = std::min(columns, count);
    row_.assign(count, std::monostate{});
    std::vector<CVSystemValue> v;
    const auto& tables = db_->userTables;
    switch (kind_) {
        case kCVScanSysTable: {
            const CVTableDescriptor& t = *tables[at[0]];
            // The costly column (the sum over the indexes) only when it is wanted.
            int64_t ixcols = 0;
            if (wanted >= 7)
                for (const auto& x : t.indexes)
                    ixcols += x.KeyCount();
            v = {n(t.objectId),       t.name, std::string("user"), syncType(t.flags), n(t.columns.size()),
                 n(t.indexes.size()), ixcols, int64_t{0},          int64_t{0}};
            break;
        }
        case kCVScanSysColumn: {
            const CVTableDescriptor& t = *tables[at[0]];
            const CVColumnDescriptor& c = t.columns[at[1]];
            v = {n(t.objectId),
                 n(c.id),
                 c.name,
                 n(c.DataType()),
                 n(c.size),
                 std::string(c.Nullable() ? "Y" : "N"),
                 wanted >= 7 ? defaultText(t, c) : CVSystemValue{}};
            break;
        }
        case kCVScanSysIndex: {
            const CVTableDescriptor& t = *tables[at[0]];
            const CVIndexDescriptor& x = t.indexes[at[1]];
            bool fk = (x.flags & kCVIndexForeignKey) != 0;
            int64_t refTable = 0, refIndex = 0;
            if (fk && x.refTable < tables.size()) {
                refTable = tables[x.refTable]->objectId;
                const auto& parent = tables[x.refTable]->indexes;
                refIndex = x.refIndex < parent.size() ? parent[x.refIndex].number : 0;
            }
            v = {n(t.objectId),
                 n(x.number),
                 x.name,
                 indexType(x, at[1]),
                 n(x.KeyCount()),
                 refTable,
                 refIndex,
                 int64_t{fk && (x.flags & kCVIndexFkNullable) ? 1 : 0},
                 int64_t{fk && (x.flags & kCVIndexFkCheckOnCommit) ? 1 : 0},
                 n(x.root),
                 n(x.hashSize)};
            break;
        }
        case kCVScanSysIxCol: {
            const CVTableDescriptor& t = *tables[at[0]];
            const CVIndexDescriptor& x = t.indexes[at[1]];
            uint16_t column = x.KeyColumn(at[2]);
            int64_t columnId = column < t.columns.size() ? t.columns[column].id : 0;
            v = {n(t.objectId), n(x.number), n(at[2]), columnId, std::string(x.KeyDescending(at[2]) ? "D" : "A")};
            break;
        }
        case kCVScanSysPublication: {
            const CVPublication& p = db_->publications[at[0]];
            v = {n(p.id), p.name, CVSystemTime{p.downloadMinutes, p.downloadMicros, p.downloadZone}, n(p.value)};
            break;
        }
        case kCVScanSysArticle: {
            const CVPublication& p = db_->publications[at[0]];
            const auto& [tableId, where] = p.articles[at[1]];
            v = {n(tableId), n(p.id), where.empty() ? CVSystemValue{} : CVSystemValue{where}};
            break;
        }
        case kCVScanSysSyncResult: {
            CVSyncResult r;
            std::string authInfo;
            bool authNull = true;
            cvSyncResultLoad(&r, &authInfo, &authNull);
            char error[201];
            cvErrorGetString(&r.error, error, sizeof error);
            std::string streamText(r.streamErrorText, strnlen(r.streamErrorText, sizeof r.streamErrorText));
            v = {int64_t{r.error.sqlcode},
                 std::string(error),
                 int64_t{r.streamErrorCode},
                 int64_t{r.systemErrorCode},
                 streamText,
                 int64_t{r.uploadOk},
                 int64_t{r.ignoredRows},
                 int64_t{r.authStatus},
                 int64_t{r.authValue},
                 authNull ? CVSystemValue{} : CVSystemValue{authInfo},
                 int64_t{r.partialDownloadRetained},
                 CVSystemTime{r.syncTimestamp[0], r.syncTimestamp[1], 0},
                 n(r.sentBytes),
                 n(r.sentInserts),
                 n(r.sentUpdates),
                 n(r.sentDeletes),
                 n(r.receivedBytes),
                 n(r.receivedInserts),
                 n(r.receivedUpdates),
                 n(r.receivedIgnoredUpdates),
                 n(r.receivedDeletes),
                 n(r.receivedIgnoredDeletes),
                 n(r.receivedTruncateDeletes)};
            break;
        }
        default:
            break;
    }
    for (uint16_t i = 0; i < wanted && i < v.size(); ++i)
        row_[i] = std::move(v[i]);
}
