// The grouping operators. Group-single reads its whole input on the first Fetch and gives one row of
// aggregates (also over no rows); group-by reads an input ordered by the group keys and gives one row per run
// of equal keys, leaving the input on the first row of the next group. The aggregate calls accumulate in their
// own result slots; the group keys of the current group are kept in the slots of the GROUP BY value
// references, which is what the select list reads once the input has moved on.
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/values/CVValue.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVPlanInternal.h"

namespace {

// Byte offsets into the operator's state block. The two cells lie next to each other, so a stored
// value has one byte to itself.
constexpr size_t kState = 0;
constexpr size_t kSecond = 1;  // first-fetch (group-single) or last direction (group-by)

// A view of one operator's state within the cursor's block. It holds only the pointer, so the
// setters can be const and temporaries made from the same address act on the same state.
struct GroupState {
    uint8_t* block;
    int State() const {
        const int s = cvLoadState(block + kState);
        // A cell that is still 0 reads as closed, so a Fetch before a successful Open is refused.
        return s == 0 ? kCVClosed : s;
    }
    void SetState(int s) const { cvStoreState(block + kState, s); }
    int Second() const { return cvLoadState(block + kSecond); }
    void SetSecond(int v) const { cvStoreState(block + kSecond, v); }
};

bool isAggregateCall(const CVExprNode* node) {
    if (node == nullptr || node->kind != kCVNodeOperator || (node->op != kCVOpCall && node->op != kCVOpCallDistinct))
        return false;
    const CVExprNode* head = static_cast<const CVOperator*>(node)->first;
    return head != nullptr && head->kind == kCVNodeAggregateRef;
}

// kCVNodeTrue is set either way; only kCVNodeNull tells the two results apart, and it is the bit
// Qualifies compares for kept keys.
void markNull(CVExprNode* node, bool null) {
    if (null)
        node->flags = static_cast<uint8_t>(node->flags | kCVNodeNull | kCVNodeTrue);
    else
        node->flags = static_cast<uint8_t>((node->flags & ~kCVNodeNull) | kCVNodeTrue);
}

void resetList(CVStatement* statement, CVListItem* list) {
    for (CVListItem* item = list; item != nullptr; item = item->Next()) {
        CVExprNode* node = item->first != nullptr ? item->first->Underlying() : nullptr;
        if (isAggregateCall(node))
            cvAggregateReset(statement, static_cast<CVOperator*>(node));
    }
}

// Feeds the input's current row to every aggregate call; false with the error pending.
bool feed(CVStatement* statement, CVGroupSingleSource* group) {
    // Visiting a call's tree is what steps its aggregate, so this may run only once per input row;
    // a second visit would count the row twice.
    for (CVListItem* item = group->aggregates; item != nullptr; item = item->Next())
        if (item->first != nullptr && !cvExprTreeVisit(statement, item->first->Underlying()))
            return false;
    for (CVListItem* item = group->extraAggregates; item != nullptr; item = item->Next())
        if (item->first != nullptr && !cvExprTreeVisit(statement, item->first->Underlying()))
            return false;
    // Catches an error posted during a visit that itself returned true.
    return !cvErrorPending();
}

// Every aggregate call's total fits its type once the group's rows are in; false with the error pending.
bool totalsFit(CVStatement* statement, CVGroupSingleSource* group) {
    // Runs once after the last row of the group, so it judges final totals and not those along the
    // way.
    for (CVListItem* list : {group->aggregates, group->extraAggregates})
        for (CVListItem* item = list; item != nullptr; item = item->Next()) {
            CVExprNode* node = item->first != nullptr ? item->first->Underlying() : nullptr;
            if (isAggregateCall(node) && !cvAggregateTotalFits(statement, static_cast<CVOperator*>(node)))
                return false;
        }
    return true;
}

// The item's value reference plays two parts: its target is the key expression computed on the
// input's current row, while the reference's own slot holds the key of the group. Null for an item
// that is not such a reference; callers skip it, so it never parts two groups.
CVExprNode* keyExpression(CVListItem* item) {
    CVExprNode* ref = item->first;
    return ref != nullptr && ref->kind == kCVNodeValueRef ? static_cast<CVValueRef*>(ref)->target : nullptr;
}

// Whether the table the grouping reads tells that the row just fetched has another key than the row before.
bool newKeyFetched(CVCursor* cursor, const CVRowSource* input, uint16_t index) {
    // The scan's answer counts only when the input is itself a scan on the very index asked about.
    // False therefore means "not known to be new", and the caller must still compare the keys.
    const uint8_t kind = cvRowSourceKind(input->kind);
    if ((kind != kCVRsScan && kind != kCVRsIndexScan) ||
        static_cast<const CVTableSourceBase*>(input)->indexNumber != index)
        return false;
    const CVTableScan* scan = cvLeafScan(cursor, input);
    return scan != nullptr && scan->FetchedNewKey();
}

void assignListSlots(CVStatement* statement, CVListItem* list) {
    for (CVListItem* item = list; item != nullptr; item = item->Next())
        cvTreeAssignSlots(statement, &item->first);
}

}  // namespace

