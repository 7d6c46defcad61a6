// The operators that combine the rows of their inputs: filter, nested-loop join and left outer join, row
// limit, union-all, the query block and the keyset. None of them buffers rows; all move their inputs in both
// directions, and their own state (where they have one) lives in the running cursor.
#include "engine/core/CVCurrent.h"
#include "engine/core/values/CVValue.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVKeyedJoin.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVTreeWalk.h"

namespace {

// The statement's evaluation stops on an error; predicates report it as a failed fetch.
int predicateOf(CVCursor* cursor, CVExprNode* condition) {
    int p = cvEvalPredicate(cvStatementOf(cursor), condition);
    return cvErrorPending() ? kCVFetchError : p;
}

// What dateColumnTerm gives where the general evaluation decides.
constexpr int kGeneralTest = 2;

// A comparison of a date, time or timestamp column of a table's row with a constant of the same type, or a
// parameter bound to one (a plan interval's bounds): the value layer compares the column's slot with the constant
// in place, and the flags are left as the general evaluation (compare in CVEvaluate.cpp) leaves them. 1 TRUE,
// -1 FALSE, 0 UNKNOWN, kGeneralTest for any other term.
int dateColumnTerm(CVStatement* statement, CVExprNode* term) {
    if (term->kind != kCVNodeOperator || term->op < kCVOpGreater || term->op > kCVOpNotEqual)
        return kGeneralTest;
    auto* op = static_cast<CVOperator*>(term);
    CVExprNode* const column = op->first;
    CVExprNode* const value = op->second;
    if (column == nullptr || value == nullptr || column->kind != kCVNodeColumnRef)
        return kGeneralTest;
    const unsigned type = column->type & kCVTypeMask;
    if (type != kCVDate && type != kCVTime && type != kCVTimestampType)
        return kGeneralTest;
    const CVExprNode* constant = value->kind == kCVNodeHostVariable ? static_cast<CVHostVariable*>(value)->bound : value;
    if (constant == nullptr || constant->kind != kCVNodeConstant || (constant->type & kCVTypeMask) != type ||
        (value->type & kCVTypeMask) != type || static_cast<const CVConstant*>(constant)->value == nullptr ||
        !cvIsRowColumn(statement, column))
        return kGeneralTest;
    auto* ref = static_cast<CVColumnRef*>(column);
    const CVRowBuffer* row = cvLiveLeafRow(statement, static_cast<const CVTableSourceBase*>(ref->source));
    if (row == nullptr || row->Table() == nullptr || ref->column >= row->Table()->ColumnCount())
        return kGeneralTest;
    constexpr uint8_t kResultFlags = kCVNodeNull | kCVNodeTrue;
    const bool columnNull = row->NullBit(ref->column);
    column->flags = static_cast<uint8_t>((column->flags & ~kResultFlags) | (columnNull ? kCVNodeNull : 0));
    if (value != constant)
        cvCopyNullAndTrue(value, constant);
    int truth = 0;
    if (!columnNull && (value->flags & kCVNodeNull) == 0) {
        const int c = cvCompareStoredValues(column->type, row->ColumnData(ref->column),
                                            static_cast<const CVConstant*>(constant)->value);
        truth = cvComparisonHolds(op->op, c) ? 1 : -1;
    }
    op->flags = static_cast<uint8_t>(op->flags & ~kResultFlags);
    if (truth > 0)
        op->flags |= kCVNodeTrue;
    else if (truth == 0)
        op->flags |= kCVNodeNull;
    return truth;
}

// The truth of the terms of a conjunction, taken in the order its test takes them, where each is decided without
// the row (cvTruthWithoutRow) up to the first FALSE: then the test evaluates none of them. 0 where one needs the
// row.
int conjunctionTruthWithoutRow(CVStatement* statement, CVExprNode* node) {
    while (cvIsConjunctionLink(node)) {
        auto* op = static_cast<CVOperator*>(node);
        const int first = conjunctionTruthWithoutRow(statement, op->first);
        if (first <= 0)
            return first;
        node = op->second;
    }
    return cvTruthWithoutRow(statement, node);
}

CVListItem* itemAt(CVListItem* list, uint16_t column) {
    CVListItem* item = list;
    for (uint16_t i = 0; item != nullptr && i < column; ++i)
        item = item->Next();
    return item;
}

// Opens (or resets) each input in turn; the first whose result is not the start state ends the operation.
template <typename F>
int openEach(CVRowSource* const* inputs, uint16_t count, int direction, F op) {
    for (uint16_t i = 0; i < count; ++i) {
        if (inputs[i] == nullptr)
            continue;
        int r = op(inputs[i]);
        if (r != cvStartState(direction))
            return r;
    }
    return cvStartState(direction);
}

// The columns of source that condition reads (bit c for column c), where it reads them only as plain column
// references beside constants, parameters, operators and function calls. False for anything else: a
// sub-query reads the row through references the walk does not see (the bounds of its own index ranges
// among them), as do CASE, aliases and kept values. With ownOnly, also false where it reads another source's
// column.
bool earlyTestColumns(CVExprNode* condition, const CVRowSource* source, uint64_t* columns, bool ownOnly = false) {
    *columns = 0;
    if (condition == nullptr)
        return false;
    bool plain = true;
    CVExprWalk walk;
    cvWalkStart(&walk, condition);
    // The walk turns links round while it runs: it goes to its end whatever it meets.
    while (CVExprNode* node = cvWalkNext(&walk)) {
        switch (node->kind) {
            case kCVNodeColumnRef: {
                const auto* ref = static_cast<const CVColumnRef*>(node);
                if (ref->source != source) {
                    plain = plain && !ownOnly;
                    break;
                }
                if (ref->column >= 63)
                    plain = false;
                else
                    *columns |= cvColumnUsedBit(ref->column);
                break;
            }
            case kCVNodeConstant:
            case kCVNodeHostVariable:
            case kCVNodeListItem:
            case kCVNodeOperator:
            case kCVNodeFunctionRef:
                break;
            default:
                plain = false;
                break;
        }
    }
    return plain && *columns != 0;
}

}  // namespace

