#include "messaging/client/transport/CompressStream.h"

#include <new>

namespace {
int levelFromFlags(UI32 flags) {
    switch (flags & kTMCompressMask) {
        case kTMCompressLevel3:
            return 3;
        case kTMCompressLevel6:
            return Z_DEFAULT_COMPRESSION;
        case kTMCompressLevel9:
            return 9;
        default:
            return 0;
    }
}
}  // namespace

CompressStream::CompressStream(CompressMode mode, TMReadFunctionPtr source)
    : mode_(mode), source_(std::move(source)), endOfInput_(source_ == nullptr) {}

CompressStream::~CompressStream() {
    if (zlibReady_) {
        if (mode_ == CompressMode::deflate)
            deflateEnd(&zs_);
        else
            inflateEnd(&zs_);
    }
}

I32 CreateCompressStream(CompressMode mode, UI32 flags, TMReadFunctionPtr source,
                         std::unique_ptr<CompressStream>* out) {
    if (out == nullptr)
        return TLERR_BadArgument;
    out->reset();
    auto s = TMTryMake<CompressStream>(mode, std::move(source));
    if (!s)
        return TLERR_NoMemory;
    int rc = Z_OK;
    if (mode == CompressMode::deflate) {
        rc = deflateInit(&s->zs_, Z_DEFAULT_COMPRESSION);
        if (rc == Z_OK) {
            s->zlibReady_ = true;
            rc = deflateParams(&s->zs_, levelFromFlags(flags), Z_DEFAULT_STRATEGY);
        }
    } else {
        rc = inflateInit(&s->zs_);
        s->zlibReady_ = rc == Z_OK;
    }
    if (rc == Z_MEM_ERROR)
        return TLERR_NoMemory;
    if (rc != Z_OK)
        return TLERR_Fail;
    *out = std::move(s);
    return TL_Success;
}

I32 CompressStreamRead(CompressStream* stream, UI8* buffer, I32 size) {
    if (stream == nullptr)
        return TLERR_BadArgument;
    return stream->Read(buffer, size);
}

// One zlib step into the caller's output. Returns 1 when the stream ended, 0 to go on, negative on failure.
I32 CompressStream::step(int flush) {
    const uInt availBefore = zs_.avail_out;
    const uInt inBefore = zs_.avail_in;
    const int rc = mode_ == CompressMode::deflate ? deflate(&zs_, flush) : inflate(&zs_, flush);
    if (rc == Z_STREAM_END) {
        streamEnded_ = true;
        return 1;
    }
    if (rc == Z_OK)
        return 0;
    if (rc == Z_BUF_ERROR) {
        // No progress possible. Deflating at the end just needs more output room (the caller comes back); an
        // inflate that has all its input and still makes no progress is a truncated stream, and must not wait.
        if (mode_ == CompressMode::inflate && endOfInput_ && zs_.avail_out == availBefore && zs_.avail_in == inBefore)
            return TLERR_Fail;
        return 0;
    }
    return TLERR_Fail;
}

I32 CompressStream::Read(UI8* buffer, I32 size) {
    if (buffer == nullptr)
        return size == kTMReleaseSize ? TL_Success : TLERR_BadArgument;
    if (size <= 0)
        return size == 0 ? 0 : TLERR_BadArgument;
    zs_.next_out = buffer;
    zs_.avail_out = static_cast<uInt>(size);
    while (zs_.avail_out > 0 && !streamEnded_) {
        I32 r = 0;
        if (!endOfInput_) {
            if (zs_.avail_in > 0) {
                r = step(Z_NO_FLUSH);
                if (r < 0)
                    return r;
                if (r == 1)
                    break;
            }
            if (zs_.avail_out > 0 && zs_.avail_in == 0) {
                const I32 n = source_->Read(input_.data(), static_cast<I32>(input_.size()));
                if (n < 0)
                    return n;
                if (n == 0) {
                    endOfInput_ = true;
                } else {
                    zs_.next_in = input_.data();
                    zs_.avail_in = static_cast<uInt>(n > static_cast<I32>(input_.size()) ? input_.size() : n);
                }
            }
        } else {
            const uInt before = zs_.avail_out;
            r = step(Z_FINISH);
            if (r < 0)
                return r;
            if (r == 0 && zs_.avail_out == before && mode_ == CompressMode::inflate)
                return TLERR_Fail;  // truncated: no more input and nothing comes out
        }
    }
    return size - static_cast<I32>(zs_.avail_out);
}

namespace {
// The library state of the process; zlib needs no global set-up, so it is ready from the start.
constexpr I32 kCompressReady = 0;
}  // namespace

I32 GetCompressStatus() {
    return zlibVersion()[0] == ZLIB_VERSION[0] ? kCompressReady : TLERR_Fail;
}

I32 CompressCleanup() {
    return TL_Success;
}
