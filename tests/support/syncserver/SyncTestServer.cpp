/*
 * Plays the server of a synchronisation for tests, over TCP or HTTP: it reads the client's
 * records, decodes the upload, commits rows in memory and writes an answer, breaking off where the
 * plan says so. runSession() holds the conversation over a Channel. For TCP the connection's
 * handler calls it; for HTTP a thread per session id does, fed with request bodies by serveHttp().
 * Encryption and compression are channels wrapped around the transport. Plan, observers and
 * results are shared under mutex_. A session copies the plan when it starts, so setPlan() has to
 * come before the session it is meant for.
 */
#include "support/syncserver/SyncTestServer.h"

#include "support/httpserver/HttpTestServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <thread>

namespace testsupport {

// A byte pipe between the transport and the protocol handler.
class SyncTestServer::Channel {
  public:
    virtual ~Channel() = default;
    // Delivers exactly n bytes and returns true, or returns false once the line has ended, failed
    // or been closed. The protocol handler takes false as the end of the session.
    virtual bool read(void* buffer, size_t n) = 0;
    virtual bool write(const void* data, size_t n) = 0;
    // Breaks the line as a killed server would: bytes written earlier may still reach the client,
    // while a later write fails.
    virtual void drop() = 0;
};

namespace {

// The engine's code for an unknown table, sent in the error record that refuses an upload for one.
constexpr int32_t kUnknownTableCode = -141;
// The engine's codes for a column that is not as expected and for a value it cannot convert, sent in the error
// records that refuse a synchronisation whose table descriptions differ from the server's and an upload whose
// images the server cannot read.
constexpr int32_t kColumnMismatchCode = -143;
constexpr int32_t kDamagedUploadCode = -157;

// The scrambling key of the first 4-byte word, and also the step added to the key for the word
// after it; see Payload::unscramble().
constexpr uint32_t kScramble = 0x9E3779B9u;
constexpr uint16_t kAuto = 0xFFFF;  // sendRecord: the next automatic id

class TcpChannel : public SyncTestServer::Channel {
  public:
    explicit TcpChannel(ServerConnection& c) : c_(c) {}
    bool read(void* buffer, size_t n) override { return !dropped_ && c_.readExact(buffer, n); }
    bool write(const void* data, size_t n) override { return !dropped_ && c_.writeAll(data, n); }
    void drop() override {
        // The flag is set before the abort, so a later read or write fails here and does not touch
        // the aborted connection.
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
    // Blocks the session's thread until the request bodies fed so far hold n bytes. While it
    // waits, waiting_ and wanted_ tell answer() that the handler has nothing more to say until the
    // next request, which is how a request/response transport learns that an answer is complete.
    bool read(void* buffer, size_t n) override {
        std::unique_lock<std::mutex> lock(m_);
        waiting_ = true;
        wanted_ = n;
        cv_.notify_all();
        // Waiting for the full n and not for some bytes keeps a record that spans two requests
        // whole: nothing is taken out of in_ until the rest has come.
        cv_.wait(lock, [&] { return in_.size() >= n || closed_; });
        waiting_ = false;
        // Woken by close() with too little input, the read fails; if enough had already arrived,
        // it is still served although the channel is closed.
        if (in_.size() < n)
            return false;
        std::copy(in_.begin(), in_.begin() + static_cast<long>(n), static_cast<uint8_t*>(buffer));
        in_.erase(in_.begin(), in_.begin() + static_cast<long>(n));
        return true;
    }
    bool write(const void* data, size_t n) override {
        std::lock_guard<std::mutex> lock(m_);
        // After a drop nothing more is added, so out_ keeps exactly what was written before the
        // fault and answer() can still hand that part out.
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
    // Waits until the handler wants input it does not have (none, or less than it reads at once: a record cut
    // at the end of a request), or ended, or dropped, or the channel closed; the answer so far.
    std::string answer(bool* dropped) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return (waiting_ && in_.size() < wanted_) || done_ || dropped_ || closed_; });
        *dropped = dropped_;
        std::string out;
        // The swap takes the answer out of the channel, so the next request of the session starts
        // with an empty one.
        out.swap(out_);
        // The first call after a drop returns the bytes written before it; a later call gets an
        // empty string, which serveHttp() turns into an aborted connection without any response.
        if (dropped_ && partialSent_)
            out.clear();
        partialSent_ = partialSent_ || dropped_;
        return out;
    }
    // Called when runSession() has returned. Without it a request waiting in answer() would wait
    // for a read that no longer comes.
    void finish() {
        std::lock_guard<std::mutex> lock(m_);
        done_ = true;
        cv_.notify_all();
    }
    // Wakes both sides: a read short of input returns false, which ends the session, and a request
    // waiting in answer() returns with what there is.
    void close() {
        std::lock_guard<std::mutex> lock(m_);
        closed_ = true;
        cv_.notify_all();
    }
    bool dropped() {
        std::lock_guard<std::mutex> lock(m_);
        return dropped_;
    }

