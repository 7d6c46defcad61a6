// Parser entry, token helpers and the statements that carry no trees.
#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVParserImpl.h"

namespace {
constexpr size_t kMaxNameLength = 128;
}  // namespace

bool cvParseText(CVParseContext* ctx, const char* text, size_t length) {
    CVStatement* st = ctx->statement;
    if (text == nullptr)
        cvCompileFail(st, kCVErrSyntax, 0);
    cvLexerStart(&ctx->lexer, st, text, length, ctx->classes);
    ctx->currentQuery = nullptr;
    CVParser parser(ctx);
    parser.ParseStatement();
    cvLexerReset(&ctx->lexer);
    return true;
}

bool cvParseStatement(CVParseContext* ctx, const char* text, size_t length) {
    try {
        return cvParseText(ctx, text, length);
    } catch (const CVCompileAbort&) {
        ctx->statement->state = kCVStmtFailed;
        if (ctx->postErrors)
            cvPostError(&ctx->statement->error);
        return false;
    }
}

// ---- Token helpers -------------------------------------------------------------------------------------

bool CVParser::accept(uint8_t k) {
    if (kind() != k)
        return false;
    advance();
    return true;
}

void CVParser::expect(uint8_t k) {
    if (kind() != k)
        syntaxError();
    advance();
}

uint8_t CVParser::peekKind() {
    CVLexerMark mark = cvLexerSave(lx_);
    uint8_t k;
    try {
        advance();
        k = kind();
    } catch (const CVCompileAbort&) {
        // A lexical error ahead is reported when the parser gets there; the look-ahead itself stays quiet.
        st_->error = CVError{};
        k = kTokInvalid;
    }
    cvLexerRestore(lx_, mark);
    return k;
}

bool CVParser::parenLeadsToSelect() {
    if (kind() != kTokLParen)
        return false;
    CVLexerMark mark = cvLexerSave(lx_);
    bool select = false;
    try {
        // A run longer than the nesting limit fails there anyway; do not rescan it at every level.
        uint32_t run = 0;
        while (kind() == kTokLParen && ++run <= kCVParseStackLimit)
            advance();
        select = kind() == kTokSelect;
    } catch (const CVCompileAbort&) {
        st_->error = CVError{};
    }
    cvLexerRestore(lx_, mark);
    return select;
}

bool CVParser::isWord(const char* word) const {
    return kind() == kTokIdent && cvNameEqualsAscii(tok().text, tok().length, word, std::strlen(word));
}

CVToken CVParser::expectWord(const char* word) {
    if (!isWord(word))
        syntaxError();
    CVToken t = tok();
    advance();
    return t;
}

CVToken CVParser::expectIdent() {
    if (kind() != kTokIdent)
        syntaxError();
    CVToken t = tok();
    advance();
    return t;
}

CVName CVParser::expectName() {
    if (kind() != kTokIdent)
        syntaxError();
    if (tok().length > kMaxNameLength)
        syntaxError();
    CVName n = nameOf(tok());
    advance();
    return n;
}

void CVParser::syntaxError() {
    failAt(kCVErrSyntax, tok(), kind() != kTokEnd);
}

void CVParser::failAt(int32_t code, const CVToken& t, bool withText) {
    if (withText) {
        // A string literal's text starts after its quote; quote the token as written.
        const char* text = t.text;
        size_t length = t.length;
        if (t.kind == kTokStringLit && text > st_->text) {
            text = st_->text + t.offset;
            length = static_cast<size_t>(t.text - text) + t.length + 1;
        }
        cvCompileFail(st_, code, t.offset, text, length);
    }
    cvCompileFail(st_, code, t.offset);
}

// ---- Statements ----------------------------------------------------------------------------------------

void CVParser::ParseStatement() {
    advance();
    switch (kind()) {
        case kTokSelect:
        case kTokLParen:
            parseQueryStatement();
            break;
        case kTokInsert:
            parseInsert();
            break;
        case kTokUpdate:
            parseUpdate();
            break;
        case kTokDelete:
            parseDelete();
            break;
        case kTokCreate:
            parseCreate();
            break;
        case kTokAlter:
            parseAlter();
            break;
        case kTokDrop:
            parseDrop();
            break;
        case kTokTruncate:
            parseTruncate();
            break;
        case kTokSet:
            parseSetOption();
            break;
        case kTokLoad:
            parseLoadTable();
            break;
        case kTokSynchronize:
            parseSynchronize();
            break;
        default:
            parseSimpleStatements();
            break;
    }
    if (kind() != kTokEnd)
        syntaxError();
}