void cvGroupResetAggregates(CVGroupSingleSource* group, CVCursor* cursor) {
    CVStatement* st = cvStatementOf(cursor);
    resetList(st, group->aggregates);
    resetList(st, group->extraAggregates);
}

// Group-single ---------------------------------------------------------------------------------------------

int CVGroupSingleSource::Open(CVCursor* cursor, int direction) {
    // The input is read forward whatever the direction, as its rows all go into one result. The
    // direction decides only on which side of that single row this operator starts.
    const int opened = input->Open(cursor, 1);
    if (opened != kCVBeforeFirst)
        return opened;
    GroupState g{cvStateOf(cursor, this)};
    g.SetState(cvStartState(direction));
    // Tells the next Fetch to read the input and compute the aggregates; later fetches only move
    // around the finished row.
    g.SetSecond(1);
    return cvStartState(direction);
}

int CVGroupSingleSource::Reset(CVCursor* cursor, int direction) {
    const int reset = input->Reset(cursor, 1);
    if (reset != kCVBeforeFirst)
        return reset;
    GroupState g{cvStateOf(cursor, this)};
    g.SetState(cvStartState(direction));
    // Set again so that the aggregates are recomputed from the input after a reset, rather than
    // the old row being given once more.
    g.SetSecond(1);
    return cvStartState(direction);
}

int CVGroupSingleSource::Fetch(CVCursor* cursor, int direction) {
    GroupState g{cvStateOf(cursor, this)};
    const int state = g.State();
    if (state == kCVClosed || state == kCVFetchError)
        return kCVFetchError;
    if (g.Second() != 0) {
        g.SetSecond(0);
        // Clears the aggregates before any row is read, so an empty input leaves them in their
        // reset state and the single row is still given.
        Position(cursor);
        for (;;) {
            const int r = input->Fetch(cursor, 1);
            if (r == kCVAfterLast)
                break;
            // An input failure is passed on as it came; an interrupt or a failed aggregate step on
            // a good row becomes a fetch error. The state stays at error, so later fetches fail
            // until Reset or Open.
            if (r != kCVOnRow || cvInterruptPosted() || !Qualifies(cursor)) {
                g.SetState(kCVFetchError);
                return r == kCVOnRow ? kCVFetchError : r;
            }
            // Where firstValue is set, one non-null value settles the result and the rest of the
            // input is left unread: with values NULL, NULL, 5, 7 the loop ends after the third
            // row.
            if (firstValue != nullptr && !(firstValue->flags & kCVNodeNull))
                break;
        }
        if (!totalsFit(cvStatementOf(cursor), this)) {
            g.SetState(kCVFetchError);
            return kCVFetchError;
        }
        g.SetState(kCVOnRow);
        return CountRow(kCVOnRow);
    }
    // The row is already computed, so only the position changes. Forward twice and then back twice
    // gives on row, after last, on row, before first, without touching the input.
    int next;
    if (direction > 0)
        next = state == kCVBeforeFirst ? kCVOnRow : kCVAfterLast;
    else
        next = state == kCVAfterLast ? kCVOnRow : kCVBeforeFirst;
    g.SetState(next);
    return CountRow(next);
}

