// Placeholders for the run-time operations of the plan operators that are not written yet: each posts -301
// (internal error) so that a plan reaching one fails clearly instead of returning a wrong result.
#include "engine/core/CVErrorPost.h"
#include "engine/sql/CVRowSource.h"

namespace {
// Posts the error and also hands back the fetch error state, so a body can do both in one return
// statement. It has no other result, so the comparisons with kCVFetchError further down have a
// fixed outcome: they only turn the result into the bool or int that the caller's signature needs.
int notBuilt() {
    cvSetError(kCVErrInternal);
    return kCVFetchError;
}
}  // namespace

int CVRowSource::Open(CVCursor*, int) { return notBuilt(); }
int CVRowSource::Fetch(CVCursor*, int) { return notBuilt(); }
int CVRowSource::Reset(CVCursor*, int) { return notBuilt(); }
// Posts nothing and does not look at the cursor, so closing a plan after its Open failed leaves
// the code posted by that failure in place.
int CVRowSource::Close(CVCursor*) { return kCVClosed; }
int CVRowSource::GetState(CVCursor*) { return notBuilt(); }
// The comparison is false on every call: the answer is "not nullable", and only the posted error
// tells it from a computed one.
bool CVRowSource::IsColumnNullable(CVStatement*, uint16_t, uint16_t) { return notBuilt() != kCVFetchError; }
// Posts no error and changes nothing, so the statement and the operator keep the values they had.
void CVRowSource::Layout(CVStatement*) {}
// Gives 0, that is no flag bits, after posting the error; the node passed in is not touched.
int CVRowSource::GetColumnFlags(CVStatement*, uint16_t, CVExprNode*) { return notBuilt() == kCVFetchError ? 0 : 1; }
// Answers without an error, unlike the fetch operations: the current row counts as still there.
bool CVRowSource::CurrentRowGone(CVCursor*) { return false; }
void CVRowSource::SetNullRow(CVCursor*) {}
void CVRowSource::LoadWholeRow(CVCursor*) {}

// Defines the five cursor operations of class C by forwarding to the CVRowSource bodies above. The
// qualified names are needed: a plain Open(c, d) inside C::Open would find C's own member again
// and recurse without end. A change to one of the base bodies reaches every class listed below.
#define CV_STUB_CORE(C)                                                         \
    int C::Open(CVCursor* c, int d) { return CVRowSource::Open(c, d); }         \
    int C::Fetch(CVCursor* c, int d) { return CVRowSource::Fetch(c, d); }       \
    int C::Reset(CVCursor* c, int d) { return CVRowSource::Reset(c, d); }       \
    int C::Close(CVCursor* c) { return CVRowSource::Close(c); }                 \
    int C::GetState(CVCursor* c) { return CVRowSource::GetState(c); }

CV_STUB_CORE(CVSelectSource)
CV_STUB_CORE(CVTableSourceBase)
CV_STUB_CORE(CVDummySource)
CV_STUB_CORE(CVCountStarSource)
CV_STUB_CORE(CVFilterSource)
CV_STUB_CORE(CVJoinSource)
CV_STUB_CORE(CVRowLimitSource)
CV_STUB_CORE(CVUnionAllSource)
CV_STUB_CORE(CVKeysetSource)

int CVOuterJoinSource::Open(CVCursor* c, int d) { return CVRowSource::Open(c, d); }
int CVOuterJoinSource::Fetch(CVCursor* c, int d) { return CVRowSource::Fetch(c, d); }
int CVOuterJoinSource::Reset(CVCursor* c, int d) { return CVRowSource::Reset(c, d); }
int CVIndexScanSource::Fetch(CVCursor* c, int d) { return CVRowSource::Fetch(c, d); }
int CVIndexLookupSource::Fetch(CVCursor* c, int d) { return CVRowSource::Fetch(c, d); }

