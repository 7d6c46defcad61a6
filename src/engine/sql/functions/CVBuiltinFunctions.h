// The bodies of the engine's built-in scalar and spatial functions, by function id (0-149), over value
// holders, and the entry point through which the expression evaluator reaches them.
//
// A body receives its result holder (type and declared size of the call: the maximum length in bytes of a
// text or binary result, precision and scale of a NUMERIC one) and references over the argument values in
// call order, already of the overload's argument types. It returns 0 with the result written, or 1 for "no
// result" (the call is NULL). Errors are posted into the current request (engine mutex held); the result is
// then not to be trusted. Bodies keep no state and allocate nothing per call.
//
// engine_sql does not link this library: cvInstallBuiltinFunctions registers the evaluator's entry
// (cvSetScalarFunctions) and the spatial point codec of the values library (cvSetPointCodec). Call it once
// at start, before statements run; it is idempotent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/CVText.h"
#include "engine/core/values/CVCounted.h"
#include "engine/core/values/CVValue.h"

struct CVStatement;
struct CVFunctionArgs;
class CVOperator;

// The bytes of a text or binary argument: a varchar's or binary's counted bytes, or the whole of a long
// value as the entry read it for the call.
struct CVFnText {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

struct CVFnArgs {
    const CVValue* values = nullptr;
    const bool* nulls = nullptr;  // null: no argument is NULL
    uint16_t count = 0;
    // Per argument, null or the whole text of a long argument (bytes set); the others are counted values.
    const CVFnText* longTexts = nullptr;

    bool IsNull(uint16_t i) const { return i >= count || (nulls != nullptr && nulls[i]); }
    const CVValue& operator[](uint16_t i) const { return values[i]; }
    // The argument's bytes, whatever its length: long values as read whole, counted values as stored.
    CVFnText Text(uint16_t i) const {
        if (longTexts != nullptr && longTexts[i].bytes != nullptr)
            return longTexts[i];
        return CVFnText{cvCountedBytes(values[i].data), cvCountedLength(values[i].data)};
    }
};

constexpr int kCVFnResult = 0;
constexpr int kCVFnNoResult = 1;

using CVBuiltinBody = int (*)(CVValue* result, const CVFnArgs& args);

// The body of a function id, or null for ids computed by the evaluator itself (aggregates, argn, coalesce,
// ifnull, nullif, string) and for the plan text (explanation, short_plan). The bodies of db_property, qkfunc,
// qkevent, count_upload_rows and the stored-profile functions work on the current database of the request
// (none: no result).
CVBuiltinBody cvBuiltinBody(unsigned functionId);
// Runs the body of functionId: kCVFnResult or kCVFnNoResult; an id without a body posts -749 and gives
// kCVFnNoResult.
int cvCallBuiltin(unsigned functionId, CVValue* result, const CVFnArgs& args);

// The evaluator's entry (CVScalarFunctionFn): wraps the argument locations and the call's slot in value
// references, runs the body and records the call's position when the body posted an error.
bool cvBuiltinScalarEntry(CVStatement* statement, CVOperator* call, uint16_t functionId, const CVFunctionArgs& args,
                          uint8_t* result);
// Installs the entry and the point codec.
void cvInstallBuiltinFunctions();

// LIKE over text cursors (escape may be empty): 1 on a match, 0 when the text does not match, -1 for a bad
// pattern. A pattern whose program outgrows the fixed 256-byte program area is compiled into a buffer sized
// from the pattern, so a long pattern is matched rather than failing; only that case allocates.
int cvLikeMatch(CVTextCursor* text, CVTextCursor* pattern, const CVChar& escape);
