#include "engine/stream/CVZlibStream.h"

#include "engine/stream/CVStreamRegistry.h"

namespace {

constexpr size_t kOutputSize = 4096;
constexpr size_t kInputSize = 512;
constexpr uint16_t kZlibRecordId = 100;
constexpr uint16_t kNegotiationType = 26;
constexpr uint16_t kAccepted = 2;
constexpr uint16_t kRefused = 1;

voidpf zAlloc(voidpf opaque, uInt items, uInt size) {
    auto* allocator = static_cast<const CVStreamAllocator*>(opaque);
    return allocator->alloc(static_cast<size_t>(items) * size);
}

void zFree(voidpf opaque, voidpf block) {
    static_cast<const CVStreamAllocator*>(opaque)->free(block);
}

bool windowAllowed(int64_t bits) {
    return bits == 0 || (bits >= 9 && bits <= 15);
}

}  // namespace

std::unique_ptr<CVStream> cvNewZlibStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                          const CVStreamAllocator* allocator, void* owner) {
    return std::make_unique<CVZlibStream>(std::move(lower), error, allocator, owner);
}

CVZlibStream::CVZlibStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                           void* owner)
    : CVStream(std::move(lower), error, allocator, owner) {}

CVZlibStream::~CVZlibStream() {
    if (deflateReady_)
        deflateEnd(&deflate_);
    if (inflateReady_)
        inflateEnd(&inflate_);
}

std::vector<uint8_t> CVZlibStream::NegotiationRecord(int uploadBits, int downloadBits) {
    std::vector<uint8_t> r(kNegotiationSize);
    cvPutU16(&r[0], 17);
    cvPutU16(&r[2], kZlibRecordId);
    r[4] = 3;
    cvPutU16(&r[5], kNegotiationType);
    cvPutU16(&r[7], uploadBits != 0 ? 2 : 1);
    cvPutU32(&r[9], static_cast<uint32_t>(uploadBits));
    cvPutU16(&r[13], downloadBits != 0 ? 2 : 1);
    cvPutU32(&r[15], static_cast<uint32_t>(downloadBits));
    return r;
}

