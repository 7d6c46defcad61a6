/*
 * Answers a device's TM messages over a loopback HTTP server and records what arrives for a test
 * to read. answer() opens each message, checks the continued session or the credentials, and
 * serves key exchanges and version queries itself; an RMI call goes on to the cookie data, the
 * poll, the fragment store or, through answerOnce, the test's handler. Server requests move from
 * pending_ to outstanding_ when a poll's answer carries them, and leave when their result comes.
 * mutex_ guards this state and is released before a callback runs; changed_ wakes the threads that
 * wait for it to change.
 */
#include "support/msgserver/MsgServer.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace testsupport {
namespace {

// TM packet types the server answers.
constexpr int kTypeKeyRequest = 1;
constexpr int kTypeKeyResponse = 2;
constexpr int kTypeRequest = 3;
constexpr int kStatusServerError = 500;
constexpr const char* kVersionPath = "getversion";  // the query's path, whatever the transport puts before it
constexpr const char* kInternalObject = "QDInternalQD";
constexpr const char* kEcho = "Echo";
constexpr const char* kSaveD2sData = "SaveD2sData";
// A parameter of this name in a result set says that the request is still running, so the set is a
// mark and not a result.
constexpr const char* kInProgressName = "QDCA^PROC";
constexpr uint16_t kCommandPoll = 134;
constexpr uint16_t kResponseServerRequests = 134;
// These three pass types give a flat parameter list its structure: in a poll's answer each request
// is its object name, its method name, its own parameters and last its id.
constexpr uint8_t kPassObjectName = 3;
constexpr uint8_t kPassMethodName = 4;
constexpr uint8_t kPassRequestId = 5;
constexpr uint8_t kTypeLong = 7;
// How long a poll holds back a request the device has marked as running before sending it again.
constexpr auto kProcRedeliveryPause = std::chrono::milliseconds(100);
constexpr int kTypeOldPublicKey = 22;
constexpr const char* kDeviceIdHeader = "X-ZYR-APPCID";  // every request of the device carries its id
constexpr const char* kRetryCounterName = "MIF^MRC";     // added to a queued request from its second sending on
// Eight bytes of the digest make the 16 hex digits shown in the log.
constexpr size_t kFingerprintBytes = 8;
constexpr size_t kCookieBytes = 16;
constexpr size_t kNextKeyBytes = 20;
constexpr size_t kMaxContinuations = 4096;
constexpr const char* kContinuationVariable = "KOLVAET_MSGSERVER_CONTINUATION";

// The value of `key` in the query of a TM target ("tm://qd/rmi?a=1&devid=D"), or "".
std::string queryValue(const std::string& target, const std::string& key) {
    const size_t question = target.find('?');
    if (question == std::string::npos)
        return {};
    size_t pos = question + 1;
    while (pos <= target.size()) {
        size_t end = target.find('&', pos);
        if (end == std::string::npos)
            end = target.size();
        const std::string pair = target.substr(pos, end - pos);
        const size_t equals = pair.find('=');
        // A pair without "=" is compared whole, since substr up to npos takes all of it; its value
        // is then empty, the same as for a missing key.
        if (pair.substr(0, equals) == key)
            return equals == std::string::npos ? std::string() : pair.substr(equals + 1);
        pos = end + 1;
    }
    return {};
}

Bytes randomBytes(size_t n) {
    Bytes out(n);
    // RAND_bytes reports success with 1 alone; on anything else the zeroed buffer must not go out
    // as a key or cookie.
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
        throw std::runtime_error("no random bytes");
    return out;
}

// Sets the starting value of a new server; only the text "1" turns continuing on, and
// setContinuation can change it later.
bool continuationByDefault() {
    const char* value = std::getenv(kContinuationVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

const RmiParam* findParam(const RmiRequest& call, const std::string& name) {
    for (const RmiParam& p : call.params)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Sets no HTTP status: a TM refusal travels inside the body, as its type and error code.
HttpReply binaryReply(const Bytes& wire) {
    HttpReply reply;
    reply.body.assign(wire.begin(), wire.end());
    reply.add("Content-Type", "application/octet-stream");
    return reply;
}

// The high half of each byte comes first, so 0xAF gives "af".
std::string hex(const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// The id is recognised by its pass type, whatever its name.
const RmiParam* requestIdOf(const RmiRequest& call) {
    for (const RmiParam& p : call.params)
        if (p.passType == kPassRequestId)
            return &p;
    return nullptr;
}

// What makes a queued request the same request when it comes again: all but its id and its retry counter.
std::string signatureOf(const RmiRequest& call) {
    // Texts and byte values are preceded by their length, as in "2:ab", so that content which
    // looks like a separator does not pass for the next field.
    std::string s = call.objectName + '\n' + call.methodName + '\n' + std::to_string(call.command);
    for (const RmiParam& p : call.params) {
        // The id is already the key under which the answer is kept. The retry counter appears from
        // the second sending on, so with it in the signature a repeat would look like a new
        // request.
        if (p.passType == kPassRequestId || p.name == kRetryCounterName)
            continue;
        s += '\n' + p.name + ' ' + std::to_string(p.dataType) + ' ' + std::to_string(p.passType) + ' ' +
             std::to_string(p.integer) + ' ' + std::to_string(p.text.size()) + ':' + p.text + ' ' +
             std::to_string(p.bytes.size()) + ':' + std::string(p.bytes.begin(), p.bytes.end());
        for (const auto& record : p.records)
            for (const RmiCell& cell : record)
                s += ' ' + std::to_string(cell.null) + std::to_string(cell.integer) + ':' + cell.text;
    }
    return s;
}

bool isVersionQuery(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    const std::string tail = kVersionPath;
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Made on first use and then shared by the servers of this process that are given no key, so key
// generation is paid for once.
const TmServerKey& MsgServer::defaultKey() {
    static TmServerKey key(1024);
    return key;
}

// A key passed in is kept as a pointer and must outlive the server. The lambda given to http_
// holds `this`, so requests reach answer() on the HTTP server's threads.
MsgServer::MsgServer(Handler handler, const TmServerKey* key, uint16_t port)
    : handler_(std::move(handler)),
      key_(key != nullptr ? key : &defaultKey()),
      continuation_(continuationByDefault()),
      http_([this](const HttpRequest& r) { return answer(r); }, nullptr, port) {}

// Turning it off also forgets the cookies handed out, so a device that still comes with one is
// refused as unknown.
void MsgServer::setContinuation(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    continuation_ = on;
    if (!on)
        continuations_.clear();
}

bool MsgServer::continuation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return continuation_;
}

int MsgServer::continuedRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return continuedRequests_;
}

// Asked for fresh requests only: key requests and continued sessions pass without it.
void MsgServer::setAuthenticator(Authenticator authenticator) {
    std::lock_guard<std::mutex> lock(mutex_);
    authenticator_ = std::move(authenticator);
}

void MsgServer::setEventLog(EventLog log) {
    std::lock_guard<std::mutex> lock(mutex_);
    eventLog_ = std::move(log);
}

// Must be called without mutex_ held, since it takes the mutex itself. The log is copied and
// called after the release, so a log that asks the server something does not deadlock.
void MsgServer::logEvent(bool refusal, const std::string& line) {
    EventLog log;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log = eventLog_;
    }
    if (log)
        log(refusal, line);
}

// Turning it off drops the kept answers, so after turning it on again an earlier request counts as
// new.
void MsgServer::setRepeatFilter(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    repeatFilter_ = on;
    if (!on)
        kept_.clear();
}

// From here on an id this device has used before is run again. A first sending that is still
// running finds its entry gone in answerOnce and stores nothing, unless a repeat has made a new
// one.
void MsgServer::forgetRequestsOf(const std::string& deviceId) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.erase(deviceId);
    }
    changed_.notify_all();  // a repeat that waits for a running request runs it now
}

int MsgServer::repeatsDropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return repeatsDropped_;
}

