// The statement compiler's pass over the plan: per statement kind, the plan's row sources are compiled
// bottom-up (tables looked up, select lists, conditions and ordering resolved and typed), then the target
// table and column list of a data-changing statement, then the parameter markers.
#include "engine/sql/CVCompileStatement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVOperatorTyping.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/CVTypePromotion.h"
#include "engine/sql/CVUpdatableQuery.h"

namespace {

bool isBlock(const CVRowSource* r) {
    auto k = cvRowSourceKind(r->kind);
    return k == kCVRsSelect || k == kCVRsSubquery;
}

[[noreturn]] void failAt(CVStatementCompiler* compiler, int32_t code, const CVExprNode* node) {
    cvCompileFailAt(compiler->statement, code, node);
}

void resolveNamesHook(CVCompiler* compiler, CVExprNode** link) {
    cvResolveColumnName(static_cast<CVStatementCompiler*>(compiler), link);
}

// The query block whose FROM scope holds source: the current block or one of the blocks it is nested in.
CVSelectSource* blockOfSourceHook(CVCompiler* compiler, CVRowSource* source) {
    for (CVSelectSource* b = compiler->block; b != nullptr; b = b->previousBlock)
        if (cvScopeContains(b->input, source))
            return b;
    return nullptr;
}

// Resolves and types the tree in link with the given scope and outer-lookup rule; restores both.
void resolveIn(CVStatementCompiler* compiler, CVExprNode** link, CVRowSource* scope, bool outer) {
    CVRowSource* savedScope = compiler->scope;
    bool savedOuter = compiler->outerLookup;
    compiler->scope = scope;
    compiler->outerLookup = outer;
    cvResolveTree(compiler, link);
    compiler->scope = savedScope;
    compiler->outerLookup = savedOuter;
}

void requireBoolean(CVStatementCompiler* compiler, CVExprNode* condition) {
    if (condition != nullptr && !cvIsBoolean(condition))
        failAt(compiler, kCVErrWrongKind, condition);
}

bool isOperator(const CVExprNode* node, uint8_t op) {
    return node != nullptr && node->kind == kCVNodeOperator && static_cast<const CVOperator*>(node)->op == op;
}

bool isJunction(const CVExprNode* node) {
    return isOperator(node, kCVOpAnd) || isOperator(node, kCVOpOr);
}

// The operands of a chain of one logical operator (AND or OR), left to right. The chain may be as long as
// the statement's links: the nodes still to see wait in a list, not in the thread's stack.
void operandsOf(CVExprNode* node, uint8_t op, std::vector<CVExprNode*>* out) {
    std::vector<CVExprNode*> pending{node};
    while (!pending.empty()) {
        CVExprNode* n = pending.back();
        pending.pop_back();
        if (isOperator(n, op)) {
            pending.push_back(static_cast<CVOperator*>(n)->second);
            pending.push_back(static_cast<CVOperator*>(n)->first);
        } else if (n != nullptr) {
            out->push_back(n);
        }
    }
}

// A comparison of two columns or a column and a constant, as typed: what may be copied as it stands.
bool isPlainComparison(const CVExprNode* node) {
    if (node->kind != kCVNodeOperator || !cvIsBoolean(node))
        return false;
    const auto* c = static_cast<const CVOperator*>(node);
    const auto plain = [](const CVExprNode* n) {
        return n != nullptr && (n->kind == kCVNodeColumnRef || n->kind == kCVNodeConstant);
    };
    return c->op >= kCVOpGreater && c->op <= kCVOpNotEqual && plain(c->first) && plain(c->second) &&
           (c->first->kind == kCVNodeColumnRef || c->second->kind == kCVNodeColumnRef);
}

// Whether a condition compares columns of one table with constants only (comparisons, LIKE, IN lists as the
// typing writes them, and their AND and OR), which cannot fail whatever row it meets; *source that table.
bool comparesOneTable(CVExprNode* node, CVRowSource** source) {
    if (isJunction(node)) {
        // Every term of the AND and OR chain, left to right, without a call per link.
        std::vector<CVExprNode*> pending{node};
        while (!pending.empty()) {
            CVExprNode* n = pending.back();
            pending.pop_back();
            if (isJunction(n)) {
                pending.push_back(static_cast<CVOperator*>(n)->second);
                pending.push_back(static_cast<CVOperator*>(n)->first);
            } else if (!comparesOneTable(n, source)) {
                return false;
            }
        }
        return true;
    }
    if (node == nullptr)
        return false;
    if (node->kind == kCVNodeColumnRef) {
        CVRowSource* s = static_cast<CVColumnRef*>(node)->source;
        if (*source != nullptr && *source != s)
            return false;
        *source = s;
        return true;
    }
    if (node->kind == kCVNodeConstant)
        return true;
    if (node->kind != kCVNodeOperator)
        return false;
    auto* op = static_cast<CVOperator*>(node);
    if (op->op < kCVOpGreater || op->op > kCVOpLike)
        return false;
    const auto leaf = [](const CVExprNode* n) {
        return n != nullptr && (n->kind == kCVNodeColumnRef || n->kind == kCVNodeConstant);
    };
    return leaf(op->first) && leaf(op->second) && comparesOneTable(op->first, source) &&
           comparesOneTable(op->second, source);
}

CVExprNode* logical(CVStatement* st, uint8_t op, CVExprNode* first, CVExprNode* second) {
    constexpr uint8_t kRunAnd = 7;  // the evaluator's AND and OR, as the typing gives them
    constexpr uint8_t kRunOr = 8;
    if (first == nullptr)
        return second;
    auto* node = cvNewNode<CVOperator>(st, op, first, second, first->position);
    node->type = kCVTypeTruth;
    node->length = 1;
    node->runOpcode = op == kCVOpAnd ? kRunAnd : kRunOr;
    return node;
}

// For an OR whose every branch holds comparisons of one table's columns with constants: the OR of those
// comparisons, branch by branch, as a condition of that table alone (added by withCommonComparisons; a row
// of the table that fails it fails the OR with any row of the others), one for each such table; none for a
// table whose comparisons are the whole OR (it then moves down to its table as it stands).
void tableConditionsOf(CVStatement* st, const std::vector<CVExprNode*>& branches, std::vector<CVExprNode*>* out) {
    std::vector<CVRowSource*> candidates;
    {
        std::vector<CVExprNode*> terms;
        operandsOf(branches[0], kCVOpAnd, &terms);
        for (CVExprNode* term : terms) {
            CVRowSource* source = nullptr;
            if (comparesOneTable(term, &source) && source != nullptr &&
                std::find(candidates.begin(), candidates.end(), source) == candidates.end())
                candidates.push_back(source);
        }
    }
    for (CVRowSource* table : candidates) {
        CVExprNode* derived = nullptr;
        bool everyBranch = true;
        bool whole = true;
        for (size_t b = 0; b < branches.size() && everyBranch; ++b) {
            std::vector<CVExprNode*> terms;
            operandsOf(branches[b], kCVOpAnd, &terms);
            CVExprNode* part = nullptr;
            for (CVExprNode* term : terms) {
                CVRowSource* source = table;
                if (comparesOneTable(term, &source) && source == table)
                    part = logical(st, kCVOpAnd, part, cvCloneNode(st, term));
                else
                    whole = false;
            }
            everyBranch = part != nullptr;
            derived = everyBranch ? logical(st, kCVOpOr, derived, part) : nullptr;
        }
        if (everyBranch && !whole)
            out->push_back(derived);
    }
}

// A WHERE condition with the comparisons that every branch of one of its ORs requires added as conditions of
// their own: in (p.id = l.part AND ...) OR (p.id = l.part AND ...) the join condition then joins the tables
// (and a comparison with a constant bounds its table) instead of being tested on every pair of rows; and with
// the part of such an OR that one table's columns decide (tableConditionsOf), tested on that table's rows
// before the join. A row passes the OR only where each added condition is TRUE, so the WHERE keeps the same
// rows.
CVExprNode* withCommonComparisons(CVStatement* st, CVExprNode* condition) {
    std::vector<CVExprNode*> top;
    operandsOf(condition, kCVOpAnd, &top);
    std::vector<CVExprNode*> added;
    std::vector<CVExprNode*> tableConditions;
    for (CVExprNode* conjunct : top) {
        std::vector<CVExprNode*> branches;
        operandsOf(conjunct, kCVOpOr, &branches);
        if (branches.size() < 2)
            continue;
        tableConditionsOf(st, branches, &tableConditions);
        std::vector<CVExprNode*> first;
        operandsOf(branches[0], kCVOpAnd, &first);
        for (CVExprNode* candidate : first) {
            if (!isPlainComparison(candidate))
                continue;
            bool everywhere = true;
            for (size_t b = 1; b < branches.size() && everywhere; ++b) {
                std::vector<CVExprNode*> terms;
                operandsOf(branches[b], kCVOpAnd, &terms);
                everywhere = false;
                for (CVExprNode* term : terms)
                    everywhere = everywhere || cvExprSameAs(st, term, candidate);
            }
            // (Only plain comparisons are compared: the walk of cvExprSameAs must not enter a tree that holds
            // the other one.)
            bool known = false;
            for (CVExprNode* other : top)
                known = known || (isPlainComparison(other) && cvExprSameAs(st, other, candidate));
            for (CVExprNode* other : added)
                known = known || cvExprSameAs(st, other, candidate);
            if (everywhere && !known)
                added.push_back(candidate);
        }
    }
    for (CVExprNode* common : added)
        condition = logical(st, kCVOpAnd, condition, cvCloneNode(st, common));
    for (CVExprNode* derived : tableConditions)
        condition = logical(st, kCVOpAnd, condition, derived);
    return condition;
}

// An equality of two columns of one integer type and width (no conversion, no collation: equal values are
// the same number, so such equalities chain).
bool isIntegerColumnEquality(const CVExprNode* node) {
    if (node->kind != kCVNodeOperator || static_cast<const CVOperator*>(node)->op != kCVOpEqual)
        return false;
    const auto* c = static_cast<const CVOperator*>(node);
    const auto integerColumn = [](const CVExprNode* n) {
        return n != nullptr && n->kind == kCVNodeColumnRef &&
               (n->type == kCVTinyint || n->type == kCVSmallint || n->type == kCVInteger || n->type == kCVBigint);
    };
    return integerColumn(c->first) && integerColumn(c->second) && c->first->type == c->second->type &&
           c->first->length == c->second->length;
}

// A WHERE condition with the equalities its integer column equalities imply added as conditions of their own:
// from c.nation = s.nation AND s.nation = n.id follows c.nation = n.id, which lets the join reach n from c (by
// n's key) before s is read, instead of testing the chain only once all three are there. Every added equality
// is TRUE wherever the equalities it follows from are, so the WHERE keeps the same rows.
CVExprNode* withImpliedEqualities(CVStatementCompiler* compiler, CVExprNode* condition) {
    // Bounds that keep a join group within what the join orderer costs (32 conditions; beyond, a connected
    // order without costs).
    constexpr size_t kMaxColumns = 32;
    constexpr size_t kMaxConjuncts = 24;
    std::vector<CVExprNode*> top;
    operandsOf(condition, kCVOpAnd, &top);
    std::vector<CVColumnRef*> columns;
    std::vector<size_t> parent;
    std::vector<std::pair<size_t, size_t>> stated;
    const auto indexOf = [&](CVColumnRef* ref) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i]->source == ref->source && columns[i]->column == ref->column)
                return i;
        columns.push_back(ref);
        parent.push_back(parent.size());
        return columns.size() - 1;
    };
    const auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (CVExprNode* conjunct : top) {
        if (!isIntegerColumnEquality(conjunct) || columns.size() + 2 > kMaxColumns)
            continue;
        auto* op = static_cast<CVOperator*>(conjunct);
        const size_t a = indexOf(static_cast<CVColumnRef*>(op->first));
        const size_t b = indexOf(static_cast<CVColumnRef*>(op->second));
        if (a == b)
            continue;
        stated.emplace_back(std::min(a, b), std::max(a, b));
        parent[root(a)] = root(b);
    }
    if (columns.size() < 3)
        return condition;
    CVStatement* st = compiler->statement;
    size_t conjuncts = top.size();
    for (size_t i = 0; i < columns.size(); ++i) {
        for (size_t j = i + 1; j < columns.size() && conjuncts < kMaxConjuncts; ++j) {
            if (root(i) != root(j) || std::find(stated.begin(), stated.end(), std::make_pair(i, j)) != stated.end())
                continue;
            auto* equality = cvNewNode<CVOperator>(st, kCVOpEqual, cvCloneNode(st, columns[i]),
                                                   cvCloneNode(st, columns[j]), columns[i]->position);
            cvTypeBinary(compiler, equality);
            condition = logical(st, kCVOpAnd, condition, equality);
            ++conjuncts;
        }
    }
    return condition;
}

