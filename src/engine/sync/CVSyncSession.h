#pragma once
// CVSyncSession: one synchronisation, as a state machine run on the caller's thread inside one engine entry.
//
//   checks -> [kept download: discard | resume] -> open stack -> connect -> first contact (capabilities)
//     -> header (hello, sequence ids, authentication) -> publications -> [previous-upload question]
//     -> table descriptions -> upload -> request -> answer (acknowledgement, download) -> commit or discard
//     -> [download acknowledgement] -> end of synchronisation -> close, record the result
//
//   A server that lacks a capability the client offered (its capabilities record in the answer) gets the rest of
//   that exchange as usual (answer read, download committed or discarded), then the conversation starts again at
//   the header with the offer reduced to what the server has.
//
// The allocator, the stream error record and the wait callback of the stack are the database's stream environment
// (CVDatabase::syncHook), created by its first synchronisation and released when the database closes; a session
// binds itself to it from opening the stack until it closes.
//
// Invariants:
//   1. Every path out of Run() closes the stack, records the result, clears the synchronising mark and leaves the
//      internal transaction slot, whatever error is set.
//   2. A row carries transaction mark 2 (sent) only between its upload and the answer about it; the answer (or
//      the previous-upload question of a later synchronisation) makes it synchronised or pending again.
//   3. Rows of an unfinished download belong to the internal slot 14 (new versions with mark 1, replaced or deleted
//      ones with delete mark 8): committing makes them the committed rows, discarding restores what was there.
//   4. The password and the authentication parameters go only into the authentication records of the stack the
//      caller configured; they never enter an error text, a parameter list or a trace.
//
// Engine mutex: held, except around network I/O and connecting (unless DisableConcurrency, or while rows are
// applied) and around observer calls when "block_on_observer" is 0.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/sync/CVSyncInfo.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/core/sync/CVSyncStreamEnv.h"
#include "engine/stream/CVStreamRegistry.h"
#include "engine/sync/CVSyncClient.h"
#include "engine/sync/CVSyncDownloadReader.h"
#include "engine/sync/CVSyncProtocolStream.h"

// The stream environment of the database, created by its first synchronisation (null without memory) and released
// by cvReleaseSyncEnvironment when the database closes; the client owns it meanwhile, so that a database destroyed
// without a close does not lose it. Engine mutex held.
CVSyncStreamEnv* cvSyncEnvironment(CVDatabase* db);
void cvReleaseSyncEnvironment(CVDatabase* db);
// The transport credentials stored in the database (trusted certificates, identity and its password). Mutex held.
void cvSyncLoadCredentials(CVStreamCredentials* credentials);
// The capability masks of cvSetSyncCapabilities as the extra block's client words (required low and high, then
// offerable low and high).
void cvSyncCapabilityWords(uint32_t words[4]);

class CVSyncSession : public CVSyncDownloadSink {
  public:
    CVSyncSession(CVContext* ctx, CVSyncInfo* info, CVSyncObserverFn observer, void* observerData);
    ~CVSyncSession() override;

    // Runs the synchronisation (engine entered, connection checked). Errors are posted.
    void Run();
    const CVSyncOutcome& Outcome() const { return outcome_; }

    // Observer and the engine-mutex hooks.
    void Notify(uint32_t state, const CVTableDescriptor* table = nullptr);
    void Suspend();
    void Resume();
    int WaitCallback();

  private:
    // --- CVSyncSession.cpp: the driver ---
    bool Prepare();
    bool AttachEnvironment();
    void DetachEnvironment();
    bool OpenStack();
    bool Connect();
    bool Exchange();
    void NewExchange();
    bool FirstContact();
    // The server's capability masks: incompatible (record 60, stream error 231) or, when it lacks an offered
    // capability, a restart of the exchange noted.
    bool CheckCapabilities(uint64_t server, uint64_t required, uint16_t answerId, bool mayRestart);
    bool WriteHeader();
    bool WritePublications();
    bool AskPreviousUpload();
    bool WriteSequenceIds();
    bool WriteRequest();
    bool ReadAnswer();
    bool HandleRecord(bool* done);
    bool ReadServerError();
    bool AnswerDescriptionRequest();
    void FinishDownload();
    void Close();
    void RecordResult();
    bool StreamFailed();
    void ReportStream();
    bool SyncError() const;

