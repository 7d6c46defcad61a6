/*
 * Drives one synchronisation of the current database with a server, from checking the caller's
 * settings to storing the outcome. Run takes the session through Prepare, OpenStack, Connect,
 * Exchange, ReadAnswer, FinishDownload and Close; a resumed download replaces Exchange with one
 * short request. Failures travel on two channels, the stream error in error_ and the engine's
 * posted error, and ReportStream carries the first over to the second. Uploaded rows stay marked
 * as sent, under a stored current sequence id, until an answer settles them. If the answer is
 * lost, the next synchronisation finds that id and asks the server about it before uploading
 * again.
 */
#include "engine/sync/CVSyncSession.h"

#include <algorithm>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/CVParmList.h"
#include "engine/core/CVSystem.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/events/CVEvents.h"
#include "engine/core/values/CVUuid.h"

using namespace cvsync;

namespace {

// Ids put on request records and compared with RecordId() of the answers: HandleRecord tells
// download and upload records apart by them, and the answer carrying kIdMain ends ReadAnswer's
// loop.
constexpr uint16_t kIdDownload = 1;
constexpr uint16_t kIdPrevious = 2;
constexpr uint16_t kIdUploadAck = 3;
constexpr uint16_t kIdMain = 4;
// In seconds. WriteHeader sends a timeout record only when the configured value differs from this
// one.
constexpr uint32_t kDefaultTimeout = 240;

// Runs bookkeeping that must happen whatever failed (results, sequence ids, marks): a posted error would make the
// property store undo its own write at the end of its statement.
template <typename F>
void despiteError(F f) {
    // Saving and restoring happen only for an error that was posted on entry. With none on entry,
    // an error that f posts itself stays posted, so callers can still test errorSet() afterwards.
    const bool parked = errorSet();
    if (parked)
        cvErrorSave();
    f();
    if (parked)
        cvErrorRestore();
}

// These three functions turn the plain function pointers of the record and stream layers into
// method calls; the argument is the session that registered them.
void beforeIo(void* a) {
    static_cast<CVSyncSession*>(a)->Suspend();
}
void afterIo(void* a) {
    static_cast<CVSyncSession*>(a)->Resume();
}
int waitCallback(void* a) {
    return static_cast<CVSyncSession*>(a)->WaitCallback();
}

// True only for a stored value of exactly 16 bytes. An id that was cleared by writing zero bytes
// therefore counts as absent, which is how the methods below drop one.
bool seqId(int property, uint8_t out[16]) {
    size_t length = 0;
    return cvPropertyGetBytes(property, kCVCategorySys, out, 16, &length) && length == 16;
}

// A new random id: 16 bytes, and its 36-character text when asked.
bool newUuid(uint8_t out[16], std::string* text = nullptr) {
    // The id starts after two leading bytes, here as in the text buffer below, so both copies
    // begin at offset 2.
    uint8_t counted[2 + 16];
    if (!cvUuidGenerate(counted))
        return false;
    std::memcpy(out, counted + 2, 16);
    if (text) {
        uint8_t t[2 + 36 + 1] = {};
        if (cvUuidToText(sizeof t, t, counted) != 0)
            return false;
        text->assign(reinterpret_cast<const char*>(t + 2), 36);
    }
    return true;
}

}  // namespace

void cvSyncLoadCredentials(CVStreamCredentials* credentials) {
    // Credentials stored in the database travel beside the parameter text, never inside it, so that no list
    // dump, unused-parameter report or error text can show them.
    cvPropertyGetBytesAlloc(kCVPropSyncCertificates, kCVCategorySys, &credentials->trustedCertificates);
    cvPropertyGetBytesAlloc(kCVPropSyncIdentity, kCVCategorySys, &credentials->identity);
    // The password passes through a temporary byte vector, which is overwritten with zeros before
    // it is freed; Close does the same for the string kept in the credentials.
    std::vector<uint8_t> password;
    if (cvPropertyGetBytesAlloc(kCVPropSyncIdentityPassword, kCVCategorySys, &password)) {
        credentials->identityPassword.assign(password.begin(), password.end());
        std::fill(password.begin(), password.end(), 0);
    }
}

CVSyncSession::CVSyncSession(CVContext* ctx, CVSyncInfo* info, CVSyncObserverFn observer, void* observerData)
    : ctx_(ctx), info_(info), observer_(observer), observerData_(observerData) {
    // The session has an allocator and error area of its own for the time when no environment is
    // attached, so that Close can still read error_ after a failure in Prepare.
    cvDefaultAllocatorInit(&ownAllocator_);
    ownError_.Init(&ownAllocator_);
    status_.info = info;
}

CVSyncSession::~CVSyncSession() = default;

// Switches error_ and allocator_ from the session's own objects to those of the database's
// environment. The error is cleared first, or one left by an earlier user of the environment would
// look like a failure of this session.
bool CVSyncSession::AttachEnvironment() {
    env_ = cvSyncEnvironment(db_);
    if (!env_) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    env_->error.Clear();
    // The environment now holds a pointer to this session. DetachEnvironment must take it back
    // before the session ends.
    env_->allocator.wait = waitCallback;
    env_->allocator.waitArgument = this;
    allocator_ = &env_->allocator;
    error_ = &env_->error;
    return true;
}

// Does nothing when no environment was attached, as after a failure in Prepare. The error is
// cleared while error_ still points into the environment, and only then do the pointers return to
// the session's own objects.
void CVSyncSession::DetachEnvironment() {
    if (!env_)
        return;
    error_->Clear();
    env_->allocator.wait = nullptr;
    env_->allocator.waitArgument = nullptr;
    allocator_ = &ownAllocator_;
    error_ = &ownError_;
    env_ = nullptr;
}

bool CVSyncSession::SyncError() const {
    return errorSet() || error_->IsSet();
}

// Posts the stream error as an engine error. An error already posted wins, so the first cause is
// kept and repeated calls post nothing more.
void CVSyncSession::ReportStream() {
    if (!error_->IsSet() || errorSet())
        return;
    char text[81] = {};
    error_->FormatParameters(text, sizeof text);
    cvReportStreamError(error_->Code(), text, static_cast<int32_t>(error_->SystemCode()));
}

