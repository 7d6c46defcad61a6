/*
 * Encrypts what the caller writes and decrypts what it reads, with the stream beneath carrying the
 * result. Open loads the server's RSA key, the first Write or EndRequest sends a handshake with
 * two fresh AES keys, and the first Read takes the server's answer, which brings the
 * initialisation vector for receiving. From then on sendBuffer_ collects data for SendFrame, and
 * ReadFrame refills receiveData_ for Read. The receiving key waits in keyB_ between handshake and
 * answer, so a request must go out before anything is read.
 */
#include "engine/stream/CVE2eeStream.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/stream/CVStreamRegistry.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Random.h"

const std::array<uint8_t, 16> kCVE2eeCheckBlock = {'K', 'o', 'l', 'v', 'a', 'E', 't', ' ',
                                                   'e', '2', 'e', 'e', ' ', 'c', 'h', 'k'};

namespace {

constexpr uint16_t kRecordId = 200;
constexpr uint16_t kHandshakeType = 40;
constexpr uint16_t kAnswerAccepted = 20;
constexpr uint16_t kAnswerRefused = 1;

using platform::crypto::AesCipher;
using platform::crypto::AesMode;
using platform::crypto::CipherDirection;

// Gives the text between the BEGIN marker and the next five dashes. If the marker is missing,
// begin + 11 wraps to 10; that does no harm, because begin is tested before substr uses it.
std::string pemLabel(const std::vector<uint8_t>& data) {
    std::string text(data.begin(), data.end());
    size_t begin = text.find("-----BEGIN ");
    size_t end = text.find("-----", begin + 11);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    return text.substr(begin + 11, end - begin - 11);
}

bool startsWithPem(const std::vector<uint8_t>& data) {
    size_t i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.size() - i >= 11 && std::memcmp(data.data() + i, "-----BEGIN ", 11) == 0;
}

}  // namespace

std::unique_ptr<CVStream> cvNewRsaE2eeStream(std::unique_ptr<CVStream> lower, CVStreamError* error,
                                             const CVStreamAllocator* allocator, void* owner) {
    return std::make_unique<CVE2eeStream>(std::move(lower), error, allocator, owner);
}

CVE2eeStream::CVE2eeStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                           void* owner)
    : CVStream(std::move(lower), error, allocator, owner) {}

CVE2eeStream::~CVE2eeStream() {
    platform::crypto::secureWipe(keyB_.data(), keyB_.size());
}

// For a single block, ECB gives the same result as CBC with a zero initialisation vector. Output
// of another size counts as failure, so the copy stays within it.
std::optional<std::array<uint8_t, 16>> CVE2eeStream::CheckValue(const std::array<uint8_t, 16>& key) {
    auto out = platform::crypto::aesEncrypt(AesMode::Ecb, key, {}, kCVE2eeCheckBlock);
    if (!out || out->size() != 16)
        return std::nullopt;
    std::array<uint8_t, 16> value;
    std::memcpy(value.data(), out->data(), 16);
    return value;
}

bool CVE2eeStream::LoadPublicKey(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return error_->SetWithText(kCVStreamErrE2eeKeyFile, file), false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return error_->Set(kCVStreamErrE2eeKey), false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return error_->SetWithNumber(kCVStreamErrInternal, 4000), false;
    // Only data that starts as PEM has its label checked, which turns away a file labelled PRIVATE
    // KEY, for example; other data goes to parseList unchanged.
    if (startsWithPem(data)) {
        const std::string label = pemLabel(data);
        if (label != "CERTIFICATE" && label != "X509 CERTIFICATE" && label != "TRUSTED CERTIFICATE")
            return error_->Set(kCVStreamErrE2eeKey), false;
    }
    std::vector<std::shared_ptr<platform::Certificate>> certificates;
    platform::Certificate::parseList(data, certificates);
    if (certificates.empty())
        return error_->Set(kCVStreamErrE2eeKey), false;
    // The key comes from the first certificate, so in a chain the server's own must lead.
    publicKey_ = platform::RsaPublicKey::fromCertificate(*certificates.front());
    if (!publicKey_)
        return error_->Set(kCVStreamErrE2eeKey), false;
    return true;
}

