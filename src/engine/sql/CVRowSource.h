// Plan operators (row sources) as the parser builds them: query blocks, table scans, the dummy one-row
// source, filters, joins and union-all. The compile phases add the other operators and the run-time
// operations; the fields here are what the parser fills.
//
// Row sources live in the statement pool and own nothing that needs a destructor. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVStatement.h"

class CVConstant;
class CVExprNode;
class CVSubqueryPredicate;
class CVListItem;

enum CVRowSourceKind : uint8_t {
    kCVRsSelect = 0,  // "%d": query block (statement root)
    kCVRsKeyset = 1,
    kCVRsScan = 2,
    kCVRsDummy = 3,
    kCVRsIndexScan = 4,
    kCVRsLikeScan = 5,
    kCVRsFilter = 6,
    kCVRsJoin = 7,
    kCVRsOuterJoin = 8,
    kCVRsRowLimit = 9,
    kCVRsTemp = 10,
    kCVRsUnionAll = 11,
    kCVRsGroupSingle = 12,
    kCVRsGroupBy = 13,
    kCVRsCount = 14,
    kCVRsDistinct = 15,
    kCVRsSubquery = 16,  // derived table, union wrapper, or a query block before it becomes the root
};

// Bit 7 of the kind byte is the plan walk's mark while it is in a join's right input.
constexpr uint8_t kCVRsWalkMark = 0x80;
inline uint8_t cvRowSourceKind(uint8_t kindByte) {
    return kindByte & 0x7F;
}

// Operator flags. Reorderable: the join orderer may move the operator (set by every constructor).
constexpr uint8_t kCVRsReorderable = 0x01;

struct CVCursor;
struct CVCompiler;
struct CVSourceRefList;
struct CVColumnLookup;
struct CVTableDescriptor;
struct CVTextTermTest;  // CVPlanInternal.h
class CVTableScan;
struct CVRowTest;
class CVRowBuffer;
struct CVKeyedInner;

// Results of Open, Fetch and Reset, and the state an operator keeps: the same values serve both.
enum CVFetchState : int8_t {
    kCVOnRow = 1,
    kCVBeforeFirst = 2,
    kCVAfterLast = 3,
    kCVClosed = 4,
    kCVFetchError = -1,  // the error is already posted in the engine context
};

// A plan operator. The object holds no run-time position: everything that changes while rows are read lives
// in the executing cursor's storage (CVCursor::state, which is also the statement's result area while the
// cursor runs) at stateOffset, assigned by cvPlanLayout. Directions are 1 (forward) and -1 (backward).
class CVRowSource {
  public:
    // Run time (the cursor's statement is cursor->statement).
    virtual int Open(CVCursor* cursor, int direction);
    virtual int Fetch(CVCursor* cursor, int direction);
    virtual int Reset(CVCursor* cursor, int direction);
    virtual int Close(CVCursor* cursor);
    virtual int GetState(CVCursor* cursor);
    // Compile time: rewrites the column references of the operator's expressions; the operator to use.
    virtual CVRowSource* RemapReferences(CVCompiler*) { return this; }
    // Whether output column `column` may be NULL; the default posts -134 at position and returns false.
    virtual bool IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position);
    // Reserves the result-area space the operator needs besides its state block.
    virtual void Layout(CVStatement* statement);
    // Sets node's NULL (and TRUE) flag for the current row's output column; 1, or 0 with -134 posted.
    virtual int GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node);
    // Column references of the operator's expressions that belong to source (appended to list when given).
    virtual uint16_t CollectOuterReferences(CVRowSource*, CVSourceRefList*) { return 0; }
    virtual bool CurrentRowGone(CVCursor* cursor);
    virtual void SetNullRow(CVCursor* cursor);
    virtual void LoadWholeRow(CVCursor* cursor);
    // Evaluates the operator's output expressions; false on failure (error posted).
    virtual bool EvaluateOutputs(CVStatement*) { return true; }
    // The rows at the start of the operator's order that its last filling passed over without giving them (its
    // first row is then row 1 + that count of the order); 0 for every operator that gives all of them.
    virtual uint32_t RowsPassedOver(CVCursor*) { return 0; }
    // Compile-time name lookup in this operator's tables, and then on in enclosing scopes.
    virtual void ResolveColumn(CVColumnLookup*) {}
    virtual void ResolveColumnInScope(CVColumnLookup*) {}
    virtual void BindExpressions(CVCompiler*) {}
    virtual void ReplaceInput(CVRowSource*, CVRowSource*) {}

    // Adds one to rowsReturned when result is kCVOnRow; returns result.
    int CountRow(int result) {
        if (result == kCVOnRow)
            ++rowsReturned;
        return result;
    }

    uint32_t stateOffset = 0;
    uint32_t rowsReturned = 0;
    uint8_t kind;
    uint8_t flags = kCVRsReorderable;

  protected:
    explicit CVRowSource(uint8_t k) : kind(k) {}
    CVRowSource(const CVRowSource&) = default;
    ~CVRowSource() = default;
};

// The sources whose rows column references read in place from the leaf's row buffer (table, index and
// LIKE scans, temporary tables). Inline: asked for every column read of every row.
inline bool cvReadsTableLeaf(const CVRowSource* source) {
    switch (cvRowSourceKind(source->kind)) {
        case kCVRsScan:
        case kCVRsIndexScan:
        case kCVRsLikeScan:
        case kCVRsTemp:
            return true;
        default:
            return false;
    }
}

// Every operator with exactly one input derives from this, so that the plan walk finds the input link.
class CVSingleInputSource : public CVRowSource {
  public:
    CVRowSource* input;
    void ReplaceInput(CVRowSource* oldInput, CVRowSource* newInput) override {
        if (input == oldInput)
            input = newInput;
    }

  protected:
    CVSingleInputSource(uint8_t k, CVRowSource* in) : CVRowSource(k), input(in) {}
};

