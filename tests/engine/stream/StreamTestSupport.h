#pragma once
// A bottom layer over memory for layer tests and fuzz targets: reads come from a queue of input bytes (0 once it is
// empty), writes and end-requests are recorded.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream/CVStream.h"

class MemoryStream : public CVStream {
  public:
    MemoryStream(CVStreamError* error, const CVStreamAllocator* allocator)
        : CVStream(nullptr, error, allocator, nullptr) {}

    ptrdiff_t Write(const void* data, size_t n) override {
        if (Failed())
            return -1;
        const auto* p = static_cast<const uint8_t*>(data);
        written.insert(written.end(), p, p + n);
        return static_cast<ptrdiff_t>(n);
    }
    ptrdiff_t Read(void* buffer, size_t n) override {
        if (Failed())
            return -1;
        size_t take = std::min({n, input.size() - readAt, maxRead});
        std::copy_n(input.begin() + static_cast<ptrdiff_t>(readAt), take, static_cast<uint8_t*>(buffer));
        readAt += take;
        return static_cast<ptrdiff_t>(take);
    }
    bool EndRequest(int flag) override {
        endRequests.push_back({written.size(), flag});
        return !Failed();
    }
    void Feed(const std::vector<uint8_t>& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

    std::vector<uint8_t> written;
    std::vector<uint8_t> input;
    size_t readAt = 0;
    size_t maxRead = static_cast<size_t>(-1);
    std::vector<std::pair<size_t, int>> endRequests;
};

// A stack of one layer (made by factory) over a MemoryStream.
template <typename Factory>
std::unique_ptr<CVStream> overMemory(Factory factory, CVStreamError* error, const CVStreamAllocator* allocator,
                                     MemoryStream** memory) {
    auto bottom = std::make_unique<MemoryStream>(error, allocator);
    *memory = bottom.get();
    return factory(std::move(bottom), error, allocator, nullptr);
}
