// The access-path planning of one query block, run by the query analysis after its ordering and grouping
// decisions: the join orderer (CVJoinOrder.cpp) may change the order of the block's joined tables, then the
// condition placement (CVConditionPlacement.cpp) moves every conjunct of the block's filters and join
// conditions down to the lowest operator where it can be tested and chooses each table scan's index.
//
// Compile thread only, under the engine mutex; errors leave through the statement's error exit.
#pragma once

struct CVStatementCompiler;
class CVExprNode;
class CVSelectSource;
class CVTableScanSource;

// Orders the joined tables of every join group of the block (nothing when the statement says FORCE ORDER).
void cvReorderJoins(CVStatementCompiler* compiler, CVSelectSource* block);

// Whether the block's join order, with the given table scans kept first in their written order (as an index
// order that delivers the grouping keeps them), would read many times more rows than the order the costs
// choose freely followed by grouping its result in a temporary table. False whenever the estimate is not
// clear: a block that is not one chain of inner joins over tables, a table reached by no equality.
bool cvKeptOrderMuchDearer(CVStatementCompiler* compiler, CVSelectSource* block, CVTableScanSource* const* kept,
                           unsigned keptCount);

// Whether the block, which reads the one table of scan, would read many times more rows in the order of the
// given index (to spare a sort), which no condition bounds, than through the best index its conditions bound
// followed by sorting what that gives, with TOP n counted for the kept order where windowCounts (a window of
// the rows themselves, not of groups). False whenever the estimate is not clear: more than one table, no
// condition, a condition that bounds the order index.
bool cvOrderIndexMuchDearer(CVStatementCompiler* compiler, CVSelectSource* block, CVTableScanSource* scan,
                            uint16_t index, bool windowCounts = true);

// Whether a condition can fail on no row: comparisons of columns, constants and parameters of one type, LIKE of
// a text column, IN lists, their OR, and EXISTS tests whose sub-query cannot fail (the tests the condition
// placement may reorder).
bool cvConditionCannotFail(CVExprNode* condition);
// Whether every test that finds the rows of a sub-query block cannot fail: one block without grouping, its
// select items columns or constants, over tables read whole or between index bounds, with filters and joins
// of conditions that cannot fail.
bool cvSubqueryRowsCannotFail(CVSelectSource* block);

// Places the conditions of the block and decides the access path of every table operator in it.
void cvPlaceConditions(CVStatementCompiler* compiler, CVSelectSource* block);