    // Runs the session over this channel. serveHttp() starts it and stop() joins it after close()
    // has woken it; destroying a std::thread that is still joinable would terminate the process.
    std::thread thread;

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<uint8_t> in_;
    std::string out_;
    bool waiting_ = false, done_ = false, closed_ = false, dropped_ = false;
    size_t wanted_ = 0;  // what the waiting read asks for
    bool partialSent_ = false;  // the answer cut by a fault went out once; retries get nothing
};

// Little-endian, as the record headers are: the bytes 0F 27 give 0x270F, which is 9999.
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
    // The top byte is widened to unsigned before its shift, since shifting a value of 0x80 or more
    // by 24 as an int would run into the sign bit.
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
        // Counts and drops once per layer. The flag then makes further reads and writes of this
        // layer return false at their start, so one malformed record gives one failure however
        // often the handler tries again.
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

// Undoes the client's compression on reads and applies the server's on writes. The two directions
// are negotiated separately in the client's first record, so one may be compressed while the other
// is plain. The negotiation is read lazily by the first read(), and the reply to it goes out in
// front of the first write().
class ZlibChannel : public LayerChannel {
  public:
    // optional: a client that starts without the negotiation record is served uncompressed.
    ZlibChannel(SyncTestServer::Channel& inner, std::atomic<int>& failures, bool optional)
        : LayerChannel(inner, failures), optional_(optional) {}
    ~ZlibChannel() override {
        // The flags say which of the two zlib streams was initialised; a negotiation that failed
        // halfway may leave one, both or neither.
        if (inflating_)
            inflateEnd(&in_);
        if (deflating_)
            deflateEnd(&out_);
    }
    bool read(void* buffer, size_t n) override {
        if (failed_ || !negotiate())
            return false;
        if (!upCompressed_) {
            auto* out = static_cast<uint8_t*>(buffer);
            // Bytes taken while looking for the negotiation record are given back first. If 7
            // bytes are held and the handler asks for 9, it gets those 7 and 2 more from the inner
            // channel.
            const size_t early = std::min(n, early_.size());
            std::copy(early_.begin(), early_.begin() + static_cast<long>(early), out);
            early_.erase(early_.begin(), early_.begin() + static_cast<long>(early));
            return early == n || inner_.read(out + early, n - early);
        }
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
            // Z_BUF_ERROR just means that this byte brought no progress, so the loop fetches the
            // next one. Other results fail the layer, including the end of the zlib stream,
            // because the compressed stream has to last as long as the session.
            const int rc = inflate(&in_, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return fail();
        }
        return true;
    }
    bool write(const void* data, size_t n) override {
        // Nothing can be sent before the client's negotiation has been read, as it decides whether
        // the answer is compressed.
        if (failed_ || !negotiated_)
            return false;
        std::string head;
        // The reply to the negotiation goes out once, uncompressed, ahead of the first data. It is
        // a complete seven-byte record: length 5, id 100, flags 3 for first and last fragment,
        // type 2.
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
        // The sync flush brings out everything compressed so far, so the client can read the whole
        // answer without waiting for later data. A completely filled chunk may mean that more
        // output is pending, hence another round; for example 5000 packed bytes come out as 4096
        // and then 904.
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
    // Reads the client's compression record once and sets up both directions. It returns false
    // without counting a failure when the line just ends, and through fail() when the record is
    // not acceptable.
    bool negotiate() {
        if (negotiated_)
            return true;
        // The record is 19 bytes long, but 7 are read first: that is the size of an ordinary
        // record header, so a client that does not negotiate is not made to send more than it has.
        uint8_t r[19];
        if (!inner_.read(r, 7))
            return false;
        if (optional_ && (get16(r + 2) != 100 || get16(r + 5) != 26)) {
            early_.assign(r, r + 7);  // the first record of the conversation itself
            // Marking the negotiation as answered too keeps the reply record out of the stream: a
            // client that sent no negotiation must not receive an answer to one.
            negotiated_ = answered_ = true;
            return true;
        }
        if (!inner_.read(r + 7, sizeof r - 7))
            return false;
        // The length field counts what follows it, so a record of 19 bytes announces 17.
        if (get16(r) != 17 || get16(r + 2) != 100 || r[4] != 3 || get16(r + 5) != 26)
            return fail();
        // For each direction there is a two-byte method, where 2 means compressed, and a four-byte
        // window size in bits. The size is checked for a compressed direction alone and must be 9
        // to 15.
        const uint32_t upBits = get32(r + 9), downBits = get32(r + 15);
        upCompressed_ = get16(r + 7) == 2;
        downCompressed_ = get16(r + 13) == 2;
        if ((upCompressed_ && (upBits < 9 || upBits > 15)) || (downCompressed_ && (downBits < 9 || downBits > 15)))
            return fail();
        // An inflater with a 15-bit window reads streams made with any smaller window, so the
        // client's own size does not matter here.
        if (upCompressed_ && inflateInit2(&in_, 15) != Z_OK)
            return fail();
        // Set before the deflater is tried, so that the destructor frees the inflater even when
        // the other direction then fails.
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
    const bool optional_;
    std::vector<uint8_t> early_;
    bool negotiated_ = false, answered_ = false, upCompressed_ = false, downCompressed_ = false;
    bool inflating_ = false, deflating_ = false;
};

// The check block both sides encrypt to confirm the keys ("KolvaEt e2ee chk").
constexpr uint8_t kE2eeCheck[16] = {'K', 'o', 'l', 'v', 'a', 'E', 't', ' ', 'e', '2', 'e', 'e', ' ', 'c', 'h', 'k'};

// Encrypts both directions with AES-128 in CBC mode under two keys that the client chooses and
// sends under the server's RSA key. The first read() performs the handshake; after it, data
// travels in frames of a two-byte length and padded cipher text. Each direction has one cipher
// context for the whole session, so the chaining runs on from frame to frame and a frame cannot be
// decrypted out of order.
class E2eeChannel : public LayerChannel {
  public:
    E2eeChannel(SyncTestServer::Channel& inner, std::atomic<int>& failures, const std::string& keyPem)
        : LayerChannel(inner, failures) {
        BIO* bio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
        // A key that cannot be parsed leaves key_ null. The constructor does not report that; the
        // first handshake fails the layer instead.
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
            // A frame is fetched when the last one is used up. A frame may hold nothing but
            // padding; then the loop simply asks for another.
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
        // down_ is set by the handshake, so a write before the first successful read is refused.
        if (failed_ || !down_)
            return false;
        std::string wire;
        // The handshake's answer precedes the first frame in the clear, as it carries the
        // initialisation vector the client needs to decrypt anything. Its length of 22 covers id,
        // flags, type, one length byte and the 16 bytes of the vector.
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
        // The body runs at least once, so a write of no bytes still sends a frame, made of 16
        // padding bytes.
        do {
            const size_t take = std::min<size_t>(n, 4000);
            // There are 1 to 16 padding bytes, each holding their number less one. For 20 bytes of
            // data, pad is 12: twelve bytes of value 11 bring the frame to 32. For 4000 bytes,
            // already a multiple of 16, a full block of value 15 follows, which makes 4016.
            // frame() relies on the last byte being padding.
            const size_t pad = 16 - take % 16;
            std::vector<uint8_t> plain(p, p + take), cipher(take + pad);
            plain.insert(plain.end(), pad, static_cast<uint8_t>(pad - 1));
            int produced = 0;
            // OpenSSL's own padding is off and the input is whole blocks, so the update must give
            // back as many bytes as went in; no final call is needed and the context stays usable
            // for the next frame.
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
    // Returns a context that the caller owns, or null. Padding is switched off because write() and
    // frame() use a scheme of their own.
    static EVP_CIPHER_CTX* cipher(const uint8_t* key, const uint8_t* iv, bool encrypt) {
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        if (c && EVP_CipherInit_ex(c, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(c, 0) == 1)
            return c;
        EVP_CIPHER_CTX_free(c);
        return nullptr;
    }
    // Tells whether `key` is the key the client meant: the fixed check block, encrypted as one ECB
    // block, has to give the 16 expected bytes. A wrong key is thus found in the handshake and not
    // later as unreadable data.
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
        // up_ is set as soon as the keys are accepted, so later reads go straight on to the
        // frames.
        if (up_)
            return true;
        uint8_t head[11];
        // A missing server key counts as a layer failure; a line that ends inside the head does
        // not.
        if (!key_ || !inner_.read(head, sizeof head))
            return key_ ? false : fail();
        // The head ends with the size of the RSA block. The record's length has to be that size
        // plus 60: the 9 head bytes after the length field and 51 bytes behind the block. With a
        // 1024-bit key the block is 128 bytes and the length 188.
        const uint16_t block = get16(head + 9);
        if (get16(head + 2) != 200 || head[4] != 3 || get16(head + 5) != 40 || head[7] != 1 || head[8] != 2 ||
            get16(head) != block + 60u || block == 0)
            return fail();
        std::vector<uint8_t> rest(block + 51u);
        if (!inner_.read(rest.data(), rest.size()))
            return false;
        // The 51 bytes behind the block are a two-byte length of 16, the two 16-byte check values,
        // a one-byte length of 16 and the client's initialisation vector. They start at offsets 0,
        // 2, 18, 34 and 35.
        const uint8_t* tail = rest.data() + block;
        if (get16(tail) != 16 || tail[34] != 16)
            return fail();
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key_, nullptr);
        uint8_t keys[512];
        size_t length = sizeof keys;
        // The block has to open to exactly 32 bytes: 16 of the key for the client's data, then 16
        // of the key for the server's.
        const bool decrypted = ctx && EVP_PKEY_decrypt_init(ctx) == 1 &&
                               EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                               EVP_PKEY_decrypt(ctx, keys, &length, rest.data(), block) == 1 && length == 32;
        EVP_PKEY_CTX_free(ctx);
        if (!decrypted || !checkValue(keys, tail + 2) || !checkValue(keys + 16, tail + 18))
            return fail();
        if (RAND_bytes(downIv_, sizeof downIv_) != 1)
            return fail();
        // The client's vector starts the direction it sends in; the server's random one starts the
        // other and is passed on by the first write().
        up_ = cipher(keys, tail + 35, false);
        down_ = cipher(keys + 16, downIv_, true);
        OPENSSL_cleanse(keys, sizeof keys);
        return up_ && down_ ? true : fail();
    }
    // Reads and decrypts one frame into plain_ and sets the read position to its start. It is
    // called when the previous plain text has been consumed completely, since it overwrites it.
    bool frame() {
        uint8_t head[2];
        if (!inner_.read(head, 2))
            return false;
        const uint16_t length = get16(head);
        // Cipher text is made of whole blocks, and even an empty message has one block of padding.
        if (length == 0 || length % 16 != 0)
            return fail();
        std::vector<uint8_t> cipherText(length);
        if (!inner_.read(cipherText.data(), length))
            return false;
        plain_.assign(length, 0);
        int produced = 0;
        if (!EVP_DecryptUpdate(up_, plain_.data(), &produced, cipherText.data(), length) || produced != length)
            return fail();
        // The last byte p says that p + 1 bytes are padding, all of value p. A 32-byte frame that
        // ends in twelve bytes of 11 leaves 20 bytes of data.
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
    // Checks that n more bytes are there. Once it has failed, bad stays set and later reads return
    // zero or nothing without moving, so a caller may read several fields and test bad once at the
    // end. The position must not lie beyond the buffer.
    bool need(size_t n) {
        if (b.size() - at < n)
            bad = true;
        return !bad;
    }
    // A zero from here may be a real byte or the end of the payload, so callers that act on the
    // value look at bad as well.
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
    // A two-byte little-endian length followed by that many bytes; a length beyond the payload
    // sets bad and gives an empty string.
    std::string string16() { return bytes(u16()); }
    // Undoes the scrambling of a password or parameter. The unscrambled bytes are a two-byte
    // little-endian length, the text and filler up to a multiple of 8: a text of 3 bytes needs 5
    // and travels as 8. An empty string stays empty and is no error; other sizes that are not a
    // multiple of 8 set bad.
    std::string unscramble() {
        std::string s = string16();
        if (s.size() % 8 != 0 || s.size() < 8)
            return s.empty() ? s : (bad = true, std::string());
        // Each 4-byte word is XORed with the key, low byte first, and the key then grows by the
        // same constant, modulo 2^32. The second word therefore uses twice the constant.
        uint32_t key = kScramble;
        for (size_t i = 0; i < s.size(); i += 4) {
            for (int j = 0; j < 4; ++j)
                s[i + j] = static_cast<char>(s[i + j] ^ static_cast<char>(key >> (8 * j)));
            key += kScramble;
        }
        // The length comes out of the unscrambled data, so it is checked against the string before
        // the text is cut out.
        const size_t n = static_cast<uint8_t>(s[0]) | (static_cast<uint8_t>(s[1]) << 8);
        if (n + 2 > s.size())
            return bad = true, std::string();
        return s.substr(2, n);
    }
};

// Engine type codes.
enum : uint8_t {
    kSmallint = 1,
    kInteger = 2,
    kNumeric = 3,
    kFloat = 4,
    kDouble = 5,
    kDate = 6,
    kVarchar = 9,
    kLongVarchar = 10,
    kBinary = 11,
    kLongBinary = 12,
    kTimestamp = 13,
    kTime = 14,
    kGeometry = 16,
    kTinyint = 19,
    kBigint = 20,
    kUnsignedInt = 21,
    kUnsignedSmallint = 22,
    kUnsignedBigint = 23,
    kBit = 24,
};

// Types that take a bit of their own in the bit vector besides the null bit: the sign of a signed
// integer or of a geometry's identifier, or the value itself for a bit column. appendImage() and
// decodeImage() have to use one bit for exactly the served types listed here, or the bits of later
// columns shift.
bool hasSignBit(uint8_t type) {
    return type == 1 || type == 2 || type == 16 || type == 20 || type == 24 || type == 26;
}
bool isSigned(uint8_t type) {
    return type == 1 || type == 2 || type == 20;
}
// Varchar and binary share one form, a length and then the bytes, and both have a declared size.
bool isText(uint8_t type) {
    return type == 9 || type == 11;
}
// The long types have no value in the row image; their bytes follow it in chunks, see
// appendLongs().
bool isLong(uint8_t type) {
    return type == 10 || type == 12;
}
// The bit type counts as an integer here: its value is an int64_t of 0 or 1, although it is stored
// in the bit vector.
bool isInteger(uint8_t type) {
    return type == kSmallint || type == kInteger || (type >= kTinyint && type <= kBit);
}
bool knownType(uint8_t type) {
    return isInteger(type) || isText(type) || isLong(type) || type == kNumeric || type == kFloat ||
           type == kDouble || type == kDate || type == kTimestamp || type == kTime || type == kGeometry;
}

// Storage order: the primary key's columns, then the columns of the other indexes' keys, then the rest, each
// group in column-number order.
std::vector<int> storageOrder(const SyncTableSchema& t) {
    const int n = static_cast<int>(t.columns.size());
    // Columns start in group 2, the rest. The primary key is applied last, so a column that is in
    // the key and in another index ends up in group 0.
    std::vector<uint8_t> group(static_cast<size_t>(n), 2);
    for (int c : t.indexed)
        if (c >= 0 && c < n)
            group[static_cast<size_t>(c)] = 1;
    for (int c : t.key)
        if (c >= 0 && c < n)
            group[static_cast<size_t>(c)] = 0;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(n));
    // Within a group the columns come by number, not in the order in which the key lists them.
    // With four columns, key {2} and indexed {3, 2}, the order is 2, 3, 0, 1; a key {3, 1} gives
    // 1, 3 and then the others.
    for (uint8_t g = 0; g < 3; ++g)
        for (int c = 0; c < n; ++c)
            if (group[static_cast<size_t>(c)] == g)
                order.push_back(c);
    return order;
}

// The size of the bit vector at the head of a row image, rounded up to whole bytes. Three nullable
// integers and two nullable varchars need 3 x 2 + 2 = 8 bits, one byte; one more nullable column
// makes it two.
size_t bitBytes(const SyncTableSchema& t) {
    size_t bits = 0;
    for (const auto& c : t.columns)
        bits += (c.nullable ? 1 : 0) + (hasSignBit(c.type) ? 1 : 0);
    return (bits + 7) / 8;
}

// What every row image of a table needs, worked out once per table and not per row.
struct SyncRowLayout {
    // The members are initialised in the order of their declaration, and longs is filled
    // afterwards from order, so that the chunks of the long values follow in the same sequence as
    // the columns.
    explicit SyncRowLayout(const SyncTableSchema& t) : order(storageOrder(t)), bitVectorBytes(bitBytes(t)) {
        for (int c : order)
            if (isLong(t.columns[static_cast<size_t>(c)].type))
                longs.push_back(c);
    }
    std::vector<int> order;
    size_t bitVectorBytes;
    std::vector<int> longs;  // the long columns, in storage order
};

// Seven bits per byte, lowest first, with the high bit set on every byte but the last. 300 becomes
// AC 02; 0 still takes one byte, which is why the loop tests at its end.
void putVarint(std::string& out, uint64_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        out.push_back(static_cast<char>(v ? b | 0x80 : b));
    } while (v);
}

void putBigEndian(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// The calendar of the engine's date and time values: day numbers counted on years that start on 1 March, minute
// words of day number x 1440 + minute of the day, and from the year 7911 on the date-only word.
constexpr uint32_t kDateOnlyWord = 0xF8000000u;
// From this year on a day times 1440 would soon pass the reserved words. The last minute of 7910
// is day 2889373 x 1440 + 1439 = 4160698559, still below 0xF8000000 = 4160749568, so the two forms
// cannot be confused.
constexpr int kFirstDateOnlyYear = 7911;
constexpr int64_t kFirstDay = 307;      // 0001-01-01
constexpr int64_t kLastDay = 3652365;   // 9999-12-31
constexpr uint32_t kMinutesPerDay = 1440;
constexpr uint32_t kMicrosPerMinute = 60000000;

// The day number on which a March-based year begins. 146097 days make 400 years and 1461 make
// four; the integer divisions place the leap days, which fall at the end of such a year. Year 0
// starts on day 1.
int64_t marchYearStart(int64_t year) {
    return 1 + ((year / 100) * 146097) / 4 + ((year % 100) * 1461) / 4;
}
// January and February count as months 10 and 11 of the year before, so a leap day is the last day
// of its year and moves no month start. (153 x month + 2) / 5 is the number of days before a
// month. For 0001-01-01: 0 + 306 + the start of year 0, which is 1, gives 307, the value of
// kFirstDay.
int64_t dayNumber(const SyncDate& d) {
    const bool early = d.month <= 2;
    const int64_t month = early ? d.month + 9 : d.month - 3;
    return d.day - 1 + (153 * month + 2) / 5 + marchYearStart(d.year - (early ? 1 : 0));
}
// The inverse of dayNumber() for day numbers from 1 up; splitMinuteWord() admits 0001-01-01 to
// 9999-12-31.
SyncDate dateOfDay(int64_t n) {
    int64_t year = n * 400 / 146097;
    // The average year length gives an estimate that may be off near a year's start, so both loops
    // move it until the day lies within the year.
    while (marchYearStart(year + 1) <= n)
        ++year;
    while (year > 0 && marchYearStart(year) > n)
        --year;
    const int64_t offset = n - marchYearStart(year);
    int64_t month = 11;
    // Finds the last month that starts on or before the day. For day 307 the offset is 306: month
    // 11 starts at 337, month 10 at 306, which is January, and the year then goes up by one.
    while ((153 * month + 2) / 5 > offset)
        --month;
    SyncDate d;
    d.day = static_cast<int>(offset - (153 * month + 2) / 5 + 1);
    d.month = static_cast<int>(month < 10 ? month + 3 : month - 9);
    d.year = static_cast<int>(year + (month >= 10 ? 1 : 0));
    return d;
}
// The year is limited to 1 to 9999, the range the day numbers cover. The month is tested before it
// is used as an index into the table of month lengths.
bool validDate(const SyncDate& d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1)
        return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.day <= (d.month == 2 && leap ? 29 : kDays[d.month - 1]);
}
bool validTime(const SyncTime& t) {
    return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60 &&
           t.microsecond >= 0 && t.microsecond < 1000000;
}
// Day and minute in one word for years before 7911; after that the flagged word with the day
// alone, so hour and minute are lost. unfit() refuses timestamps for which this would matter. The
// highest day number, 3652365, is far below the flag bits, so the OR does not disturb it.
uint32_t minuteWord(const SyncDate& d, const SyncTime& t) {
    const int64_t day = dayNumber(d);
    if (d.year >= kFirstDateOnlyYear)
        return kDateOnlyWord | static_cast<uint32_t>(day);
    return static_cast<uint32_t>(day * kMinutesPerDay + t.hour * 60 + t.minute);
}
// Seconds and microseconds within the minute, at most 59999999; hour and minute belong to the
// other word.
uint32_t microWord(const SyncTime& t) {
    return static_cast<uint32_t>(t.second) * 1000000u + static_cast<uint32_t>(t.microsecond);
}
// The date of a minute word and its minute of the day; false for a day outside 0001-01-01..9999-12-31.
bool splitMinuteWord(uint32_t word, SyncDate* date, uint32_t* minute) {
    // A word at or above the flag value carries a bare day, and its minute of the day is 0. Other
    // words split by 1440: word 1500 would be day 1, minute 60, and is then refused because day 1
    // lies before 0001-01-01.
    const int64_t day = word >= kDateOnlyWord ? (word & ~kDateOnlyWord) : word / kMinutesPerDay;
    *minute = word >= kDateOnlyWord ? 0 : word % kMinutesPerDay;
    if (day < kFirstDay || day > kLastDay)
        return false;
    *date = dateOfDay(day);
    return true;
}
SyncTime timeOf(uint32_t minute, uint32_t micros) {
    return SyncTime{static_cast<int>(minute / 60), static_cast<int>(minute % 60), static_cast<int>(micros / 1000000),
                    static_cast<int>(micros % 1000000)};
}

// A decimal text taken apart: sign, integer digits without leading zeros, fraction digits without trailing zeros.
struct DecimalDigits {
    bool negative = false;
    std::string integer, fraction;
};
// Accepts an optional sign and digits with at most one point, where one side of the point may be
// empty: 5, .5 and 5. pass. An empty text, a lone sign, an exponent or a second point fails. `out`
// has to come in freshly constructed, since a text without a sign does not reset it.
bool parseDecimal(const std::string& text, DecimalDigits* out) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        out->negative = text[at++] == '-';
    const size_t point = text.find('.', at);
    const std::string whole = text.substr(at, point == std::string::npos ? std::string::npos : point - at);
    const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    if ((whole.empty() && part.empty()) || !digits(whole) || !digits(part))
        return false;
    // For a part made of zeros the search finds nothing and the cut leaves an empty string, so
    // 0.00 has neither integer nor fraction digits.
    out->integer = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    out->fraction = part.substr(0, part.find_last_not_of('0') + 1);
    if (out->integer.empty() && out->fraction.empty())
        out->negative = false;  // -0 is 0
    return true;
}

// Appends the stored NUMERIC form of a decimal text that parseDecimal() accepts: digit count, sign and exponent
// byte, base-100 digits least significant first, normalised (no zero digit byte at either end; zero has no digits
// and the byte 0x81). It reads the digits in place: the download writes one per NUMERIC value of every row.
void appendNumericImage(std::string& out, const std::string& text) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    // A text without a point is treated as if the point stood at its end, which gives an empty
    // fraction without a separate case.
    const size_t point = std::min(text.find('.', at), text.size());
    size_t intFrom = at;
    while (intFrom < point && text[intFrom] == '0')
        ++intFrom;
    const size_t fracFrom = std::min(point + 1, text.size());
    size_t fracTo = text.size();
    while (fracTo > fracFrom && text[fracTo - 1] == '0')
        --fracTo;
    const size_t intLen = point - intFrom, fracLen = fracTo - fracFrom;
    // The integer digits without leading zeros, then the fraction's without trailing zeros, in whole base-100
    // digits: a '0' before an odd integer part, one after an odd fraction.
    const size_t intPad = intLen % 2, fracPadded = fracLen + fracLen % 2;
    // The number of decimal digits after padding, always even. For 12.5 there are two integer
    // digits and one fraction digit padded to two, so total is 4 and the pairs are 12 and 50.
    const size_t total = intPad + intLen + fracPadded;
    // The padded digit sequence seen as one string, though nothing is copied: position k falls
    // into the leading pad, the integer digits, the fraction digits or the trailing pad.
    auto digitAt = [&](size_t k) -> int {
        if (k < intPad)
            return 0;
        k -= intPad;
        if (k < intLen)
            return text[intFrom + k] - '0';
        k -= intLen;
        return k < fracLen ? text[fracFrom + k] - '0' : 0;
    };
    auto pairAt = [&](size_t j) {  // base-100 digit j, least significant first
        return static_cast<uint8_t>(digitAt(total - 2 - 2 * j) * 10 + digitAt(total - 1 - 2 * j));
    };
    const size_t pairs = total / 2;
    size_t low = 0;
    // Zero pairs at the low end are dropped and made up for in the exponent; those at the high end
    // are dropped without effect on the value.
    while (low < pairs && pairAt(low) == 0)
        ++low;
    size_t high = pairs;
    while (high > low && pairAt(high - 1) == 0)
        --high;
    if (high == low) {
        out.push_back('\0');
        out.push_back(static_cast<char>(0x81));
        return;
    }
    // The exponent is a power of 100 biased by 64. For 12.5 the digits are 50, 12 and the exponent
    // 63, so the value is 1250 / 100. For 100 the pairs are 00 and 01; the low one goes, low is 1
    // and the exponent becomes 65, so the value is 1 x 100. The limit of 126 fraction digits in
    // unfit() keeps it at 1 or more.
    const int exponent = 64 - static_cast<int>(fracPadded / 2) + static_cast<int>(low);
    out.push_back(static_cast<char>(high - low));
    // The high bit is set for values that are not negative, the other seven bits hold the
    // exponent.
    out.push_back(static_cast<char>((negative ? 0 : 0x80) | exponent));
    for (size_t j = low; j < high; ++j)
        out.push_back(static_cast<char>(pairAt(j)));
}

// Doubles single quotes as SQL does: O'Neil becomes 'O''Neil'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string dateText(const SyncDate& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}
std::string timeText(const SyncTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06d", t.hour, t.minute, t.second, t.microsecond);
    return text;
}

// Integer range of a type: [low, high] (unsigned bigint takes every int64_t, as the bit pattern of its value).
std::pair<int64_t, int64_t> integerRange(uint8_t type) {
    // unfit() and decodeImage() share these ranges, so a value that may go down is also one that
    // may come up.
    switch (type) {
        case kSmallint:
            return {INT16_MIN, INT16_MAX};
        case kInteger:
            return {INT32_MIN, INT32_MAX};
        case kTinyint:
            return {0, UINT8_MAX};
        case kUnsignedInt:
            return {0, UINT32_MAX};
        case kUnsignedSmallint:
            return {0, UINT16_MAX};
        case kBit:
            return {0, 1};
        default:
            return {INT64_MIN, INT64_MAX};
    }
}

// Why `v` cannot be stored in column `c`, or "" when it can.
std::string unfit(const SyncColumnSchema& c, const SyncValue& v) {
    // The texts are made only for a message: a plan of 100,000 rows is checked value by value.
    const auto text = [&] { return syncValueText(v); };
    const auto type = [&] { return syncTypeName(c); };
    // A missing value is settled before the types are looked at, since NULL has no kind of its
    // own.
    if (std::holds_alternative<std::monostate>(v))
        return c.nullable ? "" : "NULL in a column that is not nullable";
    const auto wrongKind = [&] { return text() + " is not a " + type() + " value"; };
    if (isInteger(c.type)) {
        const auto* i = std::get_if<int64_t>(&v);
        if (!i)
            return wrongKind();
        const auto [low, high] = integerRange(c.type);
        return *i < low || *i > high ? text() + " is out of the range of " + type() : "";
    }
    if (isText(c.type) || isLong(c.type)) {
        const auto* s = std::get_if<std::string>(&v);
        if (!s)
            return wrongKind();
        // A declared size of 0 means no limit. The message shows just the first 60 bytes of a
        // longer value, so a large value does not fill the error text.
        if (isText(c.type) && c.size != 0 && s->size() > c.size)
            return (s->size() > 60 ? quoted(s->substr(0, 60)) + "..." : text()) + " (" + std::to_string(s->size()) +
                   " bytes) is longer than " + type();
        return "";
    }
    switch (c.type) {
        case kNumeric: {
            const auto* n = std::get_if<SyncDecimal>(&v);
            DecimalDigits d;
            if (!n)
                return wrongKind();
            if (!parseDecimal(n->text, &d))
                return text() + " is not a decimal number";
            if (d.fraction.size() > c.scale)
                return text() + " has more decimals than " + type() + " holds";
            // Integer digits are limited to precision less scale: numeric(5,2) takes 123.45 but
            // not 1234.5, although that has five digits. The fraction is compared without trailing
            // zeros, so 1.500 fits a scale of 1.
            if (d.integer.size() > static_cast<size_t>(c.precision - c.scale))
                return text() + " has more integer digits than " + type() + " holds";
            // The stored form's exponent reaches down to 100^-63.
            if (d.fraction.size() > 126)
                return text() + " is below the smallest NUMERIC value";
            return "";
        }
        case kFloat:
        case kDouble: {
            const auto* d = std::get_if<double>(&v);
            if (!d)
                return wrongKind();
            // A double has to survive the round trip through float: 0.5 does, 0.1 does not. NaN is
            // let through explicitly because it is unequal to itself.
            return c.type == kFloat && !std::isnan(*d) && static_cast<double>(static_cast<float>(*d)) != *d
                       ? text() + " is not exactly a float"
                       : "";
        }
        case kDate: {
            const auto* d = std::get_if<SyncDate>(&v);
            if (!d)
                return wrongKind();
            return validDate(*d) ? "" : text() + " is not a valid date";
        }
        case kTime: {
            const auto* t = std::get_if<SyncTime>(&v);
            if (!t)
                return wrongKind();
            return validTime(*t) ? "" : text() + " is not a valid time of day";
        }
        case kTimestamp: {
            const auto* t = std::get_if<SyncTimestamp>(&v);
            if (!t)
                return wrongKind();
            if (!validDate(t->date) || !validTime(t->time))
                return text() + " is not a valid timestamp";
            if (t->date.year >= kFirstDateOnlyYear && (t->time.hour != 0 || t->time.minute != 0))
                return text() + " has an hour or minute, which the engine drops from the year 7911 on";
            return "";
        }
        case kGeometry:
            // A geometry is checked for its kind alone.
            return std::holds_alternative<SyncPoint>(v) ? "" : wrongKind();
        default:
            return "type " + std::to_string(c.type) + " is not served";
    }
}

// Appends the row image of `row` for the first `columns` storage positions: the bit vector, then the values. The
// values were checked by unfit().
void appendImage(std::string& out, const SyncTableSchema& t, const SyncRowLayout& layout, const SyncRow& row,
                 size_t columns) {
    // The bits are addressed by offset and not by pointer, because the values appended to the same
    // string may move its memory. The vector starts as zeros and putBit() sets bits in it while
    // the values grow behind it.
    const size_t bitsAt = out.size();
    out.append(layout.bitVectorBytes, '\0');
    std::string& values = out;
    size_t bit = 0;
    auto putBit = [&](bool v) {
        if (v)
            out[bitsAt + bit / 8] = static_cast<char>(out[bitsAt + bit / 8] | (1 << (bit % 8)));
        ++bit;
    };
    static const SyncValue kAbsentValue{};
    const std::vector<int>& order = layout.order;
    // The vector has its full size even when `columns` is smaller; a delete writes the key columns
    // alone, which storageOrder() puts first, and leaves the remaining bits 0.
    for (size_t p = 0; p < order.size() && p < columns; ++p) {
        const SyncColumnSchema& c = t.columns[order[p]];
        // A row shorter than the table counts as having NULL in the missing columns;
        // checkColumns() reads rows the same way.
        const SyncValue& v = order[p] < static_cast<int>(row.size()) ? row[order[p]] : kAbsentValue;
        const bool null = std::holds_alternative<std::monostate>(v);
        // A column takes its null bit before its sign or value bit, and no null bit if it is not
        // nullable. decodeImage() consumes them in the same order.
        if (c.nullable)
            putBit(null);
        // A NULL puts no value and no sign bit: the bits after it close up, so the position of a
        // bit depends on the row's values and not just on the table.
        if (null || isLong(c.type))
            continue;
        if (c.type == kGeometry) {
            // Sign bit and magnitude of the identifier, a zero byte, the WKB length and the point.
            const SyncPoint& point = std::get<SyncPoint>(v);
            putBit(point.srid < 0);
            // Negating in unsigned 64-bit arithmetic gives the right magnitude even for the
            // smallest int, whose negation does not fit an int.
            putVarint(values, point.srid < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(point.srid))
                                             : static_cast<uint64_t>(point.srid));
            values.push_back('\0');
            putVarint(values, point.wkbLength);
            // 21 is the length of a point: 1 byte of byte order, 4 of geometry type and two 8-byte
            // coordinates. Another length gets that many zero bytes, so the image stays consistent
            // with its length although it holds no point.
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
        switch (c.type) {
            case kNumeric:
                appendNumericImage(values, std::get<SyncDecimal>(v).text);
                continue;
            case kFloat: {
                const float f = static_cast<float>(std::get<double>(v));
                uint32_t raw = 0;
                std::memcpy(&raw, &f, 4);
                // Floating-point values go out most significant byte first, unlike the
                // variable-length integers around them.
                putBigEndian(values, raw, 4);
                continue;
            }
            case kDouble: {
                const double d = std::get<double>(v);
                uint64_t raw = 0;
                std::memcpy(&raw, &d, 8);
                putBigEndian(values, raw, 8);
                continue;
            }
            case kDate:
                // A date is the minute word of its midnight; decodeImage() refuses one whose
                // minute of the day is not 0.
                putVarint(values, minuteWord(std::get<SyncDate>(v), SyncTime{}));
                continue;
            case kTime: {
                const SyncTime& time = std::get<SyncTime>(v);
                // Seconds first, then minutes: 01:02:03.000004 is written as 3000004 and 62. A
                // timestamp has the same order with the day in its second word.
                putVarint(values, microWord(time));
                putVarint(values, static_cast<uint32_t>(time.hour * 60 + time.minute));
                continue;
            }
            case kTimestamp: {
                const SyncTimestamp& ts = std::get<SyncTimestamp>(v);
                putVarint(values, microWord(ts.time));
                putVarint(values, minuteWord(ts.date, ts.time));
                continue;
            }
            default:
                break;
        }
        if (isText(c.type)) {
            const std::string& s = std::get<std::string>(v);
            putVarint(values, s.size());
            values += s;
        } else {
            const int64_t i = std::get<int64_t>(v);
            if (c.type == kBit) {
                putBit(i != 0);
            } else if (isSigned(c.type)) {
                // Signed integers are split into a sign bit and a magnitude: -5 sets the bit and
                // writes the byte 05. The unsigned negation also holds for the smallest int64_t.
                putBit(i < 0);
                putVarint(values, i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i));
            } else {
                // An unsigned bigint above the int64_t range is held as its bit pattern, and the
                // cast gives the unsigned value back.
                putVarint(values, static_cast<uint64_t>(i));
            }
        }
    }
}

