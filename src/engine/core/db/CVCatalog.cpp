// The catalog table sysqkdata: its descriptor, its rows, the table, publication and boot records, loading
// the schema, lookups and identifiers.
#include "engine/core/db/CVCatalog.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"

namespace {

constexpr uint8_t kCVTableReadOnlyCopy = 0x01;  // second flags byte: a read-only system table

// The order matters: cvFindTableByName adds the position here to kCVScanSystemFirst to get the
// scan kind, and its loop repeats the count of 7.
const char* const kSystemTables[7] = {"systable",       "syscolumn",  "sysindex",     "sysixcol",
                                      "syspublication", "sysarticle", "syssyncresult"};

// A varchar lies in the row as a two-byte length followed by its bytes. Longer text is cut
// silently to the column size, so a 200-byte name is both stored and looked up as its first 128
// bytes.
void putText(CVRowBuffer& row, uint16_t column, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), row.Table()->columns[column].size);
    cvPut16(row.ColumnData(column), static_cast<uint16_t>(n));
    std::memcpy(row.ColumnData(column) + 2, text.data(), n);
    row.SetNull(column, false);
}

// Null and empty text both come back as an empty string; callers that must tell them apart test
// IsNull as well.
std::string getText(const CVRowBuffer& row, uint16_t column) {
    if (row.IsNull(column)) {
        return {};
    }
    const uint8_t* p = row.ColumnData(column);
    return std::string(reinterpret_cast<const char*>(p + 2), cvGet16(p));
}

// Reads a whole long value. An empty one succeeds without opening a stream, and a short read
// counts as failure even though out has already been resized.
bool readLong(CVStore* store, const uint8_t* reference, std::vector<uint8_t>* out) {
    uint8_t ref[8];
    std::memcpy(ref, reference, 8);
    // The length comes from the stored reference, so it is checked before it sizes the vector.
    if (!cvLongValueLengthFits(store, ref)) {
        return false;
    }
    out->assign(cvLongValueLength(ref), 0);
    if (out->empty()) {
        return true;
    }
    CVLongValueStream s(store, ref, kCVCatalogHandle);
    if (!s.OpenForRead(nullptr)) {
        return false;
    }
    const size_t n = s.Read(out->data(), out->size());
    s.Close();
    return n == out->size();
}

// Positions scan on the row (type, name); true with the row loaded, false with the key left in the buffer.
bool findRow(CVDatabase* db, CVTableScan& scan, CVRowBuffer& row, const char* type, const std::string& name) {
    // The row buffer doubles as the search key: name and type are written into it and the scan,
    // opened on the same buffer, seeks by them. False can mean a failure as well as a miss;
    // writeRow separates the two with errorSet() and scan.IsOpen().
    row.Bind(db->catalog.get());
    if (!row.Block()) {
        return false;
    }
    row.SetAllNull(true);
    putText(row, kCVCatName, name);
    putText(row, kCVCatType, type);
    scan.Open(db->catalog.get(), 0, 1, &row, kCVScanIndex);
    if (!scan.IsOpen()) {
        return false;
    }
    if (scan.SeekAndFetch(1, 2)) {
        return true;
    }
    // After a miss the key is written again, because writeRow inserts from this same buffer and
    // needs name and type in it with all other columns null.
    row.SetAllNull(true);
    putText(row, kCVCatName, name);
    putText(row, kCVCatType, type);
    return false;
}

// The committed view of a catalog row at open: uncommitted inserts are not part of the schema.
bool committedVersion(uint8_t owner, uint16_t flags) {
    // A committed row counts unless it is flagged deleted. A row still owned by a transaction
    // counts unless that transaction inserted it, so one with an uncommitted change or delete
    // stays in the schema.
    if (owner == kCVOwnerCommitted) {
        return (flags & kCVRowDeleteMask) == 0;
    }
    return (flags & kCVRowTxMask) != kCVRowTxInserted;
}

void columnSpec(CVTableDescriptor* t, const char* name, uint8_t type, uint16_t size, bool nullable, uint16_t id) {
    CVColumnDescriptor c;
    c.id = id;
    c.name = name;
    c.type = static_cast<uint8_t>(type | (nullable ? kCVColNullable : 0));
    c.size = size;
    t->columns.push_back(c);
}

}  // namespace

// The catalog's own layout is built in code, since its rows cannot be read before the descriptor
// exists. The order of the columnSpec calls fixes the column positions that the rest of the code
// uses to address the row.
std::unique_ptr<CVTableDescriptor> cvCatalogTableDescriptor() {
    auto t = std::make_unique<CVTableDescriptor>();
    t->name = "sysqkdata";
    columnSpec(t.get(), "name", kCVVarchar, 128, false, 1);
    columnSpec(t.get(), "type", kCVVarchar, 32, false, 2);
    columnSpec(t.get(), "setting", kCVVarchar, 128, true, 3);
    columnSpec(t.get(), "long_setting", kCVLongBinary, 0, true, 4);
    CVIndexDescriptor pk;
    pk.number = 0;
    // Positions of name and type in the column list, not the ids 1 and 2 given above.
    pk.keys = {0, 1};
    pk.flags = kCVIndexUniqueKey;
    pk.hashSize = 0;
    pk.name = "sysqkdata";
    t->indexes.push_back(pk);
    t->flags = kCVTableNoSync;
    t->objectId = 1;
    cvRowDirInitHeader(t->DirHeader());
    return t;
}

// ---- Catalog rows ----

bool cvCatalogReadRow(CVDatabase* db, const char* type, const std::string& name, std::vector<uint8_t>* bytes) {
    CVTableScan scan;
    CVRowBuffer row;
    // False covers a missing row, a row without a long value and a failed read; cvDbReloadTable
    // shows how to tell them apart with errorSet().
    if (!findRow(db, scan, row, type, name) || row.IsNull(kCVCatLongSetting)) {
        return false;
    }
    return readLong(db->store.get(), row.ColumnData(kCVCatLongSetting), bytes);
}

