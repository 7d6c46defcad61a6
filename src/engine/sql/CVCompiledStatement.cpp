// The compiled statement: the compile pipeline (parse, name resolution and typing, query analysis, plan
// layout), execution by statement kind, cursors over queries, host-variable access and the drop.
#include <algorithm>
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVConnection.h"
#include "engine/core/db/CVCursor.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/schema/CVBulkDelete.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVDdl.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVStackDepth.h"
#include "engine/sql/CVStatementApi.h"
#include "engine/sql/CVSubqueryCache.h"
#include "engine/sql/CVUpdatableQuery.h"

namespace {

CVCursor* cursorOf(CVStatement* st) {
    return static_cast<CVCursor*>(st->cursor);
}

// The select block whose select list is the statement's result.
CVSelectSource* resultBlock(CVStatement* st) {
    CVRowSource* root = st->rootPlan;
    if (root == nullptr)
        return nullptr;
    uint8_t k = cvRowSourceKind(root->kind);
    if (k != kCVRsSelect && k != kCVRsSubquery)
        return nullptr;
    return static_cast<CVSelectSource*>(root);
}

// Closes the plans of the sub-queries opened while the statement ran (chained from the root by the layout).
void closeSubqueryPlans(CVStatement* st, CVCursor* cursor) {
    cvSubqueryCacheReleaseAll(st);
    CVSelectSource* root = resultBlock(st);
    if (root == nullptr || cursor == nullptr)
        return;
    for (CVSelectSource* b = root->nextSubquery; b != nullptr; b = b->nextSubquery)
        cvRowSourceClose(b, cursor);
}

// The run-time storage of the plan: the cursor's state is the statement's result area while it runs.
void attachCursor(CVStatement* st, CVCursor* cursor) {
    cursor->statement = st;
    if (cursor->state.size() < st->resultSize)
        cursor->state.resize(st->resultSize, 0);
    st->cursor = cursor;
    st->resultArea = cursor->state.empty() ? nullptr : cursor->state.data();
}

void detachCursor(CVStatement* st) {
    CVCursor* cursor = cursorOf(st);
    if (cursor != nullptr) {
        cursor->statement = nullptr;
        cursor->Destroy();
    }
    st->cursor = nullptr;
    st->resultArea = nullptr;
}

}  // namespace

void cvPrepareStatementPlans(CVStatementCompiler* compiler) {
    CVStatement* st = compiler->statement;
    if (st->rootPlan != nullptr)
        cvPlanLayout(st, st->rootPlan);
    if (st->secondPlan != nullptr)
        cvPlanLayout(st, st->secondPlan);
    // INSERT's target scan is a plan of its own (UPDATE's and DELETE's lie inside the root).
    if ((st->kind == kCVStmtInsertSelect || st->kind == kCVStmtInsertValues) && st->targetScan != nullptr)
        cvPlanLayout(st, st->targetScan);
}

