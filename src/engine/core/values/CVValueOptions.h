// The database options that value conversion, NUMERIC arithmetic and date text read, and the injectable
// source of "now" and of the local time zone.
//
// The database object fills one CVValueOptions per database and makes it current for the request being
// served (cvSetValueOptions); without one the creation defaults of the connection parameters apply. The
// current options, the current collation binding and the time source are process-wide pointers read
// under the engine mutex; tests set them on their own thread before the engine runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/values/CVValueTypes.h"

// Collation compare of two texts of the database character set (negative, zero, positive), the shorter
// padded with blanks. The database object installs the one of its collation binding.
using CVTextCompareFn = int (*)(const void* binding, const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB,
                                bool caseSensitive);

struct CVValueOptions {
    std::string dateFormat = "YYYY-MM-DD";
    std::string dateOrder = "YMD";
    uint32_t nearestCentury = 50;
    uint32_t precision = 30;
    uint32_t scale = 6;
    std::string timeFormat = "HH:NN:SS.SSS";
    std::string timestampFormat = "YYYY-MM-DD HH:NN:SS.SSS";
    std::string timestampTzFormat = "YYYY-MM-DD HH:NN:SS.SSS+HH:NN";
    uint32_t timestampIncrement = 1;  // microseconds, 1..60000000
    bool caseSensitive = false;       // the "case" creation parameter ("respect" sets it)
    // Collation used for text comparison; without one bytes are compared, blank-padded, with ASCII case
    // folding when the comparison ignores case (the database always sets one).
    CVTextCompareFn compareText = nullptr;
    const void* collationBinding = nullptr;
};

class CVParmList;
struct CVCollationBinding;

// Compares through a collation binding (UTF-8 or code-page texts as the binding says); the binding is
// installed as options.collationBinding.
[[nodiscard]] int cvCompareWithBinding(const void* binding, const uint8_t* a, size_t lengthA, const uint8_t* b, size_t lengthB,
                         bool caseSensitive);
// Sets the options' comparison to the binding's collation (which must outlive the options).
void cvValueOptionsUseCollation(CVValueOptions* options, const CVCollationBinding* binding);

// Options from the creation parameters: each absent one takes its default from the parameter table; a bad
// value posts -1053 with the parameter's name and keeps the default. A null list gives the defaults. The
// comparison is that of the built-in default collation "1252LATIN1" over UTF-8 text until the database
// installs its own.
CVValueOptions cvValueOptionsFromParms(CVParmList* list);

// The options of the current database, or the creation defaults when none is current.
const CVValueOptions& cvValueOptions();
// Makes options current (null: back to the defaults). The caller keeps them alive while current.
void cvSetValueOptions(const CVValueOptions* options);

// 1 YMD, 2 MDY, 3 DMY by the first character of date_order.
[[nodiscard]] int cvDateOrder();

// Source of the current instant and of the local zone. Implementations must be safe to call under the
// engine mutex; the engine calls them from one thread at a time.
class CVTimeSource {
  public:
    virtual ~CVTimeSource() = default;
    // Microseconds since 1970-01-01 00:00 UTC.
    virtual int64_t NowMicros() = 0;
    // Local minus UTC, in seconds, in force at the UTC instant (seconds since 1970).
    [[nodiscard]] virtual int32_t OffsetAtUtc(int64_t utcSeconds) = 0;
    // Local minus UTC, in seconds, for a local date and time (daylight saving decided by the zone).
    [[nodiscard]] virtual int32_t OffsetAtLocal(const CVDateParts& local) = 0;
};

// The platform clock with the zone named by the TZ environment variable, or with an explicit zone name
// ("Europe/Madrid", "UTC") read from the system's zone database through the C library. An explicit zone is
// applied by setting TZ for the duration of one call under a process-wide lock, then putting it back; code
// elsewhere in the process that reads the local zone during that call sees the explicit zone.
class CVSystemTimeSource : public CVTimeSource {
  public:
    CVSystemTimeSource() = default;
    explicit CVSystemTimeSource(std::string zone) : zone_(std::move(zone)) {}
    int64_t NowMicros() override;
    [[nodiscard]] int32_t OffsetAtUtc(int64_t utcSeconds) override;
    [[nodiscard]] int32_t OffsetAtLocal(const CVDateParts& local) override;

  private:
    std::string zone_;  // empty: the process's TZ
};

// A fixed instant and a fixed offset, or a zone with the fixed instant: for tests.
class CVFixedTimeSource : public CVTimeSource {
  public:
    CVFixedTimeSource(int64_t nowMicros, int32_t offsetSeconds) : now_(nowMicros), offset_(offsetSeconds) {}
    void SetNow(int64_t nowMicros) { now_ = nowMicros; }
    int64_t NowMicros() override { return now_; }
    [[nodiscard]] int32_t OffsetAtUtc(int64_t) override { return offset_; }
    [[nodiscard]] int32_t OffsetAtLocal(const CVDateParts&) override { return offset_; }

  private:
    int64_t now_;
    int32_t offset_;
};

// The current time source (the system's by default).
CVTimeSource& cvTimeSource();
// Installs a time source (null: back to the system's). The caller keeps it alive while installed.
void cvSetTimeSource(CVTimeSource* source);
