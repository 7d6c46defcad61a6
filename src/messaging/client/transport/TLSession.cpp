#include "messaging/client/transport/TLSession.h"

#include <openssl/crypto.h>
#include <strings.h>

#include <new>

#include "messaging/client/transport/CompressStream.h"
#include "messaging/client/transport/TMPacket.h"

namespace {

constexpr size_t kKeyResponseDrain = 50;  // payload bytes read and dropped after a key response

void wipeText(std::string& text) {
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void wipeBytes(CryptBytes& bytes) {
    OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

void releaseResponse(TLSession* session) {
    session->payloadReader.reset();
    session->responseSource.clear();
    session->hasResponseSource = false;
    session->responseTarget.clear();
    session->hasResponseTarget = false;
}

I32 getText(const std::string& value, std::string* out) {
    if (value.empty())
        return TLERR_NotPresent;
    *out = value;
    return TL_Success;
}

// Setting 10 when only the password is known: the password (with its NUL) encrypted with the server's
// authentication key, as key text. The plain password is dropped once it is encrypted.
I32 computeEncryptedPassword(TLSession* session) {
    CryptProvider* p = session->provider;
    if (session->authKey.empty())
        return TLERR_Fail;
    CryptBytes key;
    std::string authKey = session->authKey;
    if (p->CryptKeyTextConvert(nullptr, &key, &authKey, CryptKeyTextMode::textToBytes) != 0)
        return TLERR_Fail;
    std::unique_ptr<CryptKeyContext> keyContext;
    if (p->CryptCreateKeyContext(nullptr, &keyContext, kCryptKeyContextRsa) != 0)
        return TLERR_Fail;
    CryptBytes block;
    const I32 r = p->CryptPublicKeyEncrypt(nullptr, keyContext.get(), key.data(), key.size(),
                                           reinterpret_cast<const UI8*>(session->password.c_str()),
                                           session->password.size() + 1, &block);
    p->CryptFreeKeyContext(&keyContext);
    if (r != 0)
        return TLERR_Fail;
    std::string text;
    if (p->CryptKeyTextConvert(nullptr, &block, &text, CryptKeyTextMode::bytesToText) != 0)
        return TLERR_Fail;
    session->encryptedPassword = std::move(text);
    wipeText(session->password);
    return TL_Success;
}

void readyCompression(TLSession* session) {
    if (session->compressionLevel != 0 && !session->compressionReady) {
        if (GetCompressStatus() != 0)
            session->compressionLevel = 0;
        session->compressionReady = true;
    }
}

}  // namespace

TLSession::~TLSession() {
    wipeText(password);
    wipeText(encryptedPassword);
    wipeText(activationCode);
    wipeBytes(responseKey);
    wipeBytes(nextRequestKey);
}

void TLForgetContinuation(TLSession* session) {
    session->cookie.clear();
    session->sequenceNumber = 0;
    wipeBytes(session->nextRequestKey);
    session->continuing = false;
    session->continuationValid = false;
}

I32 TLCreateSession(CryptProvider* provider, void*, void*, std::unique_ptr<TLSession>* out) {
    if (out == nullptr)
        return TLERR_BadArgument;
    *out = TMTryMake<TLSession>();
    if (!*out)
        return TLERR_NoMemory;
    TLSession& s = **out;
    s.provider = provider;
    s.state = kTLStateCreated;
    s.deviceType = kTLDeviceTypeUnset;
    s.encryption = provider != nullptr ? 1 : 0;
    return TL_Success;
}

I32 TLDestroySession(std::unique_ptr<TLSession>* session) {
    if (session == nullptr || !*session)
        return TL_Success;
    (*session)->payloadReader.reset();
    if ((*session)->compressionReady)
        CompressCleanup();
    session->reset();
    return TL_Success;
}

I32 TLSetSetting(TLSession* session, I32 id, const char* text) {
    if (session == nullptr)
        return TLERR_BadArgument;
    const std::string value = text != nullptr ? text : "";
    switch (id) {
        case TLSET_PublicKey:
            TMDebugPrintf(kTMDebugLevel, "TLSetSetting pszPublicKey\n");
            TMDebugPrintf(kTMDebugLevel, "%s\n", value.c_str());
            session->publicKey = value;
            return TL_Success;
        case TLSET_AuthKey:
            TMDebugPrintf(kTMDebugLevel, "TLSetSetting pszAuthKey\n");
            TMDebugPrintf(kTMDebugLevel, "%s\n", value.c_str());
            session->authKey = value;
            return TL_Success;
        case TLSET_UserName:
            session->userName = value;
            return TL_Success;
        case TLSET_DeviceId:
            session->deviceId = value;
            return TL_Success;
        case TLSET_Password:
            wipeText(session->password);
            session->password = value;
            wipeText(session->encryptedPassword);
            return TL_Success;
        case TLSET_EncryptedPassword:
            wipeText(session->encryptedPassword);
            session->encryptedPassword = value;
            wipeText(session->password);
            return TL_Success;
        case TLSET_CompanyId:
            session->companyId = value;
            return TL_Success;
        case TLSET_ConnectionId:
            session->connectionId = value;
            return TL_Success;
        case TLSET_ActivationCode:
            wipeText(session->activationCode);
            session->activationCode = value;
            return TL_Success;
        case TLSET_UrlPrefix:
            session->urlPrefix = value;
            return TL_Success;
        case TLSET_ArchivedDeviceId:
            session->archivedDeviceId = value;
            return TL_Success;
        case TLSET_HttpHeaders:
            if (session->channel == nullptr)
                return TLERR_Fail;
            return httpCommSetHeaders(session->channel, text) == 0 ? TL_Success : TLERR_Fail;
        default:
            return TLERR_UnknownSetting;
    }
}

I32 TLSetSetting(TLSession* session, I32 id, UI32 number) {
    if (session == nullptr)
        return TLERR_BadArgument;
    switch (id) {
        case TLSET_Encryption:
            session->encryption = session->provider != nullptr ? number : 0;
            return TL_Success;
        case TLSET_CompressionLevel:
            session->compressionLevel = number;
            return TL_Success;
        case TLSET_DeviceType:
            session->deviceType = static_cast<I32>(number);
            return TL_Success;
        case TLSET_DeviceValidation:
            session->deviceValidation = number;
            return TL_Success;
        case TLSET_NoAuthentication:
            session->noAuthentication = number;
            return TL_Success;
        case TLSET_Timeout:
            if (session->channel == nullptr)
                return TLERR_Fail;
            httpCommSetTimeout(session->channel, static_cast<I32>(number));
            return TL_Success;
        default:
            return TLERR_UnknownSetting;
    }
}

I32 TLSetSetting(TLSession* session, I32 id, HttpCommMgr* channel) {
    if (session == nullptr)
        return TLERR_BadArgument;
    if (id != TLSET_Channel)
        return TLERR_UnknownSetting;
    session->channel = channel;
    return TL_Success;
}

I32 TLGetSetting(TLSession* session, I32 id, std::string* text) {
    if (session == nullptr || text == nullptr)
        return TLERR_BadArgument;
    switch (id) {
        case TLSET_PublicKey:
            return getText(session->publicKey, text);
        case TLSET_AuthKey:
            return getText(session->authKey, text);
        case TLSET_PublicKeyDigest: {
            if (session->publicKey.empty())
                return TLERR_NotPresent;
            if (session->provider == nullptr)
                return TLERR_BadArgument;
            text->clear();
            if (session->provider->CryptKeyDigestText(nullptr, session->publicKey, text, kTLDigestMinimumLength) != 0)
                return TLERR_Fail;
            return text->empty() ? TLERR_Fail : TL_Success;
        }
        case TLSET_UserName:
            return getText(session->userName, text);
        case TLSET_DeviceId:
            return getText(session->deviceId, text);
        case TLSET_EncryptedPassword:
            if (session->encryptedPassword.empty()) {
                if (session->password.empty())
                    return TLERR_NotPresent;
                if (session->provider == nullptr)
                    return TLERR_BadArgument;
                if (computeEncryptedPassword(session) != 0)
                    return TLERR_Fail;
            }
            *text = session->encryptedPassword;
            return TL_Success;
        case TLSET_ResponseSource:
            if (!session->hasResponseSource)
                return TLERR_NotPresent;
            *text = session->responseSource;
            return TL_Success;
        case TLSET_ResponseTarget:
            if (!session->hasResponseTarget)
                return TLERR_NotPresent;
            *text = session->responseTarget;
            return TL_Success;
        case TLSET_CompanyId:
            return getText(session->companyId, text);
        case TLSET_ConnectionId:
            return getText(session->connectionId, text);
        case TLSET_UrlPrefix:
            return getText(session->urlPrefix, text);
        case TLSET_ArchivedDeviceId:
            return getText(session->archivedDeviceId, text);
        default:
            return TLERR_UnknownSetting;
    }
}

I32 TLGetSetting(TLSession* session, I32 id, UI32* number) {
    if (session == nullptr || number == nullptr)
        return TLERR_BadArgument;
    switch (id) {
        case TLSET_Encryption:
            *number = session->encryption;
            return TL_Success;
        case TLSET_CompressionLevel:
            *number = session->compressionLevel;
            return TL_Success;
        case TLSET_DeviceType:
            if (session->deviceType == kTLDeviceTypeUnset)
                return TLERR_NotPresent;
            *number = static_cast<UI32>(session->deviceType);
            return TL_Success;
        case TLSET_ServerFlag:
            *number = session->serverFlag;
            return TL_Success;
        case TLSET_Timeout:
            return session->channel == nullptr ? TLERR_Fail : TL_Success;
        case TLSET_DeviceValidation:
            *number = session->deviceValidation;
            return TL_Success;
        case TLSET_NoAuthentication:
            *number = session->noAuthentication;
            return TL_Success;
        default:
            return TLERR_UnknownSetting;
    }
}

I32 TLCheckSettings(TLSession* session, bool needCredential) {
    if (session->continuing)
        return TL_Success;
    if (session->userName.empty() || session->deviceId.empty() || session->deviceType == kTLDeviceTypeUnset)
        return TLERR_BadArgument;
    if (session->deviceValidation == 1)
        return session->connectionId.empty() || session->activationCode.empty() ? TLERR_BadArgument : TL_Success;
    if (!needCredential)
        return TL_Success;
    if (session->activationCode.empty() && session->password.empty() && session->encryptedPassword.empty())
        return TLERR_NoCredential;
    if (session->provider == nullptr)
        return session->password.empty() ? TLERR_BadArgument : TL_Success;
    if (session->encryptedPassword.empty()) {
        if (session->password.empty())
            return TLERR_BadArgument;
        if (computeEncryptedPassword(session) != 0)
            return TLERR_BadArgument;
    }
    return TL_Success;
}

I32 TLStartSession(TLSession* session, I32, I32* state) {
    TMDebugPrintf(kTMDebugLevel, "TLStartSession - may get keys?\n");
    if (session == nullptr)
        return TLERR_BadArgument;
    if (state != nullptr)
        *state = kTLStateReady;
    if (session->channel == nullptr) {
        TMDebugPrintf(kTMDebugLevel, "TLStartSession - 0\n");
        return TLERR_BadArgument;
    }
    TMDebugPrintf(kTMDebugLevel, "TLStartSession - 1\n");
    TLForgetContinuation(session);
    const I32 r = TLCheckSettings(session, false);
    if (r != 0)
        return r;
    readyCompression(session);
    session->tlStatus = kTLStatusOk;
    TMDebugPrintf(kTMDebugLevel, "TLStartSession - Look at key\n");
    if (!session->publicKey.empty())
        TMDebugPrintf(kTMDebugLevel, "TLStartSession - pszPublicKey %s\n", session->publicKey.c_str());
    if (!session->authKey.empty())
        TMDebugPrintf(kTMDebugLevel, "TLStartSession - pszAuthKey %s\n", session->authKey.c_str());
    if (session->publicKey.empty() || session->authKey.empty()) {
        TMDebugPrintf(kTMDebugLevel, "TLStartSession - Get keys\n");
        if (session->provider != nullptr) {
            session->state = kTLStateKeysPending;
            if (state != nullptr)
                *state = kTLStateKeysPending;
            return SendTMPublicKeyRequest(session);
        }
    }
    TMDebugPrintf(kTMDebugLevel, "TLStartSession - Happy path\n");
    session->state = kTLStateReady;
    return TL_Success;
}

I32 TLContinueStartSession(TLSession* session, I32* state, I32* tlStatus) {
    if (session == nullptr)
        return TLERR_BadArgument;
    auto report = [&] {
        if (state != nullptr)
            *state = session->state;
        if (tlStatus != nullptr)
            *tlStatus = session->tlStatus;
    };
    if (session->state != kTLStateKeysPending) {
        report();
        return TL_Success;
    }
    const I32 selected = CMASelect(session->channel);
    if (selected < 0) {
        session->state = kTLStateFailed;
        const bool timeout = selected == kHttpSelectTimeout;
        session->tlStatus = timeout ? kTLStatusTimeout : kTLStatusKeyWaitFailed;
        report();
        return timeout ? TLERR_Timeout : TLERR_Fail;
    }
    std::unique_ptr<TMPacket> packet;
    TMReadFunctionPtr reader;
    const I32 r = ReadTMHeader(session, &packet, &reader);
    if (r != 0) {
        session->state = kTLStateFailed;
        if (r == TLERR_Timeout)
            session->tlStatus = kTLStatusTimeout;
        report();
        return r;
    }
    if (packet->type == kTMTypePublicKeyResponse) {
        session->publicKey.clear();
        session->authKey.clear();
        CryptProvider* p = session->provider;
        if (!packet->headerKey.empty())
            p->CryptKeyTextConvert(nullptr, &packet->headerKey, &session->publicKey, CryptKeyTextMode::bytesToText);
        if (!packet->bodyKey.empty())
            p->CryptKeyTextConvert(nullptr, &packet->bodyKey, &session->authKey, CryptKeyTextMode::bytesToText);
        if (!session->publicKey.empty() && !session->authKey.empty()) {
            session->state = kTLStateReady;
            session->tlStatus = kTLStatusOk;
        } else {
            session->state = kTLStateFailed;
            session->tlStatus = kTLStatusOldPublicKey;
        }
    } else {
        session->state = kTLStateFailed;
        session->tlStatus = GetTLStatusFromTMResp(packet->type);
        if (session->tlStatus == kTLStatusOk)
            session->tlStatus = packet->type;  // an answer of another kind is no key response
    }
    packet.reset();
    if (reader) {
        UI8 scratch[kKeyResponseDrain];
        (void)reader->Read(scratch, sizeof(scratch));
        reader.reset();
    }
    report();
    return TL_Success;
}

I32 TLSendRequest(const char* path, TLSession* session, I32 kind, const char* sourceAddress,
                  const char* targetAddress, TMReadFunctionPtr payload, bool noAuthentication) {
    if (session == nullptr)
        return TLERR_BadArgument;
    if (session->state == kTLStateCreated || session->state == kTLStateFailed)
        return TLERR_Fail;
    if (session->state == kTLStateKeysPending) {
        I32 state = 0;
        I32 status = 0;
        (void)TLContinueStartSession(session, &state, &status);
        if (session->state != kTLStateReady)
            return TLERR_Fail;
    }
    if (path != nullptr && strcasecmp(path, "tm2") == 0 && session->continuationValid)
        TLForgetContinuation(session);
    I32 r = TLCheckSettings(session, !noAuthentication);
    if (r != 0)
        return r;
    readyCompression(session);
    releaseResponse(session);
    session->noAuthentication = noAuthentication ? 1 : 0;
    r = SendTMRequest(path, session, 0, kind, sourceAddress, targetAddress, std::move(payload));
    if (r == 0)
        session->responseHeaderRead = false;
    return r;
}

I32 TLWaitForResponse(TLSession* session) {
    if (session == nullptr)
        return TLERR_BadArgument;
    I32 r = CMASelect(session->channel);
    if (r < 1) {
        if (r == -108)
            session->tlStatus = kTLStatusChannelWait;
        else if (r == -107 || r == -207)
            session->tlStatus = kTLStatusTimeout;
        return r;
    }
    if (session->responseHeaderRead)
        return r;
    std::unique_ptr<TMPacket> packet;
    TMReadFunctionPtr reader;
    r = ReadTMHeader(session, &packet, &reader);
    if (r != 0) {
        session->payloadReader = std::move(reader);
        return r;
    }
    session->sequenceNumber = packet->sequenceNumber;
    session->nextRequestKey = packet->bodyKey;
    session->cookie = packet->cookie;
    session->serverFlag = 0;
    if (packet->authKind == kTMAuthKindServerFlag && !packet->authData.empty())
        session->serverFlag = packet->authData[0] & 1u;
    session->payloadReader = std::move(reader);
    packet.reset();
    session->responseHeaderRead = true;
    return CMASelect(session->channel);
}

I32 TLReadResponse(TLSession* session, UI8* buffer, I32 size, I32* read) {
    if (read != nullptr)
        *read = 0;
    if (session == nullptr || (buffer == nullptr && size != kTMReleaseSize))
        return TLERR_BadArgument;
    if (size == 0)
        return TL_Success;
    if (buffer == nullptr) {
        session->payloadReader.reset();
        return TL_Success;
    }
    if (!session->payloadReader)
        return TLERR_Fail;
    const I32 n = session->payloadReader->Read(buffer, size);
    if (n < 0) {
        session->payloadReader.reset();
        return TLERR_Fail;
    }
    if (n == 0) {
        session->payloadReader.reset();
        return TLERR_EndOfData;
    }
    if (read != nullptr)
        *read = n;
    return TL_Success;
}

I32 TLGetStatus(TLSession* session, I32* tlStatus, HttpCommStatusBlock* channelStatus) {
    if (session == nullptr)
        return TLERR_BadArgument;
    if (tlStatus != nullptr)
        *tlStatus = session->tlStatus;
    if (channelStatus != nullptr)
        CMAGetStatus(session->channel, channelStatus);
    return TL_Success;
}

I32 TLCancelRequest(TLSession* session) {
    if (session == nullptr)
        return TLERR_BadArgument;
    session->responseHeaderRead = true;
    releaseResponse(session);
    TLForgetContinuation(session);
    return CMACancelRequest(session->channel);
}

I32 TLCloseRequest(TLSession* session) {
    if (session == nullptr)
        return TLERR_BadArgument;
    return CMACloseRequest(session->channel);
}

I32 TLEndSession(TLSession* session) {
    if (session == nullptr)
        return TLERR_BadArgument;
    session->continuationValid = false;
    TLForgetContinuation(session);
    session->state = kTLStateCreated;
    return TL_Success;
}

I32 TLSuppressHttpErrorCallback(TLSession* session, bool flag) {
    if (session == nullptr)
        return TLERR_BadArgument;
    return httpCommSuppressErrorCallback(session->channel, flag);
}

I32 TLGetLastHttpResponseCode(TLSession* session) {
    return session == nullptr ? 0 : httpCommLastResponseCode(session->channel);
}