namespace {

bool runDataChange(CVStatement* st) {
    CVStatementHooks& hooks = cvStatementHooks();
    bool (*executor)(CVStatement*) = nullptr;
    switch (st->kind) {
        case kCVStmtInsertSelect:
        case kCVStmtInsertValues:
            executor = hooks.executeInsert;
            break;
        case kCVStmtUpdate:
            executor = hooks.executeUpdate;
            break;
        case kCVStmtDelete:
            executor = hooks.executeDelete;
            break;
        default:
            executor = hooks.executeLoadTable;
            break;
    }
    CVCursor* cursor = cvCursorCreate(st->resultSize);
    if (cursor == nullptr)
        return false;
    attachCursor(st, cursor);
    // The rows changed are counted in the context's row-count word, which a request starts at -1 ("none
    // counted"); a change that finds no row has changed 0 rows.
    if (CVContext* ctx = cvCurrent().context; ctx != nullptr && st->kind != kCVStmtLoadTable)
        ctx->SetErrorPosition(0);
    bool ok;
    if (executor == nullptr) {
        cvSetError(kCVErrNotSupported);
        ok = false;
    } else {
        ok = executor(st);
    }
    if (st->kind != kCVStmtLoadTable)
        closeSubqueryPlans(st, cursor);
    detachCursor(st);
    return ok;
}

// The action runs alone on its database: its compiled-statement count is lowered for the duration, so the
// schema changes see no other statement.
bool runDefinition(CVStatement* st, bool exclusive) {
    CVDatabase* db = st->database;
    if (exclusive) {
        if (db == nullptr || db->activeStatements != 1) {
            cvSetError(kCVErrOtherStatements);
            return false;
        }
        if (st->kind == kCVStmtForObject)
            return false;
        --db->activeStatements;
    }
    bool ok = false;
    CVStatementHooks& hooks = cvStatementHooks();
    try {
        // Without the data-definition actions the statement must not pass for done.
        if (hooks.runDefinition != nullptr)
            ok = hooks.runDefinition(st);
        else
            cvSetError(kCVErrNotSupported);
    } catch (const CVCompileAbort&) {
        cvPostError(&st->error);
        ok = false;
    }
    if (exclusive)
        ++db->activeStatements;
    return ok;
}

bool setOption(CVStatement* st) {
    CVDatabase* db = st->database;
    const CVIdentifier* name = st->operands.optionName;
    if (db == nullptr || name == nullptr) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    int option = 0;
    if (!cvFindSettableOption(db, name->text, name->textLength, &option))
        return false;
    const CVConstant* value = st->operands.optionValue;
    if (value == nullptr || value->value == nullptr) {
        cvDbSetOption(db, option, "", 0);
    } else {
        uint16_t length;
        std::memcpy(&length, value->value, 2);
        cvDbSetOption(db, option, reinterpret_cast<const char*>(value->value) + 2, length);
    }
    return cvCurrentSqlCode() >= 0;
}

bool truncateTable(CVStatement* st) {
    const CVName& name = st->operands.table;
    uint16_t handle =
        st->database != nullptr ? cvFindTableByName(st->database, name.text, name.length, nullptr) : kCVNoTable;
    if (handle == kCVNoTable) {
        cvSetErrorCounted(kCVErrUnknownTable, name.text, name.length);
        return false;
    }
    // Deletions of a truncate are not recorded for upload.
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    if (tx == nullptr)
        return cvDeleteTableRows(handle);
    uint8_t previous = tx->flags & kCVTxDeletesNotUploaded;
    tx->flags |= kCVTxDeletesNotUploaded;
    bool ok = cvDeleteTableRows(handle);
    tx->flags = static_cast<uint8_t>((tx->flags & ~kCVTxDeletesNotUploaded) | previous);
    return ok;
}

bool setSyncDelete(bool keepOut) {
    CVTransactionEntry* tx = cvCurrentTransactionEntry();
    if (tx == nullptr) {
        cvSetError(kCVErrConnectionNotFound);
        return false;
    }
    if (keepOut)
        tx->flags |= kCVTxDeletesNotUploaded;
    else
        tx->flags &= static_cast<uint8_t>(~kCVTxDeletesNotUploaded);
    return true;
}

void dropStatementHook(CVStatement* statement) {
    cvStatementDrop(statement);
}

}  // namespace

CVStatementHooks& cvStatementHooks() {
    static CVStatementHooks hooks;
    return hooks;
}

namespace {
CVRowFilterFactoryFn gRowFilterFactory = nullptr;
}  // namespace

void cvSetRowFilterFactory(CVRowFilterFactoryFn factory) {
    gRowFilterFactory = factory;
    cvEngineGlobals().rowFilterFactory = factory;
}

int cvSqlContextInit(CVContext* ctx) {
    if (ctx == nullptr || !cvRegisterContext(ctx))
        return 0;
    cvEngineEnter(ctx);
    cvEngineGlobals().statementDrop = dropStatementHook;
    cvInstallDmlExecutors();
    cvInstallDdl();
    cvEngineGlobals().rowFilterFactory = gRowFilterFactory;
    cvEngineLeave();
    return 1;
}

