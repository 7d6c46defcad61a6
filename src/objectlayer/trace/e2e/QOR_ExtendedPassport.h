// QOR_ExtendedPassport: the 304-byte binary passport that travels with a traced request as an HTTP header value
// ("QOR-PASSPORT"), so that the servers on the request's path can attach their traces to the device's end-to-end
// trace.
//
// A passport is built from the byte template of its trace level (1 low, 2 medium, 3 high, 4 none) with the
// request's ids written over their fields:
//   bytes 7-8      trace flags of the level (low 00 00, medium 89 0A, high 9F 0D, none 00 08)
//   bytes 149-180  transaction id: the upper-case hex form of the transport id, as 32 ASCII characters
//   bytes 186-201  root context id (when given; otherwise the template's zero placeholder stays)
//   bytes 202-217  connection id, always zero
//   bytes 284-299  terminal id (zero when none is given)
// Every id given must be 16 bytes long; a shorter or longer id throws the platform's InvalidArgumentException,
// since it would move every later field.
//
//     auto passport = QOR_ExtendedPassport::createPassportWithRootId(rootId, 2);
//     request.headers.emplace_back("QOR-PASSPORT", u8(passport->passportHttpHeader()));
//
// Threads: a passport is made by one thread; once made it may be read from any thread. Setters are for the owner.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace objectlayer {

class QOR_ExtendedPassport : public platform::Object {
  public:
    using Bytes = std::vector<uint8_t>;

    static constexpr size_t kLength = 304;
    static constexpr int32_t kTraceLevelLow = 1;
    static constexpr int32_t kTraceLevelMedium = 2;
    static constexpr int32_t kTraceLevelHigh = 3;
    static constexpr int32_t kTraceLevelNone = 4;

    // initWithRootId:andTraceLevel:andTransportId:andTerminalId:. A level outside 1-4 writes "Invalid trace level
    // %i. Reverting to medium trace level" to the system log and builds the medium passport. Without a transport
    // id a new UUID stands in; without a terminal id 16 zero bytes.
    QOR_ExtendedPassport(std::optional<Bytes> rootId, int32_t traceLevel, std::optional<Bytes> transportId,
                         std::optional<Bytes> terminalId);
    // initWithRootId:andTraceLevel:, without transport and terminal id.
    QOR_ExtendedPassport(std::optional<Bytes> rootId, int32_t traceLevel);
    // init: a new UUID as root context id, level 2.
    QOR_ExtendedPassport();

    // A new passport with a new UUID as root context id, level 2.
    static std::shared_ptr<QOR_ExtendedPassport> createPassport();
    static std::shared_ptr<QOR_ExtendedPassport> createPassportWithRootId(std::optional<Bytes> rootId,
                                                                          int32_t traceLevel);

    // The 16 bytes of a newly generated (version 4) UUID; throws std::runtime_error when no random bytes can be had.
    static Bytes getuuidAsData();
    // The standard 36-character text form of a new UUID.
    static std::u16string getuuidAsString();

    // The upper-case hex form of the 304 bytes (608 characters).
    std::u16string passportHttpHeader() const;
    // The upper-case hex form of the root context id (32 characters); empty without one.
    std::u16string correlationIdHttpHeader() const;

    // Removes every blank, then one "<" at the start and one ">" at the end, and upper-cases the rest: turns the
    // bracketed, blank-grouped listing of a byte string ("<0a1b2c3d 4e>") into its hex form.
    static std::u16string stripInvalidCharactersFromString(const std::u16string& text);
    // Two upper-case hex digits per byte, no separators.
    static std::u16string hexString(const Bytes& bytes);

    // The four level templates, 304 bytes each.
    static const Bytes& templateForLevel(int32_t traceLevel);

    const Bytes& mEPPNetData() const { return netData_; }
    void setMEPPNetData(Bytes value) { netData_ = std::move(value); }
    const Bytes& mEPPSkelHi() const { return skelHi_; }
    void setMEPPSkelHi(Bytes value) { skelHi_ = std::move(value); }
    const Bytes& mEPPSkelLo() const { return skelLo_; }
    void setMEPPSkelLo(Bytes value) { skelLo_ = std::move(value); }
    const Bytes& mEPPSkelMed() const { return skelMed_; }
    void setMEPPSkelMed(Bytes value) { skelMed_ = std::move(value); }
    const Bytes& mEPPSkelNone() const { return skelNone_; }
    void setMEPPSkelNone(Bytes value) { skelNone_ = std::move(value); }
    const Bytes& mEPPTerminalID() const { return terminalId_; }
    void setMEPPTerminalID(Bytes value) { terminalId_ = std::move(value); }
    const Bytes& mEPPTransactionID() const { return transactionId_; }
    void setMEPPTransactionID(Bytes value) { transactionId_ = std::move(value); }
    const std::optional<Bytes>& mEPPRawTransactionID() const { return rawTransactionId_; }
    void setMEPPRawTransactionID(std::optional<Bytes> value) { rawTransactionId_ = std::move(value); }
    const Bytes& mEPPConnectionID() const { return connectionId_; }
    void setMEPPConnectionID(Bytes value) { connectionId_ = std::move(value); }
    const std::optional<Bytes>& mEPPRootContextID() const { return rootContextId_; }
    void setMEPPRootContextID(std::optional<Bytes> value) { rootContextId_ = std::move(value); }

  private:
    Bytes netData_;
    Bytes skelHi_, skelLo_, skelMed_, skelNone_;
    Bytes terminalId_;
    Bytes transactionId_;
    std::optional<Bytes> rawTransactionId_;
    Bytes connectionId_;
    std::optional<Bytes> rootContextId_;
};

}  // namespace objectlayer
