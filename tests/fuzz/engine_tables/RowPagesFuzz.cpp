// Decodes bytes as they could come back from a damaged file: row images of two table layouts, and the
// contents of an index leaf and a row directory leaf. Every outcome must be a result or an error, never a
// read out of bounds. The first byte selects what the rest is.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowCache.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVRowImage.h"
#include "engine/core/values/CVValueTypes.h"
#include "support/fuzz_driver/FuzzScratch.h"

namespace {

struct World {
    CVContext ctx;
    CVDbState db;
    std::unique_ptr<CVStore> store;
    CVRowStore rows;
    CVTableDescriptor plain, longs, indexed;
    uint32_t leaf = kCVNoPage;
    uint32_t dirLeaf = kCVNoPage;
};

void addColumn(CVTableDescriptor& t, uint8_t type, uint16_t size, bool nullable) {
    CVColumnDescriptor c;
    c.type = static_cast<uint8_t>(type | (nullable ? kCVColNullable : 0));
    c.size = size;
    c.name = "c";
    t.columns.push_back(c);
}

World* world() {
    static World* w = [] {
        auto* w = new World;
        w->ctx.Init();
        w->ctx.SetConnectionSlot(kCVNoConnectionSlot);
        if (cvEngineInitMutex(&w->ctx)) cvEngineMutexUnlock();
        cvEngineEnter(&w->ctx);
        cvCurrent().database = &w->db;
        const std::filesystem::path dir = testsupport::fuzzScratchFolder();
        const std::string path = (dir / ("tables-fuzz-" + std::to_string(getpid()) + ".db")).string();
        std::filesystem::remove(path);
        CVStoreParams p;
        p.path = path;
        p.create = true;
        p.pageSize = 1024;
        p.database = &w->db;
        p.flushToStorage = false;
        uint8_t state = 0;
        w->store = cvStoreOpen(p, &state);
        if (!w->store || !cvStoreFinishCreation(w->store.get()))
            std::abort();  // the scratch database of every input could not be made
        w->rows.Attach(w->store.get(), &w->db);
        w->rows.rowCache->SetEnabled(false);
        const uint8_t types[] = {kCVSmallint,       kCVInteger, kCVNumeric,     kCVFloat,           kCVDouble,
                                 kCVDate,           kCVVarchar, kCVBinary,      kCVTimestampType,   kCVTime,
                                 kCVGeometry,       kCVTinyint, kCVBigint,      kCVUnsignedInt,     kCVUnsignedSmallint,
                                 kCVUnsignedBigint, kCVBit,     kCVTimestampTz, kCVUniqueIdentifier};
        bool nullable = false;
        for (uint8_t type : types) {
            addColumn(w->plain, type, type == kCVNumeric ? cvNumericSize(12, 2) : 40, nullable);
            nullable = !nullable;
        }
        addColumn(w->longs, kCVInteger, 0, false);
        addColumn(w->longs, kCVLongVarchar, 0, true);
        addColumn(w->longs, kCVVarchar, 8, true);
        addColumn(w->longs, kCVLongBinary, 0, false);
        addColumn(w->indexed, kCVInteger, 0, false);
        addColumn(w->indexed, kCVVarchar, 16, true);
        CVIndexDescriptor x;
        x.keys = {0, 1};
        x.hashSize = 4;
        x.name = "ix";
        w->indexed.indexes.push_back(x);
        for (CVTableDescriptor* t : {&w->plain, &w->longs, &w->indexed}) {
            cvRowDirInitHeader(t->DirHeader());
            cvTableFinishDescriptor(t);
            w->rows.AddTable(t);
        }
        // A few rows and index entries whose pages the inputs overwrite.
        CVRowBuffer row(&w->indexed);
        for (int i = 0; i < 20; ++i) {
            std::memcpy(row.ColumnData(0), &i, 4);
            row.SetNull(1, true);
            const uint32_t id = cvRowDirInsert(&w->indexed, row.StoreImage(), 15, 0);
            cvIndexInsert(&w->indexed, 0, id, row);
        }
        w->leaf = w->indexed.indexes[0].root;
        w->dirLeaf = cvGet32(w->indexed.DirHeader() + kCVDirLastLeaf);
        return w;
    }();
    return w;
}

void overwritePage(World* w, uint32_t page, const uint8_t* data, size_t size, std::vector<uint8_t>* saved) {
    CVPageHandle h;
    uint8_t* p = cvPageGetForWrite(w->store.get(), page, &h);
    if (!p) {
        return;
    }
    if (saved) {
        saved->assign(p, p + w->store->pageSize);
    }
    // The page header stays (type and number are checked by the page cache); the body is the input.
    const size_t room = w->store->pageSize - 16;
    std::memset(p + 16, 0, room);
    if (size > 0) {
        std::memcpy(p + 16, data, size < room ? size : room);
    }
    cvPagePut(w->store.get(), &h);
}

void restorePage(World* w, uint32_t page, const std::vector<uint8_t>& saved) {
    CVPageHandle h;
    uint8_t* p = cvPageGetForWrite(w->store.get(), page, &h);
    if (p && saved.size() == w->store->pageSize) {
        std::memcpy(p, saved.data(), saved.size());
    }
    cvPagePut(w->store.get(), &h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* w = world();
    w->db = CVDbState{};
    w->ctx.ClearError();
    cvCurrent().errorPosted = 0;
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0] % 4;
    ++data;
    --size;
    std::vector<uint8_t> image(data, data + size);  // exact size, so any overread is caught
    switch (mode) {
        case 0:
        case 1: {
            CVTableDescriptor* t = mode == 0 ? &w->plain : &w->longs;
            CVRowBuffer row(t);
            size_t consumed = 0;
            if (row.Decode(image.data(), &consumed, image.size(), kCVAllColumns)) {
                std::vector<uint8_t> again(row.Encode(nullptr));
                row.Encode(again.data());
            }
            CVSlotList list;
            if (list.AttachRow(image.data(), image.size())) {
                while (list.Next()) {
                }
            }
            break;
        }
        case 2: {
            std::vector<uint8_t> saved;
            overwritePage(w, w->leaf, image.data(), image.size(), &saved);
            CVIndexScan scan;
            scan.Init(&w->indexed, 0);
            scan.Start(CVIndexScan::kForward);
            for (int i = 0; i < 64 && scan.Step(CVIndexScan::kForward, nullptr, 0); ++i) {
            }
            scan.Start(CVIndexScan::kBackward);
            for (int i = 0; i < 64 && scan.Step(CVIndexScan::kBackward, nullptr, 0); ++i) {
            }
            w->db = CVDbState{};
            cvValidateIndexes(&w->indexed, true);
            w->db = CVDbState{};
            restorePage(w, w->leaf, saved);
            break;
        }
        default: {
            std::vector<uint8_t> saved;
            overwritePage(w, w->dirLeaf, image.data(), image.size(), &saved);
            for (uint32_t id = 1; id <= 25; ++id) {
                cvRowDirGet(&w->indexed, id, nullptr, nullptr);
            }
            w->db = CVDbState{};
            CVRowDirCursor c;
            uint32_t id, address;
            uint16_t state;
            if (cvRowDirOpen(&w->indexed, &c, false)) {
                for (int i = 0; i < 2000 && cvRowDirNext(&c, &id, &address, &state); ++i) {
                }
                cvRowDirRelease(&c);
            }
            w->db = CVDbState{};
            restorePage(w, w->dirLeaf, saved);
            break;
        }
    }
    w->db = CVDbState{};
    return 0;
}
