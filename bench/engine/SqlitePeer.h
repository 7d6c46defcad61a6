// The SQLite library a benchmark program compares the engine with. Each engine benchmark is built twice: against
// the system's SQLite, the speed peer, and against SQLCipher (KOLVAET_PEER_SQLCIPHER; the program's name ends in
// _sqlcipher), the encrypted peer, which carries an older SQLite. The two libraries define the same symbols, so
// no program links both.
#pragma once

#ifdef KOLVAET_PEER_SQLCIPHER
#include <sqlcipher/sqlite3.h>
#else
#include <sqlite3.h>
#endif

#include <benchmark/benchmark.h>

#include <string>

namespace benchsql {

#ifdef KOLVAET_PEER_SQLCIPHER
constexpr bool kPeerEncrypts = true;
#else
constexpr bool kPeerEncrypts = false;
#endif

// The SQLite side's library, as the results name it.
inline std::string peerName() {
    return kPeerEncrypts ? std::string("SQLCipher (SQLite ") + sqlite3_libversion() + "), the encrypted peer"
                         : std::string("SQLite ") + sqlite3_libversion() + ", the system's library";
}

// Names the SQLite side in a Google Benchmark program's context (its header and its JSON).
inline bool namePeerInContext() {
    benchmark::AddCustomContext("sqlite_side", peerName());
    return true;
}

}  // namespace benchsql
