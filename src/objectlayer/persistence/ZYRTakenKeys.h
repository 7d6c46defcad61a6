// A replay that the server refused because a new row of it took a surrogate key that another row holds there (a
// key that another device drew: a key table copied from another device, or damaged). Nothing of it was applied; the
// server's log record for the replayed object tells this refusal from the others by its code. The change stays
// pending, and its new rows get keys drawn afresh, after the exchange gave the device back its own range, so that
// the next submission sends each of them once under a key that is its own.
//
// Errors: the connection's and the key generator's failures pass unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace objectlayer {

class ZYRAbstractEntityRBS;
class ZYRAbstractStructure;
class ZYRConnectionWrapper;
class ZYRDatabaseDelegate;

namespace taken_keys {

// The code of the server's log record for such a refusal.
inline constexpr int32_t kKeyTakenCode = 409;

// Whether the server's log record says that a replay was refused so.
bool saysKeyTaken(ZYRAbstractStructure& record);

// Whether `root` is a new row or has one among its pending cascading children (at any depth): a change that exists
// nowhere but on the device.
bool holdsNewRow(const std::shared_ptr<ZYRAbstractEntityRBS>& root);

// The message ids of the package's log records of `object` that say that the server refused its replay
// `requestId` so; empty for none.
std::vector<int64_t> takenKeyRecords(ZYRDatabaseDelegate& db, ZYRAbstractEntityRBS& object, int64_t requestId);

// Deletes those log records on the connection once the refusal was acted on, so that a later refusal of the same
// object is not taken for one of this kind. The table is the server's (only downloaded): nothing goes back.
void dropRecords(ZYRDatabaseDelegate& db, ZYRConnectionWrapper& connection, const std::vector<int64_t>& messageIds);

// New keys for `root` when it is a new row and for the new rows among its pending cascading children (at any
// depth), each with the foreign keys of the rows that refer to it, on the connection (inside the caller's
// transaction). The generators' blocks in memory are dropped first, so that no id of a range the download took
// back is used. Returns how many rows got a new key.
int32_t rekeyNewRows(ZYRDatabaseDelegate& db, ZYRConnectionWrapper& connection,
                     const std::shared_ptr<ZYRAbstractEntityRBS>& root);

}  // namespace taken_keys
}  // namespace objectlayer
