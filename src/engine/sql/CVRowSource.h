// Plan operators (row sources) as the parser builds them: query blocks, table scans, the dummy one-row
// source, filters, joins and union-all. The compile phases add the other operators and the run-time
// operations; the fields here are what the parser fills.
//
// Row sources live in the statement pool and own nothing that needs a destructor. One thread at a time.
#pragma once

#include <cstdint>

#include "engine/sql/CVStatement.h"

class CVExprNode;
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

class CVRowSource {
  public:
    uint32_t stateOffset = 0;
    uint32_t rowsReturned = 0;
    uint8_t kind;
    uint8_t flags = 1;

  protected:
    explicit CVRowSource(uint8_t k) : kind(k) {}
    ~CVRowSource() = default;
};

// Every operator with exactly one input derives from this, so that the plan walk finds the input link.
class CVSingleInputSource : public CVRowSource {
  public:
    CVRowSource* input;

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
constexpr uint16_t kCVSelectNamesResult = 0x4000;

// A query block: its input plus the select-list evaluation. Kind 0 as a statement root, 16 otherwise.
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
    CVSelectSource(uint8_t k, CVRowSource* in) : CVSingleInputSource(k, in) {}
};

class CVTableScanSource final : public CVRowSource {
  public:
    CVName table;
    CVName correlation;
    uint16_t columnsToRead = 0;        // leading columns needed; 32767 all
    CVRowSource* nextTable = nullptr;  // the chain of table sources of a block
    CVTableScanSource(const CVName& name, const CVName& corr)
        : CVRowSource(kCVRsScan), table(name), correlation(corr) {}
};

class CVDummySource final : public CVRowSource {
  public:
    CVRowSource* nextTable = nullptr;
    CVDummySource() : CVRowSource(kCVRsDummy) {}
};

class CVFilterSource final : public CVSingleInputSource {
  public:
    CVExprNode* condition;
    CVFilterSource(CVRowSource* in, CVExprNode* cond) : CVSingleInputSource(kCVRsFilter, in), condition(cond) {}
};

// Inner join (kind 7) and left outer join (kind 8).
class CVJoinSource : public CVRowSource {
  public:
    CVRowSource* left;
    CVRowSource* right;
    CVExprNode* condition;
    CVJoinSource(CVRowSource* l, CVRowSource* r, CVExprNode* cond) : CVJoinSource(kCVRsJoin, l, r, cond) {}

  protected:
    CVJoinSource(uint8_t k, CVRowSource* l, CVRowSource* r, CVExprNode* cond)
        : CVRowSource(k), left(l), right(r), condition(cond) {}
};

class CVOuterJoinSource final : public CVJoinSource {
  public:
    CVOuterJoinSource(CVRowSource* l, CVRowSource* r, CVExprNode* cond) : CVJoinSource(kCVRsOuterJoin, l, r, cond) {}
};

class CVUnionAllSource final : public CVRowSource {
  public:
    CVRowSource** branches;
    uint16_t branchCount;
    uint16_t currentBranch = 0;  // the plan walk's position
    bool distinct;
    CVUnionAllSource(CVRowSource** b, uint16_t n, bool d)
        : CVRowSource(kCVRsUnionAll), branches(b), branchCount(n), distinct(d) {}
};

// The first select block reached from a query's top operator by following first inputs down through union
// wrappers and union operators (the block whose select list names the result columns).
CVSelectSource* cvFirstSelectBlock(CVSelectSource* top);