// Hashes the key's text form from tmKeyText, not the DER bytes themselves.
std::string MsgServer::keyFingerprint(const TmServerKey& key) {
    const std::string text = tmKeyText(key.publicDer());
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    return hex(digest, kFingerprintBytes);
}

// Runs the handler once for a queued request, however often the device sends it. An entry in kept_
// without an answer means "running", one with an answer is replayed to repeats. The handler runs
// without the mutex, so other requests go on meanwhile.
RmiResponse MsgServer::answerOnce(const RmiRequest& call) {
    const RmiParam* idParam = requestIdOf(call);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without an id and a device a repeat cannot be told from a new call, so such a call goes
        // straight to the handler.
        if (!repeatFilter_ || idParam == nullptr || call.deviceId.empty())
            idParam = nullptr;
    }
    if (idParam == nullptr)
        return handler_(call);
    const int64_t id = idParam->integer;
    const std::string signature = signatureOf(call);
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Looked up anew at each use, because waiting releases the mutex and the entry may be
        // erased or replaced meanwhile. The same id with another signature is a different request,
        // not a repeat.
        const auto keptOf = [&]() -> KeptAnswer* {
            auto device = kept_.find(call.deviceId);
            if (device == kept_.end())
                return nullptr;
            auto found = device->second.find(id);
            return found == device->second.end() || found->second.signature != signature ? nullptr : &found->second;
        };
        if (keptOf() != nullptr) {
            // A repeat of a request still running waits for its answer (the first sending's client gave up).
            changed_.wait(lock, [&] {
                const KeptAnswer* k = keptOf();
                return stopping_ || k == nullptr || k->answer.has_value();
            });
            // If the entry vanished during the wait, because the first run threw or the device was
            // forgotten, control falls through and this sending runs the request itself.
            if (const KeptAnswer* k = keptOf(); k != nullptr && k->answer) {
                ++repeatsDropped_;
                // Copied before the unlock: the entry may go once the mutex is free, and logEvent
                // needs the mutex.
                const RmiResponse answer = *k->answer;
                lock.unlock();
                logEvent(false, "request " + std::to_string(id) + " (" + call.objectName + "." + call.methodName +
                                    ") of device " + call.deviceId + " came again: answered as before, not run again");
                return answer;
            }
            if (stopping_)
                return {};
        }
        // Makes room for a device not yet known by dropping whichever stands first in kept_, which
        // need not be the one idle longest. A known device needs no room.
        if (kept_.size() >= kKeptDevices && kept_.count(call.deviceId) == 0)
            kept_.erase(kept_.begin());
        auto& device = kept_[call.deviceId];
        // Entered before the handler runs, so that a repeat arriving meanwhile finds it and waits.
        // It replaces an entry of the same id with other content.
        device[id] = KeptAnswer{signature, std::nullopt};
        while (device.size() > kKeptAnswersPerDevice)
            device.erase(device.begin());  // the oldest ids: a device sends its stored requests in order
    }
    // Stores the answer, or removes the entry when there is none. It searches again because the
    // entry may have been forgotten, pushed out or replaced while the handler ran; then nothing is
    // stored. The waiting repeats are woken in either case, to take the answer or to run the
    // request.
    const auto settle = [&](const std::optional<RmiResponse>& answer) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto device = kept_.find(call.deviceId);
            if (device != kept_.end()) {
                auto found = device->second.find(id);
                if (found != device->second.end() && found->second.signature == signature) {
                    if (answer)
                        found->second.answer = answer;
                    else
                        device->second.erase(found);  // not answered: a repeat runs it
                }
            }
        }
        changed_.notify_all();
    };
    try {
        RmiResponse answer = handler_(call);
        settle(answer);
        return answer;
    } catch (...) {
        // Without this the entry would stay "running" and a repeat would wait until the server
        // stops.
        settle(std::nullopt);
        throw;
    }
}

