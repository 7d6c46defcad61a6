// Join ordering of one query block. A join group is a chain of inner joins and filters at the top of some
// part of the block's operator tree; its leaves are the operators below the chain (tables, dummies, derived
// tables, left outer joins, whose tables travel with them). The tables of a group are placed one by one,
// always the one that is cheapest to read given the tables placed before it, where the cost says only which
// index bound the group's conditions would allow; when nothing is cheap, one step of look-ahead prefers a
// table that makes the next one cheap. Of tables that an index serves at the same cost, the one whose reads
// give fewer rows by the index's statistics goes first (probeRows: rows per key of the bound key columns);
// where those are not known, the one with fewer rows under its conditions on constants (joinEstimate), else
// the first written. That greedy order starts with the tightest bound on constants, however many rows it and
// the probes after it read: each other first table is tried with the rest placed greedily after it, and the
// one whose order reads by far the fewest rows by the estimates (rows per probe times probes) replaces it
// (chooseFirstTable). The chain is then rebuilt as a left-deep chain of joins over the leaves in that order,
// and every join condition becomes a filter above it, from where the condition placement brings it down to
// the lowest operator that can test it. A table whose lookups through an index that the tables before it bound
// would read most of its rows is marked to be read once into a keyed copy instead (markKeyedInners).
//
// Only inner joins move: the inner side of a left outer join stays inside it, and a chain with an operator
// that cannot move (a join over a temporary result, a grouping, a union or a sub-query block) keeps its
// written order. All state of a group lives in one record on the stack.
//
// A group with more tables, leaves or join conditions than that record holds is not costed. Its written order
// would run as it stands, and a FROM list whose neighbours share no condition then reads cross products
// (tens of tables of ten rows took minutes instead of milliseconds). Such a group gets a connected order
// instead: each next leaf is one that a condition joins to the leaves placed before it, the first written
// one whose index that condition bounds, else the first written one; so every condition becomes a bound or
// a filter as low as its columns allow. When no leaf is joined to those placed (at the start, and between
// parts that share no condition), the next is the first written leaf that a condition of its own bounds an
// index of, or that no join condition could bound an index of (it gains nothing from coming later: the head
// of a chain, the centre of a star); else the first written leaf left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/core/CVError.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/tables/CVBTree.h"
#include "engine/core/tables/CVRowDirectory.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVColumnRanges.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVKeyedJoin.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVPlanner.h"
#include "engine/sql/CVRowSource.h"

namespace {

constexpr int kMaxGroups = 32;
constexpr int kMaxGroupTables = 32;
constexpr int kMaxGroupConditions = 32;
constexpr int kMaxChainFilters = 32;
constexpr uint32_t kNoCost = 0xFFFFFFFF;
constexpr uint8_t kNotPlaced = 255;

// What reading a table costs in a join position, by the bound the conditions allow on the first key column of
// its best index (smaller is cheaper).
constexpr uint32_t kCostOrderIndex = 0;  // already bound to the index that delivers the block's order
constexpr uint32_t kCostDummy = 1;
constexpr uint32_t kCostEquality = 40;  // also a LIKE prefix
constexpr uint32_t kCostTwoBounds = 45;
// An equality with the tables before it that no index serves, on integer columns: the join reads the table
// once into a keyed copy and looks each outer row up there (CVKeyedJoin.h).
constexpr uint32_t kCostKeyedCopy = 60;
constexpr uint32_t kCostOneBound = 67;
constexpr uint32_t kCostLookAhead = 70;  // a table chosen because it makes the next one cheap
constexpr uint32_t kCostExpensive = 80;  // the table has ranges, none on this index's first key column
constexpr uint32_t kCostNoRange = 100;

// Rows a table gives under its conditions on constants (joinEstimate); unknown for what is not a table.
constexpr uint32_t kNoEstimate = 0xFFFFFFFF;

struct CVJoinTableEntry {
    CVRowSource* table;  // a table leaf (kinds 2-5) or another operator below the chain (derived table)
    uint32_t cost;
    uint32_t estimate;       // rows under the conditions on constants alone, kNoEstimate when not known
    uint8_t outerJoinLevel;  // how many left outer joins hold it on their inner side
    uint8_t position;        // placement order; kNotPlaced before
    uint8_t leaf;            // the chain leaf it belongs to
};

struct CVJoinConditionEntry {
    CVExprNode* condition;
    uint8_t outerJoinLevel;
};

struct CVJoinGroup {
    CVStatementCompiler* compiler;
    CVSelectSource* block;    // the query block the group belongs to
    CVRowSource* root;        // top operator of the chain
    CVRowSource* rootParent;  // the operator that holds root as its input
    CVRowSource* placed[kMaxGroupTables];
    CVJoinTableEntry tables[kMaxGroupTables];
    CVJoinConditionEntry conditions[kMaxGroupConditions];
    uint8_t outerJoinCounter;
    uint8_t placedCount;
    uint8_t tableCount;
    uint8_t conditionCount;
    uint8_t tooManyTables;
    uint8_t tooManyConditions;
    uint8_t hasJoin;
    uint8_t walkLeaf;  // the chain leaf the walk is in
};

// The chain of one group split by cvCollectJoinLeaves: leaves in written (left to right) order.
struct CVJoinLeaves {
    CVRowSource* leaves[kMaxGroupTables];
    CVJoinSource* joins[kMaxGroupTables];
    CVFilterSource* filters[kMaxChainFilters];
    uint8_t leafCount;
    uint8_t joinCount;
    uint8_t filterCount;
    uint8_t overflow;

    void Leaf(CVRowSource* op) {
        if (leafCount < kMaxGroupTables)
            leaves[leafCount++] = op;
        else
            overflow = 1;
    }
    void Join(CVJoinSource* join) {
        if (joinCount < kMaxGroupTables)
            joins[joinCount++] = join;
        else
            overflow = 1;
    }
    void Filter(CVFilterSource* filter) {
        if (filterCount < kMaxChainFilters)
            filters[filterCount++] = filter;
        else
            overflow = 1;
    }
};

// The same split of a chain that CVJoinLeaves cannot hold, for the connected order.
struct CVLargeChain {
    std::vector<CVRowSource*> leaves;
    std::vector<CVJoinSource*> joins;
    std::vector<CVFilterSource*> filters;

    void Leaf(CVRowSource* op) { leaves.push_back(op); }
    void Join(CVJoinSource* join) { joins.push_back(join); }
    void Filter(CVFilterSource* filter) { filters.push_back(filter); }
};

using CVJoinGroupVisitor = void (*)(CVJoinGroup* group, CVRowSource* op, bool inChain);

uint8_t kindOf(const CVRowSource* r) {
    return cvRowSourceKind(r->kind);
}

bool reorderable(const CVRowSource* r) {
    return (r->flags & kCVRsReorderable) != 0;
}

void clearReorderable(CVRowSource* r) {
    r->flags &= static_cast<uint8_t>(~kCVRsReorderable);
}

// An operator of a group's chain: an inner join or a filter that may move.
bool isChainOperator(const CVRowSource* r) {
    return r != nullptr && (kindOf(r) == kCVRsJoin || kindOf(r) == kCVRsFilter) && reorderable(r);
}

// The inputs of an operator within its own block (nested blocks and union branches are blocks of their own).
int localInputs(CVRowSource* r, CVRowSource** out) {
    switch (kindOf(r)) {
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<CVJoinSource*>(r);
            int n = 0;
            if (j->left != nullptr)
                out[n++] = j->left;
            if (j->right != nullptr)
                out[n++] = j->right;
            return n;
        }
        case kCVRsKeyset:
        case kCVRsFilter:
        case kCVRsRowLimit:
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
        case kCVRsTemp: {
            CVRowSource* in = *cvSingleInputLink(r);
            if (in == nullptr)
                return 0;
            out[0] = in;
            return 1;
        }
        default:
            return 0;
    }
}

// A child that keeps its parent in place: a temporary result, a grouping, or a sub-query block that is not a
// derived table of the FROM clause.
bool pinsParent(CVRowSource* child) {
    const uint8_t k = kindOf(child);
    if (k == kCVRsTemp || k == kCVRsGroupBy)
        return true;
    return k == kCVRsSubquery && !(static_cast<CVSelectSource*>(child)->selectFlags & kCVSelectDerived);
}

