// The compiled statement as the statement layer sees it: compile SQL text into a statement, execute it, open
// a cursor over a query and move through its rows, read its select list and parameters, drop it.
//
// Every entry runs inside a request on the statement's connection (cvEngineEnter held by the caller) and
// posts its failures into the current context; functions return success flags. The statement object is the
// caller's storage; everything a compile builds lives in the statement's pool and is freed by the drop.
//
// States: 0 compiling -> 1 prepared (or 2 failed, then 4 dropped); 1 -> 3 by opening a cursor, 3 -> 1 by
// closing it; executing leaves the state at 1; any state -> 4 by dropping. The database counts compiled
// statements (activeStatements): +1 at the end of every compile, -1 at every drop; data definition runs only
// when the count is exactly 1.
#pragma once

#include <cstdint>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"
#include "engine/sql/CVStatement.h"

struct CVCursor;
struct CVCompiler;
class CVExprNode;
class CVListItem;
class CVHostVariable;

// Compile options of cvStatementCompile.
constexpr int kCVCompileNormal = 0;
constexpr int kCVCompileForObject = 1;  // the statement becomes kind 16 (compiled for another engine object)
constexpr int kCVCompileForUpdate = 2;  // as if the text ended with FOR UPDATE

// Seams for the phases built elsewhere. Each slot may be null; the statement entries define what happens
// then. Install them at start-up, or with the engine mutex held; plain assignments, so a test can save and
// restore a slot.
struct CVStatementHooks {
    // Name checks and descriptor work of the data-definition and other statement-specific kinds (5-10, 17-20,
    // 23-31, 36-43), run by the statement compiler after parsing. Leaves through the statement's error exit
    // (cvCompileFail) on an error. Null: nothing to check.
    void (*compileDefinition)(CVCompiler* compiler) = nullptr;
    // The action of a statement that takes the data-definition way (kinds 5-10, 16, 17-20, 23-31, 34, 36, 37,
    // 39-41, 43), run with the database's compiled-statement count lowered to 0; also SYNCHRONIZE (38) and the
    // user statements (44-46), which need no exclusivity. True when the statement ran; on failure the error
    // is posted (or the action leaves through the statement's error exit). Null: the kind has no action yet
    // and execute returns false without an error.
    bool (*runDefinition)(CVStatement* statement) = nullptr;
    // The data-changing executors, run with statement->cursor set to a temporary cursor whose state is the
    // statement's result area. True when the rows were changed; on failure the error is posted. Null: execute
    // posts -134 and returns false.
    bool (*executeInsert)(CVStatement* statement) = nullptr;     // kinds 1 and 2
    bool (*executeUpdate)(CVStatement* statement) = nullptr;     // kind 3
    bool (*executeDelete)(CVStatement* statement) = nullptr;     // kind 4
    bool (*executeLoadTable)(CVStatement* statement) = nullptr;  // kind 35
};
CVStatementHooks& cvStatementHooks();

// Registers ctx (cvRegisterContext) and, when that succeeds, installs the statement drop in the engine
// globals under the engine mutex. Returns 1, or 0 (nothing installed) when the registration failed.
int cvSqlContextInit(CVContext* ctx);

// Compiles text into statement on connection (the current database of the request). option: kCVCompile*.
// True with the statement prepared (state 1); false with the first error posted and the statement dropped.
bool cvStatementCompile(CVStatement* statement, CVContext* connection, const char* text, int option);
bool cvStatementCompileDefault(CVStatement* statement, CVContext* connection, const char* text);

// Runs a prepared statement. True when it ran without error; a SELECT gives warning 111 and false; kind 42
// (an IF EXISTS check found nothing to do) gives false without an error. The state stays 1.
bool cvStatementExecute(CVStatement* statement);

// Opens a cursor over a prepared query (state 3): null with -853 in another state, null without an error
// for a statement that is not a query, null when the plan fails to open (the statement stays prepared).
CVCursor* cvStatementOpenCursor(CVStatement* statement);
bool cvStatementCloseCursor(CVStatement* statement);
// Moves to row offset (absolute: 1-based from the start, negative from the end) or offset rows from the
// current one (negative: backward). The cursor, or null when no row is there (or on an error).
CVCursor* cvCursorFetch(CVCursor* cursor, bool absolute, int32_t offset);
bool cvStatementFetchAbsolute(CVStatement* statement, int32_t n);
bool cvStatementFetchFirst(CVStatement* statement);
// Reset the plan before its first / after its last row; true when the plan then stands there.
bool cvStatementBeforeFirst(CVStatement* statement);
bool cvStatementAfterLast(CVStatement* statement);

// Frees everything the statement holds (cursor, temporary-table id, pool); -853 for a null statement.
// Dropping a dropped statement does nothing more.
// The factory of the publication row filter that cvSqlContextInit installs in the engine globals (the
// built-in functions library registers it: the filter compiles its text with that library's helpers).
// Also installs it at once. Call before the engine runs on other threads.
void cvSetRowFilterFactory(CVRowFilterFactoryFn factory);
bool cvStatementDrop(CVStatement* statement);
// As cvStatementDrop, and -908 for a statement that is already dropped.
bool cvStatementDropChecked(CVStatement* statement);

// The select list of the query's result block; the n-th (1-based) item's expression; the item count.
CVListItem* cvStatementSelectList(CVStatement* statement);
CVExprNode* cvStatementSelectItem(CVStatement* statement, uint16_t n);
// The list item of select item n (from 1), null past the list (nothing posted). Items read in order are
// found in one step each.
CVListItem* cvStatementSelectListItem(CVStatement* statement, uint16_t n);
uint16_t cvStatementSelectItemCount(CVStatement* statement);
// The n-th (1-based) host variable of a prepared statement: -853 in another state, -689 beyond the last.
CVHostVariable* cvStatementParameter(CVStatement* statement, uint16_t n);
// Marks host variable n null until a value is stored into it again; the errors of cvStatementParameter.
bool cvStatementSetParameterNull(CVStatement* statement, uint16_t n);
// 1-based position of the first host variable with that name; 0 with -155 when there is none.
uint16_t cvStatementParameterIndex(CVStatement* statement, const char* name, uint16_t length);
// Marks host variable n (and the value it feeds) as a long value supplied in pieces; state 1 (else -853).
bool cvStatementMarkParameterLong(CVStatement* statement, uint16_t n);
// The open cursor's id when a cursor is open; otherwise the statement's own temporary-table id, allocated on
// first use.
uint16_t cvStatementTempTableId(CVStatement* statement);
// The expression of the n-th (1-based) element of a list of select items; null with -735 beyond the end.
CVExprNode* cvListNth(CVListItem* list, uint16_t n);