    // --- CVSyncUpload.cpp: descriptions, upload rows, acknowledgement ---
    void WriteDescriptionPayload();
    bool WriteTableDescriptions(bool digestOnly);
    bool WriteUpload();
    bool WriteTableRows(CVTableDescriptor* table);
    bool WriteRowEntry(CVTableDescriptor* table, uint8_t action, uint32_t rowId, uint32_t record);
    bool WriteLongValues(CVTableDescriptor* table, CVRowBuffer& row);
    // Committed: rows marked sent become synchronised. Otherwise they return to pending. Both clear the marks
    // of rows committed during the synchronisation.
    void SettleUpload(bool committed);
    void MoveSequenceIds();

    // --- CVSyncDownload.cpp: applying the download ---
    bool ApplyDownload(bool resuming);
    bool BeginTable(size_t position) override;
    void BeforeOperation(size_t position) override;
    bool Upsert(size_t position, CVSyncDownloadRow& row) override;
    bool Remove(size_t position, CVSyncDownloadRow& key) override;
    bool Truncate(size_t position) override;
    bool AfterRow() override;
    void CommitDownload();
    void SaveRestartState();
    bool LoadRestartState();

  public:
    // Rows of slot 14 back to what they were (a discarded download); also used for a kept download that is not
    // resumed. Mutex held, internal slot current.
    static void DiscardDownloadRows(CVDatabase* db);

  private:
    CVContext* ctx_;
    CVDatabase* db_ = nullptr;
    CVSyncInfo* info_;
    CVSyncObserverFn observer_;
    void* observerData_;
    CVSyncExtraParms extra_;
    CVSyncStatus status_;
    CVSyncOutcome outcome_;
    uint8_t previousSlot_ = kCVNoTransactionSlot;
    bool inSystemSlot_ = false;
    bool synchronisingMarked_ = false;

    uint64_t mask_ = 1;
    std::vector<CVTableDescriptor*> tables_;  // synchronised tables in order
    std::vector<size_t> publications_;        // indexes into db_->publications, as in record 2
    std::vector<uint32_t> sameKeyRows_;       // the download's look-up of each row's key, reused
    std::vector<uint8_t> compareImage_;       // a replacing row's image, reused
    std::string remoteId_;

    CVStreamAllocator ownAllocator_{};  // until the database's environment is bound
    CVStreamError ownError_;
    CVSyncStreamEnv* env_ = nullptr;
    CVStreamAllocator* allocator_ = &ownAllocator_;
    CVStreamError* error_ = &ownError_;
    std::unique_ptr<CVSyncStream> stack_;
    std::unique_ptr<CVParmList> streamList_;
    CVStreamCredentials credentials_;
    CVSyncProtocolStream records_;
    CVSyncRun run_;  // what the engine's keep-alive reaches through the database while this runs
    bool connected_ = false;
    bool http_ = false;

    // Session parameters from the stream parameters.
    bool blockOnObserver_ = true;
    bool reduceObserverCalls_ = true;
    uint32_t readBufferSize_ = 2048;
    uint32_t timeout_ = 240;
    bool schemaCaching_ = true;

    // Engine-mutex release.
    int suspendDepth_ = 0;
    bool busy_ = false;
    CVEngineSaveArea save_{};
    uint32_t lastObserverMillis_ = 0;
    bool observerTimerRunning_ = false;

    // Exchange state.
    bool resuming_ = false;
    bool upload_ = false;        // this synchronisation uploads
    bool uploadMarked_ = false;  // rows were marked sent by this synchronisation
    bool seqCreated_ = false;    // this synchronisation created SyncCurrSeqID
    bool ackPromised_ = false;
    bool downloadSeen_ = false;
    bool restartToken_ = false;
    uint8_t token_[16] = {};
    uint16_t tokenLength_ = 0;
    uint32_t serverMinutes_ = 0, serverMicros_ = 0;
    bool downloadTimeReceived_ = false;
    uint64_t required_ = 1;   // capabilities the server must have
    uint64_t offerable_ = 1;  // capabilities the client can offer
    uint64_t offered_ = 1;    // offered in this exchange
    bool restartExchange_ = false;
    bool downloadFinished_ = false;

    // Download position (for a kept partial download).
    size_t restartTable_ = 0;
    uint32_t restartFragment_ = 0;
    uint16_t restartOffset_ = 0;
    uint32_t resumeFragmentBase_ = 0;
    uint32_t rowsReceived_ = 0;
    uint32_t bytesAtKeepAlive_ = 0;
    uint32_t rowLimit_ = 0;
    uint64_t headerKept_ = 0;
};