// The date of a timestamp constant at midnight, as a constant of the date expression's type; null for any
// other constant (a time of day, NULL, out of range).
CVExprNode* midnightDate(CVStatement* st, const CVExprNode* date, CVExprNode* timestamp) {
    if (timestamp == nullptr || timestamp->kind != kCVNodeConstant || (timestamp->flags & kCVNodeNull) ||
        (timestamp->type & kCVTypeMask) != kCVTimestampType)
        return nullptr;
    auto* constant = static_cast<CVConstant*>(timestamp);
    CVValue original;
    original.Set(st->tempTableId, constant->value, constant->type, constant->length);
    CVValue converted(static_cast<uint8_t>(date->type), date->length);
    CVValue back(static_cast<uint8_t>(constant->type), constant->length);
    const uint8_t before = cvCurrent().errorCount;
    CVValue::ConvertTo(&converted, original);
    if (cvCurrent().errorCount == before)
        CVValue::ConvertTo(&back, converted);
    if (cvCurrent().errorCount != before) {
        cvErrorFlushPending();
        return nullptr;
    }
    if (cvCompareValues(back, original) != 0)
        return nullptr;
    return CVConstant::Create(st, timestamp->position, static_cast<uint8_t>(date->type), date->length,
                              converted.data, cvTypeStorageSize(kCVDate, date->length));
}

