// ZYRTextSink: where a writer of text puts it, one piece at a time (ZYRStreamWriter over a large string, or a
// string in memory). Failures of the sink are its own exceptions, passed to the writer's caller.
#pragma once

#include <string_view>

namespace objectlayer {

class ZYRTextSink {
  public:
    virtual ~ZYRTextSink() = default;
    virtual void write(std::u16string_view text) = 0;
};

}  // namespace objectlayer
