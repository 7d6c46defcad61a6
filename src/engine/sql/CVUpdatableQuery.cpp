// Positioned changes through an open query cursor, and the names of the result columns.
//
// Update mode: cvQueryUpdateBegin makes every scan behind the current row hold its whole row; the caller
// then changes columns of those row buffers (cvQuerySetColumnValue, or a column stream); cvQueryUpdate
// writes the rows back. Over a keyset the re-read scans hold the base rows, so they are the ones written.
#include "engine/sql/CVUpdatableQuery.h"

#include <cstring>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/db/CVTableScan.h"
#include "engine/core/tables/CVRowBuffer.h"
#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/core/values/CVValue.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVPlanInternal.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/CVTreeWalk.h"

namespace {

// Null when the statement has no cursor; cvQueryUpdatable tests for that before a change begins.
CVCursor* cursorOf(CVStatement* st) {
    return static_cast<CVCursor*>(st->cursor);
}

// The outermost select block, whose items are the result columns. A root of another kind, such as
// a union-all, gives null, and the callers that need a column then report it as not found.
CVSelectSource* rootBlock(CVStatement* st) {
    CVRowSource* root = st != nullptr ? st->rootPlan : nullptr;
    if (root == nullptr)
        return nullptr;
    // A kind byte can carry the walk mark in bit 7, so kinds are read through cvRowSourceKind and
    // not compared raw.
    const uint8_t k = cvRowSourceKind(root->kind);
    return k == kCVRsSelect || k == kCVRsSubquery ? static_cast<CVSelectSource*>(root) : nullptr;
}

bool isTableLeaf(const CVRowSource* r) {
    // A null source becomes 0xFF, which matches none of the three leaf kinds, so callers need no
    // null test of their own.
    const uint8_t k = r != nullptr ? cvRowSourceKind(r->kind) : 0xFF;
    return k == kCVRsScan || k == kCVRsIndexScan || k == kCVRsLikeScan;
}

// The query's input below a row limit, when it is a keyset.
CVKeysetSource* keysetOf(CVStatement* st) {
    CVSelectSource* root = rootBlock(st);
    CVRowSource* input = root != nullptr ? root->input : nullptr;
    // One row limit is stepped over; a keyset deeper in the plan is not found and the query is
    // then treated as having none.
    if (input != nullptr && cvRowSourceKind(input->kind) == kCVRsRowLimit)
        input = static_cast<CVRowLimitSource*>(input)->input;
    return input != nullptr && cvRowSourceKind(input->kind) == kCVRsKeyset ? static_cast<CVKeysetSource*>(input)
                                                                           : nullptr;
}

// The scans, index scans and like-scans of the plan (nested blocks of the root only), in walk order.
template <typename F>
void forEachPlanLeaf(CVStatement* st, F f) {
    // The callback runs while the plan's links are reversed, so it must not follow a row source's
    // inputs or start another walk over the plan. A return inside the callback skips just that
    // leaf; the walk itself goes on to its end, where the links are whole again.
    CVPlanWalk walk;
    cvPlanWalkStartLocal(&walk, st->rootPlan);
    while (CVRowSource* r = cvPlanWalkNext(&walk))
        if (isTableLeaf(r))
            f(static_cast<CVTableSourceBase*>(r));
    cvPlanWalkFinish(&walk);
}

// Counts from 1, as result column positions do, and gives null past the end of the list.
CVListItem* nthItem(CVListItem* list, uint16_t n) {
    for (uint16_t i = 1; list != nullptr; list = list->Next(), ++i)
        if (i == n)
            return list;
    return nullptr;
}

// The base table leaf and column behind a select item in update mode, or null.
CVTableSourceBase* baseColumnOf(CVStatement* st, CVListItem* item, uint16_t* column) {
    // Underlying is asked first, so the test sees the node behind the item; whatever is not a
    // plain column reference, such as a computed value, has no base column.
    CVExprNode* node = item != nullptr && item->first != nullptr ? item->first->Underlying() : nullptr;
    if (node == nullptr || node->kind != kCVNodeColumnRef)
        return nullptr;
    auto* ref = static_cast<CVColumnRef*>(node);
    if (!isTableLeaf(ref->source))
        return nullptr;
    auto* leaf = static_cast<CVTableSourceBase*>(ref->source);
    // Rows of temporary tables (numbers from kCVTempHandleBase up) are no base rows to write to.
    // The column number is checked against the descriptor because callers index its columns with
    // it. The output is set on success alone.
    CVDatabase* db = st->database;
    if (leaf->table == nullptr || db == nullptr || leaf->tableNumber >= kCVTempHandleBase ||
        ref->column >= leaf->table->ColumnCount())
        return nullptr;
    *column = ref->column;
    return leaf;
}

// The statement is ended before the code is read, so an error raised while ending it counts too. A
// positive code is a warning and passes as success.
bool endRowChanges() {
    cvEndStatement();
    return cvCurrentSqlCode() >= 0;
}

// Deletes the current row of source, or of the re-read scan that stands for it behind a keyset.
bool deleteFromSource(CVStatement* st, CVRowSource* source) {
    CVCursor* cursor = cursorOf(st);
    if (CVKeysetSource* keyset = keysetOf(st)) {
        // The array in extra runs parallel to tableScans: entry i is the plan source that
        // tableScans[i] re-reads. Behind a keyset the current row is held by the re-read scan, so
        // the source is exchanged for it before its state is looked at. A source not in the array
        // stays as it is.
        auto** sources = static_cast<CVRowSource**>(keyset->extra);
        for (uint16_t i = keyset->tableCount; i-- > 0;)
            if (sources[i] == source) {
                source = keyset->tableScans[i];
                break;
            }
    }
    CVTableScan* scan = cvLeafScan(cursor, source);
    // The state and the row number are both tested, so a table without a row here, as in an outer
    // join, reports no current row and nothing is deleted.
    if (scan == nullptr || cvLoadState(cvLeafStateByte(cursor, source)) != kCVOnRow || scan->CurrentRow() == 0) {
        cvSetError(kCVErrNoCurrentRow);
        return false;
    }
    scan->DeleteRow();
    return endRowChanges();
}

}  // namespace