// The date under a conversion of a date to a timestamp, or null.
CVExprNode* dateUnderTimestamp(CVExprNode* e) {
    if (e == nullptr || e->kind != kCVNodeUnary || e->op != kCVOpCast || (e->type & kCVTypeMask) != kCVTimestampType)
        return nullptr;
    CVExprNode* inner = static_cast<CVUnaryOp*>(e)->first;
    return inner != nullptr && (inner->type & kCVTypeMask) == kCVDate ? inner : nullptr;
}

// A condition whose comparisons of a date with a timestamp constant at midnight (d >= '1995-09-01': the
// date meets the text as a timestamp) compare the date with that date instead. The conversion of a date to
// its midnight keeps every date and their order, so each comparison accepts the same rows (a NULL date is
// unknown either way); no row then converts its date to be compared, and the comparison is one of a column
// with a constant of its own type, which the range and condition placement take as it stands.
CVExprNode* withDateComparisons(CVStatementCompiler* compiler, CVExprNode* condition) {
    if (isJunction(condition)) {
        // Each term of the AND and OR chain in its place, left to right, without a call per link.
        std::vector<CVExprNode**> pending;
        pending.push_back(&static_cast<CVOperator*>(condition)->second);
        pending.push_back(&static_cast<CVOperator*>(condition)->first);
        while (!pending.empty()) {
            CVExprNode** link = pending.back();
            pending.pop_back();
            if (isJunction(*link)) {
                pending.push_back(&static_cast<CVOperator*>(*link)->second);
                pending.push_back(&static_cast<CVOperator*>(*link)->first);
            } else {
                *link = withDateComparisons(compiler, *link);
            }
        }
        return condition;
    }
    if (condition == nullptr || condition->kind != kCVNodeOperator)
        return condition;
    auto* op = static_cast<CVOperator*>(condition);
    if (op->op < kCVOpGreater || op->op > kCVOpNotEqual)
        return condition;
    CVStatement* st = compiler->statement;
    CVExprNode* left = op->first;
    CVExprNode* right = op->second;
    if (CVExprNode* date = dateUnderTimestamp(left)) {
        right = midnightDate(st, date, right);
        left = date;
    } else if (CVExprNode* date2 = dateUnderTimestamp(right)) {
        left = midnightDate(st, date2, left);
        right = date2;
    } else {
        return condition;
    }
    if (left == nullptr || right == nullptr)
        return condition;
    auto* comparison = cvNewNode<CVOperator>(st, op->op, left, right, op->position);
    cvTypeBinary(compiler, comparison);
    return comparison;
}

uint16_t countItems(const CVListItem* list) {
    return cvListLength(list);
}

CVListItem* nthItem(CVListItem* list, uint16_t n) {
    for (uint16_t i = 1; list != nullptr; list = list->Next(), ++i)
        if (i == n)
            return list;
    return nullptr;
}

// The select block whose select list a union branch delivers: a nested union-all by its first branch.
CVSelectSource* branchBlock(CVRowSource* branch) {
    while (branch != nullptr && cvRowSourceKind(branch->kind) == kCVRsUnionAll) {
        auto* u = static_cast<CVUnionAllSource*>(branch);
        branch = u->branchCount != 0 ? u->branches[0] : nullptr;
    }
    if (branch == nullptr)
        return nullptr;
    if (cvRowSourceKind(branch->kind) == kCVRsTemp)
        return nullptr;
    return isBlock(branch) ? static_cast<CVSelectSource*>(branch) : nullptr;
}

// Whether a block keeps its rows as they are in its tables (a result that can be updated).
bool blockIsUpdatable(const CVSelectSource* b) {
    return !(b->selectFlags & (kCVSelectDistinct | kCVSelectGrouped | kCVSelectNotUpdatable)) && b->groupBy == nullptr;
}

// ---- Row sources ---------------------------------------------------------------------------------------

