/*
 * Swaps the factory registered for the engine's socket slot, so that a stream stack built
 * afterwards gets either a recording layer over the real socket or a replaying layer with no
 * socket beneath it. A constructor prepares the function-local static state before it registers
 * its factory, and a destructor puts cvNewSocketStream back before it clears that state. The
 * layers reach the recorded bytes and the replay source through those statics, since a plain
 * factory function carries no pointer to the recorder or replay object.
 */
#include "support/syncreplay/SyncReplayStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/stream/CVStreamRegistry.h"

namespace testsupport {

namespace {

// Registers the factory at the socket's slot under the engine mutex, as the engine's own feature enables do.
void registerSocketFactory(CVStreamFactory factory) {
    CVEngineGlobals& g = cvEngineGlobals();
    if (g.engineMutex)
        g.engineMutex->mutex.lock();
    // Without a registry nothing is registered and the slot stays as it is.
    if (g.streamRegistry)
        g.streamRegistry->Register(kCVSlotSocket, factory);
    if (g.engineMutex)
        g.engineMutex->mutex.unlock();
}

std::vector<uint8_t>& recorded() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

// The real socket below; every other call passes down through CVStream's defaults.
class RecordingStream : public CVStream {
  public:
    using CVStream::CVStream;
    ptrdiff_t Read(void* buffer, size_t n) override {
        const ptrdiff_t got = CVStream::Read(buffer, n);
        // The copy is taken after the lower read has filled the buffer; a result of 0 or below
        // records nothing, and the caller gets the result unchanged.
        if (got > 0) {
            const auto* bytes = static_cast<const uint8_t*>(buffer);
            recorded().insert(recorded().end(), bytes, bytes + got);
        }
        return got;
    }
};

std::unique_ptr<CVStream> newRecordingStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                             const CVStreamAllocator* allocator, void* owner) {
    std::unique_ptr<CVStream> socket = cvNewSocketStream(std::move(lower), error, allocator, owner);
    if (!socket)
        return nullptr;
    return std::make_unique<RecordingStream>(std::move(socket), error, allocator, owner);
}

struct ReplaySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

ReplaySource& replaySource() {
    static ReplaySource source;
    return source;
}

// The bottom of the stack, with nothing below it.
class ReplayStream : public CVStream {
  public:
    using CVStream::CVStream;
    // Takes the socket's parameters, so that they are not reported as unused.
    bool Open(CVStreamParams& params) override {
        for (const char* name : {"host", "port", "_default_port", "proxy_host", "proxy_port", "_default_proxy_port",
                                 "timeout", "certificate_name", "trusted_certificates", "identity",
                                 "identity_password"}) {
            std::string ignored;
            GetTextParameter(params, name, ignored);
        }
        return CVStream::Open(params);
    }
    ptrdiff_t Write(const void*, size_t n) override {
        if (Failed())
            return -1;
        // The whole length is reported as written, so the client goes on as if its request had
        // left.
        return static_cast<ptrdiff_t>(n);
    }
    ptrdiff_t Read(void* buffer, size_t n) override {
        if (Failed())
            return -1;
        ReplaySource& source = replaySource();
        // With 10 bytes in the source, 8 of them served and n = 5, k is 2; the read after that
        // returns 0. The copy is skipped for 0, as the data pointer may then be null.
        const size_t k = std::min(n, source.size - source.at);
        if (k > 0)
            std::memcpy(buffer, source.data + source.at, k);
        source.at += k;
        return static_cast<ptrdiff_t>(k);
    }
};

std::unique_ptr<CVStream> newReplayStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                          const CVStreamAllocator* allocator, void* owner) {
    return std::make_unique<ReplayStream>(std::move(lower), error, allocator, owner);
}

}  // namespace

SyncAnswerRecorder::SyncAnswerRecorder() {
    recorded().clear();
    registerSocketFactory(newRecordingStream);
}

SyncAnswerRecorder::~SyncAnswerRecorder() {
    registerSocketFactory(cvNewSocketStream);
    recorded().clear();
}

std::vector<uint8_t> SyncAnswerRecorder::take() {
    std::vector<uint8_t> bytes;
    // The swap leaves the shared buffer empty, so a second take returns just what was read in
    // between.
    bytes.swap(recorded());
    return bytes;
}

SyncAnswerReplay::SyncAnswerReplay(const uint8_t* data, size_t size) {
    replaySource() = ReplaySource{data, size, 0};
    registerSocketFactory(newReplayStream);
}

SyncAnswerReplay::~SyncAnswerReplay() {
    registerSocketFactory(cvNewSocketStream);
    // Drops the pointer to the caller's bytes, which may go away after the replay object.
    replaySource() = ReplaySource{};
}

size_t SyncAnswerReplay::consumed() const {
    return replaySource().at;
}

}  // namespace testsupport