// The listener is called from answerPoll before that poll is answered, so a request it queues can
// go out in the same answer.
void MsgServer::setResultListener(
    std::function<void(int64_t, const ServerRequest&, const std::vector<RmiParam>&)> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    resultListener_ = std::move(listener);
}

// The handler threads use the members, so they are joined before any member is destroyed.
MsgServer::~MsgServer() { stop(); }

// The order matters: the flag is set under the mutex, so a waiter cannot miss it between its check
// and its sleep, then the waiters are woken, then the threads are joined. Joining with mutex_ held
// would block threads that still need it.
void MsgServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    http_.stop();  // joins the handler threads, which a held poll or a slow answer no longer keeps
}

// A well-formed key that differs from the default one, offered when a WrongKey fault is scripted.
const TmServerKey& MsgServer::otherKey() {
    static TmServerKey key(1024);
    return key;
}

// True when the whole time has passed, false when stop() cut it short; wait_for returns the
// predicate's value at its end.
bool MsgServer::sleepUnlessStopping(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// With no device id the request goes to whichever device polls first.
int64_t MsgServer::queueServerRequest(ServerRequest request) {
    return queueServerRequestFor(std::move(request), {});
}

// Raised to at least 1. It belongs before the first queued request: a lower value later gives out
// used ids again and overwrites their entries in requests_.
void MsgServer::setFirstRequestId(int64_t first) {
    std::lock_guard<std::mutex> lock(mutex_);
    nextRequestId_ = std::max<int64_t>(first, 1);
}

void MsgServer::setRequestIdObserver(std::function<void(int64_t next)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    requestIdObserver_ = std::move(observer);
}

// Id, request, device and queue entry are written under one lock, so a poll cannot see a
// half-queued request. The notification wakes a poll that is being held.
int64_t MsgServer::queueServerRequestFor(ServerRequest request, std::string deviceId) {
    int64_t id = 0;
    std::function<void(int64_t)> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = nextRequestId_++;
        requests_[id] = std::move(request);
        if (!deviceId.empty())
            requestDevices_[id] = std::move(deviceId);
        pending_.push_back(id);
        observer = requestIdObserver_;
    }
    // Called without the mutex and given the next free id: after request 7 it gets 8, the value
    // setFirstRequestId needs to go on from there.
    if (observer)
        observer(id + 1);
    changed_.notify_all();
    return id;
}

