// Execution of INSERT, UPDATE and DELETE, and the row-level operations that the executor, the
// temporary-result builder and the evaluator share: storing a value into a row column, comparing values
// with NULL ordering, resetting aggregates at a group boundary, and the small plan constructors of the
// compiler's access-path choice.
//
// Everything runs under the engine mutex on the statement's thread; errors are posted into the current
// request and the functions return false (the first error of a statement wins).
#pragma once

#include <cstdint>

struct CVCursor;
struct CVStatement;
struct CVColumnDescriptor;
class CVExprNode;
class CVListItem;
class CVRowBuffer;
class CVRowSource;
class CVSelectSource;
class CVKeysetSource;
class CVTableScanSource;
class CVIndexScanSource;
class CVIndexLookupSource;
class CVLikeScanSource;
class CVFilterSource;
class CVOperator;
class CVSubqueryPredicate;
struct CVSubqueryCache;
struct CVName;

// Statement executors of kinds 1 and 2 (INSERT), 3 (UPDATE) and 4 (DELETE), run on the statement's
// temporary cursor (cursor->statement set, its storage sized for the plan). True on success; an
// INSERT ... SELECT that produced no row and an UPDATE of no row return false with warning 100 posted,
// a DELETE with a condition that found no row returns true with warning 100.
bool cvExecuteInsert(CVCursor* cursor);
bool cvExecuteUpdate(CVCursor* cursor);
bool cvExecuteDelete(CVCursor* cursor);

// Stores the value list into the target row buffer, completes the row (defaults, checks) and inserts it.
bool cvInsertOneRow(CVStatement* statement, CVCursor* cursor);
// Stores each value of the root's value list into the column its matching column-list entry names.
bool cvStoreValues(CVStatement* statement, CVRowBuffer* target);
// The value store rule: a NULL value sets the column's null bit (-195 naming column and table when it
// cannot be NULL); otherwise the value is converted into the column's type and length.
bool cvStoreColumnValue(CVStatement* statement, CVExprNode* value, const CVColumnDescriptor& column,
                        CVRowBuffer* row);
// Bytes of a value whose conversion into the column is the identity, so that storing it is a copy of its
// first bytes: a value of the column's type among the integer types other than BIT, DOUBLE and TIMESTAMP,
// a VARCHAR or BINARY (its length and bytes) that fits the column's size, or a NUMERIC that the conversion to
// the column's precision and scale would keep as it is. 0 for values that convert.
size_t cvIdentityCopyBytes(unsigned valueType, const uint8_t* value, const CVColumnDescriptor& column);
// Stores a value of the column's own type and declared size (a column read in place into a column of the same
// shape) as its conversion would, without the conversion: what cvIdentityCopyBytes copies, a NUMERIC with a
// declared precision as its digits, a DATE as its date. False (nothing written) when it must be converted.
bool cvStoreSameShape(unsigned valueType, uint16_t valueSize, const uint8_t* value, const CVColumnDescriptor& column,
                      uint8_t* destination);

// Three-way comparison of two values of one type with NULL ordering (NULL first, two NULLs equal).
int cvCompareWithNulls(bool firstNull, bool secondNull, const uint8_t* first, const uint8_t* second, uint8_t type,
                       uint16_t length);
// The same when both are present, 0 otherwise; *eitherNull tells whether either was NULL.
int cvCompareWithNullsFlag(bool firstNull, bool secondNull, const uint8_t* first, const uint8_t* second,
                           uint8_t type, uint16_t length, bool* eitherNull);

// Resets an aggregate call's accumulator by its start mode (and, for DISTINCT calls, the kept argument).
void cvAggregateReset(CVStatement* statement, CVOperator* call);
// Resets every aggregate call in the trees of the group-level items of the list.
void cvResetGroupAggregates(CVStatement* statement, CVListItem* items);

// The query block owning a scope of table operators (following the scope chain through scans), or null.
CVSelectSource* cvQueryBlockOfScope(CVRowSource* tableOperator);
// The root's input when it is a keyset operator, else null.
CVKeysetSource* cvKeysetOfRoot(CVStatement* statement);

// Conversions of a scan chosen for index access, and the filter constructor of the access-path choice. The
// operator classes differ in size, so a conversion returns a new operator (in the statement pool) with the
// scan's fields; the caller puts it in the scan's place. An index scan given to cvToIndexScan is returned as
// it is. Out of memory leaves through the statement's error exit.
CVIndexScanSource* cvToIndexScan(CVStatement* statement, CVTableScanSource* scan);
CVIndexLookupSource* cvToIndexLookup(CVStatement* statement, CVTableScanSource* scan);
CVLikeScanSource* cvToLikeScan(CVStatement* statement, CVTableScanSource* scan);
// A table scan (of a query's FROM list) in storage that can take any index-access operator later.
CVTableScanSource* cvNewTableScan(CVStatement* statement, const CVName& name, const CVName& correlation);
// Rebuilds a scan made by cvNewTableScan as an index scan in the same storage, so that column references,
// scope chains and links to it stay valid; the scan's fields are kept, the index-scan fields start empty
// (no bounds, ascending, no prefix match). An index scan is returned as it is; null for any other scan.
CVIndexScanSource* cvRebuildAsIndexScan(CVTableScanSource* scan);
CVFilterSource* cvMakeFilterOver(CVStatement* statement, CVExprNode* condition, CVRowSource* input);
// Slots for every tree of a '+' list.
// The row the table's scan stands on, copied into restoreInto when the table accumulates a grouping (nothing to
// do otherwise): what a reader that put the scan on a row by its id calls. False with the error posted.
bool cvTempRestoreRow(class CVTempTableSource* temp, struct CVCursor* cursor);

void cvAssignListSlots(CVStatement* statement, CVListItem* list);

// The value cache of a quantified sub-query predicate, made when it is first evaluated: its outer
// references collected and their values added to the cache key. False with the error posted.
bool cvSubqueryCacheSetup(CVStatement* statement, CVSubqueryPredicate* predicate);
// Column references in the plan that belong to row sources outside it (appended to out when given).
uint16_t cvCountOuterReferences(CVStatement* statement, CVRowSource* plan, CVExprNode** out);
// The cache's value callback: index -1 the sub-query's select item, else outer reference index. Evaluates it
// and gives its address (length 0), or no address and length -1 for NULL. False when evaluation failed.
bool cvSubqueryCacheValue(CVSubqueryCache* cache, uint8_t** address, int* length, int index);

// Installs the executors of kinds 1-4 into the statement layer's seam (once at start-up, or with the engine
// mutex held). Does nothing when the statement layer is not built.
void cvInstallDmlExecutors();