namespace {

// Stores the row (type, name) with either a short setting or a long value; neither deletes the row.
bool writeRow(CVDatabase* db, const char* type, const std::string& name, const std::string* setting,
              const std::vector<uint8_t>* longBytes) {
    // Refused while an error is pending, since the result below is judged by errorSet() and an
    // older error would make a good write look failed.
    if (errorSet()) {
        return false;
    }
    CVTableScan scan;
    CVRowBuffer row;
    const bool exists = findRow(db, scan, row, type, name);
    // Only a clean miss may go on to insert; findRow also returns false when the scan could not be
    // opened or an error was posted.
    if (errorSet() || !scan.IsOpen()) {
        return false;
    }
    // Lifts the refusal in cvCheckTableWritable while this write runs. There must be no return
    // between here and the reset below, or the catalog would stay writable for ordinary
    // statements.
    db->catalogWrite = true;
    bool ok = true;
    // With neither value given the row is deleted, and deleting a row that does not exist counts
    // as success.
    if (!setting && !longBytes) {
        ok = !exists || scan.DeleteRow();
    } else {
        uint8_t ref[8] = {};
        // Both value columns are cleared first, so a row that changes from a short setting to a
        // long value, or back, ends up with just one of them.
        row.SetNull(kCVCatSetting, true);
        row.SetNull(kCVCatLongSetting, true);
        if (setting) {
            putText(row, kCVCatSetting, *setting);
        } else {
            CVLongValueStream s(db->store.get(), ref, kCVCatalogHandle);
            s.Create(-1);
            // Finish runs only after a complete write, and a failure of either keeps the row from
            // being stored. The reference is copied into the row only after this.
            ok = s.Write(longBytes->data(), longBytes->size()) == longBytes->size() && s.Finish();
            std::memcpy(row.ColumnData(kCVCatLongSetting), ref, 8);
            row.SetNull(kCVCatLongSetting, false);
        }
        if (ok) {
            ok = exists ? scan.UpdateRow() : scan.InsertRow();
        }
        // ref is still zero unless a long value was begun. The local reference is given up whether
        // or not the row was stored.
        if (cvLongValueFirst(ref)) {
            // The stored version holds its own reference.
            const bool failed = errorSet();
            // An error already posted is put aside during the release, which may post its own, so
            // that the caller sees the first cause.
            if (failed) {
                cvErrorSave();
            }
            (void)cvLongValueRelease(db->store.get(), kCVCatalogHandle, ref);  // a failure is posted
            if (failed) {
                cvErrorRestore();
            }
        }
    }
    db->catalogWrite = false;
    scan.Close();
    cvEndStatement();
    // errorSet() is asked last, so a failure in releasing the long value or ending the statement
    // also makes the write fail.
    return ok && !errorSet();
}

}  // namespace

bool cvCatalogWriteRow(CVDatabase* db, const char* type, const std::string& name, const std::vector<uint8_t>& bytes) {
    return writeRow(db, type, name, nullptr, &bytes);
}

// A null setting deletes the row, because writeRow then receives neither kind of value.
bool cvCatalogWriteSetting(CVDatabase* db, const char* type, const std::string& name, const std::string* setting) {
    return writeRow(db, type, name, setting, nullptr);
}

bool cvCatalogReadSetting(CVDatabase* db, const char* type, const std::string& name, std::string* setting,
                          std::vector<uint8_t>* longBytes, bool* isLong) {
    CVTableScan scan;
    CVRowBuffer row;
    if (!findRow(db, scan, row, type, name)) {
        return false;
    }
    *isLong = false;
    // The short setting wins if a row holds both. A row with neither gives false, the same answer
    // as a missing row, though isLong has been set by then.
    if (!row.IsNull(kCVCatSetting)) {
        *setting = getText(row, kCVCatSetting);
        return true;
    }
    if (!row.IsNull(kCVCatLongSetting)) {
        *isLong = true;
        return readLong(db->store.get(), row.ColumnData(kCVCatLongSetting), longBytes);
    }
    return false;
}

bool cvCatalogRemoveEntry(CVDatabase* db, const char* type, const std::string& name) {
    return writeRow(db, type, name, nullptr, nullptr);
}

// ---- Table records ----

