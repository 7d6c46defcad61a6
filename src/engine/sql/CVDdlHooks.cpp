// The data-definition steps as the statement layer reaches them: its compile and run seams, and the way
// ALTER DATABASE SCHEMA FROM FILE runs each statement of its script.
#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVUsers.h"
#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVDdl.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatementApi.h"

namespace {

void compileDefinition(CVCompiler* compiler) {
    if (cvDdlKindCompiledHere(compiler->statement->kind))
        cvCompileDdl(compiler->statement);
}

bool runUserStatement(CVStatement* st) {
    CVDatabase* db = st->database != nullptr ? st->database : cvCurrentDatabase();
    const CVIdentifier* user = st->operands.userName;
    if (db == nullptr || user == nullptr)
        return false;
    if (st->kind == kCVStmtDropUser)
        return cvUserDelete(db, user->text, user->textLength);
    const CVIdentifier* password = st->operands.password;
    const int mode = st->kind == kCVStmtCreateUser ? 2 : 1;  // create only / replace only
    return cvUserSet(db, user->text, user->textLength, password != nullptr ? password->text : "",
                     password != nullptr ? password->textLength : 0, mode);
}

bool runDefinition(CVStatement* st) {
    switch (st->kind) {
        case kCVStmtCreateUser:
        case kCVStmtDropUser:
        case kCVStmtAlterUser:
            return runUserStatement(st);
        case kCVStmtForObject:
            return false;  // takes the data-definition way for its exclusivity only
        default:
            return cvDdlKindExecutedHere(st->kind) && cvExecuteDdl(st);
    }
}

bool executeLoadTable(CVStatement* st) {
    return cvExecuteDdl(st);
}

// One statement of a schema script: compiled on the script's connection, executed and dropped.
bool runScriptStatement(void* connection, const char* text) {
    CVStatement st;
    if (!cvStatementCompileDefault(&st, static_cast<CVContext*>(connection), text))
        return false;
    bool ok = false;
    if (st.kind == kCVStmtQuery)
        cvSetError(kCVWarnWrongKind);  // a query has no place in a schema script: the script stops
    else
        ok = cvStatementExecute(&st) || (st.kind == kCVStmtNothing && cvCurrentSqlCode() >= 0);
    cvStatementDrop(&st);
    return ok && cvCurrentSqlCode() >= 0;
}

}  // namespace

void cvInstallDdl() {
    CVStatementHooks& hooks = cvStatementHooks();
    hooks.compileDefinition = compileDefinition;
    hooks.runDefinition = runDefinition;
    hooks.executeLoadTable = executeLoadTable;
    cvDdlSetScriptRunner(runScriptStatement);
}
