// Statement compilation over the plan tree: after parsing, every name of the statement is resolved against
// the row sources in scope, every expression typed, SELECT * expanded, union branches unified, ORDER BY items
// bound to select items, the grouping rules checked, the updatability of a query decided and every
// parameter marker given its typed value holder.
//
// Compile thread only, under the engine mutex; every error leaves through the statement's error exit
// (CVCompileAbort) with the position of the node concerned.
#pragma once

#include <cstdint>

#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVTreeWalk.h"

struct CVColumnDescriptor;

// Item-list modes of cvCompileItemList.
enum CVItemListMode : uint8_t {
    kCVItemsSelect = 0,
    kCVItemsOrderBy = 1,
    kCVItemsGroupBy = 2,
    kCVItemsColumns = 3,  // column list of a data-changing statement
};

// Statement flags this pass reads or sets.
constexpr uint32_t kCVStmtFlagNoAggregates = 0x0008;
constexpr uint32_t kCVStmtFlagOuterLookup = 0x0020;
constexpr uint32_t kCVStmtFlagReadOnly = 0x0080;

// Compile option bit set by this pass: the query result cannot be updated.
constexpr uint8_t kCVPlanNotUpdatable = 0x08;

// Lookup kinds of the last column-name resolution: 0 through a select-list alias, 1-5 the match kinds of the
// row sources, 6 none.
constexpr uint8_t kCVLookupNone = 6;

struct CVStatementCompiler : CVCompiler {
    CVRowSource* scope = nullptr;         // where name lookups start
    CVListItem* currentItem = nullptr;    // the select item being compiled
    CVExprNode* lastQualifier = nullptr;  // of the last name resolution
    CVExprNode* lastName = nullptr;
    CVPlanWalk* planWalk = nullptr;  // the walk of cvCompilePlan (a row source is replaced through it)
    uint8_t lookupKind = kCVLookupNone;
    uint8_t planFlags = 0;  // kCVPlanForUpdate, kCVPlanReadOnly, kCVPlanNotUpdatable
    uint16_t forPosition = 0;
    bool outerLookup = false;  // lookups may continue in enclosing blocks
};

void cvCompileStatement(CVStatementCompiler* compiler);
void cvCompilePlan(CVStatementCompiler* compiler, CVRowSource* root, bool nested);
void cvCompileRowSource(CVStatementCompiler* compiler, CVRowSource* source);
void cvCompileSelectBlock(CVStatementCompiler* compiler, CVSelectSource* block);
void cvCompileItemList(CVStatementCompiler* compiler, CVListItem* list, CVItemListMode mode);
// Appends to list one item per output column of source, positioned at position.
void cvExpandStar(CVStatementCompiler* compiler, CVListBuilder& list, CVRowSource* source, uint16_t position);
// Compiles a sub-query met in an expression (scalar sub-query, EXISTS, IN) with the current block as its
// enclosing scope.
void cvCompileSubquery(CVCompiler* compiler, CVSelectSource* block);

// A query's WHERE with the terms of its sub-query predicates that read only the outer row taken out of the
// sub-queries and ANDed after them (CVSubqueryHoist.cpp), where that keeps its rows and errors.
CVExprNode* cvWithOuterTermsOutside(CVStatementCompiler* compiler, CVExprNode* condition);

// Query analysis over the compiled plan (access paths, ordering, grouping and temporary results).
void cvAnalyseQuery(CVStatementCompiler* compiler);

// Prepares the statement's plan and its second plan for execution (the operators' layout, which assigns
// the result slots); run by the compile pipeline after this pass.
void cvPrepareStatementPlans(CVStatementCompiler* compiler);

// Name resolution (CVCompileNames.cpp).
void cvResolveColumnName(CVStatementCompiler* compiler, CVExprNode** link);
void cvLookupColumn(CVStatementCompiler* compiler, CVExprNode** link, CVExprNode* qualifier, CVExprNode* name);
CVColumnRef* cvMakeColumnNode(CVCompiler* compiler, const CVColumnDescriptor* column, uint16_t columnNumber,
                              CVRowSource* source);
// Leaves with code (-143 not found, -144 ambiguous) and the name as written ("q.name" or "name").
[[noreturn]] void cvColumnNameError(const CVColumnLookup* lookup, int32_t code);
// Whether source is a table, derived table or join reached from scope without entering nested blocks.
bool cvScopeContains(CVRowSource* scope, const CVRowSource* source);

// Grouping checks of a grouped block (CVCompileGrouping.cpp): -149 a column neither grouped nor inside an
// aggregate, -150 an aggregate inside an aggregate or in GROUP BY.
void cvCheckGrouping(CVStatementCompiler* compiler, CVSelectSource* block);

// Gives the marker its value holder: bound = node; a constant sets the marker's flag bit 3; the node gets
// the NULL flag and the marker's position.
void cvBindHostVariable(CVHostVariable* marker, CVExprNode* node);