void CVParser::parseSimpleStatements() {
    switch (kind()) {
        case kTokRollback:
            advance();
            accept(kTokWork);
            st_->kind = kCVStmtRollback;
            return;
        case kTokCommit:
            advance();
            accept(kTokWork);
            st_->kind = kCVStmtCommit;
            return;
        case kTokCheckpoint:
            advance();
            st_->kind = kCVStmtCheckpoint;
            return;
        case kTokStart:
        case kTokStop: {
            uint8_t k = kind() == kTokStart ? kCVStmtStartSyncDelete : kCVStmtStopSyncDelete;
            advance();
            expect(kTokSynchronization);
            expect(kTokDelete);
            st_->kind = k;
            return;
        }
        default:
            syntaxError();
    }
}

void CVParser::parseQueryStatement() {
    CVSelectSource* top = parseQuery();
    // query-end: the query becomes the statement's root.
    st_->kind = kCVStmtQuery;
    top->kind = kCVRsSelect;
    st_->rootPlan = top;
    markNamesResult(top);
    parseForAndOptionClauses(top);
}

void CVParser::parseForAndOptionClauses(CVRowSource* root) {
    if (kind() == kTokFor) {
        CVToken forToken = tok();
        advance();
        if (accept(kTokUpdate)) {
            ctx_->planFlags |= kCVPlanForUpdate;
        } else {
            expect(kTokRead);
            expect(kTokOnly);
            ctx_->planFlags |= kCVPlanReadOnly;
        }
        ctx_->forPosition = forToken.offset;
        auto* select = static_cast<CVSelectSource*>(root);
        if (select->input != nullptr && select->input->kind == kCVRsUnionAll)
            failAt(kCVErrSyntax, forToken);
    }
    parseOptionClause();
}

bool CVParser::parseOptionClause() {
    if (!accept(kTokOption))
        return false;
    expect(kTokLParen);
    expect(kTokForce);
    expect(kTokOrder);
    expect(kTokRParen);
    ctx_->planFlags &= static_cast<uint8_t>(~kCVPlanReorderJoins);
    return true;
}

void CVParser::parseSetOption() {
    advance();
    expect(kTokOption);
    CVToken name = expectIdent();
    expect(kTokEqual);
    st_->kind = kCVStmtSetOption;
    st_->operands.optionName = cvMakeIdentifier(st_, name.text, name.length, name.offset);
    if (kind() == kTokIdent || kind() == kTokIntLit) {
        st_->operands.optionValue = cvMakeTextConstant(st_, tok().text, tok().length, tok().offset);
        advance();
    } else if (kind() == kTokStringLit) {
        st_->operands.optionValue = static_cast<CVConstant*>(makeStringConstant(tok()));
        advance();
    }
}

void CVParser::parseUserStatement(uint8_t stmtKind) {
    CVToken user = expectIdent();
    st_->kind = stmtKind;
    st_->operands.userName = cvMakeIdentifier(st_, user.text, user.length, user.offset);
    if (stmtKind == kCVStmtDropUser)
        return;
    expect(kTokIdentified);
    expect(kTokBy);
    if (kind() == kTokIdent) {
        st_->operands.password = cvMakeIdentifier(st_, tok().text, tok().length, tok().offset);
    } else if (kind() == kTokStringLit) {
        auto* copy = static_cast<char*>(cvStatementAlloc(st_, tok().length + size_t{1}, 1));
        cvUnescapeString(lx_, copy, tok().text, tok().length);
        copy[tok().length] = '\0';
        st_->operands.password = cvMakeIdentifier(st_, copy, tok().length, tok().offset);
    } else {
        syntaxError();
    }
    advance();
}