void compileScan(CVStatementCompiler* compiler, CVTableScanSource* scan) {
    CVStatement* st = compiler->statement;
    const CVName& name = scan->tableName;
    if (scan->table != nullptr)
        return;  // compiled already (the target of UPDATE and DELETE is also part of the plan)
    if (scan->tableNumber == kCVNoTable && cvNameEqualsAscii(name.text, name.length, "dummy", 5)) {
        if (compiler->planWalk != nullptr && compiler->planWalk->current == scan) {
            // The walk restores its parent's link from its current row source: the dummy takes the place.
            auto* dummy = cvNewNode<CVDummySource>(st);
            dummy->tableName = scan->tableName;
            dummy->correlationName = scan->correlationName;
            compiler->planWalk->current = dummy;
        }
        return;
    }
    CVDatabase* db = st->database;
    uint16_t handle = scan->tableNumber;
    uint8_t systemKind = 0;
    if (handle == kCVNoTable && db != nullptr)
        handle = cvFindTableByName(db, name.text, name.length, &systemKind);
    // A system table's rows are made by a scan of its own kind.
    if (systemKind >= kCVScanSystemFirst && systemKind <= kCVScanSystemLast && handle != kCVNoTable)
        scan->scanOrder = systemKind;
    CVTableDescriptor* table = (db != nullptr && handle != kCVNoTable) ? cvLookupTable(db, handle) : nullptr;
    if (table == nullptr)
        cvCompileFail(st, kCVErrUnknownTable, name.position, name.text, name.length);
    scan->tableNumber = handle;
    scan->table = table;
    if ((st->flags & kCVStmtFlagNoInsertColumns) && scan == st->targetScan && st->insertColumns == nullptr) {
        CVListBuilder list(st->insertColumns);
        for (uint16_t c = 0; c < table->ColumnCount(); ++c) {
            CVColumnRef* ref = cvMakeColumnNode(compiler, &table->columns[c], c, scan);
            ref->position = st->insertColumnsPosition;
            CVListItem* item = cvMakeListItem(st, ref, kCVOpSequence);
            item->type = ref->type;
            item->length = ref->length;
            list.Append(item);
        }
    }
}

void compileDerivedNames(CVStatementCompiler* compiler, CVSelectSource* block) {
    CVStatement* st = compiler->statement;
    CVListItem* item = block->items;
    CVListItem* name = block->columnNames;
    uint16_t number = 1;
    for (; name != nullptr && item != nullptr; name = name->Next(), item = item->Next(), ++number) {
        name->type = item->type;
        name->length = item->length;
        name->first->type = item->type;
        name->first->length = item->length;
        auto* id = static_cast<CVIdentifier*>(name->first);
        for (CVListItem* earlier = block->columnNames; earlier != name; earlier = earlier->Next()) {
            auto* e = static_cast<CVIdentifier*>(earlier->first);
            if (cvNameEqualsAscii(e->text, e->textLength, id->text, id->textLength))
                cvCompileFail(st, kCVErrAmbiguousName, id->position, id->text, id->textLength);
        }
    }
    if (name != nullptr) {
        auto* id = static_cast<CVIdentifier*>(name->first);
        cvCompileFail(st, kCVErrTooManyNames, id->position, id->text, id->textLength);
    }
    if (item != nullptr) {
        char text[8];
        int n = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(number));
        cvCompileFail(st, kCVErrTooFewNames, item->position, text, static_cast<size_t>(n));
    }
}

void compileUnion(CVStatementCompiler* compiler, CVUnionAllSource* u) {
    CVStatement* st = compiler->statement;
    if (u->branchCount == 0)
        return;
    CVSelectSource* first = branchBlock(u->branches[0]);
    if (first == nullptr)
        failAt(compiler, kCVErrNotSupported, nullptr);
    uint16_t columns = countItems(first->items);
    for (uint16_t b = 1; b < u->branchCount; ++b) {
        CVSelectSource* block = branchBlock(u->branches[b]);
        if (block == nullptr)
            failAt(compiler, kCVErrNotSupported, nullptr);
        if (countItems(block->items) != columns) {
            uint16_t position = block->items != nullptr ? block->items->position : block->starPosition;
            cvCompileFail(st, kCVErrUnionItemCount, position);
        }
    }
    u->outputLists = static_cast<CVListItem**>(cvStatementAlloc(st, sizeof(CVListItem*) * u->branchCount));
    for (uint16_t b = 0; b < u->branchCount; ++b)
        u->outputLists[b] = nullptr;
    for (uint16_t c = columns; c >= 1; --c) {
        uint8_t type = 0;
        uint16_t length = 0;
        bool typed = false;
        for (uint16_t b = 0; b < u->branchCount; ++b) {
            CVListItem* item = nthItem(branchBlock(u->branches[b])->items, c);
            // A NULL literal takes the type of the other inputs; a column of NULLs alone keeps its own.
            if (item->first != nullptr && item->first->kind == kCVNodeConstant &&
                static_cast<CVConstant*>(item->first)->untypedNull) {
                if (b == 0) {
                    type = item->type;
                    length = item->length;
                }
                continue;
            }
            if (!typed) {
                typed = true;
                if (u->distinct && cvIsLongType(item->type))
                    failAt(compiler, kCVErrNotSupported, item);
                type = item->type;
                length = item->length;
                continue;
            }
            if (u->distinct && (cvIsLongType(type) || cvIsLongType(item->type)))
                failAt(compiler, kCVErrNotSupported, item);
            uint16_t common = 0;
            type = static_cast<uint8_t>(
                cvCommonTypeAndLength(st, type, item->type, length, item->length, &common, item->position));
            length = common;
        }
        for (uint16_t b = 0; b < u->branchCount; ++b) {
            CVSelectSource* block = branchBlock(u->branches[b]);
            CVListItem* item = nthItem(block->items, c);
            auto* column = cvNewNode<CVSubqueryColumn>(st, st, block, static_cast<uint16_t>(c - 1), item->position);
            column->type = item->type;
            column->length = item->length;
            CVListItem* out = cvMakeListItem(st, column, kCVOpSequence);
            cvCoerceTo(compiler, &out->first, type, length);
            out->type = out->first->type;
            out->length = out->first->length;
            out->second = u->outputLists[b];
            u->outputLists[b] = out;
        }
    }
}

}  // namespace

// ---- Parameter markers ---------------------------------------------------------------------------------

void cvBindHostVariable(CVHostVariable* marker, CVExprNode* node) {
    marker->bound = node;
    if (node->kind == kCVNodeConstant)
        marker->flags |= kCVNodeBit3;
    node->flags |= kCVNodeNull;
    node->position = marker->position;
}