// Appends the long values of a row after its image: per non-NULL long column in storage order, chunks of a
// big-endian u16 length and the bytes, ended by a length of 0.
void appendLongs(std::string& out, const SyncRowLayout& layout, const SyncRow& row) {
    for (int col : layout.longs) {
        // A NULL or missing long value writes nothing at all, not even the end mark; the null bit
        // in the image tells the reader to skip the column.
        if (col >= static_cast<int>(row.size()) || !std::holds_alternative<std::string>(row[col]))
            continue;
        const std::string& v = std::get<std::string>(row[col]);
        // A value of 2500 bytes becomes chunks of 1000, 1000 and 500 and the end mark. An empty
        // string has the end mark alone, which sets it apart from NULL.
        for (size_t at = 0; at < v.size(); at += 1000) {
            const size_t n = std::min<size_t>(1000, v.size() - at);
            out.push_back(static_cast<char>(n >> 8));
            out.push_back(static_cast<char>(n));
            out.append(v, at, n);
        }
        out.append(2, '\0');
    }
}

// Reads a variable-length integer of at most maxBytes bytes into *v; false when the payload ends first or the
// integer goes on past maxBytes (the engine's reader would drop its high bits).
bool readVarint(Payload& in, int maxBytes, uint64_t* v) {
    *v = 0;
    for (int i = 0; i < maxBytes; ++i) {
        const uint8_t b = in.u8();
        if (in.bad)
            return false;
        // With ten bytes the last shift is 63. The test keeps a larger maxBytes from shifting by
        // 64 or more, which C++ leaves undefined.
        if (7 * i < 64)
            *v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The decimal text of a stored NUMERIC at the column's scale; "" with *why set when it cannot be one.
std::string numericText(const std::vector<uint8_t>& digits, uint8_t signExponent, const SyncColumnSchema& c,
                        std::string* why) {
    // No digits means zero, and then the sign and exponent byte has to be the one
    // appendNumericImage() writes for zero.
    if (digits.empty()) {
        if (signExponent != 0x81)
            *why = "a NUMERIC without digits that is not zero (sign and exponent byte " + std::to_string(signExponent) +
                   ")";
        return c.scale ? "0." + std::string(c.scale, '0') : "0";
    }
    const int exponent = signExponent & 0x7F;
    if (exponent == 0) {
        *why = "the invalid NUMERIC value";
        return "";
    }
    std::string all;  // the digit pairs, most significant first
    // The digit bytes are stored least significant first, so the loop runs backwards. The bytes
    // 50, 12 give the text 1250.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] > 99) {
            *why = "NUMERIC digit byte " + std::to_string(digits[i]) + " above 99";
            return "";
        }
        all += static_cast<char>('0' + digits[i] / 10);
        all += static_cast<char>('0' + digits[i] % 10);
    }
    // A digit byte stands for two decimal places. With exponent 65 and the single byte 1, the text
    // is 01 and the shift 2, so the integer part becomes 0100 and, once stripped, 100.
    const int shift = 2 * (exponent - 64);  // value = all x 10^shift
    std::string integer, fraction;
    if (shift >= 0) {
        integer = all + std::string(static_cast<size_t>(shift), '0');
    } else {
        const size_t f = static_cast<size_t>(-shift);
        // Pads on the left when the value has fewer digits than places. The byte 5 with exponent
        // 62 is 05 shifted by -4: it becomes 0005, all of it fraction, which is 0.0005.
        if (all.size() < f)
            all.insert(0, f - all.size(), '0');
        integer = all.substr(0, all.size() - f);
        fraction = all.substr(all.size() - f);
    }
    // Zeros that come from the pairing are stripped before the digits are counted, so they are not
    // held against the column's precision or scale.
    integer = integer.substr(std::min(integer.find_first_not_of('0'), integer.size()));
    fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
    if (fraction.size() > c.scale || integer.size() > static_cast<size_t>(c.precision - c.scale)) {
        *why = "NUMERIC value " + std::string(signExponent & 0x80 ? "" : "-") + (integer.empty() ? "0" : integer) +
               (fraction.empty() ? "" : "." + fraction) + " beyond " + syncTypeName(c);
        return "";
    }
    if (integer.empty() && fraction.empty())
        return c.scale ? "0." + std::string(c.scale, '0') : "0";
    // The result carries exactly the column's scale: 12.5 in a numeric(5,2) reads as 12.50.
    fraction.resize(c.scale, '0');
    return std::string(signExponent & 0x80 ? "" : "-") + (integer.empty() ? "0" : integer) +
           (c.scale ? "." + fraction : "");
}

