// Column-name resolution: select-list aliases, the row sources of the current FROM scope, then the scopes
// of the enclosing blocks; the row sources' own lookups (table leaves by table and correlation name,
// derived tables by their name and column names).
#include <cstring>

#include "engine/core/tables/CVTableDescriptor.h"
#include "engine/sql/CVCompileStatement.h"
#include "engine/sql/CVNodeMakers.h"

namespace {

const CVIdentifier* identifierOf(const CVExprNode* node) {
    return static_cast<const CVIdentifier*>(node);
}

bool nameEquals(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    return cvNameEqualsAscii(a, lengthA, b, lengthB);
}

// Asks every row source of the FROM scope in order; the current block itself is entered, other nested
// blocks answer for themselves (derived tables).
void searchScope(CVStatementCompiler* compiler, CVRowSource* r, CVColumnLookup* lookup) {
    if (r == nullptr || lookup->done)
        return;
    switch (cvRowSourceKind(r->kind)) {
        case kCVRsScan:
        case kCVRsDummy:
        case kCVRsIndexScan:
        case kCVRsLikeScan:
        case kCVRsTemp:
            r->ResolveColumn(lookup);
            return;
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<CVJoinSource*>(r);
            searchScope(compiler, j->left, lookup);
            searchScope(compiler, j->right, lookup);
            return;
        }
        case kCVRsSelect:
        case kCVRsSubquery:
            if (r == compiler->block)
                searchScope(compiler, static_cast<CVSelectSource*>(r)->input, lookup);
            else
                r->ResolveColumn(lookup);
            return;
        case kCVRsUnionAll:
        case kCVRsCount:
            return;
        default:
            // Filters, row limits, keysets and grouping operators: their input.
            searchScope(compiler, static_cast<CVSingleInputSource*>(r)->input, lookup);
            return;
    }
}

// The enclosing scopes: each block keeps the scope from which its enclosing block resolved names; blocks of
// a FROM clause share their enclosing block's outer scope, so each scope is searched once.
void searchOuterScopes(CVStatementCompiler* compiler, CVColumnLookup* lookup) {
    CVSelectSource* b = compiler->block;
    if (b == nullptr)
        return;
    CVRowSource* scope = b->outerScope;
    CVSelectSource* saved = compiler->block;
    while (scope != nullptr && !lookup->foundFlag && !lookup->ambiguous) {
        // An enclosing block that is itself the scope answers through its tables.
        CVRowSource* from = scope;
        if (cvRowSourceKind(from->kind) == kCVRsSelect || cvRowSourceKind(from->kind) == kCVRsSubquery)
            from = static_cast<CVSelectSource*>(from)->input;
        compiler->block = nullptr;
        searchScope(compiler, from, lookup);
        compiler->block = saved;
        if (lookup->foundFlag) {
            saved->selectFlags |= kCVSelectReadsOuter;
            break;
        }
        if (lookup->ambiguous)
            break;
        while (b != nullptr && b->outerScope == scope)
            b = b->previousBlock;
        scope = b != nullptr ? b->outerScope : nullptr;
    }
    compiler->block = saved;
}

// 1-based place of item in the list, 0 when it is not there.
uint16_t placeInList(const CVListItem* list, const CVExprNode* item) {
    uint16_t n = 1;
    for (const CVListItem* i = list; i != nullptr; i = i->Next(), ++n)
        if (i == item)
            return n;
    return 0;
}

}  // namespace

bool cvLookupMatchesQualifier(const CVColumnLookup* lookup, const CVName& name) {
    if (lookup->qualifier == nullptr || name.length == 0)
        return false;
    const CVIdentifier* q = identifierOf(lookup->qualifier);
    return nameEquals(q->text, q->textLength, name.text, name.length);
}

bool cvLookupMatchesColumn(const CVColumnLookup* lookup, const char* name, size_t length) {
    const CVIdentifier* n = identifierOf(lookup->name);
    return nameEquals(n->text, n->textLength, name, length);
}

void cvColumnNameError(const CVColumnLookup* lookup, int32_t code) {
    CVStatement* st = lookup->statement;
    const CVIdentifier* name = identifierOf(lookup->name);
    const char* start = name->text;
    const char* end = name->text + name->textLength;
    uint16_t position = name->position;
    if (lookup->qualifier != nullptr) {
        // As written: from the qualifier's first byte to the end of the name.
        position = lookup->qualifier->position;
        if (st->text != nullptr && position < st->textLength && end > st->text && end <= st->text + st->textLength)
            start = st->text + position;
        else
            start = identifierOf(lookup->qualifier)->text;
    }
    if (end < start)
        end = start;
    cvCompileFail(st, code, position, start, static_cast<size_t>(end - start));
}

