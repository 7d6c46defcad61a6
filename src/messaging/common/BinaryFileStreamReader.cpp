#include "messaging/common/BinaryFileStreamReader.h"

#include <algorithm>

#include "messaging/common/LastError.h"

namespace {

constexpr I32 kCountBytes = 4;  // width of a chunk count

}  // namespace

CQdBinaryFileStreamReader::~CQdBinaryFileStreamReader() {
    if (stream_)
        (void)stream_->Close();
}

qd::CqdStreamWrapper* CQdBinaryFileStreamReader::stream() {
    if (stream_)
        return stream_.get();
    (void)GetLastErr()->Clear();
    const ETINT32 opened = file_.Open(path_.c_str(), "rb");
    if (opened != ERR_Success) {
        QD_SET_LAST_ERR(kErrQueuedItemFileOpen, nullptr, opened, path_.c_str());
        return nullptr;
    }
    if (file_.Seek(startOffset_) != 0) {
        QD_SET_LAST_ERR(kErrQueuedItemFileOpen, nullptr, -1, path_.c_str());
        (void)file_.Close();
        return nullptr;
    }
    totalLeft_ = length_;
    chunkLeft_ = 0;
    stream_ = std::make_unique<qd::CqdStreamWrapper>(&file_);
    return stream_.get();
}

I32 CQdBinaryFileStreamReader::Read(void* buffer, I32 count) {
    qd::CqdStreamWrapper* in = stream();
    if (in == nullptr)
        return -1;
    if (buffer == nullptr || count <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    I32 remaining = count;
    while (remaining > 0) {
        if (chunkLeft_ == 0 && totalLeft_ > 0) {
            if (in->ReadU32(&chunkLeft_) != ERR_Success)
                return -1;
            totalLeft_ -= kCountBytes;
            // A count that claims more than the segment still holds would read whatever follows it in the file.
            if (chunkLeft_ > static_cast<UI32>(std::max<I32>(totalLeft_, 0))) {
                chunkLeft_ = 0;
                totalLeft_ = 0;
                QD_SET_LAST_ERR(qd::kErrBadStreamParam, nullptr, 0, path_.c_str());
                return -1;
            }
        }
        if (chunkLeft_ == 0)
            break;
        const I32 n = static_cast<I32>(std::min<UI32>(static_cast<UI32>(remaining), chunkLeft_));
        // A payload that cannot be read is a damaged file: what was delivered is not the binary.
        if (in->ReadRaw(out + (count - remaining), n) != ERR_Success)
            return -1;
        remaining -= n;
        chunkLeft_ -= static_cast<UI32>(n);
        totalLeft_ -= n;
    }
    return count - remaining;
}
