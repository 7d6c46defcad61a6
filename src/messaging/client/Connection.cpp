/*
 * Runs one client connection to the messaging server: it checks the parameters, builds channel,
 * crypto provider and session, finds a URL prefix the server accepts, verifies and stores the
 * server's key, and then carries requests and responses. The order is Init, Connect, SendRequest,
 * WaitForResponse, ReadResponse, Disconnect; a failed read or poll disconnects, and Connect can
 * then be called again. One thread owns the connection, while another may call
 * StopOutstandingRequest, which is why the session and channel change under lifetimeMutex_. Errors
 * go to the calling thread's last error, and WaitForResponse takes its result from there. Numeric
 * connection ids and the last candidate that answered 401 are shared by the whole process.
 */
#include "messaging/client/Connection.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "messaging/client/ClientConfig.h"
#include "messaging/client/ClientConfigHelpers.h"
#include "messaging/client/InternalCalls.h"
#include "messaging/client/transport/HttpComm.h"
#include "messaging/common/Assert.h"
#include "messaging/common/CqdBinary.h"
#include "messaging/common/LastError.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/Paths.h"
#include "messaging/pim/store/MessageStore.h"
#include "platform/core/NoDestructor.h"
#include "platform/crypto/Digest.h"

namespace {

constexpr const char* kSourceFile = "qdClient";
constexpr const char* kCidToken = "%cid%";
// Lies outside the candidate indices, which start at 0.
constexpr int kNoCandidate = -1;
constexpr I32 kHttpUnauthorized = 401;
constexpr I32 kHttpForbidden = 403;
constexpr I32 kHttpNotFound = 404;
constexpr I32 kStartMode = 0;
constexpr size_t kLogLineMax = 1024;

// The process-wide pool of numeric connection ids for unnamed connections.
struct ConnectionIdPool {
    std::mutex mutex;
    std::set<std::string> free;  // ids given back, reused smallest first
    unsigned made = 0;           // ids made so far; the first is "1"
};

// Never destroyed: a connection that ends during the process's exit (one held by a function-local static of the
// layers above) still gives its id back here.
ConnectionIdPool& idPool() {
    static platform::NoDestructor<ConnectionIdPool> pool;
    return pool.get();
}

// The candidate that last answered 401; the last writer wins.
std::atomic<int> g_lastUnauthorizedCandidate{kNoCandidate};

// Kept beside the once flag because a std::once_flag cannot be asked whether it has run.
std::atomic<bool> g_libraryStarted{false};
std::once_flag g_libraryOnce;

// The search goes on behind the inserted value, so a value that itself contains the token is not
// expanded again and the loop ends. "/a/%cid%/" with "42" gives "/a/42/"; with an empty value it
// gives "/a//".
std::string replaceAll(std::string text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Translates a transport status into the client's error code; 0 means that the status has none,
// and the callers then put in a code of their own. The two runs are plain offsets: 4 gives 550 and
// 28 gives 571. From 32 on the order is irregular (32 gives 573, 36 gives 572), so these cases
// cannot be folded into a third offset. Statuses 8 to 10 and 29 to 31 fall through to 0.
I32 MapTLStatusToError(I32 tlStatus) {
    if (tlStatus >= 4 && tlStatus <= 7)
        return 546 + tlStatus;  // 550..553
    if (tlStatus >= 11 && tlStatus <= 28)
        return 543 + tlStatus;  // 554..571
    switch (tlStatus) {
        case 32: return 573;
        case 33: return 575;
        case 34: return 576;
        case 35: return 574;
        case 36: return 572;
        case 37: return 577;
        case 38: return 578;
        case 39: return 579;
        case 40: return 580;
        case 41: return 581;
        case 42: return 582;
        case 43: return 583;
        default: return 0;
    }
}

// Brings a stored prefix into the form runAttempts expects; an empty result makes it try the
// built-in candidates. A prefix that ends in "/" comes back unchanged, which keeps a resolved one
// stable. With company 42, "/abc" becomes "/abc/%cid%/", "/abc/tm" loses its "tm" and becomes
// "/abc/%cid%/" too, and whatever begins with "/tm" without a final "/" is dropped.
std::string NormalizeUrlPrefix(const std::string& prefix, const std::string& companyId) {
    std::string out = prefix;
    if (!out.empty() && out.back() != '/') {
        if (out.rfind("/tm", 0) == 0)
            out.clear();
        else if (endsWith(out, "/tm"))
            out.resize(out.size() - 2);
        else
            out += "/";
        // The company id counts as present wherever its characters occur, not only as a whole path
        // segment: with the id "1", "/abc1/" gets no token.
        if (!out.empty() && !companyId.empty() && out.find("%cid%/") == std::string::npos &&
            out.find(companyId) == std::string::npos)
            out += "%cid%/";
    }
    return out;
}

bool IsQdClientLibraryStarted() {
    return g_libraryStarted.load();
}

// Runs its steps once per process, however many connections ask for it; a concurrent caller waits
// in call_once until they are done.
void InitQdClientLibrary() {
    std::call_once(g_libraryOnce, [] {
        // Set before the other steps, so true tells that the start has begun, not that it has
        // finished.
        g_libraryStarted = true;
        (void)GetLastErr();  // the per-thread error object; it is freed when its thread ends
        (void)httpCommGlobalInit();
        ECString temp;
        (void)GetTempDirectory(temp);
        std::error_code ignored;
        std::filesystem::create_directories(temp.str(), ignored);
        temp += "/";
        // Empties the client's temporary directory at the start of each process, so nothing that
        // must survive a restart may be kept there.
        DeleteFilesMatching(temp.GetString(), "*.*");
        (void)CqdBinary::CleanOldFiles();  // cookie data a previous run fetched and never released
        qd::InstallCookieStreamFunctions();
        CqdCALog::InitGlobalLog();
        // Installed after the global log exists, because the sink writes to it. One trailing
        // newline is cut off, and a null line is logged as an empty text.
        TMSetDebugLogSink([](UI32 level, const char* line) {
            std::string text = line != nullptr ? line : "";
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            (void)QdLog(text.c_str(), level);
        });
    });
}

int LastUnauthorizedCandidateForTesting() {
    return g_lastUnauthorizedCandidate.load();
}

// Starts the numbering at "1" again. A connection that still holds a pooled id would then share
// its number with a new one, so call this with none alive.
void ResetConnectionStateForTesting() {
    g_lastUnauthorizedCandidate = kNoCandidate;
    ConnectionIdPool& pool = idPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.free.clear();
    pool.made = 0;
}

namespace qd {

CqdConnectionParams::~CqdConnectionParams() {
    // The credentials do not outlive the block in memory.
    for (std::string* secret : {&password, &activationCode}) {
        std::fill(secret->begin(), secret->end(), '\0');
        secret->clear();
    }
}

CqdConnection::CqdConnection() {
    InternalInit();
}

// The fourth argument is ignored. A constructor has no return value, so a refused parameter shows
// only in the calling thread's last error, which the owner must check before Connect.
CqdConnection::CqdConnection(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR*,
                             const TCHAR* activationCode, const TCHAR* userName, const TCHAR* password, bool a,
                             bool b, bool c) {
    Init(server, port, companyId, activationCode, userName, password, a, b, c);
}

CqdConnection::~CqdConnection() {
    Disconnect();
    ReleaseQdClientLibrary();
}

I32 CqdConnection::fail(I32 code) {
    SetLastErr(code, kSourceFile, __LINE__, nullptr, 0, true, nullptr);
    return code;
}

// Attempts before the last candidate run with the HTTP error callback suppressed. Each failing
// exit of the attempt loop that keeps the session comes through here, so that the suppression does
// not outlast the search.
I32 CqdConnection::failConnect(I32 code) {
    if (session_)
        (void)TLSuppressHttpErrorCallback(session_.get(), false);
    return fail(code);
}

// Gives the object an empty parameter block and no transport. Later calls do nothing until Init
// clears initialised_.
void CqdConnection::InternalInit() {
    if (initialised_)
        return;
    // The library starts on demand rather than ending the process when an owner forgot it.
    InitQdClientLibraryOnce();
    GetLastErr()->Clear();
    connected_ = false;
    providerCreated_ = false;
    channelAdapterStarted_ = false;
    mbUserCancelled = false;
    releaseTransport();
    params_ = std::make_unique<CqdConnectionParams>();
    clientTimeout_ = 0;
    lastSendTime_ = 0;
    pooledId_.reset();
    connectionId_.clear();
    initialised_ = true;
}

void CqdConnection::Init(const TCHAR* server, UI16 port, const TCHAR* companyId, const TCHAR* activationCode,
                         const TCHAR* userName, const TCHAR* password, bool, bool, bool) {
    InitQdClientLibraryOnce();
    GetLastErr()->Clear();
    // Tested before anything is reset, so an object that already has parameters keeps them when
    // the new password is too long. Only an object without a block gets an empty one, since other
    // methods dereference params_.
    if (password != nullptr && std::char_traits<char>::length(password) > kMaxPasswordLength) {
        if (!params_)
            InternalInit();
        (void)fail(kConnErrPasswordTooLong);
        return;
    }
    // Forces InternalInit to run again, which replaces the whole parameter block: a connection
    // name set earlier is lost, and so is the device id text handed out from the old block.
    initialised_ = false;
    InternalInit();
    if (GetLastErr()->ErrorCode() != ERR_Success)
        return;
    // The server and then the port are checked before any parameter is stored, so a refusal here
    // leaves the fresh block empty. The other texts may be null and then count as empty.
    if (server == nullptr || server[0] == '\0') {
        (void)fail(kConnErrInvalidServer);
        return;
    }
    if (port == 0) {
        (void)fail(kConnErrInvalidPort);
        return;
    }
    params_->port = port;
    (void)GetDeviceId();
    params_->server = server;
    params_->userName = userName != nullptr ? userName : "";
    params_->companyId = companyId != nullptr ? companyId : "";
    params_->password = password != nullptr ? password : "";
    params_->activationCode = activationCode != nullptr ? activationCode : "";
}

// Needs params_ to exist. The returned text belongs to the parameter block and lasts until Init
// replaces that block.
const TCHAR* CqdConnection::GetDeviceId() {
    // Filled once and never changed after, so the text handed out stays valid.
    std::lock_guard<std::mutex> lock(deviceIdMutex_);
    if (!params_->deviceId) {
        qd::CqdString id("");
        ::GetDeviceId(id);
        params_->platformDeviceId = id.value();
        params_->deviceId = id.value();
    }
    return params_->deviceId->c_str();
}

// A null name is ignored and does not remove an earlier one. The name reaches the server as the
// connection id at the next Connect.
void CqdConnection::SetConnectionName(const TCHAR* name) {
    if (name != nullptr)
        params_->connectionName = std::string(name);
}

void CqdConnection::AssignConnectionId() {
    if (params_->connectionName) {
        connectionId_ = *params_->connectionName;
        return;
    }
    // Connect does not give the number back, so a connection that reconnects without a Disconnect
    // keeps the one it has.
    if (!pooledId_) {
        ConnectionIdPool& pool = idPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (!pool.free.empty()) {
            // Smallest number first (the texts compare by length, then by digits).
            auto smallest = pool.free.begin();
            // The set sorts its texts by character, which puts "10" before "9". Comparing the
            // lengths first finds "9", the smaller number.
            for (auto it = pool.free.begin(); it != pool.free.end(); ++it)
                if (it->size() < smallest->size() || (it->size() == smallest->size() && *it < *smallest))
                    smallest = it;
            pooledId_ = *smallest;
            pool.free.erase(smallest);
        } else {
            pooledId_ = std::to_string(++pool.made);
        }
    }
    connectionId_ = *pooledId_;
}

// Can be called repeatedly: once pooledId_ is empty nothing goes back to the pool, so a number is
// not entered for two owners. A connection name never enters the pool.
void CqdConnection::ReleaseConnectionId() {
    if (pooledId_) {
        ConnectionIdPool& pool = idPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.free.insert(*pooledId_);
        pooledId_.reset();
    }
    connectionId_.clear();
}

// An unchanged prefix is not written again. A failed write is recorded as the last error but not
// returned, so the connect goes on.
void CqdConnection::SaveUrlPrefix(const std::string& url) {
    CClientConfig* config = CClientConfig::GetInstance();
    qd::CqdString old("");
    const bool exists = config->ReadPropertyValueAsString(PROP_URL_PREFIX, old, nullptr) == CFGERR_VELKO_SUCCESS;
    if (exists && old.value() == url)
        return;
    QdLogf(CqdCALog::eLevel1, "Saving URL:  old: %s, new: %s", exists ? old.c_str() : "", url.c_str());
    if (config->WriteUserProperty(PROP_URL_PREFIX, url.c_str(), nullptr) != CFGERR_VELKO_SUCCESS)
        (void)fail(kConnErrSaveUrl);
}

// Takes the transport down in the reverse order of its making: the session first, because it uses
// both the channel and the provider, then the channel, then the provider, and CryptCleanup once
// the provider is gone. The lock keeps StopOutstandingRequest away from a session that is being
// destroyed. The connection id and the started channel adapter are kept for the next attempt.
void CqdConnection::releaseTransport() {
    std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
    if (session_) {
        (void)TLEndSession(session_.get());
        (void)TLDestroySession(&session_);
    }
    session_.reset();
    if (channel_)
        (void)CMARelease(&channel_);
    channel_.reset();
    if (providerCreated_) {
        provider_.reset();
        (void)CryptCleanup(0);
        providerCreated_ = false;
    }
    provider_.reset();
}

// Hands the parameters and the configuration to a new session, before its first start. An empty
// password or activation code is left out rather than sent as an empty setting, and device
// validation is switched on only together with a code. The first required setting that is refused
// ends the connect with its own error code.
I32 CqdConnection::applySessionSettings() {
    TLSession* s = session_.get();
    if (TLSetSetting(s, TLSET_UserName, params_->userName.c_str()) != 0)
        return fail(kConnErrSetUserId);
    if (!params_->password.empty() && TLSetSetting(s, TLSET_Password, params_->password.c_str()) != 0)
        return fail(kConnErrSetPassword);
    if (!params_->activationCode.empty()) {
        if (TLSetSetting(s, TLSET_DeviceValidation, 1u) != 0)
            return fail(kConnErrSetDeviceValidation);
        if (TLSetSetting(s, TLSET_ActivationCode, params_->activationCode.c_str()) != 0)
            return fail(kConnErrSetActivationCode);
    }
    AssignConnectionId();
    (void)TLSetSetting(s, TLSET_ConnectionId, connectionId_.c_str());
    if (TLSetSetting(s, TLSET_CompanyId, params_->companyId.c_str()) != 0)
        return fail(kConnErrSetCompanyId);
    if (TLSetSetting(s, TLSET_DeviceId, GetDeviceId()) != 0)
        return fail(kConnErrSetDeviceId);
    if (TLSetSetting(s, TLSET_DeviceType, kConnectionDeviceType) != 0)
        return fail(kConnErrSetDeviceType);

    CClientConfig* config = CClientConfig::GetInstance();
    // Compression and encryption are on unless the configuration holds the property with the value
    // 0. For encryption, mclNoEncryption comes first and turns it off whatever the configuration
    // says.
    bool compression = true;
    if (config->PropertyExists(PROP_COMPRESSION_ENABLED, nullptr))
        compression = config->GetPropInt(PROP_COMPRESSION_ENABLED, nullptr) != 0;
    bool encryption = true;
    if (mclNoEncryption())
        encryption = false;
    else if (config->PropertyExists(PROP_ENCRYPTION_ENABLED, nullptr))
        encryption = config->GetPropInt(PROP_ENCRYPTION_ENABLED, nullptr) != 0;
    if (TLSetSetting(s, TLSET_CompressionLevel, compression ? kCompressionOn : kCompressionOff) != 0)
        return fail(kConnErrSetCompression);
    if (TLSetSetting(s, TLSET_Encryption, encryption ? 1u : 0u) != 0)
        return fail(kConnErrSetEncryption);

    // Stored keys are used only while they agree with the pinned key; otherwise the exchange fetches the
    // server's keys again and they are checked.
    ECString key;
    ECString pinned;
    // With a pin "A" and a stored key "B" neither stored key is set; with both "A", or with no pin
    // at all, the stored key is used. The auth key goes along only with an accepted public key.
    const bool havePinned = GetServerVerificationKeyProperty(pinned, this) == 0 && !pinned.IsEmpty();
    if (GetServerPublicKeyProperty(key, this) == 0 && !key.IsEmpty() && (!havePinned || pinned == key)) {
        (void)TLSetSetting(s, TLSET_PublicKey, key.GetString());
        ECString authKey;
        if (GetServerAuthKeyProperty(authKey, this) == 0 && !authKey.IsEmpty())
            (void)TLSetSetting(s, TLSET_AuthKey, authKey.GetString());
    }
    return 0;
}

I32 CqdConnection::Connect() {
    // A stop that came before this call does not count against the new connection.
    mbUserCancelled = false;
    GetLastErr()->Clear();
    // A connect after a failed one starts from a fresh channel, provider and session.
    connected_ = false;
    releaseTransport();
    // Started once and kept over repeated connects; Disconnect ends it with CMATerm and clears the
    // flag.
    if (!channelAdapterStarted_) {
        if (CMAInit() != 0)
            return fail(kConnErrConnectionManager);
        channelAdapterStarted_ = true;
    }
    HttpTransportParams transport;
    transport.protocol = GetConfiguredProtocolType() == kHttpProtocolHttps ? kHttpProtocolHttps : kHttpProtocolHttp;
    {
        std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
        if (CMACreate(transport, params_->server.c_str(), params_->port, &channel_) != 0)
            return fail(kConnErrNoServer);
    }
    if (CryptInit(0) != 0)
        return fail(kConnErrCryptInit);
    // Until providerCreated_ is set, releaseTransport does not call CryptCleanup, so this exit has
    // to balance CryptInit itself.
    if (CreateCryptProvider(&provider_) != 0) {
        (void)CryptCleanup(0);
        return fail(kConnErrCryptProvider);
    }
    providerCreated_ = true;
    {
        std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
        if (TLCreateSession(provider_.get(), nullptr, nullptr, &session_) != 0)
            return fail(kConnErrSessionInit);
        // The channel is what a stop from another thread closes, so it is set while the lock is held.
        if (TLSetSetting(session_.get(), TLSET_Channel, channel_.get()) != 0)
            return fail(kConnErrSetChannel);
    }
    if (const I32 rc = applySessionSettings(); rc != 0)
        return rc;

    // The company id "0" stands for no company. With an empty id, runAttempts tries only the last
    // candidate.
    const std::string cid = params_->companyId == "0" ? std::string() : params_->companyId;
    CClientConfig* config = CClientConfig::GetInstance();
    std::string stored;
    if (config->PropertyExists(PROP_URL_PREFIX, nullptr))
        stored = config->GetPropString(PROP_URL_PREFIX, nullptr).value();
    return runAttempts(NormalizeUrlPrefix(stored, cid), stored, cid);
}

// Tries URL prefixes until the session stands or no further attempt makes sense. A configured
// prefix is the only one tried; otherwise the candidates are taken in order. A 403 or 404 moves on
// to the next candidate, a first 401 repeats the same one, and a time-out or another answer ends
// the search. The last candidate sets lastAttempt, which keeps index inside the array.
I32 CqdConnection::runAttempts(const std::string& configuredPrefix, const std::string& storedPrefix,
                               const std::string& cid) {
    TLSession* s = session_.get();
    int index = 0;
    bool lastAttempt = false;
    bool retried401 = false;
    for (;;) {
        std::string url;
        if (!configuredPrefix.empty()) {
            lastAttempt = true;
            url = replaceAll(configuredPrefix, kCidToken, cid);
            // Stores the resolved form: "/abc" with company 42 has become "/abc/42/". The next
            // connect reads that back unchanged, finds it equal and writes nothing.
            if (url != storedPrefix)
                SaveUrlPrefix(url);
        } else {
            // Evaluated anew in each round. After a 401 the remembered value leads back to the
            // same candidate; after a 403 or 404 it has been cleared, so the increased index
            // counts.
            if (cid.empty())
                index = kUrlPrefixCandidateCount - 1;
            else if (const int remembered = g_lastUnauthorizedCandidate.load(); remembered != kNoCandidate)
                index = remembered;
            url = replaceAll(kUrlPrefixCandidates[index], kCidToken, cid);
            lastAttempt = index == kUrlPrefixCandidateCount - 1;
            (void)TLSuppressHttpErrorCallback(s, !lastAttempt);
        }
        QdLogf(CqdCALog::eLevel1, "Connect URL: %s", url.c_str());
        (void)TLSetSetting(s, TLSET_UrlPrefix, url.c_str());
        if (clientTimeout_ != 0)
            (void)TLSetSetting(s, TLSET_Timeout, static_cast<UI32>(clientTimeout_));

        I32 state = kTLStateFailed;
        I32 rc = TLStartSession(s, kStartMode, &state);
        if (rc == eTLStatus_NoServer)
            return failConnect(kConnErrNoServer);
        if (rc != 0)
            return failConnect(kConnErrStartSession);
        if (state != kTLStateKeysPending)
            return established();
        I32 status = kTLStatusOk;
        // The exchange takes several steps, and rc keeps the result of the last one, which the
        // time-out tests below rely on.
        while (state == kTLStateKeysPending)
            rc = TLContinueStartSession(s, &state, &status);
        if (state == kTLStateReady) {
            if (const I32 refused = verifyAndStoreKeys(url); refused != 0)
                return refused;
            return established();
        }

        (void)TLEndSession(s);
        const I32 http = TLGetLastHttpResponseCode(s);
        // After a time-out the HTTP code says nothing about the prefix, so the remembered
        // candidate stays as it is.
        if (rc != TLERR_Timeout) {
            if (http != kHttpNotFound && http != kHttpForbidden)
                lastAttempt = true;
            if (http == kHttpUnauthorized) {
                g_lastUnauthorizedCandidate = index;
                // The first 401 repeats the URL on the same channel and session. A second one in a
                // row finds retried401 set and lastAttempt true, and ends below as an
                // authentication error unless the transport status maps to a code of its own.
                if (!retried401) {
                    retried401 = true;
                    lastAttempt = false;
                    continue;
                }
            } else {
                g_lastUnauthorizedCandidate = kNoCandidate;
                retried401 = false;
            }
        }
        // The next candidate gets a new channel. If it cannot be made, the search ends with the
        // error of the attempt just finished.
        if (rc != TLERR_Timeout && !lastAttempt) {
            HttpTransportParams transport;
            transport.protocol =
                GetConfiguredProtocolType() == kHttpProtocolHttps ? kHttpProtocolHttps : kHttpProtocolHttp;
            I32 created = 0;
            I32 channelSet = 0;
            {
                // The session never points at a channel that is gone.
                std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
                (void)CMARelease(&channel_);
                created = CMACreate(transport, params_->server.c_str(), params_->port, &channel_);
                if (created == 0)
                    channelSet = TLSetSetting(s, TLSET_Channel, channel_.get());
            }
            if (created == 0) {
                if (channelSet != 0)
                    return failConnect(kConnErrSetChannel);
                ++index;
                continue;
            }
        }
        I32 code = MapTLStatusToError(s->tlStatus);
        if (code == 0)
            code = http == kHttpUnauthorized ? kConnErrAuthentication : kConnErrPublicKey;
        return failConnect(code);
    }
}

namespace {

constexpr size_t kKeyFingerprintBytes = 8;

// A server key as the log names it: the first bytes of the SHA-256 of its key text in hex (the server prints the
// same for the key it sends), never the key itself.
std::string keyFingerprint(std::string_view keyText) {
    // Eight digest bytes give 16 hex digits, high half first: the byte 0xa7 is written as "a7".
    const auto digest = platform::crypto::sha256(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(keyText.data()), keyText.size()));
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < kKeyFingerprintBytes && i < digest.size(); ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
    }
    return out;
}

}  // namespace

// Decides whether the key from an exchange may be used, and stores what later connects need. A
// refusal destroys the session, so session_ is null afterwards and SendRequest fails until the
// next Connect; the caller must not touch its own session pointer again.
I32 CqdConnection::verifyAndStoreKeys(const std::string& url) {
    TLSession* s = session_.get();
    std::string key;
    if (TLGetSetting(s, TLSET_PublicKey, &key) == 0) {
        ECString pinned;
        const bool havePinned = GetServerVerificationKeyProperty(pinned, this) == 0 && !pinned.IsEmpty();
        CClientConfig* config = CClientConfig::GetInstance();
        const bool trustFirst = config->GetPropInt(PROP_TRUST_SERVER_KEY_ON_FIRST_USE, nullptr) != 0;
        // An empty key is refused in any case. With a pin "A" only "A" is accepted, and the
        // first-use setting is not considered; only without a pin does that setting decide.
        const bool accepted = !key.empty() && (havePinned ? pinned.view() == key : trustFirst);
        if (!accepted) {
            QdLogf(CqdCALog::eLevel1, "CqdConnection::Connect - Server Public Key Verification Failed");
            // Which key was expected, so that a device that pinned another server's key can be told apart from a
            // server whose key changed.
            const std::string offered = key.empty() ? std::string("none") : keyFingerprint(key);
            if (havePinned)
                QdLogf(CqdCALog::eLevel1,
                       "CqdConnection::Connect - the server sent the key %s; this device expects the key %s",
                       offered.c_str(), keyFingerprint(pinned.view()).c_str());
            else
                QdLogf(CqdCALog::eLevel1,
                       "CqdConnection::Connect - the server sent the key %s; this device has pinned no key and "
                       "does not trust a key on first use",
                       offered.c_str());
            // Nothing may go out under a key that was not trusted.
            (void)TLSuppressHttpErrorCallback(s, false);
            (void)TLEndSession(s);
            {
                std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
                (void)TLDestroySession(&session_);
            }
            return fail(kConnErrKeyVerification);
        }
        (void)SetServerPublicKeyProperty(key.c_str(), this);
        // The first accepted key becomes the pin. An existing pin is not rewritten, so later keys
        // are measured against the same one.
        if (!havePinned)
            (void)SetServerVerificationKeyProperty(key.c_str(), this);
    }
    std::string authKey;
    if (TLGetSetting(s, TLSET_AuthKey, &authKey) == 0 && !authKey.empty())
        (void)SetServerAuthKeyProperty(authKey.c_str(), this);
    // Keeps the prefix that worked, so the next connect starts from it instead of searching the
    // candidates.
    SaveUrlPrefix(url);
    return 0;
}

I32 CqdConnection::established() {
    (void)TLSuppressHttpErrorCallback(session_.get(), false);
    connected_ = true;
    if (const TCHAR* name = GetConnectionName())
        QdLogf(CqdCALog::eLevel1, "Connected %s connection", name);
    else
        QdLogf(CqdCALog::eLevel1, "Connected client connection");
    return 0;
}

namespace {
// The same number that MapTLStatusToError gives for status 28.
constexpr I32 kErrClientTimeout = 571;
constexpr I32 kErrReadTimeout = 530;
// Must stay equal to what MapTLStatusToError gives for status 43, because PollForResponse compares
// the mapped code with it before it wipes the database.
constexpr I32 kErrKillPill = 583;
constexpr I32 kErrCancelled = 6600;
constexpr std::time_t kTimeoutMargin = 2;  // the answer is given up this many seconds before the time-out
}  // namespace

// Sends one request on the session that Connect built; without a channel and session it fails
// before anything goes out. A null options pointer means default options. The payload reader is
// moved away, so it serves one send only.
I32 CqdConnection::SendRequest(const TCHAR* path, const TCHAR* sourceAddress, const TCHAR* targetAddress,
                               TMReadFunctionPtr payload, CqdRequestOptions* options) {
    if (!channel_ || !session_)
        return fail(kConnErrSessionInit);
    CqdRequestOptions defaults;
    if (options == nullptr)
        options = &defaults;
    TLSession* s = session_.get();
    if (TLSetSetting(s, TLSET_Timeout, static_cast<UI32>(clientTimeout_)) != 0)
        return fail(kConnErrSetTimeout);
    std::string headers;
    // The line break goes between headers, not after the last: one header gives "name: value"
    // without a line end. The device id is sent with each request, the passport only when the
    // options carry one.
    auto appendHeaderLine = [&headers](const char* name, const std::string& value) {
        if (!headers.empty())
            headers += "\r\n";
        headers += name;
        headers += ": ";
        headers += value;
    };
    if (options->isQorPassportSet())
        appendHeaderLine("qor-passport", options->getQorPassport().value());
    appendHeaderLine("X-ZYR-APPCID", GetDeviceId());
    if (TLSetSetting(s, TLSET_HttpHeaders, headers.c_str()) != 0)
        return fail(kConnErrSetHeaders);
    // A cancel that came before anything went out ends this request unsent: the server never sees it.
    if (TakeUserCancel("SendRequest"))
        return kErrCancelled;
    // Taken before the send, so the time spent sending counts towards the response time-out.
    lastSendTime_ = std::time(nullptr);
    const I32 rc = TLSendRequest(path, s, 0, sourceAddress, targetAddress, std::move(payload),
                                 options->isNoAuthRequest());
    if (rc == 0)
        return 0;
    // A send broken off by the user's cancel is the cancel, and it is used up here: it must not fall on the next
    // request of this connection.
    if (TakeUserCancel("SendRequest"))
        return kErrCancelled;
    return fail(rc == TLERR_NoCredential ? kConnErrNoCredential : kConnErrSendRequest);
}

// Consumes a pending stop: the exchange reads and clears the flag in one step, so one stop ends
// one operation even when several places ask. The request is then cancelled on the owning thread,
// and the last error becomes 6600.
bool CqdConnection::TakeUserCancel(const char* where) {
    if (!mbUserCancelled.exchange(false))
        return false;
    QdLogf(CqdCALog::eLevel1, "CqdConnection::%s() - user cancel: CancelRequest", where);
    (void)CancelRequest();
    QD_SET_LAST_ERR(kErrCancelled, nullptr, 0, nullptr);
    return true;
}

// Drops a pending stop without cancelling anything, and tells whether there was one.
bool CqdConnection::ClearUserCancel() {
    return mbUserCancelled.exchange(false);
}

I32 CqdConnection::ReadResponse(void* buffer, UI32 size, UI32* read) {
    if (!session_)
        return fail(kConnErrSessionInit);
    I32 count = 0;
    // The transport takes a signed length, so a larger buffer is read only up to INT32_MAX bytes.
    const I32 size32 = size > static_cast<UI32>(INT32_MAX) ? INT32_MAX : static_cast<I32>(size);
    const I32 rc = TLReadResponse(session_.get(), static_cast<UI8*>(buffer), size32, &count);
    if (rc >= 0) {
        if (read != nullptr)
            *read = static_cast<UI32>(count);
        return 0;
    }
    // The status has to be fetched before Disconnect destroys the session that holds it. After a
    // failed read the caller needs a new Connect.
    I32 status = kTLStatusOk;
    (void)TLGetStatus(session_.get(), &status, nullptr);
    I32 code = status == kTLStatusOk ? 0 : MapTLStatusToError(status);
    if (code == 0)
        code = kConnErrSendRequest;
    (void)fail(code);
    Disconnect();
    return code;
}

I32 CqdConnection::CancelRequest() {
    if (session_) {
        QdLogf(CqdCALog::eLevel1, "CqdConnection::CancelRequest(): TLCancelRequest");
        (void)TLCancelRequest(session_.get());
    }
    return 0;
}


// Asks the transport once. A return above 0 can be available data or an error code such as 571, so
// a caller must go by dataReady and the last error, not by the sign.
I32 CqdConnection::PollForResponse(bool& dataReady) {
    if (!session_)
        return fail(kConnErrSessionInit);
    const I32 available = TLWaitForResponse(session_.get());
    const std::time_t now = std::time(nullptr);
    const auto timedOut = [&] {
        char detail[kLogLineMax];
        std::snprintf(detail, sizeof(detail), "client timed out waiting for server - timeout value set as %ld seconds",
                      static_cast<long>(clientTimeout_));
        QD_SET_LAST_ERR(kErrClientTimeout, detail, 0, nullptr);
        return kErrClientTimeout;
    };
    // Tested before the poll's result is looked at, so data that arrives inside the margin is
    // given up too. With a time-out of 60 the wait ends 58 seconds after the last send; a time-out
    // of 2 or less ends at the first poll. 0 means no limit.
    if (clientTimeout_ != 0 && now - lastSendTime_ + kTimeoutMargin >= clientTimeout_)
        return timedOut();
    if (available < 0) {
        // The general send error stands unless the transport status maps to a code, and a read
        // time-out reported by the carrier overrides both. The wipe therefore happens only when
        // the final code is 583, and after the connection is down.
        I32 code = kConnErrSendRequest;
        I32 status = kTLStatusOk;
        HttpCommStatusBlock carrier;
        (void)TLGetStatus(session_.get(), &status, &carrier);
        if (status != kTLStatusOk && MapTLStatusToError(status) != 0)
            code = MapTLStatusToError(status);
        if (carrier.timedOut)
            code = kErrReadTimeout;
        QD_SET_LAST_ERR(code, nullptr, available, nullptr);
        Disconnect();
        if (code == kErrKillPill)
            WipeMessagingDatabase(true, true);
        return code;
    }
    if (available > 0) {
        dataReady = true;
        // Data restarts the clock, so the time-out limits the gap between arrivals and not the
        // length of the whole response.
        lastSendTime_ = now;
        return available;
    }
    if (clientTimeout_ != 0 && now - lastSendTime_ > clientTimeout_)
        return timedOut();
    return available;
}

// Polls until data is ready, a stop arrives or an error is recorded. The last error must be clear
// on entry: one left over from an earlier call ends the wait after the first poll.
I32 CqdConnection::WaitForResponse() {
    bool dataReady = false;
    lastPoll_ = 0;
    const auto cancelled = [this]() -> bool { return TakeUserCancel("WaitForResponse"); };
    while (!dataReady) {
        if (lastPoll_ == kErrCancelled) {
            QD_SET_LAST_ERR(kErrCancelled, nullptr, 0, nullptr);
            return kErrCancelled;
        }
        if (cancelled())
            return kErrCancelled;
        lastPoll_ = PollForResponse(dataReady);
        // Asked again after the poll, because a stop closes the request and can make the poll
        // fail; the caller then gets 6600 instead of that transport error.
        if (cancelled())
            return kErrCancelled;
        if (const I32 code = GetLastErr()->ErrorCode(); code != 0)
            return code;
    }
    return 0;
}

// Meant for a thread other than the owner. The flag is set before the lock is awaited, so the
// owner can see it even while it holds the lock itself. Closing the request breaks off the
// transport call in progress, and the owner turns the flag into 6600 through TakeUserCancel.
// Without a session only the flag is set, and the next Connect clears it.
void CqdConnection::StopOutstandingRequest() {
    QdLogf(CqdCALog::eLevel1, "CqdConnection::StopOutstandingRequest(): mbUserCancelled = true");
    mbUserCancelled = true;
    // The owning thread may be dropping the session and its channel at this moment.
    std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
    if (TLSession* s = session_.get())
        (void)TLCloseRequest(s);
}

// Undoes Connect from any stage it reached and can be called repeatedly, since each part is
// released only if it is there. The session goes before its channel, and the adapter ends after
// the channel is released. The lock is dropped in between, so the id pool's mutex is not taken
// while lifetimeMutex_ is held. The parameters stay, so Connect can follow.
void CqdConnection::Disconnect() {
    connected_ = false;
    {
        std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
        if (session_) {
            (void)TLEndSession(session_.get());
            (void)TLDestroySession(&session_);
        }
    }
    ReleaseConnectionId();
    {
        std::lock_guard<std::mutex> lifetime(lifetimeMutex_);
        if (channel_)
            (void)CMARelease(&channel_);
    }
    if (providerCreated_) {
        provider_.reset();
        (void)CryptCleanup(0);
        providerCreated_ = false;
    }
    if (channelAdapterStarted_) {
        (void)CMATerm();
        channelAdapterStarted_ = false;
    }
    if (const TCHAR* name = params_ ? GetConnectionName() : nullptr)
        QdLogf(CqdCALog::eLevel1, "Disconnected %s connection", name);
    else
        QdLogf(CqdCALog::eLevel1, "Disconnected client connection");
}

}  // namespace qd