CVColumnRef* cvMakeColumnNode(CVCompiler* compiler, const CVColumnDescriptor* column, uint16_t columnNumber,
                              CVRowSource* source) {
    return cvNewNode<CVColumnRef>(compiler->statement, source, columnNumber, uint16_t{0},
                                  static_cast<uint8_t>(column->type & kCVColTypeMask), column->size);
}

// Table leaves: the qualifier names the table or its correlation; the columns in column order.
void CVTableSourceBase::ResolveColumn(CVColumnLookup* lookup) {
    if (table == nullptr)
        return;
    uint8_t match = 1;
    if (lookup->qualifier != nullptr) {
        if (correlationName.length != 0 && cvLookupMatchesQualifier(lookup, correlationName))
            match = 3;
        else if (correlationName.length == 0 && cvLookupMatchesQualifier(lookup, tableName))
            match = 2;
        else if (correlationName.length == 0 &&
                 cvLookupMatchesQualifier(lookup,
                                          CVName{table->name.data(), static_cast<uint16_t>(table->name.size()), 0}))
            match = 2;
        else
            return;
    }
    for (uint16_t c = 0; c < table->ColumnCount(); ++c) {
        const CVColumnDescriptor& column = table->columns[c];
        if (!cvLookupMatchesColumn(lookup, column.name.data(), column.name.size()))
            continue;
        if (lookup->foundFlag) {
            lookup->ambiguous = 1;
        } else {
            lookup->found = cvMakeColumnNode(lookup->compiler, &column, c, this);
            lookup->matchKind = match;
            lookup->foundFlag = 1;
        }
        // A correlation name is unique in its scope: nothing further can match.
        if (match == 3)
            lookup->done = 1;
        return;
    }
    if (match != 1)
        cvColumnNameError(lookup, kCVErrColumnNotFound);
}

void CVTableSourceBase::ResolveColumnInScope(CVColumnLookup* lookup) {
    ResolveColumn(lookup);
    if (!lookup->foundFlag && !lookup->done && nextInScope != nullptr)
        nextInScope->ResolveColumnInScope(lookup);
}

// Derived tables: the qualifier names the derived table; the columns are its column-name list.
void CVSelectSource::ResolveColumn(CVColumnLookup* lookup) {
    if (cvRowSourceKind(kind) != kCVRsSubquery || alias.length == 0)
        return;
    uint8_t match = 5;
    if (lookup->qualifier != nullptr) {
        if (!cvLookupMatchesQualifier(lookup, alias))
            return;
        match = 4;
    }
    uint16_t c = 0;
    for (CVListItem* n = columnNames; n != nullptr; n = n->Next(), ++c) {
        const CVIdentifier* name = identifierOf(n->first);
        if (!cvLookupMatchesColumn(lookup, name->text, name->textLength))
            continue;
        if (lookup->foundFlag) {
            lookup->ambiguous = 1;
        } else {
            auto* column = cvNewNode<CVSubqueryColumn>(lookup->statement, lookup->statement, this, c, uint16_t{0});
            column->type = n->type;
            column->length = n->length;
            lookup->found = column;
            lookup->matchKind = match;
            lookup->foundFlag = 1;
        }
        if (match == 4)
            lookup->done = 1;
        return;
    }
    if (match == 4)
        cvColumnNameError(lookup, kCVErrColumnNotFound);
}

void CVSelectSource::ResolveColumnInScope(CVColumnLookup* lookup) {
    ResolveColumn(lookup);
    if (!lookup->foundFlag && !lookup->done && outerScope != nullptr)
        outerScope->ResolveColumnInScope(lookup);
}

// Expressions of the operators are bound by the statement compiler as it walks the plan.
void CVSelectSource::BindExpressions(CVCompiler*) {}
void CVIndexScanSource::BindExpressions(CVCompiler*) {}
void CVFilterSource::BindExpressions(CVCompiler*) {}
void CVJoinSource::BindExpressions(CVCompiler*) {}
void CVUnionAllSource::BindExpressions(CVCompiler*) {}

bool cvScopeContains(CVRowSource* scope, const CVRowSource* source) {
    if (scope == nullptr)
        return false;
    if (scope == source)
        return true;
    switch (cvRowSourceKind(scope->kind)) {
        case kCVRsJoin:
        case kCVRsOuterJoin: {
            auto* j = static_cast<CVJoinSource*>(scope);
            return cvScopeContains(j->left, source) || cvScopeContains(j->right, source);
        }
        case kCVRsFilter:
        case kCVRsRowLimit:
        case kCVRsKeyset:
        case kCVRsGroupSingle:
        case kCVRsGroupBy:
        case kCVRsDistinct:
            return cvScopeContains(static_cast<CVSingleInputSource*>(scope)->input, source);
        default:
            return false;
    }
}