bool CVE2eeStream::Open(CVStreamParams& params) {
    if (Failed())
        return false;
    LogHook("_log_e2ee", "rsa_e2ee");
    auto file = params.Get("e2ee_public_key");
    // The key is loaded before the base class opens, so a bad file ends here. LoadPublicKey
    // reports its own errors; an absent parameter is reported below.
    if (!file || !LoadPublicKey(*file)) {
        if (!file)
            error_->SetWithText(kCVStreamErrE2eeKeyFile, "");
        return false;
    }
    sendBuffer_.reserve(kMaxFrameData);
    return CVStream::Open(params);
}

void CVE2eeStream::Close() {
    publicKey_.reset();
    send_.reset();
    receive_.reset();
    platform::crypto::secureWipe(sendBuffer_);
    platform::crypto::secureWipe(receiveData_);
    CVStream::Close();
}

bool CVE2eeStream::Disconnect() {
    send_.reset();
    receive_.reset();
    // If the answer was never read, keyB_ still holds the receiving key, which ReadAnswer would
    // otherwise have wiped.
    platform::crypto::secureWipe(keyB_.data(), keyB_.size());
    return CVStream::Disconnect();
}

bool CVE2eeStream::SetKeysForTesting(const std::array<uint8_t, 16>& keyA, const std::array<uint8_t, 16>& ivA,
                                     const std::array<uint8_t, 16>& keyB, const std::array<uint8_t, 16>& ivB) {
    send_ = AesCipher::create(AesMode::Cbc, CipherDirection::Encrypt, keyA, ivA);
    receive_ = AesCipher::create(AesMode::Cbc, CipherDirection::Decrypt, keyB, ivB);
    // Both flags are set only when both ciphers exist; SendHandshake and ReadAnswer then return at
    // once and frames start immediately.
    handshakeSent_ = answerRead_ = send_.has_value() && receive_.has_value();
    return handshakeSent_;
}

bool CVE2eeStream::SendHandshake() {
    if (handshakeSent_)
        return true;
    handshakeSent_ = true;
    const size_t block = publicKey_ ? publicKey_->blockSize() : 0;
    if (block == 0)
        return error_->SetWithNumber(kCVStreamErrInternal, 4003), false;
    // The record's 16-bit length leaves out its own two bytes: a 2048-bit key gives block 256, a
    // record of 318 bytes and a length of 316.
    if (block + 62 >= 65536)
        return error_->SetWithNumber(kCVStreamErrInternal, 4004), false;
    std::array<uint8_t, 32> keys;
    std::array<uint8_t, 16> iv;
    if (!platform::crypto::fillRandom(keys))
        return error_->SetWithNumber(kCVStreamErrInternal, 4011), false;
    if (!platform::crypto::fillRandom(iv))
        return error_->SetWithNumber(kCVStreamErrInternal, 4011), false;
    std::array<uint8_t, 16> keyA;
    // The server receives all 32 bytes in one RSA block, sending key first, so this split must not
    // change. keyB_ is a member because its cipher has to wait for the vector in the answer.
    std::memcpy(keyA.data(), keys.data(), 16);
    std::memcpy(keyB_.data(), keys.data() + 16, 16);
    auto checkA = CheckValue(keyA);
    auto checkB = CheckValue(keyB_);
    if (!checkA || !checkB)
        return error_->SetWithNumber(kCVStreamErrInternal, 4005), false;
    std::vector<uint8_t> encrypted;
    bool ok = publicKey_->encrypt(keys.data(), keys.size(), encrypted);
    platform::crypto::secureWipe(keys.data(), keys.size());
    if (!ok)
        return error_->SetWithNumber(kCVStreamErrInternal, 4006), false;
    // This one cipher serves all later frames and carries the chaining state between them, so
    // every encrypted frame must go out, and in order, or the server cannot decrypt the next.
    send_ = AesCipher::create(AesMode::Cbc, CipherDirection::Encrypt, keyA, iv);
    platform::crypto::secureWipe(keyA.data(), keyA.size());
    if (!send_)
        return error_->SetWithNumber(kCVStreamErrInternal, 4007), false;

    std::vector<uint8_t> record(62 + block);
    // 11 bytes precede the RSA block and 51 follow it. With block 256 the check values start at
    // 269 and 285 and the vector at 302, which ends the record at 318.
    uint8_t* p = record.data();
    cvPutU16(p, static_cast<uint16_t>(block + 60));
    cvPutU16(p + 2, kRecordId);
    p[4] = 3;
    cvPutU16(p + 5, kHandshakeType);
    p[7] = 1;
    p[8] = 2;
    cvPutU16(p + 9, static_cast<uint16_t>(block));
    std::memcpy(p + 11, encrypted.data(), block);
    cvPutU16(p + 11 + block, 16);
    std::memcpy(p + 13 + block, checkA->data(), 16);
    std::memcpy(p + 29 + block, checkB->data(), 16);
    p[45 + block] = 16;
    std::memcpy(p + 46 + block, iv.data(), 16);
    return lower_->WriteFully(record.data(), record.size()) >= 0;
}

