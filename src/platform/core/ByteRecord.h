// Length-prefixed little-endian records: the layout of the small binary files the platform and the vault
// keep (the keychain's item list, a vault's record). Reading never goes past the end: a short or damaged
// record gives false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

inline void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The size as a 32-bit count, then the bytes.
template <typename Bytes>
void putBytes(std::vector<uint8_t>& out, const Bytes& bytes) {
    putU32(out, static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

class ByteRecordReader {
  public:
    explicit ByteRecordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool u8(uint8_t& out) {
        if (position_ >= bytes_.size())
            return false;
        out = bytes_[position_++];
        return true;
    }
    bool u32(uint32_t& out) {
        if (bytes_.size() - position_ < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
            out |= static_cast<uint32_t>(bytes_[position_++]) << (8 * i);
        return true;
    }
    bool i32(int32_t& out) {
        uint32_t raw = 0;
        if (!u32(raw))
            return false;
        out = static_cast<int32_t>(raw);
        return true;
    }
    // A count and that many bytes, into any container with assign(first, last).
    template <typename Bytes>
    bool bytes(Bytes& out) {
        uint32_t size = 0;
        if (!u32(size) || bytes_.size() - position_ < size)
            return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + size));
        position_ += size;
        return true;
    }
    bool atEnd() const { return position_ == bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace platform