namespace {

void bindParameters(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    for (CVHostVariable* h = st->hostVariables; h != nullptr; h = h->nextHostVariable) {
        if (h->bound != nullptr)
            continue;
        uint16_t length = h->length;
        switch (h->type) {
            case kCVSmallint:
            case kCVInteger:
            case kCVTinyint:
            case kCVBigint:
            case kCVUnsignedInt:
            case kCVUnsignedSmallint:
            case kCVUnsignedBigint:
            case kCVBit:
            case kCVNumeric:
            case kCVFloat:
            case kCVDouble:
            case kCVDate:
            case kCVTimestampType:
            case kCVTime:
            case kCVTimestampTz:
            case kCVVarchar:
            case kCVLongVarchar:
            case kCVLongBinary:
            case kCVBinary:
            case kCVGeometry:
            case kCVUniqueIdentifier:
                break;
            default:
                failAt(compiler, kCVErrNotSupported, h);
        }
        size_t size = cvTypeStorageSize(h->type, length);
        CVConstant* holder = CVConstant::Create(st, h->position, h->type, length, nullptr, size != 0 ? size : 1);
        holder->flags |= kCVNodeBit3;
        cvBindHostVariable(h, holder);
        if (h->nameLength == 0)
            continue;
        const char* name = st->text + h->nameOffset;
        for (CVHostVariable* later = h->nextHostVariable; later != nullptr; later = later->nextHostVariable) {
            if (later->bound != nullptr || !later->NameEquals(st, name, h->nameLength))
                continue;
            CVExprNode* shared = holder->Share(st);
            if (later->type != 0 && (later->type != holder->type || later->length != holder->length))
                cvCoerceTo(compiler, &shared, later->type, later->length);
            cvBindHostVariable(later, shared);
        }
    }
}

// The column list of a data-changing statement, compiled with the target table as scope: column references
// only, each paired with its value.
void compileTargetColumns(CVStatementCompiler* compiler, CVListItem* columns, CVListItem* values, bool pair) {
    CVStatement* st = compiler->statement;
    CVRowSource* savedScope = compiler->scope;
    bool savedOuter = compiler->outerLookup;
    compiler->scope = st->targetScan;
    compiler->outerLookup = false;
    cvCompileItemList(compiler, columns, kCVItemsColumns);
    compiler->scope = savedScope;
    compiler->outerLookup = savedOuter;
    if (!pair)
        return;
    CVListItem* c = columns;
    CVListItem* v = values;
    for (; c != nullptr && v != nullptr; c = c->Next(), v = v->Next()) {
        auto* ref = static_cast<CVColumnRef*>(c->first);
        if (v->first != nullptr && v->first->kind == kCVNodeHostVariable) {
            auto* marker = static_cast<CVHostVariable*>(v->first);
            const CVColumnDescriptor& column = st->targetScan->table->columns[ref->column];
            marker->type = static_cast<uint8_t>(column.type & kCVColTypeMask);
            marker->length = column.size;
            marker->targetColumn = const_cast<CVColumnDescriptor*>(&column);
            v->type = marker->type;
            v->length = marker->length;
        }
    }
    if (c != nullptr)
        failAt(compiler, kCVErrValueCount, c);
    if (v != nullptr)
        failAt(compiler, kCVErrValueCount, v);
}

// INSERT with a column list: every column that can be neither NULL nor defaulted must be named.
void checkRequiredColumns(CVStatementCompiler* compiler, CVListItem* columns) {
    CVStatement* st = compiler->statement;
    CVTableDescriptor* table = st->targetScan->table;
    for (uint16_t n = 0; n < table->ColumnCount(); ++n) {
        const CVColumnDescriptor& column = table->columns[n];
        if (column.Nullable() || column.defaultKind != kCVDefaultNone)
            continue;
        bool named = false;
        for (CVListItem* c = columns; c != nullptr && !named; c = c->Next())
            named = static_cast<CVColumnRef*>(c->first)->column == n;
        if (!named) {
            cvCompileFailTexts(st, kCVErrNullNotAllowed, st->targetScan->tableName.position, column.name.data(),
                               column.name.size(), table->name.data(), table->name.size());
        }
    }
}

void compileDataChange(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    if (st->kind == kCVStmtInsertValues) {
        st->flags |= kCVStmtFlagNoAggregates;
        compiler->aggregatesForbidden = true;
    }
    if (st->rootPlan != nullptr)
        cvCompilePlan(compiler, st->rootPlan, false);
    if (st->targetScan == nullptr)
        failAt(compiler, kCVErrSyntax, nullptr);
    // The target as its own scope, no outer lookup.
    CVRowSource* savedScope = compiler->scope;
    compiler->scope = st->targetScan;
    compileScan(compiler, st->targetScan);
    compiler->scope = savedScope;
    // A read-only system table is refused before its (absent) keys are looked for.
    if (const CVTableDescriptor* target = st->targetScan->table; target != nullptr && (target->flags2 & 1))
        cvCompileFail(st, kCVErrNotPermitted, st->targetScan->tableName.position, target->name.data(),
                      target->name.size());
    bool fullList = (st->flags & kCVStmtFlagNoInsertColumns) != 0;
    CVListItem* columns = st->kind == kCVStmtUpdate ? st->updateColumns : st->insertColumns;
    CVListItem* values = nullptr;
    if (st->rootPlan != nullptr && isBlock(st->rootPlan))
        values = static_cast<CVSelectSource*>(st->rootPlan)->items;
    bool pair = st->kind != kCVStmtDelete;
    if (!fullList) {
        compileTargetColumns(compiler, columns, values, pair);
        if (st->kind == kCVStmtInsertSelect || st->kind == kCVStmtInsertValues)
            checkRequiredColumns(compiler, columns);
    } else if (pair) {
        // The full column list is made of column references already; only the pairing runs.
        CVListItem* c = columns;
        CVListItem* v = values;
        for (; c != nullptr && v != nullptr; c = c->Next(), v = v->Next()) {
            if (v->first != nullptr && v->first->kind == kCVNodeHostVariable) {
                auto* marker = static_cast<CVHostVariable*>(v->first);
                const CVColumnDescriptor& column =
                    st->targetScan->table->columns[static_cast<CVColumnRef*>(c->first)->column];
                marker->type = static_cast<uint8_t>(column.type & kCVColTypeMask);
                marker->length = column.size;
                marker->targetColumn = const_cast<CVColumnDescriptor*>(&column);
                v->type = marker->type;
                v->length = marker->length;
            }
        }
        if (c != nullptr)
            failAt(compiler, kCVErrValueCount, c);
        if (v != nullptr)
            failAt(compiler, kCVErrValueCount, v);
    }
    st->flags &= ~kCVStmtFlagNoAggregates;
    compiler->aggregatesForbidden = false;
}

void compileLoadTable(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    if (st->rootPlan != nullptr)
        cvCompilePlan(compiler, st->rootPlan, false);
    compileScan(compiler, st->targetScan);
    CVLoadTableDef& load = st->operands.load;
    if (load.columns == nullptr)
        cvCompileFail(st, kCVErrTooFewNames, st->targetScan->tableName.position);
    compileTargetColumns(compiler, load.columns, nullptr, false);
    load.columnCount = cvListLength(load.columns);
    load.tableId = st->targetScan->tableNumber;
}

void compileTruncate(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    const CVName& name = st->operands.table;
    uint16_t handle =
        st->database != nullptr ? cvFindTableByName(st->database, name.text, name.length, nullptr) : kCVNoTable;
    if (handle == kCVNoTable)
        cvCompileFail(st, kCVErrUnknownTable, name.position, name.text, name.length);
}

// The sources of the columns SELECT * expanded to: table columns as if named alone, derived-table columns
// by their derived names.
void recordExpandedSources(CVStatementCompiler* compiler, CVSelectSource* block) {
    uint16_t position = 0;
    for (CVListItem* item = block->items; item != nullptr; item = item->Next(), ++position) {
        compiler->lastQualifier = nullptr;
        compiler->lastName = nullptr;
        uint8_t kind = kCVSourceNone;
        CVExprNode* e = item->first;
        if (e != nullptr && e->kind == kCVNodeColumnRef) {
            kind = kCVSourceColumn;
        } else if (e != nullptr && e->kind == kCVNodeSubqueryColumn) {
            auto* column = static_cast<CVSubqueryColumn*>(e);
            CVListItem* name =
                column->block != nullptr ? nthItem(column->block->columnNames, column->column + 1) : nullptr;
            compiler->lastName = name != nullptr ? name->first : nullptr;
            kind = kCVSourceDerivedColumn;
        }
        cvRecordColumnSource(compiler, position, item, kind);
    }
    compiler->lastName = nullptr;
}

}  // namespace

