/*
 * Turns a stream type and its parameters into an opened stack of layers. The registry maps slot
 * numbers to layer factories and caches, per TLS provider, the interface tables and one
 * environment that the stacks share. cvSyncStreamOpen picks the slots, checks that each has a
 * factory, builds the layers from the socket upwards, hands over the TLS options and then opens
 * from the top. Factories therefore have to be registered before a stack that needs them is
 * opened.
 */
#include "engine/stream/CVStreamRegistry.h"

#include <algorithm>

#include "engine/stream/CVSocketStream.h"

namespace {

// SlotName uses the slot number as index, so the order must follow the slot constants; index 0 is
// a filler because slots start at 1.
const char* const kSlotNames[] = {"",     "tcpip",    "http",     "sim_fail",      "stats",  "buffer", "zlib",
                                  "vrci", "rsa_e2ee", "ecc_e2ee", "rsa_fips_e2ee", "iphone", "winrt"};
const char* const kProviderNames[] = {"", "vrcistub", "ecc_tls", "rsa_tls", "rsa_tls_fips", "rsa_tls_fips_capi"};

// Entry-function names per provider: env, stream, connection, error.
const char* const kProviderEntries[][4] = {
    {"", "", "", ""},
    {"VRCIGetEnvIface", "VRCIGetStreamIface", "VRCIGetStreamConnIface", "VRCIGetErrorIface"},
    {"GetEccVrciEnvIface", "GetEccVrciStreamIface", "GetEccVrciStreamConnIface", "GetEccVrciErrorIface"},
    {"GetRsaVrciEnvIface", "GetRsaVrciStreamIface", "GetRsaVrciStreamConnIface", "GetRsaVrciErrorIface"},
    {"GetRsaFipsVrciEnvIface", "GetRsaFipsVrciStreamIface", "GetRsaFipsVrciStreamConnIface",
     "GetRsaFipsVrciErrorIface"},
    {"GetRsaFipsCapiVrciEnvIface", "GetRsaFipsCapiVrciStreamIface", "GetRsaFipsCapiVrciStreamConnIface",
     "GetRsaFipsCapiVrciErrorIface"},
};

// The values index both tables below, and cvSyncStreamOpen scans from kTcpip to kTls. A new kind
// needs an entry in each table and must lie inside that range.
enum Kind { kTcpip = 1, kHttp = 2, kHttps = 3, kTls = 4 };
const char* const kKindNames[] = {"", "tcpip", "http", "https", "tls"};
const char* const kDefaultPorts[] = {"", "2439", "80", "443", "2439"};

// Inserts before the given index, or appends when the index is past the end; a slot already
// present is not added twice. With two slots, position 1 goes between them and position 2 on top.
void insertSlot(std::vector<int>& slots, int slot, size_t position) {
    if (std::find(slots.begin(), slots.end(), slot) != slots.end())
        return;
    slots.insert(slots.begin() + static_cast<ptrdiff_t>(std::min(position, slots.size())), slot);
}

}  // namespace

CVStreamRegistry::CVStreamRegistry() {
    cvDefaultAllocatorInit(&allocator);
    Register(kCVSlotSocket, cvNewSocketStream);
    Register(kCVSlotVrci, cvNewVrciStream);
}

// Environments are destroyed through the table of their own provider, including those handed in by
// SetProviderEnvironment, so the registry owns them and must outlive the stacks that use them.
CVStreamRegistry::~CVStreamRegistry() {
    for (int p = 1; p <= kProviderCount; ++p)
        if (environments_[p] != nullptr && providers_[p].env != nullptr)
            providers_[p].env->destroy(environments_[p]);
}

// A second registration for a slot replaces the first; numbers out of range are ignored.
void CVStreamRegistry::Register(int slot, CVStreamFactory factory) {
    if (slot >= 1 && slot <= kCVSlotCount)
        factories_[slot] = factory;
}

CVStreamFactory CVStreamRegistry::Factory(int slot) const {
    return slot >= 1 && slot <= kCVSlotCount ? factories_[slot] : nullptr;
}

bool CVStreamRegistry::CheckStream(int slot, CVStreamError& error) const {
    if (Factory(slot) != nullptr)
        return true;
    error.SetWithText(kCVStreamErrNotAvailable, SlotName(slot));
    return false;
}

const char* CVStreamRegistry::SlotName(int slot) {
    return slot >= 1 && slot <= kCVSlotCount ? kSlotNames[slot] : "";
}

const char* CVStreamRegistry::ProviderName(int provider) {
    return provider >= 1 && provider <= kProviderCount ? kProviderNames[provider] : "";
}

