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

size_t CVSystemTableCursor::Depth() const {
    switch (kind_) {
        case kCVScanSysColumn:
        case kCVScanSysIndex:
        case kCVScanSysArticle:
            return 2;
        case kCVScanSysIxCol:
            return 3;
        default:
            return 1;
    }
}

uint32_t CVSystemTableCursor::CountAt(const Position& p, size_t level) const {
    const auto& tables = db_->userTables;
    auto n = [](size_t v) { return static_cast<uint32_t>(v); };
    switch (kind_) {
        case kCVScanSysTable:
            return n(tables.size());
        case kCVScanSysColumn:
            return level == 0 ? n(tables.size()) : n(tables[p[0]]->columns.size());
        case kCVScanSysIndex:
            return level == 0 ? n(tables.size()) : n(tables[p[0]]->indexes.size());
        case kCVScanSysIxCol:
            return level == 0   ? n(tables.size())
                   : level == 1 ? n(tables[p[0]]->indexes.size())
                                : n(tables[p[0]]->indexes[p[1]].keys.size());
        case kCVScanSysPublication:
            return n(db_->publications.size());
        case kCVScanSysArticle:
            return level == 0 ? n(db_->publications.size()) : n(db_->publications[p[0]].articles.size());
        case kCVScanSysSyncResult: {
            CVSyncResult result;
            return cvSyncResultLoad(&result, nullptr, nullptr) ? 1 : 0;
        }
        default:
            return 0;
    }
}

// Positions are ordered as their indexes read left to right. The walk goes down from the top level, keeping to
// the path of `from` while it is `tight`, so that a step costs the depth, not the count of all positions (a scan
// of syscolumn over a schema of thousands of columns would otherwise be quadratic); an empty table or index is
// stepped over. The schema may have changed since `from` was produced: the walk takes the counts as they are now.
bool CVSystemTableCursor::Step(const Position* from, bool forward, Position* out) const {
    const size_t depth = Depth();
    Position p(depth, 0);
    auto walk = [&](auto& self, size_t level, bool tight) -> bool {
        const uint32_t count = CountAt(p, level);
        const uint32_t mark = tight ? (*from)[level] : 0;
        if (forward) {
            for (uint32_t i = tight ? mark : 0; i < count; ++i) {
                p[level] = i;
                const bool onPath = tight && i == mark;
                if (level + 1 == depth ? !onPath : self(self, level + 1, onPath))
                    return true;
            }
        } else {
            for (uint32_t i = tight ? std::min(mark + 1, count) : count; i-- > 0;) {
                p[level] = i;
                const bool onPath = tight && i == mark;
                if (level + 1 == depth ? !onPath : self(self, level + 1, onPath))
                    return true;
            }
        }
        return false;
    };
    if (!walk(walk, 0, from != nullptr))
        return false;
    *out = std::move(p);
    return true;
}

bool CVSystemTableCursor::Fetch(int direction, uint16_t columns) {
    bool forward = direction >= 0;
    if ((forward && state_ == 3) || (!forward && state_ == 2)) {
        return false;
    }
    // Before the first row forward or after the last backward: the first (last) position; on a row: the first
    // position after (before) the current one.
    Position next;
    if (!Step(state_ == 1 ? &current_ : nullptr, forward, &next)) {
        state_ = forward ? 3 : 2;
        current_.clear();
        row_.clear();
        return false;
    }
    state_ = 1;
    current_ = std::move(next);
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
