// The state of one statement compilation that the expression typing reads: the statement, the query block
// being compiled and the clause rules in force. Made by the statement compiler on the compiling thread (a
// stack object); every error leaves through the statement's error exit (CVCompileAbort).
#pragma once

#include <cstdint>

struct CVStatement;
class CVExprNode;
class CVSelectSource;
class CVRowSource;

struct CVCompiler;
// Resolves the column names in the tree held in link (the statement compiler's name lookup).
using CVNameResolverFn = void (*)(CVCompiler* compiler, CVExprNode** link);

struct CVCompiler {
    CVStatement* statement = nullptr;
    CVSelectSource* block = nullptr;          // the current query block (owner of aggregates); may be null
    bool aggregatesForbidden = false;         // compiling a clause where aggregates may not stand (-150)
    CVNameResolverFn resolveNames = nullptr;  // null: identifiers are left as they are
    // The query block a row source belongs to (for aggregates over outer references); null: every column
    // belongs to the current block.
    CVSelectSource* (*blockOfSource)(CVCompiler* compiler, CVRowSource* source) = nullptr;
    // Compiles the plan of a sub-query met in an expression, with the current block as its enclosing block;
    // null: sub-queries cannot be compiled (-134).
    void (*compileSubquery)(CVCompiler* compiler, CVSelectSource* block) = nullptr;
};

// Resolves and types the tree held in link: Resolve on every node in post-order (a node that returns
// another node is replaced by it), then the name resolution on the link itself.
void cvResolveTree(CVCompiler* compiler, CVExprNode** link);
