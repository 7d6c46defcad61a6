// The keyed inner side of a join (see CVKeyedJoin.h): the planner's choice, and the copy a join fills once
// per execution and looks its outer rows up in.
//
// The copy is a sorted vector of 64-bit entries, the 32-bit hash of a row's keys above its row id: a lookup
// is a binary search for the run of one hash, and the rows of that run are read back by their ids. Rows of
// another key that share the hash are rejected by the join's own condition, which the lookup never replaces.
#include "engine/sql/CVKeyedJoin.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprLinks.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"

namespace {

// 2^21 rows: 16 MiB of entries at most, beside the table's own pages.
constexpr uint32_t kDefaultRowLimit = 2097152;
std::atomic<uint32_t> keyedRowLimit{kDefaultRowLimit};

constexpr uint8_t kReadOnlySystemTableFlag = 0x01;  // CVTableDescriptor::flags2

// Run-time state of one keyed join, constructed in the cursor's storage at Open and destroyed at Close.
enum class KeyedMode : uint8_t {
    kEmptyCopy,  // not filled since Open
    kFilled,     // the copy answers
    kRowByRow,   // too many rows (or no memory): the inner input is read for every outer row
};

struct KeyedState {
    std::vector<uint64_t> entries;  // hash << 32 | row id, sorted
    int64_t begin = 0;              // the run of the current outer row's hash: [begin, end)
    int64_t end = 0;
    int64_t at = 0;  // the entry the inner side stands on; begin - 1 or end off the run
    KeyedMode mode = KeyedMode::kEmptyCopy;
    bool innerRows = false;  // the build chain gave a row (NULL keys included)
    // The outer row's computed keys failed: this outer row reads the inner input row by row.
    bool loopThisRow = false;
};

// The live byte follows the object, at a multiple of 8.
constexpr uint32_t kLiveAt = (sizeof(KeyedState) + 7) / 8 * 8;
constexpr uint32_t kStateSize = kLiveAt + 8;

uint8_t* keyedBlock(CVCursor* cursor, const CVKeyedInner* keyed) {
    return cursor->state.data() + keyed->stateOffset;
}
bool keyedLive(CVCursor* cursor, const CVKeyedInner* keyed) {
    return keyedBlock(cursor, keyed)[kLiveAt] != 0;
}
KeyedState* keyedState(CVCursor* cursor, const CVKeyedInner* keyed) {
    return std::launder(reinterpret_cast<KeyedState*>(keyedBlock(cursor, keyed)));
}

CVTableDescriptor* keyedTableOf(const CVTableSourceBase* source) {
    if (source->table != nullptr)
        return source->table;
    CVDatabase* db = cvCurrentDatabase();
    return db != nullptr ? cvLookupTable(db, source->tableNumber) : nullptr;
}



// The 32-bit hash of the current row's keys: 1 with *hash set, 0 when a key is NULL (it matches nothing),
// -1 when an evaluation failed.
int keyedHash(CVStatement* statement, CVExprNode* const* keys, uint16_t count, uint32_t* hash) {
    uint64_t h = 0;
    for (uint16_t i = 0; i < count; ++i) {
        CVExprNode* key = keys[i];
        if (!cvExprTreeVisit(statement, key) || cvErrorPending())
            return -1;
        if (key->flags & kCVNodeNull)
            return 0;
        const uint8_t* value = key->ValueAddress(statement);
        if (value == nullptr) {
            cvSetError(kCVErrInternal);
            return -1;
        }
        // As the value layer orders the key's type (integers of mixed widths alike).
        h = cvHashMix(h, cvStoredValueHash(key->type, value));
    }
    *hash = static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
    return 1;
}

// A computed key's evaluation failed: the error is taken back, and the join reads its inner input row by row
// where it failed, so the nested loop computes the key only where it would and reports what it would. Not an
// interrupt, nor a failure the database has recorded. False when the error stays.
bool takeBackKeyError(CVStatement* statement, uint16_t savedPosition) {
    const CVCurrent& current = cvCurrent();
    if (cvInterruptPosted() || (current.database != nullptr && current.database->failureRecorded))
        return false;
    cvErrorFlushPending();
    if (cvErrorPending())
        return false;
    statement->errorPosition = savedPosition;
    return true;
}

// Compile time ---------------------------------------------------------------------------------------------------

// The operators of the build chain: every column the chain's expressions and the inner keys read lies in one
// of them.
struct Chain {
    CVRowSource* members[2 * CVKeyedInner::kMaxLevels + 1] = {};
    uint16_t count = 0;
    bool Has(const CVRowSource* r) const {
        for (uint16_t i = 0; i < count; ++i)
            if (members[i] == r)
                return true;
        return false;
    }
};

// What an expression reads: the chain's operators, others, or something the copy cannot stand for (a
// sub-query, an aggregate).
struct Reads {
    bool chain = false;
    bool other = false;
    bool unsupported = false;
};

Reads readsOf(CVExprNode* tree, const Chain& chain) {
    Reads reads;
    auto visit = [&](CVExprNode** link) {
        CVExprNode* n = *link;
        switch (n->kind) {
            case kCVNodeColumnRef:
                (chain.Has(static_cast<CVColumnRef*>(n)->source) ? reads.chain : reads.other) = true;
                return false;
            case kCVNodeSubqueryColumn: {
                auto* column = static_cast<CVSubqueryColumn*>(n);
                if (column->scalar)
                    reads.unsupported = true;
                else
                    (chain.Has(column->block) ? reads.chain : reads.other) = true;
                return false;
            }
            case kCVNodeSubqueryPredicate:
            case kCVNodeAggregateRef:
                reads.unsupported = true;
                return false;
            default:
                return true;
        }
    };
    if (tree != nullptr)
        cvForEachLink(&tree, true, visit);
    return reads;
}

// A key whose reading cannot fail (readCannotFail), which the copy computes freely: a column (of a table or
// of a derived table, whose value its block has computed), a constant or a host variable, or integer
// arithmetic over them that no value of its operands overflows. Other arithmetic could fail for a row the
// join's other conditions would have passed over before ever computing it: such keys make the copy fall
// back to the nested loop where they fail (CVKeyedInner::keysMayFail).
// The values of an integer type, as its least and greatest.
struct IntegerRange {
    int64_t least;
    uint64_t greatest;
};

bool integerRange(uint8_t type, IntegerRange* range) {
    switch (type) {
        case kCVTinyint:
            *range = {0, 255};
            return true;
        case kCVSmallint:
            *range = {INT16_MIN, INT16_MAX};
            return true;
        case kCVUnsignedSmallint:
            *range = {0, UINT16_MAX};
            return true;
        case kCVInteger:
            *range = {INT32_MIN, INT32_MAX};
            return true;
        case kCVUnsignedInt:
            *range = {0, UINT32_MAX};
            return true;
        case kCVBigint:
            *range = {INT64_MIN, INT64_MAX};
            return true;
        case kCVUnsignedBigint:
            *range = {0, UINT64_MAX};
            return true;
        default:
            return false;
    }
}

// A conversion between integer types that holds every value of the source type (the typing's widening of
// the narrower side of a comparison).
bool widens(uint8_t from, uint8_t to) {
    IntegerRange source;
    IntegerRange target;
    return integerRange(from, &source) && integerRange(to, &target) && target.least <= source.least &&
           target.greatest >= source.greatest;
}

// The least and greatest values an integer expression can take, from its operands' types and constants; false
// when it is not such an expression or some value of its operands would fail it (an overflow of the result's
// type, a narrowing conversion, a division). Wide enough for the product of two 64-bit values.
__extension__ using WideInteger = __int128;

bool fitsType(uint8_t type, WideInteger least, WideInteger greatest) {
    IntegerRange range;
    return integerRange(type, &range) && least >= range.least && greatest <= static_cast<WideInteger>(range.greatest);
}

bool integerBounds(CVExprNode* node, WideInteger* least, WideInteger* greatest, int depth = 0) {
    CVExprNode* n = node->Underlying();
    IntegerRange range;
    if (depth > 16 || !integerRange(n->type, &range))
        return false;
    switch (n->kind) {
        case kCVNodeColumnRef:
        case kCVNodeHostVariable:
            *least = range.least;
            *greatest = range.greatest;
            return true;
        case kCVNodeSubqueryColumn:
            if (static_cast<CVSubqueryColumn*>(n)->scalar)
                return false;
            *least = range.least;
            *greatest = range.greatest;
            return true;
        case kCVNodeConstant: {
            auto* constant = static_cast<CVConstant*>(n);
            if (constant->value == nullptr || (n->flags & kCVNodeNull))
                return false;
            const uint64_t bits = cvIntegerValueBits(constant->value, n->type);
            const WideInteger v = n->type == kCVUnsignedBigint ? static_cast<WideInteger>(bits)
                                                               : static_cast<WideInteger>(static_cast<int64_t>(bits));
            *least = *greatest = v;
            return true;
        }
        case kCVNodeUnary: {
            auto* op = static_cast<CVOperator*>(n);
            WideInteger lo = 0;
            WideInteger hi = 0;
            if (op->first == nullptr || !integerBounds(op->first, &lo, &hi, depth + 1))
                return false;
            if (op->op == kCVOpNegate) {
                const WideInteger negatedLo = -hi;
                hi = -lo;
                lo = negatedLo;
            } else if (op->op != kCVOpCast) {
                return false;
            }
            *least = lo;
            *greatest = hi;
            return fitsType(n->type, lo, hi);
        }
        case kCVNodeOperator: {
            auto* op = static_cast<CVOperator*>(n);
            if (op->op != kCVOpAdd && op->op != kCVOpSubtract && op->op != kCVOpMultiply)
                return false;
            WideInteger aLo = 0, aHi = 0, bLo = 0, bHi = 0;
            if (op->first == nullptr || op->second == nullptr || !integerBounds(op->first, &aLo, &aHi, depth + 1) ||
                !integerBounds(op->second, &bLo, &bHi, depth + 1))
                return false;
            WideInteger lo = 0;
            WideInteger hi = 0;
            if (op->op == kCVOpAdd) {
                lo = aLo + bLo;
                hi = aHi + bHi;
            } else if (op->op == kCVOpSubtract) {
                lo = aLo - bHi;
                hi = aHi - bLo;
            } else {
                // Operands within 64 bits: every product fits 128.
                const WideInteger corners[] = {aLo * bLo, aLo * bHi, aHi * bLo, aHi * bHi};
                lo = hi = corners[0];
                for (const WideInteger c : corners) {
                    lo = c < lo ? c : lo;
                    hi = c > hi ? c : hi;
                }
            }
            *least = lo;
            *greatest = hi;
            return fitsType(n->type, lo, hi);
        }
        default:
            return false;
    }
}

bool readCannotFail(CVExprNode* key) {
    // Integer arithmetic whose every result its type holds (x.a + 0, a widened sum) is computed without a
    // failure, as a column is read.
    WideInteger least = 0;
    WideInteger greatest = 0;
    if (integerBounds(key, &least, &greatest))
        return true;
    CVExprNode* n = key->Underlying();
    while (n->kind == kCVNodeUnary && n->op == kCVOpCast) {
        CVExprNode* from = static_cast<CVOperator*>(n)->first;
        if (from == nullptr || !widens(from->type, n->type))
            return false;
        n = from->Underlying();
    }
    switch (n->kind) {
        case kCVNodeColumnRef:
        case kCVNodeConstant:
        case kCVNodeHostVariable:
            return true;
        case kCVNodeSubqueryColumn:
            return !static_cast<CVSubqueryColumn*>(n)->scalar;
        default:
            return false;
    }
}

// A key computed by operators (arithmetic, concatenation, casts) over columns, constants and host variables.
// Its evaluation may fail for a row (an overflow, a division by zero, a conversion): the join then takes the
// error back and falls back to the nested loop there (takeBackKeyError). Function calls, CASE and sub-queries
// stay with the nested loop.
bool computedKey(CVExprNode* node, int depth = 0) {
    CVExprNode* n = node->Underlying();
    if (depth > 16)
        return false;
    switch (n->kind) {
        case kCVNodeColumnRef:
        case kCVNodeConstant:
        case kCVNodeHostVariable:
            return true;
        case kCVNodeSubqueryColumn:
            return !static_cast<CVSubqueryColumn*>(n)->scalar;
        case kCVNodeUnary: {
            auto* op = static_cast<CVOperator*>(n);
            const bool allowed = op->op == kCVOpNegate || op->op == kCVOpCast || op->op == kCVOpBitNot;
            return allowed && op->first != nullptr && computedKey(op->first, depth + 1);
        }
        case kCVNodeOperator: {
            auto* op = static_cast<CVOperator*>(n);
            switch (op->op) {
                case kCVOpMultiply:
                case kCVOpDivide:
                case kCVOpModulo:
                case kCVOpAdd:
                case kCVOpSubtract:
                case kCVOpConcat:
                case kCVOpBitAnd:
                case kCVOpBitOr:
                case kCVOpBitXor:
                    return op->first != nullptr && op->second != nullptr && computedKey(op->first, depth + 1) &&
                           computedKey(op->second, depth + 1);
                default:
                    return false;
            }
        }
        default:
            return false;
    }
}

bool readsOnlyChain(CVExprNode* tree, const Chain& chain) {
    const Reads r = readsOf(tree, chain);
    return !r.other && !r.unsupported;
}

template <typename F>
void forEachConjunct(CVExprNode* list, F f) {
    if (list == nullptr)
        return;
    if ((list->kind == kCVNodeOperator && list->op == kCVOpAnd) ||
        (list->kind == kCVNodeListItem && list->op == kCVOpSequence)) {
        auto* op = static_cast<CVOperator*>(list);
        forEachConjunct(op->first, f);
        forEachConjunct(op->second, f);
        return;
    }
    if (list->kind == kCVNodeListItem) {
        forEachConjunct(static_cast<CVOperator*>(list)->first, f);
        return;
    }
    f(list);
}

class KeyedChooser {
  public:
    explicit KeyedChooser(CVStatementCompiler* compiler) : compiler_(compiler), st_(compiler->statement) {}