// Filter ------------------------------------------------------------------------------------------------------

int CVFilterSource::Open(CVCursor* cursor, int direction) {
    const int opened = input->Open(cursor, direction);
    PrepareEarlyTest(cursor);
    return opened;
}

bool CVFilterSource::WorkOutEarlyTest() const {
    earlyTermCount_ = 0;
    restTerms_ = nullptr;
    const uint8_t inputKind = cvRowSourceKind(input->kind);
    if (condition == nullptr || (inputKind != kCVRsScan && inputKind != kCVRsLikeScan))
        return false;
    if (earlyTestColumns(condition, input, &earlyColumns_))
        return true;
    // The plain terms that lead the conjunction (AND nodes and sequences, walked in the order the predicate
    // tests them): they are tested in that order before any other term, so a row that one of them finds FALSE
    // ends where the whole condition's test would end, with nothing else tested. Only terms of the scan's own
    // columns: one that reads an outer row is mostly the join's key, which the index the scan walks holds to
    // already, so that every row would pass and be read twice.
    // A term that is itself a conjunction is taken apart into its own terms, in the order they are tested, where
    // they fit: each is then tested as the conjunction's walk tests it.
    const auto addTerm = [this](CVExprNode* term) {
        CVExprNode* parts[kMaxEarlyTerms];
        uint8_t count = 0;
        CVExprNode* at = term;
        while (count + 1 < kMaxEarlyTerms && cvIsConjunctionLink(at)) {
            parts[count++] = static_cast<CVOperator*>(at)->first;
            at = static_cast<CVOperator*>(at)->second;
        }
        parts[count++] = at;
        if (at == nullptr || cvIsConjunctionLink(at) || earlyTermCount_ + count > kMaxEarlyTerms) {
            earlyTerms_[earlyTermCount_++] = term;
            return;
        }
        for (uint8_t i = 0; i < count; ++i)
            earlyTerms_[earlyTermCount_++] = parts[i];
    };
    uint64_t all = 0;
    CVExprNode* node = condition;
    while (earlyTermCount_ < kMaxEarlyTerms && cvIsConjunctionLink(node)) {
        auto* op = static_cast<CVOperator*>(node);
        uint64_t columns = 0;
        if (!earlyTestColumns(op->first, input, &columns, true))
            break;
        addTerm(op->first);
        all |= columns;
        node = op->second;
    }
    earlyColumns_ = all;
    restTerms_ = node;
    return earlyTermCount_ > 0;
}

int CVFilterSource::EarlyTerms(CVCursor* cursor) const {
    if (earlyTermCount_ == 0)
        return predicateOf(cursor, condition);
    earlyDecided_ = false;
    bool unknown = false;
    CVStatement* statement = cvStatementOf(cursor);
    for (uint8_t i = 0; i < earlyTermCount_; ++i) {
        // FALSE (or an error: the caller tells them apart) ends the test. UNKNOWN does not: the terms after
        // it are still tested, on the whole row, unless they are decided without it.
        int p = dateColumnTerm(statement, earlyTerms_[i]);
        if (p == kGeneralTest)
            p = predicateOf(cursor, earlyTerms_[i]);
        else if (cvErrorPending())
            p = kCVFetchError;
        if (p < 0)
            return p;
        unknown = unknown || p == 0;
    }
    // The whole condition's test would find these terms as they are now (they read only the row's columns) and
    // then decide the rest as below. The rest's truth is worked out once a fetch: nothing changes the tables it
    // looks at while one runs.
    if (!restTruthKnown_) {
        restTruth_ = static_cast<int8_t>(conjunctionTruthWithoutRow(statement, restTerms_));
        restTruthKnown_ = true;
    }
    if (const int rest = restTruth_; rest != 0) {
        if (unknown || rest < 0)
            return unknown ? 0 : -1;
        earlyDecided_ = true;
    }
    return 1;
}

void CVFilterSource::PrepareEarlyTest(CVCursor* cursor) {
    if (earlyTest_ == 0)
        earlyTest_ = WorkOutEarlyTest() ? 1 : -1;
    earlyRead_ = CVLeafReadSet{};
    leadRead_ = CVLeafReadSet{};
    textTerm_ = nullptr;
    if (earlyTest_ <= 0)
        return;
    auto* scan = static_cast<CVTableSourceBase*>(input);
    if (!scan->NarrowReadSet(cursor, earlyColumns_, &earlyRead_)) {
        earlyRead_ = CVLeafReadSet{};
        return;
    }
    // Where the scan reads a passing row's rest from where the narrow read stopped, the narrow read copies the
    // positions it walks past too: the rest's read then starts after them.
    const bool onward = scan->ReadsRestOnward(cursor);
    if (onward)
        earlyRead_.skip = 0;
    earlyRate_.onward = onward;
    leadRate_.onward = onward;
    // The term the conjunction tests first: where it is FALSE, so is the whole condition, and nothing after it is
    // tested.
    const CVExprNode* leading = condition;
    while (cvIsConjunctionLink(leading))
        leading = static_cast<const CVOperator*>(leading)->first;
    uint16_t textColumn = 0;
    if (cvTextColumnTerm(leading, input, &textColumn) && textColumn < earlyRead_.table->ColumnCount()) {
        textTerm_ = leading;
        textPosition_ = earlyRead_.table->columns[textColumn].storagePosition;
    }
    leadTerm_ = nullptr;
    uint64_t leadColumns = 0;
    if (!cvIsConjunctionLink(condition))
        return;
    CVExprNode* first = static_cast<CVOperator*>(condition)->first;
    if (!earlyTestColumns(first, input, &leadColumns, true) || !scan->NarrowReadSet(cursor, leadColumns, &leadRead_) ||
        leadRead_.count >= earlyRead_.count) {
        leadRead_ = CVLeafReadSet{};
        return;
    }
    if (onward)
        leadRead_.skip = 0;
    leadTerm_ = first;
}

