/*
 * Turns a statement's tree into one line of text by recursive descent, without changing the tree.
 * cvPrintStatement starts at the root plan; cvPrintPlan prints row sources and hands their
 * expressions to cvPrintExpr, which calls back into cvPrintPlan for sub-queries. The statement is
 * passed all the way down because named parameters are stored as offsets into its text. Absent
 * nodes and unknown kinds still print something, so a comparison shows them as a difference.
 * Visited nodes are not remembered, so the links followed here must not form a cycle.
 */
#include "engine/sql/SqlTreePrinter.h"

#include <cstdio>
#include <cstring>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"

namespace {

// Serves unary and binary operators alike. Calls, list cells and EXISTS have no entry, because the
// callers print them before they would get here; any other unlisted operator shows up as ?op.
const char* opName(uint8_t op) {
    switch (op) {
        case kCVOpNegate:
            return "neg";
        case kCVOpBitNot:
            return "~";
        case kCVOpBitAnd:
            return "&";
        case kCVOpBitOr:
            return "|";
        case kCVOpBitXor:
            return "^";
        case kCVOpMultiply:
            return "*";
        case kCVOpDivide:
            return "/";
        case kCVOpModulo:
            return "%";
        case kCVOpAdd:
            return "+";
        case kCVOpSubtract:
            return "-";
        case kCVOpConcat:
            return "||";
        case kCVOpNot:
            return "not";
        case kCVOpAnd:
            return "and";
        case kCVOpOr:
            return "or";
        case kCVOpGreater:
            return ">";
        case kCVOpLess:
            return "<";
        case kCVOpGreaterEqual:
            return ">=";
        case kCVOpLessEqual:
            return "<=";
        case kCVOpEqual:
            return "=";
        case kCVOpNotEqual:
            return "<>";
        case kCVOpLike:
            return "like";
        case kCVOpIsFalse:
            return "is-false";
        case kCVOpIsNull:
            return "is-null";
        case kCVOpIsTrue:
            return "is-true";
        case kCVOpIsUnknown:
            return "is-unknown";
        case kCVOpIn:
            return "in";
        case kCVOpQualified:
            return ".";
        case kCVOpCast:
            return "cast";
        default:
            return "?op";
    }
}

// Names in the tree carry a length, and this copies exactly that many bytes without looking for a
// terminator.
std::string text(const char* p, size_t n) {
    return std::string(p, n);
}

// The null flag is tested before the type, so the value of a null constant is never read and nulls
// of all types print alike. Values are raw bytes, hence the memcpy into a typed variable in each
// case.
std::string constant(const CVConstant* c) {
    if (c->flags & kCVNodeNull)
        return "null";
    char buf[64];
    switch (c->type) {
        case kCVSmallint: {
            int16_t v;
            std::memcpy(&v, c->value, 2);
            std::snprintf(buf, sizeof buf, "%d:s", v);
            return buf;
        }
        case kCVInteger: {
            int32_t v;
            std::memcpy(&v, c->value, 4);
            std::snprintf(buf, sizeof buf, "%d:i", v);
            return buf;
        }
        case kCVDouble: {
            double v;
            std::memcpy(&v, c->value, 8);
            std::snprintf(buf, sizeof buf, "%g:d", v);
            return buf;
        }
        case kCVVarchar: {
            // The first two bytes hold the length and the text follows: 2, 0, '1', '7' prints as
            // '17' in quotes.
            uint16_t n;
            std::memcpy(&n, c->value, 2);
            return "'" + text(reinterpret_cast<const char*>(c->value) + 2, n) + "'";
        }
        case kCVBinary: {
            uint16_t n;
            std::memcpy(&n, c->value, 2);
            std::string out = "x'";
            for (uint16_t i = 0; i < n; ++i) {
                // Two digits per byte keep leading zeros, so the bytes 0A FF print as x'0AFF'.
                std::snprintf(buf, sizeof buf, "%02X", c->value[2 + i]);
                out += buf;
            }
            return out + "'";
        }
        case kCVNumeric:
            // The length of a numeric packs two numbers, the first in the low byte and the second
            // in the high byte: 0x0102 prints as num:n(2,1). The digits of the value are not part
            // of the output.
            std::snprintf(buf, sizeof buf, ":n(%u,%u)", c->length & 0xFF, c->length >> 8);
            return std::string("num") + buf;
        default:
            std::snprintf(buf, sizeof buf, "const:%u", c->type);
            return buf;
    }
}

// Walks a chain of cells in which first holds the item and second the next cell. An empty chain
// prints as [].
std::string list(const CVStatement* st, const CVExprNode* item) {
    std::string out = "[";
    for (bool first = true; item != nullptr; first = false) {
        if (!first)
            out += ", ";
        // The cast is not checked, so item must be the head of a chain of such cells and not a
        // bare expression.
        auto* li = static_cast<const CVOperator*>(item);
        out += cvPrintExpr(st, li->first);
        // The operator has to be tested along with the bit, because the same bit on a call means
        // the star argument. An ascending sort item a prints as [a asc].
        if (item->op == kCVOpSequence && (item->flags & kCVNodeBit3))
            out += " asc";
        item = li->second;
    }
    return out + "]";
}

}  // namespace

