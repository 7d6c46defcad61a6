// Queries (select blocks, table expressions, UNION chains, ORDER BY) and INSERT, UPDATE and DELETE.
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVDml.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVParserImpl.h"

namespace {

bool isUnionWrapper(const CVRowSource* r) {
    auto k = cvRowSourceKind(r->kind);
    if (k != kCVRsSelect && k != kCVRsSubquery)
        return false;
    const auto* s = static_cast<const CVSelectSource*>(r);
    return s->input != nullptr && cvRowSourceKind(s->input->kind) == kCVRsUnionAll;
}

bool isIntegerConstant(const CVExprNode* e) {
    return e != nullptr && e->kind == kCVNodeConstant && (e->type == kCVSmallint || e->type == kCVInteger);
}

struct UnionTerm {
    CVSelectSource* term;
    UnionTerm* next;
};

}  // namespace

CVSelectSource* cvFirstSelectBlock(CVSelectSource* top) {
    CVRowSource* r = top;
    for (;;) {
        auto k = cvRowSourceKind(r->kind);
        if (isUnionWrapper(r)) {
            r = static_cast<CVSelectSource*>(r)->input;
        } else if (k == kCVRsUnionAll) {
            auto* u = static_cast<CVUnionAllSource*>(r);
            if (u->branchCount == 0)
                return top;
            r = u->branches[0];
        } else if (k == kCVRsTemp && static_cast<CVTempTableSource*>(r)->input != nullptr) {
            r = static_cast<CVTempTableSource*>(r)->input;  // the duplicate removal of a UNION
        } else {
            break;
        }
    }
    auto k = cvRowSourceKind(r->kind);
    return (k == kCVRsSelect || k == kCVRsSubquery) ? static_cast<CVSelectSource*>(r) : top;
}

CVSelectSource* CVParser::parseQuery() {
    CVSelectSource* top = parseUnionChain(false);
    parseOptOrderBy(top);
    return top;
}

CVSelectSource* CVParser::parseQueryTerm() {
    if (kind() == kTokSelect)
        return parseSelectBlock();
    if (kind() == kTokLParen)
        return parseParenthesisedQuery();
    syntaxError();
}

CVSelectSource* CVParser::parseParenthesisedQuery() {
    Depth depth(this);
    expect(kTokLParen);
    CVSelectSource* q = parseQuery();
    expect(kTokRParen);
    return q;
}

CVSelectSource* CVParser::parseSubquery() {
    Depth depth(this);
    expect(kTokLParen);
    if (kind() != kTokSelect)
        syntaxError();
    CVSelectSource* block = parseSelectBlock();
    parseOptOrderBy(block);
    expect(kTokRParen);
    return block;
}

// The grammar reads a chain right to left; it is rebuilt here as set operations in source order: the terms
// up to the one right of the rightmost UNION [DISTINCT] form one distinct union, the rest join it in one
// union-all.
CVSelectSource* CVParser::parseUnionChain(bool insertChain) {
    CVSelectSource* firstTerm =
        insertChain ? (kind() == kTokSelect ? parseSelectBlock() : (syntaxError(), nullptr)) : parseQueryTerm();
    if (kind() != kTokUnion)
        return firstTerm;
    auto* head = cvStatementNew<UnionTerm>(st_, UnionTerm{firstTerm, nullptr});
    UnionTerm* last = head;
    uint32_t count = 1;
    int64_t distinctThrough = -1;  // index of the term right of the rightmost non-ALL UNION
    while (accept(kTokUnion)) {
        bool all = accept(kTokAll);
        if (!all)
            accept(kTokDistinct);
        CVSelectSource* term = parseQueryTerm();
        last->next = cvStatementNew<UnionTerm>(st_, UnionTerm{term, nullptr});
        last = last->next;
        if (!all)
            distinctThrough = count;
        ++count;
    }
    for (UnionTerm* t = head; t != nullptr; t = t->next)
        t->term->selectFlags |= kCVSelectDerived | kCVSelectUnion;

    auto makeUnion = [this](UnionTerm* from, uint32_t n, bool distinct, CVRowSource* leading) {
        uint32_t total = n + (leading != nullptr ? 1 : 0);
        auto** branches = static_cast<CVRowSource**>(cvStatementAlloc(st_, sizeof(CVRowSource*) * total));
        uint32_t i = 0;
        if (leading != nullptr)
            branches[i++] = leading;
        for (UnionTerm* t = from; i < total; t = t->next)
            branches[i++] = t->term;
        return cvNewNode<CVUnionAllSource>(st_, branches, static_cast<uint16_t>(total), distinct);
    };
    if (count > 65535)
        syntaxError();
    CVUnionAllSource* result;
    if (distinctThrough >= 0) {
        auto groupSize = static_cast<uint32_t>(distinctThrough + 1);
        CVUnionAllSource* group = makeUnion(head, groupSize, true, nullptr);
        UnionTerm* rest = head;
        for (uint32_t i = 0; i < groupSize; ++i)
            rest = rest->next;
        result = rest == nullptr ? group : makeUnion(rest, count - groupSize, false, group);
    } else {
        result = makeUnion(head, count, false, nullptr);
    }
    auto* wrapper = cvNewNode<CVSelectSource>(st_, kCVRsSubquery, result);
    wrapper->selectFlags = kCVSelectUnion;
    ctx_->currentQuery = wrapper;
    return wrapper;
}

