// The loopback messaging server: HTTP on 127.0.0.1, TM packets with its own RSA key, and remote calls decoded with
// the server's own codec. Each decoded call goes to the test's handler and is kept in a log.
//
// The server queue: a poll (command 134) first hands over the result sets it carries (each ends with its
// request-id parameter; "QDCA^PROC" marks a request still running), then is answered with the requests waiting
// for the device: those delivered before whose results have not come, then new ones, as many as fit into the
// one-byte parameter count of an answer. With nothing to deliver the poll is held until a request is queued or
// the hold ends (pollHold, kDefaultPollHold: shorter than the client's 300-second HTTP no-progress limit), and
// the hold then ends with an answer that carries no request.
//
// "SaveD2sData" calls on the internal object keep device-to-server fragments by GUID and sequence number (a
// fragment sent again replaces itself); fragmentContent joins them.
//
// Scripted faults apply to the next remote calls, one fault per call, in the order scripted.
//
// Session continuation (setContinuation, on by default when KOLVAET_MSGSERVER_CONTINUATION is "1"): every answer of
// type 3 hands the device a cookie and a next request key, so that its next request on that connection continues
// the session (the cookie echoed, the key given, the sequence number plus 2, no device keys or credentials); a
// continuing request that breaks one of these rules is recorded as a failure, and one with an unknown cookie is
// refused.
//
// Devices: each call carries the device id of its session (RmiRequest::deviceId). A server request may be queued for
// one device (queueServerRequestFor); a poll is answered only with requests for its device or for any. An
// authenticator can refuse a fresh request with the TM answer it chooses (TmRefusal).
//
// Keys: a fresh request whose key block does not open with this server's key was sealed for another server's key
// (a device that pinned another server): it is answered "old public key" (type 22), so that the device fetches this
// server's key, and the event log names the device and this key's fingerprint.
//
// Repeated requests (setRepeatFilter, off by default): a call that carries a request id (a queued request of the
// device) is answered once per device and id. The device sends a request again when it was killed after the answer
// came and before it deleted its stored row, or when the answer was lost on the way; the repeat gets the kept answer
// and never reaches the handler. A repeat whose object, method or parameters differ (a device whose store was made
// anew numbers its requests from 1 again) is a new request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/httpserver/HttpTestServer.h"
#include "support/msgserver/RmiWireCodec.h"
#include "support/msgserver/TmWireCodec.h"

namespace testsupport {

// One server request for the device.
struct ServerRequest {
    std::string objectName;
    std::string methodName;
    std::vector<RmiParam> params;
};

// What the server knows of a fresh request when it decides whether to take it.
struct FreshRequest {
    std::string deviceId;
    std::string userName;
    std::string activationCode;  // the "valcode" of the target, when the device asks to be validated
    std::string authData;        // the credential as sent (a password or activation code with its NUL removed)
    bool authEncrypted = false;
    bool noAuth = false;  // the request asked to pass without its credential ("noauth=true": registration calls)
};

// How a fresh request is refused: the TM answer's type and, for an error packet (type 18), its error code.
struct TmRefusal {
    int tmType = 5;
    uint32_t errorCode = 0;
};
// An unknown user or a wrong password: the device reports 563 (not authenticated).
inline constexpr TmRefusal kRefuseCredentials{20, 0};
// A wrong activation code: an error packet with code 40, which the device reports as 580 (invalid or expired user
// name or activation code).
inline constexpr TmRefusal kRefuseActivationCode{18, 40};

// The settings exchange and the security files, as the server pushes them to the device.
struct PropChangeRow {
    int32_t id = 0;
    std::string folder;
    std::string value;
    int32_t displayMode = 0;
};
// "PropChange" on "SettingsExchange": "ModTime" (a type-14 parameter, rmiDateTime) and "ChangeSet" with the
// columns PropId, Subfolder, NewValue and DisplayMode.
ServerRequest propChangeRequest(RmiParam modTime, const std::vector<PropChangeRow>& rows);
ServerRequest settingsCompleteRequest();
// "PutSecFile" on "ZYR": the file in chunks of at most `chunk` bytes, each with "FileType", "FileOffset",
// "FileSize" (the whole file) and "FileData".
std::vector<ServerRequest> putSecFileRequests(const std::string& fileType, const std::vector<uint8_t>& data,
                                              size_t chunk);

// A fault for one remote call.
struct MsgFault {
    // DropRequest breaks the connection before anything of the call is taken in (its results are lost).
    enum Kind { CloseAtByte, TmStatus, WrongKey, SlowAnswer, DropRequest };
    Kind kind = CloseAtByte;
    size_t byte = 0;          // CloseAtByte: answer bytes sent before the connection breaks
    int tmType = 5;           // TmStatus: the answer's TM type (5, 18, 22)
    uint32_t errorCode = 0;   // TmStatus with 18: the error packet's code
    int delayMs = 0;          // SlowAnswer: pause before the answer
};

class MsgServer {
  public:
    static constexpr std::chrono::milliseconds kDefaultPollHold{240000};
    static constexpr size_t kMaxAnswerParams = 255;
    using Handler = std::function<RmiResponse(const RmiRequest&)>;
    // `key` signs the key exchange and must outlive the server (the process-wide test key when null).
    // `port` 0 takes any free port; a port that cannot be had throws std::runtime_error.
    explicit MsgServer(Handler handler, const TmServerKey* key = nullptr, uint16_t port = 0);
    ~MsgServer();
    // Stops serving and joins the handler threads; what they call may still use the server until then. Idempotent.
    void stop();
    MsgServer(const MsgServer&) = delete;
    MsgServer& operator=(const MsgServer&) = delete;