// With zero a poll that has nothing to carry is answered at once. The value is read when a poll
// starts its hold, so one already held keeps its end.
void MsgServer::setPollHold(std::chrono::milliseconds hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    pollHold_ = hold;
}

// Zero is raised to 1, because with zero the delivery loop would stop before its first request.
void MsgServer::setMaxRequestsPerAnswer(size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxRequestsPerAnswer_ = std::max<size_t>(1, count);
}

std::map<int64_t, std::vector<RmiParam>> MsgServer::serverResults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

// Counts repeated results as well, while serverResults keeps just the latest one of each id.
int MsgServer::resultArrivals(int64_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = resultArrivals_.find(id);
    return it == resultArrivals_.end() ? 0 : it->second;
}

int MsgServer::inProgressMarks(int64_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = inProgressMarks_.find(id);
    return it == inProgressMarks_.end() ? 0 : it->second;
}

// One entry for each answered poll, empty where the poll carried no request.
std::vector<std::vector<int64_t>> MsgServer::deliveries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deliveries_;
}

// Counts distinct request ids, so a result that arrives twice does not help to reach `count`.
// False when the limit passes first.
bool MsgServer::waitForResults(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return results_.size() >= count; });
}

// A call is recorded before it is handled, so true means that the calls have arrived, not that
// they are answered.
bool MsgServer::waitForCalls(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
}

// A fragment sent again under the same number replaced the earlier one, so it is joined once. An
// unknown GUID gives an empty result.
std::vector<uint8_t> MsgServer::fragmentContent(const std::string& guid) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> joined;
    auto it = fragments_.find(guid);
    if (it != fragments_.end())
        for (const auto& [sequence, bytes] : it->second)
            joined.insert(joined.end(), bytes.begin(), bytes.end());
    return joined;
}

// The numbers in order of arrival, repeats included, which the joined content does not show.
std::vector<uint32_t> MsgServer::fragmentSequence(const std::string& guid) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = fragmentSequence_.find(guid);
    return it == fragmentSequence_.end() ? std::vector<uint32_t>{} : it->second;
}

// These cookies name data the device fetches with GetStreamData until RemoveStreamData drops it;
// they are unrelated to the TM session cookies in continuations_.
uint32_t MsgServer::holdCookieData(std::vector<uint8_t> data) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint32_t cookie = nextCookie_++;
    cookieData_[cookie] = std::move(data);
    return cookie;
}

std::vector<uint32_t> MsgServer::releasedCookies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return releasedCookies_;
}

