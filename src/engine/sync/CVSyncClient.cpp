#include "engine/sync/CVSyncClient.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVParmList.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/sync/CVSyncProfileStore.h"
#include "engine/stream/CVStreamRegistry.h"
#include "engine/sync/CVSyncSession.h"

namespace {

// Status of a server notification answer.
constexpr uint8_t kNotificationWithoutResult = 200;  // this answer carries no result
constexpr uint8_t kNotificationResult = 201;         // a name and a message follow

struct DefaultObserver {
    CVSyncObserverFn observer = nullptr;
    void* data = nullptr;
};

// Default observers per context; engine mutex held.
std::map<const CVContext*, DefaultObserver>& defaultObservers() {
    static std::map<const CVContext*, DefaultObserver> observers;
    return observers;
}

// The server's whole error text of each context's last synchronisation. Guarded by its own lock, not the engine
// mutex: entering the engine clears the context's error, which the caller reads beside the text.
struct ServerMessages {
    std::mutex lock;
    std::map<const CVContext*, std::string> texts;
};
ServerMessages& serverMessages() {
    static ServerMessages messages;
    return messages;
}
void setServerMessage(const CVContext* ctx, const std::string* text) {
    ServerMessages& m = serverMessages();
    std::lock_guard<std::mutex> hold(m.lock);
    if (!ctx)
        m.texts.clear();
    else if (text)
        m.texts[ctx] = *text;
    else
        m.texts.erase(ctx);
}

void runSession(CVContext* ctx, CVSyncInfo* info, CVSyncObserverFn observer, void* data, CVSyncOutcome* outcome) {
    setServerMessage(ctx, nullptr);
    if (!observer) {
        auto it = defaultObservers().find(ctx);
        if (it != defaultObservers().end()) {
            observer = it->second.observer;
            data = it->second.data;
        }
    }
    CVSyncSession session(ctx, info, observer, data);
    session.Run();
    if (outcome)
        *outcome = session.Outcome();
}

bool runProfile(CVContext* ctx, const char* profileName, const std::string& options, CVSyncObserverFn observer,
                void* data, CVSyncOutcome* outcome) {
    CVDatabase* db = cvCurrentDatabase();
    CVSyncProfileStore store(db);
    std::optional<std::string> name;
    if (profileName && *profileName)
        name = profileName;
    std::optional<std::string> text = store.MergedText(name, options);
    if (!text)
        return false;
    std::unique_ptr<CVSyncInfo> info =
        cvSyncInfoFromText(profileName ? profileName : "", text->c_str(), static_cast<long>(text->size()));
    std::fill(text->begin(), text->end(), '\0');
    if (!info)
        return false;
    runSession(ctx, info.get(), observer, data, outcome);
    return cvCurrentSqlCode() >= 0;
}

void runSyncProfileHook(CVContext* connection, const char* profileName, const char* optionText, uint32_t optionLength,
                        CVSyncObserverFn observer, void* observerData) {
    std::string options;
    if (optionText)
        options = optionLength == 0xFFFFFFFFu ? std::string(optionText) : std::string(optionText, optionLength);
    cvEngineEnter(connection);
    if (cvCheckConnection())
        runProfile(connection, profileName, options, observer, observerData, nullptr);
    cvEngineLeave();
    std::fill(options.begin(), options.end(), '\0');
}

int serverNotificationHook(const char* parameterText, const char* firstArgument, const char* thirdArgument,
                           char* result, uint32_t* length) {
    return cvSyncServerNotification(parameterText, firstArgument, thirdArgument, result, length) ? 1 : 0;
}

// Owner of the registry the engine globals point at (the globals hold a plain pointer).
std::unique_ptr<CVStreamRegistry>& registryOwner() {
    static std::unique_ptr<CVStreamRegistry> owner;
    return owner;
}

void shutdownHook(CVEngineGlobals* globals) {
    globals->streamRegistry = nullptr;
    registryOwner().reset();
    defaultObservers().clear();
    setServerMessage(nullptr, nullptr);
}

void releaseHook(CVDatabase* db) {
    cvReleaseSyncEnvironment(db);
}

}  // namespace

namespace {
std::atomic<uint64_t> requiredCapabilities{1};
std::atomic<uint64_t> offerableCapabilities{1};
}  // namespace

void cvSetSyncCapabilities(uint64_t required, uint64_t offerable) {
    requiredCapabilities = required;
    offerableCapabilities = offerable;
}

void cvSyncCapabilityWords(uint32_t words[4]) {
    const uint64_t required = requiredCapabilities, offerable = offerableCapabilities;
    words[0] = static_cast<uint32_t>(required);
    words[1] = static_cast<uint32_t>(required >> 32);
    words[2] = static_cast<uint32_t>(offerable);
    words[3] = static_cast<uint32_t>(offerable >> 32);
}