namespace {

// Stores the node a lookup found in link and records how it was found.
void takeFound(CVStatementCompiler* compiler, CVExprNode** link, CVColumnLookup* lookup) {
    lookup->found->position = lookup->qualifier != nullptr ? lookup->qualifier->position : lookup->name->position;
    *link = lookup->found;
    compiler->lookupKind = lookup->matchKind;
    compiler->lastQualifier = lookup->qualifier;
    compiler->lastName = lookup->name;
}

// An unqualified name that a select item's alias gives: the link gets what stands for the item's expression.
bool resolveAlias(CVStatementCompiler* compiler, CVSelectSource* block, CVExprNode** link, CVExprNode* name) {
    const CVIdentifier* id = identifierOf(name);
    for (CVListItem* a = block->aliases; a != nullptr; a = a->Next()) {
        auto* alias = static_cast<CVNameNode*>(a->first);
        if (alias->word == compiler->currentItem ||
            !nameEquals(alias->text, alias->textLength, id->text, id->textLength))
            continue;
        auto* aliased = static_cast<CVListItem*>(alias->word);
        // Inside the select list an alias stands only for an item before the current one.
        uint16_t current = placeInList(block->items, compiler->currentItem);
        if (current != 0 && placeInList(block->items, aliased) > current)
            cvCompileFail(compiler->statement, kCVErrAliasBeforeDefinition, name->position, id->text, id->textLength);
        CVStatement* st = compiler->statement;
        CVExprNode* expression = aliased->first;
        // A copy where the expression is evaluated apart from its select item (WHERE and GROUP BY read the
        // input rows), and in a grouped block, whose analysis replaces the item's grouped expressions by the
        // group's values: the copy is replaced with them, where a share would go on reading the replaced node.
        const bool copy =
            (block->selectFlags & (kCVSelectCompilingWhere | kCVSelectCompilingGroupBy | kCVSelectGrouped)) != 0;
        *link = copy ? cvCloneNode(st, expression) : cvShareOf(st, expression);
        compiler->lookupKind = 0;
        compiler->lastQualifier = nullptr;
        compiler->lastName = alias;
        return true;
    }
    return false;
}

}  // namespace

void cvLookupColumn(CVStatementCompiler* compiler, CVExprNode** link, CVExprNode* qualifier, CVExprNode* name) {
    CVColumnLookup lookup;
    lookup.compiler = compiler;
    lookup.statement = compiler->statement;
    lookup.qualifier = qualifier;
    lookup.name = name;
    searchScope(compiler, compiler->scope, &lookup);
    if (!lookup.foundFlag && !lookup.ambiguous && compiler->outerLookup)
        searchOuterScopes(compiler, &lookup);
    if (lookup.ambiguous)
        cvColumnNameError(&lookup, kCVErrAmbiguousName);
    if (!lookup.foundFlag)
        cvColumnNameError(&lookup, kCVErrColumnNotFound);
    takeFound(compiler, link, &lookup);
}

void cvResolveColumnName(CVStatementCompiler* compiler, CVExprNode** link) {
    CVExprNode* n = *link;
    if (n == nullptr)
        return;
    CVExprNode* qualifier = nullptr;
    CVExprNode* name = nullptr;
    if (n->kind == kCVNodeIdentifier) {
        name = n;
    } else if (n->kind == kCVNodeOperator && n->op == kCVOpQualified) {
        auto* q = static_cast<CVOperator*>(n);
        qualifier = q->first;
        name = q->second;
        if (qualifier == nullptr || name == nullptr || qualifier->kind != kCVNodeIdentifier ||
            name->kind != kCVNodeIdentifier)
            return;
    } else {
        return;
    }
    CVSelectSource* block = compiler->block;
    if (qualifier == nullptr && block != nullptr) {
        // In GROUP BY a column of the block's own tables takes the name before a select item's alias does.
        if (block->selectFlags & kCVSelectCompilingGroupBy) {
            CVColumnLookup lookup;
            lookup.compiler = compiler;
            lookup.statement = compiler->statement;
            lookup.name = name;
            searchScope(compiler, compiler->scope, &lookup);
            if (lookup.ambiguous)
                cvColumnNameError(&lookup, kCVErrAmbiguousName);
            if (lookup.foundFlag) {
                takeFound(compiler, link, &lookup);
                return;
            }
        }
        if (resolveAlias(compiler, block, link, name))
            return;
    }
    cvLookupColumn(compiler, link, qualifier, name);
}
