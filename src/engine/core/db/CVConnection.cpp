// Registration, connections, database start and stop.
#include "engine/core/db/CVConnection.h"

#include <cstring>
#include <vector>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDbHooks.h"
#include "engine/core/db/CVUsers.h"
#include "engine/core/storage/CVCipher.h"
#include "engine/core/storage/CVDbFormat.h"
#include "engine/core/storage/CVDeploy.h"
#include "engine/core/storage/CVStore.h"

namespace {

// Sits beside the engine's CVConnectionSlot of the same index. The slot in use is told by the
// context there, not by allocated here: closeSlot leaves allocated set, and stopUnusedDatabases
// clears it later.
struct ConnectionRecord {
    bool allocated = false;
    // Up to 32 characters and a terminator. A connection opened without a name keeps an empty
    // string.
    char name[33] = {};
    uint8_t database = 0;
};

// Owns the running databases. The engine globals hold plain pointers at the same indexes, so both
// arrays must be changed together: startDatabase fills them and stopUnusedDatabases clears them.
struct Registry {
    std::vector<std::pair<CVContext*, uint32_t>> registrations;  // newest first
    ConnectionRecord connections[kCVConnectionSlots];
    std::unique_ptr<CVDatabase> databases[kCVDatabaseSlots];
};

Registry& registry() {
    static Registry r;
    return r;
}

// Makes db (and a transaction slot) current for the work of one step; restored by the guard.
struct CurrentGuard {
    // Only saves and restores; makeCurrent does the switching after the guard is in place. The
    // current context is not among the restored fields.
    CVCurrent saved;
    CurrentGuard() : saved(cvCurrent()) {}
    ~CurrentGuard() {
        CVCurrent& c = cvCurrent();
        c.database = saved.database;
        c.transactionSlot = saved.transactionSlot;
        c.connectionSlot = saved.connectionSlot;
    }
};

// Nothing is restored here. Callers that need the former values back declare a CurrentGuard first;
// openConnection's last call has none, so the new connection stays current.
void makeCurrent(CVDatabase* db, uint8_t transactionSlot, uint8_t connectionSlot) {
    CVCurrent& c = cvCurrent();
    c.database = db;
    c.transactionSlot = transactionSlot;
    c.connectionSlot = connectionSlot;
}

// Compares addresses, so db must already be registered: openConnection narrows the result to a
// byte without testing for -1. A null db would match the first empty slot.
int databaseIndexOf(const CVDatabase* db) {
    for (int i = 0; i < kCVDatabaseSlots; ++i) {
        if (registry().databases[i].get() == db) {
            return i;
        }
    }
    return -1;
}

// Ends one connection while its database, transaction slot and connection slot are current, since
// the cleanup steps work on whatever is current. A free slot is ignored. The database keeps
// running even when this was its last connection; callers run stopUnusedDatabases afterwards, once
// for however many slots they closed.
void closeSlot(uint8_t slot) {
    CVEngineGlobals& g = cvEngineGlobals();
    CVConnectionSlot& conn = g.connections[slot];
    auto* db = static_cast<CVDatabase*>(conn.database);
    if (!conn.context || !db) {
        return;
    }
    {
        CurrentGuard guard;
        makeCurrent(db, conn.transactionSlot, slot);
        if (!errorSet()) {
            cvRollback();
        }
        if (db->synchronising && db->synchronisingSlot == conn.transactionSlot) {
            // The synchronisation still works on this slot's state: going on would leave it dangling.
            cvErrorFlushPending();
            cvSetError(kCVErrCloseSyncConnection);
            cvFatalError();
        }
        // Must run inside the guarded block: CVCursor::Destroy finds its cursor lists through the
        // current database.
        cvDestroyConnectionCursors(db, slot);
        if (auto fn = cvDbHooks().connectionClosed) {
            fn(db, slot);
        }
        // A fresh entry has no owner, which is how openConnection recognises a transaction slot it
        // can hand out again.
        db->transactions[conn.transactionSlot] = CVTransactionEntry{};
    }
    // A context can hold several connections but remembers one slot as its own. Closing another of
    // its connections must leave that one alone.
    if (conn.context->ConnectionSlot() == slot) {
        conn.context->SetConnectionSlot(kCVNoConnectionSlot);
    }
    // From here the slot counts as free, both for openConnection's search and for
    // cvCountConnectionsOn.
    conn.context = nullptr;
    conn.transactionSlot = kCVNoTransactionSlot;
    conn.database = nullptr;
    registry().connections[slot].name[0] = 0;
}

// Closes each registered database that no connection slot points to. A database fresh from
// startDatabase has no connection yet either, so it would be closed by a call made before
// openConnection has filled a slot; the failure paths rely on exactly that to undo a start.
void stopUnusedDatabases() {
    Registry& r = registry();
    CVEngineGlobals& g = cvEngineGlobals();
    for (int i = 0; i < kCVDatabaseSlots; ++i) {
        CVDatabase* db = r.databases[i].get();
        if (!db || cvCountConnectionsOn(db) != 0) {
            continue;
        }
        {
            CurrentGuard guard;
            makeCurrent(db, kCVNoTransactionSlot, kCVNoConnectionSlot);
            cvDbClose(db);
            if (auto fn = cvDbHooks().databaseReleased) {
                fn(db);
            }
        }
        // The guard has just put back the caller's current database, which can be this one. The
        // pointer has to go before the reset below destroys the object.
        if (cvCurrent().database == db) {
            cvCurrent().database = nullptr;
            cvCurrent().transactionSlot = kCVNoTransactionSlot;
        }
        g.databases[i] = nullptr;
        r.databases[i].reset();
    }
    // Clears only the run of free slots at the end and stops at the first one in use. With slots 0
    // and 2 connected and 1 closed, slot 1 stays allocated; once 2 closes too, 2 and 1 are both
    // cleared.
    for (int i = kCVConnectionSlots - 1; i >= 0 && !g.connections[i].context; --i) {
        r.connections[i].allocated = false;
    }
}

// A database name, when given, decides alone and the path is not compared. With neither name nor
// path the result is null, and cvConnect then looks for a single running database.
CVDatabase* findRunning(const CVOpenInfo& info) {
    Registry& r = registry();
    for (auto& db : r.databases) {
        if (!db) {
            continue;
        }
        if (info.dbName) {
            if (std::strncmp(db->name, info.dbName, 32) == 0) {
                return db.get();
            }
        } else if (!info.path.empty() && db->filePath == info.path) {
            return db.get();
        }
    }
    return nullptr;
}

// A connection that names the file or gives a key joins a running database only with the key it was opened
// with, as the first connection needed it: the header's key check is computed again from the key given.
// A connection by database name alone joins it as before.
bool keyOpensRunning(CVDatabase* db, const CVOpenInfo& info) {
    if ((info.dbKey == nullptr && info.path.empty()) || !db->store) {
        return true;
    }
    const uint8_t* header = cvStoreHeader(db->store.get());
    // The key is tried on a local cipher state set up from the running store's header, so the
    // state the store works with is not touched.
    CVCipherState probe;
    if (!cvCipherSetup(&probe, header, info.dbKey)) {
        return false;
    }
    if (!cvKeyCheckMatches(&probe, header + kCVHdrKeyCheck)) {
        cvSetError(kCVErrBadKey);
        return false;
    }
    return true;
}

// Looks for a free slot before opening anything, so a full engine fails without touching the file.
// The database is registered only after cvDbOpen succeeded; until then the local pointer owns it
// and an early return frees it. The caller must follow with openConnection, as the result has no
// connection yet.
CVDatabase* startDatabase(CVOpenInfo* info) {
    Registry& r = registry();
    int free = -1;
    for (int i = 0; i < kCVDatabaseSlots && free < 0; ++i) {
        if (!r.databases[i]) {
            free = i;
        }
    }
    if (free < 0) {
        cvSetErrorText(kCVErrResourceLimit, "START DATABASE");
        return nullptr;
    }
    auto db = std::make_unique<CVDatabase>();
    cvDatabaseNameOf(info, db->name, sizeof db->name);
    // Declared after db and therefore destroyed before it: on a failed open the current pointer
    // has left the new database by the time that is freed.
    CurrentGuard guard;
    makeCurrent(db.get(), kCVNoTransactionSlot, kCVNoConnectionSlot);
    if (!cvDbOpen(db.get(), info)) {
        return nullptr;
    }
    r.databases[free] = std::move(db);
    cvEngineGlobals().databases[free] = r.databases[free].get();
    return r.databases[free].get();
}

// Checks everything that can refuse the connection before it changes a slot: user, name, free
// slots. Each refusal also stops unused databases, so after a return of kCVNoConnectionSlot the
// caller must not use db again; it may have been freed.
uint8_t openConnection(CVContext* ctx, CVDatabase* db, const CVOpenInfo& info) {
    Registry& r = registry();
    CVEngineGlobals& g = cvEngineGlobals();
    {
        CurrentGuard guard;
        makeCurrent(db, kCVNoTransactionSlot, kCVNoConnectionSlot);
        if (!cvUserAuthenticate(db, info.uid, info.pwd)) {
            // Stopping a database can post errors of its own; the saved one is the authentication
            // failure the caller should see.
            cvErrorSave();
            stopUnusedDatabases();
            cvErrorRestore();
            return kCVNoConnectionSlot;
        }
    }
    // A missing name is compared as an empty one, so a context can hold one unnamed connection at
    // a time. Other contexts may use the same name freely.
    const char* name = info.con ? info.con : "";
    for (int i = 0; i < kCVConnectionSlots; ++i) {
        if (g.connections[i].context == ctx && std::strncmp(r.connections[i].name, name, 32) == 0) {
            cvSetErrorText(kCVErrConnectionNameInUse, name);
            stopUnusedDatabases();
            return kCVNoConnectionSlot;
        }
    }
    // Two separate numbers are needed: a connection slot unique in the engine and a transaction
    // slot unique in the database. The first connection to a second database may well get
    // connection slot 5 and transaction slot 0.
    int slot = -1;
    for (int i = 0; i < kCVConnectionSlots && slot < 0; ++i) {
        if (!g.connections[i].context) {
            slot = i;
        }
    }
    int tx = -1;
    for (int i = 0; i < kCVMaxConnectionsPerDatabase && tx < 0; ++i) {
        if (!db->transactions[i].owner) {
            tx = i;
        }
    }
    if (slot < 0 || tx < 0) {
        cvSetError(kCVErrTooManyConnections);
        stopUnusedDatabases();
        return kCVNoConnectionSlot;
    }
    ConnectionRecord& rec = r.connections[slot];
    rec.allocated = true;
    std::strncpy(rec.name, name, 32);
    // strncpy writes no terminator when the name has 32 characters or more. Longer names are cut,
    // and the comparisons stop at 32 characters as well, so two names that differ only after that
    // are the same name.
    rec.name[32] = 0;
    rec.database = static_cast<uint8_t>(databaseIndexOf(db));
    g.connections[slot] = CVConnectionSlot{ctx, static_cast<uint8_t>(tx), db};
    CVTransactionEntry& e = db->transactions[tx];
    e = CVTransactionEntry{};
    e.owner = ctx;
    // Values 1 and 2 share one flag and 3 sets none. Anything else, 0 included, flushes at every
    // commit.
    switch (info.commitFlush) {
        case 1:
        case 2:
            e.flags = kCVTxFlushByPolicy;
            break;
        case 3:
            e.flags = 0;
            break;
        default:
            e.flags = kCVTxFlushEveryCommit;
            break;
    }
    // Safe for db only because its slot was filled above: the count is now at least one. Other
    // databases without connections are stopped here.
    stopUnusedDatabases();
    ctx->SetConnectionSlot(static_cast<uint8_t>(slot));
    makeCurrent(db, static_cast<uint8_t>(tx), static_cast<uint8_t>(slot));
    return static_cast<uint8_t>(slot);
}

}  // namespace