// Select-block flags.
constexpr uint16_t kCVSelectDistinct = 0x0001;
constexpr uint16_t kCVSelectStar = 0x0002;
constexpr uint16_t kCVSelectGrouped = 0x0004;
constexpr uint16_t kCVSelectAggregatesAllowed = 0x0008;  // set while a clause that allows aggregates compiles
constexpr uint16_t kCVSelectDerived = 0x0010;
constexpr uint16_t kCVSelectUnion = 0x0020;  // input of a union, or the union wrapper
constexpr uint16_t kCVSelectGroupsByExpressions = 0x0080;
constexpr uint16_t kCVSelectNotUpdatable = 0x0400;
constexpr uint16_t kCVSelectCompilingGroupBy = 0x1000;
constexpr uint16_t kCVSelectCompilingWhere = 0x2000;
constexpr uint16_t kCVSelectNamesResult = 0x4000;
// A name of the block was resolved in an enclosing block's scope: its rows depend on the outer row.
constexpr uint16_t kCVSelectReadsOuter = 0x8000;
// blockFlags: the block has been laid out.
constexpr uint32_t kCVBlockLaidOut = 0x20000;

// A query block: its input plus the select-list evaluation. Kind 0 as a statement root, 16 otherwise
// (derived table, union wrapper, sub-query). Reports its input's state.
class CVSelectSource final : public CVSingleInputSource {
  public:
    CVListItem* items = nullptr;    // select list ('+' list), or INSERT VALUES / UPDATE SET values
    CVListItem* aliases = nullptr;  // '+' list of CVNameNode, only for items that have one
    CVExprNode* having = nullptr;
    CVListItem* groupBy = nullptr;
    CVListItem* orderBy = nullptr;
    uint32_t rowCount = 0;
    uint32_t startRow = 0;
    uint16_t starPosition = 0;
    uint16_t selectFlags = 0;
    CVName alias;                        // derived table
    CVListItem* columnNames = nullptr;   // derived table
    CVExprNode* distinctCall = nullptr;  // the block's one DISTINCT aggregate call
    // Set by the compiler and layout.
    CVSelectSource* nextSubquery = nullptr;   // chain of the plan's sub-query blocks, from the root (Layout)
    CVRowSource* outerScope = nullptr;        // where name resolution continues
    CVSelectSource* previousBlock = nullptr;  // the compiler's current block when this one was entered
    CVListItem* outputs = nullptr;            // evaluated for each row (the compiled select list)
    CVListItem* nullList = nullptr;           // marked NULL by SetNullRow
    bool nullRow = false;                     // SetNullRow stands for the row: every column NULL until the next
    uint32_t blockFlags = 0;
    CVSelectSource(uint8_t k, CVRowSource* in) : CVSingleInputSource(k, in) {}

    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    bool IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) override;
    void Layout(CVStatement* statement) override;
    int GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    bool CurrentRowGone(CVCursor* cursor) override;
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor* cursor) override;
    bool EvaluateOutputs(CVStatement* statement) override;
    void ResolveColumn(CVColumnLookup* lookup) override;
    void ResolveColumnInScope(CVColumnLookup* lookup) override;
    void BindExpressions(CVCompiler* compiler) override;
};

// Access flags of the table leaves.
constexpr uint8_t kCVAccessKeepIndexOrder = 0x01;
constexpr uint8_t kCVAccessForwardExclusive = 0x02;
constexpr uint8_t kCVAccessBackwardExclusive = 0x04;
constexpr uint8_t kCVAccessNullStartPositions = 0x08;
constexpr uint8_t kCVAccessSingleRow = 0x10;  // start and end key predicates are one list (lookup)
// The scan feeds a DISTINCT that keeps one row per run of equal keys: a scan that reads its index's keys
// alone may pass over the rows whose key equals the one it stands on.
constexpr uint8_t kCVAccessDistinctKeys = 0x20;
// The join orderer found that looking the table's rows up through an index bound by the tables before it would
// read most of them: the condition placement bounds no index by those tables, and tests the table's own
// conjuncts in a filter below the one that reads them, so that the join keeps a keyed copy of the rows that
// pass (CVKeyedJoin.h).
constexpr uint8_t kCVAccessKeyedInner = 0x40;
// The scan feeds a lone MIN or MAX of the key column at orderedKeyColumns - 1, every key column before it bound
// by an equality: the walk starts past that column's NULL keys, and the grouping stops at the first value.
constexpr uint8_t kCVAccessFirstValue = 0x80;

// kCVNoTable (no table handle) comes with the table descriptors.

// What the table leaves (scan, dummy, index scan, lookup, like-scan, temporary table) share. The state block
// of every table leaf: a CVTableScan position, then the state byte, the rewind-pending byte and (like-scan)
// the range-valid byte; the row buffer (a CVRowBuffer) lives at rowBufferOffset in the cursor's storage.
// The count of leading storage positions a row fetch must decode so that every column numbered below
// columnsToRead is read (the row layer stores key columns first); kCVAllColumns for 0 or every column.
uint16_t cvStorageReadCount(const CVTableDescriptor* table, uint16_t columnsToRead);
// The bit of columnsUsed that stands for column c.
constexpr uint64_t cvColumnUsedBit(uint16_t column) {
    return uint64_t{1} << (column < 63 ? column : 63);
}

// The storage positions a fetch of a table leaf decodes: its table, the count of leading positions and those
// below it walked past (bit p for position p).
struct CVLeafReadSet {
    const CVTableDescriptor* table = nullptr;
    uint16_t count = 0;
    uint64_t skip = 0;
};

class CVTableSourceBase : public CVRowSource {
  public:
    uint32_t rowBufferOffset = 0;
    uint16_t tableNumber = kCVNoTable;  // table handle in the database (or a temporary table)
    uint16_t indexNumber = 0;
    uint8_t accessFlags = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    CVRowSource* nextInScope = nullptr;  // next table operator of the same FROM scope
    CVName tableName;
    CVName correlationName;
    uint16_t columnsToRead = 0;          // columns numbered below this are read per fetch; 0 all (passed on as 32767)
    uint8_t scanOrder = 0;               // 0 index order, 1 row-id order
    CVTableDescriptor* table = nullptr;  // the descriptor found at compile time
    // With kCVAccessKeepIndexOrder: how many leading key columns of indexNumber give an order that the
    // operators above rely on (ORDER BY, GROUP BY or DISTINCT); another index may take its place only when
    // its leading key columns are those.
    uint16_t orderedKeyColumns = 0;
    // The columns the statement's column references read (bit c for column c; bit 63 for any column from
    // 63 on): a read-only scan in the order of an index whose key holds all of them reads the index alone.
    uint64_t columnsUsed = 0;
    // A plain scan of the rows an OR's branches find, each branch a range of an index of the table (operators
    // of their own, outside the plan tree): at each opening the row ids of every branch are gathered, sorted
    // and rid of repeats, and each row is then read once by its id, in row-id order. The OR itself is still
    // tested above. orIdsOffset: the cursor's storage of the ids (a vector, made while the leaf is live) and
    // the position in them.
    class CVIndexScanSource** orBranches = nullptr;
    uint16_t orBranchCount = 0;
    uint32_t orIdsOffset = 0;

