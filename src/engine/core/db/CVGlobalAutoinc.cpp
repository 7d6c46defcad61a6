// The database's global id: persisted for the row layer's global-autoincrement counters, read per connection.
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/tables/CVAutoincrement.h"

bool cvDbStoreGlobalDatabaseId(CVRowStore* rows, uint32_t id) {
    auto* db = static_cast<CVDatabase*>(rows->database);
    if (!db || db != cvCurrentDatabase()) {
        // The property store works on the current database only.
        cvSetError(kCVErrInternal);
        return false;
    }
    if (!cvPropertySetInt(kCVPropGlobalDatabaseId, kCVCategoryOpt, id) || cvCurrentSqlCode() < 0) {
        return false;
    }
    db->globalDatabaseId = id;
    return true;
}

bool cvDbSetGlobalDatabaseId(CVDatabase* db, uint32_t id) {
    if (id == db->globalDatabaseId && id == db->rows.globalDatabaseId) {
        return true;
    }
    db->rows.storeGlobalId = cvDbStoreGlobalDatabaseId;
    // Keeps the row layer's copy and the object's in step even when a caller changed one of them alone.
    db->rows.globalDatabaseId = db->globalDatabaseId;
    if (!cvSetGlobalDatabaseId(&db->rows, id)) {
        return false;
    }
    db->globalDatabaseId = id;
    return true;
}

uint32_t cvGetGlobalDatabaseId(CVContext* ctx) {
    uint32_t id = kCVNoGlobalDatabaseId;
    cvOnConnection(ctx, [&] {
        if (CVDatabase* db = cvCurrentDatabase()) {
            id = db->globalDatabaseId;
        }
    });
    return id;
}