// Clears the reorderable bit of the operators that cannot move, then of every operator above one without it.
void markReorderable(CVRowSource* r) {
    CVRowSource* inputs[2];
    const int n = localInputs(r, inputs);
    for (int i = 0; i < n; ++i)
        markReorderable(inputs[i]);
    const uint8_t k = kindOf(r);
    if (k == kCVRsUnionAll && static_cast<CVUnionAllSource*>(r)->branchCount != 0)
        clearReorderable(r);
    if ((k == kCVRsJoin || k == kCVRsOuterJoin) &&
        (static_cast<CVJoinSource*>(r)->firstMatchOnly || static_cast<CVJoinSource*>(r)->noPredicate))
        clearReorderable(r);  // a semi-join or an unchecked join is tied to its outer side
    for (int i = 0; i < n; ++i)
        if (pinsParent(inputs[i]) || !reorderable(inputs[i]))
            clearReorderable(r);
}

struct GroupList {
    CVRowSource* roots[kMaxGroups];
    CVRowSource* parents[kMaxGroups];
    int count = 0;
    bool overflow = false;
};

// Records every chain top (a chain operator whose parent is not one) in post-order.
void findGroups(CVRowSource* r, CVRowSource* parent, GroupList* list) {
    CVRowSource* inputs[2];
    const int n = localInputs(r, inputs);
    for (int i = 0; i < n; ++i)
        findGroups(inputs[i], r, list);
    if (!isChainOperator(r) || isChainOperator(parent))
        return;
    if (list->count == kMaxGroups) {
        list->overflow = true;
        return;
    }
    list->roots[list->count] = r;
    list->parents[list->count] = parent;
    ++list->count;
}

// Splits the chain below op into its leaves (every operator that is not a chain join or filter; a left
// outer join is a leaf), its joins and its filters, in written order, handing each to the sink.
template <typename Sink>
void splitChain(Sink* sink, CVRowSource* op) {
    if (isChainOperator(op) && kindOf(op) == kCVRsJoin) {
        auto* join = static_cast<CVJoinSource*>(op);
        splitChain(sink, join->left);
        splitChain(sink, join->right);
        sink->Join(join);
    } else if (isChainOperator(op)) {
        auto* filter = static_cast<CVFilterSource*>(op);
        splitChain(sink, filter->input);
        sink->Filter(filter);
    } else {
        sink->Leaf(op);
    }
}

void cvCollectJoinLeaves(CVJoinLeaves* collector, CVRowSource* op) {
    splitChain(collector, op);
}

void walkBelow(CVJoinGroup* group, CVRowSource* op, bool parentInChain, CVJoinGroupVisitor visitor) {
    if (op == nullptr)
        return;
    const uint8_t k = kindOf(op);
    const bool inChain = parentInChain && isChainOperator(op);
    if (k == kCVRsFilter) {
        walkBelow(group, static_cast<CVFilterSource*>(op)->input, inChain, visitor);
    } else if (k == kCVRsJoin || k == kCVRsOuterJoin) {
        auto* join = static_cast<CVJoinSource*>(op);
        walkBelow(group, join->left, inChain, visitor);
        if (k == kCVRsOuterJoin)
            ++group->outerJoinCounter;
        walkBelow(group, join->right, inChain, visitor);
        if (k == kCVRsOuterJoin)
            --group->outerJoinCounter;
    }
    visitor(group, op, inChain);
    if (parentInChain && !inChain)
        ++group->walkLeaf;  // a leaf of the chain is done; the next operator below the chain starts the next
}

// Walks the group's operators in post-order: the chain, and below its leaves the joins, filters and left
// outer joins that hold tables; other operators (derived tables) are visited but not entered. The group's
// outer-join counter tells, during a visit, how many left outer joins hold the operator on their inner side.
void cvGroupWalk(CVJoinGroup* group, CVJoinGroupVisitor visitor) {
    group->outerJoinCounter = 0;
    group->walkLeaf = 0;
    walkBelow(group, group->root, true, visitor);
}

// Enters each operator below the group's joins that is not itself a join, filter or left outer join: the
// table leaves with their outer-join level, cost and position unset.
void cvGroupCollectTables(CVJoinGroup* group, CVRowSource* op, bool inChain) {
    const uint8_t k = kindOf(op);
    if (inChain || k == kCVRsJoin || k == kCVRsFilter || k == kCVRsOuterJoin)
        return;
    if (group->tableCount == kMaxGroupTables) {
        group->tooManyTables = 1;
        return;
    }
    CVJoinTableEntry& entry = group->tables[group->tableCount++];
    entry.table = op;
    entry.cost = kNoCost;
    entry.estimate = kNoEstimate;
    entry.outerJoinLevel = group->outerJoinCounter;
    entry.position = kNotPlaced;
    entry.leaf = group->walkLeaf;
}

// Enters the condition of each filter, inner join (which marks the group as joining) and left outer join.
// The condition of a left outer join bounds the tables of its inner side.
void cvGroupCollectConditions(CVJoinGroup* group, CVRowSource* op, bool inChain) {
    const uint8_t k = kindOf(op);
    CVExprNode* condition = nullptr;
    uint8_t level = group->outerJoinCounter;
    if (k == kCVRsFilter) {
        condition = static_cast<CVFilterSource*>(op)->condition;
    } else if (k == kCVRsJoin) {
        condition = static_cast<CVJoinSource*>(op)->condition;
        if (inChain)
            group->hasJoin = 1;
    } else if (k == kCVRsOuterJoin) {
        condition = static_cast<CVJoinSource*>(op)->condition;
        ++level;
    }
    if (condition == nullptr)
        return;
    if (group->conditionCount == kMaxGroupConditions) {
        group->tooManyConditions = 1;
        return;
    }
    group->conditions[group->conditionCount++] = CVJoinConditionEntry{condition, level};
}

uint32_t bestIndexCost(const CVTableDescriptor* table, const CVRangeSet& ranges);

// Whether a range is an equality of a column with a column of a table placed before, of types a keyed copy can
// hash (two integers, or one other hashable type on both sides): what a keyed copy of the table can look up
// (CVKeyedJoin.h takes plain columns as keys only).
bool keyableEquality(const CVJoinGroup* group, const CVTableDescriptor* table, const CVRangeSet& ranges) {
    for (uint16_t i = 0; i < ranges.count; ++i) {
        const CVColumnRange& range = ranges.entries[i];
        if (!range.IsEquality() || range.column >= table->ColumnCount())
            continue;
        const CVExprNode* value = range.lower->Underlying();
        if (value->kind != kCVNodeColumnRef ||
            !cvKeyedKeyTypes(static_cast<uint8_t>(table->columns[range.column].DataType()), value->type))
            continue;
        const CVRowSource* source = static_cast<const CVColumnRef*>(value)->source;
        for (uint8_t p = 0; p < group->placedCount; ++p)
            if (group->placed[p] == source)
                return true;
    }
    return false;
}

// The ranges the entry's conditions (those of its outer-join level) give its table's columns, from the
// constants, parameters and enclosing block's columns, and with the tables already placed where asked.
void entryRanges(CVJoinGroup* group, const CVJoinTableEntry& entry, bool withPlaced, CVRangeSet* ranges) {
    CVAvailability availability;
    availability.compiler = group->compiler;
    availability.target = entry.table;
    availability.available = withPlaced ? group->placed : nullptr;
    availability.count = withPlaced ? group->placedCount : 0;
    availability.block = group->block;
    for (uint8_t i = 0; i < group->conditionCount; ++i) {
        if (group->conditions[i].outerJoinLevel != entry.outerJoinLevel)
            continue;
        CVRangeSet one;
        cvRangesFromCondition(&availability, &one, group->conditions[i].condition);
        cvRangesAnd(ranges, group->compiler, &one);
    }
}