bool cvStatementCompile(CVStatement* st, CVContext* connection, const char* text, int option) {
    if (st == nullptr || text == nullptr) {
        cvSetError(kCVErrInvalidArgument);
        return false;
    }
    *st = CVStatement{};
    cvPoolInit(&st->pool);
    st->tempTableId = 0xFFFE;
    st->cursorOptions = 76;
    st->state = kCVStmtCompiling;
    st->database = cvCurrentDatabase();
    st->connection = connection;

    CVParseContext parse;
    parse.statement = st;
    // New index keys get the database's max_hash_size (a creation option) unless WITH MAX HASH SIZE says.
    if (st->database != nullptr)
        parse.defaultHashSize =
            static_cast<uint8_t>(std::min<uint32_t>(st->database->maxHashSize, kCVMaxStoredHashSize));
    CVCompileDepthScope depthScope(st);
    bool ok = cvParseStatement(&parse, text, std::strlen(text));
    if (ok) {
        CVStatementCompiler compiler;
        compiler.statement = st;
        try {
            if (option == kCVCompileForUpdate)
                parse.planFlags |= kCVPlanForUpdate;
            else if (option == kCVCompileForObject)
                st->kind = kCVStmtForObject;
            compiler.planFlags = parse.planFlags;
            compiler.forPosition = parse.forPosition;
            cvCompileStatement(&compiler);
            cvFindUpdatableTables(&compiler);
            cvAnalyseQuery(&compiler);
            cvBuildKeyset(&compiler);
            cvPrepareStatementPlans(&compiler);
            ok = cvCurrentSqlCode() >= 0;
        } catch (const CVCompileAbort&) {
            ok = false;
        }
        if (!ok && st->error.sqlcode < 0)
            cvPostError(&st->error);
    } else if (st->error.sqlcode < 0) {
        cvPostError(&st->error);
    }
    if (st->database != nullptr && st->database->activeStatements != 0xFF)
        ++st->database->activeStatements;
    if (!ok) {
        st->state = kCVStmtFailed;
        cvStatementDropChecked(st);
        return false;
    }
    st->state = kCVStmtPrepared;
    return true;
}

bool cvStatementCompileDefault(CVStatement* st, CVContext* connection, const char* text) {
    return cvStatementCompile(st, connection, text, kCVCompileNormal);
}

namespace {

// What the analysis found that this engine cannot run yet; false with -134 posted.
bool checkRunnable(CVStatement* st) {
    if (st->unsupportedFeature == nullptr)
        return true;
    cvSetErrorText(kCVErrNotSupported, st->unsupportedFeature);
    cvSetRuntimeErrorPosition(st, st->unsupportedPosition);
    return false;
}

}  // namespace

bool cvStatementExecute(CVStatement* st) {
    if (st == nullptr || st->state != kCVStmtPrepared) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    if (st->kind == kCVStmtInsertSelect || st->kind == kCVStmtInsertValues)
        cvPromotePendingTableHandle();
    if (cvCurrentSqlCode() < 0)
        return false;
    bool ok = false;
    switch (st->kind) {
        case kCVStmtQuery:
            cvSetError(kCVWarnWrongKind);
            break;
        case kCVStmtCommit:
            ok = cvCommit() == 0;
            break;
        case kCVStmtCheckpoint:
            ok = st->database != nullptr && cvCheckpoint(st->database, false, true);
            break;
        case kCVStmtRollback:
            cvRollback();
            ok = true;
            break;
        case kCVStmtStartSyncDelete:
            ok = setSyncDelete(false);
            break;
        case kCVStmtStopSyncDelete:
            ok = setSyncDelete(true);
            break;
        case kCVStmtTruncate:
            ok = truncateTable(st);
            break;
        case kCVStmtSetOption:
            ok = setOption(st);
            break;
        case kCVStmtNothing:
            break;
        case kCVStmtInsertSelect:
        case kCVStmtInsertValues:
        case kCVStmtUpdate:
        case kCVStmtDelete:
        case kCVStmtLoadTable:
            ok = checkRunnable(st) && runDataChange(st);
            break;
        case kCVStmtSynchronize:
        case kCVStmtCreateUser:
        case kCVStmtDropUser:
        case kCVStmtAlterUser:
            ok = runDefinition(st, false);
            break;
        default:
            ok = runDefinition(st, true);
            break;
    }
    st->state = kCVStmtPrepared;
    return ok && cvCurrentSqlCode() >= 0;
}

