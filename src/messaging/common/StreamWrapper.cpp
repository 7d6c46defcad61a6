#include "messaging/common/StreamWrapper.h"

#include <algorithm>
#include <cstring>

#include "messaging/common/LastError.h"
#include "messaging/common/Stream.h"

namespace qd {

namespace {

constexpr size_t kReadChunk = 65536;  // growth step of ReadBytes

void putU16(uint8_t* at, UI16 value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}
UI16 getU16(const uint8_t* at) {
    return static_cast<UI16>((at[0] << 8) | at[1]);
}

}  // namespace

I32 CqdStreamWrapper::fail(I32 code, const char* detail) {
    if (status_ == 0)
        status_ = 1;
    QD_SET_LAST_ERR(code, detail, 0, nullptr);
    return code;
}

I32 CqdStreamWrapper::WriteRaw(const void* bytes, I32 n) {
    if (n == 0)
        return ERR_Success;
    if (stream_ == nullptr || bytes == nullptr || n < 0)
        return fail(kErrStreamWrite);
    ETINT32 written = stream_->Write(bytes, n);
    return written == n ? ERR_Success : fail(kErrStreamWrite);
}

I32 CqdStreamWrapper::WriteU8(UI8 value) {
    return WriteRaw(&value, 1);
}

I32 CqdStreamWrapper::WriteU16(UI16 value) {
    uint8_t bytes[2];
    putU16(bytes, value);
    return WriteRaw(bytes, 2);
}

I32 CqdStreamWrapper::WriteU32(UI32 value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return WriteRaw(bytes, 4);
}

I32 CqdStreamWrapper::WriteU64(UI64 value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    return WriteRaw(bytes, 8);
}

I32 CqdStreamWrapper::Write(unsigned long value) {
    return WriteU32(static_cast<UI32>(value & 0xFFFFFFFFul));
}

I32 CqdStreamWrapper::WriteChars(const TCHAR* text, I32 n) {
    if (n > 0 && text == nullptr)
        return fail(kErrMemory);
    return WriteRaw(text, n);
}

I32 CqdStreamWrapper::WriteRequestHeader(void* header) {
    if (header == nullptr)
        return fail(kErrStreamWrite);
    auto* bytes = static_cast<uint8_t*>(header);
    for (size_t offset : {3, 5, 11, 13}) {
        UI16 host = 0;
        std::memcpy(&host, bytes + offset, 2);
        putU16(bytes + offset, host);
    }
    return WriteRaw(bytes, kRequestHeaderBytes);
}

I32 CqdStreamWrapper::ReadRaw(void* bytes, I32 n) {
    if (n == 0)
        return ERR_Success;
    if (stream_ == nullptr || bytes == nullptr || n < 0 || static_cast<uint64_t>(n) > limit_)
        return fail(kErrStreamTruncated);
    auto* out = static_cast<uint8_t*>(bytes);
    I32 got = 0;
    while (got < n) {
        ETINT32 r = stream_->Read(out + got, n - got);
        if (r <= 0)
            return fail(kErrStreamTruncated);
        got += std::min(r, n - got);
    }
    if (limit_ != std::numeric_limits<uint64_t>::max())
        limit_ -= static_cast<uint64_t>(n);
    return ERR_Success;
}

I32 CqdStreamWrapper::ReadU8(UI8* value) {
    return ReadRaw(value, 1);
}

I32 CqdStreamWrapper::ReadU16(UI16* value) {
    uint8_t bytes[2];
    if (I32 rc = ReadRaw(bytes, 2); rc != ERR_Success)
        return rc;
    *value = getU16(bytes);
    return ERR_Success;
}

I32 CqdStreamWrapper::ReadU32(UI32* value) {
    uint8_t bytes[4];
    if (I32 rc = ReadRaw(bytes, 4); rc != ERR_Success)
        return rc;
    *value = (UI32{bytes[0]} << 24) | (UI32{bytes[1]} << 16) | (UI32{bytes[2]} << 8) | UI32{bytes[3]};
    return ERR_Success;
}

I32 CqdStreamWrapper::ReadU64(UI64* value) {
    uint8_t bytes[8];
    if (I32 rc = ReadRaw(bytes, 8); rc != ERR_Success)
        return rc;
    UI64 result = 0;
    for (uint8_t b : bytes)
        result = (result << 8) | b;
    *value = result;
    return ERR_Success;
}

I32 CqdStreamWrapper::Read(unsigned long* value) {
    UI32 v = 0;
    if (value == nullptr)
        return fail(kErrStreamTruncated);
    if (I32 rc = ReadU32(&v); rc != ERR_Success)
        return rc;
    *value = v;
    return ERR_Success;
}

I32 CqdStreamWrapper::ReadBytes(uint64_t n, uint64_t maximum, std::vector<uint8_t>& out) {
    if (n > maximum)
        return fail(kErrParamTooLarge);
    if (n > limit_)
        return fail(kErrStreamTruncated);
    size_t start = out.size();
    uint64_t left = n;
    while (left > 0) {
        size_t step = static_cast<size_t>(std::min<uint64_t>(left, kReadChunk));
        size_t at = out.size();
        out.resize(at + step);
        if (I32 rc = ReadRaw(out.data() + at, static_cast<I32>(step)); rc != ERR_Success) {
            out.resize(start);
            return rc;
        }
        left -= step;
    }
    return ERR_Success;
}

I32 CqdStreamWrapper::ReadResponseHeader(void* header) {
    if (header == nullptr)
        return fail(kErrStreamTruncated);
    uint8_t bytes[kResponseHeaderBytes];
    if (I32 rc = ReadRaw(bytes, kResponseHeaderBytes); rc != ERR_Success)
        return rc;
    for (size_t offset : {2, 4}) {
        UI16 host = getU16(bytes + offset);
        std::memcpy(bytes + offset, &host, 2);
    }
    std::memcpy(header, bytes, kResponseHeaderBytes);
    return ERR_Success;
}

I32 CqdStreamWrapper::Seek(I32 position) {
    return stream_ ? stream_->Seek(position) : -1;
}

I32 CqdStreamWrapper::Close() {
    return stream_ ? stream_->Close() : ERR_Success;
}

}  // namespace qd
