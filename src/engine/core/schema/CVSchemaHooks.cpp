#include "engine/core/schema/CVSchemaHooks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/schema/CVSystemTables.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

bool isTimeColumn(std::string_view name) {
    return name == "download_timestamp" || name == "sync_timestamp";
}

uint16_t textSize(std::string_view name) {
    for (const char* text : {"table_name", "table_type", "sync_type", "column_name", "nulls", "default", "index_name",
                             "type", "order", "publication_name", "stream_error_string", "auth_info"}) {
        if (name == text) {
            return 128;
        }
    }
    if (name == "where_expr" || name == "error_string") {
        return 255;
    }
    return 0;  // an integer column
}

void putInteger(CVRowBuffer* row, uint16_t c, int64_t value) {
    const CVColumnDescriptor& col = row->Table()->columns[c];
    uint8_t* p = row->ColumnData(c);
    switch (cvTypeStorageSize(col.DataType(), col.size)) {
        case 1:
            p[0] = static_cast<uint8_t>(value);
            break;
        case 2: {
            const auto v = static_cast<int16_t>(value);
            std::memcpy(p, &v, 2);
            break;
        }
        case 4: {
            const auto v = static_cast<int32_t>(value);
            std::memcpy(p, &v, 4);
            break;
        }
        default:
            std::memcpy(p, &value, 8);
            break;
    }
}

// Copies one produced value into column c; a value the column's type cannot hold becomes NULL.
void putValue(CVRowBuffer* row, uint16_t c, const CVSystemValue& value) {
    const CVColumnDescriptor& col = row->Table()->columns[c];
    const unsigned type = col.DataType();
    const bool text = type == kCVVarchar || type == kCVBinary;
    const bool time = type == kCVTimestampType || type == kCVTimestampTz;
    std::string converted;
    const std::string* s = std::get_if<std::string>(&value);
    if (const auto* i = std::get_if<int64_t>(&value)) {
        if (!text && !time) {
            putInteger(row, c, *i);
            row->SetNull(c, false);
            return;
        }
        if (text) {
            converted = std::to_string(*i);
            s = &converted;
        }
    }
    if (s && text) {
        const size_t n = std::min<size_t>(s->size(), col.size);
        cvPut16(row->ColumnData(c), static_cast<uint16_t>(n));
        std::memcpy(row->ColumnData(c) + 2, s->data(), n);
        row->SetNull(c, false);
        return;
    }
    if (const auto* t = std::get_if<CVSystemTime>(&value); t && time) {
        CVTimestamp stamp;
        stamp.minutes = t->minutes;
        stamp.micros = t->micros;
        stamp.offset = static_cast<int16_t>(t->zone);
        std::memcpy(row->ColumnData(c), &stamp, sizeof stamp);
        row->SetNull(c, false);
        return;
    }
    row->SetNull(c, true);
}

class SystemTableSource final : public CVScanSource {
  public:
    SystemTableSource(CVDatabase* db, uint8_t kind) : cursor_(db, kind) {}

    void Rewind(int direction) override { cursor_.Rewind(direction); }

    bool Fetch(int direction, CVRowBuffer* row, uint16_t columns) override {
        if (!cursor_.Fetch(direction, columns) || cvCurrentSqlCode() < 0) {
            return false;
        }
        const std::vector<CVSystemValue>& values = cursor_.Row();
        const uint16_t count = row->Table()->ColumnCount();
        for (uint16_t c = 0; c < count; ++c) {
            putValue(row, c, c < values.size() ? values[c] : CVSystemValue{});
        }
        return true;
    }

  private:
    CVSystemTableCursor cursor_;
};

std::unique_ptr<CVScanSource> makeSystemScan(CVDatabase* db, uint8_t kind) {
    if (CVSystemTableCursor::ColumnCount(kind) == 0) {
        cvSetErrorText(kCVErrUnknownTable, "?");
        return nullptr;
    }
    try {
        auto source = std::make_unique<SystemTableSource>(db, kind);
        source->Rewind(1);
        return source;
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return nullptr;
    }
}

