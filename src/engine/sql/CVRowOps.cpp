// Row-level operations shared by the DML executor, the temporary-result builder and the evaluator.
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/CVErrorPost.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVNumericMath.h"
#include "engine/core/values/CVValue.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"

bool cvStoreColumnValue(CVStatement* statement, CVExprNode* value, const CVColumnDescriptor& column,
                        CVRowBuffer* row) {
    if (value->flags & kCVNodeNull)
        return row->SetNullChecked(column.number, true);
    const uint8_t* source = value->ValueAddress(statement);
    if (source == nullptr) {
        // A node without a value of its own cannot be stored (a boolean, say): refuse rather than guess.
        cvSetError(kCVErrNotConvertible);
        cvSetRuntimeErrorPosition(statement, value->position);
        return false;
    }
    row->SetNull(column.number, false);
    if (const size_t width = cvIdentityCopyBytes(value->type, source, column)) {
        std::memcpy(row->ColumnData(column.number), source, width);
        return cvCurrentSqlCode() >= 0;
    }
    const CVTableDescriptor* table = row->Table();
    CVValue from, to;
    from.Set(statement->tempTableId, const_cast<uint8_t*>(source), value->type, value->length);
    to.Set(statement->tempTableId, row->ColumnData(column.number), column.DataType(), column.size, &table);
    const uint8_t before = cvCurrent().errorCount;
    CVValue::ConvertTo(&to, from);
    if (cvCurrent().errorCount != before) {
        if (cvCurrentSqlCode() < 0) {
            cvSetRuntimeErrorPosition(statement, value->position);
            return false;
        }
    }
    return cvCurrentSqlCode() >= 0;
}

size_t cvIdentityCopyBytes(unsigned valueType, const uint8_t* value, const CVColumnDescriptor& column) {
    const unsigned type = valueType & kCVTypeMask;
    if (type != (column.DataType() & kCVTypeMask))
        return 0;
    switch (type) {
        case kCVVarchar:
        case kCVBinary: {
            // A text or binary that fits is stored as it is; a longer one is cut by the conversion.
            const uint16_t length = cvCountedLength(value);
            return length <= column.size ? sizeof(uint16_t) + length : 0;
        }
        case kCVTinyint:
            return sizeof(uint8_t);
        case kCVSmallint:
        case kCVUnsignedSmallint:
            return sizeof(int16_t);
        case kCVInteger:
        case kCVUnsignedInt:
            return sizeof(int32_t);
        case kCVBigint:
        case kCVUnsignedBigint:
            return sizeof(int64_t);
        case kCVDouble:
            return sizeof(double);
        case kCVTimestampType:
            return sizeof(CVTimestamp);
        case kCVNumeric:
            // Sums and products stored into a grouping's or a sort's columns: most need no rounding.
            return cvNumericStoredAsIs(value, column.size, cvNumericStorageSize(column.size));
        default:
            return 0;
    }
}

bool cvStoreSameShape(unsigned valueType, uint16_t valueSize, const uint8_t* value, const CVColumnDescriptor& column,
                      uint8_t* destination) {
    const unsigned type = valueType & kCVTypeMask;
    if (type != (column.DataType() & kCVTypeMask) || valueSize != column.size)
        return false;
    switch (type) {
        case kCVNumeric: {
            // Of the same precision and scale the rounding keeps every digit; a size of 0 takes the options.
            const size_t used = size_t{value[0]} + 2;
            if (cvNumericSizePrecision(valueSize) == 0 || used > cvTypeStorageSize(type, valueSize))
                return false;
            std::memcpy(destination, value, used);
            return true;
        }
        case kCVDate: {
            // The conversion keeps only the date of the minutes word.
            CVTimestamp from;
            std::memcpy(&from, value, sizeof from);
            CVTimestamp date;
            date.minutes = cvTimestampDateOnly(from.minutes);
            std::memcpy(destination, &date, sizeof date);
            return true;
        }
        // The fixed widths copied as such, not through a copy of a run-time length.
        case kCVTinyint:
            *destination = *value;
            return true;
        case kCVSmallint:
        case kCVUnsignedSmallint:
            std::memcpy(destination, value, sizeof(int16_t));
            return true;
        case kCVInteger:
        case kCVUnsignedInt:
            std::memcpy(destination, value, sizeof(int32_t));
            return true;
        case kCVBigint:
        case kCVUnsignedBigint:
            std::memcpy(destination, value, sizeof(int64_t));
            return true;
        case kCVDouble:
            std::memcpy(destination, value, sizeof(double));
            return true;
        default:
            break;
    }
    const size_t width = cvIdentityCopyBytes(valueType, value, column);
    if (width == 0)
        return false;
    std::memcpy(destination, value, width);
    return true;
}