CVCursor* cvStatementOpenCursor(CVStatement* st) {
    if (st == nullptr || st->state != kCVStmtPrepared) {
        cvSetError(kCVErrStatementState);
        return nullptr;
    }
    if (st->kind != kCVStmtQuery)
        return nullptr;
    if (!checkRunnable(st))
        return nullptr;
    CVCursor* cursor = cvCursorCreate(st->resultSize);
    if (cursor == nullptr)
        return nullptr;
    attachCursor(st, cursor);
    st->state = kCVStmtOpen;
    st->flags &= ~kCVStmtFlagUpdateMode;  // a new cursor starts outside update mode
    // Counted past 0, which stands for "never computed" to the sub-queries computed once per opening.
    if (++st->openings == 0)
        st->openings = 1;
    cvRowSourceOpen(st->rootPlan, cursor, 1);
    cursor->SetNoRow();
    if (cvCurrentSqlCode() < 0) {
        // A plan that failed to open is closed again: the statement stays prepared and holds no cursor.
        cvRowSourceClose(st->rootPlan, cursor);
        detachCursor(st);
        st->state = kCVStmtPrepared;
        return nullptr;
    }
    return cursor;
}

bool cvStatementCloseCursor(CVStatement* st) {
    if (st == nullptr || st->state != kCVStmtOpen) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    CVCursor* cursor = cursorOf(st);
    closeSubqueryPlans(st, cursor);
    cvRowSourceClose(st->rootPlan, cursor);
    detachCursor(st);
    st->state = kCVStmtPrepared;
    return true;
}

CVCursor* cvCursorFetch(CVCursor* cursor, bool absolute, int32_t offset) {
    if (cursor == nullptr || cursor->statement == nullptr) {
        cvSetError(kCVErrStatementState);
        return nullptr;
    }
    CVStatement* st = cursor->statement;
    int direction = offset < 0 ? -1 : 1;
    uint32_t count = offset < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(offset)) : static_cast<uint32_t>(offset);
    bool found;
    if (absolute && offset == 0) {
        cvRowSourceReset(st->rootPlan, cursor, 1);
        found = false;
    } else {
        found = cvRowSourceSkip(st->rootPlan, cursor, direction, count, absolute) == 1;
    }
    if (found)
        cursor->flags &= static_cast<uint8_t>(~kCVCursorNoRow);
    else
        cursor->SetNoRow();
    return found && cvCurrentSqlCode() >= 0 ? cursor : nullptr;
}

bool cvStatementFetchAbsolute(CVStatement* st, int32_t n) {
    if (st == nullptr || st->state != kCVStmtOpen) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    return cvCursorFetch(cursorOf(st), true, n) != nullptr;
}

bool cvStatementFetchFirst(CVStatement* st) {
    return cvStatementFetchAbsolute(st, 1);
}

bool cvStatementBeforeFirst(CVStatement* st) {
    if (st == nullptr || st->state != kCVStmtOpen) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    cursorOf(st)->SetNoRow();
    return cvRowSourceReset(st->rootPlan, cursorOf(st), 1) == kCVBeforeFirst;
}

bool cvStatementAfterLast(CVStatement* st) {
    if (st == nullptr || st->state != kCVStmtOpen) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    cursorOf(st)->SetNoRow();
    return cvRowSourceReset(st->rootPlan, cursorOf(st), -1) == kCVAfterLast;
}

bool cvStatementDrop(CVStatement* st) {
    if (st == nullptr) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    if (st->state == kCVStmtDropped)
        return true;  // everything is freed already; the count must not drop twice
    if (st->tempTableId != 0xFFFE) {
        cvTempTableIdFree(st->tempTableId);
        st->tempTableId = 0xFFFE;
    }
    st->state = kCVStmtDropped;
    if (CVCursor* cursor = cursorOf(st); cursor != nullptr) {
        closeSubqueryPlans(st, cursor);
        if (st->rootPlan != nullptr)
            cvRowSourceClose(st->rootPlan, cursor);
        detachCursor(st);
    }
    cvReleaseTempResults(st);
    if (st->database != nullptr && st->database->activeStatements != 0)
        --st->database->activeStatements;
    cvPoolRelease(&st->pool);
    st->rootPlan = nullptr;
    st->secondPlan = nullptr;
    st->targetScan = nullptr;
    st->hostVariables = nullptr;
    st->lastHostVariable = nullptr;
    st->foundHostVariable = nullptr;
    st->foundHostVariableNumber = 0;
    st->insertColumns = nullptr;
    st->updateColumns = nullptr;
    st->operands = CVStatementOperands{};
    st->text = nullptr;
    return true;
}

