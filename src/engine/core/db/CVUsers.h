// Database user accounts: up to four per database in one record (root slot 0), each a name of at most 31
// characters, a salted SHA-256 digest of its password and the salt. A new salt is drawn every time a
// password is set. Names compare without regard to case (the database collation's lower case).
//
// The default account, used when both name and password are empty, is a setting ("DBA" and "kbz" unless
// configured). Engine mutex held for everything but the setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/db/CVDatabase.h"

constexpr size_t kCVUserRecordSize = 288;
constexpr uint16_t kCVMaxUsers = 4;

// The default account; set before engine work starts (not concurrently with a connect).
void cvSetDefaultAccount(const std::string& user, const std::string& password);
const std::string& cvDefaultAccountUser();
const std::string& cvDefaultAccountPassword();

// At creation: allocates the user record with the first account; root slot 0 = its record id.
bool cvUserCreateInitial(CVDatabase* db, const char* name, const char* password);
// True when the name and password match an account (or the database has no user record yet); else -103.
bool cvUserAuthenticate(CVDatabase* db, const char* name, const char* password);
// mode 0 create or replace, 1 replace only (-140), 2 create only (-1198); -1104 with four accounts in use.
// Lengths of -1 mean NUL-terminated. Commits when no error was posted.
bool cvUserSet(CVDatabase* db, const char* name, int nameLength, const char* password, int passwordLength, int mode);
// -140 unknown name, -121 the only account.
bool cvUserDelete(CVDatabase* db, const char* name, int length);
// Entries of the programming interface: under the engine mutex, on ctx's connection.
bool cvUserSetLocked(CVContext* ctx, const char* name, const char* password);
bool cvUserDeleteLocked(CVContext* ctx, const char* name);
// Number of accounts (0 without a record).
uint16_t cvUserCount(CVDatabase* db);