void cvCatalogExchangeTable(CVCatalogRecord* r, CVTableDescriptor* t) {
    // Puts a table into its record: header, then a group per column opened by marker 4, then a
    // group per index opened by marker 3. cvCatalogReadTable takes the fields back in this order,
    // so a change here needs the same change there. Most values pass through locals that are not
    // copied back, so reading needs that separate function.
    uint64_t columns = t->ColumnCount(), indexes = t->IndexCount(), keys = 0;
    for (const auto& x : t->indexes) {
        keys += x.KeyCount();
    }
    r->ExchangeMarker(1);
    r->ExchangeNumber(7, &columns);
    r->ExchangeNumber(8, &indexes);
    r->ExchangeNumber(9, &keys);
    r->ExchangeString(6, &t->name, 128);
    uint64_t map = t->mapRecord;
    r->ExchangeNumber(45, &map);
    uint8_t flags = t->flags & kCVTableStoredFlags;
    r->ExchangeByte(18, &flags);
    for (auto& c : t->columns) {
        r->ExchangeMarker(4);
        uint64_t id = c.id, size = c.size, kind = c.defaultKind;
        uint8_t type = static_cast<uint8_t>(c.type & (kCVColTypeMask | kCVColNullable));
        r->ExchangeNumber(5, &id);
        r->ExchangeString(6, &c.name, 128);
        r->ExchangeByte(13, &type);
        r->ExchangeNumber(14, &size);
        r->ExchangeNumber(15, &kind);
        if (c.defaultKind >= kCVDefaultConstant) {
            r->ExchangeString(16, &c.defaultText, 126);
        } else if (c.defaultKind == kCVDefaultGlobalAutoincrement) {
            // The partition belongs to the table but travels with the column that uses it; the
            // reader puts it back into gaPartition.
            uint64_t partition = t->gaPartition;
            r->ExchangeNumber(16, &partition);
        }
    }
    for (auto& x : t->indexes) {
        r->ExchangeMarker(3);
        // Index numbers are stored one higher than in memory, as is refIndex below. The reader
        // applies the same 0x37 mask, so flag bits outside it live in memory only.
        uint64_t id = x.number + 1, header = x.headerRecord, n = x.KeyCount(), xflags = x.flags & 0x37;
        r->ExchangeNumber(5, &id);
        r->ExchangeString(6, &x.name, 128);
        r->ExchangeNumber(17, &header);
        r->ExchangeNumber(7, &n);
        r->ExchangeNumber(10, &xflags);
        if (x.flags & kCVIndexForeignKey) {
            // In memory a foreign key names its parent by handle, on disk by object id.
            const CVTableDescriptor* parent =
                x.refTable == t->handle ? t : (t->rows ? t->rows->Table(x.refTable) : nullptr);
            // When no parent is found the value goes out unchanged, which suits a key that
            // cvDbResolveForeignKeys could not resolve, as it still holds the object id.
            uint64_t refTable = parent ? parent->objectId : x.refTable, refIndex = x.refIndex + 1u;
            r->ExchangeNumber(11, &refTable);
            r->ExchangeNumber(5, &refIndex);
        }
        uint8_t hash = x.hashSize;
        r->ExchangeByte(12, &hash);
        for (size_t i = 0; i < x.keys.size(); ++i) {
            // Keys are stored by column id, not position, with the top bit marking descending
            // order: column id 3 descending is written as 0x8003.
            uint64_t key = t->columns[x.KeyColumn(i)].id | (x.KeyDescending(i) ? 0x8000u : 0u);
            r->ExchangeNumber(5, &key);
        }
    }
}

std::unique_ptr<CVTableDescriptor> cvCatalogReadTable(CVCatalogRecord* r) {
    // Reads the header, then column and index groups as their tags come, and turns key ids into
    // positions only at the end, when all columns are known. The result is not ready for use: the
    // caller still sets the object id, finishes the descriptor, loads its storage and resolves
    // foreign keys.
    auto t = std::make_unique<CVTableDescriptor>();
    auto malformed = [&]() -> std::unique_ptr<CVTableDescriptor> {
        cvSetErrorInt(kCVErrInternal, 5 + 100000);
        return nullptr;
    };
    uint64_t columns = 0, indexes = 0, keys = 0, map = 0;
    r->ExchangeMarker(1);
    r->ExchangeNumber(7, &columns);
    r->ExchangeNumber(8, &indexes);
    r->ExchangeNumber(9, &keys);
    r->ExchangeString(6, &t->name, 128);
    r->ExchangeNumber(45, &map);
    uint8_t flags = 0;
    r->ExchangeByte(18, &flags);
    t->flags = flags & kCVTableStoredFlags;
    t->mapRecord = static_cast<uint32_t>(map);
    // The declared counts are bounded here because they in turn limit how many groups the loop
    // below accepts.
    if (columns > 4096 || indexes > 1024) {
        return malformed();
    }
    std::vector<std::vector<uint16_t>> keyIds;
    for (;;) {
        const uint32_t tag = r->NextTag();
        // A failed transfer leaves the loop just like the end tag; the comparison of counts after
        // the loop then catches a record that broke off before its last group.
        if (tag == kCVCatalogEndTag || (r->Errors() & kCVRecordTransferFailed)) {
            break;
        }
        if (tag == 4) {
            if (t->columns.size() >= columns) {
                return malformed();
            }
            r->ExchangeMarker(4);
            CVColumnDescriptor c;
            uint64_t id = 0, size = 0, kind = 0;
            uint8_t type = 0;
            r->ExchangeNumber(5, &id);
            r->ExchangeString(6, &c.name, 128);
            r->ExchangeByte(13, &type);
            r->ExchangeNumber(14, &size);
            r->ExchangeNumber(15, &kind);
            // Lets through kinds 0 to 6, 8 and 255. The test has to come before the cast to
            // uint8_t, which would turn 256 into 0.
            if (kind == 7 || (kind >= 9 && kind < 255) || kind > 255) {
                return malformed();
            }
            c.id = static_cast<uint16_t>(id);
            c.type = type;
            c.size = static_cast<uint16_t>(size);
            c.defaultKind = static_cast<uint8_t>(kind);
            if (kind == kCVDefaultConstant) {
                r->ExchangeString(16, &c.defaultText, 126);
            } else if (kind == kCVDefaultGlobalAutoincrement) {
                r->ExchangeNumber(16, &t->gaPartition);
            }
            t->columns.push_back(std::move(c));
        } else if (tag == 3) {
            if (t->indexes.size() >= indexes) {
                return malformed();
            }
            r->ExchangeMarker(3);
            CVIndexDescriptor x;
            uint64_t id = 0, header = 0, n = 0, xflags = 0;
            r->ExchangeNumber(5, &id);
            r->ExchangeString(6, &x.name, 128);
            r->ExchangeNumber(17, &header);
            r->ExchangeNumber(7, &n);
            r->ExchangeNumber(10, &xflags);
            x.flags = static_cast<uint16_t>(xflags & 0x37);
            if (x.flags & kCVIndexForeignKey) {
                uint64_t refTable = 0, refIndex = 0;
                r->ExchangeNumber(11, &refTable);
                r->ExchangeNumber(5, &refIndex);
                x.refTable = static_cast<uint16_t>(refTable);
                // Back from the stored one-based number: 1 becomes 0, and a stored 0 also becomes
                // 0 instead of wrapping to 65535.
                x.refIndex = static_cast<uint16_t>(refIndex ? refIndex - 1 : 0);
            }
            r->ExchangeByte(12, &x.hashSize);
            // n is checked before it drives the key loop.
            if (x.hashSize > kCVMaxStoredHashSize || n > 64) {
                return malformed();
            }
            std::vector<uint16_t> ids;
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t key = 0;
                r->ExchangeNumber(5, &key);
                ids.push_back(static_cast<uint16_t>(key));
            }
            // The number is the position in the record; the stored id is read only to move past
            // it.
            x.number = static_cast<uint16_t>(t->indexes.size());
            x.headerRecord = static_cast<uint32_t>(header);
            // The record holds the index's header record but not its root, so the root is marked
            // as still to be read.
            x.root = kCVNoPage;
            x.lastLeaf = kCVNoPage;
            x.flags |= kCVIndexRootUnread;
            t->indexes.push_back(std::move(x));
            // keyIds runs parallel to indexes: entry k holds the raw key ids of index k until the
            // columns are numbered.
            keyIds.push_back(std::move(ids));
        } else {
            return malformed();
        }
    }
    if (t->columns.size() != columns || t->indexes.size() != indexes) {
        return malformed();
    }
    // Numbers must be set before the keys are resolved, since the loop below copies them into the
    // keys.
    for (uint16_t i = 0; i < t->ColumnCount(); ++i) {
        t->columns[i].number = i;
    }
    for (size_t k = 0; k < t->indexes.size(); ++k) {
        for (uint16_t id : keyIds[k]) {
            // For a stored 0x8003 this looks for the column with id 3; if it stands at position 1,
            // the key becomes 1 with kCVKeyDescending added. An id without a column makes the
            // whole record malformed.
            const uint16_t plain = id & 0x7FFF;
            auto it = std::find_if(t->columns.begin(), t->columns.end(), [&](const auto& c) { return c.id == plain; });
            if (it == t->columns.end()) {
                return malformed();
            }
            t->indexes[k].keys.push_back(static_cast<uint16_t>(it->number | ((id & 0x8000) ? kCVKeyDescending : 0)));
        }
    }
    return t;
}

