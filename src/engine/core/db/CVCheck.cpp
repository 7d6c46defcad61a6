#include "engine/core/db/CVCheck.h"

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowCache.h"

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
        p.flushToStorage = false;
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
                for (uint16_t h = cvFirstTableHandle(db.get()); h != kCVNoTable && cvCurrentSqlCode() >= 0;
                     h = cvNextTableHandle(db.get(), h)) {
                    cvValidateIndexes(cvLookupTable(db.get(), h), true);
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