// Posts the stream error, if there is one, while testing for it. Methods can thus end with "return
// !StreamFailed()" and have both the result and the report.
bool CVSyncSession::StreamFailed() {
    if (!error_->IsSet())
        return false;
    ReportStream();
    return true;
}

// --- engine mutex and observer ---

void CVSyncSession::Suspend() {
    // While busy_ is set, during the commit or rollback in FinishDownload, stream I/O must not
    // release the engine mutex; with concurrency disabled it is held throughout.
    if (extra_.disableConcurrency || busy_)
        return;
    // Suspends can nest. Connect raises the depth from 0 to 1 and releases the mutex; an I/O hook
    // firing inside raises it to 2 and releases nothing. The mutex is taken back only by the
    // Resume that returns the depth to 0.
    if (suspendDepth_++ == 0)
        cvEngineSuspend(&save_, false, nullptr);
}

void CVSyncSession::Resume() {
    // The test for depth 0 keeps a Resume without a counted Suspend from driving the counter below
    // zero or retaking a mutex that was not released.
    if (extra_.disableConcurrency || busy_ || suspendDepth_ == 0)
        return;
    if (--suspendDepth_ == 0)
        cvEngineResume(&save_, nullptr);
}

int CVSyncSession::WaitCallback() {
    // Called by a stream layer that waits for the network (engine mutex released by the I/O hooks). The keep-alive
    // only acts when its interval has passed; inside our own read it leaves the record stream alone.
    records_.KeepAlive();
    if (!observer_)
        return 1;
    // The waiting flag is up only during this call, so the observer can tell a wait from a change
    // of state. A return value of 0, once the observer has set stop, asks the waiting layer to
    // give up.
    status_.waiting = 1;
    status_.sentBytes = records_.BytesWritten();
    status_.receivedBytes = records_.BytesRead();
    observer_(observerData_, &status_);
    status_.waiting = 0;
    return status_.stop ? 0 : 1;
}

void CVSyncSession::Notify(uint32_t state, const CVTableDescriptor* table) {
    // The status is brought up to date even without an observer, because RecordResult and Close
    // copy their byte counts and state from it. Once stop is set, the observer is not called
    // again.
    status_.state = state;
    status_.waiting = 0;
    if ((state == kCVSyncSendingTable || state == kCVSyncReceivingTable) && table) {
        // One more than the table's handle, so that 0 can stand for "no table". The data states
        // leave index and name as they are, since they report progress within the table announced
        // before; the other states clear both.
        status_.tableIndex = static_cast<uint16_t>(table->handle + 1);
        std::snprintf(status_.tableName, sizeof status_.tableName, "%s", table->name.c_str());
    } else if (state != kCVSyncSendingData && state != kCVSyncReceivingData) {
        status_.tableIndex = 0;
        status_.tableName[0] = 0;
    }
    status_.sentBytes = records_.BytesWritten();
    status_.receivedBytes = records_.BytesRead();
    if (!observer_ || status_.stop)
        return;
    const uint32_t now = cvClockMillis();
    if (state == kCVSyncSendingData || state == kCVSyncReceivingData) {
        // Data notifications are thinned to one per 500 ms. After one at 1000, a call at 1300 is
        // dropped and one at 1500 passes. The unsigned subtraction survives the clock's wrap: from
        // 4294967196 to 100 it gives 200.
        if (reduceObserverCalls_ && observerTimerRunning_ && now - lastObserverMillis_ < 500)
            return;
        observerTimerRunning_ = true;
        lastObserverMillis_ = now;
    } else {
        // Any other state resets the timer, so the first data notification after it is delivered
        // without delay.
        observerTimerRunning_ = false;
    }
    // The mutex is released only if it is held, which a suspendDepth_ of 0 means. A local save
    // area is used because save_ belongs to the Suspend and Resume pair.
    const bool release = !blockOnObserver_ && suspendDepth_ == 0;
    CVEngineSaveArea save;
    if (release)
        cvEngineSuspend(&save, false, nullptr);
    observer_(observerData_, &status_);
    if (release)
        cvEngineResume(&save, nullptr);
    // A stop request becomes a posted error here, which is why callers test errorSet() after
    // Notify. An earlier error is not replaced.
    if (status_.stop && !errorSet())
        cvSetError(kCVErrInterrupted);
}

// --- the driver ---