    uint16_t port() const { return http_.port(); }
    // The calls decoded so far, and the reasons of requests that could not be decoded.
    std::vector<RmiRequest> calls() const;
    // The calls of one method, in order, and the first of them (none yet: empty).
    std::vector<RmiRequest> callsOf(const std::string& method) const;
    std::optional<RmiRequest> firstCallOf(const std::string& method) const;
    std::vector<std::string> failures() const;
    // The plain-text answer to "tm://getversion" queries, and how many came.
    void setVersionText(const std::string& text);
    int versionQueries() const;
    // The transport paths of the remote calls, in order (the part after the URL prefix).
    std::vector<std::string> callPaths() const;

    // A key pair made once per process (key generation is slow).
    static const TmServerKey& defaultKey();

    // The server queue. Request ids grow from 1, or from the first id set before the first request is queued: a
    // server that a device met before must not hand out an id again, since the device answers a request whose id
    // it still holds results for with those results, without running it.
    void setFirstRequestId(int64_t first);
    // Told of the next id after each id is taken (on the queuing thread, without the server's lock).
    void setRequestIdObserver(std::function<void(int64_t next)> observer);
    int64_t queueServerRequest(ServerRequest request);
    // The same for one device only (its device id as its requests carry it; empty: any device).
    int64_t queueServerRequestFor(ServerRequest request, std::string deviceId);
    void setPollHold(std::chrono::milliseconds hold);
    // At most this many requests in one answer (they are limited by the parameter count besides).
    void setMaxRequestsPerAnswer(size_t count);
    // The result set received for each id (the last one when it came more than once).
    std::map<int64_t, std::vector<RmiParam>> serverResults() const;
    // How often results came for the id, and how often it was marked in progress.
    int resultArrivals(int64_t id) const;
    int inProgressMarks(int64_t id) const;
    // The ids of each answer to a poll, in order (empty for a hold that ended without a request).
    std::vector<std::vector<int64_t>> deliveries() const;
    // Waits until results for `count` distinct ids have come; false after `limit`.
    bool waitForResults(size_t count, std::chrono::milliseconds limit) const;
    // Waits until `count` calls have been decoded; false after `limit`.
    bool waitForCalls(size_t count, std::chrono::milliseconds limit) const;

    // The joined fragments of the stream with this GUID, and the sequence numbers received (with repeats).
    std::vector<uint8_t> fragmentContent(const std::string& guid) const;
    std::vector<uint32_t> fragmentSequence(const std::string& guid) const;

    // Data the device fetches by cookie ("GetStreamData" windows of the internal object) until it releases them
    // ("RemoveStreamData"); the new cookie. Calls naming other cookies go to the test's handler.
    uint32_t holdCookieData(std::vector<uint8_t> data);
    std::vector<uint32_t> releasedCookies() const;

    void scriptFault(MsgFault fault);