// A class can be listed here only if it declares all three members, since defining an undeclared
// member does not compile. CVUnionAllSource and CVKeysetSource get two of the three and are
// therefore written out after the list.
#define CV_STUB_ROWOPS(C)                                                        \
    bool C::CurrentRowGone(CVCursor* c) { return CVRowSource::CurrentRowGone(c); } \
    void C::SetNullRow(CVCursor* c) { CVRowSource::SetNullRow(c); }             \
    void C::LoadWholeRow(CVCursor* c) { CVRowSource::LoadWholeRow(c); }

CV_STUB_ROWOPS(CVSelectSource)
CV_STUB_ROWOPS(CVTableSourceBase)
CV_STUB_ROWOPS(CVFilterSource)
CV_STUB_ROWOPS(CVJoinSource)
CV_STUB_ROWOPS(CVRowLimitSource)
void CVUnionAllSource::SetNullRow(CVCursor* c) { CVRowSource::SetNullRow(c); }
void CVUnionAllSource::LoadWholeRow(CVCursor* c) { CVRowSource::LoadWholeRow(c); }
bool CVKeysetSource::CurrentRowGone(CVCursor* c) { return CVRowSource::CurrentRowGone(c); }
void CVKeysetSource::LoadWholeRow(CVCursor* c) { CVRowSource::LoadWholeRow(c); }

bool CVSelectSource::IsColumnNullable(CVStatement* s, uint16_t c, uint16_t p) { return CVRowSource::IsColumnNullable(s, c, p); }
bool CVTableSourceBase::IsColumnNullable(CVStatement* s, uint16_t c, uint16_t p) { return CVRowSource::IsColumnNullable(s, c, p); }
bool CVDummySource::IsColumnNullable(CVStatement* s, uint16_t c, uint16_t p) { return CVRowSource::IsColumnNullable(s, c, p); }
bool CVUnionAllSource::IsColumnNullable(CVStatement* s, uint16_t c, uint16_t p) { return CVRowSource::IsColumnNullable(s, c, p); }
int CVSelectSource::GetColumnFlags(CVStatement* s, uint16_t c, CVExprNode* n) { return CVRowSource::GetColumnFlags(s, c, n); }
int CVTableSourceBase::GetColumnFlags(CVStatement* s, uint16_t c, CVExprNode* n) { return CVRowSource::GetColumnFlags(s, c, n); }
int CVDummySource::GetColumnFlags(CVStatement* s, uint16_t c, CVExprNode* n) { return CVRowSource::GetColumnFlags(s, c, n); }
int CVUnionAllSource::GetColumnFlags(CVStatement* s, uint16_t c, CVExprNode* n) { return CVRowSource::GetColumnFlags(s, c, n); }

// These bodies are empty rather than forwarding, so a change to CVRowSource::Layout does not reach
// them.
void CVSelectSource::Layout(CVStatement*) {}
void CVTableSourceBase::Layout(CVStatement*) {}
void CVIndexScanSource::Layout(CVStatement*) {}
void CVLikeScanSource::Layout(CVStatement*) {}
void CVFilterSource::Layout(CVStatement*) {}
void CVJoinSource::Layout(CVStatement*) {}
void CVUnionAllSource::Layout(CVStatement*) {}
void CVKeysetSource::Layout(CVStatement*) {}

bool CVSelectSource::EvaluateOutputs(CVStatement*) { return notBuilt() != kCVFetchError; }

// Returns 0 and leaves the list as it was, so the count and the list agree that nothing was added.
uint16_t CVSelectSource::CollectOuterReferences(CVRowSource*, CVSourceRefList*) { return 0; }
uint16_t CVIndexScanSource::CollectOuterReferences(CVRowSource*, CVSourceRefList*) { return 0; }
uint16_t CVLikeScanSource::CollectOuterReferences(CVRowSource*, CVSourceRefList*) { return 0; }
uint16_t CVFilterSource::CollectOuterReferences(CVRowSource*, CVSourceRefList*) { return 0; }
uint16_t CVJoinSource::CollectOuterReferences(CVRowSource*, CVSourceRefList*) { return 0; }
uint16_t CVUnionAllSource::CollectOuterReferences(CVRowSource*, CVSourceRefList*) { return 0; }
// Returns the operator itself, so a caller that stores the result where the operator was keeps the
// same plan node.
CVRowSource* CVIndexScanSource::RemapReferences(CVCompiler*) { return this; }
CVRowSource* CVLikeScanSource::RemapReferences(CVCompiler*) { return this; }