bool CVSyncSession::Prepare() {
    // The steps below may return at any point without undoing anything. Close does the undoing,
    // and the flags inSystemSlot_ and synchronisingMarked_ tell it how far this method got.
    db_ = cvCurrentDatabase();
    info_->partialDownloadRetained = 0;
    // The structure must hold its own address. One that was never initialised, or was copied to
    // another place, fails here before its other fields are used.
    if (info_->initVerify != info_) {
        cvSetErrorText(kCVErrSyncInfoInvalid, "init_verify");
        return false;
    }
    if (!cvSyncParmsParse(info_->additionalParms, &extra_)) {
        cvErrorFlushPending();
        cvSetErrorText(kCVErrSyncInfoInvalid, "additional_parms");
        return false;
    }
    // Four 32-bit words, low half first: words 0 and 1 form the capabilities required of the
    // server, words 2 and 3 those that may be offered. Words 5 and 1 together give 0x100000005.
    cvSyncCapabilityWords(extra_.clientWords);
    required_ = extra_.clientWords[0] | static_cast<uint64_t>(extra_.clientWords[1]) << 32;
    offerable_ = extra_.clientWords[2] | static_cast<uint64_t>(extra_.clientWords[3]) << 32;
    if (!cvEnterSystemSlot(ctx_, &previousSlot_))
        return false;
    inSystemSlot_ = true;
    cvDbBeginSynchronising(db_, previousSlot_);
    synchronisingMarked_ = true;
    run_.protocolStream = &records_;
    db_->syncRun = &run_;
    if (!cvSyncInfoCheck(db_, info_, &extra_))
        return false;
    if (info_->stream.empty()) {
        cvSetErrorText(kCVErrSyncInfoInvalid, "Stream");
        return false;
    }
    // A resumed download takes its publications from the stored restart state, not from the
    // caller's list, so that it goes on with the selection it began with.
    resuming_ = info_->continueDownload != 0;

    CVRestartState restart;
    if (resuming_ && cvSyncStateLoad(&restart))
        mask_ = restart.client8 ? restart.client8 : 1;
    else if (!resuming_)
        mask_ = cvParsePublicationList(db_, info_->publications.c_str(), true);
    if (errorSet() || mask_ == 0)
        return false;
    // Bit i of the mask selects entry i, and 64 bits limit the search to 64 entries. Entry 0 is
    // passed over: a mask of 13 (binary 1101) selects entries 2 and 3, and a mask of 1 is valid
    // but selects none.
    for (size_t i = 0; i < db_->publications.size() && i < 64; ++i)
        if (i != 0 && (mask_ >> i) & 1)
            publications_.push_back(i);

    // userTables counts the tables below the catalog's handle, syncable those not excluded from
    // synchronising. Neither looks at the chosen publications, unlike tables_ below.
    uint16_t userTables = 0, syncable = 0;
    for (uint16_t h = cvFirstTableHandle(db_); h != kCVNoTable && h < kCVCatalogTableHandle;
         h = cvNextTableHandle(db_, h)) {
        ++userTables;
        if (CVTableDescriptor* t = cvLookupTable(db_, h); t && !(t->flags & kCVTableNoSync))
            ++syncable;
    }
    // tables_ keeps the given upload order. Handles without a table, excluded tables and tables
    // outside the selected publications are passed over.
    for (uint16_t h : extra_.uploadOrder) {
        CVTableDescriptor* t = cvLookupTable(db_, h);
        if (!t || (t->flags & kCVTableNoSync))
            continue;
        const uint64_t tableMask = t->publicationMask[0] | (static_cast<uint64_t>(t->publicationMask[1]) << 32);
        if (tableMask & mask_)
            tables_.push_back(t);
    }
    status_.tableCount = userTables;
    status_.syncTableCount = static_cast<uint16_t>(tables_.size());

    Notify(kCVSyncStarting);
    if (errorSet())
        return false;
    uint8_t checkpoint = 0;
    // Three cases need action: a kept download is continued when resuming; it is discarded, rows
    // and state, when a new synchronisation starts; and resuming with nothing kept is an error.
    const bool kept = cvReadSyncState(false, &checkpoint);
    if (kept && resuming_) {
        info_->partialDownloadRetained = 1;
    } else if (kept) {
        DiscardDownloadRows(db_);
        cvReadSyncState(true, nullptr);
    } else if (resuming_) {
        cvSetError(kCVErrNoPartialDownload);
        return false;
    }
    // Tested only after a leftover download has been dealt with, so its rows are discarded even
    // when there is nothing to synchronise.
    if (syncable == 0) {
        cvSetError(kCVWarnNoSyncTables);
        return false;
    }

    char id[128] = {};
    // A database without a remote id, or with an empty one, gets a random one here. It is read
    // back after being set, so remoteId_ holds what the property store really has.
    if (!cvPropertyGetText(kCVPropRemoteId, kCVCategoryOpt, id, sizeof id) || !id[0]) {
        uint8_t uuid[16];
        std::string text;
        if (!newUuid(uuid, &text)) {
            cvSetError(kCVErrOutOfMemory);
            return false;
        }
        cvDbSetRemoteId(db_, text.c_str(), text.size());
        if (errorSet() || !cvPropertyGetText(kCVPropRemoteId, kCVCategoryOpt, id, sizeof id))
            return false;
    }
    remoteId_ = id;
    return true;
}

bool CVSyncSession::OpenStack() {
    // The environment comes first because the stream layers are opened with its error area and
    // allocator.
    if (!AttachEnvironment())
        return false;
    const std::string& parms = info_->streamParms.str();
    streamList_ = cvParseParmString(parms.c_str(), static_cast<int>(parms.size()));
    if (!streamList_) {
        cvErrorFlushPending();
        cvSetErrorText(kCVErrSyncInfoInvalid, "stream_parms");
        return false;
    }
    (void)streamList_->Add("_client_id_", remoteId_.c_str(), true);  // lack of memory drops it unreported
    // The parameters hold only a pointer to the credentials. They are therefore a member of the
    // session and are wiped in Close after the stack has been closed.
    cvSyncLoadCredentials(&credentials_);
    CVStreamParams params(*streamList_);
    params.credentials = &credentials_;
    CVStreamRegistry* registry = cvEngineGlobals().streamRegistry;
    if (!registry) {
        cvSetError(kCVErrSyncNotEnabled);
        return false;
    }
    std::string kind = info_->stream;
    std::transform(kind.begin(), kind.end(), kind.begin(), ::tolower);
    // Kept for the end of Run, which waits for a closing answer only on streams other than HTTP.
    // The lower-case copy serves just this test; the stream is opened under the name as given.
    http_ = kind == "http" || kind == "https";
    stack_ = cvSyncStreamOpen(registry, info_->stream.c_str(), error_, params, allocator_, this);
    if (!stack_) {
        ReportStream();
        return false;
    }
    if (!records_.Open(stack_->top.get(), error_, 4096))
        return !StreamFailed();
    // Both pairs of hooks release the engine mutex before an I/O call and take it back after it,
    // so that other connections can work meanwhile.
    records_.SetHooks(beforeIo, afterIo, beforeIo, afterIo, this);

    // Reads a decimal parameter below an exclusive limit. An empty value, trailing characters as
    // in "12x", or a number too large sets a range error naming the parameter. The limit 65536
    // keeps the timeout within the 16 bits in which WriteHeader sends it.
    auto integer = [&](const char* name, uint32_t fallback, uint32_t limit, uint32_t* out) {
        *out = fallback;
        auto v = params.Get(name);
        if (!v)
            return true;
        char* end = nullptr;
        const unsigned long long n = std::strtoull(v->c_str(), &end, 10);
        if (v->empty() || *end || n >= limit) {
            error_->SetWithText(kCVStreamErrRange, name);
            return false;
        }
        *out = static_cast<uint32_t>(n);
        return true;
    };
    // An absent flag gives the fallback. A present one is true unless it is empty, 0, false, no or
    // off, so "2" counts as true.
    auto flag = [&](const char* name, bool fallback) {
        auto v = params.Get(name);
        if (!v)
            return fallback;
        return !(v->empty() || *v == "0" || cvNamesEqual(*v, "false") || cvNamesEqual(*v, "no") ||
                 cvNamesEqual(*v, "off"));
    };
    blockOnObserver_ = flag("block_on_observer", true);
    reduceObserverCalls_ = flag("reduce_observer_calls", true);
    schemaCaching_ = flag("use_schema_caching", true);
    if (!integer("read_buffer_size", 2048, 65537, &readBufferSize_) ||
        !integer("timeout", kDefaultTimeout, 65536, &timeout_))
        return !StreamFailed();
    // Without the compression layer its window settings are simply not in play; they are the package's
    // standing settings, not a mistake of the caller.
    if (std::find(stack_->slots.begin(), stack_->slots.end(), kCVSlotZlib) == stack_->slots.end()) {
        streamList_->ClearFlag("zlib_upload_window_size", kCVParmUnused);
        streamList_->ClearFlag("zlib_download_window_size", kCVParmUnused);
    }
    // Must follow the clearing of the flags above, or the two window settings could be reported.
    // The errorSet() test after it lets a posted report end the synchronisation before connecting.
    streamList_->ReportUnused();
    return !errorSet();
}

