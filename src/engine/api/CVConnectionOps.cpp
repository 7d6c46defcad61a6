// The connection's operations that reach engine services beyond statements: the child list and text buffer,
// transactions and checkpoints, users, database properties, synchronisation, upload counts and download
// times, the database check, event notifications; and the feature enables of the entry points.
#include <strings.h>

#include <cstdarg>
#include <cstring>
#include <type_traits>

#include "engine/api/CVApiImpl.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVUsers.h"
#include "engine/core/events/CVEvents.h"
#include "engine/core/schema/CVForeignKeys.h"
#include "engine/core/schema/CVServiceEntries.h"
#include "engine/core/sync/CVSyncState.h"
#include "engine/core/tables/CVAutoincrement.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/stream/CVStreamRegistry.h"
#include "engine/sync/CVSyncClient.h"

// Observers reach the engine's synchronisation functions exactly as the caller passed them,
// without a cast or wrapper, so the two function types have to stay identical. Changing one alone
// stops the build here.
static_assert(std::is_same_v<CVSyncObserver, CVSyncObserverFn>, "the interface's observer is the engine's");

// ---- child list and text buffer

int ConnectionImpl::CountOpenChildren() {
    int n = 0;
    for (CVConnectionChild* c = children; c != nullptr; c = c->nextChild)
        ++n;
    return n;
}

// The child goes in at the head, so the list runs from newest to oldest: linking A and then B
// gives B, A. The child must not be on a list already, because its nextChild is overwritten;
// linking the current head a second time would make it point to itself and the walks over the list
// would not end.
void ConnectionImpl::Link(CVConnectionChild* child) {
    child->nextChild = children;
    child->owningList = &children;
    children = child;
}

// Walks the links rather than the children: p is the address of whichever pointer leads to the
// current child, so removing the head and removing one further down are the same assignment. The
// child is only detached, not freed, and a child that is not on the list changes nothing.
void ConnectionImpl::Unlink(CVConnectionChild* child) {
    for (CVConnectionChild** p = &children; *p != nullptr; p = &(*p)->nextChild)
        if (*p == child) {
            *p = child->nextChild;
            child->nextChild = nullptr;
            child->owningList = nullptr;
            return;
        }
}

// textCapacity only grows and counts the NUL, while the string's size does not: n = 200 raises 129
// to 201, and a later n = 10 leaves it at 201. The pointer lasts until the buffer is next changed,
// as the connection has just this one.
char* ConnectionImpl::TextRoom(size_t n) {
    if (n + 1 > textCapacity)
        textCapacity = n + 1;
    textBuffer.resize(n);
    return textBuffer.data();
}

// The text is copied, so callers may pass a temporary or a local buffer. The result is overwritten
// by the next operation that returns a text from this connection. A long text also raises
// textCapacity, and with it the longest value that GetDatabaseProperty will return.
const char* ConnectionImpl::Text(const std::string& text) {
    TextRoom(text.size());
    textBuffer.assign(text);
    return textBuffer.c_str();
}

// ---- transactions, users, options

bool ConnectionImpl::QueryFirstValue(void* buffer, uint32_t size, int valueType, const char* sql, ...) {
    va_list args;
    va_start(args, sql);
    bool ok = QueryFirstValueV(buffer, size, valueType, sql, args);
    va_end(args);
    return ok;
}

// Success is read from the connection's error code afterwards. Ok() accepts zero and positive
// codes, so a commit that ends with a warning still returns true.
bool ConnectionImpl::Commit() {
    cvStmtCommit(context);
    return Ok();
}

bool ConnectionImpl::Rollback() {
    cvStmtRollback(context);
    return Ok();
}

bool ConnectionImpl::Checkpoint() {
    // The current database is looked up inside the callback, because it is cvOnConnection that
    // ties the work to this connection's context.
    cvOnConnection(context, [] { cvCheckpoint(cvCurrentDatabase(), false, true); });
    return Ok();
}