// Called with mutex_ held: the internal object's cookie calls; nullopt for any other call.
std::optional<RmiResponse> MsgServer::answerCookieCall(const RmiRequest& call) {
    if (call.methodName != "GetStreamData" && call.methodName != "RemoveStreamData")
        return std::nullopt;
    const RmiParam* cookieText = findParam(call, "Cookie");
    uint32_t cookie = 0;
    // std::stoul throws on text that is no number; such text, like a missing cookie, counts as 0.
    try {
        cookie = cookieText != nullptr ? static_cast<uint32_t>(std::stoul(cookieText->text)) : 0;
    } catch (const std::exception&) {
        cookie = 0;
    }
    auto data = cookieData_.find(cookie);
    if (data == cookieData_.end())
        return std::nullopt;  // not a cookie of this server's: the test's handler answers
    // The data goes but the number stays in releasedCookies_. A second removal no longer finds the
    // cookie and reaches the test's handler.
    if (call.methodName == "RemoveStreamData") {
        releasedCookies_.push_back(cookie);
        cookieData_.erase(data);
        return RmiResponse{};
    }
    const RmiParam* start = findParam(call, "StartIdx");
    const RmiParam* count = findParam(call, "ByteCount");
    const auto& bytes = data->second;
    // Start and count are cut to what is held: of 10 bytes, StartIdx 8 and ByteCount 5 give the
    // last 2. A start past the end or a missing count gives an empty block, and negative values
    // count as 0.
    const size_t from = std::min<size_t>(start != nullptr ? static_cast<size_t>(std::max<int64_t>(0, start->integer)) : 0,
                                         bytes.size());
    const size_t n = std::min<size_t>(count != nullptr ? static_cast<size_t>(std::max<int64_t>(0, count->integer)) : 0,
                                      bytes.size() - from);
    RmiResponse r;
    r.params.push_back(rmiBinary("ReturnData", std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + n)));
    return r;
}

// A wrong key needs its own flag because a key exchange ends before faults_ is looked at. The
// queued faults are used up in order, one for each decoded RMI call, polls included.
void MsgServer::scriptFault(MsgFault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fault.kind == MsgFault::WrongKey)
        wrongKeyNext_ = true;  // applies to the next key exchange
    else
        faults_.push_back(fault);
}

// Called with mutex_ held.
void MsgServer::takeResults(const RmiRequest& poll, std::vector<std::pair<int64_t, std::vector<RmiParam>>>& arrived) {
    // A poll is a flat list in which an id closes the set before it. The list a, b, id 5,
    // QDCA^PROC, id 6 stores a, b and the id as the result of 5, and counts a mark for 6.
    if (poll.paramCount != poll.params.size())
        failures_.push_back("poll: header counts " + std::to_string(poll.paramCount) + " parameters, body holds " +
                            std::to_string(poll.params.size()));
    std::vector<RmiParam> set;
    bool inProgress = false;
    for (const RmiParam& p : poll.params) {
        set.push_back(p);
        inProgress = inProgress || p.name == kInProgressName;
        if (p.passType != kPassRequestId)
            continue;
        const int64_t id = p.integer;
        // A mark leaves the request in outstanding_, so it is delivered again until a real result
        // takes it out.
        if (inProgress) {
            ++inProgressMarks_[id];
        } else {
            results_[id] = set;
            ++resultArrivals_[id];
            outstanding_.erase(id);
            arrived.emplace_back(id, set);
        }
        set.clear();
        inProgress = false;
    }
    if (!set.empty())
        failures_.push_back("poll: a result set without its request id");
}

