#include "support/syncserver/SyncTestServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <thread>

namespace testsupport {

// A byte pipe between the transport and the protocol handler.
class SyncTestServer::Channel {
  public:
    virtual ~Channel() = default;
    virtual bool read(void* buffer, size_t n) = 0;
    virtual bool write(const void* data, size_t n) = 0;
    virtual void drop() = 0;
};

namespace {

// The engine's code for an unknown table, sent in the error record that refuses an upload for one.
constexpr int32_t kUnknownTableCode = -141;

constexpr uint32_t kScramble = 0x9E3779B9u;
constexpr uint16_t kAuto = 0xFFFF;  // sendRecord: the next automatic id

class TcpChannel : public SyncTestServer::Channel {
  public:
    explicit TcpChannel(ServerConnection& c) : c_(c) {}
    bool read(void* buffer, size_t n) override { return !dropped_ && c_.readExact(buffer, n); }
    bool write(const void* data, size_t n) override { return !dropped_ && c_.writeAll(data, n); }
    void drop() override {
        dropped_ = true;
        c_.abort();
    }

  private:
    ServerConnection& c_;
    bool dropped_ = false;
};

// The HTTP side feeds request bodies in and takes the answer out once the handler waits for more input.
class HttpChannel : public SyncTestServer::Channel {
  public:
    bool read(void* buffer, size_t n) override {
        std::unique_lock<std::mutex> lock(m_);
        waiting_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return in_.size() >= n || closed_; });
        waiting_ = false;
        if (in_.size() < n)
            return false;
        std::copy(in_.begin(), in_.begin() + static_cast<long>(n), static_cast<uint8_t*>(buffer));
        in_.erase(in_.begin(), in_.begin() + static_cast<long>(n));
        return true;
    }
    bool write(const void* data, size_t n) override {
        std::lock_guard<std::mutex> lock(m_);
        if (dropped_)
            return false;
        out_.append(static_cast<const char*>(data), n);
        return true;
    }
    void drop() override {
        std::lock_guard<std::mutex> lock(m_);
        dropped_ = true;
        cv_.notify_all();
    }
    void feed(const std::string& body) {
        std::lock_guard<std::mutex> lock(m_);
        in_.insert(in_.end(), body.begin(), body.end());
        cv_.notify_all();
    }
    // Waits until the handler wants input it does not have, or ended, or dropped; the answer so far.
    std::string answer(bool* dropped) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return (waiting_ && in_.empty()) || done_ || dropped_; });
        *dropped = dropped_;
        std::string out;
        out.swap(out_);
        if (dropped_ && partialSent_)
            out.clear();
        partialSent_ = partialSent_ || dropped_;
        return out;
    }
    void finish() {
        std::lock_guard<std::mutex> lock(m_);
        done_ = true;
        cv_.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> lock(m_);
        closed_ = true;
        cv_.notify_all();
    }
    bool dropped() {
        std::lock_guard<std::mutex> lock(m_);
        return dropped_;
    }

    std::thread thread;

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<uint8_t> in_;
    std::string out_;
    bool waiting_ = false, done_ = false, closed_ = false, dropped_ = false;
    bool partialSent_ = false;  // the answer cut by a fault went out once; retries get nothing
};

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

// Layers over a channel, in the server's own code: they fail the channel (read and write return false) on anything
// malformed and count that as a layer failure.
class LayerChannel : public SyncTestServer::Channel {
  public:
    LayerChannel(SyncTestServer::Channel& inner, std::atomic<int>& failures) : inner_(inner), failures_(failures) {}
    void drop() override { inner_.drop(); }

  protected:
    // A server that cannot read its peer closes the line, as a real one would.
    bool fail() {
        if (!failed_) {
            ++failures_;
            inner_.drop();
        }
        failed_ = true;
        return false;
    }
    SyncTestServer::Channel& inner_;
    std::atomic<int>& failures_;
    bool failed_ = false;
};

void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

