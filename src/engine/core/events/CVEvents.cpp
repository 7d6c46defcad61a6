/*
 * Keeps named event queues for each database and carries notes from senders to readers. The
 * entries that take a CVContext go through onConnection, while qkevent takes its commands as text;
 * both end in the same do... operations. A note reaches Queue::notes either by queue name or
 * through a registration list, and the queue's event wakes a waiting reader. Registration lists
 * hold raw pointers to queues owned by EventState, so a queue must be taken out of them before it
 * is released. A read leaves its note at the front, where its parameters can be fetched until the
 * next read. Waiting releases the engine mutex, so the queue must be looked for again afterwards.
 */
#include "engine/core/events/CVEvents.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVLocks.h"
#include "engine/core/CVParmList.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVDatabase.h"

namespace {

// While this is set on a listed queue, notes.front() exists. That note still takes up room in the
// queue.
constexpr uint16_t kHandedOut = 1;  // the oldest note was returned by the last read
constexpr uint16_t kWoken = 2;      // cancel woke the queue
// The kind tells doGetParm how to use the text: kKindList is parsed as a parameter list,
// kKindTable is a bare table name, and kKindNone has nothing to fetch.
constexpr uint16_t kKindNone = 0;
constexpr uint16_t kKindList = 1;
constexpr uint16_t kKindTable = 2;

struct Note {
    std::string eventName;
    uint16_t kind = kKindNone;
    std::string parameters;
};

// The owner is a connection slot, and names are unique within one owner only. Two connections may
// each have a queue "jobs", and a send to "jobs" reaches both.
struct Queue {
    uint8_t owner = 0;
    std::string name;
    uint16_t flags = 0;
    std::deque<Note> notes;
    // Signalled when the first note enters an empty queue, when a cancel finds nothing unread and
    // when the queue goes away.
    std::unique_ptr<CVEvent> wake;
};
using QueueRef = std::shared_ptr<Queue>;  // a waiting reader keeps its queue's event alive

// Duplicates allowed: a queue registered twice receives each note twice.
using Registrations = std::vector<Queue*>;

struct DeclaredEvent {
    std::string name;
    Registrations registrations;
};

// A new Registrations member must also be stripped in unregisterEverywhere, or it would keep
// pointers to destroyed queues.
struct EventState {
    // What the state was made for: a database object at a reused address is a different database.
    const void* store = nullptr;
    std::string filePath;
    // Owns the queues. A reader that waits holds a second reference.
    std::vector<QueueRef> queues;
    std::vector<DeclaredEvent> events;
    Registrations syncComplete, commit, allTables;
    // Keyed by table handle, so the keys have to follow when dropping a table renumbers the
    // handles.
    std::map<uint16_t, Registrations> tables;
};

// The event state of each database, by database object. Guarded by the engine mutex.
std::map<const CVDatabase*, std::unique_ptr<EventState>>& stateMap() {
    static std::map<const CVDatabase*, std::unique_ptr<EventState>> map;
    return map;
}

// Null with create false just means that nothing was set up for this database. Null with create
// true means that memory ran out and the error is posted.
EventState* stateOf(CVDatabase* db, bool create) {
    auto& map = stateMap();
    auto it = map.find(db);
    if (it != map.end()) {
        // Store and path must both match, otherwise the entry belongs to an earlier database at
        // this address and is thrown away.
        if (it->second->store == db->store.get() && it->second->filePath == db->filePath) {
            return it->second.get();
        }
        map.erase(it);  // left behind by a database released without cvDropAllEventState
    }
    if (!create) {
        return nullptr;
    }
    try {
        auto state = std::make_unique<EventState>();
        state->store = db->store.get();
        state->filePath = db->filePath;
        // The state sits behind a unique_ptr, so the returned pointer stays good while other
        // databases are added to the map.
        return map.emplace(db, std::move(state)).first->second.get();
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return nullptr;
    }
}

// Follows the database's collation when one is bound and otherwise folds only A to Z.
bool namesEqual(CVDatabase* db, const std::string& a, const char* b, size_t bLength) {
    if (db && db->collationBinding.collation) {
        const auto* x = reinterpret_cast<const uint8_t*>(a.data());
        const auto* y = reinterpret_cast<const uint8_t*>(b);
        int c = db->collationBinding.utf8
                    ? cvCollationCompareUtf8(&db->collationBinding, x, a.size(), y, bLength, false)
                    : cvCollationCompareBytes(&db->collationBinding, x, a.size(), y, bLength, false);
        // The byte lengths must match too, so "jobs" and "jobs " remain two names even under a
        // collation that ignores trailing blanks.
        return c == 0 && a.size() == bLength;
    }
    if (a.size() != bLength) {
        return false;
    }
    for (size_t i = 0; i < bLength; ++i) {
        char p = a[i], q = b[i];
        if (p >= 'A' && p <= 'Z')
            p = static_cast<char>(p - 'A' + 'a');
        if (q >= 'A' && q <= 'Z')
            q = static_cast<char>(q - 'A' + 'a');
        if (p != q) {
            return false;
        }
    }
    return true;
}

// A leading "*" would clash with the wildcard and a leading "@" with the names of default queues.
// Both are allowed later in the name.
bool nameValid(const char* name, size_t length) {
    return length != 0 && length <= kCVEventNameMax && name[0] != '*' && name[0] != '@';
}

// A name for a fixed field: cut at 32 characters with warning 101.
std::string fieldName(const char* name, size_t length) {
    if (length > kCVEventNameMax) {
        cvSetErrorCounted(kCVWarnNameTruncated, name, static_cast<int>(length));
        length = kCVEventNameMax;
    }
    return std::string(name, length);
}

// Slot 3 gives "@id=3". nameValid refuses such a name, so a queue made through doCreate cannot
// take it.
std::string defaultQueueName(uint8_t slot) {
    return "@id=" + std::to_string(slot);
}

bool isAll(const char* name, size_t length) {
    return length == 1 && name[0] == '*';
}

// True for warnings as well, so that a later "no queue" warning does not replace either.
bool holdsErrorOrWarning() {
    return cvCurrentSqlCode() != 0;
}

// --- queues ---

Queue* findOwnQueue(CVDatabase* db, EventState* state, uint8_t owner, const std::string& name) {
    // Accepts a null state, so callers can pass on the result of stateOf(db, false) unchecked.
    if (!state) {
        return nullptr;
    }
    for (const QueueRef& q : state->queues) {
        if (q->owner == owner && namesEqual(db, q->name, name.data(), name.size())) {
            return q.get();
        }
    }
    return nullptr;
}

// Does not look for a duplicate; both callers search for the name first.
Queue* createQueue(CVDatabase* db, uint8_t owner, const std::string& name) {
    EventState* state = stateOf(db, true);
    if (!state) {
        return nullptr;
    }
    try {
        auto q = std::make_shared<Queue>();
        int32_t error = 0;
        // The event is made before the queue is listed, so a listed queue has an event to signal.
        if (!cvEventCreate(q->wake, &error)) {
            cvSetError(error);
            return nullptr;
        }
        q->owner = owner;
        q->name = name;
        state->queues.push_back(q);
        return q.get();
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return nullptr;
    }
}

// The caller's queue by name; an absent or empty name is the default queue, created when asked.
Queue* callerQueue(CVDatabase* db, const char* name, size_t length, bool createDefault) {
    uint8_t slot = cvCurrent().connectionSlot;
    bool isDefault = name == nullptr || length == 0;
    std::string wanted = isDefault ? defaultQueueName(slot) : std::string(name, length);
    // Searches only the calling connection's queues, so one connection cannot read or register
    // another's.
    Queue* q = findOwnQueue(db, stateOf(db, false), slot, wanted);
    // Only a registration asks for creation. Reading from a default queue that was never
    // registered ends in the "not found" error below.
    if (!q && isDefault && createDefault) {
        q = createQueue(db, slot, wanted);
        if (!q) {
            return nullptr;
        }
    }
    if (!q) {
        cvSetErrorCounted(kCVErrEventQueueNotFound, isDefault ? "" : name, isDefault ? 0 : static_cast<int>(length));
    }
    return q;
}

// Removes every occurrence, since a queue may be registered more than once in the same list.
void unregisterEverywhere(EventState* state, const Queue* q) {
    auto strip = [q](Registrations& r) { r.erase(std::remove(r.begin(), r.end(), q), r.end()); };
    strip(state->syncComplete);
    strip(state->commit);
    strip(state->allTables);
    for (auto& [handle, r] : state->tables) {
        strip(r);
    }
    for (DeclaredEvent& e : state->events) {
        strip(e.registrations);
    }
}

void destroyQueue(EventState* state, Queue* q, bool warn) {
    // This note was already read, so it must not count as discarded: a queue holding just that one
    // goes without a warning.
    if (q->flags & kHandedOut) {
        q->notes.pop_front();
    }
    if (warn && !q->notes.empty()) {
        cvSetErrorCounted(kCVWarnEventNotesDiscarded, q->name.data(), static_cast<int>(q->name.size()));
    }
    // Must come before the queue is erased, because the lists hold plain pointers to it.
    unregisterEverywhere(state, q);
    // Wake a reader that may still wait on the queue (another thread of the owner): it finds no queue.
    q->flags |= kWoken;
    cvEventSignal(q->wake.get());
    // Erasing drops the owning reference. Unless someone else holds a QueueRef, the queue is freed
    // here and q must not be used again.
    auto it = std::find_if(state->queues.begin(), state->queues.end(), [q](const QueueRef& r) { return r.get() == q; });
    if (it != state->queues.end()) {
        state->queues.erase(it);
    }
}

// Adds a note to one queue. A full queue drops it: an error when a user sent it, warning 146 for the
// engine's own events (their writers must not fail because nobody reads).
bool addNote(Queue* q, const Note& note, bool userNote) {
    // A note handed out but not yet removed counts toward the capacity.
    if (q->notes.size() >= kCVEventQueueCapacity) {
        cvSetErrorCounted(userNote ? kCVErrEventQueueFull : kCVWarnEventQueueFull, q->name.data(),
                          static_cast<int>(q->name.size()));
        return false;
    }
    try {
        q->notes.push_back(note);
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    // A reader waits only on an empty queue, so later notes need no signal. If a handed-out note
    // is still in front, the next read removes it and finds the new one without waiting.
    if (q->notes.size() == 1) {
        cvEventSignal(q->wake.get());
    }
    return true;
}

// Counts the notes accepted, not the queues: a queue registered twice adds 2, and a full one adds
// nothing.
uint32_t sendToList(const Registrations& list, const Note& note, bool userNote) {
    uint32_t count = 0;
    // Walks a copy, so the loop does not depend on the caller's list staying unchanged.
    Registrations copy = list;
    for (Queue* q : copy) {
        if (addNote(q, note, userNote)) {
            ++count;
        }
    }
    return count;
}

// A user's note; false (with the error posted) when its parameter text is too long for a queue.
bool makeUserNote(const char* eventName, size_t eventLength, const char* parms, size_t parmsLength, Note* note) {
    // Parameters that are too long are refused, whereas a long event name is cut with a warning.
    if (parmsLength > kCVEventParmMax) {
        cvSetErrorFmt(kCVErrInvalidArgument, "Ss", eventName, static_cast<int>(eventLength), "parameters");
        return false;
    }
    note->eventName = fieldName(eventName, eventLength);
    note->kind = parmsLength == 0 ? kKindNone : kKindList;
    note->parameters.assign(parms ? parms : "", parmsLength);
    return true;
}

// The pointer leads into the events vector, so it is good only until another event is declared.
DeclaredEvent* findDeclared(CVDatabase* db, EventState* state, const char* name, size_t length) {
    if (!state) {
        return nullptr;
    }
    for (DeclaredEvent& e : state->events) {
        if (namesEqual(db, e.name, name, length)) {
            return &e;
        }
    }
    return nullptr;
}

// The registration list of an event (for "TableModified": of the table, "*" or empty = all tables).
Registrations* registrationList(CVDatabase* db, EventState* state, const char* event, size_t eventLength,
                                const char* object, size_t objectLength) {
    // The built-in names are tried first and so take precedence over a declared event of the same
    // name.
    auto is = [&](const char* builtIn) { return namesEqual(db, builtIn, event, eventLength); };
    if (is("SyncComplete"))
        return &state->syncComplete;
    if (is("Commit"))
        return &state->commit;
    if (is("TableModified")) {
        if (objectLength == 0 || isAll(object, objectLength)) {
            return &state->allTables;
        }
        // Catalog tables, unknown names and names that resolve to another scan kind are all
        // reported as an unknown table.
        uint8_t scanKind = 0;
        uint16_t handle = cvFindTableByName(db, object, objectLength, &scanKind);
        if (handle == kCVNoTable || handle >= kCVCatalogTableHandle || scanKind != 0) {
            cvSetErrorCounted(kCVErrUnknownTable, object, static_cast<int>(objectLength));
            return nullptr;
        }
        // Creates an empty list the first time a table is named, even when the call is to
        // unregister. An empty list sends nothing.
        return &state->tables[handle];
    }
    DeclaredEvent* e = findDeclared(db, state, event, eventLength);
    if (!e) {
        cvSetErrorCounted(kCVErrEventUndeclared, event, static_cast<int>(eventLength));
        return nullptr;
    }
    return &e->registrations;
}

// Cuts silently and always ends the text with a NUL: "Commit" into a buffer of 5 gives "Comm". A
// null buffer or a size of 0 leaves the text uncopied.
void copyOut(const std::string& text, char* buffer, size_t size) {
    if (!buffer || size == 0) {
        return;
    }
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// --- the operations behind both faces (engine mutex held, db current) ---

bool doCreate(CVDatabase* db, const char* name, size_t length) {
    if (!nameValid(name, length)) {
        cvSetErrorCounted(kCVErrEventBadName, name, static_cast<int>(length));
        return false;
    }
    std::string wanted(name, length);
    // Another connection's queue of the same name is no obstacle.
    if (findOwnQueue(db, stateOf(db, false), cvCurrent().connectionSlot, wanted)) {
        cvSetErrorCounted(kCVErrEventNameExists, name, static_cast<int>(length));
        return false;
    }
    return createQueue(db, cvCurrent().connectionSlot, wanted) != nullptr;
}

// An empty name does not stand for the default queue here, so that queue has to be given by its
// full name, such as "@id=3" on slot 3. A missing queue is a warning, yet the result is false.
bool doDestroy(CVDatabase* db, const char* name, size_t length) {
    EventState* state = stateOf(db, false);
    std::string wanted(name, length);
    Queue* q = length == 0 ? nullptr : findOwnQueue(db, state, cvCurrent().connectionSlot, wanted);
    if (!q) {
        cvSetErrorCounted(kCVWarnEventNoQueue, name, static_cast<int>(length));
        return false;
    }
    destroyQueue(state, q, true);
    return true;
}

// A declaration belongs to the database, not to the connection, and stays until the event state is
// dropped.
bool doDeclare(CVDatabase* db, const char* name, size_t length) {
    if (!nameValid(name, length)) {
        cvSetErrorCounted(kCVErrEventBadName, name, static_cast<int>(length));
        return false;
    }
    EventState* state = stateOf(db, true);
    if (!state) {
        return false;
    }
    if (findDeclared(db, state, name, length)) {
        cvSetErrorCounted(kCVErrEventNameExists, name, static_cast<int>(length));
        return false;
    }
    try {
        state->events.push_back(DeclaredEvent{std::string(name, length), {}});
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    return true;
}

bool doSubscribe(CVDatabase* db, const char* event, size_t eventLength, const char* object, size_t objectLength,
                 const char* queue, size_t queueLength, bool registerQueue) {
    EventState* state = stateOf(db, true);
    if (!state) {
        return false;
    }
    // The event is resolved before the queue, so a wrong event name does not leave a new default
    // queue behind. Creating that queue changes only state->queues, so the list pointer stays
    // good.
    Registrations* list = registrationList(db, state, event, eventLength, object, objectLength);
    if (!list) {
        return false;
    }
    Queue* q = callerQueue(db, queue, queueLength, registerQueue);
    if (!q) {
        return false;
    }
    if (registerQueue) {
        try {
            // No check for an existing entry, as duplicates are allowed.
            list->push_back(q);
        } catch (const std::bad_alloc&) {
            cvSetError(kCVErrOutOfMemory);
            return false;
        }
        return true;
    }
    // Takes away one registration per call: a queue registered twice still receives each note once
    // afterwards. If there is none, the result is false and nothing is posted here.
    auto it = std::find(list->begin(), list->end(), q);
    if (it == list->end()) {
        return false;
    }
    list->erase(it);
    return true;
}

// Sends by queue name regardless of owner, with "*" for all queues of the database. Returns how
// many queues accepted the note.
uint32_t doSend(CVDatabase* db, const char* queue, size_t queueLength, const char* event, size_t eventLength,
                const char* parms, size_t parmsLength) {
    Note note;
    if (!makeUserNote(event, eventLength, parms, parmsLength, &note)) {
        return 0;
    }
    EventState* state = stateOf(db, false);
    bool all = isAll(queue, queueLength);
    uint32_t count = 0;
    bool matched = false;
    if (state) {
        // The copied references keep the queues alive for the length of the loop.
        std::vector<QueueRef> targets = state->queues;
        for (const QueueRef& q : targets) {
            if (all || namesEqual(db, q->name, queue, queueLength)) {
                matched = true;
                if (addNote(q.get(), note, true)) {
                    ++count;
                }
            }
        }
    }
    // Depends on matched, not on count, because a full queue was found but accepted nothing. A
    // code already posted, such as the warning for a cut name, is kept.
    if (!matched && !holdsErrorOrWarning()) {
        cvSetErrorCounted(kCVWarnEventNoQueue, queue, static_cast<int>(queueLength));
    }
    return count;
}

uint32_t doRaise(CVDatabase* db, const char* event, size_t eventLength, const char* parms, size_t parmsLength) {
    Note note;
    if (!makeUserNote(event, eventLength, parms, parmsLength, &note)) {
        return 0;
    }
    // Looks among the declared events only; the lists of the built-in events are not used here.
    DeclaredEvent* e = findDeclared(db, stateOf(db, false), event, eventLength);
    if (!e) {
        cvSetErrorCounted(kCVErrEventUndeclared, event, static_cast<int>(eventLength));
        return 0;
    }
    return sendToList(e->registrations, note, true);
}

// Compares addresses only. That is enough because the caller's QueueRef keeps the old queue
// allocated, so no new queue can have the same address.
bool stillListed(CVDatabase* db, const Queue* q) {
    EventState* state = stateOf(db, false);
    if (!state) {
        return false;
    }
    return std::any_of(state->queues.begin(), state->queues.end(), [q](const QueueRef& r) { return r.get() == q; });
}

// Waits on the queue's event with the engine mutex released; the queue may go away meanwhile.
void waitReleased(const QueueRef& q, uint32_t timeoutMs) {
    // Between suspend and resume other threads may change or destroy any queue. The caller's
    // reference keeps q->wake alive, but whatever else it knew must be checked again.
    CVEngineSaveArea save;
    cvEngineSuspend(&save, false, nullptr);
    (void)cvEventWait(q->wake, timeoutMs);  // woken or timed out: the queue's notes decide what the read gets
    cvEngineResume(&save, nullptr);
}

// Runs in a fixed order: find the queue, remove the note returned last time, wait if nothing is
// left, then mark the new front note as handed out. The note itself stays for doGetParm.
bool doRead(CVDatabase* db, const char* queue, size_t queueLength, uint32_t timeoutMs, std::string* eventName) {
    Queue* raw = callerQueue(db, queue, queueLength, false);
    if (!raw) {
        return false;
    }
    EventState* state = stateOf(db, false);
    // Takes a shared reference before any wait, since the raw pointer would dangle if the queue
    // were destroyed meanwhile. The state cannot be null, as callerQueue has just found a queue in
    // it.
    QueueRef q;
    for (const QueueRef& r : state->queues) {
        if (r.get() == raw)
            q = r;
    }
    // The earlier note goes even if this read then times out, and its parameters go with it.
    if (q->flags & kHandedOut) {
        q->notes.pop_front();
        q->flags &= ~kHandedOut;
    }
    bool waited = false;
    // With no cancel recorded and nothing unread, the wait starts at once. A timeout of 0 only
    // polls.
    if (!(q->flags & kWoken) && q->notes.empty()) {
        if (timeoutMs != 0) {
            waitReleased(q, timeoutMs);
        }
        waited = true;
    } else {
        (void)cvEventWaitFor(q->wake.get(), 0);  // discard a pending signal
        // A cancel from before this read is forgotten, so it does not cut short the wait that may
        // follow. It affects only a read already waiting.
        q->flags &= ~kWoken;
        if (q->notes.empty()) {
            if (timeoutMs != 0) {
                waitReleased(q, timeoutMs);
            }
            waited = true;
        }
    }
    // The mutex was free during the wait, so the queue may be gone. Its name can still be read
    // through q.
    if (waited && !stillListed(db, q.get())) {
        cvSetErrorCounted(kCVErrEventQueueNotFound, q->name.data(), static_cast<int>(q->name.size()));
        return false;
    }
    // A cancel, an expired wait and an empty poll all end in the same error. If a note arrives
    // after a cancel but before the reader resumes, the cancel wins and the note stays for the
    // next read.
    if ((q->flags & kWoken) || q->notes.empty()) {
        q->flags &= ~kWoken;
        cvSetErrorCounted(kCVErrEventTimeout, q->name.data(), static_cast<int>(q->name.size()));
        return false;
    }
    q->flags |= kHandedOut;
    *eventName = q->notes.front().eventName;
    return true;
}

bool doGetParm(CVDatabase* db, const char* queue, size_t queueLength, const char* name, size_t nameLength,
               std::string* value) {
    Queue* q = callerQueue(db, queue, queueLength, false);
    if (!q) {
        return false;
    }
    // Posts the error and returns false, so that each failing path can simply return it.
    auto missing = [&] {
        cvSetErrorCounted(kCVErrEventNoParameter, name, static_cast<int>(nameLength));
        return false;
    };
    // The flag is tested first because front() on an empty queue is undefined.
    if (!(q->flags & kHandedOut) || q->notes.front().kind == kKindNone) {
        return missing();
    }
    const Note& note = q->notes.front();
    // "*" gives the whole text unparsed, which for a table note is the table name.
    if (isAll(name, nameLength)) {
        *value = note.parameters;
        return true;
    }
    // A table note has a single parameter, "table_name".
    if (note.kind == kKindTable) {
        if (!namesEqual(db, "table_name", name, nameLength)) {
            return missing();
        }
        *value = note.parameters;
        return true;
    }
    // The text is parsed anew at every call, so a syntax error shows up when a parameter is
    // fetched, not when the note is sent.
    CVParmList list;
    int rc = list.ParseCopy(note.parameters.data(), note.parameters.size());
    if (rc == kCVParmNoMemory) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    if (rc != kCVParmOk) {
        const char* at = list.ErrorPosition() ? list.ErrorPosition() : "";
        cvSetErrorCounted(kCVErrParmSyntax, at, static_cast<int>(std::min<size_t>(std::strlen(at), 31)));
        return missing();
    }
    std::string wanted(name, nameLength);
    const CVParm* found = nullptr;
    for (size_t i = 0; i < list.count(); ++i) {
        const CVParm* p = list.entry(i);
        if (namesEqual(db, p->name, wanted.data(), wanted.size())) {
            // The last entry of a repeated name counts: with the values 1 and then 2 the result is
            // 2, and one warning is posted.
            if (found) {
                cvSetErrorCounted(kCVWarnParmIgnored, name, static_cast<int>(nameLength));
            }
            found = p;
        }
    }
    if (!found) {
        return missing();
    }
    *value = found->value;
    return true;
}

// Returns the number of queues that match, including those that need no waking.
uint32_t doWake(CVDatabase* db, const char* queue, size_t queueLength) {
    EventState* state = stateOf(db, false);
    bool all = isAll(queue, queueLength);
    uint32_t count = 0;
    if (state) {
        for (const QueueRef& q : state->queues) {
            if (all || namesEqual(db, q->name, queue, queueLength)) {
                ++count;
                // A queue with an unread note is left alone, since a read there would not wait. A
                // note already handed out does not count as unread.
                if (q->notes.empty() || (q->notes.size() == 1 && (q->flags & kHandedOut))) {
                    q->flags |= kWoken;
                    cvEventSignal(q->wake.get());
                }
            }
        }
    }
    if (count == 0 && !holdsErrorOrWarning()) {
        cvSetErrorCounted(kCVWarnEventNoQueue, queue, static_cast<int>(queueLength));
    }
    return count;
}

// Gives 0 for null, which the operations take as an absent name.
size_t len(const char* s) {
    return s ? std::strlen(s) : 0;
}

// Runs f on ctx's connection; def when the connection check fails.
template <typename R, typename F>
R onConnection(CVContext* ctx, R def, F f) {
    // The request object lives until f has returned, so the whole operation runs inside one engine
    // request.
    CVEngineRequest request(ctx);
    if (cvCheckConnection()) {
        if (CVDatabase* db = cvCurrentDatabase()) {
            return f(db);
        }
    }
    return def;
}

}  // namespace

bool cvCreateEventQueue(CVContext* ctx, const char* queueName) {
    // A null name becomes "", because the operations build strings and error texts from the
    // pointer.
    return onConnection(ctx, false,
                        [&](CVDatabase* db) { return doCreate(db, queueName ? queueName : "", len(queueName)); });
}

bool cvDropEventQueue(CVContext* ctx, const char* queueName) {
    return onConnection(ctx, false,
                        [&](CVDatabase* db) { return doDestroy(db, queueName ? queueName : "", len(queueName)); });
}

bool cvAddEventName(CVContext* ctx, const char* eventName) {
    return onConnection(ctx, false,
                        [&](CVDatabase* db) { return doDeclare(db, eventName ? eventName : "", len(eventName)); });
}

bool cvSubscribeQueueToEvent(CVContext* ctx, const char* eventName, const char* objectName, const char* queueName,
                             bool registerQueue) {
    return onConnection(ctx, false, [&](CVDatabase* db) {
        // The object and queue names may stay null: with length 0 they mean all tables and the
        // default queue.
        return doSubscribe(db, eventName ? eventName : "", len(eventName), objectName, len(objectName), queueName,
                           len(queueName), registerQueue);
    });
}

uint32_t cvPostToEventQueue(CVContext* ctx, const char* queueName, const char* eventName, const char* parameters) {
    return onConnection(ctx, 0u, [&](CVDatabase* db) {
        return doSend(db, queueName ? queueName : "", len(queueName), eventName ? eventName : "", len(eventName),
                      parameters, len(parameters));
    });
}

uint32_t cvRaiseEvent(CVContext* ctx, const char* eventName, const char* parameters) {
    return onConnection(ctx, 0u, [&](CVDatabase* db) {
        return doRaise(db, eventName ? eventName : "", len(eventName), parameters, len(parameters));
    });
}

bool cvWaitForEvent(CVContext* ctx, const char* queueName, char* buffer, size_t size, uint32_t timeoutMs) {
    return onConnection(ctx, false, [&](CVDatabase* db) {
        std::string name;
        // The note is marked as handed out before the copy, so a buffer that is too small loses
        // the end of the name but not the note.
        if (!doRead(db, queueName, len(queueName), timeoutMs, &name)) {
            return false;
        }
        copyOut(name, buffer, size);
        return true;
    });
}

bool cvGetEventParameter(CVContext* ctx, const char* queueName, const char* parameterName, char* buffer, size_t size) {
    return onConnection(ctx, false, [&](CVDatabase* db) {
        std::string value;
        if (!doGetParm(db, queueName, len(queueName), parameterName ? parameterName : "", len(parameterName), &value)) {
            return false;
        }
        copyOut(value, buffer, size);
        return true;
    });
}

uint32_t cvWakeEventQueue(CVContext* ctx, const char* queueName) {
    return onConnection(ctx, 0u,
                        [&](CVDatabase* db) { return doWake(db, queueName ? queueName : "", len(queueName)); });
}

// Works on the current database and opens no request of its own, so the caller must already be
// inside the engine. Each path sets the result: "OK" or "FAIL", a count, a name or value, or "?"
// for an unknown command.
void qkevent(const char* command, size_t commandLength, const char* argument1, size_t length1, const char* argument2,
             size_t length2, std::string* result) {
    CVDatabase* db = cvCurrentDatabase();
    // Ignores the case of A to Z in the command. The names passed in must be lower case, because
    // only the command is folded.
    auto is = [&](const char* name) {
        size_t n = std::strlen(name);
        if (n != commandLength)
            return false;
        for (size_t i = 0; i < n; ++i) {
            char c = command[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != name[i])
                return false;
        }
        return true;
    };
    auto okFail = [&](bool ok) { *result = ok ? "OK" : "FAIL"; };
    // Splits a text at its first ":".
    auto split = [](const char* text, size_t length, size_t* headLength, const char** tail, size_t* tailLength) {
        // memchr is skipped for an empty text, whose pointer may be null. "TableModified:customer"
        // gives a head of 13 characters and the tail "customer"; without a colon the tail is null,
        // which for a registration means all tables.
        const void* colon = length ? std::memchr(text, ':', length) : nullptr;
        if (!colon) {
            *headLength = length;
            *tail = nullptr;
            *tailLength = 0;
            return;
        }
        *headLength = static_cast<size_t>(static_cast<const char*>(colon) - text);
        *tail = text + *headLength + 1;
        *tailLength = length - *headLength - 1;
    };
    if (!db) {
        cvSetError(kCVErrConnectionNotFound);
        *result = "FAIL";
        return;
    }
    if (is("create_queue")) {
        okFail(doCreate(db, argument1, length1));
    } else if (is("destroy_queue")) {
        okFail(doDestroy(db, argument1, length1));
    } else if (is("declare_event")) {
        okFail(doDeclare(db, argument1, length1));
    } else if (is("register") || is("unregister")) {
        size_t eventLength, objectLength;
        const char* object;
        split(argument1, length1, &eventLength, &object, &objectLength);
        // The command is known to be one of the two here, so its first letter tells them apart.
        bool reg = command[0] == 'r' || command[0] == 'R';
        okFail(doSubscribe(db, argument1, eventLength, object, objectLength, argument2, length2, reg));
    } else if (is("send")) {
        size_t eventLength, parmsLength;
        const char* parms;
        // Only the first colon splits, so the parameters may contain more: "order:at=10:30" sends
        // event "order" with "at=10:30".
        split(argument2, length2, &eventLength, &parms, &parmsLength);
        *result = std::to_string(doSend(db, argument1, length1, argument2, eventLength, parms, parmsLength));
    } else if (is("trigger")) {
        *result = std::to_string(doRaise(db, argument1, length1, argument2, length2));
    } else if (is("read") || is("get_note")) {
        uint32_t timeout = kCVEventReadDefaultMs;
        if (length2 != 0) {
            // The limit is tested after every digit, so the 64-bit value cannot overflow:
            // 4294967295 is accepted and 4294967296 is not. Signs and blanks are refused.
            uint64_t value = 0;
            bool good = true;
            for (size_t i = 0; i < length2 && good; ++i) {
                if (argument2[i] < '0' || argument2[i] > '9') {
                    good = false;
                } else {
                    value = value * 10 + static_cast<uint64_t>(argument2[i] - '0');
                    good = value <= 0xFFFFFFFFu;
                }
            }
            if (!good) {
                cvSetErrorFmt(kCVErrNotConvertible, "ss", "varchar", "unsigned int");
                *result = "FAIL";
                return;
            }
            timeout = static_cast<uint32_t>(value);
        }
        std::string name;
        *result = doRead(db, argument1, length1, timeout, &name) ? name : "FAIL";
    } else if (is("get_parm")) {
        std::string value;
        *result = doGetParm(db, argument1, length1, argument2, length2, &value) ? value : "FAIL";
    } else if (is("cancel")) {
        *result = std::to_string(doWake(db, argument1, length1));
    } else {
        cvSetErrorCounted(kCVErrUnknownFunction, command, static_cast<int>(commandLength));
        *result = "?";
    }
}

// Keeps a running row count in resultWords[2] and sends notes while that count is not yet above 0.
// Three calls with one row each send on the first only and leave the count at 3.
void cvFireTableModified(CVDatabase* db, uint16_t tableHandle, uint32_t rowCount) {
    if (tableHandle >= kCVCatalogTableHandle || cvCurrentSqlCode() < 0) {
        return;
    }
    CVContext* ctx = cvCurrent().context;
    if (!ctx) {
        return;
    }
    // The word is -1 right after the request entered (error position cleared) and 0 after the statement
    // layer reset it; either way no row of this statement was counted yet.
    int32_t counted = ctx->resultWords[2];
    if (counted <= 0) {
        counted = 0;
        // Without event state there is nobody to notify, but the rows are still counted below.
        EventState* state = stateOf(db, false);
        CVTableDescriptor* table = cvLookupTable(db, tableHandle);
        if (state && table) {
            Note note;
            note.eventName = "TableModified";
            note.kind = kKindTable;
            note.parameters = table->name;
            // Uses find rather than [], so that firing does not add empty lists. A queue
            // registered for this table and for all tables receives two notes.
            auto it = state->tables.find(tableHandle);
            if (it != state->tables.end()) {
                sendToList(it->second, note, false);
            }
            sendToList(state->allTables, note, false);
        }
    }
    ctx->resultWords[2] = counted + static_cast<int32_t>(rowCount);
}

void cvFireCommit(CVDatabase* db) {
    if (EventState* state = stateOf(db, false)) {
        // The kind stays kKindNone, so asking this note for a parameter reports it as missing.
        Note note;
        note.eventName = "Commit";
        sendToList(state->commit, note, false);
    }
}

void cvFireSyncComplete(CVDatabase* db) {
    if (EventState* state = stateOf(db, false)) {
        Note note;
        note.eventName = "SyncComplete";
        sendToList(state->syncComplete, note, false);
    }
}

void cvDropConnectionQueues(CVDatabase* db, uint8_t slot) {
    EventState* state = stateOf(db, false);
    if (!state) {
        return;
    }
    // destroyQueue erases from state->queues, so the owned queues are collected first and
    // destroyed in a second loop.
    std::vector<QueueRef> owned;
    for (const QueueRef& q : state->queues) {
        if (q->owner == slot)
            owned.push_back(q);
    }
    for (const QueueRef& q : owned) {
        // Unread notes are dropped without a warning here.
        destroyQueue(state, q.get(), false);
    }
}

void cvEventTableDropped(CVDatabase* db, uint16_t tableHandle) {
    EventState* state = stateOf(db, false);
    if (!state) {
        return;
    }
    // The dropped table's own list must go first, as the next table is about to take over its
    // handle.
    state->tables.erase(tableHandle);
    if (tableHandle >= kCVCatalogTableHandle) {
        return;
    }
    // The user tables after a dropped one moved down one handle; their registrations follow them.
    std::map<uint16_t, Registrations> moved;
    // Dropping handle 5 turns the lists of 4, 6 and 7 into 4, 5 and 6. A map's keys cannot be
    // changed in place, hence the second map.
    for (auto& [handle, registrations] : state->tables) {
        const bool later = handle > tableHandle && handle < kCVCatalogTableHandle;
        moved.emplace(later ? static_cast<uint16_t>(handle - 1) : handle, std::move(registrations));
    }
    state->tables = std::move(moved);
}

void cvDropAllEventState(CVDatabase* db) {
    auto& map = stateMap();
    // Searches the map directly, because the entry has to go whether or not it still matches the
    // database's store and path.
    auto it = map.find(db);
    if (it == map.end()) {
        return;
    }
    // Waiting readers hold their own references. They wake, find their queue no longer listed and
    // report it as not found.
    for (const QueueRef& q : it->second->queues) {
        q->flags |= kWoken;
        cvEventSignal(q->wake.get());
    }
    map.erase(it);
}

// Returns -1 for a missing queue, as opposed to 0 for an empty one. A handed-out note is included,
// and an empty name does not stand for the default queue.
int cvEventQueueNoteCount(CVDatabase* db, uint8_t owner, const char* queueName) {
    Queue* q = findOwnQueue(db, stateOf(db, false), owner, queueName ? queueName : "");
    return q ? static_cast<int>(q->notes.size()) : -1;
}
