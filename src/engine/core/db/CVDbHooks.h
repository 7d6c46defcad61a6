// Hook slots through which the database core tells the libraries built on it (events, schema) what happens
// to its rows, transactions, connections and tables. Those libraries link the core, never the other way:
// each installs its functions once through its own cvInstall...Hooks(). A null slot means the subsystem is
// absent and the core does nothing in its place.
//
// Install at start-up before any engine work runs, or with the engine mutex held; the core calls the slots with the
// engine mutex held, on the current request. Hooks post their errors into the current request.
#pragma once

#include <cstdint>
#include <memory>

class CVRowBuffer;
struct CVDatabase;
struct CVTableDescriptor;

// A row source that a table scan reads in place of a stored table (the system tables, scan kinds 2-8).
class CVScanSource {
  public:
    virtual ~CVScanSource() = default;
    // Before the first row (direction 1) or after the last (-1).
    virtual void Rewind(int direction) = 0;
    // Moves one row in direction and copies its first columns into row (the others NULL). False at the end
    // or with an error posted.
    virtual bool Fetch(int direction, CVRowBuffer* row, uint16_t columns) = 0;
};

struct CVDbHooks {
    // Rows of a table were inserted, updated or deleted (rowCount of them, by the running statement).
    void (*tableModified)(CVDatabase* db, uint16_t tableHandle, uint32_t rowCount) = nullptr;
    // A transaction was committed (cvCommit, not cvCommitNoEvent).
    void (*committed)(CVDatabase* db) = nullptr;
    // A connection slot of db is being closed.
    void (*connectionClosed)(CVDatabase* db, uint8_t connectionSlot) = nullptr;
    // db is being released (stopped); its object is destroyed right afterwards.
    void (*databaseReleased)(CVDatabase* db) = nullptr;
    // A table of db was dropped; its handle may be reused. For a user table (handle below 16384) the later
    // user tables have moved down one handle.
    void (*tableDropped)(CVDatabase* db, uint16_t tableHandle) = nullptr;
    // The rows of system table kind (2-8) of db; null with the error posted when it cannot be made.
    std::unique_ptr<CVScanSource> (*systemScan)(CVDatabase* db, uint8_t kind) = nullptr;
    // The column descriptor of system table kind (2-8), read-only; null with the error posted.
    std::unique_ptr<CVTableDescriptor> (*systemDescriptor)(CVDatabase* db, uint8_t kind) = nullptr;
    // At the end of a statement, once its marks and index keys are in place, for each change it logged on a
    // user table (kind kCVChangeInsert with the new version, kCVChangeUpdate or kCVChangeDelete with the old
    // one): false with the error posted when the change breaks a rule, and the statement is then undone.
    bool (*statementChange)(CVTableDescriptor* table, uint8_t changeKind, uint32_t rowId) = nullptr;
    // Before a commit of the current transaction is applied: false with the error posted refuses the commit
    // and leaves the transaction as it was.
    bool (*commitCheck)() = nullptr;
};

// The process-wide hook slots.
CVDbHooks& cvDbHooks();

// Called by the code that drops a table of db (after its storage is gone): runs the tableDropped hook.
void cvDbTableDropped(CVDatabase* db, uint16_t tableHandle);