void CVParser::parseSynchronize() {
    advance();
    st_->kind = kCVStmtSynchronize;
    if (isWord("profile")) {
        advance();
        CVToken name = expectIdent();
        st_->operands.profile = nameOf(name);
        if (isWord("merge")) {
            advance();
            if (kind() != kTokStringLit)
                syntaxError();
            st_->operands.profileOptions = static_cast<CVConstant*>(makeStringConstant(tok()));
            advance();
        }
        return;
    }
    expectWord("using");
    if (kind() != kTokStringLit)
        syntaxError();
    st_->operands.profileOptions = static_cast<CVConstant*>(makeStringConstant(tok()));
    advance();
}

void CVParser::parseTruncate() {
    advance();
    expect(kTokTable);
    st_->kind = kCVStmtTruncate;
    CVName name = expectName();
    if (accept(kTokDot))
        name = expectName();
    st_->operands.table = name;
}

void CVParser::parseLoadTable() {
    advance();
    accept(kTokInto);
    expect(kTokTable);
    CVTableScanSource* scan = parseTableName(false);
    st_->kind = kCVStmtLoadTable;
    CVLoadTableDef& load = st_->operands.load;
    load.table = cvMakeIdentifier(st_, scan->tableName.text, scan->tableName.length, scan->tableName.position);
    expect(kTokLParen);
    load.columns = parseNameList();
    expect(kTokRParen);
    expect(kTokFrom);
    if (kind() == kTokIdent)
        load.file = cvMakeIdentifier(st_, tok().text, tok().length, tok().offset);
    else if (kind() == kTokStringLit)
        load.file = makeStringConstant(tok());
    else
        syntaxError();
    advance();
    // The root over a scan of the table lets the compiler resolve it as it does for DML.
    st_->targetScan = scan;
    scan->columnsToRead = 32767;
    st_->rootPlan = cvNewNode<CVSelectSource>(st_, kCVRsSelect, scan);

    auto onOff = [this]() -> bool {
        if (accept(kTokOn))
            return true;
        expect(kTokOff);
        return false;
    };
    auto nameOrString = [this](CVToken* out) {
        if (kind() != kTokIdent && kind() != kTokStringLit)
            syntaxError();
        *out = tok();
        advance();
    };
    for (;;) {
        CVToken option = tok();
        switch (kind()) {
            case kTokCheck:
                advance();
                expect(kTokConstraints);
                if (!onOff())
                    load.optionFlags |= kCVLoadCheckConstraintsOff;
                continue;
            case kTokComputes:
                advance();
                if (!onOff())
                    load.optionFlags |= kCVLoadComputesOff;
                continue;
            case kTokDefaults:
                advance();
                if (onOff())
                    load.optionFlags |= kCVLoadDefaults;
                continue;
            case kTokDelimited: {
                advance();
                expect(kTokBy);
                CVToken value;
                nameOrString(&value);
                if (value.length != 0) {
                    char byte = value.text[0];
                    if (value.kind == kTokStringLit)
                        cvUnescapeString(lx_, &byte, value.text, 1);
                    load.delimiter = static_cast<uint8_t>(byte);
                }
                continue;
            }
            case kTokEncoding: {
                advance();
                CVToken value;
                nameOrString(&value);
                if (cvNameEqualsAscii(value.text, value.length, "UTF-8", 5))
                    load.optionFlags |= kCVLoadUtf8;
                continue;
            }
            case kTokEscapes:
            case kTokQuotes:
                advance();
                if (!onOff())
                    failAt(kCVErrBadOptionValue, option);
                continue;
            case kTokFormat: {
                advance();
                CVToken value;
                nameOrString(&value);
                if (!cvNameEqualsAscii(value.text, value.length, "TEXT", 4) &&
                    !cvNameEqualsAscii(value.text, value.length, "ASCII", 5))
                    failAt(kCVErrBadOptionValue, option);
                continue;
            }
            case kTokOrder:
                advance();
                onOff();
                continue;
            case kTokSkip:
                advance();
                if (kind() != kTokIntLit)
                    syntaxError();
                load.skipRows = tok().value;
                advance();
                continue;
            case kTokStrip:
                advance();
                if (kind() != kTokBoth && kind() != kTokOff && kind() != kTokOn)
                    syntaxError();
                load.strip = kind();
                advance();
                continue;
            case kTokWith:
                advance();
                expect(kTokCheckpoint);
                if (onOff())
                    load.optionFlags |= kCVLoadCheckpoint;
                continue;
            default:
                break;
        }
        break;
    }
}