// Works in two separately cached steps: the interface tables, then the environment. Once the
// tables are loaded the descriptor is no longer looked at, and if creating the environment fails,
// the next call retries just that step.
bool CVStreamRegistry::LoadProvider(int provider, const CVVrciProviderDescriptor* descriptor, CVStreamError& error) {
    if (provider < 1 || provider > kProviderCount)
        return error.SetWithText(kCVStreamErrNotAvailable, ""), false;
    if (!loaded_[provider]) {
        if (descriptor == nullptr || descriptor->version == nullptr || descriptor->lookup == nullptr) {
            error.SetWithText(kCVStreamErrNotAvailable, ProviderName(provider));
            return false;
        }
        int major = 0, minor = 0;
        descriptor->version(&major, &minor);
        // The match is exact: a provider reporting 1.11 is refused with the parameters 1, 10, 1,
        // 11 (expected, then found).
        if (major != 1 || minor != 10) {
            error.SetWithList(kCVStreamErrProviderVersion, 1, 10, major, minor);
            return false;
        }
        // Collected in a local and stored after all four lookups succeed, so a missing function
        // leaves the provider unloaded rather than half filled.
        CVVrciProviderInterfaces found;
        const void* tables[4];
        for (int i = 0; i < 4; ++i) {
            tables[i] = descriptor->lookup(kProviderEntries[provider][i]);
            if (tables[i] == nullptr) {
                error.SetWithText(kCVStreamErrProviderFunction, kProviderEntries[provider][i]);
                return false;
            }
        }
        found.env = static_cast<const CVVrciEnvIface*>(tables[0]);
        found.stream = static_cast<const CVVrciStreamIface*>(tables[1]);
        found.connection = static_cast<const CVVrciConnIface*>(tables[2]);
        found.error = static_cast<const CVVrciErrorIface*>(tables[3]);
        providers_[provider] = found;
        loaded_[provider] = true;
    }
    if (environments_[provider] == nullptr) {
        CVVrciError failure;
        void* environment = nullptr;
        // The environment outlives single stacks, so it gets the registry's allocator table and
        // not the one of the stack being opened.
        if (providers_[provider].env->create(&allocator, "Unspecified", &environment, &failure) != 0) {
            if (provider == 1)
                error.SetWithText(kCVStreamErrProviderInit, failure.text);
            else
                error.SetWithNumber(kCVStreamErrProviderInit, failure.code);
            return false;
        }
        environments_[provider] = environment;
    }
    return true;
}

void CVStreamRegistry::SetProviderEnvironment(int provider, void* environment) {
    if (provider < 1 || provider > kProviderCount)
        return;
    // Setting the same pointer again must not destroy it. A non-null environment set here also
    // makes LoadProvider skip its creation step.
    if (environments_[provider] != nullptr && environments_[provider] != environment && providers_[provider].env)
        providers_[provider].env->destroy(environments_[provider]);
    environments_[provider] = environment;
}

const CVVrciProviderInterfaces* CVStreamRegistry::ProviderInterfaces(int provider) const {
    return provider >= 1 && provider <= kProviderCount && loaded_[provider] ? &providers_[provider] : nullptr;
}

void* CVStreamRegistry::ProviderEnvironment(int provider) const {
    return provider >= 1 && provider <= kProviderCount ? environments_[provider] : nullptr;
}

// The constructor registers just the socket and provider layers. Until this is called, opening an
// "http" or "https" stream fails in CheckStream with the slot name as parameter.
void cvEnableHttpStream(CVStreamRegistry* registry) {
    registry->Register(kCVSlotHttp, cvNewHttpStream);
}
void cvEnableZlibStream(CVStreamRegistry* registry) {
    registry->Register(kCVSlotZlib, cvNewZlibStream);
}
void cvEnableRsaE2eeStream(CVStreamRegistry* registry) {
    registry->Register(kCVSlotRsaE2ee, cvNewRsaE2eeStream);
}

