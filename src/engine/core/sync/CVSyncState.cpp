#include "engine/core/sync/CVSyncState.h"

#include <cstring>
#include <type_traits>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVProperty.h"

namespace {

constexpr int32_t kStreamCancelled = 218;

template <typename T>
void number(CVCatalogRecord* r, uint32_t tag, T* field) {
    uint64_t v = static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(*field));
    r->ExchangeNumber(tag, &v);
    if (!r->Writing())
        *field = static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

void exchangeResult(CVCatalogRecord* r, CVSyncResult* s, std::string* authInfo, bool* authNull) {
    r->ExchangeMarker(3);
    number(r, 4, &s->error.sqlcode);
    number(r, 5, &s->error.parmLength);
    r->ExchangeBytes(6, reinterpret_cast<uint8_t*>(s->error.parms), sizeof s->error.parms);
    number(r, 7, &s->error.errorPosition);
    number(r, 8, &s->streamErrorCode);
    number(r, 9, &s->systemErrorCode);
    r->ExchangeBytes(10, reinterpret_cast<uint8_t*>(s->streamErrorText), sizeof s->streamErrorText);
    r->ExchangeByte(11, &s->uploadOk);
    r->ExchangeByte(12, &s->ignoredRows);
    number(r, 13, &s->authStatus);
    number(r, 14, &s->authValue);
    r->ExchangeByte(15, &s->partialDownloadRetained);
    number(r, 16, &s->syncTimestamp[0]);
    number(r, 17, &s->syncTimestamp[1]);
    number(r, 18, &s->sentBytes);
    number(r, 19, &s->sentInserts);
    number(r, 20, &s->sentUpdates);
    number(r, 21, &s->sentDeletes);
    number(r, 22, &s->receivedBytes);
    number(r, 23, &s->receivedInserts);
    number(r, 24, &s->receivedUpdates);
    number(r, 27, &s->receivedIgnoredUpdates);
    number(r, 25, &s->receivedDeletes);
    number(r, 28, &s->receivedIgnoredDeletes);
    number(r, 29, &s->receivedTruncateDeletes);
    r->ExchangeString(26, authInfo, kCVAuthInfoMax, authNull);
    // After the text, so that records written before the flag existed read it as 0.
    r->ExchangeByte(kCVSyncResultUploadUnknownTag, &s->uploadUnknown);
}

void exchangeRestart(CVCatalogRecord* r, CVRestartState* s) {
    r->ExchangeMarker(3);
    number(r, 4, &s->partialDownloadKept);
    r->ExchangeBytes(5, s->clientId, sizeof s->clientId);
    number(r, 6, &s->client6);
    number(r, 7, &s->client7);
    number(r, 8, &s->client8);
    number(r, 9, &s->rowPage);
    number(r, 10, &s->rowLength);
    number(r, 11, &s->rowId);
    number(r, 12, &s->longSlotsLeft);
    number(r, 13, &s->longSlots);
    number(r, 14, &s->client14);
    number(r, 15, &s->rowTable);
    number(r, 16, &s->client16);
    number(r, 17, &s->client17);
    r->ExchangeByte(18, &s->checkpointStore);
    number(r, 19, &s->client19);
    number(r, 20, &s->client20);
    number(r, 21, &s->client21);
    number(r, 22, &s->client22);
    if (r->Writing()) {
        if (s->clientText) {
            std::string text = *s->clientText;
            r->ExchangeString(23, &text);
        }
    } else if (r->NextTag() == 23) {
        std::string text;
        r->ExchangeString(23, &text);
        s->clientText = text;
    } else {
        s->clientText.reset();
    }
}

template <typename R, typename F>
R onConnection(CVContext* ctx, R failed, F f) {
    R result = failed;
    cvEngineEnter(ctx);
    if (cvCheckConnection()) {
        result = f();
    }
    cvEngineLeave();
    return result;
}

}  // namespace

bool cvSyncResultLoad(CVSyncResult* result, std::string* authInfo, bool* authInfoNull) {
    *result = CVSyncResult{};
    std::vector<uint8_t> bytes;
    std::string text;
    bool isNull = true;
    bool found = cvCurrentDatabase() && cvPropertyGetLong(kCVPropSyncState, kCVCategorySys, &bytes);
    if (found) {
        CVCatalogRecord record;
        record.OpenRead(std::move(bytes));
        isNull = false;
        exchangeResult(&record, result, &text, &isNull);
    }
    if (authInfo)
        *authInfo = text;
    if (authInfoNull)
        *authInfoNull = isNull;
    return found;
}

bool cvSyncResultStore(const CVSyncResult& result, const std::string* authInfo) {
    CVSyncResult copy = result;
    std::string text = authInfo ? *authInfo : std::string();
    bool isNull = authInfo == nullptr;
    CVCatalogRecord record;
    record.OpenWrite();
    exchangeResult(&record, &copy, &text, &isNull);
    record.Finish();
    return cvPropertySetLong(kCVPropSyncState, kCVCategorySys, record.Bytes());
}

bool cvReadLastSyncResult(CVContext* ctx, CVSyncResult* result) {
    *result = CVSyncResult{};
    return onConnection(ctx, false, [&] { return cvSyncResultLoad(result, nullptr, nullptr); });
}

bool cvSyncStateLoad(CVRestartState* state) {
    *state = CVRestartState{};
    std::vector<uint8_t> bytes;
    if (!cvCurrentDatabase() || !cvPropertyGetLong(kCVPropRestartState, kCVCategorySys, &bytes)) {
        return false;
    }
    CVCatalogRecord record;
    record.OpenRead(std::move(bytes));
    exchangeRestart(&record, state);
    return true;
}

