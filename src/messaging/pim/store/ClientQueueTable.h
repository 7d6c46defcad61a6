// The client's persistent queues in the store: "qdcarequests", the outgoing asynchronous requests, first in first
// out by their growing, never reused id; and "qdcaresponses", the stored answers to server requests under the id
// of the request they answer.
//
// Records handed out are calloc'd, with heap copies of their texts (never null: NULL gives "") and bytes (null
// for NULL or no bytes, with length 0); the caller frees them with the Free function and the member flag set. A
// record passed in is only read during the call. On -3 and on failures the reads leave their outputs unwritten.
//
// A request is committed to the store file before InsertQDCARequest returns its id (each statement runs in its
// own transaction), so a process that dies afterwards loses nothing. Any thread; each call takes the store lock.
#pragma once

#include "messaging/common/MessagingTypes.h"

struct QDCARequestItem {
    ETINT32 lRequestId = 0;
    ETINT32 lTimeout = 0;
    char* pcObjectName = nullptr;  // owned
    char* pcMethodName = nullptr;  // owned
    ETINT32 lParamCount = 0;
    ETINT32 lRetryCounter = 0;
    char* pcResponse = nullptr;  // owned: the name of the handler of the answer
    UI8* pReqData = nullptr;     // owned: the serialised parameter list
    ETINT32 lReqDataLen = 0;
};

struct QDCAResponseItem {
    ETINT32 lRequestId = 0;
    ETINT32 lParamCount = 0;
    UI8* pRespData = nullptr;  // owned
    ETINT32 lRespDataLen = 0;
};

// 0 with the oldest queued request (not removed); -3 empty; -500; an OpenDb or SQLite code.
[[nodiscard]] ETINT32 ReadNextQDCARequest(QDCARequestItem** request);
// 0 with the number of queued requests of that object and method (exact names); an OpenDb, bind or SQLite code.
[[nodiscard]] ETINT32 ReadQueuedRequestCount(ETINT32* count, const char* objectName, const char* methodName);
// Queues the request (its lRequestId is ignored; Version 1). 0 with *requestId the new id; -1; an OpenDb code.
[[nodiscard]] ETINT32 InsertQDCARequest(const QDCARequestItem* request, ETINT32* requestId);
// RetryCounter + 1. 0; -3 when no such request; -1.
[[nodiscard]] ETINT32 IncrementRetryCounterForQDCARequest(ETINT32 requestId);
// 0 also when no such request; -1; an OpenDb or SQLite code.
ETINT32 DeleteQDCARequest(ETINT32 requestId);
ETINT32 DeleteAllQDCARequests();
// Frees the record, and with freeMembers its texts and bytes.
void FreeQDCARequestRecord(QDCARequestItem* request, int freeMembers);

// True when a response for the request id is stored; false otherwise and on every failure.
bool IsQDCAResponseInDB(ETINT32 requestId);
// 0 with the parameter count of the (first) stored response; -3 none; an OpenDb, bind or SQLite code.
[[nodiscard]] ETINT32 ReadQDCAResponseParamCountFromDB(ETINT32 requestId, ETINT32* paramCount);
// 0 with a new record of the (first) stored response; -3 none; -500; an OpenDb, bind or SQLite code.
[[nodiscard]] ETINT32 ReadQDCAResponseFromDB(ETINT32 requestId, QDCAResponseItem** response);
// Stores the response (no check for an earlier one). 0; -1.
[[nodiscard]] ETINT32 AddQDCAResponseToDB(const QDCAResponseItem* response);
ETINT32 DeleteAllQDCAResponsesFromDB();
void FreeQDCAResponseRecord(QDCAResponseItem* response, int freeMembers);

void FinalizeClientQueueStatements();
