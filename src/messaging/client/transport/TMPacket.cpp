#include "messaging/client/transport/TMPacket.h"

#include <openssl/crypto.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "messaging/client/transport/ChannelAdapter.h"
#include "messaging/client/transport/CompressStream.h"
#include "messaging/client/transport/TLSession.h"
#include "messaging/client/transport/TMUInt.h"
#include "messaging/common/Assert.h"
#include "messaging/common/UrlUtil.h"

namespace {

constexpr size_t kDebugLineMax = 499;                 // characters of one debug line's text
constexpr const char* kDebugIndent = "            ";  // twelve blanks

void wipe(CryptBytes& bytes) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

void putUInt(std::vector<UI8>& out, UI32 value) {
    UI8 bytes[kTMUIntMaxBytes];
    const size_t n = TMEncodeUInt(value, bytes);
    out.insert(out.end(), bytes, bytes + n);
}

void putBytes(std::vector<UI8>& out, const CryptBytes& bytes) {
    putUInt(out, static_cast<UI32>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void putText(std::vector<UI8>& out, const std::string& text) {
    putUInt(out, static_cast<UI32>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

size_t bytesField(size_t length) {
    return TMUIntSize(static_cast<UI32>(length)) + length;
}

// A packet stream that encrypts or decrypts with a cipher of its provider, handed back to it when the stream goes.
class TMCipherStream : public TMReadFunction {
  public:
    std::unique_ptr<CryptCipher> cipher;
    CryptProvider* provider = nullptr;

    ~TMCipherStream() override {
        if (cipher && provider != nullptr)
            provider->CryptDestroyCipher(&cipher);
    }
};

// What a Read call that copies nothing answers: the release call (no buffer, kTMReleaseSize) succeeds, a zero size
// reads 0 bytes, any other size without a buffer or below zero is a bad argument. Empty when the call is to read.
std::optional<I32> answerWithoutReading(const UI8* buffer, I32 size) {
    if (buffer == nullptr)
        return size == kTMReleaseSize ? TL_Success : TLERR_BadArgument;
    if (size <= 0)
        return size == 0 ? 0 : TLERR_BadArgument;
    return std::nullopt;
}

// The request as it streams out: header, body, then the payload in chunks of at most 127 bytes.
class TMRequestWriter final : public TMCipherStream {
  public:
    std::vector<UI8> header;
    std::vector<UI8> body;  // already encrypted when encrypting
    TMReadFunctionPtr payload;
    std::vector<UI8> chunk;  // the chunk being written, length byte first
    size_t headerPos = 0;
    size_t bodyPos = 0;
    size_t chunkPos = 0;
    bool ended = false;

    I32 Read(UI8* buffer, I32 size) override {
        if (const std::optional<I32> answer = answerWithoutReading(buffer, size))
            return *answer;
        const size_t want = static_cast<size_t>(size);
        size_t done = 0;
        done += copyFrom(header, headerPos, buffer + done, want - done);
        done += copyFrom(body, bodyPos, buffer + done, want - done);
        while (done < want) {
            if (chunkPos < chunk.size()) {
                done += copyFrom(chunk, chunkPos, buffer + done, want - done);
                continue;
            }
            if (ended)
                break;
            const I32 r = nextChunk();
            if (r < 0)
                return r;
        }
        return static_cast<I32>(done);
    }

  private:
    static size_t copyFrom(const std::vector<UI8>& from, size_t& pos, UI8* to, size_t room) {
        const size_t n = std::min(room, from.size() - pos);
        if (n > 0)
            std::memcpy(to, from.data() + pos, n);
        pos += n;
        return n;
    }

    I32 nextChunk() {
        chunk.assign(kTMRequestChunk + 1, 0);
        chunkPos = 0;
        I32 n = 0;
        if (payload) {
            n = payload->Read(chunk.data() + 1, static_cast<I32>(kTMRequestChunk));
            if (n < 0)
                return TLERR_Fail;
            if (n > static_cast<I32>(kTMRequestChunk))
                return TLERR_Fail;
        }
        chunk[0] = static_cast<UI8>(n);  // at most 127: a one-byte number
        chunk.resize(static_cast<size_t>(n) + 1);
        if (n == 0) {
            ended = true;
            payload.reset();
        }
        if (cipher && provider->CryptEncrypt(cipher.get(), chunk.data(), chunk.size(), chunk.data()) != 0)
            return TLERR_Fail;
        return TL_Success;
    }
};

// Reads from the channel, serving the look-ahead bytes first.
class TMResponseReader final : public TMReadFunction {
  public:
    HttpCommMgr* channel = nullptr;
    UI8 lookAhead[kTMLookAhead] = {};
    size_t lookAheadPos = kTMLookAhead;
    bool ended = false;

    I32 Read(UI8* buffer, I32 size) override {
        if (buffer == nullptr) {
            if (size == kTMReleaseSize)
                return TL_Success;
            TMDebugPrintf(kTMDebugLevel, "TMResponseReadFunction - return -1\n");
            return TLERR_BadArgument;
        }
        if (size <= 0)
            return size == 0 ? 0 : TLERR_BadArgument;
        I32 done = 0;
        while (lookAheadPos < kTMLookAhead && done < size)
            buffer[done++] = lookAhead[lookAheadPos++];
        if (done == size || ended)
            return done;
        I32 count = 0;
        const I32 r = CMARead(channel, buffer + done, size - done, &count);
        if (count < 0 || count > size - done)
            return TLERR_Fail;
        if (r == kHttpEndOfBody)
            ended = true;
        else if (r != 0) {
            TMDebugPrintf(kTMDebugLevel, "TMResponseReadFunction - returning TLERR_Fail\n");
            return TLERR_Fail;
        }
        return done + count;
    }
};

// Reads exactly n bytes: 0, or -9 when the source ends first or fails.
I32 readExact(TMReadFunction* reader, UI8* buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        const I32 r = reader->Read(buffer + got, static_cast<I32>(n - got));
        if (r <= 0)
            return TLERR_Fail;
        got += static_cast<size_t>(r);
    }
    return TL_Success;
}

// Reads one number from the source, decrypting each byte first when a cipher is given.
I32 readUInt(TMReadFunction* reader, CryptProvider* provider, CryptCipher* cipher, UI32* value, UI32* used) {
    TMUIntDecoder decoder;
    for (;;) {
        UI8 byte = 0;
        if (readExact(reader, &byte, 1) != 0)
            return TLERR_Fail;
        if (cipher != nullptr && provider->CryptDecrypt(cipher, &byte, 1, &byte) != 0)
            return TLERR_Fail;
        if (used != nullptr)
            ++*used;
        const I32 r = decoder.Push(byte);
        if (r < 0)
            return r;
        if (r == 1) {
            *value = decoder.value();
            return TL_Success;
        }
    }
}

// The response payload: chunk by chunk, decrypted as it comes, straight into the caller's buffer.
class TMPayloadReader final : public TMCipherStream {
  public:
    TMReadFunctionPtr source;
    UI32 chunkLeft = 0;
    bool ended = false;

    I32 Read(UI8* buffer, I32 size) override {
        if (const std::optional<I32> answer = answerWithoutReading(buffer, size))
            return *answer;
        I32 done = 0;
        while (done < size && !ended) {
            if (chunkLeft == 0) {
                UI32 length = 0;
                if (readUInt(source.get(), provider, cipher.get(), &length, nullptr) != 0)
                    return TLERR_Fail;
                // The peer states the size; it is bounded before anything trusts it.
                if (length > kTMMaxChunk)
                    return TLERR_BadArgument;
                if (length == 0) {
                    ended = true;
                    break;
                }
                chunkLeft = length;
            }
            const I32 want = static_cast<I32>(std::min<UI32>(chunkLeft, static_cast<UI32>(size - done)));
            if (readExact(source.get(), buffer + done, static_cast<size_t>(want)) != 0)
                return TLERR_Fail;
            if (cipher && provider->CryptDecrypt(cipher.get(), buffer + done, static_cast<size_t>(want),
                                                 buffer + done) != 0)
                return TLERR_Fail;
            chunkLeft -= static_cast<UI32>(want);
            done += want;
        }
        return done;
    }
};

// Bounded field reads over the decrypted body.
class BodyCursor {
  public:
    BodyCursor(const std::vector<UI8>& body) : body_(body) {}
    bool number(UI32* value) {
        size_t used = 0;
        if (TMDecodeUInt(body_.data() + pos_, body_.size() - pos_, value, &used) != 0)
            return false;
        pos_ += used;
        return true;
    }
    bool byte(UI8* value) {
        if (pos_ >= body_.size())
            return false;
        *value = body_[pos_++];
        return true;
    }
    bool bytes(UI32 maximum, CryptBytes* out) {
        UI32 length = 0;
        if (!number(&length) || length > maximum || length > body_.size() - pos_)
            return false;
        out->assign(body_.begin() + static_cast<std::ptrdiff_t>(pos_),
                    body_.begin() + static_cast<std::ptrdiff_t>(pos_ + length));
        pos_ += length;
        return true;
    }
    // A text whose length counts its NUL; the text ends at its first NUL.
    bool text(UI32 maximum, std::string* out) {
        CryptBytes raw;
        if (!bytes(maximum, &raw))
            return false;
        const auto nul = std::find(raw.begin(), raw.end(), UI8{0});
        out->assign(raw.begin(), nul);
        return true;
    }

  private:
    const std::vector<UI8>& body_;
    size_t pos_ = 0;
};

}  // namespace

TMPacket::~TMPacket() {
    wipe(headerKey);
    wipe(bodyKey);
    wipe(authData);
}

std::unique_ptr<TMPacket> CreateTMPacket(UI8 version, CryptProvider* provider) {
    auto p = TMTryMake<TMPacket>();
    if (p) {
        p->version = version;
        p->provider = provider;
    }
    return p;
}

void TMDebugPrintf(UI32, const char* format, ...) {
    char text[kDebugLineMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::string line = kDebugIndent;
    line += text;
    TMDebugLog(kTMDebugLevel, line.c_str());
}

const char* TMDeviceTypeName(I32 index) {
    static constexpr const char* kNames[] = {"ce",         "palm",    "epoc",   "rim", "smartphone", "windows",
                                             "syncml",     "iphone",  "ce6",    "rim6", "android"};
    if (index < 0 || index >= static_cast<I32>(std::size(kNames)))
        return "";
    return kNames[index];
}

UI32 TMCompressionFlags(UI32 level) {
    switch (level) {
        case 9:
            return kTMCompressLevel9;
        case 6:
            return kTMCompressLevel6;
        case 3:
            return kTMCompressLevel3;
        default:
            return 0;
    }
}

I32 GetTLStatusFromTMResp(UI8 type) {
    I32 status = type;
    switch (type) {
        case kTMTypePublicKeyRequest:
        case kTMTypePublicKeyResponse:
        case kTMTypeRequest:
        case kTMTypeSuccess8:
        case kTMTypeNoContinuation:
        case kTMTypeRequestKind1:
        case kTMTypeSuccess31:
            status = 0;
            break;
        default:
            break;
    }
    TMDebugPrintf(kTMDebugLevel, "GetTLStatusFromTMResp - status = %d\n", status);
    return status;
}

I32 BuildTMRequest(CryptContext context, TMPacket* packet, TMReadFunctionPtr payload, TMReadFunctionPtr* out) {
    if (packet == nullptr || out == nullptr)
        return TLERR_BadArgument;
    out->reset();
    CryptProvider* provider = packet->provider;
    if (packet->encrypted && provider == nullptr)
        return TLERR_BadArgument;
    try {
        auto writer = std::make_unique<TMRequestWriter>();
        writer->provider = provider;
        CryptBytes requestKey;  // keys the session cipher of this request
        CryptBytes wireKey;     // the header key as sent
        if (!packet->encrypted) {
            wireKey = packet->headerKey;
        } else if (!packet->publicKey.empty()) {
            requestKey = packet->headerKey;
            if (requestKey.empty()) {
                requestKey.assign(kTMSessionKeyLength, 0);
                if (provider->CryptRandomBytes(context, requestKey.data(), requestKey.size()) != 0)
                    return TLERR_Fail;
                packet->headerKey = requestKey;
            }
            std::unique_ptr<CryptKeyContext> keyContext;
            I32 r = provider->CryptCreateKeyContext(context, &keyContext, kCryptKeyContextRsa);
            if (r != 0)
                return r == TLERR_NoMemory ? r : TLERR_Fail;
            r = provider->CryptPublicKeyEncrypt(context, keyContext.get(), packet->publicKey.data(),
                                                packet->publicKey.size(), requestKey.data(), requestKey.size(),
                                                &wireKey);
            provider->CryptFreeKeyContext(&keyContext);
            if (r != 0)
                return r == TLERR_NoMemory ? r : TLERR_Fail;
        } else if (!packet->headerKey.empty()) {
            requestKey = packet->headerKey;  // continuing: the key the server gave us last time
        } else {
            return TLERR_BadArgument;
        }
        if (packet->encrypted && packet->bodyKey.empty()) {
            packet->bodyKey.assign(kTMSessionKeyLength, 0);
            if (provider->CryptRandomBytes(context, packet->bodyKey.data(), packet->bodyKey.size()) != 0)
                return TLERR_Fail;
        }
        if (packet->cookie.size() > 0xFFFF || wireKey.size() > 0xFFFF)
            return TLERR_BadArgument;

        std::vector<UI8>& body = writer->body;
        std::vector<UI8> fields;
        putBytes(fields, packet->bodyKey);
        putUInt(fields, packet->sequenceNumber);
        if (packet->version > 2)
            putUInt(fields, 0);
        putText(fields, packet->userName);
        UI8 kind = packet->authKind & kTMAuthKindMask;
        if (packet->authEncrypted)
            kind |= kTMAuthEncryptedBit;
        if (packet->authFlag)
            kind |= kTMAuthFlagBit;
        fields.push_back(kind);
        putBytes(fields, packet->authData);
        putText(fields, packet->sourceAddress);
        putText(fields, packet->targetAddress);
        putUInt(body, static_cast<UI32>(fields.size()));
        body.insert(body.end(), fields.begin(), fields.end());
        OPENSSL_cleanse(fields.data(), fields.size());

        // Total length: version and type byte, cookie, key, body, and this field itself, whose size is counted
        // too (one byte more when counting it makes the field longer).
        const size_t rest = 2 + bytesField(packet->cookie.size()) + bytesField(wireKey.size()) + body.size();
        size_t total = rest + TMUIntSize(static_cast<UI32>(rest));
        if (TMUIntSize(static_cast<UI32>(total)) != TMUIntSize(static_cast<UI32>(rest)))
            total = rest + TMUIntSize(static_cast<UI32>(total));
        packet->totalLength = static_cast<UI32>(total);

        std::vector<UI8>& header = writer->header;
        header.push_back(packet->version);
        putUInt(header, packet->totalLength);
        UI8 typeByte = static_cast<UI8>((packet->type & kTMTypeMask) | (packet->compression & kTMCompressMask));
        if (packet->encrypted)
            typeByte |= kTMEncryptedBit;
        header.push_back(typeByte);
        putBytes(header, packet->cookie);
        putBytes(header, wireKey);

        if ((packet->compression & kTMCompressMask) != 0) {
            std::unique_ptr<CompressStream> deflater;
            const I32 r = CreateCompressStream(CompressMode::deflate, packet->compression, std::move(payload),
                                               &deflater);
            if (r != 0)
                return r;
            writer->payload = std::move(deflater);
        } else {
            writer->payload = std::move(payload);
        }

        if (packet->encrypted) {
            I32 r = provider->CryptCreateCipher(context, requestKey.data(), requestKey.size(), &writer->cipher,
                                                kCryptAlgorithmStream);
            if (r == 0)
                r = provider->CryptEncrypt(writer->cipher.get(), body.data(), body.size(), body.data());
            if (r != 0)
                return r == TLERR_NoMemory ? r : TLERR_Fail;
        }
        wipe(requestKey);
        *out = std::move(writer);
        return TL_Success;
    } catch (const std::bad_alloc&) {
        return TLERR_NoMemory;
    }
}

namespace {

bool hasPath(const std::vector<std::string>& path) {
    return !path.empty() && !(path.size() == 1 && path[0].empty());
}

void addKey(PStrPStrMap& args, const char* key, const std::string& value) {
    if (args.find(key) == args.end())
        args[key] = value;
}

}  // namespace

I32 TMRewriteAddress(const std::string& address, const TLSession* session, std::string* out) {
    std::string scheme;
    std::vector<std::string> path;
    PStrPStrMap args;
    if (PParseHTTPUrl(address.c_str(), &scheme, &path, &args) != kPUtilSuccess)
        return TLERR_BadArgument;
    if (session != nullptr) {
        addKey(args, "devid", session->deviceId);
        if (!session->archivedDeviceId.empty())
            addKey(args, "devidarchived", session->archivedDeviceId);
        if (session->noAuthentication != 0)
            addKey(args, "noauth", "true");
        addKey(args, "devtype", TMDeviceTypeName(session->deviceType));
        if (!session->connectionId.empty())
            addKey(args, "connid", session->connectionId);
        if (session->deviceValidation == 1)
            addKey(args, "valcode", session->activationCode);
    }
    std::vector<std::string> rebuilt;
    rebuilt.push_back(scheme);
    if (hasPath(path))
        rebuilt.insert(rebuilt.end(), path.begin(), path.end());
    if (PMakeURLWithPStrPStrMap("tm", rebuilt, args, out) != kPUtilSuccess)
        return TLERR_BadArgument;
    return TL_Success;
}

std::string TMRestoreAddress(const std::string& address) {
    const size_t p = address.find("://");
    if (p != 2 || strncasecmp(address.c_str(), "tm", 2) != 0)
        return address;
    const size_t start = p + 3;
    const size_t end = address.find_first_of("/?", start);
    if (end == start || start >= address.size())
        return address;  // no path element
    const std::string first = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest;
    if (end != std::string::npos)
        rest = address[end] == '/' ? address.substr(end + 1) : address.substr(end);
    return first + "://" + rest;
}

I32 SendTMPublicKeyRequest(TLSession* session) {
    TMDebugPrintf(kTMDebugLevel, "SendTMPublicKeyRequest sending\n");
    auto packet = CreateTMPacket(kTMVersion, session->provider);
    if (!packet)
        return TLERR_NoMemory;
    packet->type = kTMTypePublicKeyRequest;
    packet->sourceAddress = "tm://";
    packet->targetAddress = "tm://";
    packet->compression = TMCompressionFlags(session->compressionLevel);
    TMReadFunctionPtr request;
    const I32 r = BuildTMRequest(nullptr, packet.get(), nullptr, &request);
    if (r != 0)
        return r;
    session->lastRequestEncrypted = false;
    const std::string path = session->urlPrefix + "tm";
    return CMASendRequest(session->channel, path.c_str(), std::move(request));
}

I32 SendTMRequest(const char* path, TLSession* session, I32, I32 kind, const char* source, const char* target,
                  TMReadFunctionPtr payload) {
    if (session == nullptr || path == nullptr)
        return TLERR_BadArgument;
    auto packet = CreateTMPacket(kTMVersion, session->provider);
    if (!packet)
        return TLERR_NoMemory;
    try {
        if (!session->continuing)
            TLForgetContinuation(session);
        if (TMRewriteAddress(target != nullptr ? target : "", session->continuing ? nullptr : session,
                             &packet->targetAddress) != 0)
            return TLERR_BadArgument;
        if (TMRewriteAddress(source != nullptr ? source : "", nullptr, &packet->sourceAddress) != 0)
            return TLERR_BadArgument;
        packet->type = kind == 1 ? kTMTypeRequestKind1 : kTMTypeRequest;
        packet->compression = TMCompressionFlags(session->compressionLevel);
        packet->encrypted = session->encryption != 0 && session->provider != nullptr;
        packet->cookie = session->cookie;
        packet->sequenceNumber = session->continuing ? session->sequenceNumber + 2 : 0;
        packet->headerKey = session->nextRequestKey;
        packet->userName = session->userName;
        if (session->nextRequestKey.empty()) {
            if (session->publicKey.empty()) {
                packet->encrypted = false;
            } else if (session->provider != nullptr && packet->encrypted) {
                std::string text = session->publicKey;
                if (session->provider->CryptKeyTextConvert(nullptr, &packet->publicKey, &text,
                                                           CryptKeyTextMode::textToBytes) != 0)
                    return TLERR_Fail;
            }
            if (session->deviceValidation == 1) {
                if (session->activationCode.empty())
                    return TLERR_BadArgument;
                packet->authData.assign(session->activationCode.begin(), session->activationCode.end());
                packet->authData.push_back(0);
            } else if (!session->encryptedPassword.empty()) {
                if (!CryptKeyTextBytes(session->encryptedPassword, &packet->authData))
                    return TLERR_Fail;
                packet->authEncrypted = true;
            } else if (!session->password.empty()) {
                packet->authData.assign(session->password.begin(), session->password.end());
                packet->authData.push_back(0);
            }
        }
        TMReadFunctionPtr request;
        I32 r = BuildTMRequest(nullptr, packet.get(), std::move(payload), &request);
        if (r == 0) {
            session->lastRequestEncrypted = packet->encrypted;
            const std::string fullPath = session->urlPrefix + path;
            r = CMASendRequest(session->channel, fullPath.c_str(), std::move(request));
        }
        session->responseKey = packet->bodyKey;
        session->sequenceNumber = packet->sequenceNumber;
        return r;
    } catch (const std::bad_alloc&) {
        return TLERR_NoMemory;
    }
}

I32 CreateTMParseContext(CryptContext context, TMReadFunctionPtr reader, TMPacket* packet,
                         std::unique_ptr<TMParseContext>* out) {
    out->reset();
    auto parse = TMTryMake<TMParseContext>();
    if (!parse)
        return TLERR_Fail;
    parse->context = context;
    parse->reader = std::move(reader);
    UI8 version = 0;
    if (readExact(parse->reader.get(), &version, 1) != 0) {
        parse->parseCode = kTMParseShortRead;
        return TLERR_Fail;
    }
    if (version != kTMVersion) {
        TMDebugPrintf(kTMDebugLevel, "CreateTMParseContext failed: code- %d\n", kTMParseVersion);
        return TLERR_Fail;
    }
    UI32 total = 0;
    UI32 used = 0;
    if (readUInt(parse->reader.get(), nullptr, nullptr, &total, &used) != 0) {
        TMDebugPrintf(kTMDebugLevel, "CreateTMParseContext failed: code- %d\n", kTMParseShortRead);
        return TLERR_Fail;
    }
    if (total < kTMMinTotalLength || total >= kTMMaxTotalLength) {
        TMDebugPrintf(kTMDebugLevel, "CreateTMParseContext failed: code- %d\n", kTMParseTotalLength);
        return TLERR_Fail;
    }
    packet->version = version;
    packet->totalLength = total;
    parse->headerBytes = 1 + used;
    *out = std::move(parse);
    return TL_Success;
}

I32 ParseTMPublicHeader(TMParseContext* parse, TMPacket* packet) {
    auto failed = [&](I32 code) {
        parse->parseCode = code;
        TMDebugPrintf(kTMDebugLevel, "ParseTMPublicHeader failed: code- %d\n", code);
        return TLERR_Fail;
    };
    TMReadFunction* reader = parse->reader.get();
    UI8 typeByte = 0;
    if (readExact(reader, &typeByte, 1) != 0)
        return failed(kTMParseShortRead);
    packet->encrypted = (typeByte & kTMEncryptedBit) != 0;
    packet->compression = typeByte & kTMCompressMask;
    packet->type = typeByte & kTMTypeMask;
    UI32 used = 1;
    UI32 length = 0;
    if (readUInt(reader, nullptr, nullptr, &length, &used) != 0)
        return failed(kTMParseShortRead);
    if (length > kTMMaxCookie)
        return failed(kTMParseCookie);
    packet->cookie.assign(length, 0);
    if (readExact(reader, packet->cookie.data(), length) != 0)
        return failed(kTMParseShortRead);
    used += length;
    if (readUInt(reader, nullptr, nullptr, &length, &used) != 0)
        return failed(kTMParseShortRead);
    if (length > kTMMaxHeaderKey)
        return failed(kTMParseHeaderKey);
    packet->headerKey.assign(length, 0);
    if (readExact(reader, packet->headerKey.data(), length) != 0)
        return failed(kTMParseShortRead);
    used += length;
    parse->headerBytes += used;
    if (parse->headerBytes >= packet->totalLength)
        return failed(kTMParseTotalLength);
    TMDebugPrintf(kTMDebugLevel, "ParseTMPublicHeader succeeded \n");
    return TL_Success;
}

I32 ParseTMPacket(std::unique_ptr<TMParseContext> parse, TMPacket* packet, const CryptBytes& key,
                  TMReadFunctionPtr* payloadReader) {
    payloadReader->reset();
    I32 code = 0;
    auto failed = [&](I32 c) {
        code = c;
        TMDebugPrintf(kTMDebugLevel, "ParseTMPacket failed: code- %d\n", c);
        return TLERR_Fail;
    };
    if (!parse)
        return failed(kTMParseGeneral);
    try {
        auto reader = std::make_unique<TMPayloadReader>();
        reader->provider = packet->provider;
        reader->source = std::move(parse->reader);
        if (packet->encrypted) {
            // Encrypted without a key to decrypt it: nothing here could be read as it was meant.
            if (key.empty() || packet->provider == nullptr)
                return failed(kTMParseBody);
            if (packet->provider->CryptCreateCipher(parse->context, key.data(), key.size(), &reader->cipher,
                                                    kCryptAlgorithmStream) != 0)
                return failed(kTMParseBody);
        }
        UI32 bodyLength = 0;
        UI32 used = 0;
        if (readUInt(reader->source.get(), reader->provider, reader->cipher.get(), &bodyLength, &used) != 0)
            return failed(kTMParseBody);
        if (bodyLength == 0 || bodyLength > kTMMaxBodyLength)
            return failed(kTMParseBodyLength);
        // The stated total must match what header and body really take.
        if (static_cast<UI64>(parse->headerBytes) + used + bodyLength != packet->totalLength)
            return failed(kTMParseBodyLength);
        std::vector<UI8> body(bodyLength);
        if (readExact(reader->source.get(), body.data(), body.size()) != 0)
            return failed(kTMParseShortRead);
        if (reader->cipher &&
            reader->provider->CryptDecrypt(reader->cipher.get(), body.data(), body.size(), body.data()) != 0)
            return failed(kTMParseBody);
        BodyCursor cursor(body);
        UI8 kind = 0;
        bool ok = cursor.bytes(kTMMaxBodyKey, &packet->bodyKey) && cursor.number(&packet->sequenceNumber);
        if (ok && packet->version > 2)
            ok = cursor.number(&packet->errorCode);
        ok = ok && cursor.text(kTMMaxUserName, &packet->userName) && cursor.byte(&kind) &&
             cursor.bytes(kTMMaxAuthData, &packet->authData) && cursor.text(kTMMaxAddress, &packet->sourceAddress) &&
             cursor.text(kTMMaxAddress, &packet->targetAddress);
        OPENSSL_cleanse(body.data(), body.size());
        if (!ok)
            return failed(kTMParseBody);
        packet->authEncrypted = (kind & kTMAuthEncryptedBit) != 0;
        packet->authFlag = (kind & kTMAuthFlagBit) != 0;
        packet->authKind = kind & kTMAuthKindMask;
        if (packet->errorCode != 0)
            TMDebugPrintf(kTMDebugLevel, "ParseTMPacket - TM Error Code: %d\n", static_cast<int>(packet->errorCode));
        if ((packet->compression & kTMCompressMask) != 0) {
            std::unique_ptr<CompressStream> inflater;
            if (CreateCompressStream(CompressMode::inflate, packet->compression, std::move(reader), &inflater) != 0)
                return failed(kTMParseNoMemory);
            *payloadReader = std::move(inflater);
        } else {
            *payloadReader = std::move(reader);
        }
        return TL_Success;
    } catch (const std::bad_alloc&) {
        return failed(kTMParseNoMemory);
    }
}

void AbandonTMParseContext(std::unique_ptr<TMParseContext> parse) {
    TMDebugPrintf(kTMDebugLevel, "AbandonTMParseContext\n");
    parse.reset();
}

I32 ReadTMHeader(TLSession* session, std::unique_ptr<TMPacket>* packetOut, TMReadFunctionPtr* readerOut) {
    packetOut->reset();
    readerOut->reset();
    auto channelReader = std::make_unique<TMResponseReader>();
    channelReader->channel = session->channel;
    size_t got = 0;
    while (got < kTMLookAhead) {
        I32 count = 0;
        const I32 r = CMARead(session->channel, channelReader->lookAhead + got, static_cast<I32>(kTMLookAhead - got),
                              &count);
        if (count < 0 || static_cast<size_t>(count) > kTMLookAhead - got) {
            TMDebugPrintf(kTMDebugLevel, "ReadTMHeader failed - error %ld\n", static_cast<long>(TLERR_Fail));
            return TLERR_Fail;
        }
        got += static_cast<size_t>(count);
        if (r == 0)
            continue;
        if (r == kHttpEndOfBody && got == kTMLookAhead) {
            channelReader->ended = true;
            break;
        }
        TMDebugPrintf(kTMDebugLevel, "ReadTMHeader failed - error %ld\n", static_cast<long>(r));
        return r == TLERR_Timeout ? TLERR_Timeout : TLERR_Fail;
    }
    channelReader->lookAheadPos = 0;

    auto packet = CreateTMPacket(kTMVersion, session->provider);
    if (!packet)
        return TLERR_Fail;
    std::unique_ptr<TMParseContext> parse;
    if (CreateTMParseContext(nullptr, std::move(channelReader), packet.get(), &parse) != 0)
        return TLERR_Fail;
    I32 r = ParseTMPublicHeader(parse.get(), packet.get());
    if (r != 0) {
        TMDebugPrintf(kTMDebugLevel, "ReadTMHeader failed after ParseTMPublicHeader - rc = %ld\n",
                      static_cast<long>(r));
        AbandonTMParseContext(std::move(parse));
        return TLERR_Fail;
    }
    session->tlStatus = GetTLStatusFromTMResp(packet->type);
    if (session->tlStatus == kTLStatusOldPublicKey) {
        if (session->provider != nullptr)
            session->provider->CryptDropServerKey();
        session->publicKey.clear();
    }
    if (session->tlStatus == kTLStatusOk) {
        if (packet->type != kTMTypePublicKeyResponse) {
            // An answer in the clear to a request we encrypted could have been written by anyone on the way.
            if (session->lastRequestEncrypted && !packet->encrypted) {
                session->tlStatus = kTLStatusInsecureResponse;
                TMDebugPrintf(kTMDebugLevel, "ReadTMHeader - unencrypted response to an encrypted request\n");
                AbandonTMParseContext(std::move(parse));
                TLForgetContinuation(session);
                return TLERR_Fail;
            }
            if (packet->type != kTMTypeNoContinuation && !packet->cookie.empty() && session->noAuthentication == 0) {
                session->continuing = true;
                session->continuationValid = true;
            } else {
                TLForgetContinuation(session);
            }
        }
        const CryptBytes key = packet->type != kTMTypePublicKeyResponse ? session->responseKey : CryptBytes{};
        r = ParseTMPacket(std::move(parse), packet.get(), key, readerOut);
        if (r != 0)
            return TLERR_Fail;
        if (packet->type != kTMTypePublicKeyResponse && packet->type != kTMTypeNoContinuation) {
            session->responseSource = TMRestoreAddress(packet->sourceAddress);
            session->hasResponseSource = true;
            session->responseTarget = TMRestoreAddress(packet->targetAddress);
            session->hasResponseTarget = true;
        }
        *packetOut = std::move(packet);
        return TL_Success;
    }
    if (session->tlStatus == kTLStatusAuthFailed) {
        AbandonTMParseContext(std::move(parse));
        TLForgetContinuation(session);
        return TLERR_Fail;
    }
    if (session->tlStatus == kTMTypeErrorPacket) {
        TMReadFunctionPtr ignored;
        const CryptBytes key = packet->encrypted ? session->responseKey : CryptBytes{};
        if (ParseTMPacket(std::move(parse), packet.get(), key, &ignored) == 0) {
            const UI32 code = packet->errorCode;
            TMDebugPrintf(kTMDebugLevel, "ReadTMHeader - error code = %ld\n", static_cast<long>(code));
            // A wipe request is obeyed only when it came encrypted under this session's key: anyone on the path
            // can forge a plain one.
            if (code == kTMErrorWipe && !packet->encrypted)
                TMDebugPrintf(kTMDebugLevel, "ReadTMHeader - unencrypted wipe request ignored\n");
            else if ((code >= 32 && code <= 41) || code == kTMErrorWipe)
                session->tlStatus = static_cast<I32>(code);
            if (code == static_cast<UI32>(kTLStatusEndsContinuation))
                TLForgetContinuation(session);
        }
        return TLERR_Fail;
    }
    AbandonTMParseContext(std::move(parse));
    return TLERR_Fail;
}