class ZlibChannel : public LayerChannel {
  public:
    using LayerChannel::LayerChannel;
    ~ZlibChannel() override {
        if (inflating_)
            inflateEnd(&in_);
        if (deflating_)
            deflateEnd(&out_);
    }
    bool read(void* buffer, size_t n) override {
        if (failed_ || !negotiate())
            return false;
        if (!upCompressed_)
            return inner_.read(buffer, n);
        in_.next_out = static_cast<Bytef*>(buffer);
        in_.avail_out = static_cast<uInt>(n);
        while (in_.avail_out > 0) {
            if (in_.avail_in == 0) {
                // One byte at a time: never ask the client for more than the request holds.
                if (!inner_.read(&byte_, 1))
                    return false;
                in_.next_in = &byte_;
                in_.avail_in = 1;
            }
            const int rc = inflate(&in_, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return fail();
        }
        return true;
    }
    bool write(const void* data, size_t n) override {
        if (failed_ || !negotiated_)
            return false;
        std::string head;
        if (!answered_) {
            answered_ = true;
            put16(head, 5);
            put16(head, 100);
            head.push_back(3);
            put16(head, 2);
        }
        if (!downCompressed_)
            return inner_.write((head + std::string(static_cast<const char*>(data), n)).data(), head.size() + n);
        out_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        out_.avail_in = static_cast<uInt>(n);
        std::string packed = head;
        uint8_t chunk[4096];
        do {
            out_.next_out = chunk;
            out_.avail_out = sizeof chunk;
            if (deflate(&out_, Z_SYNC_FLUSH) == Z_STREAM_ERROR)
                return fail();
            packed.append(reinterpret_cast<char*>(chunk), sizeof chunk - out_.avail_out);
        } while (out_.avail_out == 0);
        return inner_.write(packed.data(), packed.size());
    }

  private:
    bool negotiate() {
        if (negotiated_)
            return true;
        uint8_t r[19];
        if (!inner_.read(r, sizeof r))
            return false;
        if (get16(r) != 17 || get16(r + 2) != 100 || r[4] != 3 || get16(r + 5) != 26)
            return fail();
        const uint32_t upBits = get32(r + 9), downBits = get32(r + 15);
        upCompressed_ = get16(r + 7) == 2;
        downCompressed_ = get16(r + 13) == 2;
        if ((upCompressed_ && (upBits < 9 || upBits > 15)) || (downCompressed_ && (downBits < 9 || downBits > 15)))
            return fail();
        if (upCompressed_ && inflateInit2(&in_, 15) != Z_OK)
            return fail();
        inflating_ = upCompressed_;
        // zlib cannot make a 256-byte window: 9 bits asks for 10, which the client's 9-bit inflater refuses.
        if (downCompressed_ &&
            (downBits == 9 || deflateInit2(&out_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, static_cast<int>(downBits), 8,
                                           Z_DEFAULT_STRATEGY) != Z_OK))
            return fail();
        deflating_ = downCompressed_;
        negotiated_ = true;
        return true;
    }
    z_stream in_{}, out_{};
    uint8_t byte_ = 0;
    bool negotiated_ = false, answered_ = false, upCompressed_ = false, downCompressed_ = false;
    bool inflating_ = false, deflating_ = false;
};

// The check block both sides encrypt to confirm the keys ("KolvaEt e2ee chk").
constexpr uint8_t kE2eeCheck[16] = {'K', 'o', 'l', 'v', 'a', 'E', 't', ' ', 'e', '2', 'e', 'e', ' ', 'c', 'h', 'k'};

class E2eeChannel : public LayerChannel {
  public:
    E2eeChannel(SyncTestServer::Channel& inner, std::atomic<int>& failures, const std::string& keyPem)
        : LayerChannel(inner, failures) {
        BIO* bio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
        key_ = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(bio);
    }
    ~E2eeChannel() override {
        EVP_PKEY_free(key_);
        EVP_CIPHER_CTX_free(up_);
        EVP_CIPHER_CTX_free(down_);
    }
    bool read(void* buffer, size_t n) override {
        if (failed_ || !handshake())
            return false;
        auto* out = static_cast<uint8_t*>(buffer);
        while (n > 0) {
            if (at_ == plain_.size() && !frame())
                return false;
            const size_t take = std::min(n, plain_.size() - at_);
            std::memcpy(out, plain_.data() + at_, take);
            at_ += take;
            out += take;
            n -= take;
        }
        return true;
    }
    bool write(const void* data, size_t n) override {
        if (failed_ || !down_)
            return false;
        std::string wire;
        if (!answered_) {
            answered_ = true;
            put16(wire, 22);
            put16(wire, 200);
            wire.push_back(3);
            put16(wire, 20);
            wire.push_back(16);
            wire.append(reinterpret_cast<const char*>(downIv_), 16);
        }
        const auto* p = static_cast<const uint8_t*>(data);
        do {
            const size_t take = std::min<size_t>(n, 4000);
            const size_t pad = 16 - take % 16;
            std::vector<uint8_t> plain(p, p + take), cipher(take + pad);
            plain.insert(plain.end(), pad, static_cast<uint8_t>(pad - 1));
            int produced = 0;
            if (!EVP_EncryptUpdate(down_, cipher.data(), &produced, plain.data(), static_cast<int>(plain.size())) ||
                static_cast<size_t>(produced) != cipher.size())
                return fail();
            put16(wire, static_cast<uint16_t>(cipher.size()));
            wire.append(cipher.begin(), cipher.end());
            p += take;
            n -= take;
        } while (n > 0);
        return inner_.write(wire.data(), wire.size());
    }