    // Session continuation; see above.
    void setContinuation(bool on);
    bool continuation() const;
    // Requests that continued a session.
    int continuedRequests() const;
    // Decides on each fresh request (not the key exchange, not a continuation): a refusal answers it so. Runs on the
    // server's threads, without the server's lock.
    using Authenticator = std::function<std::optional<TmRefusal>(const FreshRequest&)>;
    void setAuthenticator(Authenticator authenticator);
    // Told, one line each, of every key exchange (the device and the fingerprint of the key it got), of every request
    // refused for its key and of every repeat dropped; `refusal` marks the refusals. Runs on the server's threads,
    // without the server's lock.
    using EventLog = std::function<void(bool refusal, const std::string& line)>;
    void setEventLog(EventLog log);
    // Repeated requests; see above.
    void setRepeatFilter(bool on);
    // Repeats that got the kept answer instead of the handler.
    int repeatsDropped() const;
    // Forgets the answers kept for the device: it registers anew, and a store made anew numbers its requests from 1.
    void forgetRequestsOf(const std::string& deviceId);
    // The fingerprint of a key as both sides print it: the first 8 bytes of the SHA-256 of its key text, in hex.
    static std::string keyFingerprint(const TmServerKey& key);
    // Told of each result set as it arrives, with the request it answers. Runs on the server's threads, without the
    // server's lock.
    void setResultListener(
        std::function<void(int64_t id, const ServerRequest& request, const std::vector<RmiParam>& results)> listener);
    // A second key pair that WrongKey answers the key exchange with.
    static const TmServerKey& otherKey();

  private:
    HttpReply answer(const HttpRequest& request);
    // Answers a poll; called without mutex_ held.
    RmiResponse answerPoll(const RmiRequest& poll);
    // Called with mutex_ held; the results that came, for the listener.
    void takeResults(const RmiRequest& poll, std::vector<std::pair<int64_t, std::vector<RmiParam>>>& arrived);
    bool takeFragment(const RmiRequest& call);
    std::optional<RmiResponse> answerCookieCall(const RmiRequest& call);
    bool sleepUnlessStopping(int ms);
    // The handler's answer, or the kept answer of a repeat; called without mutex_ held.
    RmiResponse answerOnce(const RmiRequest& call);
    void logEvent(bool refusal, const std::string& line);

    Handler handler_;
    const TmServerKey* key_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<RmiRequest> calls_;
    std::vector<std::string> failures_;
    std::vector<std::string> callPaths_;
    std::string versionText_ = "ServerVersionString=2.1.0.0\nQDProtocolVersion=12\n";
    int versionQueries_ = 0;

    mutable std::condition_variable changed_;  // a request was queued, results or a call came, or the server stops
    bool stopping_ = false;
    int64_t nextRequestId_ = 1;
    std::function<void(int64_t next)> requestIdObserver_;
    std::deque<int64_t> pending_;                  // queued, never delivered
    std::map<int64_t, ServerRequest> requests_;    // every request by id
    std::map<int64_t, std::string> requestDevices_;  // the device a request is for, when it is for one
    std::set<int64_t> outstanding_;                // delivered, no results yet
    std::map<int64_t, std::vector<RmiParam>> results_;
    std::map<int64_t, int> resultArrivals_;
    std::map<int64_t, int> inProgressMarks_;
    std::vector<std::vector<int64_t>> deliveries_;
    std::chrono::milliseconds pollHold_ = kDefaultPollHold;
    size_t maxRequestsPerAnswer_ = 1000;
    std::map<std::string, std::map<uint32_t, std::vector<uint8_t>>> fragments_;
    std::map<std::string, std::vector<uint32_t>> fragmentSequence_;
    std::deque<MsgFault> faults_;
    uint32_t nextCookie_ = 0x1000;
    std::map<uint32_t, std::vector<uint8_t>> cookieData_;
    std::vector<uint32_t> releasedCookies_;
    bool wrongKeyNext_ = false;

    struct Continuation {
        Bytes nextKey;
        uint32_t sequence = 0;  // of the answer that handed out the cookie
        std::string deviceId;
    };
    bool continuation_ = false;
    std::map<Bytes, Continuation> continuations_;  // by cookie
    int continuedRequests_ = 0;
    Authenticator authenticator_;
    EventLog eventLog_;

    // Answers kept for repeats, by device and then request id; nullopt while the handler runs.
    struct KeptAnswer {
        std::string signature;  // object, method and parameters but the request id and the retry counter
        std::optional<RmiResponse> answer;
    };
    static constexpr size_t kKeptAnswersPerDevice = 512;
    static constexpr size_t kKeptDevices = 4096;
    bool repeatFilter_ = false;
    std::map<std::string, std::map<int64_t, KeptAnswer>> kept_;
    int repeatsDropped_ = 0;
    std::function<void(int64_t, const ServerRequest&, const std::vector<RmiParam>&)> resultListener_;

    HttpTestServer http_;  // last: it is stopped before the rest goes
};

}  // namespace testsupport