void CVFilterSource::PassRate::Count(bool pass) {
    if (rows >= (1u << 30)) {
        rows /= 2;
        passed /= 2;
    }
    ++rows;
    if (pass)
        ++passed;
    if (tryingAgain && rows >= kTrialRows && Wanted()) {
        // The trial after a rest kept it on: the next rest is the first's again.
        tryingAgain = false;
        restRows = 0;
    }
}

void CVFilterSource::PassRate::Rest() {
    constexpr uint32_t kFirstRestRows = 4096;
    constexpr uint32_t kLongestRestRows = uint32_t{1} << 24;
    if (restRows == 0)
        restRows = kFirstRestRows;
    else if (tryingAgain && restRows < kLongestRestRows)
        restRows *= 2;  // the trial after the last rest turned it off again
    tryingAgain = false;
    if (++resting >= restRows) {
        rows = 0;
        passed = 0;
        resting = 0;
        tryingAgain = true;
    }
}

bool CVFilterSource::PassRate::Wanted() const {
    return rows < kTrialRows || passed <= (onward ? rows / 4 * 3 : rows / 4);
}

bool CVFilterSource::LeadTestWanted() const { return leadRead_.table != nullptr && leadRate_.Wanted(); }

bool CVFilterSource::EarlyTestWanted() const { return earlyRead_.table != nullptr && earlyRate_.Wanted(); }

bool CVFilterSource::TestWholeRow(CVTableSourceBase* scan, CVCursor* cursor, int* p) const {
    if (!scan->ReadRestOfRow(cursor))
        return false;
    // Only some terms were tested: the whole condition decides on the whole row, unless the rest was decided
    // without it.
    if (earlyTermCount_ != 0 && !earlyDecided_)
        *p = predicateOf(cursor, condition);
    return true;
}

bool CVFilterSource::TestLeadInWalk(void* context) {
    auto* w = static_cast<WalkState*>(context);
    w->tested = true;
    w->p = predicateOf(w->cursor, w->filter->leadTerm_);
    if (w->p == kCVFetchError && cvErrorPending())
        return true;
    w->rate->Count(w->p >= 0);
    // FALSE ends the conjunction; UNKNOWN does not (its other terms are still evaluated): the walk ends on it.
    if (w->p >= 0)
        return true;
    if (cvInterruptPosted()) {
        w->interrupted = true;
        return true;
    }
    // Where the test goes off, the walk ends on the row it refused.
    return !w->filter->LeadTestWanted();
}

bool CVFilterSource::TestEarlyInWalk(void* context) {
    auto* w = static_cast<WalkState*>(context);
    w->tested = true;
    w->p = w->filter->EarlyTerms(w->cursor);
    if (w->p == kCVFetchError && cvErrorPending())
        return true;
    w->rate->Count(w->p == 1);
    // FALSE and UNKNOWN both refuse the row.
    if (w->p == 1)
        return true;
    if (cvInterruptPosted()) {
        w->interrupted = true;
        return true;
    }
    return false;
}

int CVFilterSource::TestTextInWalk(void* context, const uint8_t* text, size_t length) {
    auto* w = static_cast<WalkState*>(context);
    if (cvTextTermTestText(w->text, text, length) >= 0)
        return 0;
    // A request to stop is seen by the test of a row that is read.
    if (cvInterruptPosted())
        return 0;
    w->rate->Count(false);
    return -1;
}

const CVRowTest* CVFilterSource::InWalkTest(CVTableSourceBase* scan, CVCursor* cursor, bool (*test)(void*),
                                            WalkState* walk, CVRowTest* out) const {
    if (!scan->TestsRowsInWalk(cursor))
        return nullptr;
    *out = CVRowTest{test, walk, &scan->rowsReturned};
    if (textTerm_ != nullptr && walk->text != nullptr) {
        *walk->text = CVTextTermTest{};
        walk->text->term = textTerm_;
        out->textTest = &TestTextInWalk;
        out->textPosition = textPosition_;
    }
    return out;
}

