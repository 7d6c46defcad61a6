#include "support/msgserver/TmWireCodec.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace testsupport {

TmServerKey::TmServerKey(int bits) {
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (key == nullptr)
        throw std::runtime_error("no RSA key");
    key_ = key;
}

TmServerKey::TmServerKey(void* key, bool) : key_(key) {}

std::unique_ptr<TmServerKey> TmServerKey::loadOrCreate(const std::string& path, int bits, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<TmServerKey> {
        if (why != nullptr)
            *why = reason;
        return nullptr;
    };
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
        std::fclose(in);
        if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
            EVP_PKEY_free(key);
            return fail("the key file " + path + " holds no RSA private key in PEM form");
        }
        return std::unique_ptr<TmServerKey>(new TmServerKey(key, true));
    }
    auto made = std::make_unique<TmServerKey>(bits);
    // The private key: readable by its owner only, from the moment the file exists.
    const mode_t old = ::umask(077);
    FILE* out = std::fopen(path.c_str(), "wbx");
    ::umask(old);
    if (out == nullptr)
        return fail("the key file " + path + " cannot be created");
    const bool written =
        PEM_write_PrivateKey(out, static_cast<EVP_PKEY*>(made->key_), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (std::fclose(out) != 0 || !written) {
        std::remove(path.c_str());
        return fail("the key file " + path + " cannot be written");
    }
    return made;
}

TmServerKey::~TmServerKey() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

Bytes TmServerKey::publicDer() const {
    unsigned char* out = nullptr;
    const int n = i2d_PUBKEY(static_cast<EVP_PKEY*>(key_), &out);
    Bytes der(out, out + (n > 0 ? n : 0));
    OPENSSL_free(out);
    return der;
}

int TmServerKey::blockSize() const {
    return EVP_PKEY_get_size(static_cast<EVP_PKEY*>(key_));
}

std::optional<Bytes> TmServerKey::decrypt(const Bytes& cipherText) const {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(key_), nullptr);
    Bytes out(static_cast<size_t>(blockSize()));
    size_t length = out.size();
    // A block sealed for another key must fail here: OpenSSL releases that reject PKCS#1 padding implicitly would
    // hand back random bytes instead, and the server could no longer tell a device that holds another server's key.
    // Releases without the setting ignore it.
    unsigned int implicitRejection = 0;
    const OSSL_PARAM explicitRejection[] = {
        OSSL_PARAM_construct_uint("rsa_pkcs1_implicit_rejection", &implicitRejection), OSSL_PARAM_construct_end()};
    const bool ok = ctx != nullptr && EVP_PKEY_decrypt_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_params(ctx, explicitRejection) == 1 &&
                    EVP_PKEY_decrypt(ctx, out.data(), &length, cipherText.data(), cipherText.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    out.resize(length);
    return out;
}

TmCipher::TmCipher(const Bytes& key, bool encrypt) {
    Bytes material = {0, 0, 0, 1};
    material.insert(material.end(), key.begin(), key.end());
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(material.data(), material.size(), digest);
    const uint8_t iv[16] = {};
    auto* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_cfb128(), nullptr, digest, iv, encrypt ? 1 : 0);
    ctx_ = ctx;
}

TmCipher::~TmCipher() {
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_));
}

void TmCipher::apply(uint8_t* data, size_t size) {
    int outLength = 0;
    Bytes out(size + 16);
    EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(ctx_), out.data(), &outLength, data, static_cast<int>(size));
    std::copy(out.begin(), out.begin() + outLength, data);
}

Bytes tmEncodeUInt(uint32_t value) {
    Bytes groups;
    do {
        groups.insert(groups.begin(), static_cast<uint8_t>(value & 0x7F));
        value >>= 7;
    } while (value != 0);
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        groups[i] |= 0x80;
    return groups;
}

std::string tmKeyText(const Bytes& bytes) {
    std::string s;
    for (uint8_t b : bytes) {
        s.push_back(static_cast<char>('A' + (b >> 4)));
        s.push_back(static_cast<char>('A' + (b & 15)));
    }
    return s;
}