void CVParser::parseOptOrderBy(CVSelectSource* top) {
    if (kind() != kTokOrder)
        return;
    advance();
    expect(kTokBy);
    bool overUnion = isUnionWrapper(top);
    CVListItem* head = nullptr;
    CVListBuilder list(head);
    for (;;) {
        CVExprNode* e = parseCondition();
        if (overUnion && !isIntegerConstant(e))
            cvCompileFail(st_, kCVErrOrderBy, e->position);
        CVListItem* item = cvMakeListItem(st_, e, kCVOpSequence);
        if (!accept(kTokDesc)) {
            accept(kTokAsc);
            item->flags |= kCVNodeBit3;
        }
        list.Append(item);
        if (!accept(kTokComma))
            break;
    }
    top->orderBy = head;
}

CVSelectSource* CVParser::parseSelectBlock() {
    Depth depth(this);
    expect(kTokSelect);
    // The block record of this SELECT: row count, start row, flags.
    uint32_t rowCount = 0, startRow = 0;
    uint16_t flags = 0, starPosition = 0;
    if (accept(kTokDistinct))
        flags |= kCVSelectDistinct;
    if (accept(kTokFirst)) {
        rowCount = 1;
        startRow = 1;
    } else if (accept(kTokTop)) {
        if (kind() != kTokIntLit)
            syntaxError();
        rowCount = tok().value;
        startRow = 1;
        advance();
        if (accept(kTokStart)) {
            expect(kTokAt);
            if (kind() != kTokIntLit)
                syntaxError();
            startRow = tok().value;
            advance();
        }
    }
    CVListItem* items = nullptr;
    CVListItem* aliases = nullptr;
    if (kind() == kTokStar) {
        flags |= kCVSelectStar;
        starPosition = tok().offset;
        advance();
    } else {
        CVListBuilder itemList(items);
        CVListBuilder aliasList(aliases);
        for (;;) {
            CVListItem* item = cvMakeListItem(st_, parseCondition(), kCVOpSequence);
            itemList.Append(item);
            bool hasAlias = accept(kTokAs);
            if (hasAlias && kind() != kTokIdent)
                syntaxError();
            if (kind() == kTokIdent) {
                const CVToken name = tok();
                for (CVListItem* a = aliases; a != nullptr; a = a->Next()) {
                    auto* n = static_cast<CVNameNode*>(a->first);
                    if (cvNameEqualsAscii(n->text, n->textLength, name.text, name.length))
                        failAt(kCVErrDuplicateAlias, name);
                }
                auto* nameNode = cvNewNode<CVNameNode>(st_, name.text, name.length, name.offset);
                nameNode->word = item;
                CVListItem* aliasItem = cvMakeListItem(st_, nameNode, kCVOpSequence);
                aliasList.Append(aliasItem);
                advance();
            }
            if (!accept(kTokComma))
                break;
        }
    }
    CVRowSource* input;
    if (accept(kTokFrom))
        input = parseTableExpression();
    else
        input = cvNewNode<CVDummySource>(st_);
    if (CVExprNode* where = parseOptWhere(); where != nullptr)
        input = cvNewNode<CVFilterSource>(st_, input, where);
    CVListItem* groupBy = nullptr;
    if (accept(kTokGroup)) {
        expect(kTokBy);
        groupBy = parseConditionList(kCVOpSequence);
        flags |= kCVSelectGrouped;
    }
    CVExprNode* having = nullptr;
    if (accept(kTokHaving)) {
        having = parseCondition();
        flags |= kCVSelectGrouped;
        st_->flags |= kCVStmtFlagHaving;
    }
    auto* block = cvNewNode<CVSelectSource>(st_, kCVRsSubquery, input);
    block->items = items;
    block->aliases = aliases;
    block->having = having;
    block->groupBy = groupBy;
    block->rowCount = rowCount;
    block->startRow = startRow;
    block->starPosition = starPosition;
    block->selectFlags = flags;
    return block;
}

CVExprNode* CVParser::parseOptWhere() {
    return accept(kTokWhere) ? parseCondition() : nullptr;
}

CVRowSource* CVParser::parseTableExpression() {
    CVRowSource* left = parseTablePrimary();
    for (;;) {
        switch (kind()) {
            case kTokComma:
                advance();
                left = cvNewNode<CVJoinSource>(st_, left, parseTablePrimary(), nullptr);
                continue;
            case kTokCross:
            case kTokInner: {
                advance();
                expect(kTokJoin);
                CVRowSource* right = parseTablePrimary();
                CVExprNode* on = accept(kTokOn) ? parseCondition() : nullptr;
                left = cvNewNode<CVJoinSource>(st_, left, right, on);
                continue;
            }
            case kTokJoin: {
                advance();
                CVRowSource* right = parseTablePrimary();
                expect(kTokOn);
                left = cvNewNode<CVJoinSource>(st_, left, right, parseCondition());
                continue;
            }
            case kTokLeft: {
                advance();
                accept(kTokOuter);
                expect(kTokJoin);
                CVRowSource* right = parseTablePrimary();
                CVExprNode* on = accept(kTokOn) ? parseCondition() : nullptr;
                left = cvNewNode<CVOuterJoinSource>(st_, left, right, on);
                continue;
            }
            default:
                return left;
        }
    }
}

