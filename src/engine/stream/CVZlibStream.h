#pragma once
// The compression layer (type "zlib", slot 6): one deflate stream for what the client sends and one inflate stream
// for what the server answers, each for the whole synchronisation. Every EndRequest makes a full flush so that the
// server can decompress everything sent so far.
//
// Before the first data the layer writes a 19-byte negotiation record (fragment of 17 bytes: record id 100, flags 3,
// type 26, upload compression and window bits, download compression and window bits) and, before the first read,
// reads the server's answer (type 2 accepted, type 1 refused: stream error 228 with its reason).
//
// Parameters: "zlib_upload_window_size" and "zlib_download_window_size": window bits 9-15, or 0 for no compression in
// that direction (default 12); other values are stream error 233 with the parameter's name.

#include <zlib.h>

#include <vector>

#include "engine/stream/CVStream.h"

class CVZlibStream : public CVStream {
  public:
    static constexpr size_t kNegotiationSize = 19;

    CVZlibStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                 void* owner);
    ~CVZlibStream() override;

    bool Open(CVStreamParams& params) override;
    void Close() override;
    ptrdiff_t Write(const void* data, size_t n) override;
    ptrdiff_t Read(void* buffer, size_t n) override;
    bool EndRequest(int flag) override;

    // The negotiation record for the given window bits (0 = uncompressed).
    static std::vector<uint8_t> NegotiationRecord(int uploadBits, int downloadBits);

  private:
    bool SendNegotiation();
    bool ReadAnswer();
    bool Deflate(int flush);

    int uploadBits_ = 12;
    int downloadBits_ = 12;
    z_stream deflate_{};
    z_stream inflate_{};
    bool deflateReady_ = false;
    bool inflateReady_ = false;
    bool inflateEnded_ = false;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> in_;
    bool negotiationSent_ = false;
    bool answerRead_ = false;
    bool inside_ = false;
};