    // The descriptor of the table read: the one found at compile time, else the current database's.
    CVTableDescriptor* ResolvedTable() const;

    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    bool IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) override;
    void Layout(CVStatement* statement) override;
    int GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) override;
    bool CurrentRowGone(CVCursor* cursor) override;
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor* cursor) override;
    void ResolveColumn(CVColumnLookup* lookup) override;
    void ResolveColumnInScope(CVColumnLookup* lookup) override;
    // For a forward walk of the open scan in the order of its index, before its first fetch: passes over the
    // rows before the run of rows of equal first keyColumns key columns that holds row `row` (1-based),
    // reading index entries and no row (an index whose keys are those columns, of integer or date and time
    // types), and leaves the scan before that run. The rows passed over; 0 when the walk cannot be made so (the
    // scan then starts from the first row), or on failure (error posted).
    uint32_t PassOverRuns(CVCursor* cursor, uint32_t row, uint16_t keyColumns);
    // Whether the open scan can take its rows from the entries of its index: a read-only statement whose
    // references to this table are all to key columns of that index.
    bool ReadsIndexKeysOnly(CVCursor* cursor, const CVTableDescriptor* table) const;
    // The leading storage positions a row fetch decodes. A read-only statement reads only the columns its
    // references use (and the scan's index keys), which need not be all those numbered below
    // columnsToRead; otherwise cvStorageReadCount.
    // With skip: also the storage positions below that count such a statement's references never read (bit p
    // for position p below 64), which a fetch walks past without copying their values; 0 when every position is
    // read (any statement that is not read-only).
    uint16_t StorageReadCount(CVCursor* cursor, const CVTableDescriptor* table, uint64_t* skip = nullptr) const;
    // Fetch with the positions of reading (for the table it names) in place of those StorageReadCount gives
    // (a like-scan's through its range, CVIndexScanSource::FetchRange). Not virtual: a plain scan's every row
    // is fetched through it.
    // With test, where the scan walks the row directory (TestsRowsInWalk), the rows are tested inside the walk
    // (CVRowTest), standing on the row (state kCVOnRow) while tested, and the fetch ends on the first the test
    // ends on.
    int FetchReading(CVCursor* cursor, int direction, const CVLeafReadSet* reading, const CVRowTest* test = nullptr);
    // Whether FetchReading tests rows inside its walk (a plain scan of the row directory, opened).
    bool TestsRowsInWalk(CVCursor* cursor) const;
    // For a plain scan (or a like-scan) of the open cursor whose fetches decode some of the row's positions:
    // the fewer positions that hold the columns given (bit c for column c) and the index keys the scan reads,
    // when they are fewer than those a fetch decodes. False (nothing narrower) otherwise.
    bool NarrowReadSet(CVCursor* cursor, uint64_t columns, CVLeafReadSet* out) const;
    // After a fetch of fewer positions: the row the scan stands on loaded with every position a fetch reads.
    // False with the error posted.
    // With reading (of this scan's table), only the positions it names.
    bool ReadRestOfRow(CVCursor* cursor, const CVLeafReadSet* reading = nullptr);
    // For a forward walk of an index standing on a row: the entries of its run of equal prefixes from it on,
    // counted up to `most` (CVTableScan::RunAhead); 0 otherwise.
    uint32_t RunAhead(CVCursor* cursor, uint32_t most) const;
    // For the same walk: the rows of the run after the current row, read with the positions of reading (of
    // this scan's table) and handed to visit (CVTableScan::StepRun), each counted as a fetch's; tieColumn as
    // there. The rows handed.
    uint32_t StepRun(CVCursor* cursor, const CVLeafReadSet& reading, uint16_t tieColumn, bool (*visit)(void*, uint32_t),
                     void* context);
    // The row id the open scan stands on (0: none).
    uint32_t CurrentRowId(CVCursor* cursor) const;
    // The branches' outer references, for a scan of an OR's rows (orBranches); 0 for any other.
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    // Loads row rowId, which the scan met in this fetch, into the row buffer with every position a fetch reads
    // (the scan's position stays); false with the error posted.
    bool ReadRow(CVCursor* cursor, uint32_t rowId);
    // Whether ReadRestOfRow after a fetch of a narrow read set without skipped positions reads only the positions
    // after those (CVTableScan::ContinuesReads), rather than the row again.
    bool ReadsRestOnward(CVCursor* cursor) const;

  private:
    int FetchOrRows(CVCursor* cursor, int direction, const CVLeafReadSet* reading, const CVRowTest* test);
    uint16_t UsedReadCount(CVCursor* cursor, const CVTableDescriptor* table, uint64_t* skip) const;
    // Whether each fetch reads the keys of indexNumber from the row (an index walk's tests of its entries).
    bool ReadsIndexKeysFromRow(const CVTableDescriptor* table) const;
    // StorageReadCount as last worked out, for that table and columnsToRead (every fetch asks).
    mutable const CVTableDescriptor* readCountTable_ = nullptr;
    mutable uint16_t readCountColumns_ = 0;
    mutable uint16_t readCount_ = 0;
    mutable uint64_t readSkip_ = 0;

  protected:
    explicit CVTableSourceBase(uint8_t k) : CVRowSource(k) {}
    CVTableSourceBase(uint16_t table, uint8_t k) : CVRowSource(k), tableNumber(table) {}
    CVTableSourceBase(const CVTableSourceBase&) = default;
};

