// What the server sends the compression layer: its answer to the negotiation, then a deflate stream.
#include <cstddef>
#include <cstdint>

#include "engine/stream/CVStreamRegistry.h"
#include "engine/stream/StreamTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    auto bottom = std::make_unique<MemoryStream>(&error, &allocator);
    MemoryStream* memory = bottom.get();
    // Most inputs get a valid answer in front so that the inflater itself is reached.
    if (size > 0 && (data[0] & 1) == 0)
        memory->Feed({5, 0, 100, 0, 3, 2, 0});
    memory->Feed(std::vector<uint8_t>(data, data + size));
    auto zlib = cvNewZlibStream(std::move(bottom), &error, &allocator, nullptr);
    CVStreamParams params;
    if (!zlib->Open(params))
        return 0;
    uint8_t buffer[1024];
    for (int i = 0; i < 4096 && zlib->Read(buffer, sizeof(buffer)) > 0; ++i) {
    }
    zlib->Close();
    return 0;
}