bool cvDbStoreTable(CVDatabase* db, CVTableDescriptor* t) {
    // The row is named by the object id in decimal, not by the table's name, so a renamed table is
    // still written to the same row.
    CVCatalogRecord r;
    r.OpenWrite();
    cvCatalogExchangeTable(&r, t);
    r.Finish();
    return cvCatalogWriteRow(db, "tbl", std::to_string(t->objectId), r.Bytes());
}

void cvCatalogExchangeBoot(CVCatalogRecord* r, CVDatabase* db) {
    // One function serves both directions, as the record's mode decides whether a field is read or
    // written. Values whose type in db differs from the stored one pass through a local and are
    // copied back afterwards.
    r->ExchangeMarker(1);
    uint64_t zero = 0, reserved = 0;
    r->ExchangeNumber(23, &zero);
    r->ExchangeNumber(25, &reserved);
    r->ExchangeString(6, &db->collationName, 10);
    uint8_t caseSensitive = db->caseSensitive;
    r->ExchangeByte(34, &caseSensitive);
    db->caseSensitive = caseSensitive;
    uint8_t hash = static_cast<uint8_t>(db->maxHashSize);
    r->ExchangeByte(12, &hash);
    db->maxHashSize = hash;
    for (int i = 0; i < 8; ++i) {
        // The record marks absence while db marks presence, so the flag is inverted on the way in
        // and again on the way out. The eight texts use tags 35 to 42.
        bool isNull = !db->hasCreationText[i];
        r->ExchangeString(static_cast<uint32_t>(35 + i), &db->creationTexts[i], 0xFFFF, &isNull);
        db->hasCreationText[i] = !isNull;
    }
    uint64_t increment = db->timestampIncrement;
    r->ExchangeNumber(43, &increment);
    db->timestampIncrement = static_cast<uint32_t>(increment);
    // The function returns nothing; cvDbLoadSchema notices this error through errorSet() when it
    // finishes.
    if (!r->Writing() && zero != 0) {
        cvSetErrorInt(kCVErrInternal, 5 + 100000);
    }
}

// ---- Schema load ----