bool CVSyncSession::Connect() {
    Notify(kCVSyncConnecting);
    if (errorSet())
        return false;
    Suspend();
    const bool ok = stack_->top->Connect();
    Resume();
    if (!ok || error_->IsSet()) {
        error_->Set(kCVStreamErrRead);
        ReportStream();
        return false;
    }
    // From here on FinishDownload may send keep-alives and Run may send its closing records.
    connected_ = true;
    return true;
}

bool CVSyncSession::CheckCapabilities(uint64_t server, uint64_t required, uint16_t answerId, bool mayRestart) {
    // The server's capabilities are stored even if the check below fails. WriteHeader builds its
    // offer from them, in this synchronisation and later ones.
    uint64_t stored = 0;
    if (!cvPropertyGetInt64(kCVPropQzVersion, kCVCategorySys, &stored) || stored != server)
        despiteError([&] { cvPropertySetInt64(kCVPropQzVersion, kCVCategorySys, server); });
    // Each side must have what the other requires. If this side requires binary 0110 and the
    // server has 0010, then 0100 remains and the exchange fails. The answer is first read up to
    // its last record, then the server is told of the mismatch.
    if ((required_ & ~server) || (required & ~offered_)) {
        if (records_.RecordId() != answerId)
            records_.SkipToRecord(answerId);
        records_.BeginRecord(kReqIncompatible);
        records_.EndMessage(0);
        error_->Set(kCVStreamErrProtocol);
        return false;
    }
    // Something was offered that the server lacks, so Run repeats the exchange. The repeat offers
    // only bits the server reported, so it asks for no further one while the server's report stays
    // the same.
    if (mayRestart && (offered_ & ~server))
        restartExchange_ = true;
    return true;
}

bool CVSyncSession::FirstContact() {
    // Used by Exchange when no server capabilities are stored yet: everything offerable is
    // offered, and the answer is stored through CheckCapabilities before the real header is
    // written.
    offered_ = offerable_;
    records_.BeginRecord(kReqHello);
    records_.WriteU64(offered_);
    for (uint8_t b : {1, 16, 0, 0})
        records_.WriteU8(b);
    records_.WriteU16(2087);
    records_.WriteString8(db_->utf8 ? "utf8" : db_->collationName.c_str());
    records_.WriteU32(17);
    records_.WriteU8(10);
    records_.BeginRecord(kReqEndOfRequest);
    // The id of the closing record; the answer that bears it is the last one, and the loop below
    // reads at most two.
    const uint16_t id = records_.LastRecordId();
    if (!records_.EndMessage(1))
        return !StreamFailed();
    for (int i = 0; i < 2; ++i) {
        if (!records_.NextRecord())
            return !StreamFailed();
        if (records_.RecordType() == kRecCapabilities) {
            // No restart is requested here, since nothing but the greeting has been sent: the
            // WriteHeader that follows already limits its offer to what the server has just
            // reported.
            uint64_t server = 0, required = 0;
            if (!records_.ReadU64(&server) || !records_.ReadU64(&required) ||
                !CheckCapabilities(server, required, id, false))
                return !StreamFailed();
        } else if (records_.RecordType() == kRecServerError) {
            return ReadServerError();
        } else if (records_.RecordType() != kRecOk) {
            error_->Set(kCVStreamErrProtocol);
            return !StreamFailed();
        }
        if (records_.RecordId() == id)
            break;
    }
    return !errorSet();
}

bool CVSyncSession::WriteSequenceIds() {
    uint8_t previous[16], current[16];
    // A missing previous id is sent with length 0. A missing current id is created and stored, and
    // seqCreated_ lets Exchange remove it if the request never goes out; an existing current id is
    // sent again unchanged.
    const bool hasPrevious = seqId(kCVPropSyncPrevSeqId, previous);
    if (!seqId(kCVPropSyncCurrSeqId, current)) {
        if (!newUuid(current) || !cvPropertySetBytes(kCVPropSyncCurrSeqId, kCVCategorySys, current, 16))
            return false;
        seqCreated_ = true;
    }
    records_.BeginRecord(kReqSequenceIds);
    records_.WriteU8(0);
    records_.WriteBytes16(previous, hasPrevious ? 16 : 0);
    return records_.WriteBytes16(current, 16);
}