// Returns null with the reason in error. The record must be clear on entry: an older error would
// be kept and would also make the final check reject a stack that opened well.
std::unique_ptr<CVSyncStream> cvSyncStreamOpen(CVStreamRegistry* registry, const char* streamType, CVStreamError* error,
                                               CVStreamParams& params, const CVStreamAllocator* allocator,
                                               void* owner) {
    int kind = 0;
    for (int k = kTcpip; k <= kTls; ++k)
        if (streamType != nullptr && cvNamesEqual(streamType, kKindNames[k]))
            kind = k;
    if (kind == 0) {
        error->SetWithText(kCVStreamErrUnknownType, streamType != nullptr ? streamType : "");
        return nullptr;
    }
    // Both secure kinds get TLS in one of two ways: from a provider layer above the socket when
    // providerTls is set, otherwise from the socket layer itself.
    const bool secure = kind == kHttps || kind == kTls;
    const bool useProvider = secure && registry->providerTls;

    bool fips = false;
    if (auto value = params.Get("fips"))
        fips = cvNamesEqual(*value, "true") || cvNamesEqual(*value, "1") || cvNamesEqual(*value, "yes") ||
               cvNamesEqual(*value, "on");
    if (fips) {
        error->SetWithText(kCVStreamErrUnknownType, "fips");
        return nullptr;
    }
    if (auto tlsType = params.Get("tls_type"); tlsType && !cvNamesEqual(*tlsType, "rsa")) {
        error->SetWithText(kCVStreamErrUnknownType, *tlsType);
        return nullptr;
    }

    // Slots are listed from the bottom up, so the order of these steps is the order of the layers.
    // "https" with zlib compression and no provider gives socket, http, zlib: data is compressed
    // before it reaches the HTTP layer.
    std::vector<int> slots{kCVSlotSocket};
    if (useProvider)
        insertSlot(slots, kCVSlotVrci, slots.size());
    if (kind == kHttp || kind == kHttps)
        insertSlot(slots, kCVSlotHttp, slots.size());
    if (params.Has("e2ee_public_key")) {
        if (auto type = params.Get("e2ee_type"); type && !cvNamesEqual(*type, "rsa")) {
            error->SetWithText(kCVStreamErrUnknownType, *type);
            return nullptr;
        }
        insertSlot(slots, kCVSlotRsaE2ee, slots.size());
    }
    // An explicit value, even "none", beats the default, which is then not looked up.
    auto compression = params.Get("compression");
    if (!compression)
        compression = params.Get("_default_compression");
    if (compression) {
        if (cvNamesEqual(*compression, "zlib")) {
            insertSlot(slots, kCVSlotZlib, slots.size());
        } else if (!cvNamesEqual(*compression, "none")) {
            error->SetWithText(kCVStreamErrCompression, *compression);
            return nullptr;
        }
    }
    // The presence of either size asks for the buffer layer. It goes on top unless _buffer_before
    // names a chosen slot, and then directly below that one: "http" turns socket, http, zlib into
    // socket, buffer, http, zlib. A name that matches no slot leaves it on top.
    if (params.Has("_write_buffer_size") || params.Has("_read_buffer_size")) {
        size_t position = slots.size();
        if (auto before = params.Get("_buffer_before")) {
            for (size_t i = 0; i < slots.size(); ++i)
                if (cvNamesEqual(*before, CVStreamRegistry::SlotName(slots[i])))
                    position = i;
        }
        insertSlot(slots, kCVSlotBuffer, position);
    }
    if ((params.Has("proxy_host") || params.Has("proxy_port")) && (kind == kHttp || kind == kHttps))
        params.AddDefault("_default_proxy_port", kind == kHttp ? "8080" : "8081");
    // Has to happen before Open, when the layers read the list. For "https" the port default is
    // 443, and a port default already in the list stays.
    params.AddDefault("_default_port", kDefaultPorts[kind]);
    if (kind == kHttps)
        params.AddDefault("_using_https", "true");

    // Checked before anything is built, so an unavailable layer costs neither a provider load nor
    // a partial stack.
    for (int slot : slots)
        if (!registry->CheckStream(slot, *error))
            return nullptr;

    auto stream = std::make_unique<CVSyncStream>();
    stream->allocator = allocator;
    stream->slots = slots;
    if (useProvider) {
        if (!registry->LoadProvider(1, registry->providerDescriptor, *error))
            return nullptr;
        stream->provider = 1;
    }
    std::unique_ptr<CVStream> top;
    for (int slot : slots) {
        // Each factory takes ownership of the layers built so far and returns the new top, so an
        // early return frees the whole chain. The error set below applies only if the factory left
        // none, as the first error wins.
        top = registry->Factory(slot)(std::move(top), error, allocator, owner);
        if (!top) {
            error->Set(kCVStreamErrNoMemory);
            return nullptr;
        }
    }
    // Options enter at the top and are passed down to the layer that knows them, before Open runs.
    // Their results are not tested here because a failure stays in the error record, which is
    // checked after Open.
    if (secure && !useProvider) {
        top->SetOption(kCVSlotSocket, kCVOptTlsOn, 1, nullptr);
    } else if (useProvider) {
        const CVVrciProviderInterfaces* interfaces = registry->ProviderInterfaces(1);
        top->SetOption(kCVSlotVrci, kCVOptProviderEnv, 0, registry->ProviderEnvironment(1));
        top->SetOption(kCVSlotVrci, kCVOptProviderStream, 0, interfaces->stream);
        top->SetOption(kCVSlotVrci, kCVOptProviderConnection, 0, interfaces->connection);
        top->SetOption(kCVSlotVrci, kCVOptProviderError, 0, interfaces->error);
    }
    if (!top->Open(params) || error->IsSet()) {
        top->Close();
        return nullptr;
    }
    stream->top = std::move(top);
    return stream;
}

// The network wait is in the bottom layer, so this walks down to it. A null stream, an empty stack
// or a bottom layer of another type makes the call do nothing.
void cvSyncStreamCancel(CVSyncStream* stream) {
    if (stream == nullptr)
        return;
    CVStream* layer = stream->top.get();
    while (layer != nullptr && layer->Lower() != nullptr)
        layer = layer->Lower();
    if (auto* socket = dynamic_cast<CVSocketStream*>(layer))
        socket->Cancel();
}

// Takes ownership, so the stream is gone on return. The layers are closed while the whole chain
// still exists and destroyed afterwards; the provider environment stays in the registry for the
// next stack.
int cvSyncStreamClose(CVStreamRegistry*, std::unique_ptr<CVSyncStream> stream) {
    if (stream && stream->top) {
        stream->top->Close();
        stream->top.reset();
    }
    return 1;
}