CVRowSource* CVParser::parseTablePrimary() {
    if (kind() == kTokLParen) {
        if (parenLeadsToSelect()) {
            CVSelectSource* q = parseParenthesisedQuery();
            accept(kTokAs);
            CVName alias = nameOf(expectIdent());
            expect(kTokLParen);
            CVListItem* names = parseNameList();
            expect(kTokRParen);
            q->selectFlags |= kCVSelectDerived;
            q->alias = alias;
            q->columnNames = names;
            return q;
        }
        Depth depth(this);
        advance();
        CVRowSource* inner = parseTableExpression();
        expect(kTokRParen);
        return inner;
    }
    return parseTableName(true);
}

CVTableScanSource* CVParser::parseTableName(bool withCorrelation) {
    CVName name = nameOf(expectIdent());
    if (accept(kTokDot))
        name = nameOf(expectIdent());  // the owner is ignored
    CVName correlation;
    if (withCorrelation) {
        if (accept(kTokAs))
            correlation = nameOf(expectIdent());
        else if (kind() == kTokIdent)
            correlation = nameOf(expectIdent());
    }
    return cvNewTableScan(st_, name, correlation);
}

CVListItem* CVParser::parseNameList() {
    CVListItem* head = nullptr;
    CVListBuilder list(head);
    for (;;) {
        CVToken t = expectIdent();
        list.Append(cvMakeListItem(st_, cvMakeIdentifier(st_, t.text, t.length, t.offset), kCVOpSequence));
        if (!accept(kTokComma))
            return head;
    }
}

void CVParser::markNamesResult(CVSelectSource* root) {
    CVSelectSource* block = isUnionWrapper(root) ? cvFirstSelectBlock(root) : root;
    block->selectFlags |= kCVSelectNamesResult;
}

void CVParser::parseInsert() {
    advance();
    accept(kTokInto);
    CVTableScanSource* target = parseTableName(false);
    st_->targetScan = target;
    if (kind() == kTokLParen) {
        advance();
        st_->insertColumns = parseNameList();
        expect(kTokRParen);
    } else {
        st_->flags |= kCVStmtFlagNoInsertColumns;
        st_->insertColumnsPosition = tok().offset;
    }
    if (kind() == kTokSelect) {
        CVSelectSource* top = parseUnionChain(true);
        parseOptOrderBy(top);
        parseOptionClause();
        st_->kind = kCVStmtInsertSelect;
        top->kind = kCVRsSelect;
        st_->rootPlan = top;
        markNamesResult(top);
        return;
    }
    st_->kind = kCVStmtInsertValues;
    if (accept(kTokValues)) {
        expect(kTokLParen);
        CVListItem* values = parseConditionList(kCVOpSequence);
        expect(kTokRParen);
        auto* root = cvNewNode<CVSelectSource>(st_, kCVRsSelect, nullptr);
        root->items = values;
        st_->rootPlan = root;
    }
}

void CVParser::parseUpdate() {
    advance();
    CVTableScanSource* scan = parseTableName(true);
    scan->columnsToRead = 32767;
    st_->targetScan = scan;
    expect(kTokSet);
    CVListItem* columns = nullptr;
    CVListItem* values = nullptr;
    CVListBuilder columnList(columns);
    CVListBuilder valueList(values);
    for (;;) {
        CVToken column = expectIdent();
        expect(kTokEqual);
        CVListItem* c =
            cvMakeListItem(st_, cvMakeIdentifier(st_, column.text, column.length, column.offset), kCVOpSequence);
        CVListItem* v = cvMakeListItem(st_, parseCondition(), kCVOpSequence);
        columnList.Append(c);
        valueList.Append(v);
        if (!accept(kTokComma))
            break;
    }
    CVRowSource* input = scan;
    if (CVExprNode* where = parseOptWhere(); where != nullptr)
        input = cvNewNode<CVFilterSource>(st_, scan, where);
    auto* root = cvNewNode<CVSelectSource>(st_, kCVRsSelect, input);
    root->items = values;
    st_->updateColumns = columns;
    st_->rootPlan = root;
    st_->kind = kCVStmtUpdate;
}

void CVParser::parseDelete() {
    advance();
    accept(kTokFrom);
    CVTableScanSource* scan = parseTableName(true);
    st_->targetScan = scan;
    CVRowSource* input = scan;
    if (CVExprNode* where = parseOptWhere(); where != nullptr)
        input = cvNewNode<CVFilterSource>(st_, scan, where);
    st_->rootPlan = cvNewNode<CVSelectSource>(st_, kCVRsSelect, input);
    st_->kind = kCVStmtDelete;
}