// ---- positioned changes -------------------------------------------------------------------------------

bool cvQueryUpdatable(CVStatement* st) {
    if (st == nullptr || st->kind != kCVStmtQuery || (st->flags & kCVStmtFlagReadOnly) || st->state != kCVStmtOpen ||
        cursorOf(st) == nullptr) {
        cvSetError(kCVErrNotUpdatableQuery);
        return false;
    }
    CVCursor* cursor = cursorOf(st);
    if (cvRowSourceGetState(st->rootPlan, cursor) != kCVOnRow || (cursor->flags & kCVCursorNoRow)) {
        cvSetError(kCVErrNoCurrentRow);
        return false;
    }
    // Update mode does not nest, and a delete is refused while changes are pending, since
    // cvQueryDelete and cvQueryDeleteFromNamedTable start with this check too.
    if (st->flags & kCVStmtFlagUpdateMode) {
        cvSetError(kCVErrCursorNotUpdatable);
        return false;
    }
    return true;
}

bool cvQueryColumnUpdatable(CVStatement* st, CVListItem* item) {
    uint16_t column = 0;
    // Whether a base column exists is all that counts here; its number is dropped, and
    // cvQueryUpdateColumn asks for it again.
    if (st != nullptr && (st->flags & kCVStmtFlagUpdateMode) && baseColumnOf(st, item, &column) != nullptr)
        return true;
    cvSetError(kCVErrCursorNotUpdatable);
    return false;
}