namespace {

bool finishAndRegisterCatalog(CVDatabase* db) {
    db->catalog = cvCatalogTableDescriptor();
    CVTableDescriptor* t = db->catalog.get();
    if (!cvTableFinishDescriptor(t)) {
        return false;
    }
    // The catalog has a fixed handle and is not in userTables, so adding or removing user tables
    // does not move it.
    t->handle = kCVCatalogTableHandle;
    t->rows = &db->rows;
    for (auto& x : t->indexes) {
        x.tableHandle = t->handle;
    }
    // Blocks kept for reuse may be smaller than the new maximum, so they are dropped when it
    // grows.
    if (t->rowBlockSize > db->rows.maxRowBlock) {
        db->rows.maxRowBlock = t->rowBlockSize;
        db->rows.freeBlocks.clear();
    }
    return true;
}

// A catalog row copied out of storage, so that loading can open tables without holding a cursor on
// the catalog. The null flags are kept because an empty text or vector alone does not show that
// the column was null.
struct CatalogEntry {
    std::string name;
    std::string type;
    std::string setting;
    bool settingNull = true;
    std::vector<uint8_t> longBytes;
    bool longNull = true;
};

// Every committed catalog row, in key order.
bool readCatalogRows(CVDatabase* db, std::vector<CatalogEntry>* out) {
    // Collects the ids of the visible rows first, releases the directory cursor, and only then
    // fetches the rows.
    CVTableDescriptor* t = db->catalog.get();
    CVRowDirCursor c;
    if (!cvRowDirOpen(t, &c, false)) {
        // A failed open with no error posted is taken as a catalog without rows and gives success
        // with nothing added to out.
        return !errorSet();
    }
    std::vector<uint32_t> ids;
    uint32_t rowId = 0, address = 0;
    uint16_t state = 0;
    while (cvRowDirNext(&c, &rowId, &address, &state)) {
        // state packs the owner into its low four bits and the flags above them: 0x123 means owner
        // 3 and flags 0x12.
        if (committedVersion(static_cast<uint8_t>(state & 0xF), static_cast<uint16_t>(state >> 4))) {
            ids.push_back(rowId);
        }
    }
    cvRowDirRelease(&c);
    if (errorSet()) {
        return false;
    }
    CVRowBuffer row(t);
    if (!row.Block()) {
        return false;
    }
    for (uint32_t id : ids) {
        if (!cvRowFetch(&row, id, kCVAllColumns)) {
            return false;
        }
        CatalogEntry e;
        e.name = getText(row, kCVCatName);
        e.type = getText(row, kCVCatType);
        e.settingNull = row.IsNull(kCVCatSetting);
        e.setting = getText(row, kCVCatSetting);
        e.longNull = row.IsNull(kCVCatLongSetting);
        if (!e.longNull && !readLong(db->store.get(), row.ColumnData(kCVCatLongSetting), &e.longBytes)) {
            return false;
        }
        out->push_back(std::move(e));
    }
    // The directory does not deliver key order, so the rows are sorted by name, then type,
    // ignoring case. Names compare as text, so table row "1000" comes before "999"; cvDbLoadSchema
    // adds the tables in this order.
    std::sort(out->begin(), out->end(), [](const CatalogEntry& a, const CatalogEntry& b) {
        const int n = strcasecmp(a.name.c_str(), b.name.c_str());
        return n != 0 ? n < 0 : strcasecmp(a.type.c_str(), b.type.c_str()) < 0;
    });
    return true;
}

}  // namespace

bool cvTableLoadStorage(CVDatabase* db, CVTableDescriptor* t);

bool cvDbLoadSchema(CVDatabase* db, bool creating) {
    if (!finishAndRegisterCatalog(db)) {
        cvDbFreeSchema(db);
        return false;
    }
    // A database being created has no rows to read yet, so the built-in catalog descriptor is all
    // it needs.
    if (creating) {
        return true;
    }
    CVTableDescriptor* cat = db->catalog.get();
    // The catalog has no table row of its own, so the places of its map and index header come from
    // the database object.
    cat->mapRecord = db->catalogMapRecord;
    cat->indexes[0].headerRecord = db->catalogIndexRecord;
    cat->indexes[0].flags |= kCVIndexRootUnread;
    if (!cvTableLoadStorage(db, cat)) {
        cvDbFreeSchema(db);
        return false;
    }
    std::vector<CatalogEntry> entries;
    if (!readCatalogRows(db, &entries)) {
        cvDbFreeSchema(db);
        return false;
    }
    // Options get a pass of their own before any table is opened. Entries are sorted by name, so
    // table rows, whose names are digits, come ahead of "Options" and would otherwise be finished
    // without the boot values.
    for (auto& e : entries) {
        if (e.type == "boot" && strcasecmp(e.name.c_str(), "Options") == 0 && !e.longNull) {
            CVCatalogRecord r;
            r.OpenRead(e.longBytes);
            cvCatalogExchangeBoot(&r, db);
        } else if (e.type == "opt" && strcasecmp(e.name.c_str(), "global_database_id") == 0 && !e.settingNull) {
            db->globalDatabaseId = static_cast<uint32_t>(std::strtoul(e.setting.c_str(), nullptr, 10));
        }
    }
    db->rows.globalDatabaseId = db->globalDatabaseId;
    for (auto& e : entries) {
        if (e.type != "tbl" || e.longNull) {
            continue;
        }
        const unsigned long id = std::strtoul(e.name.c_str(), nullptr, 10);
        // Rows with an id below the first user table id are skipped without an error.
        if (id < kCVFirstTableObjectId) {
            continue;
        }
        CVCatalogRecord r;
        r.OpenRead(e.longBytes);
        std::unique_ptr<CVTableDescriptor> t = cvCatalogReadTable(&r);
        if (!t) {
            cvDbFreeSchema(db);
            return false;
        }
        // The object id is taken from the row's name, as the record does not contain it.
        t->objectId = static_cast<uint16_t>(id);
        if (!cvTableFinishDescriptor(t.get())) {
            cvDbFreeSchema(db);
            return false;
        }
        // The raw pointer stays valid because moving the unique_ptr, or growing userTables, does
        // not move the descriptor. The table is added to both lists together, which keeps their
        // positions equal, as cvDbRemoveUserTable requires.
        CVTableDescriptor* raw = t.get();
        db->userTables.push_back(std::move(t));
        db->rows.AddTable(raw);
        if (!cvTableLoadStorage(db, raw)) {
            cvDbFreeSchema(db);
            return false;
        }
    }
    // Waits until all tables are present, since a key may refer to a table that was loaded later.
    for (auto& t : db->userTables) {
        cvDbResolveForeignKeys(db, t.get());
    }
    cvDbLinkTableReferences(db);
    return !errorSet();
}

