// The read-only system tables, produced on the fly from the in-memory schema of the database (and, for
// syssyncresult, from the stored result of the last synchronisation). Scan kinds: 2 systable, 3 syscolumn,
// 4 sysindex, 5 sysixcol, 6 syspublication, 7 sysarticle, 8 syssyncresult.
//
// A cursor produces rows as values; the table scan of the scan layer copies them into its row buffer. One
// request at a time (engine mutex held, the database current).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct CVDatabase;

// A timestamp as the engine stores it: the minute word and the microseconds (zone in minutes).
struct CVSystemTime {
    uint32_t minutes = 0;
    uint32_t micros = 0;
    uint16_t zone = 0;
    bool operator==(const CVSystemTime& o) const {
        return minutes == o.minutes && micros == o.micros && zone == o.zone;
    }
};
using CVSystemValue = std::variant<std::monostate, int64_t, std::string, CVSystemTime>;

constexpr uint8_t kCVScanSysTable = 2;
constexpr uint8_t kCVScanSysColumn = 3;
constexpr uint8_t kCVScanSysIndex = 4;
constexpr uint8_t kCVScanSysIxCol = 5;
constexpr uint8_t kCVScanSysPublication = 6;
constexpr uint8_t kCVScanSysArticle = 7;
constexpr uint8_t kCVScanSysSyncResult = 8;

class CVSystemTableCursor {
  public:
    // kind 2-8; the cursor starts before the first row.
    CVSystemTableCursor(CVDatabase* db, uint8_t kind);

    // Before the first row (direction 1) or after the last (-1).
    void Rewind(int direction);
    // Moves one row forward (1) or backward (-1); true on a row, whose columns 1..columns (at most the
    // table's count) are then produced and the others NULL. From after the last row forward (or before the
    // first backward) the position stays and the result is false.
    [[nodiscard]] bool Fetch(int direction, uint16_t columns = 0xFFFF);
    const std::vector<CVSystemValue>& Row() const { return row_; }

    static uint16_t ColumnCount(uint8_t kind);
    // Column names (1-based column number), as the built-in table list declares them.
    static const char* ColumnName(uint8_t kind, uint16_t column);

  private:
    using Position = std::vector<uint32_t>;
    // How many levels a position has, and the count of entries at `level` under the first `level` indexes of p.
    size_t Depth() const;
    uint32_t CountAt(const Position& p, size_t level) const;
    // The first position after *from (before it, backward), or the first (last) of all when from is null.
    bool Step(const Position* from, bool forward, Position* out) const;
    void Produce(const Position& at, uint16_t columns);

    CVDatabase* db_;
    uint8_t kind_;
    uint8_t state_ = 2;  // 1 on a row, 2 before the first, 3 after the last
    Position current_;
    std::vector<CVSystemValue> row_;
};