bool CVE2eeStream::ReadAnswer() {
    if (answerRead_)
        return true;
    answerRead_ = true;
    uint16_t type = 0;
    size_t rest = 0;
    if (!ReadAnswerHead(kRecordId, &type, &rest))
        return false;
    if (type == kAnswerRefused) {
        // Refusal: u16 and a 32-bit reason, then whatever the fragment still holds.
        uint8_t reason[6] = {0};
        if (rest < 6 || lower_->ReadFully(reason, 6) != 6)
            return error_->Set(kCVStreamErrProtocol), false;
        if (!SkipLowerBytes(rest - 6))
            return false;
        return error_->SetWithNumber(kCVStreamErrServerRefused, cvGetU32(reason + 2)), false;
    }
    if (type != kAnswerAccepted || rest < 17)
        return error_->Set(kCVStreamErrProtocol), false;
    uint8_t answer[17];
    if (lower_->ReadFully(answer, 17) != 17)
        return error_->SetWithNumber(kCVStreamErrRead, 17), false;
    if (answer[0] != 16)
        return error_->Set(kCVStreamErrProtocol), false;
    // Frames follow the answer directly, so bytes left unread here would be taken for the first
    // frame's length.
    if (!SkipLowerBytes(rest - 17))
        return false;
    std::array<uint8_t, 16> iv;
    std::memcpy(iv.data(), answer + 1, 16);
    receive_ = AesCipher::create(AesMode::Cbc, CipherDirection::Decrypt, keyB_, iv);
    platform::crypto::secureWipe(keyB_.data(), keyB_.size());
    if (!receive_)
        return error_->SetWithNumber(kCVStreamErrInternal, 4008), false;
    return true;
}

bool CVE2eeStream::SendFrame() {
    const size_t n = sendBuffer_.size();
    // Padding is added even to whole blocks: 20 data bytes get 12 bytes of value 11, 32 get 16
    // bytes of value 15. A full buffer of 4095 gets a single zero byte, and the resulting 4096
    // fits the u16 length.
    const size_t pad = 16 - n % 16;
    std::vector<uint8_t> plain(sendBuffer_);
    plain.insert(plain.end(), pad, static_cast<uint8_t>(pad - 1));
    // Two bytes are held for the length; update appends the ciphertext behind them, and the size
    // test confirms that all of it came out.
    std::vector<uint8_t> frame(2);
    frame.reserve(2 + plain.size());
    bool ok = send_ && send_->update(plain, frame) && frame.size() == 2 + plain.size();
    platform::crypto::secureWipe(plain);
    if (!ok)
        return error_->SetWithNumber(kCVStreamErrInternal, 4009), false;
    cvPutU16(frame.data(), static_cast<uint16_t>(frame.size() - 2));
    // This also empties the buffer, so the next frame starts from nothing.
    platform::crypto::secureWipe(sendBuffer_);
    return lower_->WriteFully(frame.data(), frame.size()) >= 0;
}