// Swaps one input pointer and leaves the old operator alone. At most one side changes: if both
// were o, only left would become n. An o that is neither input changes nothing.
void CVJoinSource::ReplaceInput(CVRowSource* o, CVRowSource* n) {
    if (left == o)
        left = n;
    else if (right == o)
        right = n;
}
// Goes through all branches without stopping at a match, so an operator that appears twice is
// replaced in both places.
void CVUnionAllSource::ReplaceInput(CVRowSource* o, CVRowSource* n) {
    for (uint16_t i = 0; i < branchCount; ++i)
        if (branches[i] == o)
            branches[i] = n;
}

// A hand-written copy constructor copies only what it names, here the base part. Clearing
// scanOrder afterwards means the copy does not take over the order of the scan it came from; the
// plan text shows the index name for a plain scan with scanOrder 0.
CVTableScanSource::CVTableScanSource(const CVTableScanSource& other) : CVTableSourceBase(other) {
    scanOrder = 0;
}
CVIndexScanSource::CVIndexScanSource(const CVTableScanSource& scan) : CVIndexScanSource(scan, kCVRsIndexScan) {}
// The kind is an inherited member, so it cannot stand in the initializer list; it is set in the
// body, after the base copy, and replaces whatever kind that copy left.
CVIndexScanSource::CVIndexScanSource(const CVTableScanSource& scan, uint8_t k) : CVTableScanSource(scan) {
    kind = k;
}
// The operator keeps the kind kCVRsIndexScan, so code that switches on the kind treats it as an
// index scan. The flag is added with |=, which preserves the access flags copied from the scan.
CVIndexLookupSource::CVIndexLookupSource(const CVTableScanSource& scan) : CVIndexScanSource(scan) {
    accessFlags |= kCVAccessSingleRow;
}
CVLikeScanSource::CVLikeScanSource(const CVTableScanSource& scan) : CVIndexScanSource(scan, kCVRsLikeScan) {}
// The false comparison becomes 0 in the int result.
int CVIndexScanSource::Position(CVCursor*, int) { return notBuilt() != kCVFetchError; }
bool CVIndexScanSource::Qualifies(CVCursor*, int) { return false; }
int CVLikeScanSource::Position(CVCursor*, int) { return notBuilt() != kCVFetchError; }
bool CVLikeScanSource::Qualifies(CVCursor*, int) { return false; }

int cvRowSourceOpen(CVRowSource* source, CVCursor* cursor, int direction) { return source->Open(cursor, direction); }
// The one wrapper in this group that accepts a null source, answering -1; the others call through
// the pointer at once, so their callers must pass an operator.
int cvRowSourceClose(CVRowSource* source, CVCursor* cursor) { return source ? source->Close(cursor) : -1; }
int cvRowSourceReset(CVRowSource* source, CVCursor* cursor, int direction) { return source->Reset(cursor, direction); }
int cvRowSourceGetState(CVRowSource* source, CVCursor* cursor) { return source->GetState(cursor); }
int cvRowSourceSkip(CVRowSource*, CVCursor*, int, uint32_t, bool) { return notBuilt() != kCVFetchError; }
bool cvRowSourceExists(CVRowSource*, CVCursor*) { return notBuilt() != kCVFetchError; }
void cvPlanLayout(CVStatement*, CVRowSource*) {}
uint32_t cvRowSourceStateSize(uint8_t) { return 0; }
// The result is 0 with the error posted, so a caller that reads 0 as "not true" must also look at
// the pending error.
int cvEvalPredicate(CVStatement*, CVExprNode*) { return notBuilt() == kCVFetchError ? 0 : 1; }
void cvExprListSetNull(CVListItem*) {}
uint16_t cvExprListCountOuterRefs(CVRowSource*, CVListItem*, CVSourceRefList*) { return 0; }