  private:
    static EVP_CIPHER_CTX* cipher(const uint8_t* key, const uint8_t* iv, bool encrypt) {
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        if (c && EVP_CipherInit_ex(c, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(c, 0) == 1)
            return c;
        EVP_CIPHER_CTX_free(c);
        return nullptr;
    }
    static bool checkValue(const uint8_t* key, const uint8_t* expected) {
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        uint8_t out[32];
        int n = 0;
        const bool ok = c && EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
                        EVP_CIPHER_CTX_set_padding(c, 0) == 1 && EVP_EncryptUpdate(c, out, &n, kE2eeCheck, 16) == 1 &&
                        n == 16 && std::memcmp(out, expected, 16) == 0;
        EVP_CIPHER_CTX_free(c);
        return ok;
    }
    bool handshake() {
        if (up_)
            return true;
        uint8_t head[11];
        if (!key_ || !inner_.read(head, sizeof head))
            return key_ ? false : fail();
        const uint16_t block = get16(head + 9);
        if (get16(head + 2) != 200 || head[4] != 3 || get16(head + 5) != 40 || head[7] != 1 || head[8] != 2 ||
            get16(head) != block + 60u || block == 0)
            return fail();
        std::vector<uint8_t> rest(block + 51u);
        if (!inner_.read(rest.data(), rest.size()))
            return false;
        const uint8_t* tail = rest.data() + block;
        if (get16(tail) != 16 || tail[34] != 16)
            return fail();
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key_, nullptr);
        uint8_t keys[512];
        size_t length = sizeof keys;
        const bool decrypted = ctx && EVP_PKEY_decrypt_init(ctx) == 1 &&
                               EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                               EVP_PKEY_decrypt(ctx, keys, &length, rest.data(), block) == 1 && length == 32;
        EVP_PKEY_CTX_free(ctx);
        if (!decrypted || !checkValue(keys, tail + 2) || !checkValue(keys + 16, tail + 18))
            return fail();
        if (RAND_bytes(downIv_, sizeof downIv_) != 1)
            return fail();
        up_ = cipher(keys, tail + 35, false);
        down_ = cipher(keys + 16, downIv_, true);
        OPENSSL_cleanse(keys, sizeof keys);
        return up_ && down_ ? true : fail();
    }
    bool frame() {
        uint8_t head[2];
        if (!inner_.read(head, 2))
            return false;
        const uint16_t length = get16(head);
        if (length == 0 || length % 16 != 0)
            return fail();
        std::vector<uint8_t> cipherText(length);
        if (!inner_.read(cipherText.data(), length))
            return false;
        plain_.assign(length, 0);
        int produced = 0;
        if (!EVP_DecryptUpdate(up_, plain_.data(), &produced, cipherText.data(), length) || produced != length)
            return fail();
        const uint8_t pad = plain_.back();
        if (pad > 15 || pad + 1u > plain_.size())
            return fail();
        for (size_t i = plain_.size() - 1 - pad; i < plain_.size(); ++i)
            if (plain_[i] != pad)
                return fail();
        plain_.resize(plain_.size() - 1 - pad);
        at_ = 0;
        return true;
    }
    EVP_PKEY* key_ = nullptr;
    EVP_CIPHER_CTX* up_ = nullptr;
    EVP_CIPHER_CTX* down_ = nullptr;
    uint8_t downIv_[16] = {};
    std::vector<uint8_t> plain_;
    size_t at_ = 0;
    bool answered_ = false;
};

// Reads the payload of one received record.
struct Payload {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool bad = false;
    bool need(size_t n) {
        if (b.size() - at < n)
            bad = true;
        return !bad;
    }
    uint8_t u8() { return need(1) ? b[at++] : 0; }
    uint16_t u16() {
        if (!need(2))
            return 0;
        at += 2;
        return get16(&b[at - 2]);
    }
    uint32_t u32() {
        if (!need(4))
            return 0;
        at += 4;
        return get32(&b[at - 4]);
    }
    std::string bytes(size_t n) {
        if (!need(n))
            return {};
        at += n;
        return std::string(reinterpret_cast<const char*>(&b[at - n]), n);
    }
    std::string string16() { return bytes(u16()); }
    std::string unscramble() {
        std::string s = string16();
        if (s.size() % 8 != 0 || s.size() < 8)
            return s.empty() ? s : (bad = true, std::string());
        uint32_t key = kScramble;
        for (size_t i = 0; i < s.size(); i += 4) {
            for (int j = 0; j < 4; ++j)
                s[i + j] = static_cast<char>(s[i + j] ^ static_cast<char>(key >> (8 * j)));
            key += kScramble;
        }
        const size_t n = static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8);
        if (n + 2 > s.size())
            return bad = true, std::string();
        return s.substr(2, n);
    }
};

bool hasSignBit(uint8_t type) {
    return type == 1 || type == 2 || type == 16 || type == 20 || type == 24 || type == 26;
}
bool isSigned(uint8_t type) {
    return type == 1 || type == 2 || type == 20;
}
bool isText(uint8_t type) {
    return type == 9 || type == 11;
}
bool isLong(uint8_t type) {
    return type == 10 || type == 12;
}

std::vector<int> storageOrder(const SyncTableSchema& t) {
    std::vector<int> order(t.key.begin(), t.key.end());
    for (int c = 0; c < static_cast<int>(t.columns.size()); ++c)
        if (std::find(t.key.begin(), t.key.end(), c) == t.key.end())
            order.push_back(c);
    return order;
}

size_t bitBytes(const SyncTableSchema& t) {
    size_t bits = 0;
    for (const auto& c : t.columns)
        bits += (c.nullable ? 1 : 0) + (hasSignBit(c.type) ? 1 : 0);
    return (bits + 7) / 8;
}

void putVarint(std::string& out, uint64_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        out.push_back(static_cast<char>(v ? b | 0x80 : b));
    } while (v);
}

// The row image of `row` for the first `columns` storage positions.
std::string encodeImage(const SyncTableSchema& t, const SyncRow& row, size_t columns) {
    std::string bits(bitBytes(t), '\0'), values;
    size_t bit = 0;
    auto putBit = [&](bool v) {
        if (v)
            bits[bit / 8] = static_cast<char>(bits[bit / 8] | (1 << (bit % 8)));
        ++bit;
    };
    const auto order = storageOrder(t);
    for (size_t p = 0; p < order.size() && p < columns; ++p) {
        const SyncColumnSchema& c = t.columns[order[p]];
        const SyncValue v = order[p] < static_cast<int>(row.size()) ? row[order[p]] : SyncValue{};
        const bool null = std::holds_alternative<std::monostate>(v);
        if (c.nullable)
            putBit(null);
        if (null || isLong(c.type))
            continue;
        if (c.type == 16) {
            // Sign bit and magnitude of the identifier, a zero byte, the WKB length and the point.
            const SyncPoint& point = std::get<SyncPoint>(v);
            putBit(point.srid < 0);
            putVarint(values, point.srid < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(point.srid))
                                             : static_cast<uint64_t>(point.srid));
            values.push_back('\0');
            putVarint(values, point.wkbLength);
            if (point.wkbLength != 21) {
                values += std::string(point.wkbLength, '\0');
                continue;
            }
            values.push_back('\1');  // little-endian
            values += std::string("\1\0\0\0", 4);
            for (double d : {point.x, point.y}) {
                uint8_t raw[8];
                std::memcpy(raw, &d, 8);  // the loopback peer is a little-endian host
                values.append(reinterpret_cast<const char*>(raw), 8);
            }
            continue;
        }
        if (isText(c.type)) {
            const std::string& s = std::get<std::string>(v);
            putVarint(values, s.size());
            values += s;
        } else {
            const int64_t i = std::get<int64_t>(v);
            if (c.type == 24) {
                putBit(i != 0);
            } else if (isSigned(c.type)) {
                putBit(i < 0);
                putVarint(values, i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i));
            } else {
                putVarint(values, static_cast<uint64_t>(i));
            }
        }
    }
    return bits + values;
}

