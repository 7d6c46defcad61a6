#include "engine/core/db/CVCheck.h"

#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/storage/CVLongValue.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVRowImage.h"

namespace {

// Follows the chain of every long value of the row: a chain that loops, breaks or holds another length
// than the row records would fail the first query that reads it.
int checkRowLongValues(CVRowVisit* visit) {
    CVTableDescriptor* t = visit->table;
    uint8_t refs[8 * kCVMaxLongColumns];
    unsigned n = 0;
    {
        CVSlotList list;
        if (!list.OpenPage(t->rows->store, t, visit->recordAddress)) {
            return cvCurrentSqlCode() < 0 ? 2 : 0;
        }
        while (const uint8_t* entry = list.Next()) {
            if (n == kCVMaxLongColumns) {
                cvReportStorageError(kCVStorageRecordDamaged);
                return 2;
            }
            std::memcpy(refs + 8 * n++, entry, 8);
        }
    }
    auto* records = static_cast<CVLongValueRecords*>(visit->data);
    for (unsigned i = 0; i < n; ++i) {
        if (!cvLongValueCheck(t->rows->store, refs + 8 * i, records)) {
            return 2;
        }
    }
    return 0;
}

// The table's indexes against its rows, then its long values. True when sound.
bool checkTable(CVTableDescriptor* t) {
    if (!t || !cvValidateIndexes(t, true)) {
        return false;
    }
    CVLongValueRecords records;
    return t->longColumns == 0 || cvForEachTableRow(t, checkRowLongValues, &records, 0) != 2;
}

}  // namespace

int32_t cvCheckDatabase(CVContext* ctx, const char* connectionParameters) {
    cvEngineEnter(ctx);
    CVCurrent saved = cvCurrent();
    CVOpenInfo info;
    if (cvOpenInfoParseConnection(&info, connectionParameters)) {
        auto db = std::make_unique<CVDatabase>();
        cvCurrent().database = db.get();
        cvCurrent().transactionSlot = kCVNoTransactionSlot;
        CVStoreParams p;
        p.path = info.path;
        p.key = info.dbKey;
        p.database = db.get();
        p.readOnly = true;  // the file's bytes stay as they are, even one a crash left for its next open to repair
        uint8_t state = 0;
        db->store = cvStoreOpen(p, &state);
        if (db->store) {
            if (cvGet32(cvStoreHeader(db->store.get()) + kCVHdrFlags) & kCVDbFlagMultiStep) {
                cvSetErrorText(kCVErrHeaderDamaged, info.path.c_str());
            }
            db->rows.Attach(db->store.get(), db.get());
            cvDbInstallRowRules(db.get());
            db->catalogMapRecord = cvRootSlotGet(db.get(), 2);
            db->catalogIndexRecord = cvRootSlotGet(db.get(), 3);
            if (cvCurrentSqlCode() >= 0 && cvStoreCheckPages(db->store.get()) && cvDbLoadSchema(db.get(), false)) {
                // The key prefixes are checked as the file's own collation built them.
                cvDbBindCollation(db.get());
                for (uint16_t h = cvFirstTableHandle(db.get()); h != kCVNoTable && cvCurrentSqlCode() >= 0;
                     h = cvNextTableHandle(db.get(), h)) {
                    checkTable(cvLookupTable(db.get(), h));
                }
            }
            cvDbFreeSchema(db.get());
            db->rows.rowCache.reset();
            // Opened for reading only: nothing was changed, so the close writes nothing.
            cvStoreClose(std::move(db->store), false);
        }
        cvCurrent().database = saved.database;
        cvCurrent().transactionSlot = saved.transactionSlot;
    }
    const int32_t code = ctx->sqlcode;
    cvEngineLeave();
    return code;
}