bool ConnectionImpl::SetUserPassword(const char* user, const char* password) {
    // Clearing first matters for the result as well: the final Ok() looks at the context, and an
    // error left by an earlier operation would otherwise turn a success into false.
    context->ClearError();
    if (user == nullptr || password == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    return cvUserSetLocked(context, user, password) && Ok();
}

bool ConnectionImpl::DropUser(const char* user) {
    context->ClearError();
    if (user == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    return cvUserDeleteLocked(context, user) && Ok();
}

bool ConnectionImpl::StartSynchronizationDelete() {
    cvStartSynchronizationDelete(context);
    return Ok();
}

bool ConnectionImpl::StopSynchronizationDelete() {
    cvStopSynchronizationDelete(context);  // whether deletes were uploaded before is not passed on
    return Ok();
}

bool ConnectionImpl::ChangeEncryptionKey(const char* newKey) {
    context->ClearError();
    if (newKey == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    // Starts as false so that the method reports failure if the callback does not run or the key
    // change is refused. An empty key is passed on; only null is rejected above.
    bool changed = false;
    cvOnConnection(context, [&] { changed = cvStoreChangeKey(cvCurrentDatabase()->store.get(), newKey); });
    return changed && Ok();
}

namespace {

// Runs "SELECT db_property( ? )" for the name and leaves the result set on its row; null with the error.
struct PropertyQuery {
    CVPreparedStatement* statement = nullptr;
    CVResultSet* rows = nullptr;
    bool onRow = false;
    ConnectionImpl* connection;

    // Each step runs only if the one before it worked, so onRow is true just when a row was
    // fetched and its value is not null. Users must test onRow before touching rows, which may be
    // null. The length -1 means that the name is read up to its NUL.
    PropertyQuery(ConnectionImpl* c, const char* name) : connection(c) {
        statement = c->PrepareStatement("SELECT db_property( ? )");
        if (statement == nullptr || !statement->SetParameterString(1, name, -1))
            return;
        rows = statement->ExecuteQuery();
        onRow = rows != nullptr && rows->Next() && !rows->IsNull(1);
    }
    // Closing the result set and the statement are operations on the same context and could
    // replace its error. The error of the query is therefore saved first and put back last, so
    // that the caller of the property methods sees why the query gave nothing. The rows are closed
    // before the statement that produced them.
    ~PropertyQuery() {
        CVError kept;
        kept.CopyFromContext(connection->context);
        if (rows != nullptr)
            rows->Close();
        if (statement != nullptr)
            statement->Close();
        kept.CopyToContext(connection->context);
    }
};

}  // namespace

const char* ConnectionImpl::GetDatabaseProperty(const char* name) {
    context->ClearError();
    if (name == nullptr) {
        SetError(kCVErrInvalidArgument);
        return nullptr;
    }
    PropertyQuery query(this, name);
    if (!query.onRow || !Ok())
        return nullptr;
    // A text longer than the buffer gives null: the caller cannot tell a cut text from the whole.
    uint32_t length = query.rows->GetStringLength(1);
    // The extra 1 is for the NUL. With the initial capacity of 129, a value of 128 bytes fits (129
    // > 129 is false) and one of 129 bytes returns null, with no error set by this check.
    if (length + 1 > textCapacity)
        return nullptr;
    // Sizes the string to its full capacity so that GetString can write straight into it: capacity
    // 129 gives 128 characters plus the string's own terminator, which together are the 129 bytes
    // passed as the size.
    char* out = TextRoom(textCapacity - 1);
    if (!query.rows->GetString(1, out, static_cast<uint32_t>(textCapacity)))
        return nullptr;
    // Cuts the string back to the text actually written, so its size no longer covers the unused
    // room. textCapacity keeps its value.
    textBuffer.resize(std::strlen(out));
    return textBuffer.c_str();
}

// Returns 0 for a null property, for a failure and for a true value of 0; only the connection's
// error tells a failure from the others.
uint32_t ConnectionImpl::GetDatabasePropertyInt(const char* name) {
    context->ClearError();
    if (name == nullptr) {
        SetError(kCVErrInvalidArgument);
        return 0;
    }
    PropertyQuery query(this, name);
    if (!query.onRow || !Ok())
        return 0;
    // The value arrives as a signed 64-bit integer, so the upper half of the unsigned range
    // survives the trip: 3000000000 comes back as 3000000000 and not as a negative number.
    auto value = static_cast<uint32_t>(query.rows->GetIntegerOfType(1, kCVValueUInt32));
    return Ok() ? value : 0;
}

// ---- synchronisation

void ConnectionImpl::ResetSyncInfo(CVSyncInfo* info) {
    if (info != nullptr)
        cvSyncInfoInit(info);
}

bool ConnectionImpl::SetSyncProfile(const char* profileName, const CVSyncInfo* info) {
    context->ClearError();
    if (profileName == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    return cvSetSyncProfile(context, profileName, info) && Ok();
}

bool ConnectionImpl::Synchronize(CVSyncInfo* info) {
    return cvSynchronize(context, info) && Ok();
}

bool ConnectionImpl::SynchronizeByProfileName(const char* profileName, const char* parameters, CVSyncObserver observer,
                                              void* userData) {
    return cvSynchronizeByProfileName(context, profileName, parameters, observer, userData) && Ok();
}

bool ConnectionImpl::RollbackPartialDownload() {
    return cvRollbackPartialDownload(context) && Ok();
}

bool ConnectionImpl::ReadLastSyncResult(CVSyncResult* result) {
    context->ClearError();
    if (result == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    return cvReadLastSyncResult(context, result);
}

bool ConnectionImpl::SetSynchronizationObserver(CVSyncObserver observer, void* userData) {
    cvSetSynchronizationObserver(context, observer, userData);
    return true;
}

uint64_t ConnectionImpl::GetLastAutoincrementValue() {
    return cvGetLastAutoincrementValue(context);
}

uint32_t ConnectionImpl::GetGlobalAutoincrementPercentUsed() {
    // Stays 0 if the callback does not run, so a 0 alone does not prove that the range is unused.
    uint32_t percent = 0;
    cvOnConnection(context, [&] { percent = cvGlobalAutoincrementPercentUsed(&cvCurrentDatabase()->rows); });
    return percent;
}

uint32_t ConnectionImpl::CountUploadRows(const char* publications, uint32_t threshold) {
    // A null publication list is passed to the engine as an empty string, here and in the two
    // download time methods.
    return cvCountUploadRows(context, publications != nullptr ? publications : "", threshold);
}

bool ConnectionImpl::GetLastDownloadTime(const char* publications, CVDateParts* time) {
    context->ClearError();
    if (time == nullptr) {
        SetError(kCVErrInvalidArgument);
        return false;
    }
    // The engine fills a local structure first, so the caller's time is left untouched when the
    // lookup fails. Only a complete result is converted into date parts.
    CVDownloadTime stored;
    if (!cvGetLastDownloadTime(context, publications != nullptr ? publications : "", &stored) || !Ok())
        return false;
    CVTimestamp timestamp;
    timestamp.minutes = stored.minutes;
    timestamp.micros = stored.micros;
    timestamp.offset = static_cast<int16_t>(stored.zone);
    CVDateParts::FromTimestamp(timestamp, time);
    return true;
}

bool ConnectionImpl::ResetLastDownloadTime(const char* publications) {
    return cvResetLastDownloadTime(context, publications != nullptr ? publications : "") && Ok();
}

// ---- database check

bool ConnectionImpl::CheckDatabase(uint16_t, CVCheckProgressFn progress, void* userData, const char* table) {
    cvOnConnection(context, [&] {
        CVDatabase* db = cvCurrentDatabase();
        bool named = false;
        for (const auto& t : db->userTables) {
            if (table != nullptr && strcasecmp(t->name.c_str(), table) != 0)
                continue;
            // Records that the name matched, so that the test after the loop can tell an unknown
            // table from one that was checked. A null name with no user tables passes without
            // error.
            named = true;
            // The observer is called before the table's indexes are validated, and a nonzero
            // answer ends the whole check with the interrupted error, leaving that table and the
            // later ones unchecked.
            if (progress != nullptr && progress(userData, t->name.c_str()) != 0)
                return cvSetError(kCVErrInterrupted);
            if (!cvValidateIndexes(t.get(), true))
                return;
        }
        if (table != nullptr && !named)
            cvSetErrorText(kCVErrUnknownTable, table);
    });
    return Ok();
}

// ---- event notifications

bool ConnectionImpl::CreateEventQueue(const char* queue) {
    return cvCreateEventQueue(context, queue) && Ok();
}

bool ConnectionImpl::DropEventQueue(const char* queue) {
    return cvDropEventQueue(context, queue) && Ok();
}

bool ConnectionImpl::AddEventName(const char* event) {
    return cvAddEventName(context, event) && Ok();
}

bool ConnectionImpl::SubscribeQueueToEvent(const char* event, const char* object, const char* queue,
                                           bool registerQueue) {
    return cvSubscribeQueueToEvent(context, event, object, queue, registerQueue) && Ok();
}

bool ConnectionImpl::PostToEventQueue(const char* queue, const char* event, const char* parameters) {
    cvPostToEventQueue(context, queue, event, parameters);
    return Ok();
}

bool ConnectionImpl::RaiseEvent(const char* event, const char* parameters) {
    cvRaiseEvent(context, event, parameters);
    return Ok();
}

const char* ConnectionImpl::WaitForEvent(const char* queue, uint32_t waitMs) {
    // One byte more than the longest event name, for its NUL. The array dies with this call, which
    // is why the name is returned through the connection's text buffer.
    char name[kCVEventNameMax + 1] = {};
    if (!cvWaitForEvent(context, queue, name, sizeof name, waitMs) || !Ok())
        return nullptr;
    return Text(name);
}

const char* ConnectionImpl::GetEventParameter(const char* queue, const char* parameter) {
    std::string value(kCVEventParmMax + 1, '\0');
    if (!cvGetEventParameter(context, queue, parameter, value.data(), value.size()) || !Ok())
        return nullptr;
    // Passing c_str() makes the copy end at the first NUL. The string itself has the full buffer
    // size, and handing it over whole would carry the padding into the text buffer and raise
    // textCapacity for nothing.
    return Text(value.c_str());
}

bool ConnectionImpl::WakeEventQueue(const char* queue) {
    cvWakeEventQueue(context, queue);
    return Ok();
}

// ---- feature enables

namespace {

// Runs f on the stream registry under the engine mutex, when synchronisation has made one.
template <typename F>
void withRegistry(F f) {
    CVEngineGlobals& g = cvEngineGlobals();
    if (!g.engineMutex)
        return;
    g.engineMutex->mutex.lock();
    if (g.streamRegistry != nullptr)
        f(g.streamRegistry);
    g.engineMutex->mutex.unlock();
}

}  // namespace

void CVDatabaseManager::EnableAesFeature() {}

// The synchronisation client registers every stream kind it has when it is installed; these enables register
// their kind again, which matters only when the client was installed first.
void CVDatabaseManager::EnableZlibStreamFeature() {
    withRegistry([](CVStreamRegistry* r) { cvEnableZlibStream(r); });
}

void CVDatabaseManager::EnableHttpStreamFeature() {
    // Installs the whole client instead of going through withRegistry, so unlike the enables
    // around it this one does not depend on a registry being there already.
    cvInstallSyncClient();
}

void CVDatabaseManager::EnableRsaE2eeStreamFeature() {
    withRegistry([](CVStreamRegistry* r) { cvEnableRsaE2eeStream(r); });
}
