// The message store's schema as an ordered table of upgrade steps. A store at version N is brought to the current
// version by running, in table order, every step whose version lies above N. Table, column and index names are the
// stored format and must not change; new versions are only ever appended.
#pragma once

#include <cstdint>
#include <span>

// What an upgrade step does.
enum class UpgradeStepKind : int32_t {
    RunSql = 1,          // run the step's SQL
    RequestRefresh = 2,  // ask for the store to be marked for refresh; no SQL
    End = 3,             // the end of the table
};

struct UpgradeStep {
    int32_t version = 0;  // schema version the step belongs to
    UpgradeStepKind kind = UpgradeStepKind::End;
    const char* sql = nullptr;  // RunSql only
};

// The schema version that every opened store is brought to.
inline constexpr int32_t kRequiredDbVersion = 38;

// The whole table, ending with the End entry. Positions count from 0 and are what the upgrade's failure line names.
std::span<const UpgradeStep> UpgradeSteps();
