// The built-in function table: names, overload descriptors and function ids, and the typing of calls.
//
// Constant tables; lookups need no lock. Call typing runs on the compiling thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct CVCompiler;
class CVExprNode;
class CVOperator;

// One overload: result type as stored, the first two argument types (0 any), the typing rule, the function
// id and how many arguments it describes (0 none, 1 one, 2 two or more).
struct CVFunctionDescriptor {
    uint8_t result;
    uint8_t first;
    uint8_t second;
    uint8_t rule;
    uint8_t id;
    uint8_t arity;
};

struct CVFunctionName {
    const char* name;
    uint16_t firstOverload;  // index into the descriptors; the next name's first ends the run
};

// The most arguments a call may have: a call records its argument count in 16 bits, so a call with more is
// refused when it is compiled (-154) rather than run without its last ones.
constexpr uint16_t kCVMaxCallArguments = 65535;

// The name's index, or -1 (ASCII letters compared without regard to case).
int cvFunctionLookup(const char* name, size_t length);
const CVFunctionName& cvFunctionNameAt(int index);
// The overloads of the name at index: [first, end).
const CVFunctionDescriptor* cvFunctionOverloads(int index, const CVFunctionDescriptor** end);
// Function ids the compiler and the evaluator name.
enum CVFunctionId : uint8_t {
    kCVFnArgn = 6,
    kCVFnAscii = 7,
    kCVFnAvgDouble = 11,
    kCVFnAvgNumeric = 12,
    kCVFnByteLength = 13,
    kCVFnByteSubstrBinary = 14,
    kCVFnByteSubstrVarchar = 15,
    kCVFnCharindex = 22,
    kCVFnCoalesce = 23,
    kCVFnConvert = 24,
    kCVFnCount = 27,
    kCVFnCountUploadRows = 28,
    kCVFnGetdate = 48,
    kCVFnGreater = 49,
    kCVFnIfnull = 55,
    kCVFnInsertstr = 56,
    kCVFnIsdate = 59,
    kCVFnLower = 60,
    kCVFnLeft = 61,
    kCVFnLesser = 62,
    kCVFnList = 63,
    kCVFnLocate = 64,
    kCVFnLtrim = 67,
    kCVFnMax = 68,
    kCVFnMin = 69,
    kCVFnServerNotification = 74,
    kCVFnNowUtc = 84,
    kCVFnNullif = 85,
    kCVFnPi = 87,
    kCVFnRepeat = 91,
    kCVFnReplace = 92,
    kCVFnRight = 93,
    kCVFnRtrim = 96,
    kCVFnStEquals = 113,
    kCVFnStIntersectsRect = 114,
    kCVFnString = 123,
    kCVFnStuff = 125,
    kCVFnSubstr = 126,
    kCVFnSumInteger = 127,
    kCVFnSyncProfileParm = 131,  // also what SQLCODE calls, without arguments
    kCVFnToday = 135,
    kCVFnTrim = 136,
    kCVFnUpper = 139,
};

// The Resolve of a function call (op 38 or 39): returns the call or the expression that replaces it.
CVExprNode* cvTypeFunctionCall(CVCompiler* compiler, CVOperator* call);