bool CVSyncSession::WriteHeader() {
    uint64_t stored = offerable_;
    cvPropertyGetInt64(kCVPropQzVersion, kCVCategorySys, &stored);
    // Only capabilities known to both sides are offered: stored 0111 and offerable 1101 give 0101.
    offered_ = stored & offerable_;
    records_.BeginRecord(kReqHello);
    records_.WriteU64(offered_);
    for (uint8_t b : {1, 16, 0, 0})
        records_.WriteU8(b);
    records_.WriteU16(2087);
    records_.WriteString8(db_->utf8 ? "utf8" : db_->collationName.c_str());
    records_.WriteU32(17);
    records_.WriteU8(1);
    // A timeout of 60 sets the keep-alive interval, one of 300 goes to the stream as an option,
    // and 0 is only told to the server. The default of 240 sends no record at all.
    if (timeout_ != kDefaultTimeout) {
        records_.BeginRecord(kReqTimeout);
        records_.WriteU16(static_cast<uint16_t>(timeout_));
        if (timeout_ >= 1 && timeout_ < kDefaultTimeout)
            records_.SetKeepAliveInterval(timeout_);
        else if (timeout_ > kDefaultTimeout)
            stack_->top->SetOption(0, kCVOptTimeout, timeout_, nullptr);
    }
    // A ping uploads nothing, so it neither sends nor creates a sequence id.
    if (!info_->ping && !WriteSequenceIds())
        return false;
    records_.BeginRecord(kReqAuth);
    records_.WriteString16(info_->userName.c_str());
    records_.WriteString16(info_->version.c_str());
    records_.WriteString16(remoteId_.c_str());
    records_.WriteScrambledText(info_->password.empty() ? nullptr : info_->password.str().c_str());
    if (!info_->authParms.empty()) {
        records_.BeginRecord(kReqAuthParms);
        // A null entry is written too, so that the parameters after it keep their positions.
        for (const auto& parm : info_->authParms)
            records_.WriteScrambledText(parm ? parm->c_str() : nullptr);
    }
    if (!info_->newPassword.empty()) {
        records_.BeginRecord(kReqNewPassword);
        records_.WriteScrambledText(info_->newPassword.str().c_str());
    }
    return !StreamFailed();
}

bool CVSyncSession::WritePublications() {
    records_.BeginRecord(kReqPublications);
    records_.WriteU16(static_cast<uint16_t>(publications_.size()));
    for (size_t i : publications_) {
        records_.WriteU32(db_->publications[i].id);
        records_.WriteString16(db_->publications[i].name.c_str());
    }
    records_.BeginRecord(kReqDownloadTimes);
    // The times carry no publication id. They match the list above by position alone, so both
    // loops must run over publications_ in the same order.
    for (size_t i : publications_)
        records_.WriteU64(db_->publications[i].downloadMinutes, db_->publications[i].downloadMicros);
    return !StreamFailed();
}

bool CVSyncSession::AskPreviousUpload() {
    uint8_t previous[16];
    // Without a previous id the question is wrapped in a group of its own. Exchange calls this
    // method only if a current id was already stored when the exchange began.
    const bool grouped = !seqId(kCVPropSyncPrevSeqId, previous);
    if (grouped)
        records_.BeginRecord(kReqGroupBegin);
    records_.BeginRecord(kReqPreviousUpload);
    if (grouped)
        records_.BeginRecord(kReqGroupEnd);
    records_.BeginRecord(kReqEndOfRequest, kIdPrevious);
    if (!records_.EndMessage(1))
        return !StreamFailed();
    bool answered = false;
    while (records_.NextRecord()) {
        const uint16_t type = records_.RecordType();
        if (type == kRecPreviousUpload) {
            // Only a value of 1 counts the earlier rows as uploaded; any other puts them back to
            // pending, to go up with this synchronisation.
            uint8_t committed = 0;
            if (!records_.ReadU8(&committed))
                break;
            // Also for a download-only synchronisation: the sequence id moves on below, so rows left marked as
            // sent would never be asked about again and never uploaded.
            SettleUpload(committed == 1);
            // The answered id becomes the previous one, so WriteSequenceIds at the end creates a
            // fresh current id for the new upload.
            MoveSequenceIds();
            answered = true;
        } else if (type == kRecServerError) {
            ReadServerError();
            // The server refused the question: the id is dropped and the rows become pending,
            // while the server's error stays posted and ends the exchange.
            despiteError([&] {
                cvPropertySetBytes(kCVPropSyncCurrSeqId, kCVCategorySys, nullptr, 0);
                SettleUpload(false);
            });
        } else if (type == kRecCapabilities || type == kRecOk || type == kRecAccepted) {
        } else if (records_.RecordId() != kIdPrevious) {
            error_->Set(kCVStreamErrProtocol);
            break;
        }
        if (records_.RecordId() == kIdPrevious)
            break;
    }
    // On a failure the method leaves before the fallback below, so a lost connection does not
    // settle the rows and the question can be asked again next time.
    if (StreamFailed() || errorSet())
        return false;
    // The reading ended without an answer and without an error, so the rows are treated as not
    // committed and go up again.
    if (!answered)
        SettleUpload(false);
    return info_->ping || WriteSequenceIds();
}

bool CVSyncSession::WriteRequest() {
    records_.BeginRecord(kReqGroupBegin);
    if (!info_->ping) {
        // A download-only run asks for no upload acknowledgement; its sequence ids move when the
        // authentication status arrives.
        if (!info_->downloadOnly)
            records_.BeginRecord(kReqUploadAck, kIdUploadAck);
        if (info_->keepPartialDownload && !info_->uploadOnly)
            records_.BeginRecord(kReqKeepPartial);
        records_.BeginRecord(kReqEndOfRequest);
        if (!info_->uploadOnly) {
            records_.BeginRecord(kReqDownload, kIdDownload);
            // Tells the server whether Run will report the fate of the download at the end.
            records_.WriteU8(ackPromised_ ? 1 : 0);
            records_.BeginRecord(kReqEndOfRequest);
        }
    }
    records_.BeginRecord(kReqGroupEnd);
    // The last record of the request. Its id comes back on the answer that ends ReadAnswer.
    records_.BeginRecord(kReqEndOfRequest, kIdMain);
    records_.EndMessage(1);
    return !StreamFailed();
}

bool CVSyncSession::ReadServerError() {
    // Once the record has been read completely, the result is false with the error posted. Code
    // -10 with the text "no such user" gives "[-10] no such user".
    int32_t code = 0;
    uint16_t length = 0;
    if (!records_.ReadI32(&code) || !records_.ReadU16(&length))
        return !StreamFailed();
    // The whole text is read and kept: the error area holds only its beginning, and a refusal's reason names
    // the server's side last.
    std::string text(length, '\0');
    if (length && !records_.Read(text.data(), length))
        return !StreamFailed();
    std::string parameter = "[" + std::to_string(code) + "] " + text;
    cvSyncKeepServerMessage(parameter);
    cvSetErrorText(kCVErrServerMessage, parameter.c_str());
    return false;
}