// The kind of the node decides which cast is valid, so a new node class needs its own case before
// its fields can be read. A null node prints as "-", which keeps the place of a missing operand
// visible.
std::string cvPrintExpr(const CVStatement* st, const CVExprNode* node) {
    if (node == nullptr)
        return "-";
    switch (node->kind) {
        case kCVNodeName: {
            auto* n = static_cast<const CVNameNode*>(node);
            return text(n->text, n->textLength);
        }
        case kCVNodeConstant:
            return constant(static_cast<const CVConstant*>(node));
        case kCVNodeFunctionRef:
            return "fn" + std::to_string(static_cast<const CVFunctionRef*>(node)->functionId);
        case kCVNodeIdentifier: {
            auto* n = static_cast<const CVIdentifier*>(node);
            return text(n->text, n->textLength);
        }
        case kCVNodeHostVariable: {
            auto* h = static_cast<const CVHostVariable*>(node);
            // A parameter without a name is a plain question mark. A named one is cut out of the
            // statement text, which must therefore still be present when the tree is printed.
            if (h->nameLength == 0)
                return "?";
            return ":" + text(st->text + h->nameOffset, h->nameLength);
        }
        case kCVNodeListItem:
            return list(st, node);
        case kCVNodeUnary: {
            auto* u = static_cast<const CVUnaryOp*>(node);
            return std::string("(") + opName(u->op) + " " + cvPrintExpr(st, u->first) + ")";
        }
        case kCVNodeOperator: {
            auto* o = static_cast<const CVOperator*>(node);
            // Calls are taken out before the general form, since opName would give ?op for them
            // and their second operand is an argument chain. A call with the star bit and no
            // arguments prints as (call f *); absent arguments leave no mark at all.
            if (o->op == kCVOpCall || o->op == kCVOpCallDistinct) {
                std::string out = o->op == kCVOpCall ? "(call " : "(call-distinct ";
                out += cvPrintExpr(st, o->first);
                if (o->flags & kCVNodeBit3)
                    out += " *";
                if (o->second != nullptr)
                    out += " " + list(st, o->second);
                return out + ")";
            }
            return std::string("(") + opName(o->op) + " " + cvPrintExpr(st, o->first) + " " +
                   cvPrintExpr(st, o->second) + ")";
        }
        case kCVNodeCase: {
            auto* c = static_cast<const CVCaseExpr*>(node);
            // The flag unknownTakesElse alone tells the two spellings apart. A node without a
            // first operand prints its caseValue after "when", so one with the value 1, the result
            // 'a' and no else part reads (case when 1:s 'a' -). A further case in the else part
            // nests in the last place.
            std::string out = c->unknownTakesElse ? "(case " : "(if ";
            if (c->first != nullptr)
                out += cvPrintExpr(st, c->first);
            else
                out += "when " + cvPrintExpr(st, c->caseValue);
            return out + " " + cvPrintExpr(st, c->thenValue) + " " + cvPrintExpr(st, c->elseValue) + ")";
        }
        case kCVNodeSubqueryColumn: {
            auto* s = static_cast<const CVSubqueryColumn*>(node);
            // Only a scalar sub-query prints its block here; any other column prints just its
            // number. The cast relies on block really pointing to a row source.
            if (s->scalar)
                return "(scalar " + cvPrintPlan(st, reinterpret_cast<const CVRowSource*>(s->block)) + ")";
            return "col" + std::to_string(s->column);
        }
        case kCVNodeSubqueryPredicate: {
            auto* p = static_cast<const CVSubqueryPredicate*>(node);
            std::string q = cvPrintPlan(st, reinterpret_cast<const CVRowSource*>(p->block));
            // Every operator except EXISTS prints as "any" with its left operand, so the operator
            // itself cannot be read from the text.
            if (p->op == kCVOpExists)
                return "(exists " + q + ")";
            return "(any " + cvPrintExpr(st, p->first) + " " + q + ")";
        }
        case kCVNodeAlias:
            return "alias";
        default:
            return "node" + std::to_string(node->kind);
    }
}