bool cvQueryUpdateBegin(CVStatement* st) {
    if (!cvQueryUpdatable(st)) {
        // A refused begin also leaves update mode. After two begins in a row the second fails, and
        // a cvQueryUpdate that follows is refused as well.
        if (st != nullptr)
            st->flags &= ~kCVStmtFlagUpdateMode;
        return false;
    }
    CVCursor* cursor = cursorOf(st);
    // Done once per statement, as the flag stays set. A partly read row could not be written back
    // whole, so each leaf that reads some of its columns loads the rest for the current row and is
    // switched to all columns.
    if (!(st->flags & kCVStmtFlagWholeRows)) {
        forEachPlanLeaf(st, [&](CVTableSourceBase* leaf) {
            // Zero and kCVAllColumns leave nothing to widen, so the leaf is passed over.
            if (leaf->columnsToRead == 0 || leaf->columnsToRead == kCVAllColumns)
                return;
            leaf->LoadWholeRow(cursor);
            leaf->columnsToRead = kCVAllColumns;
        });
        st->flags |= kCVStmtFlagWholeRows;
    }
    // Each change ends a statement of its own, after which its new versions stand in the indexes the
    // cursor walks: its scans leave them out for the rest of their walks.
    forEachPlanLeaf(st, [&](CVTableSourceBase* leaf) {
        if (CVTableScan* scan = cvLeafScan(cursor, leaf))
            scan->KeepStoredVersionsOutOfWalk(true);
    });
    // Set last, once the rows are whole, because this flag is what lets cvQueryUpdateColumn hand
    // out a row buffer.
    st->flags |= kCVStmtFlagUpdateMode;
    return true;
}

// Finds the row buffer and the column number behind a result position, counted from 1. The buffer
// belongs to the scan and must not be freed by the caller; a change in it reaches the table when
// cvQueryUpdate runs.
CVRowBuffer* cvQueryUpdateColumn(CVStatement* st, uint16_t position, uint16_t* column) {
    CVSelectSource* root = rootBlock(st);
    CVListItem* item = root != nullptr ? nthItem(root->items, position) : nullptr;
    if (item == nullptr) {
        cvSetErrorInt(kCVErrColumnNotFound, position);
        return nullptr;
    }
    if (!cvQueryColumnUpdatable(st, item))
        return nullptr;
    // Not null here, because cvQueryColumnUpdatable has just made the same lookup.
    CVTableSourceBase* leaf = baseColumnOf(st, item, column);
    CVTableScan* scan = cvLeafScan(cursorOf(st), leaf);
    CVRowBuffer* row = scan != nullptr ? scan->Row() : nullptr;
    // A buffer without a block holds no row, for example on the side of an outer join that found
    // no match.
    if (row == nullptr || row->Block() == nullptr) {
        cvSetError(kCVErrNoCurrentRow);
        return nullptr;
    }
    return row;
}

// Changes one column in the row buffer and writes nothing to the table. A null pointer stands for
// NULL and goes through SetNullChecked, whose result is returned.
bool cvQuerySetColumnValue(CVStatement* st, uint16_t position, const CVValue* value) {
    uint16_t column = 0;
    CVRowBuffer* row = cvQueryUpdateColumn(st, position, &column);
    if (row == nullptr)
        return false;
    if (value == nullptr)
        return row->SetNullChecked(column, true);
    const CVColumnDescriptor& c = row->Table()->columns[column];
    // The count is kept because an older error may still be current: the conversion has failed
    // only when it added an error and the code is negative. A warning, such as a positive code,
    // lets the change stand.
    const uint8_t before = cvCurrent().errorCount;
    CVValue to;
    // The target value is laid over the column's own bytes, so ConvertTo writes into the row
    // buffer directly, in the column's type and size.
    to.Set(st->tempTableId, row->ColumnData(column), c.DataType(), c.size);
    CVValue::ConvertTo(&to, *value);
    if (cvCurrent().errorCount != before && cvCurrentSqlCode() < 0)
        return false;
    // Cleared after the conversion, so a failed one leaves the NULL mark as it was.
    row->SetNull(column, false);
    return true;
}