class CVTableScanSource : public CVTableSourceBase {
  public:
    CVTableScanSource(const CVName& name, const CVName& corr) : CVTableSourceBase(kCVRsScan) {
        tableName = name;
        correlationName = corr;
    }
    explicit CVTableScanSource(uint16_t table) : CVTableSourceBase(table, kCVRsScan) {}
    // Copies the base fields and columnsToRead; clears scanOrder.
    CVTableScanSource(const CVTableScanSource& other);

  protected:
    explicit CVTableScanSource(uint8_t k) : CVTableSourceBase(k) {}
};

// One row, no columns: queries without a table ("FROM dummy" or no FROM).
class CVDummySource final : public CVTableSourceBase {
  public:
    CVDummySource() : CVTableSourceBase(kCVRsDummy) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    bool IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) override;
    void Layout(CVStatement*) override {}
    int GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) override;
    bool CurrentRowGone(CVCursor*) override { return false; }
    void SetNullRow(CVCursor*) override {}
    void LoadWholeRow(CVCursor*) override {}
    void ResolveColumn(CVColumnLookup*) override {}
    void ResolveColumnInScope(CVColumnLookup*) override {}
};

// A range of an index bounded by key predicates (kind 4); with kCVAccessSingleRow the lookup of one row by
// its full key (CVIndexLookupSource).
class CVIndexScanSource : public CVTableScanSource {
  public:
    uint16_t matchPrefix = 0;  // not 0: each fetch moves to the next row equal on that many key columns
    uint8_t descending = 0;
    CVExprNode* lowerBound = nullptr;  // start key forward, stop test backward (conjunction)
    CVExprNode* upperBound = nullptr;  // stop test forward, start key backward
    uint32_t reserved3 = 0;
    // Driven by the values of an uncorrelated x IN (SELECT ...): the range is walked once for each value,
    // in key order, with the value in inSetValue (a constant node of the bounds); the position in the
    // values is kept per cursor at inSetOffset.
    CVSubqueryPredicate* inSet = nullptr;
    CVConstant* inSetValue = nullptr;
    uint32_t inSetOffset = 0;
    uint16_t inSetKey = 0;  // the key column (position in the index) that the values are looked up in
    // Driven by the values of an IN list of constants and parameters instead (each of its own type): they are
    // read at each opening into the cursor's state at inListOffset (their count, then the values of
    // inSetValue's type in key order, without NULLs or repeats) and walked as a sub-query's are.
    CVListItem* inList = nullptr;
    uint32_t inListOffset = 0;
    bool DrivenByValues() const { return inSet != nullptr || inList != nullptr; }
    // Takes over a scan's fields (the compiler replaces the scan by this operator).
    explicit CVIndexScanSource(const CVTableScanSource& scan);

    int Fetch(CVCursor* cursor, int direction) override;
    // Fetch with the positions of reading in place of those StorageReadCount gives (see FetchReading), and test
    // as there for a like-scan's walk of the row directory.
    int FetchRange(CVCursor* cursor, int direction, const CVLeafReadSet* reading, const CVRowTest* test = nullptr);
    void Layout(CVStatement* statement) override;
    CVRowSource* RemapReferences(CVCompiler* compiler) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    void BindExpressions(CVCompiler* compiler) override;
    // Seeks by the start key before the first row; 0 when the scan is empty (a NULL start key that is not
    // allowed, or a failed evaluation).
    virtual int Position(CVCursor* cursor, int direction);
    // The stop test: the row belongs to the output.
    virtual bool Qualifies(CVCursor* cursor, int direction);

    // What Position finds in the plan for one direction, worked out at its first call in that direction and
    // kept while the lists and the index stay the same: the start key's value of each leading key column,
    // and the equalities of the stop test when it is made of equalities of those key columns with those
    // values alone (0 otherwise).
    static constexpr uint16_t kKeptStartKeys = 4;
    struct StartKeys {
        const CVIndexScanSource* owner = nullptr;  // null: not worked out (a copy of the source works them out anew)
        const CVExprNode* start = nullptr;
        const CVExprNode* stop = nullptr;
        const CVIndexDescriptor* index = nullptr;
        uint16_t values = 0;     // leading key columns with a value (at most kKeptStartKeys)
        bool valuesEnd = false;  // the key column after them has no value in the start list
        CVExprNode* value[kKeptStartKeys] = {};
        uint16_t equalities = 0;
        CVExprNode* equality[kKeptStartKeys] = {};
        // The key column whose start list holds two bounds on one side (a range's second bound), and their
        // comparisons; kNoPairKey when there is none.
        static constexpr uint16_t kNoPairKey = 0xFFFF;
        uint16_t pairKey = kNoPairKey;
        CVExprNode* pair[2] = {};
        // A stop test made only of one or two comparisons of the first key column (not NULL, a number or time
        // type) with values that cannot fail, on one side: the walk's end value, worked out at each seek,
        // gives the index an end prefix, by which each entry whose prefix differs is judged without the test
        // (endUpper: they bound the column's values from above). ends 0: every entry is tested.
        uint16_t ends = 0;
        bool endUpper = false;
        CVExprNode* end[2] = {};
        // The condition UnheldPart was last asked about, what of it is left to test, and the equalities held.
        const CVExprNode* held = nullptr;
        CVExprNode* heldRest = nullptr;
        uint16_t heldEqualities = 0;
        CVExprNode* heldEquality[kKeptStartKeys] = {};
    };
    StartKeys startKeys[2];  // forward, backward
    // What of a condition above the scan (a filter's) is left to test on the rows this opening's walk gives in
    // the direction. Equalities of the leading key columns with their start values hold for every such row
    // where the walk holds its stop test: a condition made of them alone leaves nothing (null), one that joins
    // them to another part leaves that part; else the condition itself. The equalities held get the flags a
    // test to TRUE leaves.
    CVExprNode* UnheldPart(CVCursor* cursor, int direction, CVExprNode* condition);

  protected:
    CVIndexScanSource(const CVTableScanSource& scan, uint8_t k);

  private:
    int FetchInSet(CVCursor* cursor, int direction);
};