// The cost of reading the entry's table next, given the tables placed so far: the column ranges of the
// conditions at the table's outer-join level, judged by the index that the best of them would bound.
uint32_t tableCost(CVJoinGroup* group, const CVJoinTableEntry& entry) {
    const uint8_t k = kindOf(entry.table);
    if (k == kCVRsDummy)
        return kCostDummy;
    if (k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan)
        return kNoCost;
    auto* scan = static_cast<CVTableSourceBase*>(entry.table);
    // The ordering analysis relies on the written order up to the last table it bound to an index (an
    // earlier table may give unique rows without an index order): those tables keep their order, first.
    const ptrdiff_t at = &entry - group->tables;
    for (ptrdiff_t i = at; i < group->tableCount; ++i) {
        const uint8_t ki = kindOf(group->tables[i].table);
        if ((ki == kCVRsScan || ki == kCVRsIndexScan || ki == kCVRsLikeScan) &&
            (static_cast<CVTableSourceBase*>(group->tables[i].table)->accessFlags & kCVAccessKeepIndexOrder))
            return kCostOrderIndex;
    }
    CVTableDescriptor* table = scan->ResolvedTable();
    if (table == nullptr || table->IndexCount() == 0)
        return kNoCost;
    CVRangeSet ranges;
    entryRanges(group, entry, /*withPlaced=*/true, &ranges);
    const uint32_t cost = bestIndexCost(table, ranges);
    return cost > kCostKeyedCopy && keyableEquality(group, table, ranges) ? kCostKeyedCopy : cost;
}

// The cost of a table's best index under the ranges of its conditions; kNoCost without indexes.
uint32_t bestIndexCost(const CVTableDescriptor* table, const CVRangeSet& ranges) {
    uint32_t best = kNoCost;
    for (const CVIndexDescriptor& index : table->indexes) {
        if (index.KeyCount() == 0)
            continue;
        // A comparison range and a LIKE prefix may both bound the column: the tighter one counts.
        uint32_t cost = ranges.count > 0 ? kCostExpensive : kCostNoRange;
        for (bool like : {false, true}) {
            uint16_t at = 0;
            if (!cvRangeFind(&ranges, index.KeyColumn(0), like, &at))
                continue;
            const CVColumnRange& range = ranges.entries[at];
            uint32_t bound = kCostOneBound;
            if (range.IsEquality() || range.IsLike())
                bound = kCostEquality;
            else if (range.lower != nullptr && range.upper != nullptr)
                bound = kCostTwoBounds;
            if (bound < cost)
                cost = bound;
        }
        if (cost < best)
            best = cost;
    }
    return best;
}

