#include "objectlayer/mbs/application/ZYRQdBinaryStreamReader.h"

#include "objectlayer/db/ZYRMBOReplayStream.h"

namespace objectlayer {

I32 ZYRQdBinaryStreamReader::pull(void* buffer, I32 count) {
    if (!source_)
        return 0;
    if (!source_->isStarted() && source_->mbo())
        source_->startStream();
    if (!source_->isOpenForRead())
        return 0;
    const I32 n = source_->readBytes(static_cast<uint8_t*>(buffer), count);
    if (n < 0 || (n < count && !source_->mbo()))
        source_->closeForRead();
    return n;
}

I32 ZYRQdBinaryStreamReader::Read(void* buffer, I32 count) {
    if (finished_)
        return 0;
    const I32 n = pull(buffer, count);
    if (count < 1)
        return n;
    if (n > 0)
        return n;
    finished_ = true;
    return 0;
}

}  // namespace objectlayer
