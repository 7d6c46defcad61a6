// The SQL parser: recognises exactly one statement per call and, through its actions, fills the statement
// object: kind, flags, query and expression trees, and the descriptors of the other statements.
//
// Errors leave through the statement's error exit (CVCompileAbort); cvParseStatement is the entry that
// catches it. One parse per statement, on the compiling thread, under the engine mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/sql/CVLexer.h"

struct CVStatement;
struct CVValueOptions;
class CVRowSource;

// Plan flags of a compilation (read by the compiler).
constexpr uint8_t kCVPlanReorderJoins = 0x01;
constexpr uint8_t kCVPlanForUpdate = 0x02;
constexpr uint8_t kCVPlanReadOnly = 0x04;

// Most nested expressions, sub-queries and signs the parser accepts before reporting -685 "parse stack".
constexpr uint32_t kCVParseStackLimit = 1024;
// Most chain links one statement may hold: binary operators ("||", arithmetic, bit operators), the links of
// AND and OR chains and the WHEN branches of CASE. A chain is flat text but a tree as deep as it is long, and
// the compiler's and the evaluator's walks of a tree recurse; past this many, -685 "operators in one
// statement", so that no statement can exhaust the thread's stack.
constexpr uint32_t kCVParseLinkLimit = 4096;
// Most items of IN lists and function arguments one statement may hold (some walks follow a list's items by
// recursion too; each costs less stack than a chain link). Past this many, -685 "list items in one statement".
constexpr uint32_t kCVParseListLimit = 16384;

struct CVParseContext {
    CVStatement* statement = nullptr;
    CVLexer lexer;
    // Creation options the actions read (NUMERIC precision and scale); null: the creation defaults.
    const CVValueOptions* options = nullptr;
    // The hash size of an index key declared without WITH MAX HASH SIZE: the database's max_hash_size
    // (its default, 4, where no database is at hand).
    uint8_t defaultHashSize = 4;
    uint8_t planFlags = kCVPlanReorderJoins;
    uint16_t forPosition = 0;
    CVRowSource* currentQuery = nullptr;
    const CVCharClasses* classes = nullptr;  // null: UTF-8
    bool postErrors = false;                 // post a failure to the current request's context
};

// Parses text into ctx->statement (whose pool must be initialised). Reports -131 when text is null. On any
// error leaves through the error exit (throws CVCompileAbort) with the error in statement->error.
bool cvParseText(CVParseContext* ctx, const char* text, size_t length);

// The entry that catches the error exit: true when the statement was parsed; false with statement->error
// holding the first error (code, parameters, 1-based position). With ctx->postErrors set, the error is also
// posted to the current request's context (cvPostError: an earlier error of the request stays); the caller
// then holds the engine mutex inside a request (cvEngineEnter).
bool cvParseStatement(CVParseContext* ctx, const char* text, size_t length);