int CVFilterSource::Fetch(CVCursor* cursor, int direction) {
    restTruthKnown_ = false;
    if (LeadTestWanted()) {
        auto* scan = static_cast<CVTableSourceBase*>(input);
        // On a walk of the row directory the lead term is tested inside the walk: a row it finds FALSE is passed
        // over there, and the walk ends on any other (with its result), on an error, on a request to stop, or
        // where the test goes off.
        CVTextTermTest textTest;
        WalkState walk{this, cursor, &leadRate_};
        walk.text = &textTest;
        CVRowTest inWalk;
        const CVRowTest* test = InWalkTest(scan, cursor, &TestLeadInWalk, &walk, &inWalk);
        for (;;) {
            walk.tested = false;
            const int r = scan->FetchReading(cursor, direction, &leadRead_, test);
            if (r != kCVOnRow)
                return r;
            if (walk.interrupted)
                return kCVFetchError;
            int p = walk.tested ? walk.p : predicateOf(cursor, leadTerm_);
            if (p == kCVFetchError && cvErrorPending())
                return kCVFetchError;
            // FALSE ends the conjunction; UNKNOWN does not (its other terms are still evaluated). A row it
            // leaves is read up to the early test's positions and tested as the early test tests it.
            if (!walk.tested)
                leadRate_.Count(p >= 0);
            if (p >= 0) {
                if (!scan->ReadRestOfRow(cursor, &earlyRead_))
                    return kCVFetchError;
                p = EarlyTerms(cursor);
                if (p == 1 && !TestWholeRow(scan, cursor, &p))
                    return kCVFetchError;
                if (p == kCVFetchError && cvErrorPending())
                    return kCVFetchError;
                if (p == 1)
                    return CountRow(kCVOnRow);
            }
            if (cvInterruptPosted())
                return kCVFetchError;
            if (!LeadTestWanted())
                break;
        }
    }
    auto* early = EarlyTestWanted() ? static_cast<CVTableSourceBase*>(input) : nullptr;
    // Likewise the early test, inside the walk where it can be: the walk ends on a row it passes, on an error or
    // on a request to stop.
    CVTextTermTest textTest;
    WalkState walk{this, cursor, &earlyRate_};
    walk.text = &textTest;
    CVRowTest inWalk;
    const CVRowTest* test = early != nullptr ? InWalkTest(early, cursor, &TestEarlyInWalk, &walk, &inWalk) : nullptr;
    for (;;) {
        // A narrow test that went off is tried again now and then (PassRate), before the next row is read.
        if (leadRead_.table != nullptr) {
            leadRate_.Rest();
            if (leadRate_.Wanted())
                return Fetch(cursor, direction);
        }
        if (early == nullptr && earlyRead_.table != nullptr) {
            earlyRate_.Rest();
            if (earlyRate_.Wanted()) {
                early = static_cast<CVTableSourceBase*>(input);
                test = InWalkTest(early, cursor, &TestEarlyInWalk, &walk, &inWalk);
            }
        }
        walk.tested = false;
        int r = early != nullptr ? early->FetchReading(cursor, direction, &earlyRead_, test)
                                 : input->Fetch(cursor, direction);
        if (r != kCVOnRow)
            return r;
        if (walk.interrupted)
            return kCVFetchError;
        // FALSE and UNKNOWN both skip the row. Of a condition that an index walk below holds in part, only the
        // rest is tested (none of it where the walk holds it all).
        int p = 1;
        if (walk.tested) {
            p = walk.p;
        } else if (early != nullptr) {
            p = EarlyTerms(cursor);
        } else {
            CVExprNode* rest = input->kind == kCVRsIndexScan
                                   ? static_cast<CVIndexScanSource*>(input)->UnheldPart(cursor, direction, condition)
                                   : condition;
            if (rest != nullptr)
                p = predicateOf(cursor, rest);
        }
        if (p == kCVFetchError && cvErrorPending())
            return kCVFetchError;
        if (early != nullptr) {
            if (!walk.tested)
                earlyRate_.Count(p == 1);
            if (p == 1 && !TestWholeRow(early, cursor, &p))
                return kCVFetchError;
            if (p == kCVFetchError && cvErrorPending())
                return kCVFetchError;
        }
        if (p == 1)
            return CountRow(kCVOnRow);
        // A filter may pass over every row of a long input: a request to stop is seen here too.
        if (cvInterruptPosted())
            return kCVFetchError;
    }
}

int CVFilterSource::Reset(CVCursor* cursor, int direction) {
    const int reset = input->Reset(cursor, direction);
    PrepareEarlyTest(cursor);
    return reset;
}

int CVFilterSource::Close(CVCursor* cursor) {
    return input->Close(cursor);
}

int CVFilterSource::GetState(CVCursor* cursor) {
    return input->GetState(cursor);
}

void CVFilterSource::Layout(CVStatement* statement) {
    cvTreeAssignSlots(statement, &condition);
}

uint16_t CVFilterSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    return cvTreeCountSourceRefs(condition, source, list);
}

bool CVFilterSource::CurrentRowGone(CVCursor* cursor) {
    return input->CurrentRowGone(cursor);
}

void CVFilterSource::SetNullRow(CVCursor* cursor) {
    input->SetNullRow(cursor);
}

void CVFilterSource::LoadWholeRow(CVCursor* cursor) {
    input->LoadWholeRow(cursor);
}

// Join ----------------------------------------------------------------------------------------------------------

int CVJoinSource::InnerReset(CVCursor* cursor, int direction) {
    if (keptInner == nullptr)
        return keyed != nullptr ? cvKeyedReset(this, cursor, direction) : right->Reset(cursor, direction);
    uint8_t* keep = cvStateOf(cursor, keptInner) + cvLeafStateAt() + kCVLeafKeepRows;
    *keep = 1;
    const int r = keyed != nullptr ? cvKeyedReset(this, cursor, direction) : right->Reset(cursor, direction);
    *keep = 0;
    return r;
}

int CVJoinSource::InnerFetch(CVCursor* cursor, int direction) {
    return keyed != nullptr ? cvKeyedFetch(this, cursor, direction) : right->Fetch(cursor, direction);
}

int CVJoinSource::Open(CVCursor* cursor, int direction) {
    if (keyed != nullptr)
        cvKeyedOpen(this, cursor);
    CVRowSource* inputs[2] = {left, right};
    int r = openEach(inputs, 2, direction, [&](CVRowSource* s) { return s->Open(cursor, direction); });
    if (r == cvStartState(direction))
        cvStoreState(cvStateOf(cursor, this), r);
    return r;
}

int CVJoinSource::Reset(CVCursor* cursor, int direction) {
    if (keyed != nullptr)
        cvKeyedResetJoin(this, cursor);
    CVRowSource* inputs[2] = {left, right};
    int r = openEach(inputs, 2, direction, [&](CVRowSource* s) { return s->Reset(cursor, direction); });
    if (r == cvStartState(direction))
        cvStoreState(cvStateOf(cursor, this), r);
    return r;
}

int CVJoinSource::Fetch(CVCursor* cursor, int direction) {
    uint8_t* state = cvStateOf(cursor, this);
    const int start = cvStartState(direction);
    bool advance = false;
    if (cursor->flags & kCVCursorRowChanged)
        advance = left->CurrentRowGone(cursor);
    if (firstMatchOnly) {
        int r = left->Fetch(cursor, direction);
        if (r != kCVOnRow) {
            r = r == kCVFetchError ? kCVFetchError : cvEndState(direction);
            cvStoreState(state, r);
            return r;
        }
        r = InnerReset(cursor, direction);
        if (r != start)
            return r;
        advance = false;
    } else if (left->GetState(cursor) != kCVOnRow) {
        advance = true;
    }
    for (;;) {
        if (advance) {
            int r = left->Fetch(cursor, direction);
            if (r != kCVOnRow) {
                cvStoreState(state, r);
                return r;
            }
            r = InnerReset(cursor, direction);
            if (r != start)
                return r;
        }
        int r = InnerFetch(cursor, direction);
        if (r == kCVFetchError) {
            cvStoreState(state, r);
            return r;
        }
        if (r != kCVOnRow) {
            advance = true;
            continue;
        }
        if (noPredicate)
            break;
        int p = predicateOf(cursor, condition);
        if (p == kCVFetchError && cvErrorPending()) {
            cvStoreState(state, kCVFetchError);
            return kCVFetchError;
        }
        if (p == 1)
            break;
        advance = false;
    }
    cvStoreState(state, kCVOnRow);
    return CountRow(kCVOnRow);
}