class CVIndexLookupSource final : public CVIndexScanSource {
  public:
    explicit CVIndexLookupSource(const CVTableScanSource& scan);
    int Fetch(CVCursor* cursor, int direction) override;
};

// The keys that can match the literal prefix of a LIKE pattern (kind 5).
class CVLikeScanSource final : public CVIndexScanSource {
  public:
    uint32_t keyLength = 0;
    uint32_t lowKeyOffset = 0;
    uint32_t highKeyOffset = 0;
    CVExprNode* pattern = nullptr;
    explicit CVLikeScanSource(const CVTableScanSource& scan);

    void Layout(CVStatement* statement) override;
    CVRowSource* RemapReferences(CVCompiler* compiler) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    int Position(CVCursor* cursor, int direction) override;
    bool Qualifies(CVCursor* cursor, int direction) override;
    // At its opening: whether the walk reads the rows in the row directory's order instead of the index's, as
    // a plain scan of a read-only statement does where no order is relied on. So where the pattern is a
    // constant or a parameter bound to a text that starts with a wildcard or a set: no key range can come of
    // it, and the LIKE above the scan tests every row.
    bool WalksStoredOrder(CVCursor* cursor) const;
};

// Room for every table leaf class a table scan may become. The parser makes its table scans this large
// (cvNewTableScan) and marks them with kCVRsRoomForLeaf, so that the planner can rebuild such a scan in place as an
// index scan, a lookup or a like-scan: every pointer to the operator (column references, the statement's target scan)
// stays valid.
constexpr size_t kCVTableLeafRoom = sizeof(CVLikeScanSource) > sizeof(CVIndexLookupSource)
                                        ? sizeof(CVLikeScanSource)
                                        : sizeof(CVIndexLookupSource);
constexpr uint8_t kCVRsRoomForLeaf = 0x80;  // CVRowSource::flags

// The row count of one table scanned in full without conditions (kind 14). State: state byte, first-fetch
// byte, u32 counted rows.
class CVCountStarSource final : public CVRowSource {
  public:
    uint16_t tableNumber;
    CVExprNode* result = nullptr;  // receives the count
    explicit CVCountStarSource(uint16_t table) : CVRowSource(kCVRsCount), tableNumber(table) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    void Layout(CVStatement*) override {}
    bool CurrentRowGone(CVCursor*) override { return false; }
    void SetNullRow(CVCursor*) override {}
    void LoadWholeRow(CVCursor*) override {}
};

// Keeps the input rows for which the condition is TRUE. Reports its input's state.
class CVFilterSource final : public CVSingleInputSource {
  public:
    CVExprNode* condition;
    CVFilterSource(CVRowSource* in, CVExprNode* cond) : CVSingleInputSource(kCVRsFilter, in), condition(cond) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    void Layout(CVStatement* statement) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    bool CurrentRowGone(CVCursor* cursor) override;
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor* cursor) override;
    void BindExpressions(CVCompiler* compiler) override;

  private:
    // A condition that reads only columns of a plain scan or a like-scan below it (no sub-query, no kept value)
    // is tested on the positions that hold those columns, and the rest of the row is read only for a row that
    // passes, while few rows pass. Where only the terms that lead its conjunction are plain (a sub-query after
    // them), those are tested that way, and the whole condition once the row is read whole. Worked out when the
    // input opens; the counts are a guide only.
    static constexpr uint8_t kMaxEarlyTerms = 8;
    // Rows a narrow test tried and how many passed: it stays on after a trial while at most a quarter pass (a row
    // that passes is read twice), or three quarters where the scan reads a passing row's rest from where the
    // narrow read stopped (onward). Once off it is tried again after some rows read without it: a table's rows
    // often lie in the order of the column tested, so that the rows of one trial pass far more often (or far
    // less) than the rest of the table's. Each trial that turns it off again doubles the rows until the next.
    struct PassRate {
        static constexpr uint32_t kTrialRows = 256;
        uint32_t rows = 0;
        uint32_t passed = 0;
        uint32_t resting = 0;      // rows read since the test went off
        uint32_t restRows = 0;     // rows read without it before the next trial (0: the first rest's)
        bool tryingAgain = false;  // the trial under way follows a rest
        bool onward = false;
        void Count(bool pass);
        void Rest();
        bool Wanted() const;
    };
    bool EarlyTestWanted() const;
    // The rest of a row that passed a narrow test read, and the whole condition tested into `p` where that test
    // took only some of its terms; false when the row could not be read.
    bool TestWholeRow(CVTableSourceBase* scan, CVCursor* cursor, int* p) const;
    void PrepareEarlyTest(CVCursor* cursor);
    bool WorkOutEarlyTest() const;
    int EarlyTerms(CVCursor* cursor) const;
    mutable int8_t earlyTest_ = 0;       // 0 not worked out, 1 the condition reads plain columns of the scan, -1 not
    mutable uint8_t earlyTermCount_ = 0;  // 0: the whole condition is plain; else its plain terms in earlyTerms_
    mutable CVExprNode* earlyTerms_[kMaxEarlyTerms] = {};
    // The conjunction's terms after them. Where an early term is UNKNOWN the whole can only be FALSE or UNKNOWN:
    // a row is refused at once where these terms are decided without the row (cvTruthWithoutRow), so that no
    // error of theirs is passed over.
    mutable CVExprNode* restTerms_ = nullptr;
    mutable bool earlyDecided_ = false;  // the early terms were TRUE and the rest decided TRUE for this row
    mutable bool restTruthKnown_ = false;  // restTruth_ is the rest's cvTruthWithoutRow in the fetch under way
    mutable int8_t restTruth_ = 0;
    mutable uint64_t earlyColumns_ = 0;  // those columns (bit c for column c)
    mutable CVLeafReadSet earlyRead_;    // their positions, for the table the scan read at its last opening
    mutable PassRate earlyRate_;         // rows tested on those positions
    // Narrower still: where the conjunction's first term is plain and reads fewer positions than the early
    // test, a row is read up to that term's columns and tested on it alone (a finder's `a = ? AND c = ?` over a
    // whole table: most rows fail on a), and a row it does not find FALSE is read up to the early test's
    // positions and tested as that test tests it. On while at most a quarter of the rows pass; the early test
    // serves otherwise.
    bool LeadTestWanted() const;
    mutable CVExprNode* leadTerm_ = nullptr;
    mutable CVLeafReadSet leadRead_;
    mutable PassRate leadRate_;
    // On a walk of the row directory (TestsRowsInWalk) the narrow test (the lead term's or the early test's) is
    // made inside the walk, and a row it refuses is passed over there. Where the conjunction's first term compares
    // a text column of the scan with a constant (cvTextColumnTerm), that term is tested first on the column's bytes
    // in the record, and a row it finds FALSE is passed over without being decoded.
    struct WalkState {
        const CVFilterSource* filter = nullptr;
        CVCursor* cursor = nullptr;
        PassRate* rate = nullptr;  // the narrow test's
        int p = 0;                 // what the narrow test found for the row the walk ended on
        bool tested = false;
        bool interrupted = false;
        CVTextTermTest* text = nullptr;  // the text term's test, made ready at the first text of the fetch
    };
    static bool TestLeadInWalk(void* context);
    static bool TestEarlyInWalk(void* context);
    static int TestTextInWalk(void* context, const uint8_t* text, size_t length);
    // The row test of a fetch of scan, with test as its narrow test, in out; null where the scan does not test rows
    // inside its walk.
    const CVRowTest* InWalkTest(CVTableSourceBase* scan, CVCursor* cursor, bool (*test)(void*), WalkState* walk,
                                CVRowTest* out) const;
    mutable const CVExprNode* textTerm_ = nullptr;
    mutable uint16_t textPosition_ = 0;  // its column's storage position, in the table of earlyRead_
};

