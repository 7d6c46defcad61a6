// The value cache of a quantified sub-query predicate (x IN (SELECT ...), x = ANY (...)): it remembers the
// values of the sub-query's rows in a 256-byte area together with the values of the outer references the
// sub-query depends on, so the sub-query is re-read only when those outer values change or the area is too
// small. Also the run time of the sub-query expression nodes (quantified predicate, EXISTS, scalar).
//
// A cache lives in its statement's pool and is used by the thread running the statement (engine mutex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CVCursor;
class CVExprNode;
struct CVStatement;
struct CVEvalFrame;
class CVRowSource;
class CVSelectSource;
class CVSubqueryPredicate;
struct CVSubqueryCache;
struct CVSubqueryValueSet;

// Value callback: index -1 the sub-query's current select value, i >= 0 the current value of outer
// reference i. Sets *address to the value and *length to 0, or *address null and *length -1 for NULL;
// false when the evaluation failed (error posted).
using CVSubqueryValueFn = bool (*)(CVSubqueryCache* cache, uint8_t** address, int* length, int index);

constexpr uint8_t kCVCacheSourceOpen = 0x01;
constexpr uint8_t kCVCacheAtEnd = 0x02;
constexpr uint8_t kCVCacheOverflow = 0x04;  // the outer values do not fit: no caching
constexpr uint8_t kCVCacheNoSet = 0x08;     // the sub-query's values were too many for a sorted set
constexpr uint16_t kCVCacheAreaSize = 256;

struct CVSubqueryCache {
    CVStatement* statement = nullptr;
    CVSubqueryPredicate* predicate = nullptr;
    CVRowSource* source = nullptr;  // the sub-query's root row source
    CVCursor* cursor = nullptr;     // whose storage holds the row sources' run-time state
    CVSubqueryValueFn getValue = nullptr;
    CVExprNode** outerRefs = nullptr;  // the outer references whose values the entries keep
    uint16_t outerRefCount = 0;
    int32_t position = 0;  // rows the source was advanced from before-first (signed steps)
    uint16_t valueSize = 0;
    uint16_t slotSize = 0;
    uint16_t entryBytes = 0;  // bytes of the outer-reference entries at the start of area
    uint16_t cachedRows = 0;
    uint16_t entryCount = 0;
    uint32_t readIndex = 0;  // rows read in this pass: a sub-query may have more than 65,535
    uint16_t length = 0;
    uint8_t type = 0;
    uint8_t flags = 0;
    CVSubqueryCache* nextOpen = nullptr;  // the statement's list of caches whose source is open
    // An uncorrelated x = ANY over integers of one type: every value of the sub-query, sorted, read once
    // while the source is open (owned here, freed when the source is released).
    CVSubqueryValueSet* valueSet = nullptr;
    // Entries from the start (byte 0 flags, bit 0 NULL; byte 1 type; u16 length; the value padded to 4),
    // then a value slot per cached row; the cached rows' NULL bits from the end (row r: bit r % 8 of byte
    // 255 - r / 8).
    alignas(8) uint8_t area[kCVCacheAreaSize] = {};
};

// A cache from the statement pool (null when memory is short: nothing is posted and nothing left).
CVSubqueryCache* cvSubqueryCacheCreate(CVStatement* statement, CVSubqueryPredicate* predicate, CVRowSource* source,
                                       CVCursor* cursor, CVSubqueryValueFn callback, uint8_t type, uint16_t length);
// Appends an outer-reference entry; false (and no caching from then on) when it does not fit.
bool cvSubqueryCacheAddEntry(CVSubqueryCache* cache, uint8_t type, uint16_t length);
// Prepares reading from the first value; the row-source state (2 or 3), or -1 with the error posted.
int cvSubqueryCacheOpen(CVSubqueryCache* cache);
// The next value: *value its address (null for NULL) and *isNull; false after the last one (or on error).
bool cvSubqueryCacheNext(CVSubqueryCache* cache, uint8_t** value, bool* isNull);
// Reading ends; the source stays open for the next outer row. Returns 4.
int cvSubqueryCacheClose(CVSubqueryCache* cache);
// Closes the source when open; its close result, or 4 when it was not open.
int cvSubqueryCacheRelease(CVSubqueryCache* cache);
// Releases every cache of the statement with an open source (cursor close, statement end and drop).
void cvSubqueryCacheReleaseAll(CVStatement* statement);

// Whether the predicate is x IN (SELECT ...) (or x = ANY) in a query, x and the sub-query's value of one
// integer type, and the sub-query reads nothing outside itself: then its values, read once per opening, can
// drive index look-ups of x while the predicate itself is still tested on every row.
bool cvSubqueryCanDriveLookup(CVStatement* statement, CVSubqueryPredicate* predicate);
// The distinct non-NULL values of such a sub-query, ascending in its integer type's order, read at the first
// call of an opening into the predicate's value set; false with the error posted. The array stays valid
// until the statement's caches are released.
// Whether the predicate's values were read in this opening.
bool cvSubqueryLookupValuesRead(const CVSubqueryPredicate* predicate);
bool cvSubqueryLookupValues(CVStatement* statement, CVSubqueryPredicate* predicate, const uint64_t** values,
                            size_t* count);

// Sorts the offsets of stored values of the type (each at base + offset) by the stored values' comparison,
// the order of an index's keys, and keeps one of each run of equal values: the order of a sorted value set,
// and of an IN list's values that drive an index scan.
void cvSortDistinctStoredValues(unsigned type, const uint8_t* base, std::vector<uint32_t>* order);

// The column references of tree (sub-queries nested in it included) to the tables of the block's own FROM.
uint16_t cvScopeSourceRefs(CVSelectSource* block, CVExprNode* tree);

// The most bytes of text, date or time values that a sorted set of an uncorrelated IN keeps (32 MiB); beyond
// it the sub-query is read row by row. Tests lower it; 0 restores the default.
void cvSubquerySetSlotSetLimit(size_t bytes);

// Run time of the sub-query nodes (evaluator codes 71 and 72, and the scalar sub-query's Compute).
bool cvSubqueryQuantified(CVEvalFrame* frame);
bool cvSubqueryExists(CVEvalFrame* frame);
// Whether a query's EXISTS is FALSE for any outer row without a look: its sub-query reads one table leaf whose
// table holds no row (the pending filter's copy table while nothing is pending). Asked per row: reads no page.
bool cvSubqueryExistsFindsNothing(const CVStatement* statement, const CVSubqueryPredicate* predicate);
bool cvScalarSubqueryCompute(CVEvalFrame* frame);
