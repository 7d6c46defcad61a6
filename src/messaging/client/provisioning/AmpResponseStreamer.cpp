#include "messaging/client/provisioning/AmpResponseStreamer.h"

#include <algorithm>
#include <cstring>

CQdAmpResponseStreamer::CQdAmpResponseStreamer(const char* text)
    : bytes_(text != nullptr ? std::string_view(text) : std::string_view()) {}

I32 CQdAmpResponseStreamer::Read(void* buffer, I32 count) {
    if (count <= 0 || buffer == nullptr)
        return 0;
    const size_t n = std::min(static_cast<size_t>(count), bytes_.size() - position_);
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<I32>(n);
}