// Inner join (kind 7) and left outer join (kind 8): nested loops, `left` the outer input, `right` the inner.
// With `keyed` (CVKeyedJoin.h) the inner rows that may match an outer row are looked up in a copy of the
// inner input's keys made once per execution, instead of reading the whole inner input for each outer row.
class CVJoinSource : public CVRowSource {
  public:
    CVRowSource* left;
    CVRowSource* right;
    CVExprNode* condition;
    uint8_t firstMatchOnly = 0;  // each outer row joins its first matching inner row only
    uint8_t noPredicate = 0;     // the condition is not tested
    CVKeyedInner* keyed = nullptr;
    // The temporary table that computes the inner input, when what it computes is the same for every outer
    // row: each outer row reads its rows again instead of computing them again (the join's own Open and Reset
    // still compute them anew).
    CVTempTableSource* keptInner = nullptr;
    CVJoinSource(CVRowSource* l, CVRowSource* r, CVExprNode* cond) : CVJoinSource(kCVRsJoin, l, r, cond) {}

    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    void Layout(CVStatement* statement) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    bool CurrentRowGone(CVCursor* cursor) override;
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor* cursor) override;
    void BindExpressions(CVCompiler* compiler) override;
    void ReplaceInput(CVRowSource* oldInput, CVRowSource* newInput) override;

  protected:
    // The inner input's Reset and Fetch for the current outer row, through the keyed copy when there is one.
    int InnerReset(CVCursor* cursor, int direction);
    int InnerFetch(CVCursor* cursor, int direction);
    CVJoinSource(uint8_t k, CVRowSource* l, CVRowSource* r, CVExprNode* cond)
        : CVRowSource(k), left(l), right(r), condition(cond) {}
};

// State: state byte, matched byte.
class CVOuterJoinSource final : public CVJoinSource {
  public:
    CVOuterJoinSource(CVRowSource* l, CVRowSource* r, CVExprNode* cond) : CVJoinSource(kCVRsOuterJoin, l, r, cond) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
};

// A window of its input: rows firstRow .. endRow - 1 (1-based). State: u32 position, state byte, first-fetch
// byte.
class CVRowLimitSource final : public CVSingleInputSource {
  public:
    uint32_t firstRow;
    uint32_t endRow;
    CVRowLimitSource(CVRowSource* in, uint32_t first, uint32_t count)
        : CVSingleInputSource(kCVRsRowLimit, in), firstRow(first), endRow(first + count) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    void Layout(CVStatement*) override {}
    bool CurrentRowGone(CVCursor* cursor) override;
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor* cursor) override;
};

// Concatenates its inputs. State: i16 current input index, state byte.
class CVUnionAllSource final : public CVRowSource {
  public:
    CVRowSource** branches;
    uint16_t branchCount;
    uint16_t currentBranch = 0;  // the plan walk's position
    bool distinct;
    CVListItem** outputLists = nullptr;  // one list of union columns per branch (compiler)
    CVUnionAllSource(CVRowSource** b, uint16_t n, bool d)
        : CVRowSource(kCVRsUnionAll), branches(b), branchCount(n), distinct(d) {}

    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    bool IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) override;
    void Layout(CVStatement* statement) override;
    int GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    bool CurrentRowGone(CVCursor*) override { return false; }
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor* cursor) override;
    void BindExpressions(CVCompiler* compiler) override;
    void ReplaceInput(CVRowSource* oldInput, CVRowSource* newInput) override;
};

class CVTempTableSource;
class CVGroupRowIds;
// Stores the cursor's current input row into the temporary table (the operator's columnValues, in column
// order); false with the error posted.
using CVTempRowFn = bool (*)(CVTempTableSource* temp, CVCursor* cursor);

