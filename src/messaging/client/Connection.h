// qd::CqdConnection: the device's connection to the messaging server. It holds the server address and the user's
// credentials, opens a TL session over an HTTP channel, finds the URL prefix that reaches the server (directly or
// through a relay server), runs the server key exchange, checks the server's key against the configured one, and
// then carries one request and its streamed response at a time.
//
// States and transitions (one named function each):
//
//     empty --Init--> initialised --Connect--> connected --Disconnect--> initialised
//                          ^            |  (failure: channel, provider and session kept)
//                          +-Disconnect-+
//
// Invariants:
//   1. connected_ implies channel_, provider_ and session_ exist and the server's key passed the trust rules.
//   2. A pooled connection id is held exactly from AssignConnectionId (in Connect) to ReleaseConnectionId.
//   3. A named connection never takes an id from the pool.
//   4. Failures set the calling thread's last error (source "qdClient") and return the same code.
//
// Server key trust: a key is accepted when it equals the stored verification key (10004); with none stored it is
// pinned as the verification key only when property 10006 allows trust on first use; an empty key is refused.
// A refused key gives 584, stores nothing, and drops the session so nothing is sent under that key. Stored
// server keys are handed to the session only while they agree with the pinned key; otherwise they are fetched and
// checked again.
//
// Threads: one thread at a time uses a connection; StopOutstandingRequest may come from another thread. The
// connection-id pool is process-wide and locked; the index of the last candidate answering 401 is process-wide.
#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "messaging/client/RequestOptions.h"
#include "messaging/client/transport/ChannelAdapter.h"
#include "messaging/client/transport/HttpCommMgr.h"
#include "messaging/client/transport/CryptProvider.h"
#include "messaging/client/transport/TLSession.h"
#include "messaging/client/transport/TMReadFunction.h"
#include "messaging/common/MessagingTypes.h"

// Error codes of the connection.
enum ConnectionError : I32 {
    kConnErrConnectionManager = 500,
    kConnErrNoServer = 503,
    kConnErrCryptInit = 504,
    kConnErrCryptProvider = 505,
    kConnErrSessionInit = 506,
    kConnErrSetChannel = 507,
    kConnErrSetUserId = 508,
    kConnErrSetPassword = 509,
    kConnErrSetDeviceId = 510,
    kConnErrSetDeviceType = 511,
    kConnErrSetCompression = 512,
    kConnErrSetEncryption = 513,
    kConnErrStartSession = 514,
    kConnErrPublicKey = 515,
    kConnErrSendRequest = 516,
    kConnErrSetCompanyId = 519,
    kConnErrSetActivationCode = 522,
    kConnErrSetDeviceValidation = 523,
    kConnErrSetTimeout = 525,
    kConnErrSaveUrl = 526,
    kConnErrSetHeaders = 529,
    kConnErrNoCredential = 540,
    kConnErrAuthentication = 551,
    kConnErrKeyVerification = 584,
    kConnErrNoMemory = 1600,
    kConnErrPasswordTooLong = 2904,
    kConnErrInvalidServer = 2907,
    kConnErrInvalidPort = 2908,
};

// The device type sent to the server: the index of "iphone" in the device-type table.
inline constexpr UI32 kConnectionDeviceType = 7;
inline constexpr size_t kMaxPasswordLength = 255;
// Compression levels given to the session.
inline constexpr UI32 kCompressionOn = 9;
inline constexpr UI32 kCompressionOff = 0;

// The messaging error code of a TL status; 0 for a status without one.
I32 MapTLStatusToError(I32 tlStatus);
// The URL-prefix candidates, tried in order when no prefix is configured; "%cid%" stands for the company id.
inline constexpr const char* kUrlPrefixCandidates[] = {
    "/",
    "/qvt_relay_server/client/rs_client.dll/%cid%/",
    "/cli/qvrelayserver/%cid%/",
    "/",
};
inline constexpr int kUrlPrefixCandidateCount = 4;
// A configured prefix as Connect uses it: without a trailing "/", a prefix starting "/tm" becomes empty, one
// ending "/tm" loses it, any other gets "/"; then "%cid%/" is added for a company id the prefix lacks.
std::string NormalizeUrlPrefix(const std::string& prefix, const std::string& companyId);

// One-time start of the messaging library; later calls do nothing.
void InitQdClientLibrary();
// True once InitQdClientLibrary has run.
bool IsQdClientLibraryStarted();

// Test hooks: the process-wide 401 candidate index (-1 none) and the connection-id pool.
int LastUnauthorizedCandidateForTesting();
void ResetConnectionStateForTesting();

namespace qd {

struct CqdConnectionParams {
    std::string userName;
    std::string server;
    UI16 port = 0;
    std::string password;
    std::string companyId;
    std::optional<std::string> platformDeviceId;
    std::optional<std::string> connectionName;
    std::string activationCode;
    std::optional<std::string> deviceId;