Bytes tmDeflate(const Bytes& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("deflate");
    out.resize(size);
    return out;
}

std::optional<Bytes> tmInflate(const Bytes& data) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = const_cast<uint8_t*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    Bytes out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        uint8_t piece[4096];
        zs.next_out = piece;
        zs.avail_out = sizeof(piece);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), piece, piece + (sizeof(piece) - zs.avail_out));
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

namespace {

class Reader {
  public:
    Reader(const Bytes& data) : data_(data) {}
    bool byte(uint8_t& b) {
        if (pos_ >= data_.size())
            return false;
        b = data_[pos_++];
        if (cipher_)
            cipher_->apply(&b, 1);
        return true;
    }
    bool number(uint32_t& value) {
        value = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = 0;
            if (!byte(b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool bytes(Bytes& out) {
        uint32_t n = 0;
        if (!number(n) || n > data_.size() - pos_)
            return false;
        out.assign(data_.begin() + static_cast<long>(pos_), data_.begin() + static_cast<long>(pos_ + n));
        pos_ += n;
        if (cipher_ && !out.empty())
            cipher_->apply(out.data(), out.size());
        return true;
    }
    bool text(std::string& out) {
        Bytes b;
        if (!bytes(b) || b.empty() || b.back() != 0)
            return false;
        out.assign(b.begin(), b.end() - 1);
        return true;
    }
    size_t pos() const { return pos_; }
    size_t left() const { return data_.size() - pos_; }
    void setCipher(TmCipher* c) { cipher_ = c; }

  private:
    const Bytes& data_;
    size_t pos_ = 0;
    TmCipher* cipher_ = nullptr;
};

}  // namespace

std::optional<Bytes> tmPeekCookie(const Bytes& wire) {
    Reader r(wire);
    uint8_t b = 0;
    uint32_t total = 0;
    Bytes cookie;
    if (!r.byte(b) || !r.number(total) || !r.byte(b) || !r.bytes(cookie))
        return std::nullopt;
    return cookie;
}

std::optional<TmMessage> tmDecodeRequest(const Bytes& wire, const TmServerKey* key, const Bytes& continuingKey,
                                         std::string* why, bool* foreignKey) {
    if (foreignKey != nullptr)
        *foreignKey = false;
    auto fail = [&](const char* reason) -> std::optional<TmMessage> {
        if (why != nullptr)
            *why = reason;
        return std::nullopt;
    };
    TmMessage m;
    Reader r(wire);
    uint8_t b = 0;
    if (!r.byte(b))
        return fail("empty");
    m.version = b;
    if (!r.number(m.totalLength))
        return fail("total length");
    if (!r.byte(b))
        return fail("type");
    m.encrypted = (b & 0x80) != 0;
    m.compression = b & 0x60;
    m.type = b & 0x1F;
    if (!r.bytes(m.cookie) || !r.bytes(m.headerKey))
        return fail("header fields");
    std::unique_ptr<TmCipher> cipher;
    if (m.encrypted) {
        if (!m.headerKey.empty()) {
            if (key == nullptr || m.headerKey.size() < 3 || m.headerKey[0] != 0x87)
                return fail("key block");
            const size_t length = (static_cast<size_t>(m.headerKey[1]) << 8) | m.headerKey[2];
            if (length + 3 != m.headerKey.size())
                return fail("key block length");
            auto plain = key->decrypt(Bytes(m.headerKey.begin() + 3, m.headerKey.end()));
            if (!plain) {
                if (foreignKey != nullptr)
                    *foreignKey = true;
                return fail("key block decrypt");
            }
            m.requestKey = *plain;
        } else {
            m.requestKey = continuingKey;
        }
        cipher = std::make_unique<TmCipher>(m.requestKey, false);
        r.setCipher(cipher.get());
    }
    const size_t headerEnd = r.pos();
    if (!r.number(m.bodyLength))
        return fail("body length");
    const size_t bodyStart = r.pos();
    if (!r.bytes(m.bodyKey) || !r.number(m.sequence) || !r.number(m.errorCode) || !r.text(m.userName) ||
        !r.byte(b))
        return fail("body fields");
    m.authByte = b;
    if (!r.bytes(m.authData) || !r.text(m.source) || !r.text(m.target))
        return fail("body addresses");
    if (r.pos() - bodyStart != m.bodyLength)
        return fail("body length mismatch");
    if (headerEnd + (bodyStart - headerEnd) + m.bodyLength != m.totalLength)
        return fail("total length mismatch");
    for (;;) {
        Bytes chunk;
        if (!r.bytes(chunk))
            return fail("chunk");
        if (chunk.empty())
            break;
        m.chunkSizes.push_back(chunk.size());
        m.payloadWire.insert(m.payloadWire.end(), chunk.begin(), chunk.end());
    }
    if (r.left() != 0)
        return fail("bytes after the payload");
    if (m.compression != 0) {
        auto inflated = tmInflate(m.payloadWire);
        if (!inflated)
            return fail("inflate");
        m.payload = *inflated;
    } else {
        m.payload = m.payloadWire;
    }
    return m;
}

Bytes tmEncodeResponse(const TmResponse& s) {
    auto putBytes = [](Bytes& out, const Bytes& b) {
        Bytes n = tmEncodeUInt(static_cast<uint32_t>(b.size()));
        out.insert(out.end(), n.begin(), n.end());
        out.insert(out.end(), b.begin(), b.end());
    };
    auto putText = [&](Bytes& out, const std::string& t) {
        Bytes b(t.begin(), t.end());
        b.push_back(0);
        putBytes(out, b);
    };
    Bytes fields;
    putBytes(fields, s.bodyKey);
    Bytes n = tmEncodeUInt(s.sequence);
    fields.insert(fields.end(), n.begin(), n.end());
    if (s.version > 2) {
        n = tmEncodeUInt(s.errorCode);
        fields.insert(fields.end(), n.begin(), n.end());
    }
    putText(fields, s.userName);
    fields.push_back(static_cast<uint8_t>(s.authByte));
    putBytes(fields, s.authData);
    putText(fields, s.source);
    putText(fields, s.target);
    Bytes body = tmEncodeUInt(static_cast<uint32_t>(fields.size()));
    body.insert(body.end(), fields.begin(), fields.end());

    Bytes headerRest;
    headerRest.push_back(static_cast<uint8_t>((s.type & 0x1F) | (s.encrypted ? 0x80 : 0) | (s.compression & 0x60)));
    putBytes(headerRest, s.cookie);
    putBytes(headerRest, s.headerKey);
    const uint32_t rest = static_cast<uint32_t>(1 + headerRest.size() + body.size());
    uint32_t total = rest + static_cast<uint32_t>(tmEncodeUInt(rest).size());
    if (tmEncodeUInt(total).size() > tmEncodeUInt(rest).size())
        total = rest + static_cast<uint32_t>(tmEncodeUInt(total).size());
    if (s.forceTotal)
        total = *s.forceTotal;

    Bytes payload = s.compression != 0 ? tmDeflate(s.payload, 6) : s.payload;
    Bytes tail = body;
    for (size_t pos = 0; pos < payload.size(); pos += s.chunkSize) {
        const size_t len = std::min(s.chunkSize, payload.size() - pos);
        Bytes lengthField = tmEncodeUInt(static_cast<uint32_t>(len));
        tail.insert(tail.end(), lengthField.begin(), lengthField.end());
        tail.insert(tail.end(), payload.begin() + static_cast<long>(pos), payload.begin() + static_cast<long>(pos + len));
    }
    tail.push_back(0);
    if (s.encrypted) {
        TmCipher cipher(s.responseKey, true);
        cipher.apply(tail.data(), tail.size());
    }
    Bytes wire;
    wire.push_back(static_cast<uint8_t>(s.version));
    Bytes totalField = tmEncodeUInt(total);
    wire.insert(wire.end(), totalField.begin(), totalField.end());
    wire.insert(wire.end(), headerRest.begin(), headerRest.end());
    wire.insert(wire.end(), tail.begin(), tail.end());
    return wire;
}

}  // namespace testsupport
