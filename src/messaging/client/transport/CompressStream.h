// Payload compression of TM messages: a zlib deflate or inflate stream wrapped around another byte source, itself a
// byte source, so compression stays inside the pull-driven streaming of the transport.
#pragma once

#include <zlib.h>

#include <array>

#include "messaging/client/transport/TMReadFunction.h"

enum class CompressMode : I32 {
    deflate = 0,
    inflate = 1,
};

// Type-byte bits 6-5 of a TM message: the payload compression level.
inline constexpr UI32 kTMCompressMask = 0x60;
inline constexpr UI32 kTMCompressLevel3 = 0x20;
inline constexpr UI32 kTMCompressLevel6 = 0x40;  // zlib's default level
inline constexpr UI32 kTMCompressLevel9 = 0x60;

class CompressStream final : public TMReadFunction {
  public:
    static constexpr size_t kInputSize = 2048;  // bytes pulled from the source at a time

    CompressStream(CompressMode mode, TMReadFunctionPtr source);
    ~CompressStream() override;
    CompressStream(const CompressStream&) = delete;
    CompressStream& operator=(const CompressStream&) = delete;

    I32 Read(UI8* buffer, I32 size) override;

  private:
    friend I32 CreateCompressStream(CompressMode, UI32, TMReadFunctionPtr, std::unique_ptr<CompressStream>*);
    I32 step(int flush);

    CompressMode mode_ = CompressMode::deflate;
    TMReadFunctionPtr source_;
    z_stream zs_{};
    bool zlibReady_ = false;
    bool endOfInput_ = false;
    bool streamEnded_ = false;
    std::array<UI8, kInputSize> input_{};
};

// A stream over `source` (may be null: no input at all). Deflate levels by flags: 0 level 0, 0x20 level 3, 0x40 the
// default, 0x60 level 9. 0; -2 when out of memory; -9 when zlib refuses to start.
[[nodiscard]] I32 CreateCompressStream(CompressMode mode, UI32 flags, TMReadFunctionPtr source,
                                       std::unique_ptr<CompressStream>* out);
// Bytes produced (at most size), 0 at the end, negative on failure (-9 zlib, or the source's own failure).
[[nodiscard]] I32 CompressStreamRead(CompressStream* stream, UI8* buffer, I32 size);

// The compression library's state: 0 ready (the process's zlib is usable).
[[nodiscard]] I32 GetCompressStatus();
// Called when a session that readied compression ends. 0.
I32 CompressCleanup();