void CVSyncSession::MoveSequenceIds() {
    despiteError([&] {
        // The current id becomes the previous one and its own place is emptied. With no current id
        // nothing changes, so several records of one answer may call this without harm.
        uint8_t current[16];
        if (seqId(kCVPropSyncCurrSeqId, current)) {
            cvPropertySetBytes(kCVPropSyncPrevSeqId, kCVCategorySys, current, 16);
            cvPropertySetBytes(kCVPropSyncCurrSeqId, kCVCategorySys, nullptr, 0);
        }
    });
}

bool CVSyncSession::AnswerDescriptionRequest() {
    // The server did not know the digest, so it could not read the upload that came with it: the rows of that
    // upload go back to pending and are sent again with the full descriptions. (Sending an empty upload here
    // and taking the acknowledgement for the rows sent before would lose them.)
    if (!records_.SkipToRecord(kIdMain))
        return !StreamFailed();
    if (uploadMarked_)
        SettleUpload(false);
    // The rows are counted again as they are sent again; without the reset they would appear twice
    // in the totals.
    status_.sentInserts = status_.sentUpdates = status_.sentDeletes = 0;
    // False asks for full descriptions in place of the digest the server did not know.
    if (!WriteTableDescriptions(false))
        return false;
    if (!info_->downloadOnly && !WriteUpload())
        return false;
    Notify(kCVSyncFinishingUpload);
    if (!info_->downloadOnly && !errorSet()) {
        // Sent again: the outcome is unknown again, durably so before the request goes out.
        db_->uploadUnknown = 1;
        RecordResult();
    }
    // The request goes out only after RecordResult has stored the unknown state, the same order as
    // in Exchange.
    return !errorSet() && WriteRequest();
}

bool CVSyncSession::HandleRecord(bool* done) {
    // A false result stops ReadAnswer only when a stream error is set as well. Posted engine
    // errors let the reading go on, so that the rest of the answer is consumed and the connection
    // can still be used.
    const uint16_t type = records_.RecordType();
    const uint16_t id = records_.RecordId();
    switch (type) {
        case kRecServerError:
            ReadServerError();
            despiteError([&] {
                // An error that answers the upload closes its id by moving it to previous; any
                // other error, except in a ping, drops the current id. The marked rows go back to
                // pending either way.
                if (id == kIdUploadAck)
                    MoveSequenceIds();
                else if (!info_->ping)
                    cvPropertySetBytes(kCVPropSyncCurrSeqId, kCVCategorySys, nullptr, 0);
                SettleUpload(false);
            });
            break;
        case kRecOk:
            break;
        case kRecRestartToken: {
            uint16_t length = 0;
            if (!records_.ReadU16(&length))
                return false;
            if (length > sizeof token_) {
                error_->Set(kCVStreamErrProtocol);  // nothing is written beyond the token's field
                return false;
            }
            if (!records_.Read(token_, length))
                return false;
            tokenLength_ = length;
            // FinishDownload keeps a broken-off download only if such a token has arrived, since
            // Run sends it back to resume.
            restartToken_ = true;
            break;
        }
        case kRecAuthStatus:
        case kRecAuthStatusExtended: {
            uint16_t authStatus = 0, value16 = 0;
            int32_t value = 0;
            if (!records_.ReadU16(&authStatus))
                return false;
            // The two record types differ only in the width of the value, 16 bits here and 32 in
            // the extended one.
            if (type == kRecAuthStatus) {
                if (!records_.ReadU16(&value16))
                    return false;
                value = value16;
            } else if (!records_.ReadI32(&value)) {
                return false;
            }
            outcome_.authStatus = authStatus;
            outcome_.authValue = value;
            // Status 3, 4 or 5 fails the synchronisation. With any other, a download-only run
            // moves its sequence ids now, as no upload acknowledgement will follow.
            if (authStatus >= 3 && authStatus <= 5)
                cvSetErrorInt2(kCVErrAuthFailed, authStatus, value);
            else if (info_->downloadOnly)
                MoveSequenceIds();
            break;
        }
        case kRecProtocolCheck: {
            uint16_t check = 0;
            if (!records_.ReadU16(&check))
                return false;
            if (check != 4)
                cvSetErrorInt(kCVErrProtocolCheck, check);
            break;
        }
        case kRecUploadAck: {
            uint8_t flags = 0;
            if (!records_.ReadU8(&flags))
                return false;
            outcome_.serverUploadFlag = flags & 1;
            outcome_.uploadOk = 1;
            // The acknowledged id moves to previous, and with the rows settled as uploaded the
            // next synchronisation has nothing to ask about.
            MoveSequenceIds();
            if (!info_->downloadOnly)
                SettleUpload(true);
            break;
        }
        case kRecKeepAliveInterval: {
            uint16_t seconds = 0;
            if (!records_.ReadU16(&seconds))
                return false;
            records_.SetKeepAliveInterval(seconds);
            // The server's interval replaces the one set in WriteHeader, both for the keep-alives
            // and for the stream's timeout.
            stack_->top->SetOption(0, kCVOptTimeout, seconds, nullptr);
            break;
        }
        case kRecSendDescriptions:
            if (!AnswerDescriptionRequest())
                return false;
            Notify(kCVSyncReceivingUploadAck);
            // Returns without touching done: the end of the first answer was already consumed, and
            // the kIdMain record still to come belongs to the request just sent.
            return true;
        case kRecPreviousUpload:
        case kRecAccepted:
            break;
        case kRecRejected:
            cvSetError(kCVErrServerRejected);
            break;
        case kRecCapabilities: {
            uint64_t server = 0, required = 0;
            if (!records_.ReadU64(&server) || !records_.ReadU64(&required))
                return false;
            // A resumed download is finished as it is; the next synchronisation offers what the server has.
            if (!CheckCapabilities(server, required, kIdMain, !resuming_))
                return false;
            break;
        }
        default:
            // Record types not handled above are taken as download data and must answer the
            // download request; any other id breaks the protocol.
            if (id != kIdDownload) {
                error_->Set(kCVStreamErrProtocol);
                return false;
            }
            // Once an error is posted nothing more is applied, but each record is still skipped to
            // its end so that the next one can be read.
            if (info_->uploadOnly || errorSet()) {
                records_.SkipRest();
                break;
            }
            if (!ApplyDownload(false))
                return !error_->IsSet();
            break;
    }
    if (id == kIdMain)
        *done = true;
    return !error_->IsSet();
}