std::string cvPrintPlan(const CVStatement* st, const CVRowSource* r) {
    if (r == nullptr)
        return "-";
    // The kind goes through cvRowSourceKind wherever it is compared, and new comparisons have to
    // do the same. The fallback at the end prints the raw kind instead.
    switch (cvRowSourceKind(r->kind)) {
        case kCVRsSelect:
        case kCVRsSubquery: {
            auto* s = static_cast<const CVSelectSource*>(r);
            std::string out = cvRowSourceKind(r->kind) == kCVRsSelect ? "select" : "sub";
            // Optional parts appear only when they are set and always in this order, so a plain
            // query stays short: {select [a] from scan(t)}. Changing the order or the spacing
            // breaks the comparison with expected texts.
            if (s->selectFlags & kCVSelectDistinct)
                out += " distinct";
            // A rowCount of 0 means no limit, and then startRow is not printed either. A count of
            // 2 from row 2 prints as top 2@2.
            if (s->rowCount != 0)
                out += " top " + std::to_string(s->rowCount) + "@" + std::to_string(s->startRow);
            if (s->selectFlags & kCVSelectStar)
                out += " *";
            if (s->items != nullptr)
                out += " " + list(st, s->items);
            if (s->aliases != nullptr)
                out += " as " + list(st, s->aliases);
            if (s->alias.length != 0)
                out += " named " + text(s->alias.text, s->alias.length);
            // The column names follow the block's name without a space, as in named d[x, y].
            if (s->columnNames != nullptr)
                out += list(st, s->columnNames);
            // Printed even without an input, as "from -".
            out += " from " + cvPrintPlan(st, s->input);
            if (s->groupBy != nullptr)
                out += " group " + list(st, s->groupBy);
            if (s->having != nullptr)
                out += " having " + cvPrintExpr(st, s->having);
            if (s->orderBy != nullptr)
                out += " order " + list(st, s->orderBy);
            return "{" + out + "}";
        }
        case kCVRsScan: {
            auto* s = static_cast<const CVTableScanSource*>(r);
            std::string out = "scan(" + text(s->tableName.text, s->tableName.length);
            if (s->correlationName.length != 0)
                out += " " + text(s->correlationName.text, s->correlationName.length);
            return out + ")";
        }
        case kCVRsDummy:
            return "dummy";
        case kCVRsFilter: {
            auto* f = static_cast<const CVFilterSource*>(r);
            return "filter(" + cvPrintExpr(st, f->condition) + ", " + cvPrintPlan(st, f->input) + ")";
        }
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<const CVJoinSource*>(r);
            std::string out = cvRowSourceKind(r->kind) == kCVRsJoin ? "join(" : "lojoin(";
            out += cvPrintPlan(st, j->left) + ", " + cvPrintPlan(st, j->right);
            // A join without a condition leaves out the "on" part instead of printing "-".
            if (j->condition != nullptr)
                out += " on " + cvPrintExpr(st, j->condition);
            return out + ")";
        }
        case kCVRsUnionAll: {
            auto* u = static_cast<const CVUnionAllSource*>(r);
            std::string out = u->distinct ? "union(" : "union-all(";
            // The distinct flag belongs to the whole union and not to a branch, so it is printed
            // once, in the name.
            for (uint16_t i = 0; i < u->branchCount; ++i) {
                if (i != 0)
                    out += ", ";
                out += cvPrintPlan(st, u->branches[i]);
            }
            return out + ")";
        }
        default:
            return "rs" + std::to_string(r->kind);
    }
}

std::string cvPrintStatement(const CVStatement* st) {
    return cvPrintPlan(st, st->rootPlan);
}