int CVJoinSource::Close(CVCursor* cursor) {
    if (keyed != nullptr)
        cvKeyedClose(this, cursor);
    int r = left->Close(cursor);
    if (r != kCVClosed)
        return r;
    r = right->Close(cursor);
    if (r != kCVClosed)
        return r;
    cvStoreState(cvStateOf(cursor, this), kCVClosed);
    return kCVClosed;
}

int CVJoinSource::GetState(CVCursor* cursor) {
    int s = cvLoadState(cvStateOf(cursor, this));
    return s == 0 ? kCVClosed : s;
}

void CVJoinSource::Layout(CVStatement* statement) {
    cvTreeAssignSlots(statement, &condition);
    if (keyed != nullptr)
        cvKeyedLayout(this, statement);
}

uint16_t CVJoinSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    return cvTreeCountSourceRefs(condition, source, list);
}

bool CVJoinSource::CurrentRowGone(CVCursor* cursor) {
    return left->CurrentRowGone(cursor) || right->CurrentRowGone(cursor);
}

void CVJoinSource::SetNullRow(CVCursor* cursor) {
    left->SetNullRow(cursor);
    right->SetNullRow(cursor);
}

void CVJoinSource::LoadWholeRow(CVCursor* cursor) {
    left->LoadWholeRow(cursor);
    right->LoadWholeRow(cursor);
}

void CVJoinSource::ReplaceInput(CVRowSource* oldInput, CVRowSource* newInput) {
    if (left == oldInput)
        left = newInput;
    else if (right == oldInput)
        right = newInput;
}

// Left outer join ---------------------------------------------------------------------------------------------

int CVOuterJoinSource::Open(CVCursor* cursor, int direction) {
    int r = CVJoinSource::Open(cursor, direction);
    cvStateOf(cursor, this)[1] = 0;
    return r;
}

int CVOuterJoinSource::Reset(CVCursor* cursor, int direction) {
    int r = CVJoinSource::Reset(cursor, direction);
    cvStateOf(cursor, this)[1] = 0;
    return r;
}

int CVOuterJoinSource::Fetch(CVCursor* cursor, int direction) {
    uint8_t* state = cvStateOf(cursor, this);
    uint8_t& matched = state[1];
    const int start = cvStartState(direction);
    auto nextOuter = [&]() -> int {
        int r = left->Fetch(cursor, direction);
        if (r != kCVOnRow) {
            cvStoreState(state, r);
            return r;
        }
        matched = 0;
        r = InnerReset(cursor, direction);
        return r == start ? kCVOnRow : r;
    };
    bool resume = left->GetState(cursor) == kCVOnRow && matched;
    if (resume && (cursor->flags & kCVCursorPositionInvalid) && left->CurrentRowGone(cursor))
        resume = false;
    if (!resume) {
        int r = nextOuter();
        if (r != kCVOnRow)
            return r;
    }
    for (;;) {
        for (;;) {
            int r = InnerFetch(cursor, direction);
            if (r == kCVBeforeFirst || r == kCVAfterLast)
                break;
            if (r != kCVOnRow) {
                cvStoreState(state, r);
                return r;
            }
            int p = noPredicate ? 1 : predicateOf(cursor, condition);
            if (p == kCVFetchError && cvErrorPending()) {
                cvStoreState(state, kCVFetchError);
                return kCVFetchError;
            }
            if (p == 1) {
                cvStoreState(state, kCVOnRow);
                matched = 1;
                return CountRow(kCVOnRow);
            }
            if (cvInterruptPosted()) {
                cvStoreState(state, kCVFetchError);
                return kCVFetchError;
            }
        }
        if (!matched) {
            // The outer row had no partner: it comes once with NULL inner columns, and the next fetch moves
            // the outer on (matched stays clear).
            right->SetNullRow(cursor);
            cvStoreState(state, kCVOnRow);
            return CountRow(kCVOnRow);
        }
        int r = nextOuter();
        if (r != kCVOnRow)
            return r;
    }
}

// Row limit -----------------------------------------------------------------------------------------------------

namespace {

struct LimitState {
    uint8_t* block;
    uint32_t Position() const { return cvGet32(block); }
    void SetPosition(uint32_t p) const { cvPut32(block, p); }
    int State() const {
        int s = cvLoadState(block + 4);
        return s == 0 ? kCVClosed : s;
    }
    void SetState(int s) const { cvStoreState(block + 4, s); }
    uint8_t& FirstFetch() const { return block[5]; }
};

}  // namespace

int CVRowLimitSource::Open(CVCursor* cursor, int direction) {
    LimitState st{cvStateOf(cursor, this)};
    // The window is counted from the input's start, so the input always runs forward from there.
    int r = input->Open(cursor, 1);
    st.SetPosition(0);
    st.FirstFetch() = 1;
    if (r != kCVBeforeFirst) {
        st.SetState(r);
        return r;
    }
    st.SetState(cvStartState(direction));
    return cvStartState(direction);
}

int CVRowLimitSource::Reset(CVCursor* cursor, int direction) {
    LimitState st{cvStateOf(cursor, this)};
    int r = input->Reset(cursor, 1);
    if (r != kCVBeforeFirst)
        return r;
    st.SetPosition(0);
    st.SetState(cvStartState(direction));
    st.FirstFetch() = 1;
    return cvStartState(direction);
}

int CVRowLimitSource::Close(CVCursor* cursor) {
    LimitState st{cvStateOf(cursor, this)};
    st.SetPosition(0);
    int r = input->Close(cursor);
    if (r == kCVClosed)
        st.SetState(kCVClosed);
    return r;
}