int CVGroupSingleSource::Close(CVCursor* cursor) {
    input->Close(cursor);
    GroupState{cvStateOf(cursor, this)}.SetState(kCVClosed);
    return kCVClosed;
}

int CVGroupSingleSource::GetState(CVCursor* cursor) {
    return GroupState{cvStateOf(cursor, this)}.State();
}

void CVGroupSingleSource::Layout(CVStatement* statement) {
    assignListSlots(statement, aggregates);
    assignListSlots(statement, groupKeys);
    assignListSlots(statement, extraAggregates);
}

uint16_t CVGroupSingleSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    return static_cast<uint16_t>(cvExprListCountOuterRefs(source, aggregates, list) +
                                 cvExprListCountOuterRefs(source, groupKeys, list) +
                                 cvExprListCountOuterRefs(source, extraAggregates, list));
}

void CVGroupSingleSource::SetNullRow(CVCursor* cursor) {
    cvExprListSetNull(aggregates);
    cvExprListSetNull(groupKeys);
    cvExprListSetNull(extraAggregates);
    input->SetNullRow(cursor);
}

void CVGroupSingleSource::BindExpressions(CVCompiler*) {}

void CVGroupSingleSource::Position(CVCursor* cursor) {
    cvGroupResetAggregates(this, cursor);
}

// There are no keys to test here, so false means an error only; in the group-by version it can
// also mean that the row belongs to the next group.
bool CVGroupSingleSource::Qualifies(CVCursor* cursor) {
    return feed(cvStatementOf(cursor), this);
}

// Group-by -------------------------------------------------------------------------------------------------

int CVGroupBySource::Open(CVCursor* cursor, int direction) {
    // Unlike group-single, the input runs in the caller's direction, because the groups come out
    // in the order their rows are read.
    const int opened = input->Open(cursor, direction);
    if (opened != cvStartState(direction))
        return opened;
    GroupState g{cvStateOf(cursor, this)};
    g.SetState(opened);
    g.SetSecond(direction);
    return opened;
}

int CVGroupBySource::Reset(CVCursor* cursor, int direction) {
    const int reset = input->Reset(cursor, direction);
    if (reset != cvStartState(direction))
        return reset;
    GroupState g{cvStateOf(cursor, this)};
    g.SetState(reset);
    g.SetSecond(direction);
    return reset;
}

int CVGroupBySource::Fetch(CVCursor* cursor, int direction) {
    GroupState g{cvStateOf(cursor, this)};
    const int state = g.State();
    if (state == kCVClosed)
        return kCVFetchError;
    if (state == kCVOnRow && direction != g.Second()) {
        // Back onto the edge of the group just returned; computing it again leaves the input on the first
        // row of the group beyond it in the new direction.
        input->Fetch(cursor, direction);
        // Must be stored before the nested call: that call would otherwise see a change of
        // direction again and recurse without end. With groups A, B, C and B just returned going
        // forward, the input stands on the first C; the step back reaches the last B, the nested
        // call gathers B again and leaves the input on the last A, and the code below then returns
        // A.
        g.SetSecond(direction);
        const int again = Fetch(cursor, direction);
        if (again != kCVOnRow) {
            g.SetState(again);
            return again;
        }
        // The nested call passed the repeated group through CountRow, but the caller never
        // receives that row, so it is taken off the count.
        --rowsReturned;
    }
    int in = input->GetState(cursor);
    g.SetSecond(direction);
    // The input ran off its end while the previous group was gathered, so that group was the last
    // one.
    if (cvAtFarEnd(in, direction)) {
        g.SetState(in);
        return in;
    }
    // Only a first fetch has to step the input. After a group, the input already stands on the
    // next group's first row, and another step would lose that row.
    if (in != kCVOnRow) {
        in = input->Fetch(cursor, direction);
        if (in != kCVOnRow) {
            const int result = in == kCVFetchError ? kCVFetchError : cvEndState(direction);
            g.SetState(result);
            return result;
        }
    }
    Position(cursor);
    // The group's first row: Position has just copied its keys, so only its aggregates step over it.
    const bool first = !cvErrorPending() && feed(cvStatementOf(cursor), this);
    if (first) {
        for (;;) {
            const int r = input->Fetch(cursor, direction);
            if (r == kCVFetchError || (r == kCVOnRow && cvInterruptPosted())) {
                g.SetState(kCVFetchError);
                return kCVFetchError;
            }
            // The order of the tests matters. A new key reported by the scan saves the comparison,
            // and Qualifies comes last because it also feeds the row: a row of the next group must
            // end the loop without being added to this one.
            if (r != kCVOnRow || (newKeysIndex != kNoNewKeys && newKeyFetched(cursor, input, newKeysIndex)) ||
                !Qualifies(cursor))
                break;
        }
    }
    // The loop ends alike for a new key, the end of the input and a failure; the pending error is
    // what tells a failure from a complete group.
    if (cvErrorPending() || (first && !totalsFit(cvStatementOf(cursor), this))) {
        g.SetState(kCVFetchError);
        return kCVFetchError;
    }
    const int result = first ? kCVOnRow : kCVFetchError;
    g.SetState(result);
    return CountRow(result);
}