// The long values of a row after its image: per non-NULL long column in storage order, chunks of a big-endian u16
// length and the bytes, ended by a length of 0.
std::string encodeLongs(const SyncTableSchema& t, const SyncRow& row) {
    std::string out;
    for (int col : storageOrder(t)) {
        if (!isLong(t.columns[col].type) || col >= static_cast<int>(row.size()) ||
            !std::holds_alternative<std::string>(row[col]))
            continue;
        const std::string& v = std::get<std::string>(row[col]);
        for (size_t at = 0; at < v.size(); at += 1000) {
            const size_t n = std::min<size_t>(1000, v.size() - at);
            out.push_back(static_cast<char>(n >> 8));
            out.push_back(static_cast<char>(n));
            out += v.substr(at, n);
        }
        out += std::string(2, '\0');
    }
    return out;
}

// Decodes one full row image from the payload; false on damage or a type this server does not know.
bool decodeImage(const SyncTableSchema& t, Payload& in, SyncRow& row) {
    const size_t nb = bitBytes(t);
    if (!in.need(nb))
        return false;
    const size_t bitsAt = in.at;
    in.at += nb;
    size_t bit = 0;
    auto getBit = [&]() -> bool {
        if (bit / 8 >= nb) {
            in.bad = true;
            return false;
        }
        const bool v = (in.b[bitsAt + bit / 8] >> (bit % 8)) & 1;
        ++bit;
        return v;
    };
    auto varint = [&]() -> uint64_t {
        uint64_t v = 0;
        for (int i = 0; i < 10; ++i) {
            const uint8_t b = in.u8();
            v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                break;
        }
        return v;
    };
    row.assign(t.columns.size(), SyncValue{});
    for (int col : storageOrder(t)) {
        const SyncColumnSchema& c = t.columns[col];
        if (c.nullable && getBit())
            continue;
        if (isLong(c.type)) {
            row[col] = std::string();  // filled from the chunks after the image
        } else if (isText(c.type)) {
            row[col] = in.bytes(varint());
        } else if (c.type == 24) {
            row[col] = static_cast<int64_t>(getBit());
        } else if (isSigned(c.type)) {
            const bool negative = getBit();
            const uint64_t m = varint();
            row[col] = negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
        } else if (c.type == 19 || (c.type >= 21 && c.type <= 23)) {
            row[col] = static_cast<int64_t>(varint());
        } else {
            return false;
        }
    }
    return !in.bad;
}

struct Described {
    std::string name;
    uint64_t publications = 0;
};

}  // namespace

void SyncHold::arrive() {
    std::unique_lock<std::mutex> lock(m_);
    arrived_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_; });
}

void SyncHold::waitArrived() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return arrived_; });
}

void SyncHold::release() {
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    cv_.notify_all();
}

SyncTestServer::SyncTestServer(Transport transport, std::vector<SyncTableSchema> schema, uint16_t port)
    : transport_(transport), schema_(std::move(schema)) {
    server_ = std::make_unique<LoopbackServer>(
        [this](ServerConnection& c) {
            if (transport_ == Transport::tcp)
                serveTcp(c);
            else
                serveHttp(c);
        },
        nullptr, port);
}

SyncTestServer::~SyncTestServer() {
    stop();
}

void SyncTestServer::stop() {
    if (server_)
        server_->stop();
    std::map<std::string, std::shared_ptr<Channel>> sessions;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sessions.swap(httpSessions_);
    }
    for (auto& [id, channel] : sessions) {
        auto* http = static_cast<HttpChannel*>(channel.get());
        http->close();
        if (http->thread.joinable())
            http->thread.join();
    }
}

uint16_t SyncTestServer::port() const {
    return server_->port();
}

void SyncTestServer::setUploadObserver(std::function<void(const SyncUploadedRow&)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    uploadObserver_ = std::move(observer);
}

void SyncTestServer::setPlan(const SyncPlan& plan) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_ = plan;
    download_ = std::make_shared<const decltype(plan_.download)>(std::move(plan_.download));
    plan_.download.clear();
    faultedSessions_ = 0;
}

std::vector<SyncRecord> SyncTestServer::records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
}

std::vector<uint16_t> SyncTestServer::recordTypes(int session) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint16_t> types;
    for (const auto& r : records_)
        if (r.session == session)
            types.push_back(r.type);
    return types;
}

std::vector<SyncUploadedRow> SyncTestServer::committedUploads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return committed_;
}

std::vector<SyncUploadedRow> SyncTestServer::lastUpload() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastUpload_;
}

int SyncTestServer::sessions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_;
}

std::string SyncTestServer::lastUser() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return user_;
}

std::string SyncTestServer::lastPassword() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return password_;
}

std::vector<std::pair<std::string, std::string>> SyncTestServer::notificationQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notificationQueries_;
}

std::vector<std::pair<uint32_t, uint16_t>> SyncTestServer::resumes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resumes_;
}

int SyncTestServer::httpChallenges() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return httpChallenges_;
}

int SyncTestServer::httpAuthorized() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return httpAuthorized_;
}

uint64_t SyncTestServer::wireBytesIn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wireIn_;
}

uint64_t SyncTestServer::wireBytesOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wireOut_;
}

int SyncTestServer::layerFailures() const {
    return layerFailures_;
}

std::vector<std::string> SyncTestServer::lastAuthParms() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return authParms_;
}

void SyncTestServer::serveTcp(ServerConnection& connection) {
    TcpChannel channel(connection);
    runSession(channel, true);
}