bool cvStatementDropChecked(CVStatement* st) {
    if (st == nullptr) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    if (st->state == kCVStmtDropped) {
        cvSetError(kCVErrStatementDropped);
        return false;
    }
    return cvStatementDrop(st);
}

CVListItem* cvStatementSelectList(CVStatement* st) {
    CVSelectSource* block = st != nullptr ? resultBlock(st) : nullptr;
    return block != nullptr ? block->items : nullptr;
}

CVExprNode* cvStatementSelectItem(CVStatement* st, uint16_t n) {
    CVListItem* item = cvStatementSelectListItem(st, n);
    if (item == nullptr) {
        cvSetError(kCVErrInvalidArgument);
        return nullptr;
    }
    return item->first;
}

CVListItem* cvStatementSelectListItem(CVStatement* st, uint16_t n) {
    CVListItem* list = cvStatementSelectList(st);
    if (list == nullptr || n == 0)
        return nullptr;
    CVListItem* item = list;
    uint16_t i = 1;
    if (st->foundSelectList == list && st->foundSelectItemNumber != 0 && st->foundSelectItemNumber <= n) {
        item = st->foundSelectItem;
        i = st->foundSelectItemNumber;
    }
    for (; item != nullptr && i < n; item = item->Next())
        ++i;
    if (item != nullptr) {
        st->foundSelectList = list;
        st->foundSelectItem = item;
        st->foundSelectItemNumber = n;
    }
    return item;
}

uint16_t cvStatementSelectItemCount(CVStatement* st) {
    return cvListLength(cvStatementSelectList(st));
}

CVExprNode* cvListNth(CVListItem* list, uint16_t n) {
    uint16_t i = 1;
    for (CVListItem* item = list; item != nullptr && n != 0; item = item->Next(), ++i)
        if (i == n)
            return item->first;
    cvSetError(kCVErrInvalidArgument);
    return nullptr;
}

CVHostVariable* cvStatementParameter(CVStatement* st, uint16_t n) {
    if (st == nullptr || st->state != kCVStmtPrepared) {
        cvSetError(kCVErrStatementState);
        return nullptr;
    }
    uint16_t i = 1;
    CVHostVariable* h = st->hostVariables;
    if (st->foundHostVariable != nullptr && st->foundHostVariableNumber <= n) {
        i = st->foundHostVariableNumber;
        h = st->foundHostVariable;
    }
    for (; h != nullptr && n != 0; h = h->nextHostVariable, ++i)
        if (i == n) {
            st->foundHostVariable = h;
            st->foundHostVariableNumber = n;
            return h;
        }
    cvSetError(kCVErrParameterNumber);
    return nullptr;
}

bool cvStatementSetParameterNull(CVStatement* st, uint16_t n) {
    CVHostVariable* h = cvStatementParameter(st, n);
    if (h == nullptr)
        return false;
    // The variable reads its null flag from the value it feeds, so both carry the mark.
    h->flags |= kCVNodeNull;
    if (h->bound != nullptr)
        h->bound->flags |= kCVNodeNull;
    return true;
}

uint16_t cvStatementParameterIndex(CVStatement* st, const char* name, uint16_t length) {
    uint16_t i = 1;
    if (st != nullptr && name != nullptr)
        for (CVHostVariable* h = st->hostVariables; h != nullptr; h = h->nextHostVariable, ++i)
            if (h->nameLength != 0 && h->NameEquals(st, name, length))
                return i;
    cvSetError(kCVErrBadHostVariable);
    return 0;
}

bool cvStatementMarkParameterLong(CVStatement* st, uint16_t n) {
    if (st == nullptr || st->state != kCVStmtPrepared) {
        cvSetError(kCVErrStatementState);
        return false;
    }
    CVHostVariable* h = cvStatementParameter(st, n);
    if (h == nullptr)
        return false;
    h->flags |= kCVNodeNull;
    if (h->bound != nullptr)
        h->bound->flags |= kCVNodeNull;
    return true;
}

uint16_t cvStatementTempTableId(CVStatement* st) {
    if (st == nullptr)
        return 0xFFFE;
    if (CVCursor* cursor = cursorOf(st); cursor != nullptr)
        return cursor->id;
    if (st->tempTableId == 0xFFFE) {
        uint16_t id = cvTempTableIdAlloc();
        if (id != 0)
            st->tempTableId = id;
    }
    return st->tempTableId;
}