// ---- The pass ------------------------------------------------------------------------------------------

void cvCompileItemList(CVStatementCompiler* compiler, CVListItem* list, CVItemListMode mode) {
    const bool record = mode == kCVItemsSelect && compiler->block != nullptr &&
                        (compiler->block->selectFlags & kCVSelectNamesResult) != 0;
    uint16_t position = 0;
    for (CVListItem* item = list; item != nullptr; item = item->Next(), ++position) {
        CVListItem* savedItem = compiler->currentItem;
        if (mode == kCVItemsSelect)
            compiler->currentItem = item;
        // Only an item that is a name has a source; the last resolution of its tree tells how it was found.
        const CVExprNode* written = item->first;
        const bool isName = written != nullptr && (written->kind == kCVNodeIdentifier ||
                                                   (written->kind == kCVNodeOperator && written->op == kCVOpQualified));
        compiler->lookupKind = kCVLookupNone;
        compiler->lastQualifier = nullptr;
        compiler->lastName = nullptr;
        CVExprNode* link = item;
        cvResolveTree(compiler, &link);
        compiler->currentItem = savedItem;
        if (record)
            cvRecordColumnSource(compiler, position, item, isName ? compiler->lookupKind : uint8_t{kCVSourceNone});
        CVExprNode* e = item->first;
        if (e == nullptr)
            continue;
        item->type = e->type;
        item->length = e->length;
        item->flags = static_cast<uint8_t>((item->flags & ~0x70) | (e->flags & 0x70));
        if (item->type == 0 && e->kind == kCVNodeConstant && (e->flags & kCVNodeNull)) {
            static_cast<CVConstant*>(e)->untypedNull = true;
            e->type = kCVTinyint;
            e->length = cvDefaultLength(kCVTinyint);
            item->type = kCVTinyint;
            item->length = e->length;
        }
        if (cvIsBoolean(e))
            failAt(compiler, kCVErrWrongKind, e);
        if (mode == kCVItemsColumns && e->kind != kCVNodeColumnRef)
            failAt(compiler, kCVErrSyntax, e);
    }
}

void cvExpandStar(CVStatementCompiler* compiler, CVListBuilder& list, CVRowSource* source, uint16_t position) {
    CVStatement* st = compiler->statement;
    if (source == nullptr)
        return;
    auto append = [&](CVExprNode* node) {
        node->position = position;
        CVListItem* item = cvMakeListItem(st, node, kCVOpSequence);
        item->type = node->type;
        item->length = node->length;
        list.Append(item);
    };
    switch (cvRowSourceKind(source->kind)) {
        case kCVRsScan:
        case kCVRsIndexScan:
        case kCVRsLikeScan:
        case kCVRsTemp: {
            auto* t = static_cast<CVTableSourceBase*>(source);
            if (t->table == nullptr)
                break;
            for (uint16_t c = 0; c < t->table->ColumnCount(); ++c)
                append(cvMakeColumnNode(compiler, &t->table->columns[c], c, source));
            break;
        }
        case kCVRsDummy:
            append(cvMakeIntegerConstant(st, 0, position, kCVInteger));
            break;
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<CVJoinSource*>(source);
            cvExpandStar(compiler, list, j->left, position);
            cvExpandStar(compiler, list, j->right, position);
            break;
        }
        case kCVRsUnionAll: {
            auto* u = static_cast<CVUnionAllSource*>(source);
            uint16_t c = 0;
            for (CVListItem* out = u->outputLists != nullptr ? u->outputLists[0] : nullptr; out != nullptr;
                 out = out->Next(), ++c)
                append(cvNewNode<CVColumnRef>(st, source, c, position, out->type, out->length));
            break;
        }
        case kCVRsSubquery:
        case kCVRsSelect: {
            auto* b = static_cast<CVSelectSource*>(source);
            uint16_t c = 0;
            CVListItem* name = b->columnNames;
            for (CVListItem* item = b->items; item != nullptr; item = item->Next(), ++c) {
                auto* column = cvNewNode<CVSubqueryColumn>(st, st, b, c, position);
                column->type = item->type;
                column->length = item->length;
                append(column);
                if (name != nullptr)
                    name = name->Next();
            }
            break;
        }
        default:
            cvExpandStar(compiler, list, static_cast<CVSingleInputSource*>(source)->input, position);
            break;
    }
}