// Takes the results the poll brings, tells the listener, then collects requests for this device,
// holding the poll while there are none. Results come first so that a request just answered is not
// delivered again.
RmiResponse MsgServer::answerPoll(const RmiRequest& poll) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<std::pair<int64_t, std::vector<RmiParam>>> arrived;
    takeResults(poll, arrived);
    changed_.notify_all();
    if (resultListener_ && !arrived.empty()) {
        const auto listener = resultListener_;
        std::vector<ServerRequest> answered;
        // Copied while the mutex is held, because requests_ may change once it is released for the
        // listener.
        for (const auto& [id, set] : arrived)
            answered.push_back(requests_[id]);
        lock.unlock();
        for (size_t i = 0; i < arrived.size(); ++i)
            listener(arrived[i].first, answered[i], arrived[i].second);
        lock.lock();
    }
    // A request for another device stays for that device's poll.
    const auto forThisDevice = [&](int64_t id) {
        const auto device = requestDevices_.find(id);
        return device == requestDevices_.end() || device->second == poll.deviceId;
    };
    // Any mark received so far counts, not only those of this poll, as long as the request has no
    // result.
    std::set<int64_t> markedNow;
    for (const auto& [id, marks] : inProgressMarks_)
        if (outstanding_.count(id) != 0)
            markedNow.insert(id);
    // Both times start after the listener has returned, so a slow listener does not shorten the
    // hold.
    const auto holdEnd = std::chrono::steady_clock::now() + pollHold_;
    const auto procEnd = std::chrono::steady_clock::now() + kProcRedeliveryPause;
    RmiResponse answer;
    answer.type = kResponseServerRequests;
    std::vector<int64_t> delivered;
    for (;;) {
        // Redeliveries first (a request still running waits a little), then new requests.
        const bool procDue = std::chrono::steady_clock::now() >= procEnd;
        // Built anew on each pass, because the wait below releases the mutex and both queues may
        // have changed.
        std::vector<int64_t> candidates;
        for (int64_t id : outstanding_)
            if ((markedNow.count(id) == 0 || procDue) && forThisDevice(id))
                candidates.push_back(id);
        for (int64_t id : pending_)
            if (forThisDevice(id))
                candidates.push_back(id);
        for (int64_t id : candidates) {
            const ServerRequest& request = requests_[id];
            // The 3 are the object name, the method name and the id, so a request with 2
            // parameters takes 5 places. Stopping at the first that does not fit, instead of
            // trying later ones, keeps the requests in order.
            const size_t size = request.params.size() + 3;
            if (answer.params.size() + size > kMaxAnswerParams || delivered.size() >= maxRequestsPerAnswer_)
                break;
            answer.params.push_back(rmiText("", request.objectName, kPassObjectName));
            answer.params.push_back(rmiText("", request.methodName, kPassMethodName));
            answer.params.insert(answer.params.end(), request.params.begin(), request.params.end());
            RmiParam idParam = rmiInt32("", static_cast<int32_t>(id), kPassRequestId);
            idParam.dataType = kTypeLong;
            answer.params.push_back(idParam);
            delivered.push_back(id);
        }
        // An empty answer is a valid end too, when the hold is over or the server stops.
        if (!delivered.empty() || stopping_ || std::chrono::steady_clock::now() >= holdEnd)
            break;
        // With marked requests the wait ends no later than the redelivery pause, so that they are
        // looked at again then. A new request or stop() ends it earlier through changed_.
        changed_.wait_until(lock, markedNow.empty() ? holdEnd : std::min(holdEnd, procEnd));
    }
    // Delivered is not done: the request stays in outstanding_ and goes out again with a later
    // poll if no result comes. For a redelivery both steps change nothing.
    for (int64_t id : delivered) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), id), pending_.end());
        outstanding_.insert(id);
    }
    deliveries_.push_back(delivered);
    return answer;
}

// Called with mutex_ held. True when the call was a fragment.
bool MsgServer::takeFragment(const RmiRequest& call) {
    if (call.methodName != kSaveD2sData)
        return false;
    const RmiParam* data = findParam(call, "Data");
    const RmiParam* sequence = findParam(call, "SeqNum");
    const RmiParam* guid = findParam(call, "GUID");
    // Still reported as a fragment, so the call does not reach the test's handler; the test sees
    // the mistake in failures().
    if (data == nullptr || sequence == nullptr || guid == nullptr) {
        failures_.push_back("SaveD2sData without Data, SeqNum or GUID");
        return true;
    }
    const auto number = static_cast<uint32_t>(sequence->integer);
    fragments_[guid->text][number] = data->bytes;
    fragmentSequence_[guid->text].push_back(number);
    return true;
}

std::vector<RmiRequest> MsgServer::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

// Returns copies, as calls() does, so a test can go through them while new calls arrive.
std::vector<RmiRequest> MsgServer::callsOf(const std::string& method) const {
    std::vector<RmiRequest> found;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const RmiRequest& call : calls_)
        if (call.methodName == method)
            found.push_back(call);
    return found;
}

std::optional<RmiRequest> MsgServer::firstCallOf(const std::string& method) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const RmiRequest& call : calls_)
        if (call.methodName == method)
            return call;
    return std::nullopt;
}

std::vector<std::string> MsgServer::failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

void MsgServer::setVersionText(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    versionText_ = text;
}

int MsgServer::versionQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return versionQueries_;
}

std::vector<std::string> MsgServer::callPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callPaths_;
}