// Expects refTable to hold object ids, so it runs once on indexes just read from a record: a key
// naming object id 1005, whose table has handle 2, becomes 2. If no open table has the id, it is
// left in place.
void cvDbResolveForeignKeys(CVDatabase* db, CVTableDescriptor* t) {
    // Foreign keys name the referenced table by object id; in memory they hold its handle.
    for (auto& x : t->indexes) {
        if (!(x.flags & kCVIndexForeignKey)) {
            continue;
        }
        if (x.refTable == t->objectId) {
            x.refTable = t->handle;
            continue;
        }
        for (auto& other : db->userTables) {
            if (other->objectId == x.refTable) {
                x.refTable = other->handle;
                break;
            }
        }
    }
}

// Rebuilds the lists of incoming foreign keys from nothing, so it can be repeated after any change
// to tables or handles. It must follow cvDbResolveForeignKeys, because refTable is used here as a
// position in userTables.
void cvDbLinkTableReferences(CVDatabase* db) {
    for (auto& t : db->userTables) {
        t->referencingKeys.clear();
    }
    for (auto& t : db->userTables) {
        for (const auto& x : t->indexes) {
            // The bound skips a refTable beyond the open user tables, which would index past the
            // end.
            if ((x.flags & kCVIndexForeignKey) && x.refTable < db->userTables.size()) {
                db->userTables[x.refTable]->referencingKeys.emplace_back(t->handle, x.number);
            }
        }
    }
}

// A user table's handle is its position in the list, so removing one moves all later ones down and
// every stored handle has to follow. Removing handle 2 from 0 to 4 turns 3 into 2 and 4 into 3. An
// unknown handle does nothing.
void cvDbRemoveUserTable(CVDatabase* db, uint16_t handle) {
    if (handle >= db->userTables.size()) {
        return;
    }
    if (db->rows.rowCache) {
        db->rows.rowCache->Clear();
    }
    db->userTables.erase(db->userTables.begin() + handle);
    db->rows.tables.erase(db->rows.tables.begin() + handle);
    // Leaves kCVNoTable and handles from kCVCatalogTableHandle upward alone, as they are not
    // positions in userTables. A value equal to the removed handle is not changed either.
    auto shift = [&](uint16_t& h) {
        if (h != kCVNoTable && h > handle && h < kCVCatalogTableHandle) {
            --h;
        }
    };
    for (auto& t : db->userTables) {
        shift(t->handle);
        for (auto& x : t->indexes) {
            x.tableHandle = t->handle;
            if (x.flags & kCVIndexForeignKey) {
                shift(x.refTable);
            }
        }
    }
    // Work still in flight names tables by handle.
    for (auto& tx : db->transactions) {
        for (auto& e : tx.log) {
            shift(e.table);
        }
        shift(tx.keptTable);
        shift(tx.pendingTable);
        shift(tx.lastIdentityTable);
    }
    for (auto& p : db->purgeList) {
        shift(p.first);
    }
    shift(db->rows.lastIdentityTable);
    // The lists of incoming keys hold handles too and still contain the old ones until they are
    // rebuilt.
    cvDbLinkTableReferences(db);
}

void cvDbFreeSchema(CVDatabase* db) {
    // Goes first because it holds plain pointers to the descriptors that userTables owns and
    // destroys next.
    db->rows.tables.clear();
    db->userTables.clear();
    for (auto& t : db->tempTables) {
        // The slots stay and only their contents go, since a slot's position is part of a
        // temporary table's handle.
        t.reset();
    }
    db->catalog.reset();
    db->publications.clear();
}

bool cvDbLoadPublications(CVDatabase* db) {
    db->publications.clear();
    CVPublication def;
    def.id = 0;
    def.name = "qk_default_pub";
    // Position 0 always belongs to the default publication, even when the catalog has no row for
    // it; a stored row of that name replaces it in place further down.
    db->publications.push_back(def);
    std::vector<CatalogEntry> entries;
    if (!readCatalogRows(db, &entries)) {
        return false;
    }
    for (auto& e : entries) {
        if (e.type != "pub" || e.longNull) {
            continue;
        }
        CVCatalogRecord r;
        r.OpenRead(e.longBytes);
        CVPublication p;
        uint64_t id = 0, minutes = 0, micros = 0, zone = 0;
        r.ExchangeMarker(1);
        r.ExchangeString(6, &p.name, 128);
        r.ExchangeNumber(7, &id);
        r.ExchangeNumber(20, &minutes);
        r.ExchangeNumber(21, &micros);
        r.ExchangeNumber(44, &zone);
        r.ExchangeNumber(22, &p.value);
        p.id = static_cast<uint16_t>(id);
        p.downloadMinutes = static_cast<uint32_t>(minutes);
        p.downloadMicros = static_cast<uint32_t>(micros);
        p.downloadZone = static_cast<uint16_t>(zone);
        // Articles are pairs of table id and predicate at the end of the record, read until a
        // different tag appears.
        while (r.NextTag() == 5) {
            uint64_t table = 0;
            std::string predicate;
            r.ExchangeNumber(5, &table);
            r.ExchangeString(19, &predicate);
            p.articles.emplace_back(static_cast<uint16_t>(table), predicate);
        }
        if (p.name == "qk_default_pub") {
            // The list stops at 64 entries, as many as the two 32-bit words of publicationMask and
            // the 64-bit mask of cvParsePublicationList have bits; further rows are ignored.
            db->publications[0] = p;
        } else if (db->publications.size() < 64) {
            db->publications.push_back(p);
        }
    }
    for (auto& t : db->userTables) {
        // Every user table starts in publication 0 alone, which also wipes bits from an earlier
        // load.
        t->publicationMask[0] = 1;
        t->publicationMask[1] = 0;
    }
    // Runs from the last position down to 1 and leaves out 0, set above: with three publications i
    // is 2, then 1.
    for (size_t i = db->publications.size(); i-- > 1;) {
        for (const auto& a : db->publications[i].articles) {
            for (auto& t : db->userTables) {
                if (t->objectId == a.first) {
                    // Bits follow the position in the list, not the publication's id: position 35
                    // sets bit 3 of word 1.
                    t->publicationMask[i / 32] |= 1u << (i % 32);
                }
            }
        }
    }
    return true;
}