bool CVSyncSession::ReadAnswer() {
    Notify(kCVSyncReceivingUploadAck);
    bool done = false;
    while (!done) {
        if (!records_.NextRecord()) {
            // The stream ended before the kIdMain record arrived. That counts as a read error even
            // if no layer reported one, or half an answer would be committed as a whole.
            if (!error_->IsSet())
                error_->Set(kCVStreamErrRead);
            ReportStream();
            return false;
        }
        // Only a broken stream ends the loop early; after a posted error such as a refused login
        // the remaining records are still read.
        if (!HandleRecord(&done) && error_->IsSet()) {
            ReportStream();
            return false;
        }
        if (status_.stop)
            return false;
    }
    return true;
}

void CVSyncSession::FinishDownload() {
    if (info_->uploadOnly || info_->ping || downloadFinished_)
        return;
    // Run calls this method both inside its repeat loop and after it. The flag makes the second
    // call for the same exchange do nothing, and NewExchange clears it.
    downloadFinished_ = true;
    // Keeps Suspend from releasing the engine mutex until the download is committed or undone.
    busy_ = true;
    if (!SyncError()) {
        Notify(kCVSyncCommittingDownload);
        if (!errorSet())
            CommitDownload();
        info_->partialDownloadRetained = 0;
    }
    // A second test rather than an else, because the notification or the commit above may itself
    // have failed and then needs the same clean-up.
    if (SyncError()) {
        ReportStream();
        const int32_t code = cvCurrentSqlCode();
        // The rows are kept only if the caller asked for it, the server sent a token, download
        // data was seen, and the failure was a lost connection or an interruption. In all other
        // cases they are discarded.
        if (info_->keepPartialDownload && restartToken_ && downloadSeen_ &&
            (code == kCVErrCommunication || code == kCVErrInterrupted)) {
            info_->partialDownloadRetained = 1;
            despiteError([&] { SaveRestartState(); });
        } else {
            Notify(kCVSyncRollingBackDownload);
            despiteError([&] {
                DiscardDownloadRows(db_);
                info_->partialDownloadRetained = 0;
                if (resuming_)
                    cvReadSyncState(true, nullptr);
            });
        }
    }
    busy_ = false;
    // Applying a large download can take long without traffic. busy_ is already false here, so the
    // I/O hooks may release the mutex again.
    if (connected_ && !error_->IsSet())
        records_.KeepAlive();
}

void CVSyncSession::RecordResult() {
    CVSyncResult result;
    if (ctx_)
        result.error.CopyFromContext(ctx_);  // before the error is parked for the write
    despiteError([&] {
        result.streamErrorCode = static_cast<int16_t>(outcome_.streamErrorCode);
        result.systemErrorCode = static_cast<int32_t>(outcome_.systemErrorCode);
        std::memcpy(result.streamErrorText, outcome_.streamErrorText, sizeof result.streamErrorText);
        result.uploadOk = outcome_.uploadOk;
        result.authStatus = outcome_.authStatus;
        result.authValue = outcome_.authValue;
        result.partialDownloadRetained = info_->partialDownloadRetained;
        // Stored with the result, so that a later session knows that rows still await an answer
        // even if this one never reaches Close.
        result.uploadUnknown = db_->uploadUnknown;
        result.sentBytes = status_.sentBytes;
        result.sentInserts = status_.sentInserts;
        result.sentUpdates = status_.sentUpdates;
        result.sentDeletes = status_.sentDeletes;
        result.receivedBytes = status_.receivedBytes;
        result.receivedInserts = status_.receivedInserts;
        result.receivedUpdates = status_.receivedUpdates;
        result.receivedIgnoredUpdates = status_.receivedUnchanged;
        result.receivedDeletes = status_.receivedDeletes;
        result.receivedIgnoredDeletes = status_.receivedMissingDeletes;
        result.receivedTruncateDeletes = status_.receivedTruncated;
        cvSyncResultStore(result, nullptr);
        cvSetStoreState(db_, 2);
        cvEndStatement();
        // The commit makes the sent marks and the sequence ids durable along with the result,
        // which Exchange relies on before it sends the request.
        cvCommit();
    });
}

void CVSyncSession::Close() {
    // Run ends every path here, early failures included, so each step tests whether its
    // counterpart was reached.
    if (stack_) {
        Notify(kCVSyncDisconnecting);
        Suspend();
        stack_->top->Disconnect();
        Resume();
        cvSyncStreamClose(cvEngineGlobals().streamRegistry, std::move(stack_));
    }
    streamList_.reset();
    std::fill(credentials_.identityPassword.begin(), credentials_.identityPassword.end(), '\0');
    // The stream error is copied after the disconnect, which may still change it, and before the
    // error area is cleared and detached below.
    outcome_.streamErrorCode = error_->Code();
    outcome_.systemErrorCode = error_->SystemCode();
    error_->FormatParameters(outcome_.streamErrorText, sizeof outcome_.streamErrorText);
    outcome_.partialDownloadRetained = info_->partialDownloadRetained;
    const bool failed = errorSet();
    status_.state = failed ? kCVSyncError : kCVSyncDone;
    // The result is written while the session is still in the system slot; a run that never
    // entered it stores nothing.
    if (db_ && inSystemSlot_)
        RecordResult();
    Notify(failed ? kCVSyncError : kCVSyncDone);
    outcome_.status = status_;
    error_->Clear();
    DetachEnvironment();
    // Only this session's own entry is removed from the database.
    if (db_ != nullptr && db_->syncRun == &run_)
        db_->syncRun = nullptr;
    if (synchronisingMarked_)
        cvDbEndSynchronising(db_);
    // Leaving the slot comes last, after everything that works on the database in the session's
    // name.
    if (inSystemSlot_)
        cvLeaveSystemSlot(ctx_, previousSlot_);
    inSystemSlot_ = false;
}

