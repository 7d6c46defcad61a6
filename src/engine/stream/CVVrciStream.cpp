#include "engine/stream/CVVrciStream.h"

#include "engine/stream/CVStreamRegistry.h"

namespace {

// The provider allocates through the stack's allocator; its context is the layer.
void* providerAlloc(void* context, size_t size) {
    return static_cast<CVVrciStream*>(context)->Allocator()->alloc(size);
}
void providerFree(void* context, void* block) {
    static_cast<CVVrciStream*>(context)->Allocator()->free(block);
}
int answerZero(void*) {
    return 0;
}

}  // namespace

std::unique_ptr<CVStream> cvNewVrciStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                          const CVStreamAllocator* allocator, void* owner) {
    return std::make_unique<CVVrciStream>(std::move(lower), error, allocator, owner);
}

CVVrciStream::CVVrciStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                           void* owner)
    : CVStream(std::move(lower), error, allocator, owner) {}

CVVrciStream::~CVVrciStream() {
    if (connection_ != nullptr && connIface_ != nullptr)
        connIface_->destroy(connection_);
    if (stream_ != nullptr && streamIface_ != nullptr)
        streamIface_->destroy(stream_);
    if (errorIface_ != nullptr)
        errorIface_->clear(environment_, &providerError_);
}

int CVVrciStream::LowerRead(void* context, void* buffer, size_t n, size_t* count) {
    auto* self = static_cast<CVVrciStream*>(context);
    ptrdiff_t r = self->lower_->Read(buffer, n);
    *count = r > 0 ? static_cast<size_t>(r) : 0;
    if (r < 0)
        return kCVVrciIoError;
    return r == 0 ? kCVVrciIoNothing : kCVVrciIoOk;
}

int CVVrciStream::LowerWrite(void* context, const void* data, size_t n, size_t* count) {
    auto* self = static_cast<CVVrciStream*>(context);
    ptrdiff_t w = self->lower_->Write(data, n);
    *count = w > 0 ? static_cast<size_t>(w) : 0;
    return w < 0 ? kCVVrciIoError : kCVVrciIoOk;
}

bool CVVrciStream::Report(void (*getError)(void*, CVVrciError*), void* handle) {
    if (Failed())
        return false;  // a lower layer's error came first
    if (getError != nullptr && handle != nullptr)
        getError(handle, &providerError_);
    const uint16_t code = providerError_.code != 0 ? providerError_.code : uint16_t{kCVStreamErrPlatform};
    if (providerError_.text.empty())
        error_->Set(code, providerError_.systemCode);
    else
        error_->SetWithText(code, providerError_.text, providerError_.systemCode);
    return false;
}

bool CVVrciStream::Open(CVStreamParams& params) {
    if (Failed())
        return false;
    LogHook("_log_vrci", "vrci");
    if (streamIface_ == nullptr || connIface_ == nullptr || errorIface_ == nullptr)
        return error_->SetWithText(kCVStreamErrNotAvailable, "vrci"), false;
    callbacks_ = {providerAlloc, providerFree, answerZero, LowerRead, LowerWrite, this};
    if (streamIface_->create(environment_, &callbacks_, this, 0, &providerError_, &stream_) != 0)
        return Report(nullptr, nullptr);
    options_.clear();
    for (const auto& [name, value] : params.Entries())
        options_.push_back({name, value, false});
    if (streamIface_->setOptions(stream_, 0, &options_) != 0)
        return Report(streamIface_->getError, stream_);
    for (const auto& option : options_)
        if (option.used)
            params.Get(option.name);
    return CVStream::Open(params);
}

void CVVrciStream::Close() {
    if (stream_ != nullptr) {
        streamIface_->close(stream_);
        streamIface_->destroy(stream_);
        stream_ = nullptr;
    }
    options_.clear();
    CVStream::Close();
}

bool CVVrciStream::Connect() {
    if (Failed())
        return false;
    if (connIface_->create(stream_, &callbacks_, this, 0, &providerError_, &connection_) != 0)
        return Report(nullptr, nullptr);
    if (!lower_->Connect()) {
        connIface_->destroy(connection_);
        connection_ = nullptr;
        return false;
    }
    return true;
}

bool CVVrciStream::Disconnect() {
    const bool hadError = Failed();
    if (connection_ != nullptr) {
        connIface_->destroy(connection_);
        connection_ = nullptr;
    }
    bool ok = lower_->Disconnect();
    // Closing a TLS connection can fail on its own; that must not turn a clean synchronisation into a failed one.
    if (!hadError && Failed()) {
        error_->Clear();
        ok = true;
    }
    return ok;
}

ptrdiff_t CVVrciStream::Write(const void* data, size_t n) {
    if (Failed())
        return -1;
    if (!tlsOn_)
        return lower_->Write(data, n);
    size_t count = 0;
    if (connIface_->write(connection_, data, n, &count) != 0)
        return Report(connIface_->getError, connection_), -1;
    return static_cast<ptrdiff_t>(count);
}

ptrdiff_t CVVrciStream::Read(void* buffer, size_t n) {
    if (Failed())
        return -1;
    if (!tlsOn_)
        return lower_->Read(buffer, n);
    size_t count = 0;
    int rc;
    do {
        rc = connIface_->read(connection_, buffer, n, &count);
    } while (rc == kCVVrciIoAgain && !Failed());
    if (rc != 0)
        return Report(connIface_->getError, connection_), -1;
    if (count == 0)
        return error_->SetWithNumber(kCVStreamErrRead, static_cast<int64_t>(n)), -1;
    return static_cast<ptrdiff_t>(count);
}

bool CVVrciStream::EndRequest(int flag) {
    if (Failed())
        return false;
    if (tlsOn_ && connIface_->flush(connection_) != 0)
        return Report(connIface_->getError, connection_);
    return lower_->EndRequest(flag);
}

bool CVVrciStream::SetOption(int layer, int option, int64_t value, const void* extra) {
    switch (option) {
        case kCVOptTlsOff:
            tlsOn_ = value != 0;
            return !Failed();
        case kCVOptProviderEnv:
            environment_ = const_cast<void*>(extra);
            return !Failed();
        case kCVOptProviderStream:
            streamIface_ = static_cast<const CVVrciStreamIface*>(extra);
            return !Failed();
        case kCVOptProviderConnection:
            connIface_ = static_cast<const CVVrciConnIface*>(extra);
            return !Failed();
        case kCVOptProviderError:
            errorIface_ = static_cast<const CVVrciErrorIface*>(extra);
            return !Failed();
        default:
            return CVStream::SetOption(layer, option, value, extra);
    }
}