bool cvDbStorePublication(CVDatabase* db, const CVPublication& p) {
    CVCatalogRecord r;
    r.OpenWrite();
    // The exchange calls take pointers they could write through, so the const publication is
    // copied into locals. Fields go out in the order in which cvDbLoadPublications reads them,
    // with the articles last because that loop runs to the first other tag.
    std::string name = p.name;
    uint64_t id = p.id, minutes = p.downloadMinutes, micros = p.downloadMicros, zone = p.downloadZone, value = p.value;
    r.ExchangeMarker(1);
    r.ExchangeString(6, &name, 128);
    r.ExchangeNumber(7, &id);
    r.ExchangeNumber(20, &minutes);
    r.ExchangeNumber(21, &micros);
    r.ExchangeNumber(44, &zone);
    r.ExchangeNumber(22, &value);
    for (const auto& a : p.articles) {
        uint64_t table = a.first;
        std::string predicate = a.second;
        r.ExchangeNumber(5, &table);
        r.ExchangeString(19, &predicate);
    }
    r.Finish();
    return cvCatalogWriteRow(db, "pub", std::to_string(p.id), r.Bytes());
}

// ---- Lookups ----

uint16_t cvFindTableByName(CVDatabase* db, const char* name, size_t length, uint8_t* scanKind) {
    if (scanKind) {
        *scanKind = 0;
    }
    // name need not be NUL-terminated, so the comparisons use a copy of exactly length characters.
    const std::string wanted(name, length);
    uint8_t kind = 0;
    // A quick filter: the shortest names in kSystemTables, such as "systable", have 8 characters.
    if (length >= 8 && strncasecmp(name, "sys", 3) == 0) {
        for (int i = 0; i < 7; ++i) {
            if (strcasecmp(wanted.c_str(), kSystemTables[i]) == 0) {
                kind = static_cast<uint8_t>(kCVScanSystemFirst + i);
            }
        }
    }
    if (kind != 0) {
        if (scanKind) {
            *scanKind = kind;
        }
        // A system table is read through a read-only copy of its descriptor in a temporary-table slot,
        // made on first use.
        for (int i = 0; i < kCVTempTableSlots; ++i) {
            const CVTableDescriptor* t = db->tempTables[i].get();
            // The flag check keeps an ordinary temporary table of the same name from being taken
            // for the system copy.
            if (t && (t->flags2 & kCVTableReadOnlyCopy) && strcasecmp(t->name.c_str(), wanted.c_str()) == 0) {
                return static_cast<uint16_t>(kCVTempHandleBase + i);
            }
        }
        // Without the hook the name falls through to the ordinary search below; with it, the
        // result is final, even when it is kCVNoTable.
        if (cvDbHooks().systemDescriptor) {
            std::unique_ptr<CVTableDescriptor> copy = cvDbHooks().systemDescriptor(db, kind);
            if (!copy) {
                return kCVNoTable;
            }
            return cvDbAddTempTable(db, std::move(copy));
        }
    }
    // The order decides which table wins when names clash: user tables, then the catalog, then
    // temporary tables.
    for (auto& t : db->userTables) {
        if (strcasecmp(t->name.c_str(), wanted.c_str()) == 0) {
            return t->handle;
        }
    }
    if (db->catalog && strcasecmp(db->catalog->name.c_str(), wanted.c_str()) == 0) {
        return kCVCatalogTableHandle;
    }
    for (int i = 0; i < kCVTempTableSlots; ++i) {
        if (db->tempTables[i] && strcasecmp(db->tempTables[i]->name.c_str(), wanted.c_str()) == 0) {
            return static_cast<uint16_t>(kCVTempHandleBase + i);
        }
    }
    return kCVNoTable;
}

uint16_t cvFindTableByNameChecked(CVDatabase* db, const char* name, size_t length) {
    const uint16_t h = cvFindTableByName(db, name, length, nullptr);
    if (h == kCVNoTable) {
        cvSetErrorCounted(kCVErrUnknownTable, name, static_cast<int>(length));
    }
    return h;
}

uint16_t cvFindTableByCName(CVDatabase* db, const char* name) {
    return cvFindTableByNameChecked(db, name, std::strlen(name));
}

// Returns the index number, or -1 with an error posted, unlike cvTableFindColumn, which posts
// nothing.
int cvFindIndexByName(CVTableDescriptor* t, const char* name) {
    for (const auto& x : t->indexes) {
        if (strcasecmp(x.name.c_str(), name) == 0) {
            return x.number;
        }
    }
    cvSetErrorText(kCVErrUnknownIndex, name);
    return -1;
}

// The result is one-based, so that 0 can mean not found: the first column gives 1, and callers
// subtract 1 before indexing.
int cvTableFindColumn(const CVTableDescriptor* t, const char* name) {
    for (const auto& c : t->columns) {
        if (strcasecmp(c.name.c_str(), name) == 0) {
            return c.number + 1;
        }
    }
    return 0;
}

bool cvCheckTableWritable(CVDatabase* db, CVTableDescriptor* t) {
    // While catalogWrite is set, the check passes for any table, not just the catalog.
    if (db->catalogWrite) {
        return true;
    }
    if (t->handle == kCVCatalogTableHandle || (t->flags2 & 1)) {
        cvSetErrorText(kCVErrNotPermitted, t->name.c_str());
        return false;
    }
    return true;
}

// ---- Identifiers ----

