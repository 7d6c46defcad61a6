// How deep the compiler's and the executor's recursive walks may go on the calling thread: a walk that
// recurses once per level of a tree (an operator chain, nested parentheses or sub-queries, a list) asks before
// each level whether the thread's stack still has the engine's reserve left below it, and answers -685 when
// not. The bound is measured, not counted: it holds for any thread's stack size and any build's frame sizes.
#pragma once

#include <cstdint>

class CVExprNode;
struct CVStatement;

// True when less than the reserve is left between the caller's frame and the end of the thread's stack.
bool cvStackNearlyFull();

// The statement's compile-time answer for a walk that would go deeper: -685 "stack depth of the thread" at
// position (leaves through the compile's error exit).
[[noreturn]] void cvCompileFailStackDepth(CVStatement* statement, uint32_t position);

// Marks the statement whose compilation runs on this thread for the compile walks' guard (the previous one
// again at the end of the scope: a compilation may compile another statement).
class CVCompileDepthScope {
  public:
    explicit CVCompileDepthScope(CVStatement* statement);
    ~CVCompileDepthScope();
    CVCompileDepthScope(const CVCompileDepthScope&) = delete;
    CVCompileDepthScope& operator=(const CVCompileDepthScope&) = delete;

  private:
    CVStatement* previous_;
};

// The guard of a recursive walk of the compilation (binding, typing, planning): with the stack nearly full,
// -685 for the statement being compiled on this thread, at node's position, through the compile's error exit.
// Outside a compilation it does nothing.
void cvCompileStackCheckSlow(const CVExprNode* node);
inline void cvCompileStackCheck(const CVExprNode* node = nullptr) {
    if (cvStackNearlyFull())
        cvCompileStackCheckSlow(node);
}

// The run-time answer: -685 "stack depth of the thread" posted at position; false.
bool cvRunFailStackDepth(CVStatement* statement, uint16_t position);
