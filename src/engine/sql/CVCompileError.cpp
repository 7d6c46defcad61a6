/*
 * Records a compile error in the statement's own error block and, in the failing variants, leaves
 * the compile by throwing CVCompileAbort. These variants all end up in cvCompileReport, where the
 * first negative code wins. Pool allocation takes the same exit when memory runs out, so callers
 * of cvStatementAlloc get no null back.
 */
#include "engine/sql/CVCompileError.h"

#include <cstdio>
#include <cstring>

#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVStatement.h"

namespace {

// Appends one parameter to the block's area, cut to fit; the area always ends in a NUL.
void appendParameter(CVError* block, const char* text, size_t length) {
    size_t at = block->parmLength;
    if (at >= kCVParmAreaSize)
        return;
    // One byte is held back for the NUL, so a nearly full area cuts the text, if need be to
    // nothing.
    size_t room = kCVParmAreaSize - at - 1;
    size_t n = length < room ? length : room;
    if (n != 0)
        std::memcpy(block->parms + at, text, n);
    block->parms[at + n] = '\0';
    // The length counts the NUL: "ab" then "c" in an empty area gives length 3, then 5.
    block->parmLength = static_cast<int16_t>(at + n + 1);
}

}  // namespace

void cvCompileReport(CVStatement* statement, int32_t code, uint32_t position, const char* text, size_t length,
                     const char* text2, size_t length2) {
    // A later error must not replace the first; a zero or positive code is overwritten.
    if (statement->error.sqlcode < 0)
        return;
    // The block is filled here directly; the compile entry posts it to the caller's context.
    CVError& block = statement->error;
    block = CVError{};
    block.sqlcode = code;
    if (text != nullptr)
        appendParameter(&block, text, length);
    if (text2 != nullptr)
        appendParameter(&block, text2, length2);
    statement->errorPosition = static_cast<uint16_t>(position);
    // The block's position is one-based: offset 0 is reported as 1.
    block.errorPosition = static_cast<int32_t>(static_cast<uint16_t>(position)) + 1;
}

void cvCompileFail(CVStatement* statement, int32_t code, uint32_t position, const char* text, size_t length) {
    cvCompileReport(statement, code, position, text, length);
    // Thrown even if the report was ignored because an earlier error stands.
    throw CVCompileAbort{};
}

void cvCompileReportAt(CVStatement* statement, int32_t code, const CVExprNode* node) {
    // Without a node, the last marked position is used.
    cvCompileReport(statement, code, node != nullptr ? node->position : statement->errorPosition);
}

void cvCompileFailAt(CVStatement* statement, int32_t code, const CVExprNode* node) {
    cvCompileReportAt(statement, code, node);
    throw CVCompileAbort{};
}

void cvCompileFailTexts(CVStatement* statement, int32_t code, uint32_t position, const char* text, size_t length,
                        const char* text2, size_t length2) {
    cvCompileReport(statement, code, position, text, length, text2, length2);
    throw CVCompileAbort{};
}

void cvCompileFailTextNumber(CVStatement* statement, int32_t code, uint32_t position, const char* text, size_t length,
                             unsigned number) {
    // Room for the ten digits of a 32-bit value and the NUL.
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%u", number);
    cvCompileReport(statement, code, position, text, length, digits, static_cast<size_t>(n));
    throw CVCompileAbort{};
}

void cvCompileMarkPosition(CVStatement* statement, uint32_t position) {
    // Once an error is recorded, its position stays frozen.
    if (statement->error.sqlcode < 0)
        return;
    statement->errorPosition = static_cast<uint16_t>(position);
}

void cvCompileOutOfMemory(CVStatement* statement) {
    cvCompileReport(statement, kCVErrOutOfMemory, statement->errorPosition);
    throw CVCompileAbort{};
}

void* cvStatementAlloc(CVStatement* statement, size_t size, size_t align) {
    void* p = cvPoolAlloc(&statement->pool, size, align);
    if (p == nullptr)
        cvCompileOutOfMemory(statement);
    return p;
}
