// Shared by the transport tests.
#pragma once

#include <algorithm>
#include <cstring>

#include "messaging/client/transport/TMReadFunction.h"
#include "support/msgserver/TmWireCodec.h"

// A source over fixed bytes, handing out at most `step` bytes a call.
class BytesSource final : public TMReadFunction {
  public:
    explicit BytesSource(testsupport::Bytes data, size_t step = 1 << 20) : data_(std::move(data)), step_(step) {}
    I32 Read(UI8* buffer, I32 size) override {
        if (buffer == nullptr)
            return size == -1 ? 0 : -1;
        const size_t n = std::min({static_cast<size_t>(size), step_, data_.size() - pos_});
        std::memcpy(buffer, data_.data() + pos_, n);
        pos_ += n;
        return static_cast<I32>(n);
    }

  private:
    testsupport::Bytes data_;
    size_t step_;
    size_t pos_ = 0;
};
