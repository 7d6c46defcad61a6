// The record reader on arbitrary server bytes: every record is read to its end, lengths never underflow and nothing
// is read beyond the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/sync/CVSyncProtocolStream.h"

namespace {

class InputStream : public CVStream {
  public:
    InputStream(const uint8_t* data, size_t size, CVStreamError* error)
        : CVStream(nullptr, error, &allocator_, nullptr), data_(data), size_(size) {}
    ptrdiff_t Read(void* buffer, size_t n) override {
        const size_t k = n < size_ - at_ ? n : size_ - at_;
        if (k == 0)
            return 0;
        std::memcpy(buffer, data_ + at_, k);
        at_ += k;
        return static_cast<ptrdiff_t>(k);
    }
    ptrdiff_t Write(const void*, size_t n) override { return static_cast<ptrdiff_t>(n); }
    bool EndRequest(int) override { return true; }

  private:
    CVStreamAllocator allocator_{};
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVStreamAllocator allocator{};
    CVStreamError error;
    error.Init(&allocator);
    InputStream input(data, size, &error);
    CVSyncProtocolStream reader;
    if (!reader.Open(&input, &error, 4096))
        return 0;
    uint8_t buffer[300];
    for (int records = 0; records < 1000 && reader.NextRecord(); ++records) {
        uint16_t v16 = 0;
        uint32_t v32 = 0;
        if (reader.RecordType() % 3 == 0)
            reader.ReadU16(&v16);
        else if (reader.RecordType() % 3 == 1)
            reader.ReadU32(&v32);
        if (reader.ReadData(buffer, sizeof buffer) < 0)
            break;
    }
    return 0;
}