// On success cvEngineInitMutex leaves the mutex held, which covers the change to the registrations
// and is matched by the unlock at the end. On failure nothing is registered and nothing is
// unlocked.
bool cvRegisterContext(CVContext* ctx) {
    ctx->Init();
    ctx->SetConnectionSlot(kCVNoConnectionSlot);
    if (!cvEngineInitMutex(ctx)) {
        return false;
    }
    auto& regs = registry().registrations;
    bool found = false;
    for (auto& [c, count] : regs) {
        if (c == ctx) {
            ++count;
            found = true;
        }
    }
    if (!found) {
        regs.insert(regs.begin(), {ctx, 1});
    }
    cvInstallLongValueStreams();
    cvEngineMutexUnlock();
    return true;
}

// Closes all connections of ctx whatever its registration count; the count itself drops by one,
// and the entry goes when it reaches zero. The result is 1 in every case, so errors show only in
// the context.
int cvShutdownEngine(CVContext* ctx) {
    cvEngineEnter(ctx);
    CVErrorWorst worst;
    cvErrorWorstInit(&worst);
    CVEngineGlobals& g = cvEngineGlobals();
    for (uint8_t i = 0; i < kCVConnectionSlots; ++i) {
        if (g.connections[i].context == ctx) {
            closeSlot(i);
            // Noted after each close, so that an error from one connection is still known when
            // later ones close without trouble.
            cvErrorWorstNote(&worst);
        }
    }
    stopUnusedDatabases();
    cvErrorWorstNote(&worst);
    cvErrorWorstApply(&worst);
    auto& regs = registry().registrations;
    for (auto it = regs.begin(); it != regs.end(); ++it) {
        if (it->first == ctx) {
            if (--it->second == 0) {
                regs.erase(it);
            }
            // Needed after the erase, which invalidates the iterator.
            break;
        }
    }
    cvCurrent().context = nullptr;
    cvCurrent().database = nullptr;
    cvCurrent().transactionSlot = kCVNoTransactionSlot;
    cvUnregisterContext();
    return 1;
}

