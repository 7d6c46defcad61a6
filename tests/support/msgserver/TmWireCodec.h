// The server's TM codec of the loopback tests: decodes requests exactly as the wire format lays them out (header,
// type byte, cookie, key block, body fields, payload chunks, zlib when bits 6-5 are set, the stream cipher after an
// RSA key exchange) and encodes responses the same way. Written on OpenSSL and zlib directly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// The server's RSA key pair.
class TmServerKey {
  public:
    explicit TmServerKey(int bits = 1024);
    // The key kept in `path` (a PEM private key), or, when there is no such file, a new key of `bits` written
    // there (owner-only). Null and a reason when the file cannot be read or written.
    static std::unique_ptr<TmServerKey> loadOrCreate(const std::string& path, int bits, std::string* why);
    ~TmServerKey();
    TmServerKey(const TmServerKey&) = delete;
    TmServerKey& operator=(const TmServerKey&) = delete;
    Bytes publicDer() const;  // SubjectPublicKeyInfo
    std::optional<Bytes> decrypt(const Bytes& cipherText) const;  // PKCS#1 v1.5
    int blockSize() const;

  private:
    TmServerKey(void* key, bool);  // takes the EVP_PKEY
    void* key_ = nullptr;  // EVP_PKEY
};

Bytes tmEncodeUInt(uint32_t value);
// The key text of bytes ('A' + nibble per letter).
std::string tmKeyText(const Bytes& bytes);

struct TmMessage {
    int version = 3;
    uint32_t totalLength = 0;
    bool encrypted = false;
    int compression = 0;  // 0, 0x20, 0x40, 0x60
    int type = 0;
    Bytes cookie;
    Bytes headerKey;     // as on the wire (for an encrypted fresh request: the 0x87 RSA block)
    Bytes requestKey;    // decrypted request key (fresh encrypted request) or the given one
    uint32_t bodyLength = 0;
    Bytes bodyKey;
    uint32_t sequence = 0;
    uint32_t errorCode = 0;
    std::string userName;
    int authByte = 0;
    Bytes authData;
    std::string source;
    std::string target;
    std::vector<size_t> chunkSizes;
    Bytes payloadWire;  // payload bytes as chunked (compressed when compressing)
    Bytes payload;      // application bytes (inflated)
};

// The cookie of a request (the field before its key), without decoding the rest; nullopt when it is cut short.
std::optional<Bytes> tmPeekCookie(const Bytes& wire);

// Decodes a request. `key` decrypts the header key block; `continuingKey` is the request key of a continuing
// exchange (the header key is then empty). Nullopt and a reason on any mismatch; `foreignKey` (when given) tells
// whether the mismatch was a key block that does not open with `key` (sealed for another server's key).
std::optional<TmMessage> tmDecodeRequest(const Bytes& wire, const TmServerKey* key, const Bytes& continuingKey,
                                         std::string* why, bool* foreignKey = nullptr);

struct TmResponse {
    int version = 3;
    int type = 3;
    bool encrypted = false;
    int compression = 0;
    Bytes cookie;
    Bytes headerKey;
    Bytes bodyKey;  // the next request key
    uint32_t sequence = 0;
    uint32_t errorCode = 0;
    std::string userName;
    int authByte = 0;
    Bytes authData;
    std::string source = "tm://qd";
    std::string target = "tm://qd/rmi";
    Bytes payload;
    size_t chunkSize = 100;
    Bytes responseKey;  // keys the cipher when encrypted
    std::optional<uint32_t> forceTotal;  // a wrong total length for refusal tests
};
Bytes tmEncodeResponse(const TmResponse& response);

// zlib helpers of the server side.
Bytes tmDeflate(const Bytes& data, int level);
std::optional<Bytes> tmInflate(const Bytes& data);

// The stream cipher: AES-128 in 128-bit feedback over the first 16 bytes of SHA-1(00 00 00 01 || key).
class TmCipher {
  public:
    TmCipher(const Bytes& key, bool encrypt);
    ~TmCipher();
    TmCipher(const TmCipher&) = delete;
    TmCipher& operator=(const TmCipher&) = delete;
    void apply(uint8_t* data, size_t size);

  private:
    void* ctx_ = nullptr;  // EVP_CIPHER_CTX
};

}  // namespace testsupport