bool hasForeignKeys(const CVTableDescriptor* table, uint16_t flag) {
    for (const CVIndexDescriptor& x : table->indexes) {
        if ((x.flags & kCVIndexForeignKey) && (x.flags & flag) == flag) {
            return true;
        }
    }
    return false;
}

// The end-of-statement rules: a new version must find its parents (keys checked at commit aside); a deleted
// version, or the old version of an update that changed the key, must not leave children behind.
bool checkStatementChange(CVTableDescriptor* table, uint8_t changeKind, uint32_t rowId) {
    const bool inserted = changeKind == kCVChangeInsert;
    if (inserted ? !hasForeignKeys(table, 0) : table->referencingKeys.empty()) {
        return true;
    }
    uint8_t owner = 0;
    uint16_t flags = 0;
    if (cvRowDirGet(table, rowId, &owner, &flags) == 0 || (inserted && (flags & kCVRowDeleteMask))) {
        return true;  // gone again within the statement
    }
    CVRowBuffer row(table);
    if (!row.Block() || !cvRowFetch(&row, rowId, kCVAllColumns)) {
        return cvCurrentSqlCode() >= 0;
    }
    if (inserted) {
        return cvCheckForeignKeys(table, row, kCVFkSkipCheckOnCommit, true);
    }
    unsigned refFlags = kCVRefSkipCheckOnCommit;
    if (changeKind == kCVChangeUpdate) {
        refFlags |= kCVRefKeyKept;  // the new version, already in the index, still stands for the children
    }
    uint16_t childTable = 0, childIndex = 0;
    if (cvFindReferencingRows(table, row, refFlags, &childTable, &childIndex)) {
        cvReportReferencedRow(childTable, childIndex, table);
        return false;
    }
    return cvCurrentSqlCode() >= 0;
}

bool checkCommit() {
    CVDatabase* db = cvCurrentDatabase();
    if (!db) {
        return true;
    }
    for (const auto& table : db->userTables) {
        if (table && hasForeignKeys(table.get(), kCVIndexFkCheckOnCommit)) {
            return cvCommitCheckForeignKeys();
        }
    }
    return true;  // no key is checked at commit
}

const char* const kSystemTableNames[] = {"systable",       "syscolumn",  "sysindex",     "sysixcol",
                                         "syspublication", "sysarticle", "syssyncresult"};

}  // namespace

std::unique_ptr<CVTableDescriptor> cvSystemTableDescriptor(CVDatabase* db, uint8_t kind) {
    const uint16_t count = CVSystemTableCursor::ColumnCount(kind);
    if (count == 0) {
        cvSetErrorText(kCVErrUnknownTable, "?");
        return nullptr;
    }
    std::unique_ptr<CVTableDescriptor> t;
    try {
        t = std::make_unique<CVTableDescriptor>();
        t->name = kSystemTableNames[kind - kCVScanSysTable];
        for (uint16_t c = 1; c <= count; ++c) {
            CVColumnDescriptor d;
            d.id = c;
            d.name = CVSystemTableCursor::ColumnName(kind, c);
            const uint16_t size = textSize(d.name);
            const uint8_t type = isTimeColumn(d.name) ? kCVTimestampType : size ? kCVVarchar : kCVBigint;
            d.type = static_cast<uint8_t>(type | kCVColNullable);
            d.size = size;
            t->columns.push_back(d);
        }
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return nullptr;
    }
    t->flags2 |= 1;  // read-only
    if (!cvTableFinishDescriptor(t.get())) {
        return nullptr;
    }
    t->rows = &db->rows;
    if (t->rowBlockSize > db->rows.maxRowBlock) {
        // As when a larger table is added: blocks made for the smaller size cannot serve this one.
        db->rows.maxRowBlock = t->rowBlockSize;
        db->rows.freeBlocks.clear();
    }
    return t;
}

void cvInstallSchemaHooks() {
    CVDbHooks& hooks = cvDbHooks();
    hooks.systemScan = makeSystemScan;
    hooks.systemDescriptor = cvSystemTableDescriptor;
    hooks.statementChange = checkStatementChange;
    hooks.commitCheck = checkCommit;
}