int cvCompareWithNulls(bool firstNull, bool secondNull, const uint8_t* first, const uint8_t* second, uint8_t type,
                       uint16_t length) {
    if (firstNull || secondNull)
        return cvCompareNulls(firstNull, secondNull);
    CVValue a, b;
    a.Set(0xFFFF, const_cast<uint8_t*>(first), type, length);
    b.Set(0xFFFF, const_cast<uint8_t*>(second), type, length);
    return cvCompareValues(a, b);
}

int cvCompareWithNullsFlag(bool firstNull, bool secondNull, const uint8_t* first, const uint8_t* second,
                           uint8_t type, uint16_t length, bool* eitherNull) {
    *eitherNull = firstNull || secondNull;
    if (*eitherNull)
        return 0;
    return cvCompareWithNulls(false, false, first, second, type, length);
}

namespace {

bool isAggregateCall(const CVExprNode* node) {
    if (node->kind != kCVNodeOperator || (node->op != kCVOpCall && node->op != kCVOpCallDistinct))
        return false;
    const CVExprNode* first = static_cast<const CVOperator*>(node)->first;
    return first != nullptr && first->kind == kCVNodeAggregateRef;
}

void markNull(CVExprNode* node, bool null) {
    if (null)
        node->flags = static_cast<uint8_t>(node->flags | kCVNodeNull | kCVNodeTrue);
    else
        node->flags = static_cast<uint8_t>((node->flags & ~kCVNodeNull) | kCVNodeTrue);
}

}  // namespace

void cvAggregateReset(CVStatement* statement, CVOperator* call) {
    auto* aggregate = static_cast<CVAggregateRef*>(call->first);
    uint8_t* slot = call->ValueAddress(statement);
    switch (aggregate->startMode) {
        case 0: {
            const int32_t zero = 0;
            if (slot != nullptr)
                std::memcpy(slot, &zero, sizeof zero);
            markNull(call, false);
            break;
        }
        case 1: {
            const int16_t zero = 0;
            if (slot != nullptr)
                std::memcpy(slot, &zero, sizeof zero);
            markNull(call, true);
            break;
        }
        case 4:
            if (slot != nullptr) {
                CVValue v;
                v.Set(statement->tempTableId, slot, call->type, call->length);
                v.SetZero();
            }
            markNull(call, true);
            break;
        default:
            markNull(call, true);
            break;
    }
    if (call->op == kCVOpCallDistinct)
        aggregate->ResetState(statement);
}

void cvResetGroupAggregates(CVStatement* statement, CVListItem* items) {
    for (CVListItem* item = items; item != nullptr; item = item->Next()) {
        CVExprNode* tree = item->first;
        if (tree == nullptr || !((item->flags | tree->flags) & kCVNodeGroupLevel))
            continue;
        CVExprWalk walk;
        cvWalkStart(&walk, tree);
        while (CVExprNode* node = cvWalkNext(&walk)) {
            if (isAggregateCall(node))
                cvAggregateReset(statement, static_cast<CVOperator*>(node));
        }
    }
}

CVSelectSource* cvQueryBlockOfScope(CVRowSource* tableOperator) {
    CVRowSource* r = tableOperator;
    while (r != nullptr) {
        const uint8_t k = cvRowSourceKind(r->kind);
        if (k != kCVRsScan && k != kCVRsIndexScan && k != kCVRsLikeScan)
            break;
        r = static_cast<CVTableSourceBase*>(r)->nextInScope;
    }
    if (r == nullptr)
        return nullptr;
    const uint8_t k = cvRowSourceKind(r->kind);
    return k == kCVRsSelect || k == kCVRsSubquery ? static_cast<CVSelectSource*>(r) : nullptr;
}