// A result materialised into a temporary table and read back in the order of its index (kind 10): sorting,
// duplicate removal and the grouping of unsorted rows. The table is filled from `input` on the first Fetch
// after Open or Reset, and emptied again by Reset and Close; a Reset made while the leaf's keep-rows byte is
// set (by a join whose every outer row reads the same rows, CVJoinSource::keptInner) reads the rows again.
// State block: the table leaves' block.
class CVTempTableSource final : public CVTableSourceBase {
  public:
    CVTempRowFn fill;
    CVRowSource* input = nullptr;
    CVListItem* columnValues;  // evaluated over the input row: column k receives item k
    uint32_t compilerWord;
    uint16_t compilerValue;
    uint8_t tempFlags = 0;  // kCVTempRowIdsRead
    // A sort under a window of its first fillRows rows (0: every row) whose input comes in the order of the
    // first orderedKeys key columns of its index: the fill stops past the window's last run of those keys.
    uint32_t fillRows = 0;
    uint16_t orderedKeys = 0;
    // Such a sort's window starts after this many rows: where its input is a table read in index order alone,
    // the runs wholly before the window are passed over in the index without being read (RowsPassedOver).
    uint32_t windowStart = 0;
    uint32_t passedOverOffset = 0;  // where the count passed over lies in the result area (0: none)
    CVTempTableSource* nextTemp = nullptr;  // the statement's temporary results (released at drop)
    // A sort of few rows keeps them in memory instead of the table (cvTempRowInsert, none restored): where its
    // state lies in the result area (0: none).
    uint32_t smallSortOffset = 0;
    // A grouping accumulated in the table (cvTempRowAccumulate): its first aggregateColumns columns hold
    // the running aggregates of a group, the others its key. Each row read back is copied into the nodes
    // of restoreInto (item k for column k: the aggregate calls and the group keys' value references), which
    // is what the expressions above read.
    CVListItem* restoreInto = nullptr;
    uint16_t aggregateColumns = 0;
    // While such a table fills: its groups' row ids by exact key prefix (owned by the fill), else null.
    CVGroupRowIds* groupRowIds = nullptr;
    CVTempTableSource(uint16_t table, CVTempRowFn fillRow, CVListItem* values, uint32_t word, uint16_t value)
        : CVTableSourceBase(table, kCVRsTemp),
          fill(fillRow),
          columnValues(values),
          compilerWord(word),
          compilerValue(value) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    void Layout(CVStatement* statement) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    bool CurrentRowGone(CVCursor*) override { return false; }
    void SetNullRow(CVCursor* cursor) override;
    uint32_t RowsPassedOver(CVCursor* cursor) override;
    void ReplaceInput(CVRowSource* oldInput, CVRowSource* newInput) override {
        if (input == oldInput)
            input = newInput;
    }
};

// tempFlags: something reads the table's rows back by their row ids (a keyed copy of a join's inner side),
// so they are stored in the table however few they are.
constexpr uint8_t kCVTempRowIdsRead = 0x01;

// Every row of the input, in key order (duplicates kept).
bool cvTempRowInsert(CVTempTableSource* temp, CVCursor* cursor);
// Find-or-insert on the whole key: a row whose key is already stored is not stored again.
bool cvTempRowFind(CVTempTableSource* temp, CVCursor* cursor);
// GROUP BY accumulation: the group's row is found by its key (or stored), and its aggregates step over
// the input row from their stored values.
bool cvTempRowAccumulate(CVTempTableSource* temp, CVCursor* cursor);
// Before the slots of an accumulated grouping's aggregate calls (computed in list order on every row) are
// laid out: a part of a call's argument that an earlier call's argument computes the same way reads that
// one's value instead of computing it again. Only where every item is a plain aggregate call.
void cvShareRepeatedArguments(CVStatement* statement, CVListItem* calls);
// Releases the temporary tables of the statement's temporary results (their operators must be closed).
void cvReleaseTempResults(CVStatement* statement);
// The input link of an operator with one input (single-input operators and temporary tables), or null.
CVRowSource** cvSingleInputLink(CVRowSource* source);

// One row of aggregates over the whole input (kind 12), or, as CVGroupBySource (kind 13), one row per run of
// equal group keys of an input ordered by them. The aggregate calls keep their running values in their
// result slots; these operators reset them, feed them each input row, and leave the result for the row.
// State: state byte, first-fetch byte (group-single) or last-direction byte (group-by).
class CVGroupSingleSource : public CVSingleInputSource {
  public:
    CVListItem* aggregates = nullptr;       // aggregate calls, evaluated for every input row
    CVListItem* groupKeys = nullptr;        // CVValueRef per key: its slot keeps the current group's key
    CVListItem* extraAggregates = nullptr;  // further calls evaluated for every input row
    // A lone MIN or MAX over an input in the order of its argument (kCVAccessFirstValue): the argument, whose
    // first value that is not NULL ends the reading.
    CVExprNode* firstValue = nullptr;
    CVGroupSingleSource(CVRowSource* in, uint8_t k) : CVSingleInputSource(k, in) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    void Layout(CVStatement* statement) override;
    uint16_t CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) override;
    bool CurrentRowGone(CVCursor*) override { return false; }
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor*) override {}
    void BindExpressions(CVCompiler* compiler) override;
    // Starts a group: resets the aggregates (and, for group-by, keeps the keys of the input's row).
    virtual void Position(CVCursor* cursor);
    // Whether the input's row belongs to the current group; when it does, it is fed to the aggregates.
    virtual bool Qualifies(CVCursor* cursor);
};

class CVGroupBySource final : public CVGroupSingleSource {
  public:
    // Where the input is a table read in the order of an index whose key columns are all group keys, passing
    // over equal keys (kCVAccessDistinctKeys): that index. A row its scan tells of another key than the row
    // before then starts a new group without its keys being compared. kNoNewKeys otherwise.
    static constexpr uint16_t kNoNewKeys = 0xFFFF;
    uint16_t newKeysIndex = kNoNewKeys;
    explicit CVGroupBySource(CVRowSource* in) : CVGroupSingleSource(in, kCVRsGroupBy) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    void Position(CVCursor* cursor) override;
    bool Qualifies(CVCursor* cursor) override;
};

// Resets the running values of the aggregate calls of both aggregate lists.
void cvGroupResetAggregates(CVGroupSingleSource* group, CVCursor* cursor);

// Re-reads the base rows of a result through their keys (kind 1). State: state byte, reposition byte.
class CVKeysetSource final : public CVSingleInputSource {
  public:
    CVRowSource* source;  // a second scan over the temporary table of keys
    uint16_t tableCount;
    CVTableScanSource** tableScans;
    CVListItem* keyValues;
    void* extra;
    CVKeysetSource(CVRowSource* in, CVRowSource* src, uint16_t count, CVTableScanSource** scans, CVListItem* keys,
                   void* x)
        : CVSingleInputSource(kCVRsKeyset, in),
          source(src),
          tableCount(count),
          tableScans(scans),
          keyValues(keys),
          extra(x) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    void Layout(CVStatement* statement) override;
    bool CurrentRowGone(CVCursor* cursor) override;
    void SetNullRow(CVCursor*) override {}
    void LoadWholeRow(CVCursor* cursor) override;
};