    ~CqdConnectionParams();
};

class CqdConnection {
  public:
    CqdConnection();
    CqdConnection(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* label,
                  const TCHAR* activationCode, const TCHAR* userName, const TCHAR* password, bool, bool, bool);
    virtual ~CqdConnection();
    CqdConnection(const CqdConnection&) = delete;
    CqdConnection& operator=(const CqdConnection&) = delete;

    // Results go to the last-error object (2904, 2907, 2908). The three flags have no effect.
    void Init(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* activationCode,
              const TCHAR* userName, const TCHAR* password, bool, bool, bool);
    void InternalInit();

    // 0 or a messaging error code (also in the last error).
    virtual I32 Connect();
    virtual bool IsConnected() const { return connected_; }
    void Disconnect();

    const TCHAR* GetServerName() const { return params_->server.c_str(); }
    UI16 GetPort() const { return params_->port; }
    const TCHAR* GetUserName() const { return params_->userName.c_str(); }
    const TCHAR* GetPassword() const { return params_->password.c_str(); }
    const TCHAR* GetActivationCode() const { return params_->activationCode.c_str(); }
    const TCHAR* GetCompanyId() const { return params_->companyId.c_str(); }
    // Null when unnamed.
    const TCHAR* GetConnectionName() const {
        return params_->connectionName ? params_->connectionName->c_str() : nullptr;
    }
    const CqdConnectionParams* GetParameters() const { return params_.get(); }
    UI32 GetDeviceType() const { return kConnectionDeviceType; }
    // The device id sent to the server, fetched once.
    const TCHAR* GetDeviceId();
    // Null is ignored.
    void SetConnectionName(const TCHAR* name);
    // The id the session was given (the name, or a pooled number), empty when not connected.
    const std::string& ConnectionId() const { return connectionId_; }

    // Sends one request: path is appended to the URL prefix. Null options mean the defaults. 0 or an error code.
    I32 SendRequest(const TCHAR* path, const TCHAR* sourceAddress, const TCHAR* targetAddress,
                    TMReadFunctionPtr payload, CqdRequestOptions* options);
    // Response payload bytes: 0 with the count, or an error code (the connection is then disconnected).
    I32 ReadResponse(void* buffer, UI32 size, UI32* read);
    I32 CancelRequest();
    // One look for the answer of the request just sent: the count of bytes ready (dataReady then true), 0 while
    // nothing has come, or an error code (also in the last error): 571 once now - last send + 2 reaches the client
    // time-out; a session failure (516, its mapped code, or 530 on the carrier's read time-out) disconnects.
    I32 PollForResponse(bool& dataReady);
    // Polls until the answer is ready: 0, 6600 when the user cancelled (the request is then cancelled), or the
    // error of the poll.
    I32 WaitForResponse();
    // Any thread: aborts the exchange in progress. The cancel belongs to the request in progress (or, on an idle
    // connection, to the next one): the request it ends reports 6600 and uses it up.
    void StopOutstandingRequest();
    // When the user cancelled: uses the cancel up, cancels the request, sets 6600 and gives true.
    bool TakeUserCancel(const char* where);
    // Drops a cancel that came too late to stop the request just answered. Whether there was one.
    bool ClearUserCancel();

    TLSession* Session() const { return session_.get(); }
    bool UserCancelled() const { return mbUserCancelled.load(); }
    std::time_t LastSendTime() const { return lastSendTime_; }
    UI16 ClientTimeout() const { return clientTimeout_; }
    void SetClientTimeout(UI16 seconds) { clientTimeout_ = seconds; }

  private:
    I32 fail(I32 code);
    I32 failConnect(I32 code);
    void AssignConnectionId();
    void ReleaseConnectionId();
    void SaveUrlPrefix(const std::string& url);
    void releaseTransport();
    I32 applySessionSettings();
    I32 runAttempts(const std::string& configuredPrefix, const std::string& storedPrefix, const std::string& cid);
    I32 verifyAndStoreKeys(const std::string& url);
    I32 established();

    std::time_t lastSendTime_ = 0;
    I32 lastPoll_ = 0;  // the previous poll's result, read by WaitForResponse
    UI16 clientTimeout_ = 0;
    bool initialised_ = false;
    bool connected_ = false;
    bool providerCreated_ = false;
    bool channelAdapterStarted_ = false;
    std::atomic<bool> mbUserCancelled{false};
    std::unique_ptr<CqdConnectionParams> params_;
    // Held while the device id is read from the platform once: the client's threads ask for it side by side.
    std::mutex deviceIdMutex_;
    // Held while session_ or channel_ is made or dropped, and by StopOutstandingRequest from another thread.
    std::mutex lifetimeMutex_;
    std::unique_ptr<HttpCommMgr> channel_;
    std::unique_ptr<TLSession> session_;
    std::unique_ptr<CryptProvider> provider_;
    std::optional<std::string> pooledId_;
    std::string connectionId_;
};

}  // namespace qd
