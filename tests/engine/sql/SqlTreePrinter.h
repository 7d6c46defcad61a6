// Prints parse trees in a stable text form so that tests compare whole trees.
//
// Expressions: (op a b) with readable operator names, identifiers as written, a.b as (. a b), constants
// with a type suffix (5:s smallint, 7:i integer, 1.5:n(2,1) numeric, 'x' varchar, x'0A' binary, 2.5:d double,
// null), parameters as ? or :name, lists as [a, b], CASE as (case cond then else) and IF as (if ...).
// Row sources: select/sub-query blocks with their lists, scan(t c), dummy, filter, join, lojoin, union.
#pragma once

#include <string>

class CVExprNode;
class CVRowSource;
struct CVStatement;

std::string cvPrintExpr(const CVStatement* statement, const CVExprNode* node);
std::string cvPrintPlan(const CVStatement* statement, const CVRowSource* source);
// The statement's root plan (or "-" without one).
std::string cvPrintStatement(const CVStatement* statement);