namespace {

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// name=value and name="value" items of a Digest header, names in lower case.
std::map<std::string, std::string> digestItems(const std::string& text) {
    std::map<std::string, std::string> items;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ','))
            ++at;
        const size_t eq = text.find('=', at);
        if (eq == std::string::npos)
            break;
        std::string name = text.substr(at, eq - at);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string value;
        at = eq + 1;
        if (at < text.size() && text[at] == '"') {
            const size_t end = text.find('"', at + 1);
            if (end == std::string::npos)
                break;
            value = text.substr(at + 1, end - at - 1);
            at = end + 1;
        } else {
            const size_t end = std::min(text.find(',', at), text.size());
            value = text.substr(at, end - at);
            at = end;
        }
        items[name] = value;
    }
    return items;
}

bool authorized(const SyncPlan& plan, const std::string& header, const std::string& method, const std::string& uri,
                const std::string& nonce) {
    if (plan.httpAuth == SyncPlan::HttpAuth::basic)
        return header == "Basic " + base64(plan.httpUser + ":" + plan.httpPassword);
    if (header.compare(0, 7, "Digest ") != 0)
        return false;
    auto items = digestItems(header.substr(7));
    if (items["username"] != plan.httpUser || items["nonce"] != nonce || items["uri"] != uri ||
        items["realm"] != "kvsync")
        return false;
    const std::string ha1 = md5Hex(plan.httpUser + ":kvsync:" + plan.httpPassword);
    const std::string ha2 = md5Hex(method + ":" + uri);
    const std::string expected =
        items.count("qop")
            ? md5Hex(ha1 + ":" + nonce + ":" + items["nc"] + ":" + items["cnonce"] + ":" + items["qop"] + ":" + ha2)
            : md5Hex(ha1 + ":" + nonce + ":" + ha2);
    return items["response"] == expected;
}

}  // namespace

void SyncTestServer::serveHttp(ServerConnection& connection) {
    for (;;) {
        std::string line;
        if (!connection.readLine(line) || line.empty())
            return;
        const size_t space = line.find(' ');
        const std::string method = line.substr(0, space);
        const std::string uri =
            space == std::string::npos ? "" : line.substr(space + 1, line.find(' ', space + 1) - space - 1);
        std::string authorization;
        size_t length = 0;
        std::string session, requestNo;
        bool flushed = false, endOfSession = false;
        while (connection.readLine(line) && !line.empty()) {
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon), value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            if (name == "content-length")
                length = std::stoul(value);
            else if (name == "qz-session-id" || name == "qz-session-id-from-client")
                session = value;
            else if (name == "qz-request-no")
                requestNo = value;
            else if (name == "qz-flushed-post")
                flushed = true;
            else if (name == "qz-eos")
                endOfSession = true;
            else if (name == "authorization")
                authorization = value;
        }
        std::string body(length, '\0');
        if (length > 0 && !connection.readExact(body.data(), length))
            return;
        SyncPlan plan;
        std::string nonce;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            plan.httpAuth = plan_.httpAuth;
            plan.httpUser = plan_.httpUser;
            plan.httpPassword = plan_.httpPassword;
            if (digestNonce_.empty()) {
                uint8_t random[16];
                RAND_bytes(random, sizeof random);
                digestNonce_ = md5Hex(std::string(reinterpret_cast<char*>(random), sizeof random));
            }
            nonce = digestNonce_;
            wireIn_ += length;
        }
        if (plan.httpAuth != SyncPlan::HttpAuth::none) {
            if (!authorized(plan, authorization, method, uri, nonce)) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    ++httpChallenges_;
                }
                const std::string challenge =
                    plan.httpAuth == SyncPlan::HttpAuth::basic
                        ? "Basic realm=\"kvsync\""
                        : "Digest realm=\"kvsync\", nonce=\"" + nonce + "\", qop=\"auth\", algorithm=MD5";
                if (!connection.writeAll("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nWWW-Authenticate: " +
                                         challenge + "\r\n\r\n"))
                    return;
                continue;  // the body never reaches the session
            }
            std::lock_guard<std::mutex> lock(mutex_);
            ++httpAuthorized_;
        }
        std::shared_ptr<Channel> channel;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto& slot = httpSessions_[session];
            if (!slot) {
                auto http = std::make_shared<HttpChannel>();
                http->thread = std::thread([this, http] {
                    runSession(*http, false);
                    http->finish();
                });
                slot = http;
            }
            channel = slot;
        }
        auto* http = static_cast<HttpChannel*>(channel.get());
        if (http->dropped()) {
            connection.abort();  // the session's line is gone: whatever the client retries, nothing answers
            return;
        }
        http->feed(body);
        std::string answer;
        bool dropped = false;
        if (flushed && !endOfSession)
            answer = http->answer(&dropped);
        if (dropped && answer.empty()) {
            connection.abort();
            return;
        }
        if (dropped) {
            // The connection breaks inside the body: what was sent before the fault arrives, the rest never does.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(answer.size() + 1) + "\r\nqz-session-id: " + session + "\r\n" +
                                     (requestNo.empty() ? "" : "qz-response-no: " + requestNo + "\r\n") + "\r\n";
            connection.writeAll(head + answer);
            connection.abort();
            return;
        }
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(answer.size()) + "\r\nqz-session-id: " + session +
                           "\r\nSet-Cookie: kvsync=" + session + "\r\n";
        if (!requestNo.empty())
            head += "qz-response-no: " + requestNo + "\r\n";
        head += "\r\n";
        {
            std::lock_guard<std::mutex> lock(mutex_);
            wireOut_ += answer.size();
        }
        if (!connection.writeAll(head + answer))
            return;
    }
}