bool cvQueryUpdate(CVStatement* st) {
    if (st == nullptr || !(st->flags & kCVStmtFlagUpdateMode)) {
        cvSetError(kCVErrCursorNotUpdatable);
        return false;
    }
    // Cleared before the rows are written, so update mode ends on failure as well, and each update
    // needs its own cvQueryUpdateBegin.
    st->flags &= ~kCVStmtFlagUpdateMode;
    CVCursor* cursor = cursorOf(st);
    bool ok = true;
    if (CVKeysetSource* keyset = keysetOf(st)) {
        // Counts down from the last table and stops at the first failed write.
        for (uint16_t i = keyset->tableCount; i-- > 0 && ok;) {
            CVTableScan* scan = cvLeafScan(cursor, keyset->tableScans[i]);
            // A table without a row here (the missing side of an outer join) has nothing to write.
            if (scan != nullptr && cvLoadState(cvLeafStateByte(cursor, keyset->tableScans[i])) == kCVOnRow)
                ok = scan->UpdateRow();
        }
    } else {
        forEachPlanLeaf(st, [&](CVTableSourceBase* leaf) {
            // The walk must run to its end to restore the plan's links, so after a failure the
            // remaining leaves are visited with a null scan and not written.
            CVTableScan* scan = ok ? cvLeafScan(cursor, leaf) : nullptr;
            if (scan != nullptr && cvLoadState(cvLeafStateByte(cursor, leaf)) == kCVOnRow)
                ok = scan->UpdateRow();
        });
    }
    // endRowChanges stands first so that the statement is ended even when a row failed; with ok in
    // front, the short circuit would skip it.
    return endRowChanges() && ok;
}

// Deletes without a table name, which is clear only when the plan has exactly one table leaf. A
// table joined with itself counts as two.
bool cvQueryDelete(CVStatement* st) {
    if (!cvQueryUpdatable(st))
        return false;
    CVRowSource* only = nullptr;
    uint16_t count = 0;
    forEachPlanLeaf(st, [&](CVTableSourceBase* leaf) {
        only = leaf;
        ++count;
    });
    if (count != 1) {
        // No leaf means the query has nothing to delete from; several mean that the caller has to
        // name one.
        cvSetError(count == 0 ? kCVErrCursorNotUpdatable : kCVErrNoTableToDelete);
        return false;
    }
    return deleteFromSource(st, only);
}

bool cvQueryDeleteFromNamedTable(CVStatement* st, const char* name, uint16_t length) {
    if (!cvQueryUpdatable(st))
        return false;
    CVRowSource* byCorrelation = nullptr;
    CVRowSource* byTable = nullptr;
    uint16_t tableMatches = 0;
    forEachPlanLeaf(st, [&](CVTableSourceBase* leaf) {
        const CVName& corr = leaf->correlationName;
        // The first leaf whose correlation name fits is kept, and later ones do not replace it.
        if (byCorrelation == nullptr && corr.length != 0 && cvNameEqualsAscii(corr.text, corr.length, name, length))
            byCorrelation = leaf;
        const std::string* tableName = leaf->table != nullptr ? &leaf->table->name : nullptr;
        if (tableName != nullptr && cvNameEqualsAscii(tableName->data(), tableName->size(), name, length)) {
            byTable = leaf;
            ++tableMatches;
        }
    });
    // A correlation name goes before a table name, and a table name must fit one leaf. With emp
    // joined to itself as e1 and e2, the name e1 picks the first, while emp fits twice and is
    // refused.
    CVRowSource* chosen = byCorrelation != nullptr ? byCorrelation : (tableMatches == 1 ? byTable : nullptr);
    if (chosen == nullptr) {
        cvSetErrorCounted(kCVErrNoTableToDelete, name, length);
        return false;
    }
    return deleteFromSource(st, chosen);
}

// ---- column sources -----------------------------------------------------------------------------------

