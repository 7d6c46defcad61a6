#pragma once
// The provider TLS layer (type "vrci", slot 7): TLS through a pluggable crypto provider (CVVrciProvider.h) instead
// of the socket's own TLS. The stack puts it above the socket for "https" and "tls" only when the registry's
// provider-TLS flag is set, which nothing in this system does; it is here so that a provider can be added.
//
// The provider's environment and interface tables arrive through SetOption 5 to 8 before Open. Every provider
// failure becomes the stream error carried by the provider's error record.

#include <vector>

#include "engine/stream/CVStream.h"
#include "engine/stream/CVVrciProvider.h"

class CVVrciStream : public CVStream {
  public:
    CVVrciStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                 void* owner);
    ~CVVrciStream() override;

    bool Open(CVStreamParams& params) override;
    void Close() override;
    bool Connect() override;
    bool Disconnect() override;
    ptrdiff_t Write(const void* data, size_t n) override;
    ptrdiff_t Read(void* buffer, size_t n) override;
    bool EndRequest(int flag) override;
    bool SetOption(int layer, int option, int64_t value, const void* extra) override;

  private:
    static int LowerRead(void* context, void* buffer, size_t n, size_t* count);
    static int LowerWrite(void* context, const void* data, size_t n, size_t* count);
    bool Report(void (*getError)(void*, CVVrciError*), void* handle);

    bool tlsOn_ = true;
    void* environment_ = nullptr;
    const CVVrciStreamIface* streamIface_ = nullptr;
    const CVVrciConnIface* connIface_ = nullptr;
    const CVVrciErrorIface* errorIface_ = nullptr;
    void* stream_ = nullptr;
    void* connection_ = nullptr;
    std::vector<CVVrciOption> options_;
    CVVrciCallbacks callbacks_{};
    CVVrciError providerError_;
};
