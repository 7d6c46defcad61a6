// Row layout of a table and the row store's block pool.
#include <algorithm>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVRowImage.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValueTypes.h"

bool cvTableFinishDescriptor(CVTableDescriptor* t) {
    const uint16_t n = t->ColumnCount();
    for (auto& c : t->columns) {
        c.type &= static_cast<uint8_t>(~(kCVColOtherKey | kCVColPrimaryKey));
    }
    for (auto& x : t->indexes) {
        const uint8_t mark = x.number == 0 ? kCVColPrimaryKey : kCVColOtherKey;
        for (size_t k = 0; k < x.KeyCount(); ++k) {
            if (x.KeyColumn(k) < n) {
                t->columns[x.KeyColumn(k)].type |= mark;
            }
        }
    }
    // Storage order: primary-key columns, then other key columns, then the rest, each in column order.
    uint16_t position = 0;
    for (int group = 0; group < 3; ++group) {
        for (uint16_t i = 0; i < n; ++i) {
            auto& c = t->columns[i];
            const int g = (c.type & kCVColPrimaryKey) ? 0 : (c.type & kCVColOtherKey) ? 1 : 2;
            if (g == group) {
                c.storagePosition = position;
                t->columns[position].columnAtStorage = i;
                ++position;
            }
        }
    }
    uint32_t bits = 0;
    t->longColumns = 0;
    t->geometryColumns = 0;
    for (uint16_t i = 0; i < n; ++i) {
        auto& c = t->columns[i];
        c.type &= static_cast<uint8_t>(~(kCVColOtherKey | kCVColPrimaryKey));
        c.number = i;
        bits += c.Nullable() ? 1 : 0;
        bits += cvTypeHasImageBit(c.DataType()) ? 1 : 0;
        if (c.DataType() == kCVLongVarchar || c.DataType() == kCVLongBinary) {
            ++t->longColumns;
        }
        if (c.DataType() == kCVGeometry) {
            ++t->geometryColumns;
        }
    }
    t->bitVectorBytes = static_cast<uint16_t>((bits + 7) / 8);
    t->nullBytes = static_cast<uint16_t>((n + 8) / 8);
    uint32_t offset = 4 + t->nullBytes;
    size_t maxAlign = 2;
    for (uint16_t p = 0; p < n; ++p) {
        auto& c = t->columns[t->columns[p].columnAtStorage];
        const size_t align = std::min<size_t>(cvTypeAlignment(c.DataType()), 8);
        maxAlign = std::max(maxAlign, align);
        offset = static_cast<uint32_t>((offset + align - 1) / align * align);
        c.valueOffset = static_cast<uint16_t>(std::min<uint32_t>(offset, 0xFFFF));
        offset += static_cast<uint32_t>(cvTypeStorageSize(c.DataType(), c.size));
    }
    offset = static_cast<uint32_t>((offset + maxAlign - 1) / maxAlign * maxAlign);
    t->storageSlots.resize(n);
    for (uint16_t p = 0; p < n; ++p) {
        const CVColumnDescriptor& c = t->AtStorage(p);
        t->storageSlots[p] = CVStorageSlot{c.valueOffset, c.size, c.number, static_cast<uint8_t>(c.DataType()),
                                           c.Nullable()};
    }
    t->keyDecodeCount = 0;
    for (auto& x : t->indexes) {
        uint16_t count = 0;
        for (size_t k = 0; k < x.KeyCount(); ++k) {
            if (x.KeyColumn(k) < n) {
                count =
                    std::max<uint16_t>(count, static_cast<uint16_t>(t->columns[x.KeyColumn(k)].storagePosition + 1));
            }
        }
        x.keyDecodeCount = count;
        t->keyDecodeCount = std::max(t->keyDecodeCount, count);
    }
    if (offset >= 65536) {
        t->rowBlockSize = kCVMaxRowBlock;
        cvSetErrorText(kCVErrRowTooLarge, t->name.c_str());
        return false;
    }
    t->rowBlockSize = static_cast<uint16_t>(offset);
    if (t->longColumns > kCVMaxLongColumns) {
        // The slot list counts its entries in one byte: such a table could not store a full row.
        cvSetErrorText(kCVErrRowTooLarge, t->name.c_str());
        return false;
    }
    return true;
}

bool cvRowVisibleDefault(uint16_t rowFlags, uint8_t ownerState) {
    const uint8_t slot = cvCurrent().transactionSlot;
    if (slot == kCVNoTransactionSlot) {
        return true;
    }
    if (ownerState == kCVNoTransactionSlot || ownerState == slot) {
        return (rowFlags & 0x0C) == 0;
    }
    return (rowFlags & 0x03) != 1;
}

CVRowStore::CVRowStore() = default;
CVRowStore::~CVRowStore() = default;

void CVRowStore::Attach(CVStore* openStore, CVDbState* db) {
    store = openStore;
    database = db;
    cvRowDirGeometry(openStore->pageSize, &dirEntriesPerLeaf, &dirPagesPerInterior);
    freeBlocks.clear();
    blocks.clear();
    rowCache = std::make_unique<CVRowCache>();
    rowCache->Init(this);
}

uint16_t CVRowStore::AddTable(CVTableDescriptor* table) {
    table->handle = static_cast<uint16_t>(tables.size());
    table->rows = this;
    for (auto& x : table->indexes) {
        x.tableHandle = table->handle;
    }
    tables.push_back(table);
    if (table->rowBlockSize > maxRowBlock) {
        // Blocks made for the smaller size cannot serve this table.
        maxRowBlock = table->rowBlockSize;
        freeBlocks.clear();
    }
    return table->handle;
}

uint8_t* CVRowStore::TakeBlock(size_t used) {
    const size_t size = std::max<size_t>(maxRowBlock, 8);
    size_t cleared = size;
    uint8_t* block = nullptr;
    if (!freeBlocks.empty()) {
        block = freeBlocks.back();
        freeBlocks.pop_back();
        // Only the bytes the table's rows use are cleared: most tables are far narrower than the widest,
        // and a lookup takes a block for each table it opens. The rest keeps zeros or bytes of an earlier
        // row, which no reader of this table's rows looks at.
        cleared = std::clamp<size_t>(used, 4, size);
    } else {
        // An 8-byte prefix remembers the block's size, so that blocks made before a larger table arrived
        // are not handed out again.
        auto* raw = static_cast<uint8_t*>(cvAllocChecked(size + 8, 0));
        if (!raw) {
            return nullptr;
        }
        blocks.emplace_back(raw);
        cvPut32(raw, static_cast<uint32_t>(size));
        block = raw + 8;
    }
    std::memset(block, 0, cleared);
    cvPut16(block, kCVNoTransactionSlot);
    return block;
}

void CVRowStore::GiveBlock(uint8_t* block) {
    if (block && cvGet32(block - 8) == std::max<size_t>(maxRowBlock, 8)) {
        freeBlocks.push_back(block);
    }
}

void CVRowStore::BlockFree::operator()(uint8_t* p) const {
    cvFree(p, 0);
}