uint16_t cvNewTableId(CVDatabase* db) {
    // Takes the lowest free id, so the id of a dropped table can be given out again. Temporary
    // tables count as users of their ids too.
    for (uint16_t id = kCVFirstTableObjectId;; ++id) {
        bool used = false;
        for (auto& t : db->userTables) {
            used = used || t->objectId == id;
        }
        for (auto& t : db->tempTables) {
            used = used || (t && t->objectId == id);
        }
        if (!used) {
            return id;
        }
    }
}

// Fills gaps: with ids 1, 2 and 4 in use the result is 3. Column ids therefore need not follow
// column positions, which is why stored keys are matched by id.
uint16_t cvNewColumnId(const CVTableDescriptor* t) {
    for (uint16_t id = 1;; ++id) {
        if (std::none_of(t->columns.begin(), t->columns.end(), [&](const auto& c) { return c.id == id; })) {
            return id;
        }
    }
}

// Equals the id that cvCatalogExchangeTable writes for the next index, its number plus one.
uint16_t cvNewIndexId(const CVTableDescriptor* t) {
    return static_cast<uint16_t>(t->IndexCount() + 1);
}

uint16_t cvNewPublicationId(CVDatabase* db) {
    // Starts at 1 because 0 is the id of the default publication.
    for (uint16_t id = 1;; ++id) {
        if (std::none_of(db->publications.begin(), db->publications.end(), [&](const auto& p) { return p.id == id; })) {
            return id;
        }
    }
}

// Turns a list of names into a mask with one bit per position in db->publications. A null, empty
// or blank list means the default publication, mask 1. A bad list gives 0, and report decides
// whether an error is posted too.
uint64_t cvParsePublicationList(CVDatabase* db, const char* text, bool report) {
    std::vector<std::string> names;
    std::string current;
    char quote = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Inside quotes, separators belong to the name and only the same quote character ends it,
        // so "a b",c gives the two names a b and c. An unclosed quote runs to the end of the text.
        if (quote) {
            if (*p == quote) {
                quote = 0;
            } else {
                current += *p;
            }
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (*p == ' ' || *p == ',' || *p == '\t') {
            if (!current.empty()) {
                names.push_back(current);
            }
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) {
        names.push_back(current);
    }
    if (names.empty()) {
        return 1;
    }
    uint64_t mask = 0;
    // "*" has to stand alone; combined with other names it is a syntax error.
    if (names.size() > 1 && std::find(names.begin(), names.end(), "*") != names.end()) {
        if (report) {
            cvSetErrorText(kCVErrParmSyntax, "publications");
        }
        return 0;
    }
    for (const auto& n : names) {
        if (n == "*") {
            // "*" leaves out the default publication at position 0: with three publications the
            // mask is 6.
            for (size_t i = 1; i < db->publications.size(); ++i) {
                mask |= 1ull << i;
            }
            return mask;
        }
        bool found = false;
        for (size_t i = 0; i < db->publications.size(); ++i) {
            if (strcasecmp(db->publications[i].name.c_str(), n.c_str()) == 0) {
                mask |= 1ull << i;
                found = true;
            }
        }
        if (!found) {
            if (report) {
                cvSetErrorText(kCVErrUnknownPublication, n.c_str());
            }
            return 0;
        }
    }
    return mask;
}

// Only prepares the object. Until the caller adds it to db->publications, the next call hands out
// the same id.
CVPublication cvPublicationAssignId(CVDatabase* db, const std::string& name) {
    CVPublication p;
    p.id = cvNewPublicationId(db);
    p.name = name.substr(0, 128);
    return p;
}

// Returns the position in the list, which is also the bit number in the masks, and not the
// publication's id.
int cvFindPublication(CVDatabase* db, const char* name) {
    for (size_t i = 0; i < db->publications.size(); ++i) {
        if (strcasecmp(db->publications[i].name.c_str(), name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Refreshes an open table from its catalog row, changing the descriptor in place so that pointers
// to it held elsewhere remain valid.
bool cvDbReloadTable(CVDatabase* db, uint16_t objectId) {
    std::vector<uint8_t> bytes;
    if (!cvCatalogReadRow(db, "tbl", std::to_string(objectId), &bytes)) {
        // A row that is simply missing posts nothing by itself, so an internal error is posted to
        // give the caller a reason.
        if (!errorSet()) {
            cvSetErrorInt(kCVErrInternal, 5 + 100000);
        }
        return false;
    }
    for (auto& t : db->userTables) {
        if (t->objectId != objectId) {
            continue;
        }
        CVCatalogRecord r;
        r.OpenRead(std::move(bytes));
        std::unique_ptr<CVTableDescriptor> fresh = cvCatalogReadTable(&r);
        if (!fresh) {
            return false;
        }
        // Storage state (map area, roots) stays with the open descriptor.
        t->name = fresh->name;
        t->flags = fresh->flags;
        // Roots are carried over by position, and clearing the unread mark makes the kept root
        // count. An index beyond those already open keeps the mark.
        for (size_t k = 0; k < t->indexes.size() && k < fresh->indexes.size(); ++k) {
            fresh->indexes[k].root = t->indexes[k].root;
            fresh->indexes[k].flags = static_cast<uint16_t>(fresh->indexes[k].flags & ~kCVIndexRootUnread);
        }
        t->columns = std::move(fresh->columns);
        t->indexes = std::move(fresh->indexes);
        for (auto& x : t->indexes) {
            x.tableHandle = t->handle;
        }
        // The fresh indexes name their parents by object id again, so they are converted to
        // handles before the incoming lists are rebuilt from them.
        cvDbResolveForeignKeys(db, t.get());
        cvDbLinkTableReferences(db);
        return cvTableFinishDescriptor(t.get());
    }
    // Reached when the catalog has the row but no open user table has this id; no error is posted
    // here.
    return false;
}