namespace {
// The stream environments lent to databases (CVDatabase::syncHook), owned here. A database's close hands its
// environment back; one that is destroyed without a close (still open as the process ends) leaves it here, where
// it goes with the process instead of being lost with the database's plain pointer. Engine mutex held.
std::map<const CVDatabase*, std::unique_ptr<CVSyncStreamEnv>>& environments() {
    static std::map<const CVDatabase*, std::unique_ptr<CVSyncStreamEnv>> owned;
    return owned;
}
}  // namespace

CVSyncStreamEnv* cvSyncEnvironment(CVDatabase* db) {
    if (!db->syncHook) {
        auto env = std::make_unique<CVSyncStreamEnv>();
        cvSyncStreamEnvInit(env.get());
        db->syncHook = env.get();
        // Replaces the environment a database destroyed unclosed at this address left behind.
        environments()[db] = std::move(env);
    }
    return static_cast<CVSyncStreamEnv*>(db->syncHook);
}

void cvReleaseSyncEnvironment(CVDatabase* db) {
    std::unique_ptr<CVSyncStreamEnv> env;
    auto& owned = environments();
    if (auto it = owned.find(db); it != owned.end()) {
        env = std::move(it->second);
        owned.erase(it);
    }
    db->syncHook = nullptr;
    cvSyncStreamEnvClose(std::move(env));
}

void cvInstallSyncClient() {
    CVEngineGlobals& g = cvEngineGlobals();
    if (g.engineMutex)
        g.engineMutex->mutex.lock();
    if (!g.streamRegistry) {
        registryOwner() = std::make_unique<CVStreamRegistry>();
        g.streamRegistry = registryOwner().get();
        cvEnableHttpStream(g.streamRegistry);
        cvEnableZlibStream(g.streamRegistry);
        cvEnableRsaE2eeStream(g.streamRegistry);
    }
    g.runSyncProfile = runSyncProfileHook;
    g.serverNotification = serverNotificationHook;
    g.syncShutdownHook = shutdownHook;
    g.syncHookRelease = releaseHook;
    if (g.engineMutex)
        g.engineMutex->mutex.unlock();
}

bool cvSynchronize(CVContext* ctx, CVSyncInfo* info, CVSyncObserverFn observer, void* observerData,
                   CVSyncOutcome* outcome) {
    cvEngineEnter(ctx);
    if (!info) {
        cvSetError(kCVErrNoSyncInfo);
    } else if (!cvEngineGlobals().runSyncProfile) {
        cvSetError(kCVErrSyncNotEnabled);
    } else if (cvCheckConnection()) {
        runSession(ctx, info, observer, observerData, outcome);
    }
    const bool ok = ctx->sqlcode >= 0;
    cvEngineLeave();
    return ok;
}

bool cvSynchronizeByProfileName(CVContext* ctx, const char* profileName, const char* options, CVSyncObserverFn observer,
                                void* observerData, CVSyncOutcome* outcome) {
    cvEngineEnter(ctx);
    if (!cvEngineGlobals().runSyncProfile)
        cvSetError(kCVErrSyncNotEnabled);
    else if (cvCheckConnection())
        runProfile(ctx, profileName, options ? options : "", observer, observerData, outcome);
    const bool ok = ctx->sqlcode >= 0;
    cvEngineLeave();
    return ok;
}

void cvSetSynchronizationObserver(CVContext* ctx, CVSyncObserverFn observer, void* observerData) {
    cvEngineEnter(ctx);
    if (observer)
        defaultObservers()[ctx] = {observer, observerData};
    else
        defaultObservers().erase(ctx);
    cvEngineLeave();
}

void cvSyncKeepServerMessage(const std::string& text) {
    if (const CVContext* ctx = cvCurrent().context)
        setServerMessage(ctx, &text);
}