int CVRowLimitSource::GetState(CVCursor* cursor) {
    return LimitState{cvStateOf(cursor, this)}.State();
}

int CVRowLimitSource::Fetch(CVCursor* cursor, int direction) {
    LimitState st{cvStateOf(cursor, this)};
    if (st.State() == kCVClosed)
        return kCVFetchError;
    if (st.FirstFetch()) {
        st.FirstFetch() = 0;
        st.SetPosition(0);
        if (endRow <= firstRow) {
            // An empty window: later moves find it empty from either side.
            st.SetPosition(firstRow - 1);
            st.SetState(cvEndState(direction));
            return cvEndState(direction);
        }
        // Forward: read up to the window's first row; backward: up to its last.
        const uint32_t target = direction > 0 ? firstRow : endRow - 1;
        int r = kCVBeforeFirst;
        uint32_t position = 0;
        while (position < target) {
            r = input->Fetch(cursor, 1);
            if (r != kCVOnRow)
                break;
            // Positions count the rows of the input's whole order, some of which it may have passed over.
            position += position == 0 ? 1 + input->RowsPassedOver(cursor) : 1;
        }
        if (r == kCVAfterLast && direction < 0) {
            // Fewer rows than the window's end: the window ends with the input's last row, if the window
            // holds any row at all.
            if (position >= firstRow) {
                r = input->Fetch(cursor, -1);
            } else {
                r = kCVBeforeFirst;
                position = firstRow - 1;
            }
        } else if (r == kCVAfterLast) {
            position = position + 1;
        }
        st.SetPosition(position);
        st.SetState(r);
        return CountRow(r);
    }
    const uint32_t position = st.Position();
    if (direction > 0) {
        if (st.State() == kCVAfterLast)
            return kCVAfterLast;
        if (position + 1 >= endRow) {
            st.SetState(kCVAfterLast);
            st.SetPosition(endRow);
            return kCVAfterLast;
        }
        st.SetPosition(position + 1);
        // Coming back from before the window: the input still stands on its first row.
        int r = position + 1 == firstRow ? input->GetState(cursor) : input->Fetch(cursor, 1);
        st.SetState(r);
        return CountRow(r);
    }
    if (st.State() == kCVBeforeFirst)
        return kCVBeforeFirst;
    if (position == endRow) {
        // Coming back from after the window: the input still stands on its last row.
        st.SetPosition(position - 1);
        int r = input->GetState(cursor);
        st.SetState(r);
        return CountRow(r);
    }
    if (position <= firstRow) {
        st.SetState(kCVBeforeFirst);
        st.SetPosition(firstRow - 1);
        return kCVBeforeFirst;
    }
    st.SetPosition(position - 1);
    int r = input->Fetch(cursor, -1);
    st.SetState(r);
    return CountRow(r);
}

bool CVRowLimitSource::CurrentRowGone(CVCursor* cursor) {
    return input->CurrentRowGone(cursor);
}

void CVRowLimitSource::SetNullRow(CVCursor* cursor) {
    input->SetNullRow(cursor);
}

void CVRowLimitSource::LoadWholeRow(CVCursor* cursor) {
    input->LoadWholeRow(cursor);
}

// Union-all -----------------------------------------------------------------------------------------------------

namespace {

struct UnionState {
    uint8_t* block;
    int Index() const { return static_cast<int16_t>(cvGet16(block)); }
    void SetIndex(int i) const { cvPut16(block, static_cast<uint16_t>(static_cast<int16_t>(i))); }
    int State() const {
        int s = cvLoadState(block + 2);
        return s == 0 ? kCVClosed : s;
    }
    void SetState(int s) const { cvStoreState(block + 2, s); }
};

}  // namespace

int CVUnionAllSource::Open(CVCursor* cursor, int direction) {
    int r = openEach(branches, branchCount, direction, [&](CVRowSource* s) { return s->Open(cursor, direction); });
    if (r != cvStartState(direction))
        return r;
    UnionState st{cvStateOf(cursor, this)};
    st.SetIndex(direction > 0 ? 0 : branchCount - 1);
    st.SetState(r);
    return r;
}

int CVUnionAllSource::Reset(CVCursor* cursor, int direction) {
    int r = openEach(branches, branchCount, direction, [&](CVRowSource* s) { return s->Reset(cursor, direction); });
    if (r != cvStartState(direction))
        return r;
    UnionState st{cvStateOf(cursor, this)};
    st.SetIndex(direction > 0 ? 0 : branchCount - 1);
    st.SetState(r);
    return r;
}

int CVUnionAllSource::Fetch(CVCursor* cursor, int direction) {
    UnionState st{cvStateOf(cursor, this)};
    if (st.State() == kCVClosed)
        return kCVFetchError;
    if (cvAtFarEnd(st.State(), direction))
        return st.State();
    int index = st.Index();
    for (;;) {
        if (index < 0 || index >= branchCount) {
            st.SetIndex(direction > 0 ? branchCount - 1 : 0);
            st.SetState(cvEndState(direction));
            return cvEndState(direction);
        }
        int r = branches[index]->Fetch(cursor, direction);
        if (r == kCVOnRow) {
            st.SetIndex(index);
            if (outputLists != nullptr && !cvExprListVisit(cvStatementOf(cursor), outputLists[index])) {
                st.SetState(kCVFetchError);
                return kCVFetchError;
            }
            st.SetState(kCVOnRow);
            return CountRow(kCVOnRow);
        }
        // A failing input stops the statement: its error is posted.
        if (r == kCVFetchError) {
            st.SetState(kCVFetchError);
            return kCVFetchError;
        }
        index += direction > 0 ? 1 : -1;
        st.SetIndex(index);
    }
}

int CVUnionAllSource::Close(CVCursor* cursor) {
    for (uint16_t i = 0; i < branchCount; ++i)
        branches[i]->Close(cursor);
    UnionState{cvStateOf(cursor, this)}.SetState(kCVClosed);
    return kCVClosed;
}

int CVUnionAllSource::GetState(CVCursor* cursor) {
    return UnionState{cvStateOf(cursor, this)}.State();
}

