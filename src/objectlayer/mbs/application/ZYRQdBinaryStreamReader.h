// ZYRQdBinaryStreamReader: lets the messaging layer pull the bytes of an outgoing device-to-server stream (a
// type-25 parameter) from a replay stream of the object layer.
//
// A replay stream bound to a business object is filled by its writer thread, so a short read is not its end; a
// stream without one was filled beforehand, so a short read is its end and the stream is closed for reading.
// Once a pull gives nothing the reader is finished and gives 0 from then on.
//
// Threads: the messaging layer's sending thread; the source must outlive the reader.
#pragma once

#include <memory>

#include "messaging/common/CqdBinary.h"

namespace objectlayer {

class ZYRMBOReplayStream;

class ZYRQdBinaryStreamReader final : public QdBinaryStreamReader {
  public:
    explicit ZYRQdBinaryStreamReader(std::shared_ptr<ZYRMBOReplayStream> source) : source_(std::move(source)) {}
    // The bytes delivered into buffer (at most count); 0 when no more come.
    I32 Read(void* buffer, I32 count) override;
    bool finished() const { return finished_; }

  private:
    I32 pull(void* buffer, I32 count);

    std::shared_ptr<ZYRMBOReplayStream> source_;
    bool finished_ = false;
};

}  // namespace objectlayer