// Decodes one full row image from the payload; "" when it decoded, else what is wrong, naming the column.
std::string decodeImage(const SyncTableSchema& t, const SyncRowLayout& layout, Payload& in, SyncRow& row) {
    const size_t nb = layout.bitVectorBytes;
    if (!in.need(nb))
        return "the image ends inside its bit vector of " + std::to_string(nb) + " bytes";
    const size_t bitsAt = in.at;
    // The position moves past the bit vector at once. From here bits are picked out of the vector
    // by bitsAt while the values are read behind it.
    in.at += nb;
    size_t bit = 0;
    auto getBit = [&]() -> bool {
        // The vector is sized for the table's columns, so a read beyond it cannot be answered; it
        // marks the payload as bad, which is reported after the column or at the end.
        if (bit / 8 >= nb) {
            in.bad = true;
            return false;
        }
        const bool v = (in.b[bitsAt + bit / 8] >> (bit % 8)) & 1;
        ++bit;
        return v;
    };
    // Starts with NULL in all columns, so a column whose null bit is set needs nothing further.
    row.assign(t.columns.size(), SyncValue{});
    for (int col : layout.order) {
        const SyncColumnSchema& c = t.columns[col];
        auto damaged = [&](const std::string& what) {
            return "column \"" + c.name + "\" (" + syncTypeName(c) + "): " + what;
        };
        if (c.nullable && getBit())
            continue;
        uint64_t u = 0;
        // 64-bit integers may take ten bytes at seven bits each, the shorter types five.
        const int limit = c.type == kBigint || c.type == kUnsignedBigint ? 10 : 5;
        if (isLong(c.type)) {
            // The empty string marks the column as present. The upload loop in runSession() looks
            // for that to know which long values have chunks to read.
            row[col] = std::string();  // filled from the chunks after the image
        } else if (isText(c.type)) {
            if (!readVarint(in, 5, &u))
                return damaged("a bad length");
            if (c.size != 0 && u > c.size)
                return damaged("a length of " + std::to_string(u) + " bytes beyond the declared size");
            // Tested before the bytes are taken, so a length from the wire cannot cause a larger
            // copy than the payload holds.
            if (!in.need(u))
                return damaged("a length of " + std::to_string(u) + " bytes beyond the end of the upload");
            row[col] = in.bytes(u);
        } else if (c.type == kBit) {
            row[col] = static_cast<int64_t>(getBit());
        } else if (isInteger(c.type)) {
            const bool negative = isSigned(c.type) && getBit();
            if (!readVarint(in, limit, &u))
                return damaged("an overlong or cut variable-length integer");
            const auto [low, high] = integerRange(c.type);
            if (c.type == kUnsignedBigint) {
                // Values above the int64_t range are kept as their bit pattern, the same form
                // integerRange() and appendImage() assume.
                row[col] = static_cast<int64_t>(u);
            } else if (negative ? u > 0 - static_cast<uint64_t>(low) : u > static_cast<uint64_t>(high)) {
                return damaged("a magnitude of " + std::to_string(u) + " beyond the type's range");
            } else {
                // For an integer column the lowest value -2147483648 allows a magnitude of
                // 2147483648, one more than a positive value may have. The test above compares
                // magnitudes in unsigned arithmetic, so neither limit overflows.
                row[col] = negative ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
            }
        } else if (c.type == kNumeric) {
            const uint8_t n = in.u8();
            // One byte more than half the precision, as the pairs are aligned to the decimal
            // point: a numeric(10,1) with nine integer digits and one decimal needs 5 + 1 = 6
            // bytes.
            const size_t capacity = c.precision / 2 + 1u;  // digit bytes of the column's storage
            if (in.bad)
                return damaged("the image ends before its digit count");
            if (n > capacity)
                return damaged("a digit count of " + std::to_string(n) + " beyond the column's " +
                               std::to_string(capacity));
            const uint8_t signExponent = in.u8();
            std::vector<uint8_t> digits(n);
            for (auto& d : digits)
                d = in.u8();
            if (in.bad)
                return damaged("the image ends inside its digits");
            std::string why;
            std::string text = numericText(digits, signExponent, c, &why);
            if (!why.empty())
                return damaged(why);
            row[col] = SyncDecimal{text};
        } else if (c.type == kFloat || c.type == kDouble) {
            const int bytes = c.type == kFloat ? 4 : 8;
            if (!in.need(bytes))
                return damaged("the image ends inside the value");
            uint64_t raw = 0;
            for (int i = 0; i < bytes; ++i)
                raw = raw << 8 | in.u8();
            if (c.type == kFloat) {
                // Goes through a 32-bit integer and then a copy of its bits, so the float is
                // rebuilt exactly before it is widened to the double that SyncValue holds.
                const uint32_t raw32 = static_cast<uint32_t>(raw);
                float f = 0;
                std::memcpy(&f, &raw32, 4);
                row[col] = static_cast<double>(f);
            } else {
                double d = 0;
                std::memcpy(&d, &raw, 8);
                row[col] = d;
            }
        } else if (c.type == kDate || c.type == kTime || c.type == kTimestamp) {
            uint64_t micros = 0, word = 0;
            // A date has no microsecond word; times and timestamps send it before the minute word.
            if (c.type != kDate && !readVarint(in, 5, &micros))
                return damaged("an overlong or cut microsecond word");
            if (!readVarint(in, 5, &word) || word > UINT32_MAX)
                return damaged("an overlong or cut minute word");
            // Seconds and microseconds share a word, so 60000000 or more would reach into the next
            // minute.
            if (micros >= kMicrosPerMinute)
                return damaged(std::to_string(micros) + " microseconds in a minute");
            SyncDate date;
            uint32_t minute = 0;
            if (c.type == kTime) {
                // For a time of day the word is the minute alone, 0 to 1439.
                if (word >= kMinutesPerDay)
                    return damaged("minute " + std::to_string(word) + " of a day");
                row[col] = timeOf(static_cast<uint32_t>(word), static_cast<uint32_t>(micros));
            } else if (!splitMinuteWord(static_cast<uint32_t>(word), &date, &minute)) {
                return damaged("minute word " + std::to_string(word) + " outside 0001-01-01..9999-12-31");
            } else if (c.type == kDate) {
                if (minute != 0)
                    return damaged("a date with a time of day");
                row[col] = date;
            } else {
                row[col] = SyncTimestamp{date, timeOf(minute, static_cast<uint32_t>(micros))};
            }
        } else {
            return damaged("a type this server does not decode");
        }
        if (in.bad)
            return damaged("the image ends inside the value");
    }
    return in.bad ? "the image ends inside its bit vector" : "";
}