bool CVUnionAllSource::IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) {
    if (outputLists == nullptr)
        return CVRowSource::IsColumnNullable(statement, column, position);
    for (int i = branchCount - 1; i >= 0; --i) {
        CVListItem* item = itemAt(outputLists[i], column);
        if (item != nullptr && item->IsNullable(statement))
            return true;
    }
    return false;
}

void CVUnionAllSource::Layout(CVStatement* statement) {
    if (outputLists == nullptr)
        return;
    for (uint16_t i = 0; i < branchCount; ++i)
        for (CVListItem* item = outputLists[i]; item != nullptr; item = item->Next())
            cvTreeAssignSlots(statement, &item->first);
}

int CVUnionAllSource::GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) {
    if (outputLists == nullptr)
        return CVRowSource::GetColumnFlags(statement, column, node);
    const int index = UnionState{cvStateIn(statement, this)}.Index();
    CVListItem* item = index >= 0 && index < branchCount ? itemAt(outputLists[index], column) : nullptr;
    if (item == nullptr || item->first == nullptr)
        return CVRowSource::GetColumnFlags(statement, column, node);
    if (!cvExprTreeVisit(statement, item->first))
        return 0;
    cvCopyNullAndTrue(node, item->first);
    return 1;
}

uint16_t CVUnionAllSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    uint16_t n = 0;
    if (outputLists != nullptr)
        for (uint16_t i = 0; i < branchCount; ++i)
            n = static_cast<uint16_t>(n + cvExprListCountOuterRefs(source, outputLists[i], list));
    return n;
}

void CVUnionAllSource::SetNullRow(CVCursor* cursor) {
    const int index = UnionState{cvStateOf(cursor, this)}.Index();
    if (index < 0 || index >= branchCount)
        return;
    branches[index]->SetNullRow(cursor);
    if (outputLists != nullptr)
        cvExprListVisit(cvStatementOf(cursor), outputLists[index]);
}

void CVUnionAllSource::LoadWholeRow(CVCursor* cursor) {
    for (uint16_t i = 0; i < branchCount; ++i)
        branches[i]->LoadWholeRow(cursor);
}

void CVUnionAllSource::ReplaceInput(CVRowSource* oldInput, CVRowSource* newInput) {
    for (uint16_t i = 0; i < branchCount; ++i)
        if (branches[i] == oldInput)
            branches[i] = newInput;
}

// Query block -----------------------------------------------------------------------------------------------------

int CVSelectSource::Open(CVCursor* cursor, int direction) {
    return input != nullptr ? input->Open(cursor, direction) : cvStartState(direction);
}

int CVSelectSource::Fetch(CVCursor* cursor, int direction) {
    if (input == nullptr)
        return cvEndState(direction);
    // Sub-queries run on the same cursor: the remembered position belongs to the statement's own moves.
    const uint8_t savedFlags = cursor->flags;
    const uint8_t savedDirection = cursor->direction;
    const uint32_t savedCount = cursor->count;
    int r = input->Fetch(cursor, direction);
    cursor->flags = savedFlags;
    cursor->direction = savedDirection;
    cursor->count = savedCount;
    if (r != kCVOnRow)
        return r;
    nullRow = false;
    if (!cvExprListVisit(cvStatementOf(cursor), outputs))
        return kCVFetchError;
    return CountRow(kCVOnRow);
}

int CVSelectSource::Reset(CVCursor* cursor, int direction) {
    return input != nullptr ? input->Reset(cursor, direction) : cvStartState(direction);
}

int CVSelectSource::Close(CVCursor* cursor) {
    return input != nullptr ? input->Close(cursor) : kCVClosed;
}

int CVSelectSource::GetState(CVCursor* cursor) {
    return input != nullptr ? input->GetState(cursor) : kCVAfterLast;
}

bool CVSelectSource::IsColumnNullable(CVStatement* statement, uint16_t column, uint16_t position) {
    CVListItem* item = itemAt(outputs, column);
    if (item == nullptr)
        return CVRowSource::IsColumnNullable(statement, column, position);
    return item->IsNullable(statement);
}

void CVSelectSource::Layout(CVStatement* statement) {
    if (blockFlags & kCVBlockLaidOut)
        return;
    blockFlags |= kCVBlockLaidOut;
    for (CVListItem* item = outputs; item != nullptr; item = item->Next())
        cvTreeAssignSlots(statement, &item->first);
    // Every other block joins the chain of sub-query blocks kept by the plan's root block.
    auto* root = statement->rootPlan;
    if (root == nullptr || root == this)
        return;
    const uint8_t k = cvRowSourceKind(root->kind);
    if (k != kCVRsSelect && k != kCVRsSubquery)
        return;
    CVSelectSource** link = &static_cast<CVSelectSource*>(root)->nextSubquery;
    while (*link != nullptr && *link != this)
        link = &(*link)->nextSubquery;
    *link = this;
}

int CVSelectSource::GetColumnFlags(CVStatement* statement, uint16_t column, CVExprNode* node) {
    CVListItem* item = itemAt(outputs, column);
    if (item == nullptr || item->first == nullptr)
        return CVRowSource::GetColumnFlags(statement, column, node);
    cvCopyNullAndTrue(node, item->first);
    return 1;
}

uint16_t CVSelectSource::CollectOuterReferences(CVRowSource* source, CVSourceRefList* list) {
    return cvExprListCountOuterRefs(source, outputs, list);
}

bool CVSelectSource::CurrentRowGone(CVCursor* cursor) {
    return input != nullptr && input->CurrentRowGone(cursor);
}

void CVSelectSource::SetNullRow(CVCursor* cursor) {
    nullRow = true;
    cvExprListSetNull(nullList);
    if (input != nullptr)
        input->SetNullRow(cursor);
}

void CVSelectSource::LoadWholeRow(CVCursor* cursor) {
    if (input != nullptr)
        input->LoadWholeRow(cursor);
}

bool CVSelectSource::EvaluateOutputs(CVStatement* statement) {
    return cvExprListVisit(statement, outputs);
}