void cvCompileSelectBlock(CVStatementCompiler* compiler, CVSelectSource* block) {
    CVStatement* st = compiler->statement;
    CVSelectSource* savedBlock = compiler->block;
    compiler->block = block;
    compiler->scope = block->input;
    compiler->outerLookup = true;

    if (!(block->selectFlags & kCVSelectStar) && block->items != nullptr) {
        block->selectFlags |= kCVSelectAggregatesAllowed;
        cvCompileItemList(compiler, block->items, kCVItemsSelect);
        block->selectFlags &= ~kCVSelectAggregatesAllowed;
    }
    if (block->input != nullptr && cvRowSourceKind(block->input->kind) == kCVRsFilter) {
        auto* filter = static_cast<CVFilterSource*>(block->input);
        block->selectFlags |= kCVSelectCompilingWhere;
        resolveIn(compiler, &filter->condition, block, true);
        block->selectFlags &= ~kCVSelectCompilingWhere;
        requireBoolean(compiler, filter->condition);
        filter->condition = withImpliedEqualities(
            compiler, withCommonComparisons(
                          st, withDateComparisons(compiler, cvWithOuterTermsOutside(compiler, filter->condition))));
    }
    if (block->groupBy != nullptr) {
        bool savedForbidden = compiler->aggregatesForbidden;
        compiler->aggregatesForbidden = true;
        block->selectFlags |= kCVSelectCompilingGroupBy;
        cvCompileItemList(compiler, block->groupBy, kCVItemsGroupBy);
        block->selectFlags &= ~kCVSelectCompilingGroupBy;
        compiler->aggregatesForbidden = savedForbidden;
        for (CVListItem* g = block->groupBy; g != nullptr; g = g->Next()) {
            if (g->first == nullptr)
                continue;
            if (cvIsLongType(g->first->type))
                failAt(compiler, kCVErrNotAvailable, g->first);
            if (g->first->kind != kCVNodeColumnRef)
                block->selectFlags |= kCVSelectGroupsByExpressions;
            cvMakeValueRefItem(st, g);
        }
    }
    if (block->having != nullptr) {
        block->selectFlags |= kCVSelectAggregatesAllowed;
        cvResolveTree(compiler, &block->having);
        block->selectFlags &= ~kCVSelectAggregatesAllowed;
        requireBoolean(compiler, block->having);
    }
    bool overUnion = block->input != nullptr && cvRowSourceKind(block->input->kind) == kCVRsUnionAll;
    if (block->items == nullptr && ((block->selectFlags & kCVSelectStar) || overUnion)) {
        CVListBuilder list(block->items);
        cvExpandStar(compiler, list, block->input, block->starPosition);
        if (block->selectFlags & kCVSelectNamesResult)
            recordExpandedSources(compiler, block);
    }
    if (block->orderBy != nullptr) {
        if (block->selectFlags & kCVSelectGrouped)
            block->selectFlags |= kCVSelectAggregatesAllowed;
        CVRowSource* savedScope = compiler->scope;
        compiler->scope = block;
        compiler->outerLookup = false;
        cvCompileItemList(compiler, block->orderBy, kCVItemsOrderBy);
        block->selectFlags &= ~kCVSelectAggregatesAllowed;
        uint16_t count = countItems(block->items);
        for (CVListItem* e = block->orderBy; e != nullptr; e = e->Next()) {
            CVExprNode* expression = e->first;
            while (expression != nullptr && expression->kind == kCVNodeListItem && expression->op == kCVOpParenList &&
                   static_cast<CVListItem*>(expression)->second == nullptr)
                expression = static_cast<CVListItem*>(expression)->first;
            CVListItem* taken = nullptr;
            if (cvIsIntegerConstant(expression)) {
                int32_t n = 0;
                if (!cvIntegerConstantValue(expression, &n) || n < 1 || n > count)
                    failAt(compiler, kCVErrOrderBy, expression);
                taken = nthItem(block->items, static_cast<uint16_t>(n));
            } else {
                if (expression != nullptr && cvIsLongType(expression->type))
                    failAt(compiler, kCVErrNotAvailable, expression);
                for (CVListItem* s = block->items; s != nullptr && taken == nullptr; s = s->Next())
                    if (cvExprSameAs(st, s->first, e->first))
                        taken = s;
            }
            if (taken != nullptr) {
                CVExprNode* share = cvShareOf(st, taken->first);
                share->flags &= static_cast<uint8_t>(~kCVNodeGroupLevel);
                share->position = e->position;
                share->type = taken->type;
                share->length = taken->length;
                share->flags = static_cast<uint8_t>((share->flags & ~0x10) | (taken->flags & 0x10));
                e->first = share;
                e->type = taken->type;
                e->length = taken->length;
                e->flags = static_cast<uint8_t>((e->flags | 0x20) & ~0x40);
                taken->flags |= 0x20;
            }
        }
        compiler->scope = savedScope;
        compiler->outerLookup = true;
    }
    if (block->selectFlags & kCVSelectGrouped)
        cvCheckGrouping(compiler, block);
    block->outputs = block->items;
    compiler->block = savedBlock;
}

