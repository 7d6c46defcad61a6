// Deleting every row of a table: DELETE without a condition and TRUNCATE TABLE. TRUNCATE's deletions are not
// recorded for upload. Rows another connection changed and has not committed stop the operation (-210) and
// leave the table unchanged; a table that other tables reference has each row checked (-198).
#pragma once

#include <cstdint>

struct CVContext;

// Engine entries: under the engine mutex, on ctx's connection. True when no error is set afterwards.
[[nodiscard]] bool cvDeleteAllRows(CVContext* ctx, uint16_t tableHandle);
[[nodiscard]] bool cvTruncateTable(CVContext* ctx, uint16_t tableHandle);
// The operation itself (engine mutex held, on the current connection); ends the statement.
[[nodiscard]] bool cvDeleteTableRows(uint16_t tableHandle);