void SyncTestServer::runSession(Channel& transport, bool tcp) {
    int session = 0;
    SyncPlan plan;
    std::shared_ptr<const decltype(plan.download)> download;
    bool faults = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        session = ++sessions_;
        plan = plan_;
        download = download_;
        faults = faultedSessions_++ < plan.faultsOnce;
        lastUpload_.clear();
    }
    std::unique_ptr<Channel> e2ee, zlib;
    Channel* layered = &transport;
    if (!plan.e2eePrivateKeyPem.empty()) {
        e2ee = std::make_unique<E2eeChannel>(*layered, layerFailures_, plan.e2eePrivateKeyPem);
        layered = e2ee.get();
    }
    if (plan.compression) {
        zlib = std::make_unique<ZlibChannel>(*layered, layerFailures_);
        layered = zlib.get();
    }
    Channel& channel = *layered;
    if (!faults) {
        plan.dropBeforeAnswer = false;
        plan.dropAtByte.reset();
        plan.dropAtFragment.reset();
    }
    size_t answerBytes = 0;
    bool counting = false, dropped = false;
    auto send = [&](const std::string& bytes) {
        if (dropped)
            return false;
        if (counting && plan.dropAtByte && answerBytes + bytes.size() >= *plan.dropAtByte) {
            channel.write(bytes.data(), *plan.dropAtByte - answerBytes);
            channel.drop();
            dropped = true;
            return false;
        }
        answerBytes += counting ? bytes.size() : 0;
        return channel.write(bytes.data(), bytes.size());
    };
    uint16_t autoId = 20000;
    auto sendRecord = [&](uint16_t type, uint16_t id, const std::string& payload, bool isDownload = false,
                          std::optional<size_t> firstChunk = std::nullopt) {
        if (id == kAuto)
            id = autoId++;
        size_t at = 0;
        uint32_t fragment = 0;
        do {
            const size_t chunk = fragment == 0 && firstChunk ? *firstChunk : plan.fragmentPayload;
            const size_t n = std::min(chunk, payload.size() - at);
            const bool last = at + n == payload.size();
            if (isDownload && plan.dropAtFragment && fragment == *plan.dropAtFragment) {
                channel.drop();
                dropped = true;
                return false;
            }
            std::string h;
            const size_t headerRest = fragment == 0 ? 5 : 7;
            const uint16_t len = static_cast<uint16_t>(headerRest + n);
            h.push_back(static_cast<char>(len));
            h.push_back(static_cast<char>(len >> 8));
            h.push_back(static_cast<char>(id));
            h.push_back(static_cast<char>(id >> 8));
            h.push_back(static_cast<char>((fragment == 0 ? 1 : 0) | (last ? 2 : 0)));
            if (fragment == 0) {
                h.push_back(static_cast<char>(type));
                h.push_back(static_cast<char>(type >> 8));
            } else {
                for (int i = 0; i < 4; ++i)
                    h.push_back(static_cast<char>(fragment >> (8 * i)));
            }
            if (!send(h + payload.substr(at, n)))
                return false;
            if (!last && plan.keepAliveBetweenFragments && !send(std::string("\x05\x00\x0f\x27\x03\x31\x75", 7)))
                return false;
            at += n;
            ++fragment;
        } while (at < payload.size());
        return true;
    };
    auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    auto u32be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto u64le = [](uint64_t v) {
        std::string s;
        for (int i = 0; i < 8; ++i)
            s.push_back(static_cast<char>(v >> (8 * i)));
        return s;
    };

    std::vector<std::string> publications;
    std::vector<Described> tables;
    std::vector<SyncUploadedRow> upload;
    std::string currentSeq;
    bool firstContact = false, prevQuery = false, wantUploadAck = false, wantDownload = false;
    std::string unknownUploadTable;  // the first table of the upload that this server has no schema for
    bool needDescriptions = false;
    for (;;) {
        // One record, reassembled.
        uint8_t h[9];
        if (!channel.read(h, 7))
            return;
        const uint16_t length = get16(h);
        if (length < 5)
            return;
        const uint16_t id = get16(h + 2);
        if (!(h[4] & 1))
            return;  // a record must start with a first fragment
        SyncRecord rec;
        rec.session = session;
        rec.type = get16(h + 5);
        rec.id = id;
        rec.payload.resize(length - 5);
        if (!rec.payload.empty() && !channel.read(rec.payload.data(), rec.payload.size()))
            return;
        uint8_t flags = h[4];
        while (!(flags & 2)) {
            if (!channel.read(h, 9))
                return;
            const uint16_t l = get16(h);
            if (l < 7 || get32(h + 5) != static_cast<uint32_t>(rec.fragments))
                return;
            flags = h[4];
            const size_t at = rec.payload.size();
            rec.payload.resize(at + l - 7);
            if (l > 7 && !channel.read(rec.payload.data() + at, l - 7u))
                return;
            ++rec.fragments;
        }
        if (id == 9999)
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back(rec);
        }
        Payload in{rec.payload};
        switch (rec.type) {
            case 59:
                in.at = rec.payload.size() - 1;
                firstContact = in.u8() == 10;
                break;
            case 57: {
                in.u8();
                in.string16();
                currentSeq = in.string16();
                break;
            }
            case 34: {
                std::string user = in.string16();
                in.string16();
                in.string16();
                std::string pwd = in.unscramble();
                std::lock_guard<std::mutex> lock(mutex_);
                user_ = user;
                password_ = pwd;
                authParms_.clear();
                break;
            }
            case 38: {
                std::vector<std::string> parms;
                while (in.at < rec.payload.size() && !in.bad)
                    parms.push_back(in.unscramble());
                std::lock_guard<std::mutex> lock(mutex_);
                authParms_ = parms;
                break;
            }
            case 2: {
                publications.clear();
                const uint16_t n = in.u16();
                for (uint16_t i = 0; i < n && !in.bad; ++i) {
                    in.u32();
                    publications.push_back(in.string16());
                }
                break;
            }
            case 58:
                prevQuery = true;
                break;
            case 15: {
                tables.clear();
                while (in.at < rec.payload.size() && !in.bad) {
                    Described d;
                    d.name = in.string16();
                    const uint16_t bits = in.u16();
                    const size_t bytes = (static_cast<int>(bits) - 1) / 8 + 1;
                    for (size_t i = 0; i < bytes; ++i) {
                        const uint8_t b = in.u8();
                        if (i < 8)
                            d.publications |= static_cast<uint64_t>(b) << (8 * i);
                    }
                    const uint16_t columns = in.u16();
                    for (uint16_t c = 0; c < columns && !in.bad; ++c) {
                        in.string16();
                        in.u8();
                        in.u8();
                        in.u16();
                    }
                    tables.push_back(d);
                }
                unsigned char md[16];
                unsigned int mdLength = 0;
                EVP_Digest(rec.payload.data(), rec.payload.size(), md, &mdLength, EVP_md5(), nullptr);
                std::lock_guard<std::mutex> lock(mutex_);
                knownDigest_.assign(reinterpret_cast<char*>(md), 16);
                knownDescriptions_ = rec.payload;
                needDescriptions = false;
                break;
            }
            case 48: {
                std::vector<uint8_t> known;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (rec.payload.size() == 16 &&
                        std::memcmp(rec.payload.data(), knownDigest_.data(),
                                    std::min<size_t>(16, knownDigest_.size())) == 0 &&
                        knownDigest_.size() == 16)
                        known = knownDescriptions_;
                }
                if (known.empty()) {
                    needDescriptions = true;
                } else {
                    SyncRecord again;
                    again.payload = known;
                    again.type = 15;
                    Payload p{again.payload};
                    tables.clear();
                    while (p.at < known.size() && !p.bad) {
                        Described d;
                        d.name = p.string16();
                        const uint16_t bits = p.u16();
                        const size_t bytes = (static_cast<int>(bits) - 1) / 8 + 1;
                        for (size_t i = 0; i < bytes; ++i) {
                            const uint8_t b = p.u8();
                            if (i < 8)
                                d.publications |= static_cast<uint64_t>(b) << (8 * i);
                        }
                        const uint16_t columns = p.u16();
                        for (uint16_t c = 0; c < columns && !p.bad; ++c) {
                            p.string16();
                            p.u8();
                            p.u8();
                            p.u16();
                        }
                        tables.push_back(d);
                    }
                }
                break;
            }
            case 19: {
                upload.clear();
                std::function<void(const SyncUploadedRow&)> observer;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    observer = uploadObserver_;
                }
                for (const Described& d : tables) {
                    if (!unknownUploadTable.empty())
                        break;
                    const SyncTableSchema* schema = nullptr;
                    for (const auto& s : schema_)
                        if (s.name == d.name)
                            schema = &s;
                    for (;;) {
                        const uint8_t action = in.u8();
                        if (action == 0 || in.bad)
                            break;
                        // Rows of a table this server does not know cannot be decoded, so the upload cannot be
                        // committed: it is refused below instead of acknowledged.
                        if (!schema) {
                            unknownUploadTable = d.name;
                            break;
                        }
                        SyncUploadedRow row;
                        row.table = d.name;
                        row.action = action;
                        if (!decodeImage(*schema, in, row.row))
                            break;
                        if (action != 2) {
                            for (int col : storageOrder(*schema)) {
                                if (!isLong(schema->columns[col].type) ||
                                    !std::holds_alternative<std::string>(row.row[col]))
                                    continue;
                                std::string value;
                                for (;;) {
                                    const uint8_t hi = in.u8(), lo = in.u8();
                                    const size_t n = static_cast<size_t>(hi) << 8 | lo;
                                    if (n == 0 || in.bad)
                                        break;
                                    value += in.bytes(n);
                                }
                                row.row[col] = value;
                            }
                        }
                        if (observer)
                            observer(row);
                        upload.push_back(row);
                    }
                }
                std::lock_guard<std::mutex> lock(mutex_);
                lastUpload_ = upload;
                break;
            }
            case 20:
                wantUploadAck = true;
                break;
            case 47: {
                in.u8();
                in.bytes(in.u8());
                const std::string name = in.string16();
                const std::string remote = in.string16();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    notificationQueries_.push_back({name, remote});
                }
                std::string answer(1, static_cast<char>(plan.notification ? 201 : 200));
                if (plan.notification) {
                    answer += u16(static_cast<uint16_t>(name.size() + 1)) + name + std::string(1, '\0');
                    answer += u16(static_cast<uint16_t>(plan.notification->size())) + *plan.notification;
                }
                sendRecord(18, kAuto, answer);
                break;
            }
            case 11: {
                // Resume a kept download at (fragment F, offset O) of the record sent before, O counted after the
                // fragment's length field: the resumed record starts with the rest of fragment F and goes on with
                // fragments cut as before, so the client's positions map back onto the original record.
                const std::string token = in.bytes(in.u16());
                in.u16();
                const uint32_t f = in.u32();
                const uint16_t o = in.u16();
                std::string data;
                size_t fp = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    data = lastDownload_;
                    fp = lastFragmentPayload_;
                    resumes_.push_back({f, o});
                }
                const size_t head = f == 0 ? 5 : 7;
                const size_t index = static_cast<size_t>(f) * fp + (o >= head ? o - head : 0);
                if (in.bad || token != plan.restartToken || index > data.size() || fp == 0) {
                    sendRecord(1, kAuto, std::string(4, '\0') + u16(0));
                } else {
                    sendRecord(3, kAuto, u16(static_cast<uint16_t>(token.size())) + token);
                    sendRecord(21, 1, data.substr(index), false,
                               std::min((static_cast<size_t>(f) + 1) * fp, data.size()) - index);
                }
                sendRecord(2, 4, "");
                break;
            }
            case 21:
                wantDownload = true;
                break;
            case 24:
                if (tcp)
                    sendRecord(2, id, "");
                return;
            case 12: {
                if (firstContact) {
                    firstContact = false;
                    sendRecord(36, kAuto, u64le(plan.capabilities) + u64le(plan.requiredCapabilities));
                    sendRecord(2, id, "");
                } else if (id == 2 && prevQuery) {
                    prevQuery = false;
                    bool committed = false;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        committed = committedSeqIds_.count(currentSeq) > 0;
                    }
                    sendRecord(33, kAuto, std::string(1, committed ? 1 : 0));
                    sendRecord(2, 2, "");
                } else if (id == 4) {
                    if (needDescriptions) {
                        sendRecord(26, kAuto, "");
                        sendRecord(2, 4, "");
                        break;
                    }
                    const bool authFailed = plan.authStatus >= 3 && plan.authStatus <= 5;
                    const bool passwordBad = plan.password && *plan.password != password_;
                    auto commitUpload = [&] {
                        std::lock_guard<std::mutex> lock(mutex_);
                        committed_.insert(committed_.end(), upload.begin(), upload.end());
                        if (!currentSeq.empty())
                            committedSeqIds_.insert(currentSeq);
                    };
                    if (plan.dropBeforeAnswer) {
                        if (wantUploadAck && !authFailed && !passwordBad && !plan.reject && !plan.errorRecord)
                            commitUpload();
                        channel.drop();
                        return;
                    }
                    if (plan.hold) {
                        plan.hold->arrive();
                        plan.hold.reset();
                    }
                    counting = true;
                    if (plan.capabilitiesInAnswer)
                        sendRecord(36, kAuto, u64le(plan.capabilities) + u64le(plan.requiredCapabilities));
                    sendRecord(6, kAuto, u16(plan.protocolCheck));
                    sendRecord(5, kAuto, u16(passwordBad ? 4 : plan.authStatus) + u16(plan.authValue));
                    if (authFailed || passwordBad) {
                    } else if (plan.reject) {
                        sendRecord(34, kAuto, "");
                    } else if (!unknownUploadTable.empty()) {
                        // The engine's own code for an unknown table, with its name; id 3 tells the client that
                        // this upload was not committed.
                        const int32_t code = kUnknownTableCode;
                        std::string p;
                        for (int i = 0; i < 4; ++i)
                            p.push_back(static_cast<char>(static_cast<uint32_t>(code) >> (8 * i)));
                        sendRecord(1, 3,
                                   p + u16(static_cast<uint16_t>(unknownUploadTable.size())) + unknownUploadTable);
                        unknownUploadTable.clear();
                    } else if (plan.errorRecord) {
                        std::string text = plan.errorRecord->second;
                        std::string p;
                        for (int i = 0; i < 4; ++i)
                            p.push_back(static_cast<char>(static_cast<uint32_t>(plan.errorRecord->first) >> (8 * i)));
                        sendRecord(1, plan.errorRecordId, p + u16(static_cast<uint16_t>(text.size())) + text);
                    } else {
                        if (wantUploadAck) {
                            commitUpload();
                            sendRecord(9, 3, std::string(1, static_cast<char>(plan.uploadAckFlags)));
                        }
                        if (wantDownload && !dropped) {
                            if (!plan.restartToken.empty())
                                sendRecord(3, kAuto,
                                           u16(static_cast<uint16_t>(plan.restartToken.size())) + plan.restartToken);
                            std::string data = u32be(plan.downloadMinutes) + u32be(plan.downloadMicros) +
                                               u32be(plan.rowBufferSize) + std::string(8, '\0');
                            for (const Described& d : tables) {
                                const SyncTableSchema* schema = nullptr;
                                for (const auto& s : schema_)
                                    if (s.name == d.name)
                                        schema = &s;
                                static const decltype(plan.download) noDownload;
                                for (const auto& [publication, perTable] : download ? *download : noDownload) {
                                    const bool wanted = publication.empty()
                                                            ? publications.empty()
                                                            : std::find(publications.begin(), publications.end(),
                                                                        publication) != publications.end();
                                    auto it = perTable.find(d.name);
                                    if (!wanted || it == perTable.end() || !schema)
                                        continue;
                                    for (const SyncDownloadOp& op : it->second) {
                                        data.push_back(static_cast<char>(op.kind));
                                        if (op.kind == SyncDownloadOp::upsert)
                                            data += encodeImage(*schema, op.row, schema->columns.size()) +
                                                    encodeLongs(*schema, op.row);
                                        else if (op.kind == SyncDownloadOp::remove)
                                            data += encodeImage(*schema, op.row, schema->key.size());
                                        else if (op.kind == SyncDownloadOp::rowBuffer)
                                            data += u32be(op.size);
                                        else if (op.kind == SyncDownloadOp::tableError) {
                                            data += std::string{static_cast<char>(op.errorCode >> 8),
                                                                static_cast<char>(op.errorCode)};
                                            const uint16_t n = static_cast<uint16_t>(op.errorText.size());
                                            data += std::string{static_cast<char>(n >> 8), static_cast<char>(n)};
                                            data += op.errorText;
                                        }
                                    }
                                }
                                data.push_back('\0');
                            }
                            {
                                std::lock_guard<std::mutex> lock(mutex_);
                                lastDownload_ = data;
                                lastFragmentPayload_ = plan.fragmentPayload;
                            }
                            sendRecord(21, 1, data, true);
                        }
                    }
                    sendRecord(2, 4, "");
                    counting = false;
                    wantUploadAck = wantDownload = false;
                    if (dropped)
                        return;
                }
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace testsupport
