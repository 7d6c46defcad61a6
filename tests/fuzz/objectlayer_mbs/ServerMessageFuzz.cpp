// Server messages as the "ZYR" object receives them: the header text and the body go through the dispatcher to a
// package channel (whose listener drains a streamed body), and the body is read through the binary JSON stream
// with a small block and with the default one. Both reads must agree, and for valid UTF-8 without NUL bytes they
// must give exactly the body's UTF-16 text.
//
// Input: the first byte picks the small block size (16 to 1,039 bytes), the header runs up to the first line feed
// (none: no header, a callable-component message), the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "messaging/common/CqdBinary.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/mbs/application/ZYRQdBinaryJsonInputStream.h"
#include "objectlayer/mbs/application/ZYRQueueConnectionImpl.h"
#include "objectlayer/mbs/application/ZYRServerMessageDispatch.h"
#include "platform/files/ApplicationHome.h"
#include "platform/text/Utf.h"
#include "support/fuzz_driver/FuzzHome.h"

namespace {

using namespace objectlayer;

constexpr size_t kMaxInput = 1 << 20;

class Drain final : public ZYRMessageListener {
  public:
    void onMessage(const std::shared_ptr<ZYRJsonMessage>& message) override {
        if (const auto& stream = message->contentStream()) {
            size_t n = 0;
            while (stream->read() != 0)
                if (++n > kMaxInput * 2)
                    std::abort();  // a body of N bytes gives at most N code units
        }
    }
};

void setUpChannels() {
    // The channels keep their client id files under a home of the run's own.
    static testsupport::FuzzHome home("kolvaet-msgfuzz");
    static const bool done = [] {
        (void)platform::ApplicationHome::ensureCreated();
        auto streaming = ZYRConnectionProfile::getInstance();
        streaming->add(u"streaming", u"true");
        ZYRQueueConnectionImpl::getInstance(streaming, u"KOLVA:1.0")->setListener(std::make_shared<Drain>());
        ZYRQueueConnectionImpl::getInstance()->setListener(std::make_shared<Drain>());
        return true;
    }();
    (void)done;
}

std::u16string readAll(CqdBinary& binary, int64_t block) {
    auto stream = ZYRQdBinaryJsonInputStream::streamWithQdBinary(&binary, block);
    std::u16string text;
    char16_t buffer[257];
    for (int32_t n; (n = stream->readBlock(buffer, 257)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
        if (text.back() == 0) {
            text.pop_back();
            break;
        }
        if (text.size() > 2 * kMaxInput)
            std::abort();
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput)
        return 0;
    setUpChannels();
    const int64_t smallBlock = 16 + data[0] * 4;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    std::optional<std::u16string> header;
    std::string_view body = rest;
    if (newline != std::string_view::npos) {
        header = platform::utf8ToUtf16(rest.substr(0, newline)).value_or(u"");
        body = rest.substr(newline + 1);
    }
    CqdBinary binary;
    binary.SetData(body.data(), static_cast<UI32>(body.size()));
    (void)zyrDispatchServerMessage(header, &binary, static_cast<uint32_t>(body.size()));

    const std::u16string small = readAll(binary, smallBlock);
    const std::u16string whole = readAll(binary, ZYRQdBinaryJsonInputStream::kBlockBytes);
    if (small != whole)
        std::abort();
    if (body.find('\0') == std::string_view::npos)
        if (const auto expected = platform::utf8ToUtf16(body); expected && *expected != whole)
            std::abort();
    return 0;
}
