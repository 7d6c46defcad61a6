// What the engine keeps of synchronisations between them: the result of the last one ("SyncState") and
// the restart state that lets an interrupted download continue ("RestartState"), both tagged catalog
// records stored as properties of category "sys"; and the small engine entries that the synchronisation
// client and the programming interface use around a synchronisation.
//
// Everything runs under the engine mutex on the current database (the cv* entries that take a context enter
// the engine themselves and check the connection, -108).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/CVError.h"
#include "engine/core/sync/CVSyncInfo.h"

struct CVDatabase;

constexpr uint32_t kCVNeverDownloadedMinutes = 999218880;
constexpr size_t kCVAuthInfoMax = 1000;

struct CVSyncResult {
    CVError error;  // SQL code, parameters and error position of the synchronisation
    int16_t streamErrorCode = 0;
    int32_t systemErrorCode = 0;
    char streamErrorText[80] = {};
    uint8_t uploadOk = 0;
    uint8_t ignoredRows = 0;
    uint16_t authStatus = 0;
    int32_t authValue = 0;
    uint8_t partialDownloadRetained = 0;
    uint32_t syncTimestamp[2] = {};  // packed as timestamps are packed
    uint32_t sentBytes = 0, sentInserts = 0, sentUpdates = 0, sentDeletes = 0;
    uint32_t receivedBytes = 0, receivedInserts = 0, receivedUpdates = 0, receivedIgnoredUpdates = 0;
    uint32_t receivedDeletes = 0, receivedIgnoredDeletes = 0, receivedTruncateDeletes = 0;
    // The database's upload-unknown flag as this result was stored: an upload was sent and its outcome not
    // yet learnt. Kept here so that a reopened database still asks the server before uploading again.
    uint8_t uploadUnknown = 0;
};

struct CVRestartState {
    uint16_t partialDownloadKept = 0;  // a download was interrupted and its rows were kept
    uint8_t clientId[16] = {};
    uint32_t client6 = 0;
    uint64_t client8 = 0;
    uint16_t client7 = 0;  // cleared together with partialDownloadKept
    uint32_t rowPage = 0;  // the row being received (0: none)
    uint16_t rowLength = 0;
    uint32_t rowId = 0;
    uint16_t longSlotsLeft = 0;
    uint16_t longSlots = 0;
    uint16_t client14 = 0;
    uint16_t rowTable = 0;
    uint16_t client16 = 0, client17 = 0;
    uint8_t checkpointStore = 0;  // CheckpointStore of the interrupted synchronisation
    uint32_t client19 = 0, client20 = 0, client21 = 0, client22 = 0;
    std::optional<std::string> clientText;
};

// Reads "SyncState". False when nothing is stored (the result is then zero). authInfo (may be null) gets at
// most size - 1 characters; *authInfoNull tells whether a NULL text was stored.
bool cvSyncResultLoad(CVSyncResult* result, std::string* authInfo, bool* authInfoNull);
// Replaces "SyncState" (authInfo null: a NULL text; longer than 1,000 characters: cut). False on failure.
bool cvSyncResultStore(const CVSyncResult& result, const std::string* authInfo);
// Engine entry: the stored result of ctx's database (zero when none). False when nothing is stored or the
// connection check failed.
bool cvReadLastSyncResult(CVContext* ctx, CVSyncResult* result);

bool cvSyncStateLoad(CVRestartState* state);
bool cvSyncStateStore(const CVRestartState& state);
// Whether a partial download is kept; *checkpointStore (may be null) gets its CheckpointStore byte. With
// discard, a kept download is forgotten: "SyncState" loses its partial-download-retained mark and the
// restart state its kept mark (the kept rows themselves are the caller's to roll back).
bool cvReadSyncState(bool discard, uint8_t* checkpointStore);

// Forgets a kept partial download and rolls its rows back (every row version of the internal slot 14),
// with a checkpoint after each table when the download ran with CheckpointStore. True when one was kept.
// Does not commit. Engine mutex held, on the current connection.
bool cvDiscardPartialDownload();
// Engine entry: the same under the engine mutex on ctx's connection, then store state 2 and a commit with a
// flush; -1103 when no partial download is kept.
bool cvRollbackPartialDownload(CVContext* ctx);

// The synchronisation client's protocol stream (CVSyncProtocolStream), as far as the engine calls it.
class CVSyncKeepAliveStream {
  public:
    virtual ~CVSyncKeepAliveStream() = default;
    // When the keep-alive interval has passed and the network is idle, sends what keeps the server waiting;
    // false once the stream has failed.
    virtual bool KeepAlive() = 0;
};
// A synchronisation in progress, owned by the synchronisation client; CVDatabase::syncRun points at it while
// it runs.
struct CVSyncRun {
    CVSyncKeepAliveStream* protocolStream = nullptr;
};
// Called while the engine works on local data during a synchronisation: the keep-alive of the run's protocol
// stream, or without a run of the current database's running synchronisation; nothing without either.
void cvSyncKeepAlive(CVSyncRun* run);

// Deletions are uploaded (start) or applied locally only (stop) for the connection. Stop returns true when
// deletions were uploaded before (and when the connection check fails).
bool cvStartSynchronizationDelete(CVContext* ctx);
bool cvStopSynchronizationDelete(CVContext* ctx);

// The last download time of publications as stored (minute word, microseconds, zone).
struct CVDownloadTime {
    uint32_t minutes = kCVNeverDownloadedMinutes;
    uint32_t micros = 0;
    uint16_t zone = 0;
};
// Every publication of the list (empty: the default one) back to "never downloaded"; stores their records.
bool cvResetLastDownloadTime(CVContext* ctx, const char* publicationList);
// The list must select exactly one publication (-1106 otherwise; "*" selects all but the default).
bool cvGetLastDownloadTime(CVContext* ctx, const char* publicationList, CVDownloadTime* out);
// For every publication whose bit is set: the time, stored in its catalog record; then the statement ends.
bool cvDbSetLastDownloadTime(CVDatabase* db, uint64_t publicationMask, const CVDownloadTime& time);

// A failed network stream in the error block: code 218 (cancelled) posts -299, any other -1305 with the
// stream code, at most 80 characters of the stream's parameter text and the system error code.
void cvReportStreamError(int32_t streamCode, const char* parameterText, int32_t systemCode);
// Whether the saved error of the request is a communication error.
bool cvSavedErrorIsCommError();