bool cvSyncStateStore(const CVRestartState& state) {
    CVRestartState copy = state;
    CVCatalogRecord record;
    record.OpenWrite();
    exchangeRestart(&record, &copy);
    record.Finish();
    return cvPropertySetLong(kCVPropRestartState, kCVCategorySys, record.Bytes());
}

bool cvReadSyncState(bool discard, uint8_t* checkpointStore) {
    CVRestartState state;
    cvSyncStateLoad(&state);
    if (checkpointStore)
        *checkpointStore = state.checkpointStore;
    bool kept = state.partialDownloadKept != 0;
    if (discard && kept) {
        CVSyncResult result;
        std::string authInfo;
        bool authNull = true;
        if (cvSyncResultLoad(&result, &authInfo, &authNull)) {
            result.partialDownloadRetained = 0;
            cvSyncResultStore(result, authNull ? nullptr : &authInfo);
        }
        state.partialDownloadKept = 0;
        state.client7 = 0;
        cvSyncStateStore(state);
    }
    return kept;
}

namespace {

void keepAliveBetweenTables() {
    cvSyncKeepAlive(nullptr);
}

}  // namespace

bool cvDiscardPartialDownload() {
    CVDatabase* db = cvCurrentDatabase();
    if (!db) {
        return false;
    }
    uint8_t checkpointStore = 0;
    const bool kept = cvReadSyncState(true, &checkpointStore);
    if (kept && cvCurrentSqlCode() >= 0) {
        cvDbRollbackInternalRows(db, checkpointStore != 0, keepAliveBetweenTables);
    }
    return kept && cvCurrentSqlCode() >= 0;
}

bool cvRollbackPartialDownload(CVContext* ctx) {
    return onConnection(ctx, false, [] {
        CVDatabase* db = cvCurrentDatabase();
        if (!cvDiscardPartialDownload()) {
            if (cvCurrentSqlCode() >= 0)
                cvSetError(kCVErrNoPartialDownload);
            return false;
        }
        cvSetStoreState(db, kCVStateOpen);
        if (cvCommit() == 0)
            cvCheckpoint(db);
        return cvCurrentSqlCode() >= 0;
    });
}

void cvSyncKeepAlive(CVSyncRun* run) {
    if (!run) {
        CVDatabase* db = cvCurrentDatabase();
        run = db ? db->syncRun : nullptr;
    }
    if (run && run->protocolStream) {
        run->protocolStream->KeepAlive();  // a failed stream shows at its next use
    }
}

bool cvStartSynchronizationDelete(CVContext* ctx) {
    return onConnection(ctx, false, [] {
        if (CVTransactionEntry* tx = cvCurrentTransactionEntry())
            tx->flags &= ~kCVTxDeletesNotUploaded;
        return true;
    });
}

bool cvStopSynchronizationDelete(CVContext* ctx) {
    return onConnection(ctx, true, [] {
        CVTransactionEntry* tx = cvCurrentTransactionEntry();
        if (!tx)
            return true;
        bool wasClear = (tx->flags & kCVTxDeletesNotUploaded) == 0;
        tx->flags |= kCVTxDeletesNotUploaded;
        return wasClear;
    });
}

bool cvDbSetLastDownloadTime(CVDatabase* db, uint64_t publicationMask, const CVDownloadTime& time) {
    for (size_t i = 0; i < db->publications.size() && i < 64; ++i) {
        if (publicationMask & (uint64_t{1} << i)) {
            CVPublication& p = db->publications[i];
            p.downloadMinutes = time.minutes;
            p.downloadMicros = time.micros;
            p.downloadZone = time.zone;
            if (!cvDbStorePublication(db, p))
                return false;
        }
    }
    cvEndStatement();
    return cvCurrentSqlCode() >= 0;
}

bool cvResetLastDownloadTime(CVContext* ctx, const char* publicationList) {
    return onConnection(ctx, false, [&] {
        CVDatabase* db = cvCurrentDatabase();
        uint64_t mask = cvParsePublicationList(db, publicationList ? publicationList : "", true);
        if (mask == 0 || cvCurrentSqlCode() < 0)
            return false;
        return cvDbSetLastDownloadTime(db, mask, CVDownloadTime{});
    });
}

bool cvGetLastDownloadTime(CVContext* ctx, const char* publicationList, CVDownloadTime* out) {
    *out = CVDownloadTime{};
    return onConnection(ctx, false, [&] {
        CVDatabase* db = cvCurrentDatabase();
        uint64_t mask = cvParsePublicationList(db, publicationList ? publicationList : "", true);
        if (cvCurrentSqlCode() < 0)
            return false;
        // "*" selects every publication but the default one: none, or several, is not one.
        if (mask == 0 || (mask & (mask - 1)) != 0) {
            cvSetError(kCVErrOnePublicationWanted);
            return false;
        }
        size_t i = 0;
        while (!(mask & (uint64_t{1} << i)))
            ++i;
        if (i >= db->publications.size())
            return false;
        const CVPublication& p = db->publications[i];
        out->minutes = p.downloadMinutes;
        out->micros = p.downloadMicros;
        out->zone = p.downloadZone;
        return true;
    });
}

void cvReportStreamError(int32_t streamCode, const char* parameterText, int32_t systemCode) {
    if (streamCode == kStreamCancelled) {
        cvSetError(kCVErrInterrupted);
        return;
    }
    char text[81];
    std::strncpy(text, parameterText ? parameterText : "", 80);
    text[80] = '\0';
    cvSetErrorFmt(kCVErrCommunication, "dsd", streamCode, text, systemCode);
}

bool cvSavedErrorIsCommError() {
    return cvSavedErrorCode() == kCVErrCommunication;
}
