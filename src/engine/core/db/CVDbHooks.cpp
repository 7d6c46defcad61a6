/*
 * Holds the one process-wide hook table and forwards table drops to it.
 */
#include "engine/core/db/CVDbHooks.h"

CVDbHooks& cvDbHooks() {
    static CVDbHooks hooks;
    return hooks;
}

void cvDbTableDropped(CVDatabase* db, uint16_t tableHandle) {
    if (auto fn = cvDbHooks().tableDropped) {
        fn(db, tableHandle);
    }
}