// Runs on the HTTP server's threads, possibly several at once, so it takes mutex_ in short
// stretches and not while a handler, the authenticator or a delay runs. Problems in the device's
// messages are noted in failures_, for the test to read afterwards.
HttpReply MsgServer::answer(const HttpRequest& request) {
    const Bytes wire(request.body.begin(), request.body.end());
    std::string why;
    // Used where no TM answer can be made: the message does not open, its call does not decode, or
    // the server stops.
    HttpReply refused;
    refused.status = kStatusServerError;
    refused.reason = "Refused";
    // A request that echoes a cookie continues the session that cookie was handed out for: its key opens it.
    std::optional<Continuation> continued;
    // The cookie has to be read before decoding, because it selects the key that opens the rest.
    if (auto cookie = tmPeekCookie(wire); cookie && !cookie->empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = continuations_.find(*cookie);
        if (found == continuations_.end()) {
            failures_.push_back("tm: a continuing request with a cookie this server did not hand out");
            return refused;
        }
        continued = found->second;
        continuations_.erase(found);  // each cookie continues one request
    }
    bool foreignKey = false;
    auto message = tmDecodeRequest(wire, key_, continued ? continued->nextKey : Bytes{}, &why, &foreignKey);
    if (!message && foreignKey) {
        // A device that keeps another server's key: "old public key" makes it drop that key and fetch this one,
        // where its own check of the key it pinned says the rest.
        const std::string device = request.header(kDeviceIdHeader).value_or("(no device id)");
        logEvent(true, "refused a request of device " + device +
                           ": it was sealed for another server key, not for this server's key " +
                           keyFingerprint(*key_) + "; answered \"old public key\" so that the device fetches this one");
        // Neither encryption nor a response key is set: the message could not be opened, so there
        // is no key of the device's to seal the answer with.
        TmResponse stale;
        stale.type = kTypeOldPublicKey;
        return binaryReply(tmEncodeResponse(stale));
    }
    if (!message) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back("tm: " + why);
        return refused;
    }
    // A continuing request names no device, so the id comes from the session it continues.
    std::string deviceId = continued ? continued->deviceId : queryValue(message->target, "devid");
    if (continued) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++continuedRequests_;
        // An encrypted continuing request must leave the header key empty, and an unencrypted one
        // must carry the given key there. This check and the two below only note a failure; the
        // request is still served.
        const bool keyAsGiven =
            message->encrypted ? message->headerKey.empty() : message->headerKey == continued->nextKey;
        if (!keyAsGiven)
            failures_.push_back("tm: a continuing request without the next request key in its place");
        // The stored number is that of the previous answer: request 1 is answered with 2, and the
        // request that continues it must carry 4.
        if (message->sequence != continued->sequence + 2)
            failures_.push_back("tm: a continuing request with sequence " + std::to_string(message->sequence) +
                                " after " + std::to_string(continued->sequence));
        if (!queryValue(message->target, "devid").empty() || !message->authData.empty())
            failures_.push_back("tm: a continuing request that carries device keys or credentials");
    } else if (message->type != kTypeKeyRequest) {
        Authenticator authenticator;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            authenticator = authenticator_;
        }
        if (authenticator) {
            FreshRequest fresh;
            fresh.deviceId = deviceId;
            fresh.userName = message->userName;
            fresh.activationCode = queryValue(message->target, "valcode");
            // The top bit of the byte is the flag: 0x81 gives true, 0x01 false.
            fresh.authEncrypted = (message->authByte & 0x80) != 0;
            fresh.noAuth = queryValue(message->target, "noauth") == "true";
            fresh.authData.assign(message->authData.begin(), message->authData.end());
            // One closing NUL is dropped, so that the authenticator can compare the data as plain
            // text.
            if (!fresh.authData.empty() && fresh.authData.back() == '\0')
                fresh.authData.pop_back();
            if (const auto refusal = authenticator(fresh)) {
                TmResponse denied;
                denied.type = refusal->tmType;
                denied.errorCode = refusal->errorCode;
                // Sealed like an ordinary answer with the key from the request, so that the device
                // can read why it was refused.
                denied.encrypted = message->encrypted;
                denied.responseKey = message->bodyKey;
                return binaryReply(tmEncodeResponse(denied));
            }
        }
    }
    if (message->type == kTypeKeyRequest) {
        const TmServerKey* offered = key_;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Used up by one exchange: the next key request gets the right key again.
            if (wrongKeyNext_)
                offered = &otherKey();
            wrongKeyNext_ = false;
        }
        // The key request names no device (it carries no device keys): the refusal that may follow does.
        const std::string device = request.header(kDeviceIdHeader).value_or(deviceId);
        logEvent(false, "key exchange" + (device.empty() ? std::string() : " with device " + device) +
                            ": sent the server key " + keyFingerprint(*offered));
        TmResponse r;
        r.type = kTypeKeyResponse;
        r.headerKey = offered->publicDer();
        r.bodyKey = offered->publicDer();
        r.source = "tm://";
        r.target = "tm://";
        return binaryReply(tmEncodeResponse(r));
    }
    TmResponse r;
    r.type = kTypeRequest;
    r.encrypted = message->encrypted;
    // The device chose this key in its request and opens the answer with it.
    r.responseKey = message->bodyKey;
    // An answer of type 3 hands out the continuation of its session when continuing is on.
    const auto offerContinuation = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        // The type is checked because a scripted status may have replaced it. So this must run
        // once the type is final, and before tmEncodeResponse, since it writes the cookie, the key
        // and the sequence into `r`.
        if (!continuation_ || r.type != kTypeRequest)
            return;
        Continuation next;
        next.nextKey = randomBytes(kNextKeyBytes);
        next.sequence = message->sequence + 1;
        next.deviceId = deviceId;
        r.cookie = randomBytes(kCookieBytes);
        r.bodyKey = next.nextKey;
        r.sequence = next.sequence;
        // A device that gave up a session (a cancel, a lost connection) never comes back with its cookie: bound
        // what a long-running server keeps of those.
        if (continuations_.size() >= kMaxContinuations)
            continuations_.erase(continuations_.begin());
        continuations_[r.cookie] = std::move(next);
    };
    // Answered before the payload is decoded as a call, so a version query is not listed in calls_
    // and uses up no scripted fault.
    if (isVersionQuery(message->target)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++versionQueries_;
            r.payload.assign(versionText_.begin(), versionText_.end());
        }
        offerContinuation();
        return binaryReply(tmEncodeResponse(r));
    }
    auto call = rmiDecodeRequest(message->payload, &why);
    if (!call) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back("rmi: " + why + " (target " + message->target + ")");
        return refused;
    }
    // Filled in from the TM message; answerOnce and answerPoll depend on the device id to tell one
    // device's requests from another's.
    call->deviceId = deviceId;
    call->userName = message->userName;
    call->continued = continued.has_value();
    std::optional<MsgFault> fault;
    std::optional<RmiResponse> cookieAnswer;
    bool fragment = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before any fault applies, so a dropped request still shows as having arrived.
        calls_.push_back(*call);
        callPaths_.push_back(request.target);
        if (!faults_.empty()) {
            fault = faults_.front();
            faults_.pop_front();
        }
        // Comes before the fragment and cookie steps, so a dropped call leaves nothing behind but
        // its record.
        if (fault && fault->kind == MsgFault::DropRequest) {
            HttpReply dropped;
            dropped.breakBeforeReply = true;
            return dropped;
        }
        fragment = call->objectName == kInternalObject && takeFragment(*call);
        if (call->objectName == kInternalObject)
            cookieAnswer = answerCookieCall(*call);
    }
    changed_.notify_all();
    // Sleeps without the mutex, so other connections are served meanwhile; stop() ends the delay
    // and the request is refused.
    if (fault && fault->kind == MsgFault::SlowAnswer && !sleepUnlessStopping(fault->delayMs))
        return refused;
    const bool echo = call->objectName == kInternalObject && call->methodName == kEcho;
    RmiResponse response;
    // An echo or a fragment matches none of these branches and gets an empty response, without the
    // test's handler being asked.
    if (cookieAnswer)
        response = *cookieAnswer;
    else if (call->command == kCommandPoll)
        response = answerPoll(*call);
    else if (!echo && !fragment)
        response = answerOnce(*call);
    r.payload = rmiEncodeResponse(response);
    // The call has been carried out by now and only its answer is replaced, so the device sees an
    // error for work that was done.
    if (fault && fault->kind == MsgFault::TmStatus) {
        r.type = fault->tmType;
        r.errorCode = fault->errorCode;
        r.payload.clear();
    }
    if (!fault || fault->kind != MsgFault::CloseAtByte)
        offerContinuation();  // an answer broken off on the way continues nothing
    // With CloseAtByte the answer is complete here and is cut while being sent, after the call has
    // taken effect.
    HttpReply reply = binaryReply(tmEncodeResponse(r));
    if (fault && fault->kind == MsgFault::CloseAtByte)
        reply.breakAfter = fault->byte;
    return reply;
}

}  // namespace testsupport