    void Walk(CVRowSource* r, const CVSelectSource* block) {
        if (r == nullptr)
            return;
        block_ = block;
        const uint8_t k = cvRowSourceKind(r->kind);
        if ((k == kCVRsSelect || k == kCVRsSubquery) && r != block)
            return;  // another block: its own pass
        if (k == kCVRsJoin || k == kCVRsOuterJoin) {
            auto* join = static_cast<CVJoinSource*>(r);
            Walk(join->left, block);
            Walk(join->right, block);
            Consider(join);
            return;
        }
        if (CVRowSource** input = cvSingleInputLink(r))
            Walk(*input, block);
    }

  private:
    bool StatementAllows() const { return cvKeyedStatementAllows(compiler_); }

    // The leaf may stand for the inner rows: a base table's rows read by row id, in no order anything above
    // relies on, and not the table the statement writes.
    bool LeafAllowed(CVTableSourceBase* leaf) const { return cvKeyedLeafAllowed(compiler_, leaf); }

    // A temporary table may stand for the inner rows when it is computed once for the whole join: in a query
    // (a statement that writes could change what it was computed from), under a derived-table block, and
    // reading nothing outside the inner side, neither the other tables of the block nor those of an
    // enclosing query. Its rows then live as long as the join keeps them (its Reset gives the copy up).
    bool TempLeafAllowed(CVRowSource* build, CVSelectSource* top, const CVSelectSource* block) const {
        if (st_->kind != kCVStmtQuery || top == nullptr || block == nullptr)
            return false;
        if (cvCountOuterReferences(st_, top, nullptr) != 0)
            return false;
        std::vector<CVRowSource*> inside;
        std::vector<CVRowSource*> all;
        try {
            collect(build, &inside);
            collect(const_cast<CVSelectSource*>(block), &all);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (CVRowSource* other : all) {
            if (std::find(inside.begin(), inside.end(), other) != inside.end())
                continue;
            for (CVRowSource* op : inside)
                if (op->CollectOuterReferences(other, nullptr) != 0)
                    return false;
        }
        return true;
    }

    // Every row source of a plan, nested blocks included (the walk is finished before anything reads them).
    static void collect(CVRowSource* root, std::vector<CVRowSource*>* out) {
        CVPlanWalk walk;
        cvPlanWalkStart(&walk, root);
        while (CVRowSource* op = cvPlanWalkNext(&walk))
            out->push_back(op);
    }

    // The outer input gives at most one row: the copy would cost a read of the inner input more than the
    // nested loop, which reads it once too.
    static bool SingleOuterRow(CVRowSource* r) {
        while (r != nullptr) {
            const uint8_t k = cvRowSourceKind(r->kind);
            if (k == kCVRsDummy)
                return true;
            if (k == kCVRsIndexScan)
                return (static_cast<CVTableSourceBase*>(r)->accessFlags & kCVAccessSingleRow) != 0;
            if (k != kCVRsFilter)
                return false;
            r = static_cast<CVFilterSource*>(r)->input;
        }
        return false;
    }

    void Consider(CVJoinSource* join) {
        if (join->keyed != nullptr || !StatementAllows() || SingleOuterRow(join->left))
            return;
        CVKeyedInner plan;
        // The filters that read the outer row are tested per lookup; the chain below them is read once.
        CVRowSource* r = join->right;
        while (r != nullptr && cvRowSourceKind(r->kind) == kCVRsFilter) {
            if (plan.probeFilterCount == CVKeyedInner::kMaxLevels)
                return;
            plan.probeFilters[plan.probeFilterCount++] = static_cast<CVFilterSource*>(r);
            r = static_cast<CVFilterSource*>(r)->input;
        }
        if (r == nullptr)
            return;
        plan.build = r;
        Chain chain;
        CVSelectSource* blocksTopDown[CVKeyedInner::kMaxLevels] = {};
        uint16_t blocks = 0;
        bool needsTempLeaf = false;
        for (;;) {
            if (chain.count == sizeof chain.members / sizeof chain.members[0])
                return;
            chain.members[chain.count++] = r;
            const uint8_t k = cvRowSourceKind(r->kind);
            if (k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan || k == kCVRsTemp) {
                plan.leaf = static_cast<CVTableSourceBase*>(r);
                break;
            }
            if (k == kCVRsSubquery) {
                auto* b = static_cast<CVSelectSource*>(r);
                if (blocks == CVKeyedInner::kMaxLevels || b->input == nullptr || b->distinctCall != nullptr)
                    return;
                // A grouped, DISTINCT or UNION block (or one with HAVING) has no base row per output row: only
                // the temporary table that computes it can stand for its rows.
                if ((b->selectFlags & (kCVSelectGrouped | kCVSelectDistinct | kCVSelectUnion)) || b->having != nullptr)
                    needsTempLeaf = true;
                blocksTopDown[blocks++] = b;
                r = b->input;
            } else if (k == kCVRsFilter) {
                r = static_cast<CVFilterSource*>(r)->input;
            } else if (k == kCVRsRowLimit) {
                r = static_cast<CVRowLimitSource*>(r)->input;
            } else {
                return;
            }
            if (r == nullptr)
                return;
        }
        const bool tempLeaf = cvRowSourceKind(plan.leaf->kind) == kCVRsTemp;
        if (needsTempLeaf && !tempLeaf)
            return;
        if (tempLeaf ? !TempLeafAllowed(plan.build, blocks > 0 ? blocksTopDown[0] : nullptr, block_)
                     : !LeafAllowed(plan.leaf))
            return;
        // Whether keyed or not, the join reads the temporary table's rows again for each outer row.
        if (tempLeaf) {
            join->keptInner = static_cast<CVTempTableSource*>(plan.leaf);
            join->keptInner->tempFlags |= kCVTempRowIdsRead;
        }
        // The chain must read nothing but itself: its rows are then the same for every outer row. (What a
        // temporary table computes was checked whole above: it reads nothing outside the chain either.)
        for (uint16_t i = 0; i < chain.count && !tempLeaf; ++i) {
            CVRowSource* m = chain.members[i];
            const uint8_t k = cvRowSourceKind(m->kind);
            if (k == kCVRsFilter && !readsOnlyChain(static_cast<CVFilterSource*>(m)->condition, chain))
                return;
            if (k == kCVRsIndexScan || k == kCVRsLikeScan) {
                auto* s = static_cast<CVIndexScanSource*>(m);
                if (!readsOnlyChain(s->lowerBound, chain) || !readsOnlyChain(s->upperBound, chain))
                    return;
                if (k == kCVRsLikeScan && !readsOnlyChain(static_cast<CVLikeScanSource*>(s)->pattern, chain))
                    return;
            }
            if (k == kCVRsSubquery) {
                auto* b = static_cast<CVSelectSource*>(m);
                for (CVListItem* item = b->outputs; item != nullptr; item = item->Next())
                    if (!readsOnlyChain(item->first, chain))
                        return;
            }
        }
        // The lowest of the filters above the chain that read nothing outside it belong to it: the copy keeps only
        // the rows they pass, where testing them at each lookup would put back every row of a key.
        while (plan.probeFilterCount > 0 && chain.count < sizeof chain.members / sizeof chain.members[0]) {
            CVFilterSource* lowest = plan.probeFilters[plan.probeFilterCount - 1];
            if (!readsOnlyChain(lowest->condition, chain))
                break;
            chain.members[chain.count++] = lowest;
            plan.build = lowest;
            plan.probeFilters[--plan.probeFilterCount] = nullptr;
        }
        for (uint16_t i = blocks; i > 0; --i)
            plan.blocks[plan.blockCount++] = blocksTopDown[i - 1];
        // The keys: equalities of the probe filters and of the join's own condition between an expression of
        // the chain's rows and one of the outer row, both of integer types or both of one other hashable type.
        auto takeKey = [&](CVExprNode* conjunct) {
            if (plan.keyCount == CVKeyedInner::kMaxKeys || conjunct->kind != kCVNodeOperator ||
                conjunct->op != kCVOpEqual)
                return;
            auto* eq = static_cast<CVOperator*>(conjunct);
            if (eq->first == nullptr || eq->second == nullptr || !cvKeyedKeyTypes(eq->first->type, eq->second->type) ||
                !computedKey(eq->first) || !computedKey(eq->second))
                return;
            const Reads a = readsOf(eq->first, chain);
            const Reads b = readsOf(eq->second, chain);
            if (a.unsupported || b.unsupported)
                return;
            const bool mayFail = !readCannotFail(eq->first) || !readCannotFail(eq->second);
            if ((a.chain && !a.other && !b.chain && b.other) || (b.chain && !b.other && !a.chain && a.other))
                plan.keysMayFail = plan.keysMayFail || mayFail;
            if (a.chain && !a.other && !b.chain && b.other) {
                plan.innerKeys[plan.keyCount] = eq->first;
                plan.outerKeys[plan.keyCount++] = eq->second;
            } else if (b.chain && !b.other && !a.chain && a.other) {
                plan.innerKeys[plan.keyCount] = eq->second;
                plan.outerKeys[plan.keyCount++] = eq->first;
            }
        };
        for (uint16_t i = 0; i < plan.probeFilterCount; ++i)
            forEachConjunct(plan.probeFilters[i]->condition, takeKey);
        if (!join->noPredicate)
            forEachConjunct(join->condition, takeKey);
        if (plan.keyCount == 0)
            return;
        join->keyed = cvStatementNew<CVKeyedInner>(st_, plan);
    }

    CVStatementCompiler* compiler_;
    CVStatement* st_;
    const CVSelectSource* block_ = nullptr;  // the block whose joins are chosen
};

// Run time ------------------------------------------------------------------------------------------------------

// Fills the copy from one pass over the build chain. A copy that would pass the limit, or that memory cannot
// hold, is given up: the join then reads its inner input row by row. False with the error posted.
bool fillCopy(CVKeyedInner* keyed, KeyedState* state, CVCursor* cursor) {
    CVStatement* statement = cvStatementOf(cursor);
    state->entries.clear();
    state->mode = KeyedMode::kRowByRow;
    state->innerRows = false;
    const uint16_t savedPosition = statement->errorPosition;
    int r = keyed->build->Reset(cursor, 1);
    if (r != kCVBeforeFirst)
        return r != kCVFetchError && !cvErrorPending();
    const uint32_t limit = cvKeyedJoinRowLimit();
    bool tooMany = false;
    for (;;) {
        r = keyed->build->Fetch(cursor, 1);
        if (r == kCVFetchError || cvErrorPending()) {
            state->entries.clear();
            return false;
        }
        if (r != kCVOnRow)
            break;
        if (cvInterruptPosted()) {
            state->entries.clear();
            return false;
        }
        CVTableScan* scan = cvLeafScan(cursor, keyed->leaf);
        const uint32_t rowId = scan != nullptr ? scan->CurrentRow() : 0;
        if (rowId == 0) {
            tooMany = true;  // no row id to read the row back by: the copy cannot stand for it
            break;
        }
        state->innerRows = true;
        uint32_t hash = 0;
        const int h = keyedHash(statement, keyed->innerKeys, keyed->keyCount, &hash);
        if (h < 0) {
            std::vector<uint64_t>().swap(state->entries);
            // A computed key that fails for one inner row: the nested loop decides whether it is ever computed.
            return keyed->keysMayFail && takeBackKeyError(statement, savedPosition);
        }
        if (h == 0)
            continue;  // a NULL key equals nothing
        if (state->entries.size() >= limit) {
            tooMany = true;
            break;
        }
        try {
            state->entries.push_back(uint64_t{hash} << 32 | rowId);
        } catch (const std::bad_alloc&) {
            tooMany = true;
            break;
        }
    }
    if (tooMany) {
        std::vector<uint64_t>().swap(state->entries);
        return true;
    }
    std::sort(state->entries.begin(), state->entries.end());
    state->mode = KeyedMode::kFilled;
    return true;
}

// Puts the row back into the inner side: the leaf's row buffer and position, then the derived tables'
// outputs over it. 1 when the row is there, 0 when it is no longer visible, -1 on error.
int putBack(CVKeyedInner* keyed, CVCursor* cursor, uint32_t rowId) {
    CVStatement* statement = cvStatementOf(cursor);
    CVTableScan* scan = cvLeafScan(cursor, keyed->leaf);
    CVRowBuffer* row = cvLiveLeafRow(statement, keyed->leaf);
    if (scan == nullptr || row == nullptr || scan->Table() == nullptr) {
        cvSetError(kCVErrInternal);
        return -1;
    }
    CVTableDescriptor* table = scan->Table();
    if (!cvRowFetch(row, rowId, keyed->leaf->StorageReadCount(cursor, table)))
        return cvErrorPending() ? -1 : 0;
    if (!table->rows->Visible(row->RowFlags(), static_cast<uint8_t>(row->OwnerState())))
        return 0;
    scan->StandOn(rowId);
    cvStoreState(cvLeafStateByte(cursor, keyed->leaf), kCVOnRow);
    if (cvRowSourceKind(keyed->leaf->kind) == kCVRsTemp &&
        !cvTempRestoreRow(static_cast<CVTempTableSource*>(keyed->leaf), cursor))
        return -1;
    for (uint16_t i = 0; i < keyed->blockCount; ++i) {
        keyed->blocks[i]->nullRow = false;
        if (!keyed->blocks[i]->EvaluateOutputs(statement))
            return -1;
    }
    return 1;
}

}  // namespace

bool cvKeyedStatementAllows(const CVStatementCompiler* compiler) {
    switch (compiler->statement->kind) {
        case kCVStmtQuery:
            // A cursor that writes through its rows stands on them: it reads them as they are.
            return !(compiler->planFlags & kCVPlanForUpdate);
        case kCVStmtInsertSelect:
        case kCVStmtUpdate:
        case kCVStmtDelete:
            return true;
        default:
            return false;
    }
}

bool cvKeyedLeafAllowed(const CVStatementCompiler* compiler, const CVTableSourceBase* leaf) {
    const CVStatement* st = compiler->statement;
    CVTableDescriptor* table = keyedTableOf(leaf);
    if (table == nullptr || table->handle >= kCVTempHandleBase || (table->flags2 & kReadOnlySystemTableFlag))
        return false;
    if (leaf->accessFlags & (kCVAccessKeepIndexOrder | kCVAccessDistinctKeys))
        return false;
    if (st->kind != kCVStmtQuery) {
        CVTableScanSource* target = st->targetScan;
        if (target == nullptr)
            return false;
        CVTableDescriptor* written = keyedTableOf(target);
        if (written == nullptr || written == table)
            return false;
    }
    return true;
}

bool cvKeyedKeyTypes(uint8_t first, uint8_t second) {
    if (cvIntegerValueType(first) || cvIntegerValueType(second))
        return cvIntegerValueType(first) && cvIntegerValueType(second);
    return (first & kCVTypeMask) == (second & kCVTypeMask) && cvStoredValueHashable(first);
}


void cvChooseKeyedJoins(CVStatementCompiler* compiler, CVSelectSource* block) {
    KeyedChooser(compiler).Walk(block->input, block);
}

void cvKeyedLayout(CVJoinSource* join, CVStatement* statement) {
    join->keyed->stateOffset =
        cvAllocResultBytes(statement, kStateSize, alignof(KeyedState) < 8 ? 8 : alignof(KeyedState));
}

void cvKeyedOpen(CVJoinSource* join, CVCursor* cursor) {
    CVKeyedInner* keyed = join->keyed;
    if (!keyedLive(cursor, keyed)) {
        ::new (keyedBlock(cursor, keyed)) KeyedState();
        keyedBlock(cursor, keyed)[kLiveAt] = 1;
        return;
    }
    // Opened again: the rows may have changed since the copy was filled.
    KeyedState* state = keyedState(cursor, keyed);
    std::vector<uint64_t>().swap(state->entries);
    state->mode = KeyedMode::kEmptyCopy;
}

void cvKeyedResetJoin(CVJoinSource* join, CVCursor* cursor) {
    CVKeyedInner* keyed = join->keyed;
    if (!keyedLive(cursor, keyed) || cvRowSourceKind(keyed->leaf->kind) != kCVRsTemp)
        return;
    // The join's Reset resets its inner side, which empties the temporary table the copy points into.
    KeyedState* state = keyedState(cursor, keyed);
    std::vector<uint64_t>().swap(state->entries);
    state->mode = KeyedMode::kEmptyCopy;
}

void cvKeyedClose(CVJoinSource* join, CVCursor* cursor) {
    CVKeyedInner* keyed = join->keyed;
    if (!keyedLive(cursor, keyed))
        return;
    keyedState(cursor, keyed)->~KeyedState();
    keyedBlock(cursor, keyed)[kLiveAt] = 0;
}

int cvKeyedReset(CVJoinSource* join, CVCursor* cursor, int direction) {
    CVKeyedInner* keyed = join->keyed;
    if (!keyedLive(cursor, keyed)) {
        cvSetError(kCVErrInternal);
        return kCVFetchError;
    }
    KeyedState* state = keyedState(cursor, keyed);
    if (state->mode == KeyedMode::kEmptyCopy && !fillCopy(keyed, state, cursor))
        return kCVFetchError;
    state->loopThisRow = false;
    if (state->mode == KeyedMode::kRowByRow)
        return join->right->Reset(cursor, direction);
    state->begin = state->end = 0;
    // No inner row: the outer keys are not computed (the nested loop would not compute them either). Keys
    // that may fail are computed whenever there are inner rows, NULL keys or not: a failure is then the
    // nested loop's to report.
    if (!state->entries.empty() || (keyed->keysMayFail && state->innerRows)) {
        CVStatement* statement = cvStatementOf(cursor);
        const uint16_t savedPosition = statement->errorPosition;
        uint32_t hash = 0;
        const int h = keyedHash(statement, keyed->outerKeys, keyed->keyCount, &hash);
        if (h < 0) {
            if (!keyed->keysMayFail || !takeBackKeyError(statement, savedPosition))
                return kCVFetchError;
            state->loopThisRow = true;
            return join->right->Reset(cursor, direction);
        }
        if (h > 0) {
            const uint64_t low = uint64_t{hash} << 32;
            const auto first = std::lower_bound(state->entries.begin(), state->entries.end(), low);
            const auto last = std::upper_bound(first, state->entries.end(), low | 0xFFFFFFFFull);
            state->begin = first - state->entries.begin();
            state->end = last - state->entries.begin();
        }
    }
    state->at = direction < 0 ? state->end : state->begin - 1;
    cvStoreState(cvLeafStateByte(cursor, keyed->leaf), cvStartState(direction));
    return cvStartState(direction);
}

int cvKeyedFetch(CVJoinSource* join, CVCursor* cursor, int direction) {
    CVKeyedInner* keyed = join->keyed;
    KeyedState* state = keyedState(cursor, keyed);
    if (state->mode == KeyedMode::kRowByRow || state->loopThisRow)
        return join->right->Fetch(cursor, direction);
    CVStatement* statement = cvStatementOf(cursor);
    const int step = direction < 0 ? -1 : 1;
    for (;;) {
        state->at += step;
        if (state->at < state->begin || state->at >= state->end) {
            state->at = step < 0 ? state->begin - 1 : state->end;
            cvStoreState(cvLeafStateByte(cursor, keyed->leaf), cvEndState(direction));
            return cvEndState(direction);
        }
        const auto rowId = static_cast<uint32_t>(state->entries[static_cast<size_t>(state->at)]);
        const int put = putBack(keyed, cursor, rowId);
        if (put < 0)
            return kCVFetchError;
        if (put == 0)
            continue;
        bool passes = true;
        for (uint16_t i = keyed->probeFilterCount; passes && i > 0; --i) {
            const int p = cvEvalPredicate(statement, keyed->probeFilters[i - 1]->condition);
            if (cvErrorPending())
                return kCVFetchError;
            passes = p == 1;
        }
        if (passes)
            return kCVOnRow;
        if (cvInterruptPosted())
            return kCVFetchError;
    }
}

uint32_t cvSetKeyedJoinRowLimit(uint32_t rows) {
    return keyedRowLimit.exchange(rows);
}

uint32_t cvKeyedJoinRowLimit() {
    return keyedRowLimit.load();
}