// Starts a group: clears the aggregates and copies the keys of the input's current row into the
// kept slots, since the input will have moved past the group by the time the keys are read.
void CVGroupBySource::Position(CVCursor* cursor) {
    CVStatement* st = cvStatementOf(cursor);
    cvGroupResetAggregates(this, cursor);
    CVLeafRowReader reader;
    for (CVListItem* item = groupKeys; item != nullptr; item = item->Next()) {
        CVExprNode* key = keyExpression(item);
        if (key == nullptr)
            continue;
        // A column of a table's row, the usual key, is read where it lies in one step.
        uint8_t* value = nullptr;
        if (reader.IsRowColumn(st, key)) {
            value = cvComputeRowColumn(st, static_cast<CVColumnRef*>(key), &reader);
        } else {
            reader.Forget();
            // The failure is not returned from here; Fetch checks for a pending error directly
            // after Position.
            if (!cvExprTreeVisit(st, key))
                continue;
            value = key->ValueAddress(st);
        }
        CVExprNode* kept = item->first;
        // Only the flag records a null key; the slot keeps its old bytes, so the flag must be
        // tested before the value is read.
        if ((key->flags & kCVNodeNull) || value == nullptr) {
            markNull(kept, true);
            continue;
        }
        if (cvCopyNodeValue(st, kept, kept->ValueAddress(st), value, key->type, key->length))
            markNull(kept, false);
    }
}

// Tests whether the input's current row has the kept keys and, if so, adds it to the aggregates.
bool CVGroupBySource::Qualifies(CVCursor* cursor) {
    CVStatement* st = cvStatementOf(cursor);
    CVLeafRowReader reader;
    for (CVListItem* item = groupKeys; item != nullptr; item = item->Next()) {
        CVExprNode* key = keyExpression(item);
        if (key == nullptr)
            continue;
        uint8_t* value = nullptr;
        const bool inPlace = reader.IsRowColumn(st, key);
        if (inPlace) {
            value = cvComputeRowColumn(st, static_cast<CVColumnRef*>(key), &reader);
        } else {
            reader.Forget();
            if (!cvExprTreeVisit(st, key))
                return false;
        }
        CVExprNode* kept = item->first;
        const bool keyNull = (key->flags & kCVNodeNull) != 0;
        const bool keptNull = (kept->flags & kCVNodeNull) != 0;
        // For grouping, two nulls are equal and a null differs from any value: keys NULL, NULL, 3
        // give a group of two rows and a group of one.
        if (keyNull || keptNull) {
            if (keyNull != keptNull)
                return false;
            continue;
        }
        if (!inPlace)
            value = key->ValueAddress(st);
        uint8_t* stored = kept->ValueAddress(st);
        if (value == nullptr || stored == nullptr)
            return false;
        CVValue a, b;
        // Each side is described by its own type and length, as the key expression and its kept
        // slot need not share them.
        a.Set(st->tempTableId, value, key->type, key->length);
        b.Set(st->tempTableId, stored, kept->type, kept->length);
        if (cvCompareValues(a, b) != 0)
            return false;
    }
    // Reached only when every key matched, so a row that fails on a later key has not been partly
    // added.
    return feed(st, this);
}
