#include "engine/sync/CVSyncProtocolStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Wipes memory the optimiser must not skip (scrambled passwords).
void wipe(void* p, size_t n) {
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    while (n--)
        *v++ = 0;
}

void scramble(uint8_t* data, size_t n) {
    uint32_t key = kCVSyncScrambleConstant;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        for (int j = 0; j < 4; ++j)
            data[i + j] ^= static_cast<uint8_t>(key >> (8 * j));
        key += kCVSyncScrambleConstant;
    }
}

}  // namespace

CVSyncProtocolStream::~CVSyncProtocolStream() = default;

uint32_t CVSyncProtocolStream::NowSeconds() const {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

bool CVSyncProtocolStream::Open(CVStream* top, CVStreamError* error, size_t bufferSize) {
    top_ = top;
    error_ = error;
    if (bufferSize < 32)
        bufferSize = 32;
    if (bufferSize > 65535)
        bufferSize = 65535;  // a fragment's length field is 16 bits
    try {
        buffer_.assign(bufferSize, 0);
    } catch (const std::bad_alloc&) {
        error_->Set(kCVStreamErrNoMemory);
        return false;
    }
    pos_ = 0;
    inPos_ = inEnd_ = 0;
    lastActivity_ = NowSeconds();
    return true;
}

bool CVSyncProtocolStream::Reopen(CVStream* top, CVStreamError* error, size_t bufferSize) {
    type_ = 0;
    nextId_ = kCVFirstAutoId;
    keepAliveInterval_ = 120;
    fragment_ = 0;
    inLeft_ = 0;
    inFlags_ = 2;
    inRecord_ = false;
    resumeOffset_ = 0;
    inPos_ = inEnd_ = 0;
    if (buffer_.size() >= bufferSize) {
        top_ = top;
        error_ = error;
        pos_ = 0;
        return true;
    }
    return Open(top, error, bufferSize);
}

void CVSyncProtocolStream::SetHooks(Hook beforeWrite, Hook afterWrite, Hook beforeRead, Hook afterRead,
                                    void* argument) {
    hooks_[0] = beforeWrite;
    hooks_[1] = afterWrite;
    hooks_[2] = beforeRead;
    hooks_[3] = afterRead;
    hookArgument_ = argument;
}

// --- Writer ---

void CVSyncProtocolStream::FinishHeader(bool last) {
    uint8_t* h = buffer_.data() + headerPos_;
    cvPutU16(h, static_cast<uint16_t>(pos_ - headerPos_ - 2));
    cvPutU16(h + 2, id_);
    h[4] = static_cast<uint8_t>((fragment_ == 0 ? 1 : 0) | (last ? 2 : 0));
    if (fragment_ == 0)
        cvPutU16(h + 5, type_);
    else
        cvPutU32(h + 5, fragment_);
}

bool CVSyncProtocolStream::WriteBuffer() {
    if (Failed())
        return false;
    if (pos_ == 0)
        return true;
    if (hooks_[0])
        hooks_[0](hookArgument_);
    insideIo_ = true;
    const ptrdiff_t written = top_ ? top_->WriteFully(buffer_.data(), pos_) : -1;
    insideIo_ = false;
    if (hooks_[1])
        hooks_[1](hookArgument_);
    const bool ok = written == static_cast<ptrdiff_t>(pos_);
    pos_ = 0;
    lastActivity_ = NowSeconds();
    if (!ok)
        error_->Set(kCVStreamErrWrite);  // keeps the lower layer's error when it set one
    return ok && !Failed();
}

bool CVSyncProtocolStream::StartContinuation() {
    ++fragment_;
    headerPos_ = pos_;
    headerSize_ = 9;
    pos_ += 9;
    return true;
}

bool CVSyncProtocolStream::BeginRecord(uint16_t type, uint16_t id) {
    if (Failed())
        return false;
    if (type_ != 0) {
        FinishHeader(true);
        type_ = 0;
    }
    if (buffer_.size() - pos_ < 16 && !WriteBuffer())
        return false;
    if (id == 0) {
        id = nextId_;
        nextId_ = nextId_ == 65535 ? kCVFirstAutoId : static_cast<uint16_t>(nextId_ + 1);
    }
    headerPos_ = pos_;
    headerSize_ = 7;
    pos_ += 7;
    type_ = type;
    id_ = id;
    fragment_ = 0;
    lastId_ = id;
    return true;
}

bool CVSyncProtocolStream::Put(const void* data, size_t n) {
    if (Failed())
        return false;
    if (capturing_) {
        cvMd5Update(&md5_, data, n);
        return true;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytesWritten_ += static_cast<uint32_t>(n);
    while (n > 0) {
        if (pos_ == buffer_.size()) {
            FinishHeader(false);
            if (!WriteBuffer() || !StartContinuation())
                return false;
        }
        const size_t k = std::min(n, buffer_.size() - pos_);
        std::memcpy(buffer_.data() + pos_, p, k);
        pos_ += k;
        p += k;
        n -= k;
    }
    return true;
}

bool CVSyncProtocolStream::WriteU8(uint8_t v) {
    return Put(&v, 1);
}

bool CVSyncProtocolStream::WriteU16(uint16_t v) {
    uint8_t b[2];
    cvPutU16(b, v);
    return Put(b, 2);
}

bool CVSyncProtocolStream::WriteU32(uint32_t v) {
    uint8_t b[4];
    cvPutU32(b, v);
    return Put(b, 4);
}

bool CVSyncProtocolStream::WriteU64(uint32_t low, uint32_t high) {
    return WriteU32(low) && WriteU32(high);
}

bool CVSyncProtocolStream::WriteString16(const char* text, long length) {
    size_t n = text ? (length < 0 ? std::strlen(text) : static_cast<size_t>(length)) : 0;
    n = std::min<size_t>(n, 65535);
    return WriteU16(static_cast<uint16_t>(n)) && Put(text ? text : "", n);
}

bool CVSyncProtocolStream::WriteString8(const char* text, long length) {
    size_t n = text ? (length < 0 ? std::strlen(text) : static_cast<size_t>(length)) : 0;
    n = std::min<size_t>(n, 255);
    return WriteU8(static_cast<uint8_t>(n)) && Put(text ? text : "", n);
}

bool CVSyncProtocolStream::WriteBytes16(const void* data, size_t n) {
    n = std::min<size_t>(n, 65535);
    return WriteU16(static_cast<uint16_t>(n)) && Put(data, n);
}

bool CVSyncProtocolStream::WriteBitMask(uint16_t bits, uint64_t mask) {
    const int bytes = (static_cast<int>(bits) - 1) / 8 + 1;  // toward zero: 0 bits still carry one byte
    if (!WriteU16(bits))
        return false;
    for (int i = 0; i < bytes; ++i) {
        if (!WriteU8(i < 8 ? static_cast<uint8_t>(mask >> (8 * i)) : 0))
            return false;
    }
    return true;
}

bool CVSyncProtocolStream::WriteScrambledText(const char* text) {
    if (!text)
        return WriteString16(nullptr, 0);
    const size_t n = std::min<size_t>(std::strlen(text), 65535 - 9);
    const size_t padded = (n + 2 + 7) / 8 * 8;
    std::vector<uint8_t> block;
    try {
        block.assign(padded, 0);
    } catch (const std::bad_alloc&) {
        error_->Set(kCVStreamErrNoMemory);
        return false;
    }
    cvPutU16(block.data(), static_cast<uint16_t>(n));
    std::memcpy(block.data() + 2, text, n);
    scramble(block.data(), padded);
    const bool ok = WriteU16(static_cast<uint16_t>(padded)) && Put(block.data(), padded);
    wipe(block.data(), block.size());
    return ok;
}

bool CVSyncProtocolStream::WriteBytes(const void* data, size_t n) {
    return Put(data, n);
}

bool CVSyncProtocolStream::FlushFragment() {
    if (Failed())
        return false;
    if (type_ == 0)
        return WriteBuffer();
    FinishHeader(false);
    return WriteBuffer() && StartContinuation();
}

bool CVSyncProtocolStream::EndMessage(int flag) {
    if (Failed())
        return false;
    if (type_ != 0) {
        FinishHeader(true);
        type_ = 0;
    }
    if (!WriteBuffer())
        return false;
    if (hooks_[0])
        hooks_[0](hookArgument_);
    insideIo_ = true;
    const bool ok = top_ && top_->EndRequest(flag);
    insideIo_ = false;
    if (hooks_[1])
        hooks_[1](hookArgument_);
    lastActivity_ = NowSeconds();
    return ok && !Failed();
}

void CVSyncProtocolStream::BeginCapture() {
    capturing_ = cvMd5Init(&md5_);
}

void CVSyncProtocolStream::EndCapture(uint8_t digest[16]) {
    if (capturing_)
        cvMd5Final(&md5_, digest);
    else
        std::memset(digest, 0, 16);
    capturing_ = false;
}

bool CVSyncProtocolStream::KeepAlive() {
    if (Failed() || !top_)
        return false;
    const uint32_t now = NowSeconds();
    if (now < lastActivity_ + keepAliveInterval_)
        return true;
    const int64_t last = top_->GetOption(0, kCVGetLastActivity);
    if (last == 0)
        return true;
    lastActivity_ = static_cast<uint32_t>(last);
    if (now < lastActivity_ + keepAliveInterval_)
        return !Failed();
    if (top_->GetOption(0, kCVGetOwnKeepAlive) != 0) {
        top_->KeepAlive();
    } else if (insideIo_) {
        // The stream is busy with our own read or write; the next call catches up.
    } else if (type_ != 0) {
        FlushFragment();
    } else {
        BeginRecord(kCVKeepAliveRecordType, kCVKeepAliveRecordId);
        EndMessage(0);
    }
    lastActivity_ = NowSeconds();
    return !Failed();
}

// --- Reader ---

bool CVSyncProtocolStream::FillReadAhead(size_t needed) {
    if (inBuffer_.size() < kCVSyncReadAhead) {
        try {
            inBuffer_.resize(kCVSyncReadAhead);
        } catch (const std::bad_alloc&) {
            error_->Set(kCVStreamErrNoMemory);
            return false;
        }
    }
    if (hooks_[2])
        hooks_[2](hookArgument_);
    insideIo_ = true;
    const ptrdiff_t got = top_ ? top_->Read(inBuffer_.data(), inBuffer_.size()) : -1;
    insideIo_ = false;
    if (hooks_[3])
        hooks_[3](hookArgument_);
    lastActivity_ = NowSeconds();
    if (got <= 0) {
        // Set first wins: a lower layer's own reason stays in front.
        error_->SetWithNumber(kCVStreamErrRead, static_cast<int64_t>(needed));
        return false;
    }
    inPos_ = 0;
    inEnd_ = static_cast<size_t>(got);
    return !Failed();
}

bool CVSyncProtocolStream::ReadRaw(void* buffer, size_t n) {
    if (Failed())
        return false;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    size_t left = n;
    while (left > 0) {
        if (inPos_ == inEnd_ && !FillReadAhead(n))
            return false;
        const size_t k = std::min(left, inEnd_ - inPos_);
        std::memcpy(p, inBuffer_.data() + inPos_, k);
        inPos_ += k;
        p += k;
        left -= k;
    }
    return true;
}

bool CVSyncProtocolStream::ReadFragmentHeader(bool continuation) {
    for (;;) {
        uint8_t h[9];
        if (!ReadRaw(h, 7))
            return false;
        const uint16_t length = cvGetU16(h);
        const uint16_t id = cvGetU16(h + 2);
        const uint8_t flags = h[4];
        uint16_t left = 0;
        if (length < 5) {
            error_->SetWithNumber(kCVStreamErrProtocol, length);
            return false;
        }
        const bool first = (flags & 1) != 0;
        uint32_t fragment = 0;
        if (first) {
            left = static_cast<uint16_t>(length - 5);
        } else {
            // A continuation carries 9 header bytes: a shorter length field would underflow the payload count.
            if (length < 7) {
                error_->SetWithNumber(kCVStreamErrProtocol, length);
                return false;
            }
            if (!ReadRaw(h + 7, 2))
                return false;
            fragment = cvGetU32(h + 5);
            left = static_cast<uint16_t>(length - 7);
        }
        if (id == kCVKeepAliveRecordId) {
            // Dropped wherever it comes, also between two fragments of another record.
            uint8_t scratch[64];
            while (left > 0) {
                const uint16_t k = std::min<uint16_t>(left, sizeof scratch);
                if (!ReadRaw(scratch, k))
                    return false;
                left = static_cast<uint16_t>(left - k);
            }
            continue;
        }
        if (continuation == first || (continuation && fragment != inFragment_ + 1)) {
            error_->SetWithNumber(kCVStreamErrProtocol, first ? 1 : 2);
            return false;
        }
        if (first) {
            inType_ = cvGetU16(h + 5);
            inId_ = id;
        }
        inFragment_ = fragment;
        inLength_ = length;
        inFlags_ = flags;
        inLeft_ = left;
        inRecord_ = true;
        return true;
    }
}

bool CVSyncProtocolStream::NextRecord() {
    if (Failed())
        return false;
    if (inRecord_ && !SkipRest())
        return false;
    resumeOffset_ = 0;
    return ReadFragmentHeader(false);
}

long CVSyncProtocolStream::ReadData(void* buffer, size_t n) {
    if (Failed())
        return -1;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        if (inLeft_ == 0) {
            if (!inRecord_ || (inFlags_ & 2))
                break;
            if (!ReadFragmentHeader(true))
                return -1;
            continue;
        }
        const size_t k = std::min<size_t>(n - done, inLeft_);
        if (!ReadRaw(p + done, k))
            return -1;
        inLeft_ = static_cast<uint16_t>(inLeft_ - k);
        done += k;
        bytesRead_ += static_cast<uint32_t>(k);
    }
    return static_cast<long>(done);
}

bool CVSyncProtocolStream::ReadU8(uint8_t* v) {
    return Read(v, 1);
}

bool CVSyncProtocolStream::ReadU16(uint16_t* v) {
    uint8_t b[2];
    if (!Read(b, 2))
        return false;
    *v = cvGetU16(b);
    return true;
}

bool CVSyncProtocolStream::ReadU32(uint32_t* v) {
    uint8_t b[4];
    if (!Read(b, 4))
        return false;
    *v = cvGetU32(b);
    return true;
}

bool CVSyncProtocolStream::ReadI32(int32_t* v) {
    uint32_t u = 0;
    if (!ReadU32(&u))
        return false;
    *v = static_cast<int32_t>(u);
    return true;
}

bool CVSyncProtocolStream::ReadU64(uint64_t* v) {
    uint32_t low = 0, high = 0;
    if (!ReadU32(&low) || !ReadU32(&high))
        return false;
    *v = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool CVSyncProtocolStream::Skip(size_t n) {
    uint8_t scratch[64];
    while (n > 0) {
        const size_t k = std::min(n, sizeof scratch);
        if (ReadData(scratch, k) != static_cast<long>(k))
            return false;
        n -= k;
    }
    return true;
}

bool CVSyncProtocolStream::SkipRest() {
    uint8_t scratch[64];
    for (;;) {
        const long k = ReadData(scratch, sizeof scratch);
        if (k < 0)
            return false;
        if (k == 0)
            break;
    }
    inRecord_ = false;
    return true;
}

bool CVSyncProtocolStream::SkipToRecord(uint16_t id) {
    if (id == 65535)
        id = lastId_;
    for (;;) {
        if (!NextRecord())
            return false;
        if (inId_ == id)
            return SkipRest();
    }
}

void CVSyncProtocolStream::GetPosition(uint16_t pending, uint32_t* fragment, uint16_t* offset) const {
    uint32_t at = static_cast<uint32_t>(inLength_ - inLeft_);
    at = at >= pending ? at - pending : 0;
    if (inFragment_ == 0 && resumeOffset_ != 0 && at >= 5)
        at = at - 5 + resumeOffset_;
    *fragment = inFragment_;
    *offset = static_cast<uint16_t>(at);
}