bool CVSyncSession::Exchange() {
    uint8_t unknown[16];
    // Must be read before WriteHeader, which stores a new current id when there is none. Read
    // later, an id would be found in every run and the question about an earlier upload asked
    // without cause.
    const bool outcomeUnknown = seqId(kCVPropSyncCurrSeqId, unknown);
    if (!outcomeUnknown && db_->uploadUnknown && !info_->ping) {
        // Rows await an answer but no sequence id is left to ask about them (a database that an earlier build
        // left so): sending them again is the only way they reach the server at all.
        despiteError([&] { SettleUpload(false); });
    }
    Notify(kCVSyncSendingHeader);
    bool ok = !errorSet();
    uint64_t capabilities = 0;
    if (ok && !cvPropertyGetInt64(kCVPropQzVersion, kCVCategorySys, &capabilities))
        ok = FirstContact();
    ok = ok && !errorSet() && WriteHeader();
    if (ok && !info_->ping) {
        ok = WritePublications();
        if (ok && outcomeUnknown)
            ok = AskPreviousUpload();
        ok = ok && WriteTableDescriptions(schemaCaching_);
        upload_ = !info_->downloadOnly;
        if (ok && upload_)
            ok = WriteUpload();
    }
    bool requestSent = false;  // from here on the server may commit the upload
    if (ok) {
        Notify(kCVSyncFinishingUpload);
        if (!info_->ping && !info_->downloadOnly) {
            // An error came up after the rows were marked but before anything was sent, so they go
            // back to pending; the unknown flag is not set.
            if (errorSet()) {
                if (uploadMarked_)
                    despiteError([&] { SettleUpload(false); });
            } else {
                db_->uploadUnknown = 1;
            }
            // Durable before the request goes out: the sent marks, the current sequence id and the flag
            // must survive a crash after the server has the upload, or the rows would go up twice.
            RecordResult();
        }
        // Tested after RecordResult, because storing the state can fail too, and then the request
        // must not go out.
        requestSent = !errorSet();
        ok = requestSent && WriteRequest();
    }
    if (!ok && !requestSent) {
        // Nothing the server could commit left the device: the rows marked by this upload are pending again and
        // a sequence id this synchronisation created goes.
        despiteError([&] {
            if (uploadMarked_)
                SettleUpload(false);
            // Only an id created by this exchange is removed. An older one may still stand for an
            // upload whose outcome the server has to tell.
            if (seqCreated_)
                cvPropertySetBytes(kCVPropSyncCurrSeqId, kCVCategorySys, nullptr, 0);
        });
    }
    // A request that failed on its way out (over HTTP the answer is awaited inside its send) may have reached a
    // server that committed it: the marks and the current sequence id stay, so that the next synchronisation asks
    // the previous-upload question before it uploads again.
    return ok;
}

void CVSyncSession::NewExchange() {
    // What one exchange learnt about its own upload and download; the counters go on adding up.
    upload_ = false;
    uploadMarked_ = false;
    seqCreated_ = false;
    downloadSeen_ = false;
    restartToken_ = false;
    tokenLength_ = 0;
    downloadTimeReceived_ = false;
    restartTable_ = 0;
    restartFragment_ = 0;
    restartOffset_ = 0;
    // Lets FinishDownload run again for the next exchange.
    downloadFinished_ = false;
    // Without this the loop in Run would not end; CheckCapabilities sets it again only if the
    // server still lacks something that was offered.
    restartExchange_ = false;
}

void CVSyncSession::Run() {
    if (!Prepare() || !OpenStack()) {
        Close();
        return;
    }
    // Needs resuming_, which Prepare sets. The promise is made in the download record of
    // WriteRequest, which a resumed run does not send.
    ackPromised_ = info_->sendDownloadAck && !info_->uploadOnly && !info_->ping && !resuming_;
    if (resuming_ && !LoadRestartState()) {
        Close();
        return;
    }
    bool ok = Connect();
    if (ok && resuming_) {
        records_.SetKeepAliveInterval(timeout_);
        stack_->top->SetOption(0, kCVOptTimeout, timeout_, nullptr);
        // A resumed run sends only the stored token and the position within the download. It
        // uploads nothing, and the answer goes through the same ReadAnswer.
        records_.BeginRecord(kReqResume);
        records_.WriteU16(tokenLength_);
        records_.WriteBytes(token_, tokenLength_);
        records_.WriteU16(1);
        records_.WriteU32(restartFragment_);
        records_.WriteU16(restartOffset_);
        ok = records_.EndMessage(1) || !StreamFailed();
    } else if (ok) {
        ok = Exchange();
    }
    if (ok && !errorSet())
        ok = ReadAnswer();
    // The server lacks a capability that was offered: this exchange ends as any other (its download committed),
    // then the conversation starts again with the offer the server can take.
    while (ok && restartExchange_ && !SyncError()) {
        FinishDownload();
        despiteError([&] { cvPurgeCommittedRows(); });
        // A failed commit ends the repetition. The call of FinishDownload below then does nothing,
        // since this exchange has already been finished.
        if (SyncError())
            break;
        NewExchange();
        ok = Exchange() && !errorSet() && ReadAnswer();
    }
    FinishDownload();
    despiteError([&] { cvPurgeCommittedRows(); });
    // Read after the commit or rollback, so that a failure in applying the download is what the
    // server is told.
    const int32_t code = cvCurrentSqlCode();
    if (connected_ && ackPromised_ && code != kCVErrCommunication && code != kCVErrAuthFailed &&
        code != kCVErrServerMessage && !error_->IsSet()) {
        Notify(kCVSyncSendingDownloadAck);
        // Negative codes are errors and are reported with their value; zero and positive codes,
        // such as warnings, acknowledge the download.
        if (code < 0) {
            records_.BeginRecord(kReqDownloadFailed);
            records_.WriteU32(static_cast<uint32_t>(code));
        } else {
            records_.BeginRecord(kReqDownloadAcked);
        }
    }
    // After a lost connection or an interruption no closing message is sent; other errors still
    // end the conversation in good order.
    if (connected_ && code != kCVErrCommunication && code != kCVErrInterrupted && !error_->IsSet()) {
        records_.BeginRecord(kReqEndOfSync);
        // Over HTTP the closing answer is not waited for; on other streams the rest is read up to
        // the record with this id.
        if (records_.EndMessage(1) && !http_)
            records_.SkipToRecord(65535);
        if (error_->IsSet())
            ReportStream();
        // Runs after the download has been committed or undone, also when an error is posted, and
        // leaves that error in place for Close to store.
        despiteError([&] { cvFireSyncComplete(db_); });
    }
    Close();
}
