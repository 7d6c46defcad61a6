// The store's scoped transaction on its single connection: Begin, the caller's statements, Commit; leaving the
// scope with the transaction still open rolls it back.
//
// The BEGIN, COMMIT and ROLLBACK statements are shared by all objects: the constructor prepares those missing and
// the destructor finalizes all three, so only one object may exist at a time and transactions do not nest. The
// caller holds the store lock from construction to destruction.
#pragma once

#include "messaging/common/MessagingTypes.h"
#include "messaging/pim/store/StoreSqlite.h"

class SQLiteTransaction {
  public:
    SQLiteTransaction();
    ~SQLiteTransaction();
    SQLiteTransaction(const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator=(const SQLiteTransaction&) = delete;

    // 0, or the failing SQLite step code. Begin records an open transaction on success; Commit and Rollback
    // record none on success and leave the record as it was on failure.
    [[nodiscard]] ETINT32 Begin();
    [[nodiscard]] ETINT32 Commit();
    ETINT32 Rollback();
    // Prepares the shared statements whose slot is empty, stopping at the first failure. 0 or its code.
    static ETINT32 InitTransactionStatements();

    bool isOpen() const { return open_; }
    // Whether each shared slot holds a statement (BEGIN, COMMIT, ROLLBACK), for diagnostics.
    static bool statementsPrepared();
    static bool statementsEmpty();

  private:
    ETINT32 stepShared(sqlite3_stmt* statement, const char* context);

    bool open_ = false;
};