int CVE2eeStream::ReadFrame() {
    uint8_t head[2];
    ptrdiff_t r = lower_->ReadFully(head, 2);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;  // the data ended between frames
    if (r < 2)
        return error_->SetWithNumber(kCVStreamErrRead, 2), -1;
    const uint16_t length = cvGetU16(head);
    if (length == 0 || length % 16 != 0)
        return error_->Set(kCVStreamErrProtocol), -1;
    std::vector<uint8_t> cipher(length);
    r = lower_->ReadFully(cipher.data(), length);
    if (r < 0)
        return -1;
    if (r < length)
        return error_->SetWithNumber(kCVStreamErrRead, length), -1;
    // The old data must be gone first, because update appends and the size is compared with this
    // frame alone.
    platform::crypto::secureWipe(receiveData_);
    if (!receive_ || !receive_->update(cipher, receiveData_) || receiveData_.size() != length)
        return error_->SetWithNumber(kCVStreamErrInternal, 4010), -1;
    // The last byte is the pad count less one. With 32 bytes ending in 11, indexes 20 to 31 must
    // all hold 11, and 20 data bytes remain after the cut.
    const uint8_t last = receiveData_.back();
    if (last > 15 || static_cast<size_t>(last) + 1 > receiveData_.size())
        return error_->Set(kCVStreamErrProtocol), -1;
    for (size_t i = receiveData_.size() - 1 - last; i < receiveData_.size(); ++i)
        if (receiveData_[i] != last)
            return error_->Set(kCVStreamErrProtocol), -1;
    receiveData_.resize(receiveData_.size() - 1 - last);
    readPos_ = 0;
    return 1;
}

ptrdiff_t CVE2eeStream::Write(const void* data, size_t n) {
    if (Failed())
        return -1;
    CVReentryGuard guard(insideWrite_, error_);
    if (!guard.entered() || !SendHandshake())
        return -1;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < n) {
        // A full buffer is sent at once, so take is at least 1 in each round. Writing 5000 bytes
        // into an empty buffer sends 4095 and leaves 905 for a later Write or EndRequest.
        size_t take = std::min(n - done, kMaxFrameData - sendBuffer_.size());
        sendBuffer_.insert(sendBuffer_.end(), p + done, p + done + take);
        done += take;
        if (sendBuffer_.size() == kMaxFrameData && !SendFrame())
            return -1;
    }
    return static_cast<ptrdiff_t>(n);
}

bool CVE2eeStream::EndRequest(int flag) {
    if (Failed())
        return false;
    CVReentryGuard guard(insideWrite_, error_);
    if (!guard.entered() || !SendHandshake())
        return false;
    // The part-filled frame has to go out before the request ends below, or its data would miss
    // the request.
    if (!sendBuffer_.empty() && !SendFrame())
        return false;
    return lower_->EndRequest(flag);
}

ptrdiff_t CVE2eeStream::Read(void* buffer, size_t n) {
    if (Failed())
        return -1;
    CVReentryGuard guard(insideRead_, error_);
    if (!guard.entered() || !ReadAnswer())
        return -1;
    if (n == 0)
        return 0;
    // This loops because a frame of 16 padding bytes decodes to no data, and returning 0 for it
    // would look like the end.
    while (readPos_ >= receiveData_.size()) {
        int got = ReadFrame();
        if (got <= 0)
            return got;
    }
    size_t take = std::min(n, receiveData_.size() - readPos_);
    std::memcpy(buffer, receiveData_.data() + readPos_, take);
    readPos_ += take;
    return static_cast<ptrdiff_t>(take);
}