// The rows of a table that are left of `rows` under one range of a column (joinEstimate's shares).
uint64_t rowsUnderRange(const CVTableDescriptor* table, const CVColumnRange& range, uint64_t rows) {
    if (range.IsEquality() || range.IsLike()) {
        bool unique = false;
        for (const CVIndexDescriptor& index : table->indexes)
            unique = unique || (range.IsEquality() && index.KeyCount() == 1 && index.KeyColumn(0) == range.column &&
                                (index.flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0);
        return unique ? std::min<uint64_t>(rows, 1) : rows / 10;
    }
    if (range.lower != nullptr && range.upper != nullptr)
        return rows / 4;
    return rows / 3;
}

// About how many rows the entry's table gives under those of its conditions that compare its columns with
// constants (or parameters, or an enclosing block's columns) alone: its row count, divided by 10 for each
// column met by an equality or a LIKE prefix (down to 1 where that column alone is a unique key), by 4 for a
// column bounded on both sides and by 3 for one bound. It breaks ties of the cost, which says only what an
// index allows: of two tables that would make each other cheap, the one with fewer rows goes first.
uint32_t joinEstimate(CVJoinGroup* group, const CVJoinTableEntry& entry) {
    const uint8_t k = kindOf(entry.table);
    if (k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan)
        return kNoEstimate;
    CVTableDescriptor* table = (static_cast<CVTableSourceBase*>(entry.table))->ResolvedTable();
    if (table == nullptr)
        return kNoEstimate;
    CVRangeSet ranges;
    entryRanges(group, entry, /*withPlaced=*/false, &ranges);
    uint64_t rows = cvRowDirEstimate(table);
    for (uint16_t i = 0; i < ranges.count; ++i)
        rows = rowsUnderRange(table, ranges.entries[i], rows);
    return static_cast<uint32_t>(std::min<uint64_t>(rows, kNoEstimate - 1));
}

// Whether a gives fewer rows than b by their estimates (false when either is unknown).
bool fewerRows(const CVJoinTableEntry& a, const CVJoinTableEntry& b) {
    return a.estimate != kNoEstimate && b.estimate != kNoEstimate && a.estimate < b.estimate;
}

constexpr double kNoProbeRows = -1.0;

// About how many rows one read of the entry's table gives, with the tables placed so far: through the index
// whose leading key columns the conditions bind by equality, the rows per key of those columns that the
// index's statistics tell (cvIndexRowsPerKey), with the share of a range on the next key column; the fewest
// over the indexes. kNoProbeRows when no index is bound so or its statistics are not known.
double probeRows(CVJoinGroup* group, const CVJoinTableEntry& entry) {
    const uint8_t k = kindOf(entry.table);
    if (k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan)
        return kNoProbeRows;
    CVTableDescriptor* table = (static_cast<CVTableSourceBase*>(entry.table))->ResolvedTable();
    if (table == nullptr)
        return kNoProbeRows;
    CVRangeSet ranges;
    entryRanges(group, entry, /*withPlaced=*/true, &ranges);
    double best = kNoProbeRows;
    for (uint16_t x = 0; x < table->IndexCount(); ++x) {
        const CVIndexDescriptor& index = table->indexes[x];
        uint16_t bound = 0;
        const CVColumnRange* next = nullptr;
        for (; bound < index.KeyCount(); ++bound) {
            uint16_t at = 0;
            if (!cvRangeFind(&ranges, index.KeyColumn(bound), false, &at))
                break;
            if (!ranges.entries[at].IsEquality() || ranges.entries[at].IsInSet()) {
                next = &ranges.entries[at];
                break;
            }
        }
        if (bound == 0)
            continue;
        double rows = cvIndexRowsPerKey(table, x, bound);
        if (bound == index.KeyCount() && (index.flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0)
            rows = 1.0;
        if (rows <= 0.0)
            continue;
        if (next != nullptr)
            rows = std::max(1.0, static_cast<double>(rowsUnderRange(table, *next, static_cast<uint64_t>(rows))));
        if (best == kNoProbeRows || rows < best)
            best = rows;
    }
    return best;
}

// Of two tables that cost the same to read next, whether a goes first: the one whose reads give fewer rows
// by the indexes' statistics when both are known (rows per probe, what the cost does not tell), else the one
// with fewer rows under its conditions on constants.
bool goesFirstOnTie(const CVJoinTableEntry& a, double aProbe, const CVJoinTableEntry& b, double bProbe) {
    if (aProbe != kNoProbeRows && bProbe != kNoProbeRows && aProbe != bProbe)
        return aProbe < bProbe;
    return fewerRows(a, b);
}

void placeTable(CVJoinGroup* group, uint8_t entry, uint32_t cost) {
    group->tables[entry].position = group->placedCount;
    group->tables[entry].cost = cost;
    group->placed[group->placedCount++] = group->tables[entry].table;
}

void unplaceTable(CVJoinGroup* group, uint8_t entry) {
    group->tables[entry].position = kNotPlaced;
    group->tables[entry].cost = kNoCost;
    group->placed[--group->placedCount] = nullptr;
}

// The cheapest table not placed yet (among equals the one with fewer estimated rows, then the first in entry
// order; tables held to their written order by the block's ordering stay in it); false when every table is
// placed.
bool cvCheapestNextTable(CVJoinGroup* group, uint8_t* bestTable, uint32_t* bestCost) {
    bool found = false;
    *bestCost = kNoCost;
    double bestProbe = kNoProbeRows;
    for (uint8_t i = 0; i < group->tableCount; ++i) {
        if (group->tables[i].position != kNotPlaced)
            continue;
        const uint32_t cost = tableCost(group, group->tables[i]);
        if (found && cost > *bestCost)
            continue;
        // Rows per probe only part tables that an index serves at the same cost.
        const bool tie = found && cost == *bestCost && cost != kCostOrderIndex;
        const bool probed = cost <= kCostOneBound && cost != kCostKeyedCopy && cost != kCostOrderIndex;
        const double probe = probed ? probeRows(group, group->tables[i]) : kNoProbeRows;
        if (!found || cost < *bestCost ||
            (tie && goesFirstOnTie(group->tables[i], probe, group->tables[*bestTable], bestProbe))) {
            found = true;
            *bestTable = i;
            *bestCost = cost;
            bestProbe = probe;
        }
    }
    return found;
}

// How many bounds a range has (0 to 4).
int boundCount(const CVColumnRange& range) {
    return (range.lower != nullptr) + (range.lower2 != nullptr) + (range.upper != nullptr) + (range.upper2 != nullptr);
}

// A derived table that, placed before the entry's table, adds a bound to the range on the first key column of
// one of its indexes that the conditions bound already (y.id < d.k beside y.id <= 1000): each of its rows then
// seeks the table's range narrowed by its values, where the derived table inside would be read again whole for
// each of the table's rows. Only a comparison other than an equality (which a keyed copy of the derived table
// serves), outside left outer joins.
bool derivedTableNarrowsRange(CVJoinGroup* group, uint8_t table, uint8_t* derived) {
    const CVJoinTableEntry& entry = group->tables[table];
    const uint8_t k = kindOf(entry.table);
    if (entry.outerJoinLevel != 0 || (k != kCVRsScan && k != kCVRsIndexScan))
        return false;
    bool derivedLeft = false;
    for (uint8_t u = 0; u < group->tableCount && !derivedLeft; ++u)
        derivedLeft = group->tables[u].position == kNotPlaced && kindOf(group->tables[u].table) == kCVRsSubquery;
    CVTableDescriptor* descriptor = static_cast<CVTableSourceBase*>(entry.table)->ResolvedTable();
    if (!derivedLeft || descriptor == nullptr || descriptor->IndexCount() == 0)
        return false;
    CVRangeSet before;
    entryRanges(group, entry, /*withPlaced=*/true, &before);
    for (uint8_t u = 0; u < group->tableCount; ++u) {
        const CVJoinTableEntry& other = group->tables[u];
        if (u == table || other.position != kNotPlaced || other.outerJoinLevel != 0 ||
            kindOf(other.table) != kCVRsSubquery)
            continue;
        placeTable(group, u, kNoCost);
        CVRangeSet after;
        entryRanges(group, entry, /*withPlaced=*/true, &after);
        unplaceTable(group, u);
        for (const CVIndexDescriptor& index : descriptor->indexes) {
            if (index.KeyCount() == 0)
                continue;
            uint16_t b = 0, a = 0;
            if (!cvRangeFind(&before, index.KeyColumn(0), false, &b) || !cvRangeFind(&after, index.KeyColumn(0), false, &a))
                continue;
            const CVColumnRange& range = after.entries[a];
            if (range.IsEquality() || range.IsInSet() || before.entries[b].IsInSet() ||
                boundCount(range) <= boundCount(before.entries[b]))
                continue;
            *derived = u;
            return true;
        }
    }
    return false;
}

// Places every table of the group not placed yet: the cheapest next, or, when that is expensive, the one that
// makes the table after it cheapest (of several that do, the one with fewer estimated rows); a derived table
// goes before a table bound by a range when its values narrow that range (derivedTableNarrowsRange).
void placeGreedy(CVJoinGroup* group) {
    while (group->placedCount < group->tableCount) {
        uint8_t table = 0;
        uint32_t cost = kNoCost;
        cvCheapestNextTable(group, &table, &cost);
        uint8_t derived = 0;
        if ((cost == kCostOneBound || cost == kCostTwoBounds) && derivedTableNarrowsRange(group, table, &derived)) {
            placeTable(group, derived, kCostLookAhead);
            continue;
        }
        if (cost >= kCostExpensive && group->tableCount - group->placedCount >= 2) {
            uint8_t bestFirst = 0;
            uint32_t bestNext = kNoCost;
            bool any = false;
            for (uint8_t u = 0; u < group->tableCount; ++u) {
                if (group->tables[u].position != kNotPlaced)
                    continue;
                placeTable(group, u, kNoCost);
                uint8_t next = 0;
                uint32_t nextCost = kNoCost;
                cvCheapestNextTable(group, &next, &nextCost);
                unplaceTable(group, u);
                if (!any || nextCost < bestNext ||
                    (nextCost == bestNext && fewerRows(group->tables[u], group->tables[bestFirst]))) {
                    any = true;
                    bestFirst = u;
                    bestNext = nextCost;
                }
            }
            if (any && bestNext < kCostExpensive) {
                table = bestFirst;
                cost = kCostLookAhead;
            }
        }
        placeTable(group, table, cost);
    }
}

bool orderReads(CVJoinGroup* group, double* read, double* out, bool measured = false);
void markKeyedInners(CVJoinGroup* group);
void resetPlacement(CVJoinGroup* group);
template <typename F>
bool estimateOrFalse(CVStatementCompiler* compiler, F estimate);

// How many times fewer rows, and at least how many rows fewer, another first table must let the group read
// before it replaces the greedy order's: the estimates are rough, and among close ones (or over a few rows,
// where rounding decides) the greedy order stays.
constexpr double kMuchCheaperStart = 1.3;
constexpr double kFewestSavedRows = 100.0;
// Groups up to this many tables try every first table (each try places the group again).
constexpr uint8_t kMaxCostedStarts = 8;

// The placement of a group's tables, kept aside while another one is tried.
struct CVPlacement {
    uint8_t position[kMaxGroupTables];
    uint32_t cost[kMaxGroupTables];
};

void savePlacement(const CVJoinGroup* group, CVPlacement* placement) {
    for (uint8_t t = 0; t < group->tableCount; ++t) {
        placement->position[t] = group->tables[t].position;
        placement->cost[t] = group->tables[t].cost;
    }
}

void restorePlacement(CVJoinGroup* group, const CVPlacement& placement) {
    resetPlacement(group);
    for (uint8_t t = 0; t < group->tableCount; ++t) {
        group->tables[t].position = placement.position[t];
        group->tables[t].cost = placement.cost[t];
        if (placement.position[t] < group->tableCount)
            group->placed[placement.position[t]] = group->tables[t].table;
    }
    group->placedCount = group->tableCount;
}

// The greedy order judges each step by the bound an index allows, so its first table is the one with the
// tightest bound on constants, however many rows that bound still reads and the rows each later probe gives.
// Each other first table, with the rest placed greedily after it, is costed by the rows it reads (orderReads:
// the rows of each probe by the indexes' statistics, times the probes); a much cheaper one replaces the
// greedy order. Only orders whose every lookup is measured so (or is of a unique key) are compared, and only
// in groups of plain tables outside left outer joins, none held to the block's index order.
void chooseFirstTable(CVJoinGroup* group) {
    if (group->tableCount < 2 || group->tableCount > kMaxCostedStarts)
        return;
    for (uint8_t t = 0; t < group->tableCount; ++t) {
        const CVJoinTableEntry& entry = group->tables[t];
        const uint8_t k = kindOf(entry.table);
        if ((k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan) || entry.outerJoinLevel != 0 ||
            entry.estimate == kNoEstimate ||
            (static_cast<CVTableSourceBase*>(entry.table)->accessFlags & kCVAccessKeepIndexOrder))
            return;
    }
    CVPlacement greedy;
    savePlacement(group, &greedy);
    CVPlacement best = greedy;
    double bestRead = 0.0;
    double out = 0.0;
    estimateOrFalse(group->compiler, [&] {
        if (!orderReads(group, &bestRead, &out, /*measured=*/true))
            return false;
        const double greedyRead = bestRead;
        for (uint8_t first = 0; first < group->tableCount; ++first) {
            if (greedy.position[first] == 0)
                continue;
            resetPlacement(group);
            placeTable(group, first, tableCost(group, group->tables[first]));
            placeGreedy(group);
            double read = 0.0;
            if (orderReads(group, &read, &out, /*measured=*/true) && read * kMuchCheaperStart < greedyRead &&
                read + kFewestSavedRows < greedyRead && read < bestRead) {
                bestRead = read;
                savePlacement(group, &best);
            }
        }
        return true;
    });
    restorePlacement(group, best);
}

// Places every table of the group (see the top of the file).
void placeTables(CVJoinGroup* group) {
    for (uint8_t i = 0; i < group->tableCount; ++i)
        group->tables[i].estimate = joinEstimate(group, group->tables[i]);
    placeGreedy(group);
    chooseFirstTable(group);
}

// Relinks a chain as a left-deep chain of its joins over the leaves in the given order (one leaf more than
// joins), with every join condition in a new filter above the last join and the chain's filters above those;
// the new top replaces root in rootParent. The new filters are allocated before the old chain is changed:
// each is linked to the one below it as it is made, and the lowest gets the top join at the end.
void relinkChain(CVStatement* st, CVRowSource* root, CVRowSource* rootParent, CVRowSource* const* ordered,
                 CVJoinSource* const* joins, size_t joinCount, CVFilterSource* const* filters, size_t filterCount) {
    CVFilterSource* lowestJoinFilter = nullptr;
    CVFilterSource* topJoinFilter = nullptr;
    for (size_t i = 0; i < joinCount; ++i) {
        if (joins[i]->condition == nullptr)
            continue;
        auto* filter = cvStatementNew<CVFilterSource>(st, topJoinFilter, joins[i]->condition);
        if (lowestJoinFilter == nullptr)
            lowestJoinFilter = filter;
        topJoinFilter = filter;
    }

    CVRowSource* top = ordered[0];
    for (size_t i = 0; i < joinCount; ++i) {
        CVJoinSource* join = joins[i];
        join->left = top;
        join->right = ordered[i + 1];
        join->condition = nullptr;
        top = join;
    }
    if (lowestJoinFilter != nullptr) {
        lowestJoinFilter->input = top;
        top = topJoinFilter;
    }
    for (size_t i = 0; i < filterCount; ++i) {
        filters[i]->input = top;
        top = filters[i];
    }
    if (top != root)
        rootParent->ReplaceInput(root, top);
}

// Rebuilds the chain in placement order (relinkChain), unless that is the written order.
void rebuildChain(CVJoinGroup* group, CVJoinLeaves* chain) {
    uint8_t leafPosition[kMaxGroupTables];
    for (uint8_t i = 0; i < chain->leafCount; ++i)
        leafPosition[i] = kNotPlaced;
    for (uint8_t t = 0; t < group->tableCount; ++t) {
        const CVJoinTableEntry& entry = group->tables[t];
        if (entry.leaf < chain->leafCount && entry.position < leafPosition[entry.leaf])
            leafPosition[entry.leaf] = entry.position;
    }
    CVRowSource* ordered[kMaxGroupTables];
    uint8_t orderedPosition[kMaxGroupTables];
    for (uint8_t i = 0; i < chain->leafCount; ++i) {
        uint8_t j = i;
        for (; j > 0 && orderedPosition[j - 1] > leafPosition[i]; --j) {
            ordered[j] = ordered[j - 1];
            orderedPosition[j] = orderedPosition[j - 1];
        }
        ordered[j] = chain->leaves[i];
        orderedPosition[j] = leafPosition[i];
    }
    bool moved = false;
    for (uint8_t i = 0; i < chain->leafCount && !moved; ++i)
        moved = ordered[i] != chain->leaves[i];
    if (!moved)
        return;  // the written order is already the best one

    relinkChain(group->compiler->statement, group->root, group->rootParent, ordered, chain->joins, chain->joinCount,
                chain->filters, chain->filterCount);
}

// The state of the connected order of one group: its leaves' tables and the conjuncts of its chain.
struct CVConnectedOrder {
    CVStatementCompiler* compiler = nullptr;
    CVSelectSource* block = nullptr;
    std::vector<CVRowSource*> tables;    // every table (or derived table) below the leaves
    std::vector<uint32_t> tableLeaf;     // the leaf each of them belongs to
    std::vector<CVExprNode*> conjuncts;  // of the chain's join and filter conditions
};

// Every operator below a leaf that is not a join, filter or left outer join is one of its tables.
void collectLeafTables(CVConnectedOrder* order, CVRowSource* op, uint32_t leaf) {
    if (op == nullptr)
        return;
    const uint8_t k = kindOf(op);
    if (k == kCVRsFilter) {
        collectLeafTables(order, static_cast<CVFilterSource*>(op)->input, leaf);
    } else if (k == kCVRsJoin || k == kCVRsOuterJoin) {
        collectLeafTables(order, static_cast<CVJoinSource*>(op)->left, leaf);
        collectLeafTables(order, static_cast<CVJoinSource*>(op)->right, leaf);
    } else {
        order->tables.push_back(op);
        order->tableLeaf.push_back(leaf);
    }
}

void collectConjuncts(CVConnectedOrder* order, CVExprNode* condition) {
    if (condition == nullptr)
        return;
    if (condition->kind == kCVNodeOperator && condition->op == kCVOpAnd) {
        auto* both = static_cast<CVOperator*>(condition);
        collectConjuncts(order, both->first);
        collectConjuncts(order, both->second);
        return;
    }
    order->conjuncts.push_back(condition);
}

// The given tables as what an expression of the group may read (for ranges of target's table).
CVAvailability availabilityOf(CVConnectedOrder* order, const std::vector<CVRowSource*>& available,
                              CVRowSource* target = nullptr) {
    CVAvailability availability;
    availability.compiler = order->compiler;
    availability.target = target;
    availability.available = available.data();
    availability.count = static_cast<uint16_t>(available.size());
    availability.block = order->block;
    return availability;
}

bool availableWith(CVConnectedOrder* order, CVExprNode* e, const std::vector<CVRowSource*>& available) {
    CVAvailability availability = availabilityOf(order, available);
    return cvExprAvailable(&availability, e);
}

// The last leaf holding a table that the ordering analysis bound to an index order, or -1: the leaves up to
// it keep their written order, first (see tableCost).
int64_t lastOrderLeaf(const CVConnectedOrder& order) {
    int64_t last = -1;
    for (size_t i = 0; i < order.tables.size(); ++i) {
        const uint8_t k = kindOf(order.tables[i]);
        if ((k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan) &&
            (static_cast<CVTableSourceBase*>(order.tables[i])->accessFlags & kCVAccessKeepIndexOrder))
            last = order.tableLeaf[i];
    }
    return last;
}

// True when the conjunct, with the given tables available, bounds the first key column of an index of one of
// the leaf's tables.
bool boundsLeafIndex(CVConnectedOrder* order, uint32_t leaf, CVExprNode* conjunct,
                     const std::vector<CVRowSource*>& available) {
    for (size_t t = 0; t < order->tables.size(); ++t) {
        if (order->tableLeaf[t] != leaf)
            continue;
        const uint8_t k = kindOf(order->tables[t]);
        if (k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan)
            continue;
        CVTableDescriptor* table = (static_cast<CVTableSourceBase*>(order->tables[t]))->ResolvedTable();
        if (table == nullptr || table->IndexCount() == 0)
            continue;
        CVAvailability availability = availabilityOf(order, available, order->tables[t]);
        CVRangeSet ranges;
        cvRangesFromCondition(&availability, &ranges, conjunct);
        if (bestIndexCost(table, ranges) < kCostExpensive)
            return true;
    }
    return false;
}

// Orders a group too large for the costed placement in the connected order (see the top of the file).
void orderConnected(CVStatementCompiler* compiler, CVSelectSource* block, CVRowSource* root, CVRowSource* parent) {
    CVLargeChain chain;
    splitChain(&chain, root);
    const size_t leafCount = chain.leaves.size();
    if (leafCount < 2 || chain.joins.size() + 1 != leafCount)
        return;
    CVConnectedOrder order;
    order.compiler = compiler;
    order.block = block;
    for (size_t leaf = 0; leaf < leafCount; ++leaf)
        collectLeafTables(&order, chain.leaves[leaf], static_cast<uint32_t>(leaf));
    if (order.tables.size() > UINT16_MAX)
        return;  // more than an availability list counts
    for (CVJoinSource* join : chain.joins)
        collectConjuncts(&order, join->condition);
    for (CVFilterSource* filter : chain.filters)
        collectConjuncts(&order, filter->condition);

    // The leaves each conjunct reads: those without whose tables it cannot be computed. A conjunct that
    // cannot be computed even with every table of the group (an aggregate, a column of another part of the
    // block) joins nothing. With each leaf, whether the conjunct bounds one of its indexes once the other
    // leaves are placed.
    std::vector<std::vector<uint32_t>> conjunctLeaves(order.conjuncts.size());
    std::vector<std::vector<bool>> conjunctBounds(order.conjuncts.size());
    std::vector<bool> judged(order.conjuncts.size());
    for (size_t c = 0; c < order.conjuncts.size(); ++c)
        judged[c] = availableWith(&order, order.conjuncts[c], order.tables);
    std::vector<CVRowSource*> others;
    for (uint32_t leaf = 0; leaf < leafCount; ++leaf) {
        others.clear();
        for (size_t t = 0; t < order.tables.size(); ++t)
            if (order.tableLeaf[t] != leaf)
                others.push_back(order.tables[t]);
        for (size_t c = 0; c < order.conjuncts.size(); ++c)
            if (judged[c] && !availableWith(&order, order.conjuncts[c], others)) {
                conjunctLeaves[c].push_back(leaf);
                conjunctBounds[c].push_back(boundsLeafIndex(&order, leaf, order.conjuncts[c], others));
            }
    }
    // For each leaf, the conjuncts that join it to other leaves and whether each bounds one of its indexes;
    // for each conjunct, how many of its leaves are not placed yet. A leaf is a good start when a condition
    // of its own bounds one of its indexes, or when no join condition could.
    std::vector<std::vector<size_t>> leafJoins(leafCount);
    std::vector<std::vector<bool>> joinBounds(leafCount);
    std::vector<bool> joinBound(leafCount);
    std::vector<bool> ownBound(leafCount);
    std::vector<size_t> unplacedLeaves(order.conjuncts.size());
    for (size_t c = 0; c < order.conjuncts.size(); ++c) {
        unplacedLeaves[c] = conjunctLeaves[c].size();
        if (conjunctLeaves[c].size() == 1 && conjunctBounds[c].front())
            ownBound[conjunctLeaves[c].front()] = true;
        if (conjunctLeaves[c].size() < 2)
            continue;
        for (size_t i = 0; i < conjunctLeaves[c].size(); ++i) {
            const uint32_t leaf = conjunctLeaves[c][i];
            leafJoins[leaf].push_back(c);
            joinBounds[leaf].push_back(conjunctBounds[c][i]);
            if (conjunctBounds[c][i])
                joinBound[leaf] = true;
        }
    }
    std::vector<bool> goodStart(leafCount);
    for (uint32_t leaf = 0; leaf < leafCount; ++leaf)
        goodStart[leaf] = ownBound[leaf] || !joinBound[leaf];

    std::vector<CVRowSource*> ordered;
    ordered.reserve(leafCount);
    std::vector<bool> placed(leafCount);
    auto place = [&](size_t leaf) {
        placed[leaf] = true;
        ordered.push_back(chain.leaves[leaf]);
        for (size_t c : leafJoins[leaf])
            --unplacedLeaves[c];
    };
    const int64_t keepUntil = lastOrderLeaf(order);
    for (int64_t leaf = 0; leaf <= keepUntil; ++leaf)
        place(static_cast<size_t>(leaf));
    while (ordered.size() < leafCount) {
        // The first written leaf that completes a join conjunct bounding one of its indexes, else the first
        // that completes any join conjunct; when none does, the first good start left, else the first leaf left.
        size_t next = leafCount;
        size_t joined = leafCount;
        for (size_t leaf = 0; leaf < leafCount && next == leafCount; ++leaf) {
            if (placed[leaf])
                continue;
            for (size_t j = 0; j < leafJoins[leaf].size(); ++j) {
                if (unplacedLeaves[leafJoins[leaf][j]] != 1)
                    continue;
                if (joinBounds[leaf][j]) {
                    next = leaf;
                    break;
                }
                if (joined == leafCount)
                    joined = leaf;
            }
        }
        if (next == leafCount)
            next = joined;
        for (size_t leaf = 0; leaf < leafCount && next == leafCount; ++leaf)
            if (!placed[leaf] && goodStart[leaf])
                next = leaf;
        if (next == leafCount) {
            next = 0;
            while (placed[next])
                ++next;
        }
        place(next);
    }
    if (ordered == chain.leaves)
        return;
    relinkChain(compiler->statement, root, parent, ordered.data(), chain.joins.data(), chain.joins.size(),
                chain.filters.data(), chain.filters.size());
}

// A join group over the chain below root (parent: root's parent) and the chain's leaves collected.
void startGroup(CVJoinGroup* group, CVJoinLeaves* chain, CVStatementCompiler* compiler, CVSelectSource* block,
                CVRowSource* root, CVRowSource* parent) {
    std::memset(group, 0, sizeof *group);
    group->compiler = compiler;
    group->block = block;
    group->root = root;
    group->rootParent = parent;
    std::memset(chain, 0, sizeof *chain);
    cvCollectJoinLeaves(chain, root);
}

void orderGroup(CVStatementCompiler* compiler, CVSelectSource* block, CVRowSource* root, CVRowSource* parent) {
    CVJoinGroup group;
    CVJoinLeaves chain;
    startGroup(&group, &chain, compiler, block, root, parent);
    if (chain.overflow) {
        orderConnected(compiler, block, root, parent);
        return;
    }
    if (chain.joinCount + 1 != chain.leafCount)
        return;
    cvGroupWalk(&group, cvGroupCollectTables);
    cvGroupWalk(&group, cvGroupCollectConditions);
    if (!group.hasJoin || group.conditionCount == 0)
        return;
    if (group.tooManyTables || group.tooManyConditions) {
        orderConnected(compiler, block, root, parent);
        return;
    }
    placeTables(&group);
    rebuildChain(&group, &chain);
    markKeyedInners(&group);
}

}  // namespace

void cvReorderJoins(CVStatementCompiler* compiler, CVSelectSource* block) {
    if (!(compiler->planFlags & kCVPlanReorderJoins) || block == nullptr || block->input == nullptr)
        return;
    CVStatement* st = compiler->statement;
    markReorderable(block->input);
    GroupList groups;
    findGroups(block->input, block, &groups);
    if (groups.overflow) {
        // The group list has a fixed size; a block with more joined parts than it holds cannot be planned.
        static constexpr char kName[] = "join groups";
        const uint16_t position = block->items != nullptr ? block->items->position : block->starPosition;
        cvCompileFail(st, kCVErrResourceLimit, position, kName, sizeof kName - 1);
    }
    // An error while a later group is ordered only ends the ordering: the groups done keep their order.
    const CVError savedError = st->error;
    const uint16_t savedPosition = st->errorPosition;
    const bool postedBefore = cvCurrentSqlCode() < 0;
    for (int i = 0; i < groups.count; ++i) {
        if (i == 0) {
            orderGroup(compiler, block, groups.roots[i], groups.parents[i]);
            continue;
        }
        try {
            orderGroup(compiler, block, groups.roots[i], groups.parents[i]);
        } catch (const CVCompileAbort&) {
            st->error = savedError;
            st->errorPosition = savedPosition;
            if (!postedBefore && cvCurrentSqlCode() < 0)
                cvErrorFlushPending();  // a conversion error of a bound comparison
            return;
        }
    }
}

namespace {

// How many times fewer rows the free order must read (grouping included) before it is preferred to an order
// kept for its index order: the estimates are rough, and among close costs the kept order wins.
constexpr double kMuchDearer = 4.0;

double tableRows(CVJoinTableEntry& entry) {
    CVTableDescriptor* table = (static_cast<CVTableSourceBase*>(entry.table))->ResolvedTable();
    return table != nullptr ? std::max<double>(1.0, static_cast<double>(cvRowDirEstimate(table))) : 1.0;
}

// Whether the column alone is a unique key of the table.
bool uniqueColumn(const CVTableDescriptor* table, uint16_t column) {
    for (const CVIndexDescriptor& index : table->indexes)
        if (index.KeyCount() == 1 && index.KeyColumn(0) == column &&
            (index.flags & (kCVIndexUnique | kCVIndexUniqueKey)) != 0)
            return true;
    return false;
}

// Calls fn(range, ref, from) for each equality of `ranges` on a column of `table` whose value is a column `ref` of
// a table `from` placed before position `p`.
template <typename Fn>
void forEachEqualityWithPlaced(CVJoinGroup* group, const std::vector<uint8_t>& byPosition, uint8_t p,
                               const CVTableDescriptor* table, const CVRangeSet& ranges, Fn&& fn) {
    for (uint16_t i = 0; i < ranges.count; ++i) {
        const CVColumnRange& range = ranges.entries[i];
        if (!range.IsEquality() || range.column >= table->ColumnCount())
            continue;
        const CVExprNode* value = range.lower->Underlying();
        if (value->kind != kCVNodeColumnRef)
            continue;
        const auto* ref = static_cast<const CVColumnRef*>(value);
        for (uint8_t q = 0; q < p; ++q)
            if (CVJoinTableEntry& from = group->tables[byPosition[q]]; from.table == ref->source)
                fn(range, *ref, from);
    }
}

// About how many rows the group reads in its placement order, and how many it gives (*out); false when the
// order holds a step that this cannot estimate. Each table after the first must be reached by an equality
// with a column of a table placed before it, through an index or a keyed copy: a lookup through an index
// brings the rows per key its statistics tell for the bound key columns (probeRows) where known; else one
// row when the table's column is a unique key, rows/other-rows when the other column is its table's unique
// key (a reference to that table), else a tenth of the rows. The conditions on constants keep their share
// (joinEstimate over the table's rows); a first table read through an index bound by equalities reads the
// rows per key of that bound. Measured: false also when a later table is reached by neither a unique key
// nor an index whose statistics are known (a guess of its rows would decide).
bool orderReads(CVJoinGroup* group, double* read, double* out, bool measured) {
    std::vector<uint8_t> byPosition(group->tableCount, kNotPlaced);
    for (uint8_t t = 0; t < group->tableCount; ++t)
        if (group->tables[t].position < group->tableCount)
            byPosition[group->tables[t].position] = t;
    double flow = 1.0;
    *read = 0.0;
    group->placedCount = 0;
    for (uint8_t p = 0; p < group->tableCount; ++p) {
        if (byPosition[p] == kNotPlaced)
            return false;
        CVJoinTableEntry& entry = group->tables[byPosition[p]];
        CVTableDescriptor* table = (static_cast<CVTableSourceBase*>(entry.table))->ResolvedTable();
        if (table == nullptr || entry.estimate == kNoEstimate)
            return false;
        const double rows = tableRows(entry);
        const double kept = std::max(1.0, static_cast<double>(entry.estimate)) / rows;
        if (p == 0) {
            CVRangeSet ranges;
            entryRanges(group, entry, /*withPlaced=*/false, &ranges);
            *read = bestIndexCost(table, ranges) < kCostExpensive ? rows * kept : rows;
            flow = rows * kept;
            const double probe = entry.cost != kCostOrderIndex ? probeRows(group, entry) : kNoProbeRows;
            if (probe != kNoProbeRows) {
                *read = probe;
                flow = std::min(flow, probe);
            }
        } else {
            CVRangeSet ranges;
            entryRanges(group, entry, /*withPlaced=*/true, &ranges);
            double fanout = -1.0;
            bool unique = false;  // a lookup of a unique key of the table
            forEachEqualityWithPlaced(group, byPosition, p, table, ranges,
                                      [&](const CVColumnRange& range, const CVColumnRef& other, CVJoinTableEntry& from) {
                                          CVTableDescriptor* fromTable =
                                              (static_cast<CVTableSourceBase*>(from.table))->ResolvedTable();
                                          double f = rows / 10.0;
                                          if (uniqueColumn(table, range.column)) {
                                              f = 1.0;
                                              unique = true;
                                          } else if (fromTable != nullptr && uniqueColumn(fromTable, other.column)) {
                                              f = rows / tableRows(from);
                                          }
                                          f = std::max(1.0, f);
                                          if (fanout < 0.0 || f < fanout)
                                              fanout = f;
                                      });
            if (fanout < 0.0 || entry.cost > kCostKeyedCopy)
                return false;
            bool probed = false;
            if (entry.cost != kCostKeyedCopy && entry.cost != kCostOrderIndex) {
                const double probe = probeRows(group, entry);
                if (probe != kNoProbeRows) {
                    fanout = std::max(1.0, probe);
                    probed = true;
                }
            }
            if (measured && !probed && !unique)
                return false;
            *read += entry.cost == kCostKeyedCopy ? rows : flow * fanout;
            flow *= fanout * kept;
        }
        group->placed[group->placedCount++] = entry.table;
    }
    *out = flow;
    return true;
}

// How large a share of a table the lookups of its rows through an index bound by the tables before it must
// read before a keyed copy of the table replaces them: the copy reads every row once, in the order the rows
// lie, where each lookup takes a step of the index and a fetch of the row from wherever it lies.
constexpr double kMostOfTable = 0.5;
// A table of fewer rows lies on a few pages, which its lookups find in the cache whatever their order.
constexpr double kFewestKeyedInnerRows = 1000.0;

// After the order is chosen: each table after the first that the tables before it would look up through an
// index, where those lookups would read most of its rows, is read once into a keyed copy instead
// (kCVAccessKeyedInner). The rows a lookup reads are the rows per key of the bound key columns by the index's
// statistics where known, else the table's rows over those of the table the equality reads (as where each
// value of that table's column is one of a reference's keys). Lookups of a unique key (or of a key of one row
// by the statistics) read one row each, where the rough estimate of how many there are would decide alone: they
// stay. Only where the join can keep the copy: a query or a statement that writes another table, a table of at
// least kFewestKeyedInnerRows whose own conditions pass at most as many rows as a copy keeps (the copy holds only
// those: a table of millions of rows of which a month keeps a few hundred thousand still fits), in a group of
// plain tables outside left outer joins whose every step is estimated.
void markKeyedInners(CVJoinGroup* group) {
    if (!cvKeyedStatementAllows(group->compiler))
        return;
    std::vector<uint8_t> byPosition(group->tableCount, kNotPlaced);
    for (uint8_t t = 0; t < group->tableCount; ++t) {
        const CVJoinTableEntry& entry = group->tables[t];
        const uint8_t k = kindOf(entry.table);
        if ((k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan) || entry.outerJoinLevel != 0 ||
            entry.estimate == kNoEstimate || entry.position >= group->tableCount)
            return;
        byPosition[entry.position] = t;
    }
    std::vector<CVTableSourceBase*> keyed;
    double flow = 1.0;
    group->placedCount = 0;
    for (uint8_t p = 0; p < group->tableCount; ++p) {
        if (byPosition[p] == kNotPlaced)
            break;
        CVJoinTableEntry& entry = group->tables[byPosition[p]];
        auto* scan = static_cast<CVTableSourceBase*>(entry.table);
        CVTableDescriptor* table = scan->ResolvedTable();
        if (table == nullptr)
            break;
        const double rows = tableRows(entry);
        const double kept = std::max(1.0, static_cast<double>(entry.estimate)) / rows;
        if (p == 0) {
            flow = rows * kept;
            const double probe = entry.cost != kCostOrderIndex ? probeRows(group, entry) : kNoProbeRows;
            if (probe != kNoProbeRows)
                flow = std::min(flow, probe);
        } else {
            CVRangeSet ranges;
            entryRanges(group, entry, /*withPlaced=*/true, &ranges);
            double perProbe = -1.0;
            bool unique = false;  // a lookup of a unique key of the table: one row a probe
            forEachEqualityWithPlaced(group, byPosition, p, table, ranges,
                                      [&](const CVColumnRange& range, const CVColumnRef&, CVJoinTableEntry& from) {
                                          const bool one = uniqueColumn(table, range.column);
                                          const double f = one ? 1.0 : rows / tableRows(from);
                                          if (perProbe < 0.0 || f < perProbe)
                                              perProbe = f;
                                          unique = unique || one;
                                      });
            if (perProbe < 0.0)
                break;  // not reached by an equality with the tables before it: no estimate from here on
            const bool byIndex = entry.cost <= kCostOneBound && entry.cost != kCostKeyedCopy &&
                                 entry.cost != kCostOrderIndex && entry.cost != kCostDummy;
            if (byIndex) {
                const double probe = probeRows(group, entry);
                if (probe != kNoProbeRows)
                    perProbe = probe;
            }
            unique = unique || perProbe <= 1.0;
            perProbe = std::max(1.0, perProbe);
            if (byIndex && !unique && kindOf(entry.table) == kCVRsScan && flow >= 2.0 &&
                flow * perProbe >= kMostOfTable * rows && rows >= kFewestKeyedInnerRows &&
                rows * kept <= static_cast<double>(cvKeyedJoinRowLimit()) &&
                cvKeyedLeafAllowed(group->compiler, scan) &&
                keyableEquality(group, table, ranges)) {
                // Only an index that the tables before it bound: one the constants bound is read once already.
                CVRangeSet own;
                entryRanges(group, entry, /*withPlaced=*/false, &own);
                if (bestIndexCost(table, own) > entry.cost)
                    keyed.push_back(scan);
            }
            flow *= perProbe * kept;
        }
        group->placed[group->placedCount++] = entry.table;
    }
    group->placedCount = group->tableCount;
    for (uint8_t p = 0; p < group->tableCount; ++p)
        group->placed[p] = group->tables[byPosition[p]].table;
    for (CVTableSourceBase* scan : keyed)
        scan->accessFlags |= kCVAccessKeyedInner;
}

void resetPlacement(CVJoinGroup* group) {
    for (uint8_t t = 0; t < group->tableCount; ++t) {
        group->tables[t].position = kNotPlaced;
        group->tables[t].cost = kNoCost;
    }
    for (uint8_t t = 0; t < kMaxGroupTables; ++t)
        group->placed[t] = nullptr;
    group->placedCount = 0;
}

bool keptOrderMuchDearer(CVStatementCompiler* compiler, CVSelectSource* block, CVTableScanSource* const* kept,
                         unsigned keptCount) {
    CVRowSource* root = block->input;
    markReorderable(root);
    if (!isChainOperator(root))
        return false;
    CVJoinGroup group;
    CVJoinLeaves chain;
    startGroup(&group, &chain, compiler, block, root, block);
    if (chain.overflow || chain.joinCount + 1 != chain.leafCount)
        return false;
    cvGroupWalk(&group, cvGroupCollectTables);
    cvGroupWalk(&group, cvGroupCollectConditions);
    if (!group.hasJoin || group.conditionCount == 0 || group.tooManyTables || group.tooManyConditions ||
        group.tableCount != chain.leafCount)
        return false;
    for (uint8_t t = 0; t < group.tableCount; ++t) {
        const uint8_t k = kindOf(group.tables[t].table);
        if ((k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan) || group.tables[t].outerJoinLevel != 0)
            return false;
    }
    // The kept order: the scans marked as the index binding would mark them, then unmarked again.
    std::vector<uint8_t> flags(keptCount);
    for (unsigned i = 0; i < keptCount; ++i) {
        flags[i] = kept[i]->accessFlags;
        kept[i]->accessFlags |= kCVAccessKeepIndexOrder;
    }
    double keptRead = 0.0;
    double keptOut = 0.0;
    bool keptKnown = false;
    try {
        placeTables(&group);
        keptKnown = orderReads(&group, &keptRead, &keptOut);
    } catch (...) {
        for (unsigned i = 0; i < keptCount; ++i)
            kept[i]->accessFlags = flags[i];
        throw;
    }
    for (unsigned i = 0; i < keptCount; ++i)
        kept[i]->accessFlags = flags[i];
    if (!keptKnown)
        return false;
    resetPlacement(&group);
    placeTables(&group);
    double freeRead = 0.0;
    double freeOut = 0.0;
    if (!orderReads(&group, &freeRead, &freeOut))
        return false;
    // The free order's rows are written to a temporary table and read back once grouped.
    return keptRead > kMuchDearer * (freeRead + 2.0 * freeOut);
}

// How many times fewer rows reading through the best index and sorting must cost before a single table's
// index order (read whole) is given up; the sort writes its rows and reads them back (twice the rows it gets).
constexpr double kOrderMuchDearer = 2.0;

// About how many rows a read of the table through the index visits under the ranges: the shares of the
// leading key columns that the ranges bound, as far as equalities reach (a range or a LIKE prefix ends the
// seek); all rows when its first key column is not bounded.
double indexReads(const CVTableDescriptor* table, const CVIndexDescriptor& index, const CVRangeSet& ranges,
                  uint64_t rows) {
    for (uint16_t i = 0; i < index.KeyCount(); ++i) {
        uint16_t at = 0;
        if (!cvRangeFind(&ranges, index.KeyColumn(i), false, &at) &&
            !cvRangeFind(&ranges, index.KeyColumn(i), true, &at))
            break;
        const CVColumnRange& range = ranges.entries[at];
        rows = rowsUnderRange(table, range, rows);
        if (!range.IsEquality())
            break;
    }
    return std::max<double>(1.0, static_cast<double>(rows));
}

bool orderIndexMuchDearer(CVStatementCompiler* compiler, CVSelectSource* block, CVTableScanSource* scan,
                          uint16_t orderIndex, bool windowCounts) {
    CVRowSource* root = block->input;
    markReorderable(root);
    if (!isChainOperator(root))
        return false;  // no condition: both read every row
    CVJoinGroup group;
    CVJoinLeaves chain;
    startGroup(&group, &chain, compiler, block, root, block);
    if (chain.overflow || chain.leafCount != 1 || chain.joinCount != 0)
        return false;
    cvGroupWalk(&group, cvGroupCollectTables);
    cvGroupWalk(&group, cvGroupCollectConditions);
    if (group.tooManyTables || group.tooManyConditions || group.tableCount != 1 || group.tables[0].table != scan ||
        group.conditionCount == 0)
        return false;
    CVTableDescriptor* table = scan->ResolvedTable();
    if (table == nullptr || orderIndex >= table->IndexCount())
        return false;
    CVJoinTableEntry& entry = group.tables[0];
    CVRangeSet ranges;
    entryRanges(&group, entry, /*withPlaced=*/false, &ranges);
    // An order index that its conditions bound reads a part of the table already: the estimates of ranges
    // are too rough to prefer another part and a sort to it.
    const CVIndexDescriptor& ordered = table->indexes[orderIndex];
    uint16_t at = 0;
    if (ordered.KeyCount() == 0 || cvRangeFind(&ranges, ordered.KeyColumn(0), false, &at) ||
        cvRangeFind(&ranges, ordered.KeyColumn(0), true, &at))
        return false;
    const uint64_t rows = std::max<uint64_t>(1, cvRowDirEstimate(table));
    const double out = std::max(1.0, static_cast<double>(joinEstimate(&group, entry)));
    double kept = static_cast<double>(rows);
    // A kept order under TOP n stops once n rows (and those START AT skips) have passed the conditions.
    if (windowCounts && block->rowCount != 0) {
        const double wanted = static_cast<double>(block->rowCount) + static_cast<double>(block->startRow);
        kept = std::min(kept, std::max(1.0, wanted * kept / out));
    }
    double free = static_cast<double>(rows);
    for (const CVIndexDescriptor& index : table->indexes)
        if (index.KeyCount() > 0)
            free = std::min(free, indexReads(table, index, ranges, rows));
    return kept > kOrderMuchDearer * (free + 2.0 * out);
}

// Runs an estimate of the compile thread: an estimate that cannot be made (a bound comparison that fails to
// convert) says false; the error, if it is one, comes again where the access paths are chosen.
template <typename F>
bool estimateOrFalse(CVStatementCompiler* compiler, F estimate) {
    CVStatement* st = compiler->statement;
    const CVError savedError = st->error;
    const uint16_t savedPosition = st->errorPosition;
    const bool postedBefore = cvCurrentSqlCode() < 0;
    try {
        return estimate();
    } catch (const CVCompileAbort&) {
        st->error = savedError;
        st->errorPosition = savedPosition;
        if (!postedBefore && cvCurrentSqlCode() < 0)
            cvErrorFlushPending();
        return false;
    }
}

}  // namespace

bool cvOrderIndexMuchDearer(CVStatementCompiler* compiler, CVSelectSource* block, CVTableScanSource* scan,
                            uint16_t index, bool windowCounts) {
    if (!(compiler->planFlags & kCVPlanReorderJoins) || block == nullptr || block->input == nullptr || scan == nullptr)
        return false;
    return estimateOrFalse(compiler, [&] { return orderIndexMuchDearer(compiler, block, scan, index, windowCounts); });
}

bool cvKeptOrderMuchDearer(CVStatementCompiler* compiler, CVSelectSource* block, CVTableScanSource* const* kept,
                           unsigned keptCount) {
    if (!(compiler->planFlags & kCVPlanReorderJoins) || block == nullptr || block->input == nullptr || keptCount == 0)
        return false;
    // An estimate that cannot be made leaves the kept order.
    return estimateOrFalse(compiler, [&] { return keptOrderMuchDearer(compiler, block, kept, keptCount); });
}
