#include "objectlayer/trace/e2e/QOR_ExtendedPassport.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "objectlayer/trace/ZYRSystemLog.h"
#include "platform/core/Exception.h"
#include "platform/crypto/Uuid.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

constexpr size_t kFlagsOffset = 7;
constexpr size_t kTransactionIdOffset = 149;
constexpr size_t kTransactionIdLength = 32;
constexpr size_t kRootContextOffset = 186;
constexpr size_t kConnectionIdOffset = 202;
constexpr size_t kTerminalIdOffset = 284;
constexpr size_t kIdLength = 16;

void putText(QOR_ExtendedPassport::Bytes& out, size_t offset, std::string_view text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        out[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0x20;
}

void putBytes(QOR_ExtendedPassport::Bytes& out, size_t offset, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

QOR_ExtendedPassport::Bytes makeTemplate(uint8_t flagHigh, uint8_t flagLow) {
    QOR_ExtendedPassport::Bytes p(QOR_ExtendedPassport::kLength, 0);
    putBytes(p, 0, {0x2A, 0x54, 0x48, 0x2A, 0x03, 0x01, 0x30});
    putBytes(p, kFlagsOffset, {flagHigh, flagLow});
    putText(p, 9, "QOR_E2E_TA_PlugIn", 32);
    putBytes(p, 41, {0x00, 0x00});
    putText(p, 43, "QOR_E2E_TA_User", 32);
    putText(p, 75, "QOR_E2E_TA_Request", 40);
    putBytes(p, 115, {0x00, 0x05});
    putText(p, 117, "QOR_E2E_TA_PlugIn", 32);
    // Placeholder of the transaction id: 32 ASCII zeros; the root context, connection and terminal ids stay zero.
    putText(p, kTransactionIdOffset, std::string(kTransactionIdLength, '0'), kTransactionIdLength);
    putBytes(p, 181, {0x20, 0x20, 0x20, 0x00, 0x07});
    putBytes(p, 218, {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0xE2});
    putBytes(p, 226, {0x2A, 0x54, 0x48, 0x2A, 0x01, 0x00, 0x27, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00,
                      0x02, 0x00, 0x01, 0x04, 0x00, 0x08, 0x58, 0x00, 0x02, 0x00, 0x02, 0x04, 0x00,
                      0x08, 0x30, 0x00, 0x02, 0x00, 0x03, 0x02, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00});
    putBytes(p, 265,
             {0x2A, 0x54, 0x48, 0x2A, 0x01, 0x00, 0x23, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x03,
              0x00, 0x17});
    putBytes(p, 300, {0x2A, 0x54, 0x48, 0x2A});
    return p;
}

void checkIdLength(const QOR_ExtendedPassport::Bytes& id, const char16_t* what) {
    if (id.size() != kIdLength)
        platform::throwInvalidArgument(platform::format(u"%s must be 16 bytes long, not %zu", what, id.size()));
}

void overwrite(QOR_ExtendedPassport::Bytes& out, size_t offset, const QOR_ExtendedPassport::Bytes& id) {
    std::copy(id.begin(), id.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

const QOR_ExtendedPassport::Bytes& QOR_ExtendedPassport::templateForLevel(int32_t traceLevel) {
    static const Bytes low = makeTemplate(0x00, 0x00);
    static const Bytes medium = makeTemplate(0x89, 0x0A);
    static const Bytes high = makeTemplate(0x9F, 0x0D);
    static const Bytes none = makeTemplate(0x00, 0x08);
    switch (traceLevel) {
        case kTraceLevelLow:
            return low;
        case kTraceLevelHigh:
            return high;
        case kTraceLevelNone:
            return none;
        default:
            return medium;
    }
}

QOR_ExtendedPassport::QOR_ExtendedPassport(std::optional<Bytes> rootId, int32_t traceLevel,
                                           std::optional<Bytes> transportId, std::optional<Bytes> terminalId) {
    if (rootId)
        checkIdLength(*rootId, u"root context id");
    if (transportId)
        checkIdLength(*transportId, u"transport id");
    if (terminalId)
        checkIdLength(*terminalId, u"terminal id");

    skelHi_ = templateForLevel(kTraceLevelHigh);
    skelLo_ = templateForLevel(kTraceLevelLow);
    skelMed_ = templateForLevel(kTraceLevelMedium);
    skelNone_ = templateForLevel(kTraceLevelNone);
    rootContextId_ = std::move(rootId);
    terminalId_ = terminalId ? std::move(*terminalId) : Bytes(kIdLength, 0);

    switch (traceLevel) {
        case kTraceLevelLow:
            netData_ = skelLo_;
            break;
        case kTraceLevelMedium:
            netData_ = skelMed_;
            break;
        case kTraceLevelHigh:
            netData_ = skelHi_;
            break;
        case kTraceLevelNone:
            netData_ = skelNone_;
            break;
        default:
            ZYRSystemLog::log(u"Invalid trace level %i. Reverting to medium trace level", traceLevel);
            netData_ = skelMed_;
    }

    Bytes transport = transportId ? std::move(*transportId) : getuuidAsData();
    std::string hex = platform::u8(hexString(transport));
    transactionId_.assign(hex.begin(), hex.end());
    connectionId_.assign(kIdLength, 0);

    overwrite(netData_, kTransactionIdOffset, transactionId_);
    if (rootContextId_)
        overwrite(netData_, kRootContextOffset, *rootContextId_);
    overwrite(netData_, kConnectionIdOffset, connectionId_);
    overwrite(netData_, kTerminalIdOffset, terminalId_);
}

QOR_ExtendedPassport::QOR_ExtendedPassport(std::optional<Bytes> rootId, int32_t traceLevel)
    : QOR_ExtendedPassport(std::move(rootId), traceLevel, std::nullopt, std::nullopt) {}

QOR_ExtendedPassport::QOR_ExtendedPassport() : QOR_ExtendedPassport(getuuidAsData(), kTraceLevelMedium) {}

std::shared_ptr<QOR_ExtendedPassport> QOR_ExtendedPassport::createPassport() {
    return std::make_shared<QOR_ExtendedPassport>();
}

std::shared_ptr<QOR_ExtendedPassport> QOR_ExtendedPassport::createPassportWithRootId(std::optional<Bytes> rootId,
                                                                                     int32_t traceLevel) {
    return std::make_shared<QOR_ExtendedPassport>(std::move(rootId), traceLevel);
}

QOR_ExtendedPassport::Bytes QOR_ExtendedPassport::getuuidAsData() {
    auto uuid = platform::crypto::randomUuid();
    if (!uuid)
        throw std::runtime_error("no random bytes for a UUID");
    return Bytes(uuid->begin(), uuid->end());
}

std::u16string QOR_ExtendedPassport::getuuidAsString() {
    auto uuid = platform::crypto::randomUuid();
    if (!uuid)
        throw std::runtime_error("no random bytes for a UUID");
    std::string text = platform::crypto::uuidToString(*uuid);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c >= 'a' && c <= 'f' ? c - 32 : c; });
    return platform::u16(text);
}

std::u16string QOR_ExtendedPassport::hexString(const Bytes& bytes) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

std::u16string QOR_ExtendedPassport::passportHttpHeader() const {
    return hexString(netData_);
}

std::u16string QOR_ExtendedPassport::correlationIdHttpHeader() const {
    return rootContextId_ ? hexString(*rootContextId_) : std::u16string();
}

std::u16string QOR_ExtendedPassport::stripInvalidCharactersFromString(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c != u' ')
            out += c;
    }
    if (!out.empty() && out.front() == u'<')
        out.erase(0, 1);
    if (!out.empty() && out.back() == u'>')
        out.pop_back();
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return out;
}

}  // namespace objectlayer