namespace {

CVNameText nameOf(const CVExprNode* node) {
    if (node == nullptr)
        return {};
    if (node->kind == kCVNodeIdentifier) {
        auto* id = static_cast<const CVIdentifier*>(node);
        return {id->text, id->textLength};
    }
    if (node->kind == kCVNodeName) {
        auto* n = static_cast<const CVNameNode*>(node);
        return {n->text, n->textLength};
    }
    return {};
}

CVNameText fromString(const std::string& s) {
    return {s.data(), static_cast<uint16_t>(s.size())};
}

// Two empty names do not count as equal; otherwise an expression without a name would match a
// table or column whose name could not be found.
bool sameName(const CVNameText& a, const CVNameText& b) {
    return !a.Empty() && !b.Empty() && cvNameEqualsAscii(a.text, a.length, b.text, b.length);
}

// Null for a column without a recorded base table, so the two name functions below give an empty
// name and callers can fall back.
const CVTableDescriptor* baseTable(CVStatement* st, const CVColumnSource* r) {
    if (r->tableId == kCVNoColumnSource || st->database == nullptr)
        return nullptr;
    return cvLookupTable(st->database, r->tableId);
}

CVNameText baseTableName(CVStatement* st, const CVColumnSource* r) {
    const CVTableDescriptor* t = baseTable(st, r);
    return t != nullptr ? fromString(t->name) : CVNameText{};
}

CVNameText baseColumnName(CVStatement* st, const CVColumnSource* r) {
    const CVTableDescriptor* t = baseTable(st, r);
    if (t == nullptr || r->columnNo >= t->ColumnCount())
        return {};
    return fromString(t->columns[r->columnNo].name);
}

const CVColumnSource* recordAt(CVStatement* st, uint16_t position) {
    // Records count positions from 0 and callers from 1. The list is not in column order, so it is
    // searched by position.
    for (const CVColumnSource* r = st->columnSources; r != nullptr; r = r->next)
        if (r->position + 1 == position)
            return r;
    return nullptr;
}

// Common start of the name operations: -143 for a position outside the select list; warning 100 and the
// empty name without a record.
bool startNameOperation(CVStatement* st, uint16_t position, const CVColumnSource** record, CVNameText* table,
                        CVNameText* column) {
    // The outputs are emptied before the checks, so they hold no old names after a failure. Either
    // may be null here, but the record pointer must not be.
    if (table != nullptr)
        *table = {};
    if (column != nullptr)
        *column = {};
    *record = nullptr;
    if (st == nullptr || position == 0 || position > cvStatementSelectItemCount(st)) {
        cvSetErrorInt(kCVErrColumnNotFound, position);
        return false;
    }
    *record = recordAt(st, position);
    // The result is still true: the position is valid and the column simply has no record. Callers
    // must test the record for null before they use it.
    if (*record == nullptr)
        cvSetError(kCVSqlNoRow);
    return true;
}

// A written name, else the fallback.
CVNameText orElse(const CVNameText& written, const CVNameText& fallback) {
    return written.Empty() ? fallback : written;
}

}  // namespace

// Called while the statement is compiled; the name functions below read what is stored here. The
// position counts from 0, and the record is allocated through the statement.
void cvRecordColumnSource(CVStatementCompiler* compiler, uint16_t position, CVListItem* item, uint8_t kind) {
    CVStatement* st = compiler->statement;
    auto* r = cvStatementNew<CVColumnSource>(st);
    r->position = position;
    r->sourceKind = kind;
    CVSelectSource* block = compiler->block;
    // An alias belongs to the item its word points to. The loop has no early end, so with several
    // aliases for one item the last one counts.
    for (CVListItem* a = block != nullptr ? block->aliases : nullptr; a != nullptr; a = a->Next()) {
        auto* alias = static_cast<CVNameNode*>(a->first);
        if (alias != nullptr && alias->word == item)
            r->aliasName = nameOf(alias);
    }
    if (kind == kCVSourceAlias && r->aliasName.Empty())
        r->aliasName = nameOf(compiler->lastName);
    CVExprNode* node = item->first != nullptr ? item->first->Underlying() : nullptr;
    const bool column = node != nullptr && node->kind == kCVNodeColumnRef;
    // The range test leans on the order of the source kind constants; a new kind placed between
    // these two would be taken as a column. An alias qualifies when it stands for a plain column
    // reference.
    if ((kind >= kCVSourceColumn && kind <= kCVSourceCorrelation) || (kind == kCVSourceAlias && column)) {
        auto* ref = column ? static_cast<CVColumnRef*>(node) : nullptr;
        if (ref != nullptr && isTableLeaf(ref->source)) {
            auto* leaf = static_cast<CVTableSourceBase*>(ref->source);
            if (leaf->table != nullptr && leaf->tableNumber < kCVTempHandleBase) {
                r->tableId = leaf->tableNumber;
                r->columnNo = ref->column;
            }
        }
    }
    if (kind <= kCVSourceDerivedColumn) {
        r->qualifierName = nameOf(compiler->lastQualifier);
        r->columnName = nameOf(compiler->lastName);
    }
    // Put at the head, so the list runs from the newest record to the oldest.
    r->next = st->columnSources;
    st->columnSources = r;
}