// One table of the client's descriptions (record 15). A column's flags are the high bits of its type byte:
// nullable, and the key marks that fix the column's place in a row image.
constexpr uint8_t kDescribedOtherKey = 0x20;    // a key column of an index other than the primary key
constexpr uint8_t kDescribedPrimaryKey = 0x40;  // a column of the primary key
struct DescribedColumn {
    std::string name;
    uint8_t type = 0, flags = 0;
    uint16_t size = 0;
};
struct Described {
    std::string name;
    uint64_t publications = 0;
    std::vector<DescribedColumn> columns;
};

std::vector<Described> parseDescriptions(const std::vector<uint8_t>& payload) {
    std::vector<Described> tables;
    Payload in{payload};
    while (in.at < payload.size() && !in.bad) {
        Described d;
        d.name = in.string16();
        const uint16_t bits = in.u16();
        // The publications come as a bit set of `bits` bits in whole bytes. With 0 bits there is
        // still one byte, since (0 - 1) / 8 is 0 in C++; 8 bits give one and 9 give two. Bits
        // beyond the first 64 are read past and not kept.
        const size_t bytes = (static_cast<int>(bits) - 1) / 8 + 1;
        for (size_t i = 0; i < bytes; ++i) {
            const uint8_t b = in.u8();
            if (i < 8)
                d.publications |= static_cast<uint64_t>(b) << (8 * i);
        }
        const uint16_t columns = in.u16();
        // The loop also ends when the payload does, so a large column count in a short record does
        // not run on.
        for (uint16_t c = 0; c < columns && !in.bad; ++c) {
            DescribedColumn column;
            column.name = in.string16();
            column.type = in.u8();
            column.flags = in.u8();
            column.size = in.u16();
            d.columns.push_back(column);
        }
        tables.push_back(d);
    }
    return tables;
}

// Compares names without regard to case, byte by byte. The cast to unsigned char is needed because
// tolower() is undefined for negative values other than EOF.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// What differs between the client's description of a table and this server's, or "" when they agree.
std::string describedMismatch(const SyncTableSchema& server, const Described& client) {
    const std::string table = "table \"" + server.name + "\": ";
    // An engine table has columns: a description without any is a hand-made record that leaves the columns
    // unsaid, and the server's own are used.
    if (client.columns.empty())
        return "";
    if (client.columns.size() != server.columns.size())
        return table + "the client has " + std::to_string(client.columns.size()) + " columns, the server " +
               std::to_string(server.columns.size());
    for (size_t i = 0; i < server.columns.size(); ++i) {
        const SyncColumnSchema& s = server.columns[i];
        const DescribedColumn& d = client.columns[i];
        SyncColumnSchema asSent;
        asSent.name = d.name;
        asSent.type = d.type;
        asSent.nullable = (d.flags & 0x80) != 0;
        // The size field has two meanings: for a numeric its low byte is the precision and its
        // high byte the scale, so 0x0205 is numeric(5,2); for varchar and binary it is the
        // declared size.
        if (d.type == kNumeric) {
            asSent.precision = static_cast<uint8_t>(d.size & 0xFF);
            asSent.scale = static_cast<uint8_t>(d.size >> 8);
        } else if (isText(d.type)) {
            asSent.size = d.size;
        }
        // A server column without a declared size accepts the client's size, whatever it is.
        const bool sizeDiffers = (s.type == kNumeric && (s.precision != asSent.precision || s.scale != asSent.scale)) ||
                                 (isText(s.type) && s.size != 0 && s.size != asSent.size);
        // The columns are compared by position. A client with the same columns in another sequence
        // is refused, since the row images name no columns.
        if (!sameName(s.name, d.name) || s.type != d.type || s.nullable != asSent.nullable || sizeDiffers) {
            auto text = [](const SyncColumnSchema& c) {
                return c.name + " " + syncTypeName(c) + (c.nullable ? " null" : " not null");
            };
            return table + "column " + std::to_string(i + 1) + " is " + text(asSent) + " on the client, " +
                   text(s) + " on the server";
        }
    }
    // The keys fix where each column stands in a row image: a table keyed on other columns would have its
    // values read into the wrong columns.
    auto in = [](const std::vector<int>& columns, int c) {
        return std::find(columns.begin(), columns.end(), c) != columns.end();
    };
    auto names = [&](const std::vector<int>& columns) {
        std::string list;
        for (int c : columns)
            list += (list.empty() ? "" : ", ") + server.columns[static_cast<size_t>(c)].name;
        return "(" + list + ")";
    };
    std::vector<int> clientKey, clientIndexed, serverKey, serverIndexed;
    for (int c = 0; c < static_cast<int>(server.columns.size()); ++c) {
        const uint8_t flags = client.columns[static_cast<size_t>(c)].flags;
        // A column with both marks counts as a primary key column, as in storageOrder(). The
        // server's lists are built by the same rule in column order, so the sequence in which the
        // schema names its key columns does not matter.
        if (flags & kDescribedPrimaryKey)
            clientKey.push_back(c);
        else if (flags & kDescribedOtherKey)
            clientIndexed.push_back(c);
        if (in(server.key, c))
            serverKey.push_back(c);
        else if (in(server.indexed, c))
            serverIndexed.push_back(c);
    }
    // Key columns are reported by the server's names, which the loop above has found equal to the
    // client's apart from case.
    if (clientKey != serverKey)
        return table + "the primary key is " + names(clientKey) + " on the client, " + names(serverKey) +
               " on the server";
    // The other indexes' columns matter only where they move a column: the same order of the row image is
    // the same table to this server.
    auto order = [&](const std::vector<int>& key, const std::vector<int>& indexed) {
        std::vector<int> columns;
        for (int group = 0; group < 3; ++group)
            for (int c = 0; c < static_cast<int>(server.columns.size()); ++c)
                if ((in(key, c) ? 0 : in(indexed, c) ? 1 : 2) == group)
                    columns.push_back(c);
        return columns;
    };
    // Indexes that differ without moving a column pass. With columns 0, 1, 2 and key {0}, an index
    // on 1 gives the order 0, 1, 2, the same as no index; an index on 2 gives 0, 2, 1 and is
    // refused.
    if (order(clientKey, clientIndexed) != order(serverKey, serverIndexed))
        return table + "the other indexes' key columns are " + names(clientIndexed) + " on the client, " +
               names(serverIndexed) + " on the server";
    return "";
}

// The schema check of the constructor.
void checkSchema(const std::vector<SyncTableSchema>& schema) {
    // The storage order skips key numbers outside the table, and the numeric code subtracts the
    // scale from the precision; refusing such a schema here keeps later code from working on it.
    for (const SyncTableSchema& t : schema) {
        for (const SyncColumnSchema& c : t.columns) {
            const std::string where = "table \"" + t.name + "\", column \"" + c.name + "\": ";
            if (!knownType(c.type))
                throw std::invalid_argument(where + "type code " + std::to_string(c.type) + " is not served");
            if (c.type == kNumeric && (c.precision < 1 || c.precision > 127 || c.scale > c.precision))
                throw std::invalid_argument(where + "numeric needs a precision of 1 to 127 and a scale not above it");
        }
        for (const auto* columns : {&t.key, &t.indexed})
            for (int c : *columns)
                if (c < 0 || c >= static_cast<int>(t.columns.size()))
                    throw std::invalid_argument("table \"" + t.name + "\": key column " + std::to_string(c) +
                                                " is not a column");
    }
}

// The remote id of the session whose download source runs on this thread.
thread_local const std::string* tlsSessionRemoteId = nullptr;

// Sets the id for the length of the download source's call and clears it again even if the source
// throws. It keeps a pointer, so the string has to outlive the scope, and a nested scope would
// clear the outer one's id.
struct SessionRemoteIdScope {
    explicit SessionRemoteIdScope(const std::string& id) { tlsSessionRemoteId = &id; }
    ~SessionRemoteIdScope() { tlsSessionRemoteId = nullptr; }
    SessionRemoteIdScope(const SessionRemoteIdScope&) = delete;
    SessionRemoteIdScope& operator=(const SessionRemoteIdScope&) = delete;
};

}  // namespace

// The text is used in messages, and a type code that is not served still gets one, so a refusal
// can name it.
std::string syncTypeName(const SyncColumnSchema& c) {
    auto sized = [&](const char* name) {
        return c.size ? std::string(name) + "(" + std::to_string(c.size) + ")" : std::string(name);
    };
    switch (c.type) {
        case kSmallint:
            return "smallint";
        case kInteger:
            return "integer";
        case kNumeric:
            return "numeric(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
        case kFloat:
            return "float";
        case kDouble:
            return "double";
        case kDate:
            return "date";
        case kVarchar:
            return sized("varchar");
        case kLongVarchar:
            return "long varchar";
        case kBinary:
            return sized("binary");
        case kLongBinary:
            return "long binary";
        case kTimestamp:
            return "timestamp";
        case kTime:
            return "time";
        case kGeometry:
            return "st_geometry";
        case kTinyint:
            return "tinyint";
        case kBigint:
            return "bigint";
        case kUnsignedInt:
            return "unsigned int";
        case kUnsignedSmallint:
            return "unsigned smallint";
        case kUnsignedBigint:
            return "unsigned bigint";
        case kBit:
            return "bit";
        default:
            return "type " + std::to_string(c.type);
    }
}

std::string syncValueText(const SyncValue& v) {
    if (std::holds_alternative<std::monostate>(v))
        return "NULL";
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&v))
        return quoted(*s);
    if (const auto* n = std::get_if<SyncDecimal>(&v))
        return n->text;
    if (const auto* d = std::get_if<SyncDate>(&v))
        return dateText(*d);
    if (const auto* t = std::get_if<SyncTime>(&v))
        return timeText(*t);
    if (const auto* ts = std::get_if<SyncTimestamp>(&v))
        return dateText(ts->date) + " " + timeText(ts->time);
    if (const auto* d = std::get_if<double>(&v)) {
        // to_chars writes the shortest text that reads back as the same double, so 0.1 shows as
        // 0.1, and it does not depend on the locale.
        char text[40];
        const auto end = std::to_chars(text, text + sizeof text, *d).ptr;
        return std::string(text, end);
    }
    const SyncPoint& p = std::get<SyncPoint>(v);
    return "point(" + std::to_string(p.srid) + " " + syncValueText(p.x) + " " + syncValueText(p.y) + ")";
}

namespace {

}  // namespace

// Called by the session's thread: it reports that the answer is due and then stays until the test
// calls release(). Both flags stay set once they are, so the order of waitArrived(), arrive() and
// release() does not matter, and a hold serves for one stop.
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
    // The schema is checked before the loopback server is made, so a bad one throws while nothing
    // is listening yet.
    checkSchema(schema_);
    server_ = std::make_unique<LoopbackServer>(
        [this](ServerConnection& c) {
            if (transport_ == Transport::tcp)
                serveTcp(c);
            else
                serveHttp(c);
        },
        nullptr, port);
}

// The handlers and session threads use this object's members, so they have to be over before those
// are destroyed.
SyncTestServer::~SyncTestServer() {
    stop();
}

void SyncTestServer::stop() {
    // The sessions close first: a request still waiting for its session's answer then ends, and the server's
    // threads can be joined.
    std::vector<std::shared_ptr<Channel>> sessions;
    const auto closeSessions = [&] {
        // The channels are moved out of the map under the mutex but joined later without it: the
        // session threads lock the same mutex and could not end while it was held here.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, channel] : httpSessions_) {
            static_cast<HttpChannel*>(channel.get())->close();
            sessions.push_back(std::move(channel));
        }
        httpSessions_.clear();
    };
    closeSessions();
    if (server_)
        server_->stop();
    closeSessions();  // one that a last request opened meanwhile
    // Joined last, when the connections are down and no request can start another session. close()
    // has already made a waiting read return.
    for (auto& channel : sessions) {
        auto* http = static_cast<HttpChannel*>(channel.get());
        if (http->thread.joinable())
            http->thread.join();
    }
}

