// The compile's error exit: the first error of a statement is recorded in the statement, then a private
// exception unwinds the compile work in progress to the compile entry, which catches it. The exception never
// leaves the engine: every entry that compiles catches CVCompileAbort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

struct CVStatement;
class CVExprNode;

// Thrown by the leaving reporters; carries nothing (the error is in the statement).
struct CVCompileAbort {};

// Records an error unless one is already recorded (the first error of a statement wins): the code, up to
// two counted texts as parameters (null text: no parameter) and the byte offset of the offending token.
void cvCompileReport(CVStatement* statement, int32_t code, uint32_t position, const char* text = nullptr,
                     size_t length = 0, const char* text2 = nullptr, size_t length2 = 0);
// As cvCompileReport, then leaves through the error exit.
[[noreturn]] void cvCompileFail(CVStatement* statement, int32_t code, uint32_t position, const char* text = nullptr,
                                size_t length = 0);
// The other members of the family: the position taken from a node; two counted texts; a counted text and
// an unsigned number ("Su"); the position alone. The Fail members leave through the error exit.
void cvCompileReportAt(CVStatement* statement, int32_t code, const CVExprNode* node);
[[noreturn]] void cvCompileFailAt(CVStatement* statement, int32_t code, const CVExprNode* node);
[[noreturn]] void cvCompileFailTexts(CVStatement* statement, int32_t code, uint32_t position, const char* text,
                                     size_t length, const char* text2, size_t length2);
[[noreturn]] void cvCompileFailTextNumber(CVStatement* statement, int32_t code, uint32_t position, const char* text,
                                          size_t length, unsigned number);
// Records only the position of an error (the first error of a statement keeps its own).
void cvCompileMarkPosition(CVStatement* statement, uint32_t position);
// Leaves with -78 (out of memory).
[[noreturn]] void cvCompileOutOfMemory(CVStatement* statement);

// Pool allocation that leaves through the error exit when memory is short.
void* cvStatementAlloc(CVStatement* statement, size_t size, size_t align = 8);

// Constructs a T in the statement's pool. Pool objects are never destroyed one by one: T must own nothing
// that needs a destructor.
template <typename T, typename... Args>
T* cvStatementNew(CVStatement* statement, Args&&... args) {
    void* p = cvStatementAlloc(statement, sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    return ::new (p) T(std::forward<Args>(args)...);
}