// Returns a position counted from 1, so 0 is free to mean that no column or more than one fits. No
// error is set.
uint16_t cvQueryColumnIdByName(CVStatement* st, const char* name, uint16_t length) {
    if (st == nullptr || name == nullptr || length == 0 || name[0] == '.' || st->columnSources == nullptr)
        return 0;
    CVNameText qualifier;
    CVNameText column{name, length};
    // Splits at the last dot: a.b.c gives the qualifier a.b and the column c.
    for (uint16_t i = length; i-- > 0;)
        if (name[i] == '.') {
            qualifier = {name, i};
            column = {name + i + 1, static_cast<uint16_t>(length - i - 1)};
            break;
        }
    // First the names as written, then the base names; a name must fit exactly one column.
    for (int pass = 0; pass < 2; ++pass) {
        uint16_t found = 0;
        uint16_t matches = 0;
        for (const CVColumnSource* r = st->columnSources; r != nullptr; r = r->next) {
            const CVNameText baseColumn = baseColumnName(st, r);
            const CVNameText baseTable = baseTableName(st, r);
            bool match;
            if (pass == 0) {
                // An alias is matched by an unqualified name; with a qualifier the column has to
                // fit by the tests below.
                if (!r->aliasName.Empty() && qualifier.Empty() && sameName(r->aliasName, column)) {
                    match = true;
                } else if (!r->qualifierName.Empty()) {
                    match = !qualifier.Empty() && sameName(qualifier, baseTable) &&
                            sameName(column, orElse(r->columnName, baseColumn));
                } else {
                    match = qualifier.Empty() && sameName(column, orElse(r->columnName, baseColumn));
                }
            } else {
                // A computed column has neither name and cannot match by name.
                if (r->columnName.Empty() && baseColumn.Empty())
                    continue;
                match =
                    (qualifier.Empty() || sameName(qualifier, r->qualifierName) || sameName(qualifier, baseTable)) &&
                    (sameName(column, r->columnName) || sameName(column, baseColumn));
            }
            if (match) {
                found = static_cast<uint16_t>(r->position + 1);
                ++matches;
            }
        }
        // Two fits in the first pass do not end the search; the second pass counts afresh. For a
        // query that selects a.id and b.id, the name id fits neither column in the first pass and
        // both in the second, so the result is 0.
        if (matches == 1)
            return found;
    }
    return 0;
}

// Gives the names as the query wrote them, with the base names filling in what was not written. An
// alias is reported by itself, with an empty table name.
bool cvQueryColumnCorrelationName(CVStatement* st, uint16_t position, CVNameText* table, CVNameText* column) {
    const CVColumnSource* r;
    if (!startNameOperation(st, position, &r, table, column))
        return false;
    if (r == nullptr)
        return true;
    switch (r->sourceKind) {
        case kCVSourceAlias:
            *column = r->aliasName;
            break;
        case kCVSourceColumn:
        case kCVSourceTableColumn:
        case kCVSourceCorrelation:
            *table = orElse(r->qualifierName, baseTableName(st, r));
            *column = orElse(r->columnName, baseColumnName(st, r));
            // This kind shares the lookup of the column name but reports no table.
            if (r->sourceKind == kCVSourceColumn)
                *table = {};
            break;
        case kCVSourceDerived:
            *table = r->qualifierName;
            *column = r->columnName;
            break;
        case kCVSourceDerivedColumn:
            *column = r->columnName;
            break;
        default:
            break;
    }
    return true;
}

