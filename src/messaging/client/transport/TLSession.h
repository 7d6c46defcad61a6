// The TL session: the transport layer below the messaging connection. The connection creates it, gives it the
// channel, the identity, credentials, server keys and options as settings, starts it (which fetches the server's
// keys when none are known), then sends requests and reads their responses through it; each request is one TM
// message over one HTTP exchange of the channel.
//
// States: 2 created or ended -> start -> 0 ready (both keys known, or no provider) or 3 key exchange pending (the
// key request is out) -> TLContinueStartSession or the next TLSendRequest -> 0 ready or 1 failed. Requests go out
// in states 0 and 3; a failed session refuses them with -9 until started again; TLEndSession returns to 2.
// While ready, a response may make the session continuing: the next request then carries the server's cookie, the
// sequence number plus 2 and the next request key, and neither the device query keys nor the credentials.
//
// Threads: a session is used by its connection's thread; only TLCloseRequest may come from another thread while a
// request runs (it only reaches the channel, whose cancel is safe from any thread).
#pragma once

#include <memory>
#include <string>

#include "messaging/client/transport/ChannelAdapter.h"
#include "messaging/client/transport/CryptProvider.h"
#include "messaging/client/transport/TMReadFunction.h"

// Setting ids.
inline constexpr I32 TLSET_Encryption = 0;
inline constexpr I32 TLSET_PublicKey = 1;
inline constexpr I32 TLSET_AuthKey = 2;
inline constexpr I32 TLSET_PublicKeyDigest = 3;
inline constexpr I32 TLSET_CompressionLevel = 4;
inline constexpr I32 TLSET_Channel = 5;
inline constexpr I32 TLSET_UserName = 6;
inline constexpr I32 TLSET_DeviceId = 7;
inline constexpr I32 TLSET_DeviceType = 8;
inline constexpr I32 TLSET_Password = 9;
inline constexpr I32 TLSET_EncryptedPassword = 10;
inline constexpr I32 TLSET_ResponseSource = 11;
inline constexpr I32 TLSET_ResponseTarget = 12;
inline constexpr I32 TLSET_ServerFlag = 13;
inline constexpr I32 TLSET_CompanyId = 14;
inline constexpr I32 TLSET_Timeout = 15;
inline constexpr I32 TLSET_ConnectionId = 16;
inline constexpr I32 TLSET_ActivationCode = 17;
inline constexpr I32 TLSET_DeviceValidation = 18;
inline constexpr I32 TLSET_UrlPrefix = 19;
inline constexpr I32 TLSET_ArchivedDeviceId = 20;
inline constexpr I32 TLSET_NoAuthentication = 21;
inline constexpr I32 TLSET_HttpHeaders = 22;

// Session states.
inline constexpr I32 kTLStateReady = 0;
inline constexpr I32 kTLStateFailed = 1;
inline constexpr I32 kTLStateCreated = 2;
inline constexpr I32 kTLStateKeysPending = 3;

// TL statuses kept in the session (besides the type value of an unsuccessful response and the error code of an
// error packet from 32 to 41 or 43).
inline constexpr I32 kTLStatusOk = 0;
inline constexpr I32 kTLStatusAuthFailed = 5;         // response type 5
inline constexpr I32 kTLStatusKeyWaitFailed = 6;      // channel failure while waiting for the keys
inline constexpr I32 kTLStatusErrorPacket = 18;       // error packet without a known code
inline constexpr I32 kTLStatusOldPublicKey = 22;      // key missing in the key response, or an old public key
inline constexpr I32 kTLStatusTimeout = 28;
inline constexpr I32 kTLStatusEndsContinuation = 36;  // error code that also ends the continuation
inline constexpr I32 kTLStatusChannelWait = 42;       // channel reported -108 while waiting
inline constexpr I32 kTLStatusInsecureResponse = 50;  // an unencrypted answer to an encrypted request

// The minimum key-text length above which a key gets a digest text.
inline constexpr size_t kTLDigestMinimumLength = 50;
// Device type "not set".
inline constexpr I32 kTLDeviceTypeUnset = -1;

struct TLSession {
    CryptProvider* provider = nullptr;
    HttpCommMgr* channel = nullptr;
    I32 tlStatus = kTLStatusOk;
    UI32 encryption = 0;
    std::string urlPrefix;
    std::string publicKey;  // key text
    std::string authKey;    // key text
    UI32 compressionLevel = 0;
    std::string userName;
    std::string companyId;
    std::string deviceId;
    std::string archivedDeviceId;
    UI32 noAuthentication = 0;
    I32 deviceType = kTLDeviceTypeUnset;
    std::string password;
    std::string encryptedPassword;  // key text
    UI32 deviceValidation = 0;
    std::string connectionId;
    std::string activationCode;
    std::string responseSource;
    bool hasResponseSource = false;
    std::string responseTarget;
    bool hasResponseTarget = false;
    UI32 serverFlag = 0;
    I32 state = kTLStateCreated;
    bool continuing = false;
    bool continuationValid = false;
    bool responseHeaderRead = false;
    bool compressionReady = false;
    bool lastRequestEncrypted = false;  // the answer to it must come encrypted too
    CryptBytes responseKey;
    CryptBytes nextRequestKey;
    UI32 sequenceNumber = 0;
    CryptBytes cookie;
    TMReadFunctionPtr payloadReader;

    ~TLSession();
};

[[nodiscard]] I32 TLCreateSession(CryptProvider* provider, void* reserved1, void* reserved2,
                                  std::unique_ptr<TLSession>* out);
I32 TLDestroySession(std::unique_ptr<TLSession>* session);

// Text settings: the value is copied (null clears it). Number settings take the value itself; the channel is set
// by its own overload. A setting of another kind than the id's gives -4.
I32 TLSetSetting(TLSession* session, I32 id, const char* text);
I32 TLSetSetting(TLSession* session, I32 id, UI32 number);
I32 TLSetSetting(TLSession* session, I32 id, HttpCommMgr* channel);
// Getters: a copy of a text, or a number. -5 when the value is absent; -4 for an id that cannot be read so.
I32 TLGetSetting(TLSession* session, I32 id, std::string* text);
I32 TLGetSetting(TLSession* session, I32 id, UI32* number);

[[nodiscard]] I32 TLStartSession(TLSession* session, I32 mode, I32* state);
[[nodiscard]] I32 TLContinueStartSession(TLSession* session, I32* state, I32* tlStatus);
[[nodiscard]] I32 TLCheckSettings(TLSession* session, bool needCredential);
[[nodiscard]] I32 TLSendRequest(const char* path, TLSession* session, I32 kind, const char* sourceAddress,
                                const char* targetAddress, TMReadFunctionPtr payload, bool noAuthentication);
[[nodiscard]] I32 TLWaitForResponse(TLSession* session);
[[nodiscard]] I32 TLReadResponse(TLSession* session, UI8* buffer, I32 size, I32* read);
I32 TLGetStatus(TLSession* session, I32* tlStatus, HttpCommStatusBlock* channelStatus);
I32 TLCancelRequest(TLSession* session);
I32 TLCloseRequest(TLSession* session);
I32 TLEndSession(TLSession* session);
I32 TLSuppressHttpErrorCallback(TLSession* session, bool flag);
I32 TLGetLastHttpResponseCode(TLSession* session);

// Forgets the continuation: cookie, sequence number, next request key and both continuation flags.
void TLForgetContinuation(TLSession* session);
