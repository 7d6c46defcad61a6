// The database's pool of row blocks.
#include <algorithm>
#include <cstring>

#include "engine/core/CVMemory.h"
#include "engine/core/db/CVDatabase.h"

void CVDatabase::RowBlockFree::operator()(uint8_t* p) const {
    cvFree(p, 0);
}

bool cvDbEnsureRowBuffers(CVDatabase* db) {
    const uint16_t wanted = std::max<uint16_t>(db->rows.maxRowBlock, 8);
    if (db->rowBlocks[0] && wanted <= db->rowBlockSize) {
        return true;
    }
    for (int i = 0; i < 5; ++i) {
        if (db->rowBlockInUse[i]) {
            db->retiredBlocks.push_back(std::move(db->rowBlocks[i]));
        }
        db->rowBlocks[i].reset(static_cast<uint8_t*>(cvAllocChecked(wanted, kCVAllocZero)));
        db->rowBlockInUse[i] = false;
        if (!db->rowBlocks[i]) {
            return false;
        }
    }
    db->rowBlockSize = wanted;
    return true;
}

uint8_t* cvDbTakeRowBuffer(CVDatabase* db) {
    for (int i = 0; i < 5; ++i) {
        if (db->rowBlocks[i] && !db->rowBlockInUse[i]) {
            db->rowBlockInUse[i] = true;
            std::memset(db->rowBlocks[i].get(), 0, db->rowBlockSize);
            return db->rowBlocks[i].get();
        }
    }
    return nullptr;
}

void cvDbReturnRowBuffer(CVDatabase* db, uint8_t* block) {
    for (int i = 0; i < 5; ++i) {
        if (db->rowBlocks[i].get() == block) {
            db->rowBlockInUse[i] = false;
            return;
        }
    }
    auto& retired = db->retiredBlocks;
    retired.erase(std::remove_if(retired.begin(), retired.end(), [&](const auto& b) { return b.get() == block; }),
                  retired.end());
}