bool cvQueryColumnBaseName(CVStatement* st, uint16_t position, CVNameText* table, CVNameText* column) {
    const CVColumnSource* r;
    if (!startNameOperation(st, position, &r, table, column))
        return false;
    if (r == nullptr)
        return true;
    // A column without a base name is not a failure: the call returns true with empty names and
    // warning 100.
    if (r->tableId == kCVNoColumnSource || baseColumnName(st, r).Empty()) {
        cvSetError(kCVSqlNoRow);
        return true;
    }
    *table = baseTableName(st, r);
    *column = baseColumnName(st, r);
    return true;
}

// Differs from cvQueryColumnCorrelationName in looking through an alias: where the alias stands
// for a table's column, that table and column are reported, and the alias itself is given when
// neither is known.
bool cvQueryColumnQualifiedName(CVStatement* st, uint16_t position, CVNameText* table, CVNameText* column) {
    const CVColumnSource* r;
    if (!startNameOperation(st, position, &r, table, column))
        return false;
    if (r == nullptr)
        return true;
    uint8_t kind = r->sourceKind;
    if (kind == kCVSourceAlias && !r->qualifierName.Empty()) {
        *table = r->qualifierName;
        *column = r->columnName;
        return true;
    }
    // Only the local kind changes; the record keeps its own for cvQueryColumnSourceKind.
    if (kind == kCVSourceAlias && r->tableId != kCVNoColumnSource)
        kind = kCVSourceTableColumn;
    switch (kind) {
        case kCVSourceAlias:
            *column = r->aliasName;
            break;
        case kCVSourceColumn:
        case kCVSourceTableColumn:
        case kCVSourceCorrelation:
            *table = orElse(r->qualifierName, baseTableName(st, r));
            *column = orElse(r->columnName, baseColumnName(st, r));
            break;
        case kCVSourceDerived:
        case kCVSourceDerivedColumn:
            *table = r->qualifierName;
            *column = r->columnName;
            break;
        default:
            break;
    }
    return true;
}

// One name to show for the column: the alias first, then the name from a derived table, then the
// base column's name. When none is there, the name stays empty and warning 100 is set.
bool cvQueryColumnName(CVStatement* st, uint16_t position, CVNameText* column) {
    const CVColumnSource* r;
    if (!startNameOperation(st, position, &r, nullptr, column))
        return false;
    if (r == nullptr)
        return true;
    if (!r->aliasName.Empty())
        *column = r->aliasName;
    else if (r->sourceKind == kCVSourceDerived || r->sourceKind == kCVSourceDerivedColumn)
        *column = r->columnName;
    else if (!baseColumnName(st, r).Empty())
        *column = baseColumnName(st, r);
    else
        cvSetError(kCVSqlNoRow);
    return true;
}

// A position out of range and a column without a record give the same kCVSourceNone, and no error
// is set.
uint8_t cvQueryColumnSourceKind(CVStatement* st, uint16_t position) {
    if (st == nullptr || position == 0 || position > cvStatementSelectItemCount(st))
        return kCVSourceNone;
    const CVColumnSource* r = recordAt(st, position);
    return r != nullptr ? r->sourceKind : uint8_t{kCVSourceNone};
}

// False stands for both a column that cannot be NULL and a bad position, so the caller has to look
// at the error to tell them apart.
bool cvQueryColumnNullable(CVStatement* st, uint16_t position) {
    CVSelectSource* root = rootBlock(st);
    if (root == nullptr || position == 0 || position > cvStatementSelectItemCount(st)) {
        cvSetErrorInt(kCVErrColumnNotFound, position);
        return false;
    }
    // The block counts its columns from 0, so the position is lowered by one; the test above keeps
    // 0 from wrapping.
    return root->IsColumnNullable(st, static_cast<uint16_t>(position - 1), 0);
}