// Settles which database is meant, then leaves the rest to openConnection. The separate arguments
// override the string's values before the search. A running match is joined after the key check, a
// path starts the file, a bare name that matches nothing is an error, and with neither the only
// running database is taken.
uint8_t cvConnect(CVContext* ctx, const char* parameters, const char* user, const char* password,
                  const char* connectionName) {
    cvEngineEnter(ctx);
    uint8_t slot = kCVNoConnectionSlot;
    CVOpenInfo info;
    if (cvOpenInfoParseConnection(&info, parameters)) {
        if (user) {
            info.uid = user;
        }
        if (password) {
            info.pwd = password;
        }
        if (connectionName) {
            info.con = connectionName;
        }
        CVDatabase* db = findRunning(info);
        // A wrong key ends the search here: the else branch is skipped, so the file of a running
        // database is not started a second time.
        if (db && !keyOpensRunning(db, info)) {
            db = nullptr;
        } else if (!db) {
            if (!info.path.empty()) {
                db = startDatabase(&info);
            } else if (info.dbName) {
                cvSetError(kCVErrNoDatabase);
            } else {
                int running = 0;
                for (auto& d : registry().databases) {
                    if (d) {
                        ++running;
                        db = d.get();
                    }
                }
                // Without a name or path the choice must be unambiguous. With two databases
                // running, db holds the last one found and is dropped again; with none it was null
                // already.
                if (running != 1) {
                    db = nullptr;
                    cvSetError(kCVErrNoDatabase);
                }
            }
        }
        if (db && !errorSet()) {
            slot = openConnection(ctx, db, info);
        }
        // Also covers the case where a database was found or started but an error kept
        // openConnection from being called. When openConnection itself failed, the unused ones are
        // already gone and this finds nothing to stop.
        if (slot == kCVNoConnectionSlot) {
            cvErrorSave();
            stopUnusedDatabases();
            cvErrorRestore();
        }
    }
    cvEngineLeave();
    return slot;
}