// The table cursor of the programming interface: only the six core operations, over a CVTableScan that the
// caller may also position itself by key searches. Its state block (at stateOffset of the cursor's storage)
// has the table leaves' layout: the CVTableScan, then the state byte and the rewind-pending byte, which the
// caller reads and writes directly (at cvLeafStateAt() + kCVLeafState and + kCVLeafRewindPending). The row
// buffer lives at rowBufferOffset.
class CVTableCursorSource final : public CVRowSource {
  public:
    uint32_t rowBufferOffset = 0;
    uint16_t tableNumber;
    uint16_t indexNumber;
    uint8_t scanKind;                    // CVTableScan kind: index order, row-id order or a system table
    CVTableDescriptor* table = nullptr;  // when set, used instead of looking tableNumber up
    CVTableCursorSource(uint16_t tableHandle, uint16_t index, uint8_t kindOfScan)
        : CVRowSource(kCVRsScan), tableNumber(tableHandle), indexNumber(index), scanKind(kindOfScan) {}
    int Open(CVCursor* cursor, int direction) override;
    int Fetch(CVCursor* cursor, int direction) override;
    int Reset(CVCursor* cursor, int direction) override;
    int Close(CVCursor* cursor) override;
    int GetState(CVCursor* cursor) override;
    bool CurrentRowGone(CVCursor* cursor) override;
    void SetNullRow(CVCursor* cursor) override;
    void LoadWholeRow(CVCursor*) override {}
    // Places the state block at offset 0 and the row buffer after it; the bytes the cursor's storage needs.
    uint32_t LayoutStorage();
    // The scan and the row buffer in the cursor's storage (null before the first Open and after Close).
    CVTableScan* Scan(CVCursor* cursor) const;
    CVRowBuffer* Row(CVCursor* cursor) const;
};

// State block of the table leaves and the table cursor: the CVTableScan at offset 0, then these bytes at
// cvLeafStateAt() + n.
size_t cvLeafStateAt();
constexpr size_t kCVLeafState = 0;          // state byte
constexpr size_t kCVLeafRewindPending = 1;  // rewind-pending byte
constexpr size_t kCVLeafRangeValid = 2;     // like-scan: the prefix range is set
constexpr size_t kCVLeafLive = 3;           // the scan and the row buffer are constructed
constexpr size_t kCVLeafKeepRows = 4;       // temporary table: the Reset under way keeps the rows filled

// Rows of the table that the current connection may see, stopping at limit (0: no limit).
uint32_t cvTableCountVisibleRows(CVTableDescriptor* table, uint32_t limit);
// The open interval of keys that can match a LIKE pattern (a counted text): low and high receive counted
// texts of at most lowSize and highSize bytes. 1 when a range was built (a literal prefix whose last
// character has neighbours in the collation's order), else 0.
int cvLikePrefixRange(uint32_t lowSize, uint8_t* low, uint32_t highSize, uint8_t* high, const uint8_t* pattern);

// The compile-time name lookup record handed to ResolveColumn / ResolveColumnInScope.
struct CVColumnLookup {
    CVCompiler* compiler = nullptr;
    CVStatement* statement = nullptr;
    CVExprNode* found = nullptr;      // the column node made for the match
    CVExprNode* qualifier = nullptr;  // CVIdentifier or null
    CVExprNode* name = nullptr;       // CVIdentifier
    uint8_t matchKind = 6;            // 1 unqualified, 2 table name, 3 correlation name, 4/5 derived table; 6 none
    uint8_t done = 0;
    uint8_t ambiguous = 0;
    uint8_t foundFlag = 0;
};

// Run-time entries over the operators (the cursor's statement and storage must be set).
int cvRowSourceOpen(CVRowSource* source, CVCursor* cursor, int direction);
int cvRowSourceClose(CVRowSource* source, CVCursor* cursor);
int cvRowSourceReset(CVRowSource* source, CVCursor* cursor, int direction);
int cvRowSourceGetState(CVRowSource* source, CVCursor* cursor);
// Moves count rows (from the start or the end with absolute); 1 when every fetch gave a row.
int cvRowSourceSkip(CVRowSource* source, CVCursor* cursor, int direction, uint32_t count, bool absolute);
// EXISTS: opens forward, fetches once, closes; whether a row came.
bool cvRowSourceExists(CVRowSource* source, CVCursor* cursor);
// Lays out every operator of the tree: its kind's state block (aligned to 4), then its Layout.
void cvPlanLayout(CVStatement* statement, CVRowSource* root);
// Size of the state block of an operator kind.
uint32_t cvRowSourceStateSize(uint8_t kind);
// The three-valued conjunction of a chain of AND nodes: 1 TRUE, 0 UNKNOWN, -1 FALSE (null list: TRUE).
int cvEvalPredicate(CVStatement* statement, CVExprNode* list);
// The truth of a condition that EXISTS tests over tables without rows decide with no column of the row read and
// nothing evaluated that could fail (the pending filter while nothing is pending): 1 TRUE, -1 FALSE, 0 when it
// needs the row.
int cvTruthWithoutRow(CVStatement* statement, CVExprNode* node);
// Whether term is a comparison or a LIKE of a VARCHAR column of source with a text constant or a parameter, as
// the evaluation decides in place on the column's slot: the column it reads.
bool cvTextColumnTerm(const CVExprNode* term, const CVRowSource* source, uint16_t* column);
void cvExprListSetNull(CVListItem* list);
uint16_t cvExprListCountOuterRefs(CVRowSource* plan, CVListItem* list, CVSourceRefList* out);
bool cvLookupMatchesQualifier(const CVColumnLookup* lookup, const CVName& name);
bool cvLookupMatchesColumn(const CVColumnLookup* lookup, const char* name, size_t length);

// The first select block reached from a query's top operator by following first inputs down through union
// wrappers and union operators (the block whose select list names the result columns).
CVSelectSource* cvFirstSelectBlock(CVSelectSource* top);