uint16_t SyncTestServer::port() const {
    return server_->port();
}

void SyncTestServer::setDownloadSource(DownloadSource source) {
    // Takes effect for the next download, also of a session that is already running, because
    // runSession() fetches the source when it is about to answer.
    std::lock_guard<std::mutex> lock(mutex_);
    downloadSource_ = std::move(source);
}

void SyncTestServer::setUploadObserver(std::function<void(const SyncUploadedRow&)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    uploadObserver_ = std::move(observer);
}

void SyncTestServer::setRefusalObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    refusalObserver_ = std::move(observer);
}

std::vector<std::string> SyncTestServer::refusals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refusals_;
}

void SyncTestServer::setPlan(const SyncPlan& plan) {
    // Checked outside the lock and before anything is changed, so a plan that is refused leaves
    // the one in force as it was.
    checkPlan(schema_, plan);
    std::lock_guard<std::mutex> lock(mutex_);
    plan_ = plan;
    // The rows move into a shared constant object and leave plan_. Sessions copy plan_ when they
    // start and share the rows through the pointer, so a large download is not copied per session,
    // and one still running keeps its rows after the plan has changed.
    download_ = std::make_shared<const decltype(plan_.download)>(std::move(plan_.download));
    plan_.download.clear();
    // The count of faulted sessions starts anew, so a new plan's faults strike the sessions that
    // follow it.
    faultedSessions_ = 0;
}

namespace {

// The first `columns` columns of the storage order, each value against its column.
void checkColumns(const SyncTableSchema& table, const std::vector<int>& order, size_t columns, const SyncRow& row) {
    static const SyncValue kAbsent{};
    // `columns` counts positions of the storage order and must not exceed it.
    for (size_t p = 0; p < columns; ++p) {
        const int c = order[p];
        const SyncValue& v = c < static_cast<int>(row.size()) ? row[c] : kAbsent;
        const std::string why = unfit(table.columns[c], v);
        if (!why.empty())
            throw std::invalid_argument("table \"" + table.name + "\", column \"" + table.columns[c].name + "\": " +
                                        why);
    }
}

}  // namespace

void SyncTestServer::checkPlan(const std::vector<SyncTableSchema>& schema, const SyncPlan& plan) {
    // Every value that goes down must fit its column as it stands: the engine would otherwise read a cut or
    // rounded value, or fail on the image.
    for (const auto& [publication, perTable] : plan.download)
        for (const auto& [name, ops] : perTable) {
            const SyncTableSchema* table = nullptr;
            for (const auto& s : schema)
                if (s.name == name)
                    table = &s;
            // An operation reaches the wire for tables that are both in the schema and described
            // by the client, so there is no column to check against here.
            if (!table)
                continue;  // never sent
            const std::vector<int> order = storageOrder(*table);
            for (const SyncDownloadOp& op : ops) {
                // Row buffer and error operations carry no row. The rows of a stream do not exist
                // until it runs, so they are not checked here.
                if ((op.kind != SyncDownloadOp::upsert && op.kind != SyncDownloadOp::remove) || op.stream)
                    continue;
                // A delete sends the key columns alone, so the other values of its row are not
                // looked at.
                checkColumns(*table, order, op.kind == SyncDownloadOp::upsert ? order.size() : table->key.size(),
                             op.rowData());
            }
        }
}

void SyncTestServer::checkRow(const SyncTableSchema& table, const SyncRow& row) {
    const std::vector<int> order = storageOrder(table);
    checkColumns(table, order, order.size(), row);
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

std::vector<SyncUploadedRow> SyncTestServer::committedUploads(size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested first, because an iterator past the end would be undefined; a caller may pass the
    // count it has seen so far and gets nothing if there is nothing new.
    if (from >= committed_.size())
        return {};
    return {committed_.begin() + static_cast<std::ptrdiff_t>(from), committed_.end()};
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

std::string SyncTestServer::sessionRemoteId() {
    // Gives the id while a download source runs on the calling thread, and an empty string
    // elsewhere.
    return tlsSessionRemoteId ? *tlsSessionRemoteId : std::string();
}

std::string SyncTestServer::lastVersion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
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
    // Read without the mutex: the layers increase this atomic counter while they run.
    return layerFailures_;
}

std::vector<std::string> SyncTestServer::lastAuthParms() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return authParms_;
}

void SyncTestServer::serveTcp(ServerConnection& connection) {
    TcpChannel channel(connection);
    // The channel lives on this stack, so the session must end before the connection's handler
    // returns, and it does: runSession() runs here and not on a thread of its own.
    runSession(channel, true);
}

namespace {


std::string base64(const std::string& bytes) {
    // Four characters per started group of three bytes and one more for the terminating zero that
    // EVP_EncodeBlock writes: 4 bytes need 8 + 1. The returned count leaves the zero out, and the
    // resize cuts it off.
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
    // For username="a,b", nc=00000001 the result is username = a,b and nc = 00000001: a quoted
    // value runs to its closing quote, commas included, an unquoted one to the next comma. A quote
    // that is not closed ends the parsing, and the items found until then are returned.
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
    // Basic is checked by building the one header that would be right and comparing it whole.
    if (plan.httpAuth == SyncPlan::HttpAuth::basic)
        return header == "Basic " + base64(plan.httpUser + ":" + plan.httpPassword);
    if (header.compare(0, 7, "Digest ") != 0)
        return false;
    auto items = digestItems(header.substr(7));
    // The nonce has to be the server's own and the uri that of this request; an item that is
    // absent reads as an empty string and does not match.
    if (items["username"] != plan.httpUser || items["nonce"] != nonce || items["uri"] != uri ||
        items["realm"] != "kvsync")
        return false;
    const std::string ha1 = md5Hex(plan.httpUser + ":kvsync:" + plan.httpPassword);
    const std::string ha2 = md5Hex(method + ":" + uri);
    // Digest as in HTTP authentication: with qop the request counter and the client's nonce enter
    // the hash, without it the older short form is used.
    const std::string expected =
        items.count("qop")
            ? md5Hex(ha1 + ":" + nonce + ":" + items["nc"] + ":" + items["cnonce"] + ":" + items["qop"] + ":" + ha2)
            : md5Hex(ha1 + ":" + nonce + ":" + ha2);
    return items["response"] == expected;
}

}  // namespace