bool CVZlibStream::Open(CVStreamParams& params) {
    if (Failed())
        return false;
    LogHook("_log_zlib", "zlib");
    int64_t up = 12, down = 12;
    if (!GetIntParameter(params, "zlib_upload_window_size", up))
        return false;
    if (!windowAllowed(up))
        return error_->SetWithText(kCVStreamErrRange, "zlib_upload_window_size"), false;
    if (!GetIntParameter(params, "zlib_download_window_size", down))
        return false;
    if (!windowAllowed(down))
        return error_->SetWithText(kCVStreamErrRange, "zlib_download_window_size"), false;
    uploadBits_ = static_cast<int>(up);
    downloadBits_ = static_cast<int>(down);
    if (!CVStream::Open(params))
        return false;
    void* opaque = const_cast<CVStreamAllocator*>(allocator_);
    if (uploadBits_ != 0) {
        deflate_ = z_stream{};
        deflate_.zalloc = zAlloc;
        deflate_.zfree = zFree;
        deflate_.opaque = opaque;
        if (deflateInit2(&deflate_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, uploadBits_, uploadBits_ - 7,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            return error_->SetWithNumber(kCVStreamErrInternal, 2000), false;
        deflateReady_ = true;
        out_.resize(kOutputSize);
    }
    if (downloadBits_ != 0) {
        inflate_ = z_stream{};
        inflate_.zalloc = zAlloc;
        inflate_.zfree = zFree;
        inflate_.opaque = opaque;
        if (inflateInit2(&inflate_, downloadBits_) != Z_OK)
            return error_->SetWithNumber(kCVStreamErrInternal, 2001), false;
        inflateReady_ = true;
        in_.resize(kInputSize);
    }
    return true;
}

void CVZlibStream::Close() {
    if (deflateReady_)
        deflateEnd(&deflate_);
    if (inflateReady_)
        inflateEnd(&inflate_);
    deflateReady_ = inflateReady_ = false;
    out_.clear();
    in_.clear();
    CVStream::Close();
}

bool CVZlibStream::SendNegotiation() {
    if (negotiationSent_)
        return true;
    negotiationSent_ = true;
    auto record = NegotiationRecord(uploadBits_, downloadBits_);
    return lower_->WriteFully(record.data(), record.size()) >= 0;
}

bool CVZlibStream::ReadAnswer() {
    if (answerRead_)
        return true;
    answerRead_ = true;
    uint16_t type = 0;
    size_t rest = 0;
    if (!ReadAnswerHead(kZlibRecordId, &type, &rest))
        return false;
    if (type == kRefused) {
        // The refusal carries a 32-bit reason after its header; 0 when it is missing.
        uint8_t reason[4] = {0, 0, 0, 0};
        if (rest >= 4 && lower_->ReadFully(reason, 4) != 4)
            return false;
        error_->SetWithNumber(kCVStreamErrServerRefused, cvGetU32(reason));
        return false;
    }
    if (type != kAccepted)
        return error_->Set(kCVStreamErrProtocol), false;
    return SkipLowerBytes(rest);
}

bool CVZlibStream::Deflate(int flush) {
    for (;;) {
        deflate_.next_out = out_.data();
        deflate_.avail_out = static_cast<uInt>(out_.size());
        int rc = deflate(&deflate_, flush);
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return error_->SetWithNumber(kCVStreamErrInternal, 2002), false;
        size_t produced = out_.size() - deflate_.avail_out;
        if (produced > 0 && lower_->WriteFully(out_.data(), produced) < 0)
            return false;
        // A full buffer may hide more output; otherwise everything given has been consumed.
        if (deflate_.avail_out != 0 && (flush != Z_NO_FLUSH || deflate_.avail_in == 0))
            return true;
    }
}

ptrdiff_t CVZlibStream::Write(const void* data, size_t n) {
    if (Failed())
        return -1;
    CVReentryGuard guard(inside_, error_);
    if (!guard.entered() || !SendNegotiation())
        return -1;
    if (uploadBits_ == 0)
        return lower_->Write(data, n);
    deflate_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    deflate_.avail_in = static_cast<uInt>(n);
    if (!Deflate(Z_NO_FLUSH))
        return -1;
    return static_cast<ptrdiff_t>(n);
}

bool CVZlibStream::EndRequest(int flag) {
    if (Failed())
        return false;
    CVReentryGuard guard(inside_, error_);
    if (!guard.entered() || !SendNegotiation())
        return false;
    if (uploadBits_ != 0) {
        deflate_.next_in = nullptr;
        deflate_.avail_in = 0;
        if (!Deflate(Z_FULL_FLUSH))
            return false;
    }
    return lower_->EndRequest(flag);
}

ptrdiff_t CVZlibStream::Read(void* buffer, size_t n) {
    if (Failed())
        return -1;
    CVReentryGuard guard(inside_, error_);
    if (!guard.entered() || !ReadAnswer())
        return -1;
    if (downloadBits_ == 0)
        return lower_->Read(buffer, n);
    if (inflateEnded_ || n == 0)
        return 0;
    inflate_.next_out = static_cast<Bytef*>(buffer);
    inflate_.avail_out = static_cast<uInt>(n);
    for (;;) {
        if (inflate_.avail_in > 0) {
            int rc = inflate(&inflate_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END)
                inflateEnded_ = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR)
                return error_->SetWithNumber(kCVStreamErrInternal, 2003), -1;
            size_t produced = n - inflate_.avail_out;
            if (produced > 0 || inflateEnded_)
                return static_cast<ptrdiff_t>(produced);
        }
        ptrdiff_t r = lower_->Read(in_.data(), in_.size());
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        inflate_.next_in = in_.data();
        inflate_.avail_in = static_cast<uInt>(r);
    }
}