// Each stage runs only while no error is posted: parse, refuse a missing path or a running file,
// unpack if asked, start, connect. The created flag, which may be null, gets the same value as the
// result.
bool cvCreateDatabase(CVContext* ctx, const char* parameters, const char* creationParameters, bool* created) {
    cvEngineEnter(ctx);
    uint8_t slot = kCVNoConnectionSlot;
    CVOpenInfo info;
    if (cvOpenInfoInit(&info, parameters, creationParameters)) {
        cvOpenInfoReadConnection(&info);
        cvOpenInfoReadCreation(&info);
        cvOpenInfoFinish(&info);
    }
    if (!errorSet()) {
        if (info.path.empty()) {
            cvSetError(kCVErrNoDatabase);
        } else {
            // The file of a running database must be neither created over nor unpacked over while
            // its store has it open.
            for (auto& d : registry().databases) {
                if (d && d->filePath == info.path) {
                    cvSetErrorText(kCVErrDatabaseRunning, info.path.c_str());
                    break;
                }
            }
        }
    }
    if (!errorSet()) {
        if (info.create.deployFile) {
            if (cvDeployUnpack(info.path.c_str(), info.dbKey, info.create.deployFile)) {
                // The unpacked file already is a database, so startDatabase has to open it as an
                // existing one.
                info.creating = false;
            }
        }
        if (!errorSet()) {
            CVDatabase* db = startDatabase(&info);
            if (db) {
                slot = openConnection(ctx, db, info);
            }
        }
    }
    if (slot == kCVNoConnectionSlot) {
        cvErrorSave();
        stopUnusedDatabases();
        cvErrorRestore();
    }
    if (created) {
        *created = slot != kCVNoConnectionSlot;
    }
    cvEngineLeave();
    return slot != kCVNoConnectionSlot;
}