// Keyset ------------------------------------------------------------------------------------------------------------

namespace {

// Re-reads each base row by its key (the key expressions of all tables, in table order). False when a key
// could not be assigned; a base row that no longer exists posts -197 and still counts as repositioned.
bool reposition(CVKeysetSource* keyset, CVCursor* cursor) {
    CVStatement* statement = cvStatementOf(cursor);
    CVListItem* item = keyset->keyValues;
    for (uint16_t i = 0; i < keyset->tableCount; ++i) {
        CVTableScanSource* base = keyset->tableScans[i];
        CVTableScan* scan = cvLeafScan(cursor, base);
        if (scan == nullptr || scan->Table() == nullptr)
            return false;
        CVTableDescriptor* table = scan->Table();
        const CVIndexDescriptor& index = table->indexes[base->indexNumber];
        CVRowBuffer* row = scan->Row();
        CVListItem* first = item;
        if (first == nullptr || !cvExprTreeVisit(statement, first->first))
            return true;  // the error stays pending
        if (first->first->flags & kCVNodeNull) {
            // The table is the missing side of an outer join.
            base->SetNullRow(cursor);
            cvStoreState(cvLeafStateByte(cursor, base), kCVBeforeFirst);
            for (uint16_t k = 0; k < index.KeyCount() && item != nullptr; ++k)
                item = item->Next();
            continue;
        }
        for (uint16_t k = 0; k < index.KeyCount() && item != nullptr; ++k, item = item->Next()) {
            if (k > 0 && !cvExprTreeVisit(statement, item->first))
                return false;
            CVExprNode* value = item->first;
            const CVColumnDescriptor& c = table->columns[index.KeyColumn(k)];
            if (value->flags & kCVNodeNull) {
                row->SetNull(index.KeyColumn(k), true);
                continue;
            }
            CVValue from;
            CVValue to;
            const uint8_t before = cvCurrent().errorCount;
            from.Set(statement->tempTableId, value->ValueAddress(statement), value->type, value->length);
            to.Set(statement->tempTableId, row->ColumnData(index.KeyColumn(k)), c.DataType(), c.size);
            CVValue::ConvertTo(&to, from);
            if (cvCurrent().errorCount != before && cvErrorPending())
                return false;
            row->SetNull(index.KeyColumn(k), false);
        }
        const bool found = scan->FindKey(row);
        cvStoreState(cvLeafStateByte(cursor, base), found ? kCVOnRow : kCVBeforeFirst);
    }
    return true;
}

}  // namespace

int CVKeysetSource::Open(CVCursor* cursor, int direction) {
    uint8_t* block = cvStateOf(cursor, this);
    cursor->flags |= kCVCursorKeepNoRow;
    int r;
    if (cursor->statement != nullptr) {
        r = input->Open(cursor, direction);
    } else {
        r = input->Open(cursor, 1);
        if (r != kCVAfterLast && r != kCVFetchError && source != nullptr)
            r = source->Open(cursor, direction);
    }
    if (r == kCVFetchError)
        return r;
    bool empty = r == kCVAfterLast && direction > 0;
    empty = empty || (r == kCVBeforeFirst && direction < 0);
    for (uint16_t i = 0; i < tableCount; ++i) {
        int s = tableScans[i]->Open(cursor, 1);
        if (s == kCVFetchError)
            return s;
        empty = empty || s == kCVAfterLast;
    }
    if (empty)
        return cvEndState(direction);
    cvStoreState(block, cvStartState(direction));
    block[1] = 1;
    return cvStartState(direction);
}

int CVKeysetSource::Fetch(CVCursor* cursor, int direction) {
    uint8_t* block = cvStateOf(cursor, this);
    int r = input->Fetch(cursor, direction);
    cvStoreState(block, r);
    if (r != kCVOnRow)
        return r;
    if (!reposition(this, cursor)) {
        cvStoreState(block, kCVFetchError);
        return kCVFetchError;
    }
    block[1] = 0;
    return CountRow(r);
}

int CVKeysetSource::Reset(CVCursor* cursor, int direction) {
    uint8_t* block = cvStateOf(cursor, this);
    if (cursor->statement == nullptr && source != nullptr) {
        int r = source->Reset(cursor, direction);
        if (r == kCVFetchError)
            return r;
    }
    int r = input->Reset(cursor, 1);
    if (r == kCVFetchError)
        return r;
    for (uint16_t i = 0; i < tableCount; ++i)
        tableScans[i]->Reset(cursor, 1);
    block[1] = 1;
    cvStoreState(block, cvStartState(direction));
    return cvStartState(direction);
}

int CVKeysetSource::Close(CVCursor* cursor) {
    if (cursor->statement == nullptr && source != nullptr)
        source->Close(cursor);
    input->Close(cursor);
    for (uint16_t i = 0; i < tableCount; ++i)
        tableScans[i]->Close(cursor);
    cvStoreState(cvStateOf(cursor, this), kCVClosed);
    return kCVClosed;
}

int CVKeysetSource::GetState(CVCursor* cursor) {
    int s = cvLoadState(cvStateOf(cursor, this));
    return s == 0 ? kCVClosed : s;
}

void CVKeysetSource::Layout(CVStatement* statement) {
    if (source != nullptr)
        cvPlanLayout(statement, source);
    for (CVListItem* item = keyValues; item != nullptr; item = item->Next())
        cvTreeAssignSlots(statement, &item->first);
    for (uint16_t i = 0; i < tableCount; ++i)
        cvPlanLayout(statement, tableScans[i]);
}

bool CVKeysetSource::CurrentRowGone(CVCursor* cursor) {
    for (uint16_t i = 0; i < tableCount; ++i)
        if (cvLoadState(cvLeafStateByte(cursor, tableScans[i])) == kCVOnRow && tableScans[i]->CurrentRowGone(cursor))
            return true;
    return false;
}

void CVKeysetSource::LoadWholeRow(CVCursor* cursor) {
    input->LoadWholeRow(cursor);
}
