#pragma once
// The end-to-end encryption layer (type "rsa_e2ee", slot 8): encrypts the conversation with the synchronisation
// server itself, whatever TLS, relays or proxies lie between. Per synchronisation the client makes two AES-128 keys
// (A: client to server, B: server to client), sends them RSA-encrypted (PKCS#1 v1.5) with the server's public key from
// the certificate file "e2ee_public_key", and from then on both sides exchange AES-CBC frames: u16 length (a multiple
// of 16) and the ciphertext of the padded data, the CBC chain of each direction running on across frames.
//
// Padding: n data bytes get p = 16 - n % 16 pad bytes, each holding p - 1. Received frames are checked: a length that
// is 0 or not a multiple of 16, or padding that does not check out, is protocol error 231.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/stream/CVStream.h"
#include "platform/crypto/Aes.h"
#include "platform/net/RsaPublicKey.h"

// The 16-byte block whose encryption under each key lets the server confirm it decrypted the right keys.
extern const std::array<uint8_t, 16> kCVE2eeCheckBlock;

class CVE2eeStream : public CVStream {
  public:
    static constexpr size_t kMaxFrameData = 4095;

    CVE2eeStream(std::unique_ptr<CVStream> lower, CVStreamError* error, const CVStreamAllocator* allocator,
                 void* owner);
    ~CVE2eeStream() override;

    bool Open(CVStreamParams& params) override;
    void Close() override;
    bool Disconnect() override;
    ptrdiff_t Write(const void* data, size_t n) override;
    ptrdiff_t Read(void* buffer, size_t n) override;
    bool EndRequest(int flag) override;

    // Tests and fuzzing: installs keys and initialisation vectors as if the handshake and its answer had happened.
    bool SetKeysForTesting(const std::array<uint8_t, 16>& keyA, const std::array<uint8_t, 16>& ivA,
                           const std::array<uint8_t, 16>& keyB, const std::array<uint8_t, 16>& ivB);

    // The check value of a key: the check block encrypted as one block with a zero initialisation vector.
    static std::optional<std::array<uint8_t, 16>> CheckValue(const std::array<uint8_t, 16>& key);

  private:
    bool LoadPublicKey(const std::string& file);
    bool SendHandshake();
    bool ReadAnswer();
    bool SendFrame();
    int ReadFrame();  // 1 a frame, 0 the data ended, -1 error

    std::shared_ptr<platform::RsaPublicKey> publicKey_;
    std::optional<platform::crypto::AesCipher> send_;
    std::optional<platform::crypto::AesCipher> receive_;
    std::array<uint8_t, 16> keyB_{};
    std::vector<uint8_t> sendBuffer_;    // data waiting for the next frame
    std::vector<uint8_t> receiveData_;  // decrypted data of the current frame
    size_t readPos_ = 0;
    bool handshakeSent_ = false;
    bool answerRead_ = false;
    bool insideWrite_ = false;
    bool insideRead_ = false;
};
