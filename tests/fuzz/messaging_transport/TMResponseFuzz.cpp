// Parses a TM response from arbitrary bytes. Byte 0 picks how: bit 0 decrypts with a fixed 20-byte response key,
// bits 1-3 the size of the pieces the source hands out. Any input must end in a result code, never a crash, a
// hang or an allocation beyond the stated bounds; a payload that reads must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "messaging/client/transport/CryptProvider.h"
#include "messaging/client/transport/TMPacket.h"

namespace {

class PieceSource final : public TMReadFunction {
  public:
    PieceSource(const uint8_t* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
    I32 Read(UI8* buffer, I32 size) override {
        if (buffer == nullptr)
            return size == -1 ? 0 : -1;
        size_t n = size_ - pos_;
        if (n > static_cast<size_t>(size))
            n = static_cast<size_t>(size);
        if (n > piece_)
            n = piece_;
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return static_cast<I32>(n);
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t piece_;
    size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    static std::unique_ptr<CryptProvider> provider = [] {
        std::unique_ptr<CryptProvider> p;
        if (CreateCryptProvider(&p) != 0)
            std::abort();
        return p;
    }();
    const bool useKey = (data[0] & 1) != 0;
    const size_t piece = 1u << ((data[0] >> 1) & 7);
    const CryptBytes key = useKey ? CryptBytes(20, 0x11) : CryptBytes{};

    auto packet = CreateTMPacket(kTMVersion, provider.get());
    std::unique_ptr<TMParseContext> parse;
    if (CreateTMParseContext(nullptr, std::make_unique<PieceSource>(data + 1, size - 1, piece), packet.get(), &parse) != 0)
        return 0;
    if (packet->totalLength < kTMMinTotalLength || packet->totalLength >= kTMMaxTotalLength)
        std::abort();
    if (ParseTMPublicHeader(parse.get(), packet.get()) != 0) {
        AbandonTMParseContext(std::move(parse));
        return 0;
    }
    if (packet->cookie.size() > kTMMaxCookie || packet->headerKey.size() > kTMMaxHeaderKey)
        std::abort();
    TMReadFunctionPtr payload;
    if (ParseTMPacket(std::move(parse), packet.get(), key, &payload) != 0)
        return 0;
    if (packet->bodyKey.size() > kTMMaxBodyKey || packet->authData.size() > kTMMaxAuthData ||
        packet->sourceAddress.size() > kTMMaxAddress || packet->targetAddress.size() > kTMMaxAddress)
        std::abort();
    (void)TMRestoreAddress(packet->sourceAddress);
    std::vector<UI8> buffer(4096);
    size_t total = 0;
    for (;;) {
        const I32 n = payload->Read(buffer.data(), static_cast<I32>(buffer.size()));
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
        if (total > (64u << 20))
            std::abort();  // inflation is bounded by what a test input can expand to
    }
    return 0;
}