CVKeysetSource* cvKeysetOfRoot(CVStatement* statement) {
    CVRowSource* root = statement->rootPlan;
    if (root == nullptr)
        return nullptr;
    const uint8_t k = cvRowSourceKind(root->kind);
    if (k != kCVRsSelect && k != kCVRsSubquery)
        return nullptr;
    CVRowSource* input = static_cast<CVSelectSource*>(root)->input;
    return input != nullptr && cvRowSourceKind(input->kind) == kCVRsKeyset ? static_cast<CVKeysetSource*>(input)
                                                                           : nullptr;
}

// The operator classes differ in size, so a conversion makes a new object from the scan's fields; the
// compiler puts it in the scan's place (ReplaceInput, RemapReferences).
CVIndexScanSource* cvToIndexScan(CVStatement* statement, CVTableScanSource* scan) {
    if (cvRowSourceKind(scan->kind) == kCVRsIndexScan)
        return static_cast<CVIndexScanSource*>(scan);
    return cvStatementNew<CVIndexScanSource>(statement, *scan);
}

CVIndexLookupSource* cvToIndexLookup(CVStatement* statement, CVTableScanSource* scan) {
    auto* lookup = cvStatementNew<CVIndexLookupSource>(statement, *scan);
    if (cvRowSourceKind(scan->kind) == kCVRsIndexScan) {
        auto* from = static_cast<CVIndexScanSource*>(scan);
        lookup->matchPrefix = from->matchPrefix;
        lookup->descending = from->descending;
        lookup->lowerBound = from->lowerBound;
        lookup->upperBound = from->upperBound;
    }
    lookup->accessFlags |= kCVAccessSingleRow;
    return lookup;
}

CVLikeScanSource* cvToLikeScan(CVStatement* statement, CVTableScanSource* scan) {
    auto* like = cvStatementNew<CVLikeScanSource>(statement, *scan);
    if (cvRowSourceKind(scan->kind) == kCVRsIndexScan) {
        auto* from = static_cast<CVIndexScanSource*>(scan);
        like->matchPrefix = from->matchPrefix;
        like->descending = from->descending;
        like->lowerBound = from->lowerBound;
        like->upperBound = from->upperBound;
    }
    like->keyLength = 0;
    like->lowKeyOffset = 0;
    like->highKeyOffset = 0;
    like->pattern = nullptr;
    return like;
}

CVTableScanSource* cvNewTableScan(CVStatement* statement, const CVName& name, const CVName& correlation) {
    void* storage = cvStatementAlloc(statement, kCVTableLeafRoom, std::max(alignof(CVLikeScanSource), size_t{8}));
    auto* scan = ::new (storage) CVTableScanSource(name, correlation);
    scan->flags |= kCVRsRoomForLeaf;
    return scan;
}

CVIndexScanSource* cvRebuildAsIndexScan(CVTableScanSource* scan) {
    const uint8_t kind = cvRowSourceKind(scan->kind);
    if (kind == kCVRsIndexScan)
        return static_cast<CVIndexScanSource*>(scan);
    if (kind != kCVRsScan || !(scan->flags & kCVRsRoomForLeaf))
        return nullptr;
    const CVTableScanSource fields(*scan);
    const uint8_t walkMark = static_cast<uint8_t>(scan->kind & kCVRsWalkMark);
    auto* rebuilt = std::launder(::new (static_cast<void*>(scan)) CVIndexScanSource(fields));
    rebuilt->kind = static_cast<uint8_t>(kCVRsIndexScan | walkMark);
    rebuilt->flags |= kCVRsRoomForLeaf;
    return rebuilt;
}

CVFilterSource* cvMakeFilterOver(CVStatement* statement, CVExprNode* condition, CVRowSource* input) {
    return cvStatementNew<CVFilterSource>(statement, input, condition);
}

void cvAssignListSlots(CVStatement* statement, CVListItem* list) {
    for (CVListItem* item = list; item != nullptr; item = item->Next())
        cvTreeAssignSlots(statement, &item->first);
}
