// ZYRStreamWriter: a buffered text sink over a large-string handle open for writing. Text collects in the buffer
// and goes to the handle in pieces of at least kCommitSize characters, so a record of any size needs memory for
// one piece only; flush() hands over what is left (an empty piece too). Nothing is flushed when the writer goes.
// Threads: not locked; one thread at a time, as its handle.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/persistence/ZYRTextSink.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRBigString;

class ZYRStreamWriter : public platform::Object, public ZYRTextSink {
  public:
    static constexpr std::size_t kCommitSize = 16384;

    ZYRStreamWriter() = default;
    static std::shared_ptr<ZYRStreamWriter> initwithBigString(std::shared_ptr<ZYRBigString> target);

    // Appends; once the buffer holds kCommitSize characters or more, commitBuffer(). The handle's errors pass.
    void write(std::u16string_view text) override;
    // Writes the whole buffer to the handle and starts an empty one.
    void commitBuffer();
    void flush() { commitBuffer(); }

    const std::shared_ptr<ZYRBigString>& bigInput() const { return bigInput_; }
    void setBigInput(std::shared_ptr<ZYRBigString> target) { bigInput_ = std::move(target); }
    const std::u16string& sb() const { return sb_; }
    void setSb(std::u16string buffer) { sb_ = std::move(buffer); }

  private:
    std::shared_ptr<ZYRBigString> bigInput_;
    std::u16string sb_;
};

}  // namespace objectlayer