// Serves the requests of one connection in turn. The session is found by the id in the headers and
// not by the connection, so a client may go on with a session over a new connection. The request
// body is fed to the session's channel; if the request asks for an answer, this thread then waits
// until the session has said all it can.
void SyncTestServer::serveHttp(ServerConnection& connection) {
    for (;;) {
        // The shared reader bounds what one request may claim and answers a malformed head 400 (413 past the bound).
        HttpRequest request;
        if (!readHttpRequest(connection, &request))
            return;
        const std::string& method = request.method;
        const std::string& uri = request.target;
        std::string authorization;
        std::string session, requestNo;
        bool flushed = false, endOfSession = false;
        for (const auto& [headerName, value] : request.headers) {
            std::string name = headerName;
            // Header names are compared in lower case, as HTTP does not distinguish case in them.
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            if (name == "qz-session-id" || name == "qz-session-id-from-client")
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
        std::string body = std::move(request.body);
        SyncPlan plan;
        std::string nonce;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Copies just the three authentication fields under the mutex; the rest of this local
            // plan keeps its defaults.
            plan.httpAuth = plan_.httpAuth;
            plan.httpUser = plan_.httpUser;
            plan.httpPassword = plan_.httpPassword;
            // The nonce is made for the first request and kept for the server's lifetime, so a
            // client can answer the challenge on another connection.
            if (digestNonce_.empty()) {
                uint8_t random[16];
                RAND_bytes(random, sizeof random);
                digestNonce_ = md5Hex(std::string(reinterpret_cast<char*>(random), sizeof random));
            }
            nonce = digestNonce_;
            // Counted before the authentication check, so the bodies of refused requests are
            // included.
            wireIn_ += body.size();
        }
        if (plan.httpAuth != SyncPlan::HttpAuth::none) {
            // Refused here, before a session is looked up, so a request without valid credentials
            // neither starts a session nor feeds one. The connection stays open for the repeated
            // request.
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
            // Creates an empty slot for a session id seen for the first time. Lookup and creation
            // share one lock, so two requests with the same id cannot start two threads.
            auto& slot = httpSessions_[session];
            if (!slot) {
                auto http = std::make_shared<HttpChannel>();
                // The thread's own copy of the pointer keeps the channel alive while the session
                // runs, whatever happens to the map. runSession() begins by locking mutex_, so it
                // waits until the slot is filled and the lock here is released.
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
        // Fed before the answer is asked for: answer() regards the session as done talking when
        // its read lacks input, and would otherwise return at once with nothing.
        http->feed(body);
        std::string answer;
        bool dropped = false;
        // A GET asks for the answer as much as a flushed POST does: the client sends one when it reads past what
        // the last answer held (or after a break, to resume it).
        const bool get = method == "GET";
        // A POST that is not flushed, or one that ends the session, is answered with an empty 200
        // without waiting for the handler.
        if ((flushed && !endOfSession) || get)
            answer = http->answer(&dropped);
        if (dropped && answer.empty()) {
            connection.abort();
            return;
        }
        if (get && answer.empty()) {
            // The session waits for a request the client will not send, or has ended: an empty 200 would make the
            // client ask again for ever. The error status ends its synchronisation instead.
            if (!connection.writeAll("HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\nqz-session-id: " + session +
                                     "\r\n" + (requestNo.empty() ? "" : "qz-response-no: " + requestNo + "\r\n") +
                                     "\r\n"))
                return;
            continue;
        }
        if (dropped) {
            // The connection breaks inside the body: what was sent before the fault arrives, the rest never does.
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(answer.size() + 1) + "\r\nqz-session-id: " + session + "\r\n" +
                                     (requestNo.empty() ? "" : "qz-response-no: " + requestNo + "\r\n") + "\r\n";
            // The announced length is one byte more than what follows, so the client takes the
            // body as cut short when the connection breaks and not as a complete answer.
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
            // Counts the answer bodies sent in full; the headers and the part sent before a drop
            // are left out.
            wireOut_ += answer.size();
        }
        if (!connection.writeAll(head + answer))
            return;
    }
}

// A download record's payload, made again the same way whenever it is written: its head (the times and the row
// buffer size), then per table the client described the operations of every publication it asked for that carry
// the table, and the table's end. The operations' rows are read as the bytes are written (a stream of packed rows
// decoded then), so that a large download is never held whole.
struct SyncTestServer::KeptDownload {
    std::string head;
    std::vector<std::string> tables;  // as the client described them, in order
    const std::vector<SyncTableSchema>* schema = nullptr;
    std::shared_ptr<const std::map<std::string, std::map<std::string, std::vector<SyncDownloadOp>>>> download;
    std::vector<std::string> publications;
    bool garble = false;  // the first operation's code replaced by one that no download has

    // The payload in pieces, in order.
    void write(const std::function<void(const std::string&)>& sink) const {
        // Starts with the head of 20 bytes that runSession() makes: three 4-byte numbers and 8
        // zero bytes.
        std::string data = head;
        size_t written = 0;
        // Passes the collected bytes on once there are 64 KiB, and the rest at the end. The buffer
        // may go over that size by one row, because it is tested after a row is complete.
        const auto flush = [&](bool always) {
            if (!always && data.size() < 64 * 1024)
                return;
            // Offset 20 is the first byte behind the head. The test finds the piece that holds it:
            // for the first piece written is 0 and data[20] is changed, while a later piece is
            // left alone because written has grown past 20 by then.
            if (garble && written <= 20 && written + data.size() > 20)
                data[20 - written] = '\x63';
            written += data.size();
            sink(data);
            data.clear();
        };
        for (const std::string& name : tables) {
            const SyncTableSchema* table = nullptr;
            for (const auto& s : *schema)
                if (s.name == name)
                    table = &s;
            std::optional<SyncRowLayout> layout;
            static const std::map<std::string, std::map<std::string, std::vector<SyncDownloadOp>>> noDownload;
            for (const auto& [publication, perTable] : download ? *download : noDownload) {
                // A publication with an empty name stands for a client that asks for none by name;
                // the others go to clients that named them.
                const bool wanted = publication.empty() ? publications.empty()
                                                        : std::find(publications.begin(), publications.end(),
                                                                    publication) != publications.end();
                auto it = perTable.find(name);
                if (!wanted || it == perTable.end() || !table)
                    continue;
                // Made when the first operation for the table is found, so a table without rows
                // costs nothing.
                if (!layout)
                    layout.emplace(*table);
                for (const SyncDownloadOp& op : it->second) {
                    if (op.stream) {
                        // The stream is run again for each write, including the one in size(), so
                        // it has to give the same rows each time; otherwise a resumed download
                        // would not fit the part the client already has.
                        op.stream([&](const SyncRow& row) {
                            data.push_back(static_cast<char>(SyncDownloadOp::upsert));
                            appendImage(data, *table, *layout, row, table->columns.size());
                            appendLongs(data, *layout, row);
                            flush(false);
                        });
                        continue;
                    }
                    data.push_back(static_cast<char>(op.kind));
                    if (op.kind == SyncDownloadOp::upsert) {
                        appendImage(data, *table, *layout, op.rowData(), table->columns.size());
                        appendLongs(data, *layout, op.rowData());
                    } else if (op.kind == SyncDownloadOp::remove)
                        appendImage(data, *table, *layout, op.rowData(), table->key.size());
                    else if (op.kind == SyncDownloadOp::rowBuffer)
                        data += std::string{static_cast<char>(op.size >> 24), static_cast<char>(op.size >> 16),
                                            static_cast<char>(op.size >> 8), static_cast<char>(op.size)};
                    else if (op.kind == SyncDownloadOp::tableError) {
                        data += std::string{static_cast<char>(op.errorCode >> 8), static_cast<char>(op.errorCode)};
                        const uint16_t n = static_cast<uint16_t>(op.errorText.size());
                        data += std::string{static_cast<char>(n >> 8), static_cast<char>(n)};
                        data += op.errorText;
                    }
                    flush(false);
                }
            }
            // The end mark is written for a table without operations too, since the client counts
            // on one per table it described.
            data.push_back('\0');
        }
        flush(true);
    }
    // Produces the whole payload and counts it; nothing is stored, but it takes as long as a
    // download.
    size_t size() const {
        size_t n = 0;
        write([&](const std::string& piece) { n += piece.size(); });
        return n;
    }
};

// One session from its first record to its end. Records of the client mostly just fill the local
// state below; a record of type 12 asks for an answer, and what it gets depends on that state and
// on the record's id. The function returns when the line ends, a record is malformed, a fault
// drops the line or the client closes the session.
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
        // Counts sessions under the lock that also hands out the plan. With faultsOnce = 1 the
        // first session after setPlan() compares 0 < 1 and is faulted, the second compares 1 < 1
        // and runs through, as a client's retry should.
        faults = faultedSessions_++ < plan.faultsOnce;
        lastUpload_.clear();
    }
    // zlib is declared last and so destroyed first, while the channel it refers to still exists.
    // Compression lies above encryption: an answer is compressed and then encrypted.
    std::unique_ptr<Channel> e2ee, zlib;
    Channel* layered = &transport;
    if (!plan.e2eePrivateKeyPem.empty()) {
        e2ee = std::make_unique<E2eeChannel>(*layered, layerFailures_, plan.e2eePrivateKeyPem);
        layered = e2ee.get();
    }
    if (plan.compression) {
        zlib = std::make_unique<ZlibChannel>(*layered, layerFailures_, plan.compressionOptional);
        layered = zlib.get();
    }
    Channel& channel = *layered;
    // Takes the one-time faults out of this session's copy. An errorRecord or rejection of the
    // plan itself is not a fault and stays in force for all sessions.
    if (!faults) {
        plan.dropBeforeAnswer = false;
        plan.dropAtByte.reset();
        plan.dropAtFragment.reset();
        plan.fault = SyncFault::none;
    }
    // Several faults are carried out by the older plan fields: dying after the commit is a drop
    // before the answer, dying in the download a drop at a fragment, and a refusal an error record
    // with id 3.
    if (plan.fault == SyncFault::afterCommit)
        plan.dropBeforeAnswer = true;
    if (plan.fault == SyncFault::inDownload)
        plan.dropAtFragment = plan.faultFragment;
    if (plan.fault == SyncFault::refuse)
        plan.errorRecord = {plan.faultCode, plan.faultText}, plan.errorRecordId = 3;
    size_t answerBytes = 0;
    bool counting = false, dropped = false;
    auto send = [&](const std::string& bytes) {
        if (dropped)
            return false;
        // Cuts the answer after exactly dropAtByte bytes. With 10, a first record of 9 bytes goes
        // out whole; the next one of 11 would reach 20, so 1 byte of it is written and the line
        // dropped. Bytes are counted only while `counting` is set, that is within the main answer.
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
    // A record whose payload `make` gives in pieces, cut into fragments as the pieces come (the first `skip` bytes
    // left out): the payload is never held whole.
    using Pieces = std::function<void(const std::function<void(const std::string&)>&)>;
    auto sendPieces = [&](uint16_t type, uint16_t id, const Pieces& make, size_t skip, bool isDownload,
                          std::optional<size_t> firstChunk) {
        if (id == kAuto)
            id = autoId++;
        uint32_t fragment = 0;
        std::string pending;
        bool ok = true;
        // Payload bytes per fragment. fragmentPayload has to be above 0, or the loop below would
        // make no progress, and small enough for the 16-bit length with its 7 header bytes. A
        // resumed record has a first fragment of its own size.
        const auto chunk = [&] { return fragment == 0 && firstChunk ? *firstChunk : plan.fragmentPayload; };
        const auto emit = [&](size_t n, bool last) {
            if (isDownload && plan.dropAtFragment && fragment == *plan.dropAtFragment) {
                channel.drop();
                dropped = true;
                return false;
            }
            std::string h;
            // The length field counts what follows it: id, flags and type make 5 bytes in a first
            // fragment, id, flags and the 4-byte fragment number make 7 in a later one.
            const size_t headerRest = fragment == 0 ? 5 : 7;
            const uint16_t len = static_cast<uint16_t>(headerRest + n);
            h.push_back(static_cast<char>(len));
            h.push_back(static_cast<char>(len >> 8));
            h.push_back(static_cast<char>(id));
            h.push_back(static_cast<char>(id >> 8));
            // Bit 0 marks the first fragment and bit 1 the last; a record in one fragment has
            // both, which is 3.
            h.push_back(static_cast<char>((fragment == 0 ? 1 : 0) | (last ? 2 : 0)));
            if (fragment == 0) {
                h.push_back(static_cast<char>(type));
                h.push_back(static_cast<char>(type >> 8));
            } else {
                for (int i = 0; i < 4; ++i)
                    h.push_back(static_cast<char>(fragment >> (8 * i)));
            }
            h.append(pending, 0, n);
            pending.erase(0, n);
            if (!send(h))
                return false;
            // These bytes pass through send() like the rest, so they count towards dropAtByte as
            // well.
            if (!last && plan.keepAliveBetweenFragments && !send(std::string("\x05\x00\x0f\x27\x03\x31\x75", 7)))
                return false;
            ++fragment;
            return true;
        };
        size_t skipped = 0;
        make([&](const std::string& piece) {
            if (!ok)
                return;
            // Leaves out the first `skip` bytes across piece borders: with skip = 150 and pieces
            // of 100, the first piece is dropped whole and 50 bytes of the second.
            const size_t from = std::min(skip - skipped, piece.size());
            skipped += from;
            pending.append(piece, from);
            // A full chunk is held back until more follows, so the last fragment can carry the end
            // flag: 200 bytes in chunks of 100 give two fragments and not two and an empty one. An
            // empty payload gives one fragment that is first and last.
            while (ok && pending.size() > chunk())
                ok = emit(chunk(), false);
        });
        return ok && emit(pending.size(), true);
    };
    auto sendRecord = [&](uint16_t type, uint16_t id, const std::string& payload, bool isDownload = false,
                          std::optional<size_t> firstChunk = std::nullopt) {
        return sendPieces(
            type, id, [&](const std::function<void(const std::string&)>& sink) { sink(payload); }, 0, isDownload,
            firstChunk);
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
    std::string clientRemoteId;  // of the authentication record
    bool firstContact = false, prevQuery = false, wantUploadAck = false, wantDownload = false;
    // Why this request is refused (code and text of the error record), and what is logged.
    std::optional<std::pair<int32_t, std::string>> refusal;
    auto refuse = [&](int32_t code, const std::string& text, const std::string& logged) {
        // The first reason stands; later ones are neither logged nor sent.
        if (refusal)
            return;
        refusal = {code, text};
        std::function<void(const std::string&)> observer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            refusals_.push_back(logged);
            // The observer is copied under the lock and called without it, so it may call the
            // server's own methods.
            observer = refusalObserver_;
        }
        if (observer)
            observer(logged);
    };
    // Compares the client's descriptions with the tables this server knows.
    auto compareDescriptions = [&](const std::vector<Described>& described) {
        for (const Described& d : described)
            for (const auto& s : schema_)
                if (s.name == d.name) {
                    const std::string why = describedMismatch(s, d);
                    if (!why.empty())
                        refuse(kColumnMismatchCode, why, why);
                }
    };
    bool needDescriptions = false;
    for (;;) {
        // One record, reassembled.
        uint8_t h[9];
        if (!channel.read(h, 7))
            return;
        const uint16_t length = get16(h);
        // The smallest record has 5 bytes after the length field: id, flags and type.
        if (length < 5)
            return;
        const uint16_t id = get16(h + 2);
        if (!(h[4] & 1))
            return;  // a record must start with a first fragment
        SyncRecord rec;
        rec.session = session;
        rec.type = get16(h + 5);
        rec.id = id;
        if ((plan.fault == SyncFault::beforeUpload && rec.type == 16) ||
            (plan.fault == SyncFault::inUpload && rec.type == 19)) {
            // Killed while the upload arrives: what it read of the upload is gone with it.
            std::vector<uint8_t> part(std::min<size_t>(plan.fault == SyncFault::inUpload ? plan.faultBytes : 0,
                                                       length - 5u));
            // At most what this first fragment holds is read, so the server does not wait for
            // bytes the client has not sent before it drops the line.
            if (!part.empty())
                channel.read(part.data(), part.size());
            channel.drop();
            return;
        }
        rec.payload.resize(length - 5);
        if (!rec.payload.empty() && !channel.read(rec.payload.data(), rec.payload.size()))
            return;
        uint8_t flags = h[4];
        while (!(flags & 2)) {
            if (!channel.read(h, 9))
                return;
            const uint16_t l = get16(h);
            // Fragments have to come in sequence: the number sent must equal the count of
            // fragments received so far. The loop does not compare their ids.
            if (l < 7 || get32(h + 5) != static_cast<uint32_t>(rec.fragments))
                return;
            flags = h[4];
            const size_t at = rec.payload.size();
            rec.payload.resize(at + l - 7);
            if (l > 7 && !channel.read(rec.payload.data() + at, l - 7u))
                return;
            ++rec.fragments;
        }
        // Records with this id carry nothing for the session; they are neither logged nor handled.
        if (id == 9999)
            continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Logged when complete and before it is handled. A record that an upload fault cuts
            // off is not in the list.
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
                // The upload's sequence id. It is remembered with the commit, so a client that
                // lost the answer can ask later whether that upload arrived.
                currentSeq = in.string16();
                break;
            }
            case 34: {
                std::string user = in.string16();
                std::string version = in.string16();
                clientRemoteId = in.string16();
                std::string pwd = in.unscramble();
                std::lock_guard<std::mutex> lock(mutex_);
                user_ = user;
                version_ = version;
                password_ = pwd;
                // The parameters belong to one authentication, so a new one starts with none until
                // a record of type 38 brings them.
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
                // New descriptions replace the old ones, so a refusal that came from the old ones
                // no longer applies before the comparison is made again.
                refusal.reset();
                tables = parseDescriptions(rec.payload);
                compareDescriptions(tables);
                unsigned char md[16];
                unsigned int mdLength = 0;
                EVP_Digest(rec.payload.data(), rec.payload.size(), md, &mdLength, EVP_md5(), nullptr);
                std::lock_guard<std::mutex> lock(mutex_);
                // The digest and the descriptions are kept for the whole server and not for the
                // session, so that a later session can send the 16-byte digest alone. One set is
                // kept: the latest.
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
                // An unknown digest is no error. The session notes it, passes over the upload that
                // follows and asks for the full descriptions when the answer is due.
                if (known.empty()) {
                    needDescriptions = true;
                } else {
                    refusal.reset();
                    tables = parseDescriptions(known);
                    compareDescriptions(tables);
                }
                break;
            }
            case 19: {
                upload.clear();
                // Without the descriptions (a digest this server does not know) the rows cannot be read: the client
                // is asked for its descriptions and sends them with an empty upload.
                if (needDescriptions)
                    break;
                std::function<void(const SyncUploadedRow&)> observer;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    observer = uploadObserver_;
                }
                // A damaged upload is refused whole: what decoded before the damage is neither committed nor shown.
                auto damaged = [&](const std::string& table, const std::string& why) {
                    upload.clear();
                    const std::string text = "table \"" + table + "\", " + why;
                    refuse(kDamagedUploadCode, text, "damaged upload: " + text);
                };
                // The upload is one sequence without table names: the operations of the tables in
                // the order in which the client described them, with an end mark after each. One
                // table that cannot be read makes the rest unreadable too, so the first refusal
                // ends the loop.
                for (const Described& d : tables) {
                    if (refusal)
                        break;
                    const SyncTableSchema* schema = nullptr;
                    for (const auto& s : schema_)
                        if (s.name == d.name)
                            schema = &s;
                    std::optional<SyncRowLayout> layout;
                    if (schema)
                        layout.emplace(*schema);
                    for (;;) {
                        const uint8_t action = in.u8();
                        if (in.bad) {
                            damaged(d.name, "the upload ends before the table's end mark");
                            break;
                        }
                        if (action == 0)
                            break;
                        // Rows of a table this server does not know cannot be decoded, so the upload cannot be
                        // committed: it is refused below instead of acknowledged.
                        if (!schema) {
                            refuse(kUnknownTableCode, d.name, "unknown table \"" + d.name + "\"");
                            break;
                        }
                        SyncUploadedRow row;
                        row.table = d.name;
                        row.action = action;
                        row.remoteId = clientRemoteId;
                        const std::string why = decodeImage(*schema, *layout, in, row.row);
                        if (!why.empty()) {
                            damaged(d.name, why);
                            break;
                        }
                        // Action 2, a delete, has no long values behind its image; for the others
                        // the chunks have to be read or the next action byte would be taken from
                        // the middle of a value.
                        if (action != 2) {
                            for (int col : layout->longs) {
                                if (!std::holds_alternative<std::string>(row.row[col]))
                                    continue;
                                std::string value;
                                for (;;) {
                                    // The two reads are separate declarators and therefore run in
                                    // order, high byte first; within one expression the order
                                    // would be open.
                                    const uint8_t hi = in.u8(), lo = in.u8();
                                    const size_t n = static_cast<size_t>(hi) << 8 | lo;
                                    if (n == 0 || in.bad)
                                        break;
                                    value += in.bytes(n);
                                }
                                if (in.bad) {
                                    damaged(d.name, "column \"" + schema->columns[col].name +
                                                        "\": the upload ends inside its long value");
                                    break;
                                }
                                row.row[col] = value;
                            }
                            if (refusal)
                                break;
                        }
                        upload.push_back(row);
                    }
                }
                // Bytes left over mean that the tables and the upload do not fit together, so the
                // rows already decoded cannot be relied on either.
                if (!refusal && in.at != rec.payload.size())
                    damaged(tables.empty() ? "" : tables.back().name,
                            std::to_string(rec.payload.size() - in.at) + " bytes after the last table");
                // The observer sees the rows after the upload has been read in full, but before it
                // is committed; it is called without the lock.
                if (!refusal && observer)
                    for (const SyncUploadedRow& row : upload)
                        observer(row);
                std::lock_guard<std::mutex> lock(mutex_);
                lastUpload_ = upload;
                break;
            }
            case 20:
                wantUploadAck = true;
                break;
            case 47: {
                in.u8();
                // A byte-counted field that is read past to reach the name behind it.
                in.bytes(in.u8());
                const std::string name = in.string16();
                const std::string remote = in.string16();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    notificationQueries_.push_back({name, remote});
                }
                // 201 says that there is a notification and its texts follow, 200 that there is
                // none. The name is sent back with a terminating zero, which its length includes.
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
                std::shared_ptr<const KeptDownload> kept;
                size_t fp = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    kept = lastDownload_;
                    fp = lastFragmentPayload_;
                    resumes_.push_back({f, o});
                }
                // Works out the length by producing the payload once; the write below produces it
                // again from the start and leaves out the first `index` bytes.
                const size_t size = kept ? kept->size() : 0;
                const size_t head = f == 0 ? 5 : 7;
                // Turns the client's position into a payload offset. The fragment's own header
                // bytes behind the length field are taken off: with chunks of 100, fragment 2 and
                // offset 37 mean 200 + 37 - 7 = 230. The first fragment then holds the 70 bytes up
                // to 300, or fewer if the payload ends earlier.
                const size_t index = static_cast<size_t>(f) * fp + (o >= head ? o - head : 0);
                // An unknown token or a position beyond the record gets an error record with code
                // 0 and no text.
                if (in.bad || token != plan.restartToken || index > size || fp == 0) {
                    sendRecord(1, kAuto, std::string(4, '\0') + u16(0));
                } else {
                    sendRecord(3, kAuto, u16(static_cast<uint16_t>(token.size())) + token);
                    // The payload is not marked as a download here, so the fault that drops the
                    // line at a fragment does not strike the resumed part.
                    sendPieces(
                        21, 1, [&](const std::function<void(const std::string&)>& sink) { kept->write(sink); }, index,
                        false, std::min((static_cast<size_t>(f) + 1) * fp, size) - index);
                }
                sendRecord(2, 4, "");
                break;
            }
            case 21:
                wantDownload = true;
                break;
            case 24:
                // Over TCP the end is confirmed. Over HTTP the request that ends a session is
                // answered without waiting for the session, so nothing is written.
                if (tcp)
                    sendRecord(2, id, "");
                return;
            case 12: {
                // The first request of a connection that announced itself with a record of type 59
                // gets the capabilities, whatever its id. After that id 2 asks about the previous
                // upload and id 4 for the main answer.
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
                    // 1 tells the client that its upload with this sequence id was committed, 0
                    // that it has to be sent again.
                    sendRecord(33, kAuto, std::string(1, committed ? 1 : 0));
                    sendRecord(2, 2, "");
                } else if (id == 4) {
                    if (needDescriptions) {
                        // No upload was decoded without descriptions, so there is nothing to
                        // commit. Record 26 asks for them, and the next request of type 12 is
                        // answered in the normal way.
                        refusal.reset();
                        sendRecord(26, kAuto, "");
                        sendRecord(2, 4, "");
                        break;
                    }
                    const bool authFailed = plan.authStatus >= 3 && plan.authStatus <= 5;
                    const bool passwordBad = plan.password && *plan.password != password_;
                    // Adds the rows to the committed list and notes the sequence id in one locked
                    // step, so a question about the id cannot be answered yes before the rows are
                    // there.
                    auto commitUpload = [&] {
                        std::lock_guard<std::mutex> lock(mutex_);
                        committed_.insert(committed_.end(), upload.begin(), upload.end());
                        if (!currentSeq.empty())
                            committedSeqIds_.insert(currentSeq);
                    };
                    if (plan.fault == SyncFault::beforeCommit) {
                        channel.drop();
                        return;
                    }
                    if (plan.dropBeforeAnswer) {
                        // The commit happens though the client hears nothing of it; it learns of
                        // it when it asks for the sequence id in its next session. An upload that
                        // would have been refused is not committed.
                        if (wantUploadAck && !authFailed && !passwordBad && !plan.reject && !plan.errorRecord &&
                            !refusal)
                            commitUpload();
                        channel.drop();
                        return;
                    }
                    if (plan.hold) {
                        plan.hold->arrive();
                        // Released for this session, so a second answer in it is not held again.
                        plan.hold.reset();
                    }
                    // An upload that this answer acknowledges is committed before any of the answer goes out, as
                    // a server does: a device whose line is cut in the answer asks again at once, and must then
                    // learn that it was committed.
                    if (wantUploadAck && !authFailed && !passwordBad && !plan.reject && !refusal &&
                        (plan.fault == SyncFault::garbleAnswer || !plan.errorRecord))
                        commitUpload();
                    // dropAtByte counts from the first byte of this answer; records sent earlier
                    // in the session do not enter.
                    counting = true;
                    const int answers = plan.fault == SyncFault::repeatAnswer ? 2 : 1;
                    for (int answer = 0; answer < answers; ++answer) {
                        if (plan.capabilitiesInAnswer)
                            sendRecord(36, kAuto, u64le(plan.capabilities) + u64le(plan.requiredCapabilities));
                        sendRecord(6, kAuto, u16(plan.protocolCheck));
                        // A wrong password is reported with status 4, whatever status the plan
                        // has. In both failure cases no other record than the end of the answer
                        // follows.
                        sendRecord(5, kAuto, u16(passwordBad ? 4 : plan.authStatus) + u16(plan.authValue));
                        if (authFailed || passwordBad) {
                        } else if (plan.reject) {
                            sendRecord(34, kAuto, "");
                        } else if (plan.fault == SyncFault::garbleAnswer && wantUploadAck && !refusal) {
                            // Committed, but what comes back is no record of the protocol.
                            sendRecord(37, kAuto, std::string(3, '\x7f'));
                        } else if (refusal) {
                            // The engine's own codes with the table's name or what differs; id 3 tells the client that
                            // this upload was not committed.
                            std::string p;
                            // The code goes out in two's complement, low byte first: -141 is sent
                            // as 73 FF FF FF.
                            for (int i = 0; i < 4; ++i)
                                p.push_back(static_cast<char>(static_cast<uint32_t>(refusal->first) >> (8 * i)));
                            const std::string& text = refusal->second;
                            // The length field has 16 bits, so a longer text is cut to 65535 bytes
                            // to keep the two in agreement.
                            sendRecord(1, 3,
                                       p + u16(static_cast<uint16_t>(std::min<size_t>(text.size(), 65535))) +
                                           text.substr(0, 65535));
                        } else if (plan.errorRecord) {
                            std::string text = plan.errorRecord->second;
                            std::string p;
                            for (int i = 0; i < 4; ++i)
                                p.push_back(
                                    static_cast<char>(static_cast<uint32_t>(plan.errorRecord->first) >> (8 * i)));
                            sendRecord(1, plan.errorRecordId, p + u16(static_cast<uint16_t>(text.size())) + text);
                        } else {
                            if (wantUploadAck) {
                                sendRecord(9, 3, std::string(1, static_cast<char>(plan.uploadAckFlags)));
                            }
                            if (wantDownload && !dropped) {
                                DownloadSource source;
                                std::string user;
                                std::string version;
                                {
                                    std::lock_guard<std::mutex> lock(mutex_);
                                    source = downloadSource_;
                                    user = user_;
                                    version = version_;
                                }
                                if (source) {
                                    static const std::vector<SyncUploadedRow> nothing;
                                    // Lets the source ask for the client's id through
                                    // sessionRemoteId() while it runs. The source is called
                                    // without the mutex held.
                                    const SessionRemoteIdScope scope(clientRemoteId);
                                    // The source gets the upload if the client asked for its
                                    // acknowledgement, else an empty list. A null result leaves
                                    // the plan's download in place.
                                    if (auto answer =
                                            source(user, version, publications, wantUploadAck ? upload : nothing))
                                        download = std::move(answer);
                                }
                                if (!plan.restartToken.empty())
                                    sendRecord(
                                        3, kAuto,
                                        u16(static_cast<uint16_t>(plan.restartToken.size())) + plan.restartToken);
                                // Kept for a resumption, and written as it is made: a large download is never
                                // held whole.
                                auto record = std::make_shared<KeptDownload>();
                                // Minutes, microseconds and row buffer size, most significant byte
                                // first, then 8 zero bytes: 20 bytes in all, which the garbling in
                                // KeptDownload::write() counts on.
                                record->head = u32be(plan.downloadMinutes) + u32be(plan.downloadMicros) +
                                               u32be(plan.rowBufferSize) + std::string(8, '\0');
                                for (const Described& d : tables)
                                    record->tables.push_back(d.name);
                                record->schema = &schema_;
                                record->download = download;
                                record->publications = publications;
                                record->garble = plan.fault == SyncFault::garbleDownload;
                                {
                                    std::lock_guard<std::mutex> lock(mutex_);
                                    lastDownload_ = record;
                                    // A resumption computes offsets from the size the fragments
                                    // were cut to, and by then a new plan may have another one, so
                                    // the size is kept with the download. Both are stored before
                                    // the first byte goes out, since the line may break at any
                                    // point after that.
                                    lastFragmentPayload_ = plan.fragmentPayload;
                                }
                                sendPieces(
                                    21, 1,
                                    [&](const std::function<void(const std::string&)>& sink) { record->write(sink); },
                                    0, true, std::nullopt);
                            }
                        }
                        // Closes the answer, also one that reports an error or a failed
                        // authentication; with the repeated answer each copy has its own.
                        sendRecord(2, 4, "");
                    }
                    refusal.reset();
                    counting = false;
                    // The requests have been served. A further round in the same session starts
                    // without them and has to ask again.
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
