#pragma once
// The registry of stream kinds of one engine, and the building of a synchronisation's stream stack from its stream
// type and parameters.
//
// Slots (index = slot number): 1 "tcpip", 2 "http", 3 "sim_fail", 4 "stats", 5 "buffer", 6 "zlib", 7 "vrci",
// 8 "rsa_e2ee", 9 "ecc_e2ee", 10 "rsa_fips_e2ee", 11 "iphone", 12 "winrt". The registry is created with the socket
// (11) and the provider TLS layer (7); the HTTP (2), compression (6) and end-to-end encryption (8) layers are added by
// their feature enables. Threads: built and used under the engine mutex.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream/CVStream.h"
#include "engine/stream/CVVrciProvider.h"

using CVStreamFactory = std::unique_ptr<CVStream> (*)(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                                      const CVStreamAllocator* allocator, void* owner);

enum : int {
    kCVSlotTcpip = 1,
    kCVSlotHttp = 2,
    kCVSlotBuffer = 5,
    kCVSlotZlib = 6,
    kCVSlotVrci = 7,
    kCVSlotRsaE2ee = 8,
    kCVSlotSocket = 11,
    kCVSlotCount = 12,
};

class CVStreamRegistry {
  public:
    static constexpr int kProviderCount = 5;

    // A registry with slots 11 and 7 registered, the provider-TLS flag cleared and the allocator set to the
    // process's malloc, realloc and free.
    CVStreamRegistry();
    ~CVStreamRegistry();

    // Slot 1-12; other slots are ignored.
    void Register(int slot, CVStreamFactory factory);
    CVStreamFactory Factory(int slot) const;
    // True when the slot has a factory; else stream error 227 with the slot's name.
    bool CheckStream(int slot, CVStreamError& error) const;
    static const char* SlotName(int slot);
    static const char* ProviderName(int provider);

    // Loads provider 1-5 from its descriptor when not yet loaded and creates its environment (see CVVrciProvider.h).
    bool LoadProvider(int provider, const CVVrciProviderDescriptor* descriptor, CVStreamError& error);
    // Replaces a provider's environment handle (the registry destroys the old one).
    void SetProviderEnvironment(int provider, void* environment);
    const CVVrciProviderInterfaces* ProviderInterfaces(int provider) const;
    void* ProviderEnvironment(int provider) const;

    // When set, "https" and "tls" put the provider TLS layer above the socket. Nothing in this system sets it.
    bool providerTls = false;
    // Descriptor of provider 1, used when providerTls is set.
    const CVVrciProviderDescriptor* providerDescriptor = nullptr;
    CVStreamAllocator allocator;

  private:
    std::array<CVStreamFactory, kCVSlotCount + 1> factories_{};
    std::array<CVVrciProviderInterfaces, kProviderCount + 1> providers_{};
    std::array<bool, kProviderCount + 1> loaded_{};
    std::array<void*, kProviderCount + 1> environments_{};
};

// The stream stack of one synchronisation.
struct CVSyncStream {
    std::unique_ptr<CVStream> top;
    std::vector<int> slots;  // bottom to top
    int provider = 0;
    const CVStreamAllocator* allocator = nullptr;
};

// Builds and opens the stack for the transport kind ("tcpip", "http", "https" or "tls", case ignored). params is
// usually a view over the synchronisation's parsed stream parameters (CVStreamParams(list)), with the database's
// credentials beside it in params.credentials. Adds the defaults it derives ("_default_port", "_using_https",
// "_default_proxy_port") to params. Returns the stack, or nullptr with the stream error set; nothing is left
// half-built. The caller then calls Connect on stack->top and, at the end, Disconnect and cvSyncStreamClose.
std::unique_ptr<CVSyncStream> cvSyncStreamOpen(CVStreamRegistry* registry, const char* streamType, CVStreamError* error,
                                               CVStreamParams& params, const CVStreamAllocator* allocator,
                                               void* owner = nullptr);
// Any thread: makes the stack's current and later network waits fail with stream error 218 (cancelled). The stack
// must stay alive during the call (the synchronising thread is the one that closes it).
void cvSyncStreamCancel(CVSyncStream* stream);
// Closes and releases the stack. Returns 1.
int cvSyncStreamClose(CVStreamRegistry* registry, std::unique_ptr<CVSyncStream> stream);

// Feature enables: register the HTTP, compression and end-to-end encryption layers.
void cvEnableHttpStream(CVStreamRegistry* registry);
void cvEnableZlibStream(CVStreamRegistry* registry);
void cvEnableRsaE2eeStream(CVStreamRegistry* registry);

// Factories of the layers (each in its own file).
std::unique_ptr<CVStream> cvNewSocketStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                            const CVStreamAllocator* allocator, void* owner);
std::unique_ptr<CVStream> cvNewHttpStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                          const CVStreamAllocator* allocator, void* owner);
std::unique_ptr<CVStream> cvNewZlibStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                          const CVStreamAllocator* allocator, void* owner);
std::unique_ptr<CVStream> cvNewRsaE2eeStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                             const CVStreamAllocator* allocator, void* owner);
std::unique_ptr<CVStream> cvNewVrciStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                          const CVStreamAllocator* allocator, void* owner);