// The range test comes first because it guards the index; 254, the value for no connection, fails
// it. A slot that belongs to another context is reported as not found.
void cvDisconnect(CVContext* ctx, uint8_t slot) {
    cvEngineEnter(ctx);
    CVEngineGlobals& g = cvEngineGlobals();
    if (slot >= kCVConnectionSlots || g.connections[slot].context != ctx) {
        cvSetError(kCVErrConnectionNotFound);
    } else {
        closeSlot(slot);
        stopUnusedDatabases();
    }
    cvEngineLeave();
}

// A null name means ctx's own slot, while an empty name finds its unnamed connection. The own slot
// is checked against the table before it is trusted. On failure the output is left unwritten.
bool cvConnectionSlotOf(CVContext* ctx, const char* name, uint8_t* slot) {
    CVEngineGlobals& g = cvEngineGlobals();
    if (!name) {
        const uint8_t own = ctx->ConnectionSlot();
        if (own < kCVConnectionSlots && g.connections[own].context == ctx) {
            *slot = own;
            return true;
        }
    } else {
        for (uint8_t i = 0; i < kCVConnectionSlots; ++i) {
            if (g.connections[i].context == ctx && std::strncmp(registry().connections[i].name, name, 32) == 0) {
                *slot = i;
                return true;
            }
        }
    }
    cvSetError(kCVErrConnectionNotFound);
    return false;
}

bool cvGetConnectionSlot(CVContext* ctx, const char* name, uint8_t* slot) {
    cvEngineEnter(ctx);
    const bool ok = cvConnectionSlotOf(ctx, name, slot);
    cvEngineLeave();
    return ok;
}

// The previous slot returned here has to be handed to cvLeaveSystemSlot, with the same database
// still current.
bool cvEnterSystemSlot(CVContext*, uint8_t* previousSlot) {
    CVDatabase* db = cvCurrentDatabase();
    if (!db) {
        cvSetError(kCVErrConnectionNotFound);
        return false;
    }
    return cvDbTakeInternalSlot(db, previousSlot);
}

void cvLeaveSystemSlot(CVContext*, uint8_t previousSlot) {
    if (CVDatabase* db = cvCurrentDatabase()) {
        cvDbLeaveInternalSlot(db, previousSlot);
    }
}

// The connection is checked before the level, so a missing connection is posted even at levels
// above 1, where nothing would be committed.
void cvEndTransaction(CVContext*, int level) {
    if (cvCheckConnection() && level <= 1) {
        cvCommit();
    }
}

void cvPurgeCommittedEntry(CVContext* ctx) {
    cvEngineEnter(ctx);
    if (cvCheckConnection()) {
        cvPurgeCommittedRows();
    }
    cvEngineLeave();
}

// This count decides whether stopUnusedDatabases closes a database.
int cvCountConnectionsOn(CVDatabase* db) {
    int n = 0;
    for (const auto& c : cvEngineGlobals().connections) {
        n += c.context && c.database == db;
    }
    return n;
}

int cvCountConnections(CVContext* ctx) {
    cvEngineEnter(ctx);
    const int n = cvCurrentDatabase() ? cvCountConnectionsOn(cvCurrentDatabase()) : 0;
    cvEngineLeave();
    return n;
}

// An out-of-range slot such as 254 gives null, and so does a closed one, because closeSlot clears
// the pointer.
CVDatabase* cvDatabaseOfSlot(uint8_t slot) {
    return slot < kCVConnectionSlots ? static_cast<CVDatabase*>(cvEngineGlobals().connections[slot].database) : nullptr;
}

void cvDbBeginSynchronising(CVDatabase* db, uint8_t transactionSlot) {
    // The synchronisation reads rows through the indexes as the engine, which sees every version: the open
    // transactions' replacements that share the entries of the rows they replace get their own first.
    (void)cvDbAddUnindexedEntries(db, kCVNoTable);  // a failure is posted
    // While this is set, closeSlot treats closing the connection with this transaction slot as
    // fatal. cvDbEndSynchronising lifts that.
    db->synchronising = true;
    db->synchronisingSlot = transactionSlot;
}

void cvDbEndSynchronising(CVDatabase* db) {
    db->synchronising = false;
    db->synchronisingSlot = kCVNoTransactionSlot;
}

void cvInitHook() {}
void cvFiniHook() {}
