// The download reader on arbitrary server bytes, taken as the payload of one download record: the header, then the
// operations of three tables (every column type; long columns; a two-column primary key) with their row images.
// Every image either decodes soundly or ends in a protocol error; nothing is read beyond the input and the row
// buffer never grows past the client's maximum, whatever sizes the input announces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sync/CVSyncDownloadReader.h"

namespace {

class InputStream : public CVStream {
  public:
    InputStream(const std::vector<uint8_t>& data, CVStreamError* error)
        : CVStream(nullptr, error, &allocator_, nullptr), data_(data) {}
    ptrdiff_t Read(void* buffer, size_t n) override {
        const size_t k = n < data_.size() - at_ ? n : data_.size() - at_;
        if (k == 0)
            return 0;
        std::memcpy(buffer, data_.data() + at_, k);
        at_ += k;
        return static_cast<ptrdiff_t>(k);
    }
    ptrdiff_t Write(const void*, size_t n) override { return static_cast<ptrdiff_t>(n); }
    bool EndRequest(int) override { return true; }

  private:
    CVStreamAllocator allocator_{};
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
};

class CountingSink : public CVSyncDownloadSink {
  public:
    bool BeginTable(size_t) override { return true; }
    void BeforeOperation(size_t) override {}
    bool Upsert(size_t, CVSyncDownloadRow& r) override {
        // A decoded row must encode again without trouble.
        std::vector<uint8_t> again(r.row->Encode(nullptr));
        r.row->Encode(again.data());
        return true;
    }
    bool Remove(size_t, CVSyncDownloadRow&) override { return true; }
    bool Truncate(size_t) override { return true; }
    bool AfterRow() override { return ++rows_ < 100000; }

  private:
    size_t rows_ = 0;
};

void addColumn(CVTableDescriptor& t, uint8_t type, uint16_t size, bool nullable) {
    CVColumnDescriptor c;
    c.type = static_cast<uint8_t>(type | (nullable ? kCVColNullable : 0));
    c.size = size;
    c.name = "c";
    t.columns.push_back(c);
}

struct World {
    CVContext ctx;
    CVDbState db;
    CVRowStore rows;
    CVTableDescriptor plain, longs, keyed;
    std::vector<CVTableDescriptor*> order;
};

World* world() {
    static World* w = [] {
        auto* w = new World;
        w->ctx.Init();
        w->ctx.SetConnectionSlot(kCVNoConnectionSlot);
        if (cvEngineInitMutex(&w->ctx)) cvEngineMutexUnlock();
        cvEngineEnter(&w->ctx);
        cvCurrent().database = &w->db;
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
        addColumn(w->keyed, kCVInteger, 0, false);
        addColumn(w->keyed, kCVVarchar, 16, false);
        addColumn(w->keyed, kCVBigint, 0, true);
        CVIndexDescriptor pk;
        pk.keys = {0, 1};
        pk.hashSize = 4;
        pk.name = "pk";
        w->keyed.indexes.push_back(pk);
        for (CVTableDescriptor* t : {&w->plain, &w->longs, &w->keyed}) {
            cvRowDirInitHeader(t->DirHeader());
            cvTableFinishDescriptor(t);
            w->rows.AddTable(t);
            w->order.push_back(t);
        }
        return w;
    }();
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World* w = world();
    w->ctx.ClearError();
    cvCurrent().errorPosted = 0;
    if (size > 60000)
        return 0;
    // One record of type 21, id 1, in one fragment.
    std::vector<uint8_t> wire(7 + size);
    const uint16_t length = static_cast<uint16_t>(5 + size);
    wire[0] = static_cast<uint8_t>(length);
    wire[1] = static_cast<uint8_t>(length >> 8);
    wire[2] = 1;
    wire[3] = 0;
    wire[4] = 3;
    wire[5] = 21;
    wire[6] = 0;
    if (size)
        std::memcpy(wire.data() + 7, data, size);
    CVStreamAllocator allocator{};
    CVStreamError error;
    error.Init(&allocator);
    InputStream input(wire, &error);
    CVSyncProtocolStream records;
    if (!records.Open(&input, &error, 4096) || !records.NextRecord())
        return 0;
    CVSyncDownloadReader reader(records, w->order);
    CVSyncDownloadHeader header;
    CountingSink sink;
    if (reader.ReadHeader(&header))
        reader.ReadTables(sink, 0);
    if (reader.RowLimit() > kCVMaxDownloadRow)
        __builtin_trap();
    return 0;
}