void cvCompileRowSource(CVStatementCompiler* compiler, CVRowSource* source) {
    switch (cvRowSourceKind(source->kind)) {
        case kCVRsSubquery: {
            auto* block = static_cast<CVSelectSource*>(source);
            cvCompileSelectBlock(compiler, block);
            // A derived table's names (also over a union, whose block has its items once compiled).
            if ((block->selectFlags & kCVSelectDerived) && block->columnNames != nullptr)
                compileDerivedNames(compiler, block);
            break;
        }
        case kCVRsSelect:
            cvCompileSelectBlock(compiler, static_cast<CVSelectSource*>(source));
            break;
        case kCVRsScan:
            compileScan(compiler, static_cast<CVTableScanSource*>(source));
            break;
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<CVJoinSource*>(source);
            if (j->condition != nullptr) {
                resolveIn(compiler, &j->condition, j, false);
                requireBoolean(compiler, j->condition);
            }
            break;
        }
        case kCVRsUnionAll:
            compileUnion(compiler, static_cast<CVUnionAllSource*>(source));
            break;
        default:
            break;
    }
}

namespace {

// A distinct union that is a branch of a union-all (a UNION group followed by UNION ALL) reaches it through a
// union block of its own, as a whole union does: that block removes the group's duplicates and gives the
// union-all one select list to read. Done before the walk enters the branches.
void wrapDistinctBranches(CVStatement* st, CVUnionAllSource* u) {
    for (uint16_t b = 0; b < u->branchCount; ++b) {
        CVRowSource* branch = u->branches[b];
        if (branch == nullptr || cvRowSourceKind(branch->kind) != kCVRsUnionAll ||
            !static_cast<CVUnionAllSource*>(branch)->distinct)
            continue;
        auto* block = cvNewNode<CVSelectSource>(st, kCVRsSubquery, branch);
        block->selectFlags = kCVSelectUnion | kCVSelectDerived;
        u->branches[b] = block;
    }
}

}  // namespace

void cvCompilePlan(CVStatementCompiler* compiler, CVRowSource* root, bool nested) {
    CVRowSource* savedScope = compiler->scope;
    CVPlanWalk* savedWalk = compiler->planWalk;
    bool savedOuter = compiler->outerLookup;
    compiler->outerLookup = true;
    bool notUpdatable = false;
    CVPlanWalk walk;
    cvPlanWalkStartBoth(&walk, root);
    compiler->planWalk = &walk;
    CVSelectSource* block = compiler->block;
    try {
        while (CVRowSource* r = cvPlanWalkNext(&walk)) {
            bool down = (walk.mode & kCVPlanWalkDown) != 0;
            uint8_t k = cvRowSourceKind(r->kind);
            if (down) {
                if (k == kCVRsSelect || k == kCVRsSubquery) {
                    auto* b = static_cast<CVSelectSource*>(r);
                    b->previousBlock = block;
                    // A block of a FROM clause sees what its enclosing block sees from outside; a sub-query of
                    // an expression sees its enclosing block's tables.
                    if (block == nullptr)
                        b->outerScope = nullptr;
                    else if (nested && b == root)
                        b->outerScope = compiler->scope;
                    else
                        b->outerScope = block->outerScope;
                    block = b;
                    compiler->block = b;
                } else if (k == kCVRsUnionAll) {
                    wrapDistinctBranches(compiler->statement, static_cast<CVUnionAllSource*>(r));
                }
                continue;
            }
            cvCompileRowSource(compiler, r);
            if (k == kCVRsSelect || k == kCVRsSubquery) {
                auto* b = static_cast<CVSelectSource*>(r);
                if (!blockIsUpdatable(b))
                    notUpdatable = true;
                block = b->previousBlock;
                compiler->block = block;
            } else if (k == kCVRsUnionAll) {
                // A UNION without ALL keeps each row once through a temporary result (query analysis).
                notUpdatable = true;
            }
        }
    } catch (const CVCompileAbort&) {
        cvPlanWalkFinish(&walk);
        compiler->planWalk = savedWalk;
        throw;
    }
    compiler->planWalk = savedWalk;
    compiler->block = block;
    if (!nested && notUpdatable)
        compiler->planFlags |= kCVPlanNotUpdatable;
    compiler->scope = savedScope;
    compiler->outerLookup = savedOuter;
}

void cvCompileSubquery(CVCompiler* base, CVSelectSource* block) {
    auto* compiler = static_cast<CVStatementCompiler*>(base);
    CVSelectSource* savedBlock = compiler->block;
    CVRowSource* savedScope = compiler->scope;
    CVListItem* savedItem = compiler->currentItem;
    bool savedForbidden = compiler->aggregatesForbidden;
    compiler->aggregatesForbidden = false;
    compiler->currentItem = nullptr;
    cvCompilePlan(compiler, block, true);
    compiler->block = savedBlock;
    compiler->scope = savedScope;
    compiler->currentItem = savedItem;
    compiler->aggregatesForbidden = savedForbidden;
}

void cvCompileStatement(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    compiler->resolveNames = resolveNamesHook;
    compiler->blockOfSource = blockOfSourceHook;
    compiler->compileSubquery = cvCompileSubquery;
    compiler->block = nullptr;
    switch (st->kind) {
        case kCVStmtQuery:
            cvCompilePlan(compiler, st->rootPlan, false);
            if (compiler->planFlags & kCVPlanForUpdate) {
                if (compiler->planFlags & kCVPlanNotUpdatable)
                    cvCompileFail(st, kCVErrNotUpdatableQuery, compiler->forPosition);
            } else {
                st->flags |= kCVStmtFlagReadOnly;
            }
            break;
        case kCVStmtForObject:
            cvCompilePlan(compiler, st->rootPlan, false);
            break;
        case kCVStmtInsertSelect:
        case kCVStmtInsertValues:
        case kCVStmtUpdate:
        case kCVStmtDelete:
            compileDataChange(compiler);
            break;
        case kCVStmtLoadTable:
            compileLoadTable(compiler);
            break;
        case kCVStmtTruncate:
            compileTruncate(compiler);
            break;
        case kCVStmtCommit:
        case kCVStmtCheckpoint:
        case kCVStmtRollback:
        case kCVStmtStartSyncDelete:
        case kCVStmtStopSyncDelete:
        case kCVStmtSetOption:
        case kCVStmtNothing:
            break;
        default:
            // Data definition and the other statement-specific kinds have compilers of their own.
            if (cvStatementHooks().compileDefinition != nullptr)
                cvStatementHooks().compileDefinition(compiler);
            break;
    }
    bindParameters(compiler);
}
