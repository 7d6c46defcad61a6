#include "messaging/common/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/Paths.h"

ETINT32 ECStream::Open(const TCHAR*, const TCHAR*) {
    qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return 0;
}

ETINT32 ECStream::Truncate() {
    qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return ERR_TypeMismatch;
}

ETINT32 ECStream::Read(ETINT32 n, ECString& out) {
    (void)out.Empty();
    if (n < 0 || n > std::numeric_limits<ETINT32>::max() - 2)
        return ERR_Failure;
    std::unique_ptr<char[]> buffer = TryAllocateArray<char>(static_cast<size_t>(n) + 2);  // zero-filled
    if (!qdipAssert(buffer != nullptr, "pnew", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_OutOfMemory;
    char* bytes = buffer.get();
    (void)out.Attach(std::move(buffer));
    ETINT32 r = Read(bytes, n);
    if (r < 0) {
        bytes[0] = '\0';
        return r;
    }
    // A stream that claims more than it was asked for still gets its terminators inside the buffer.
    ETINT32 end = std::min(r, n);
    bytes[end] = '\0';
    bytes[end + 1] = '\0';
    return r;
}

ETINT32 ECStream::Read(ETINT32 n, ECArray<unsigned char>& out) {
    if (n < 0 || out.SetLength(n, false) != ERR_Success) {
        (void)out.SetLength(0, false);
        return 0;
    }
    ETINT32 r = n == 0 ? 0 : Read(out.GetRawBufferPtr(), n);
    ETINT32 kept = r < 0 ? 0 : std::min(r, n);
    (void)out.SetLength(kept, false);
    return kept;
}

ETINT32 ECStream::Write(const TCHAR* text) {
    if (text == nullptr)
        return 0;
    return Write(static_cast<const void*>(text), static_cast<ETINT32>(std::strlen(text)));
}

ECFile::~ECFile() {
    (void)Close();
}

ETINT32 ECFile::Open(const TCHAR* path, const TCHAR* mode) {
    (void)Close();
    if (path == nullptr || mode == nullptr)
        return ERR_NotFound;
    file_ = std::fopen(path, mode);
    if (file_)
        path_ = path;
    return file_ ? ERR_Success : ERR_NotFound;
}

ETINT32 ECFile::Close() {
    if (file_ == nullptr)
        return ERR_Success;
    int rc = std::fclose(file_);
    file_ = nullptr;
    path_.clear();
    return rc == 0 ? ERR_Success : ERR_NotFound;
}

ETINT32 ECFile::Read(void* buffer, ETINT32 n) {
    if (file_ == nullptr || buffer == nullptr || n <= 0)
        return 0;
    return static_cast<ETINT32>(std::fread(buffer, 1, static_cast<size_t>(n), file_));
}

ETINT32 ECFile::Write(const void* buffer, ETINT32 n) {
    if (file_ == nullptr || buffer == nullptr || n <= 0)
        return 0;
    return static_cast<ETINT32>(std::fwrite(buffer, 1, static_cast<size_t>(n), file_));
}

ETINT32 ECFile::GetLength() {
    if (file_ == nullptr)
        return -1;
    long here = std::ftell(file_);
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end < 0 ? -1 : static_cast<ETINT32>(end);
}

ETINT32 ECFile::Seek(ETINT32 position) {
    if (file_ == nullptr || position < 0)
        return -1;
    return std::fseek(file_, position, SEEK_SET) == 0 ? 0 : -1;
}

ETINT32 ECFile::GetPosition() {
    if (file_ == nullptr)
        return -1;
    long here = std::ftell(file_);
    return here < 0 || here > 0x7FFFFFFF ? -1 : static_cast<ETINT32>(here);
}

ECMemoryFile::~ECMemoryFile() {
    (void)Close();
    dropSpill();
}

void ECMemoryFile::dropSpill() {
    if (!spill_)
        return;
    (void)spill_->Close();
    spill_.reset();
    (void)EDeleteFile(spillPath_.GetString());
    spillPath_.Empty();
}

ETINT32 ECMemoryFile::Open(const TCHAR*, const TCHAR*) {
    if (spill_)
        (void)spill_->Open(spillPath_.GetString(), "wb");
    position_ = 0;
    return ERR_Success;
}

ETINT32 ECMemoryFile::Close() {
    return spill_ ? spill_->Close() : ERR_Success;
}

ETINT32 ECMemoryFile::Read(void* buffer, ETINT32 n) {
    if (buffer == nullptr)
        return GetLength();
    if (n <= 0)
        return 0;
    if (spill_) {
        if (position_ == 0) {
            (void)spill_->Close();
            if (spill_->Open(spillPath_.GetString(), "rb") != ERR_Success)
                return ERR_NotFound;
            position_ = 1;
        }
        return spill_->Read(buffer, n);
    }
    ETINT32 count = std::min(n, data_.GetLength() - position_);
    if (count <= 0)
        return 0;
    std::memcpy(buffer, data_.GetRawBufferPtr() + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
}

ETINT32 ECMemoryFile::Write(const void* buffer, ETINT32 n) {
    if (n <= 0 || buffer == nullptr)
        return 0;
    if (spill_)
        return spill_->Write(buffer, n);  // a short count (a full disk, a stream already read) is the caller's to see
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    if (data_.GetLength() < kMemoryFileSpillSize - n) {
        if (ETINT32 rc = data_.SetAt(data_.GetLength(), bytes, n); rc != ERR_Success)
            return rc;
        return n;
    }
    // Move to a file of our own: a fresh, exclusively created, owner-only temporary file.
    ECString path;
    if (!qdipAssert(MakeTempFileName(nullptr, "memfile", path), "retval==RETCODE_Success", __PRETTY_FUNCTION__,
                    __FILE__, __LINE__))
        return ERR_NotFound;
    auto file = std::make_unique<ECFile>();
    ETINT32 rc = file->Open(path.GetString(), "wb");
    if (!qdipAssert(rc == RETCODE_Success, "retval==RETCODE_Success", __PRETTY_FUNCTION__, __FILE__, __LINE__)) {
        (void)EDeleteFile(path.GetString());
        return rc;
    }
    // The bytes held so far go first; unless all of them reach the file the stream stays in memory with them.
    if (data_.GetLength() > 0 && file->Write(data_.GetRawBufferPtr(), data_.GetLength()) != data_.GetLength()) {
        qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        (void)file->Close();
        (void)EDeleteFile(path.GetString());
        return ERR_Failure;
    }
    data_.RemoveAll();
    spill_ = std::move(file);
    spillPath_ = path;
    position_ = 0;
    return spill_->Write(buffer, n);
}

ETINT32 ECMemoryFile::Truncate() {
    dropSpill();
    data_.RemoveAll();
    position_ = 0;
    return ERR_Success;
}

ETINT32 ECMemoryFile::GetLength() {
    return spill_ ? spill_->GetLength() : data_.GetLength();
}

ETINT32 ECMemoryFile::Seek(ETINT32 position) {
    if (spill_)
        return spill_->Seek(position);
    if (position < 0 || position >= data_.GetLength())
        return -1;
    position_ = position;
    return 0;
}