size_t cvSyncServerMessage(CVContext* ctx, char* buffer, size_t size) {
    std::string text;
    {
        ServerMessages& m = serverMessages();
        std::lock_guard<std::mutex> hold(m.lock);
        if (auto it = m.texts.find(ctx); it != m.texts.end())
            text = it->second;
    }
    if (buffer && size > 0) {
        const size_t n = std::min(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size() + 1;
}

bool cvSetSyncProfile(CVContext* ctx, const char* profileName, const CVSyncInfo* info) {
    cvEngineEnter(ctx);
    if (cvCheckConnection()) {
        CVDatabase* db = cvCurrentDatabase();
        CVSyncProfileStore store(db);
        if (info) {
            CVSyncExtraParms extra;
            if (cvSyncInfoValidate(db, info, &extra)) {
                std::string text = cvSyncInfoToText(info);
                if (store.Find(profileName))
                    store.Update(profileName, text);
                else
                    store.Create(profileName, text);
                std::fill(text.begin(), text.end(), '\0');
            }
        } else {
            store.Drop(profileName);
        }
        cvEndStatement();
        if (cvCurrentSqlCode() >= 0)
            cvCommit();
    }
    const bool ok = ctx->sqlcode >= 0;
    cvEngineLeave();
    return ok;
}

bool cvSyncServerNotification(const char* parameterText, const char* name, const char* remoteId, char* result,
                              uint32_t* length) {
    CVStreamRegistry* registry = cvEngineGlobals().streamRegistry;
    if (!registry) {
        cvSetError(kCVErrSyncNotEnabled);
        return false;
    }
    std::unique_ptr<CVSyncInfo> info = cvSyncInfoFromText("", parameterText, -1);
    if (!info)
        return false;
    std::string id = remoteId ? remoteId : "";
    if (!remoteId) {
        char buffer[128] = {};
        if (cvPropertyGetText(kCVPropRemoteId, kCVCategoryOpt, buffer, sizeof buffer))
            id = buffer;
    }
    const std::string& parms = info->streamParms.str();
    std::unique_ptr<CVParmList> list = cvParseParmString(parms.c_str(), static_cast<int>(parms.size()));
    if (!list)
        return false;
    // Lack of memory drops an entry unreported.
    (void)list->Add("_http_enable_resumption", "false", true);
    (void)list->Add("_client_id_", id.c_str(), true);
    CVStreamAllocator allocator;
    cvDefaultAllocatorInit(&allocator);
    CVStreamError error;
    error.Init(&allocator);
    CVStreamCredentials credentials;
    cvSyncLoadCredentials(&credentials);
    CVStreamParams params(*list);
    params.credentials = &credentials;
    std::unique_ptr<CVSyncStream> stack = cvSyncStreamOpen(registry, info->stream.c_str(), &error, params, &allocator);
    bool got = false;
    std::string out;
    CVSyncProtocolStream records;
    const bool http = cvNamesEqual(info->stream, "http") || cvNamesEqual(info->stream, "https");
    if (stack && stack->top->Connect() && records.Open(stack->top.get(), &error, 4096)) {
        records.BeginRecord(cvsync::kReqHello);
        records.WriteU64(1);
        for (uint8_t b : {4, 16, 0, 0})
            records.WriteU8(b);
        records.WriteU16(2087);
        records.WriteString8("UTF-8");
        records.WriteU32(1);
        records.WriteU8(5);
        records.BeginRecord(cvsync::kReqServerNotification);
        records.WriteU8(200);
        records.WriteString8("US-ASCII");
        records.WriteString16(name ? name : "");
        records.WriteString16(id.c_str());
        records.BeginRecord(cvsync::kReqEndOfSync);
        // Over HTTP the answer only becomes readable once the request is delivered.
        records.EndMessage(http ? 1 : 0);
        for (int without = 0; without < 2 && !got && records.NextRecord();) {
            if (records.RecordType() == cvsync::kRecCapabilities) {
                continue;
            }
            if (records.RecordType() != cvsync::kRecServerNotification) {
                error.Set(kCVStreamErrProtocol);
                break;
            }
            uint8_t status = 0;
            if (!records.ReadU8(&status))
                break;
            if (status == kNotificationWithoutResult) {
                ++without;
                continue;
            }
            if (status != kNotificationResult) {
                ++without;
                continue;
            }
            uint16_t l1 = 0, l2 = 0;
            std::string n, message;
            if (!records.ReadU16(&l1))
                break;
            n.resize(l1);
            if (l1 && !records.Read(n.data(), l1))
                break;
            if (!records.ReadU16(&l2))
                break;
            message.resize(l2);
            if (l2 && !records.Read(message.data(), l2))
                break;
            out = l1 >= 2 ? "[" + n.substr(0, l1 - 1) + "]" + message : message;
            got = true;
        }
    }
    if (stack) {
        stack->top->Disconnect();
        cvSyncStreamClose(registry, std::move(stack));
    }
    std::fill(credentials.identityPassword.begin(), credentials.identityPassword.end(), '\0');
    if (error.IsSet()) {
        char text[81] = {};
        error.FormatParameters(text, sizeof text);
        cvReportStreamError(error.Code(), text, static_cast<int32_t>(error.SystemCode()));
        return false;
    }
    if (!got || out.size() > *length)
        return false;
    std::memcpy(result, out.data(), out.size());
    *length = static_cast<uint32_t>(out.size());
    return true;
}
