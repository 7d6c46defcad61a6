// The recursive-descent parser behind cvParseText (private to the parser's files).
//
// Each nonterminal of the grammar is a member function; right-recursive lists and AND chains are built in
// loops so that only real nesting (parentheses, sub-queries, CASE, function arguments) recurses, and every
// level of it is counted against kCVParseStackLimit; the links of operator chains, which make trees as deep
// as the later walks recurse, are counted against kCVParseLinkLimit.
#pragma once

#include <cstdint>

#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVLexer.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStackDepth.h"
#include "engine/sql/CVStatement.h"

struct CVTypeWord {
    uint8_t code = 0;
    uint16_t length = 0;
};

// The column-definition work area (reset at the start of each column definition).
struct CVColumnWork {
    uint8_t nullGiven = 0;  // 1 NULL, 2 NOT NULL
    uint8_t keyGiven = 0;   // 1 UNIQUE, 2 PRIMARY KEY
    uint16_t primaryKeyPosition = 0;
    bool defaultGiven = false;
    uint8_t defaultKind = kCVDefaultNone;
    const uint8_t* defaultText = nullptr;
};

class CVParser {
  public:
    explicit CVParser(CVParseContext* ctx) : ctx_(ctx), st_(ctx->statement), lx_(&ctx->lexer) {}
    void ParseStatement();

  private:
    // Tokens.
    const CVToken& tok() const { return lx_->token; }
    uint8_t kind() const { return lx_->token.kind; }
    void advance() { cvNextToken(lx_); }
    bool accept(uint8_t k);
    void expect(uint8_t k);
    // Kind of the token after the current one, read without consuming anything.
    uint8_t peekKind();
    // True when the current token is "(" and the first token after the run of "(" is SELECT.
    bool parenLeadsToSelect();
    bool isWord(const char* word) const;
    CVToken expectWord(const char* word);
    CVToken expectIdent();
    CVName nameOf(const CVToken& t) const { return {t.text, t.length, t.offset}; }
    CVName expectName();  // IDENT, checked to be at most 128 bytes
    [[noreturn]] void syntaxError();
    [[noreturn]] void failAt(int32_t code, const CVToken& t, bool withText = true);

    // Count one more chain link of the statement against kCVParseLinkLimit, one more item of an expression
    // list against kCVParseListLimit.
    void countLink();
    void countListItem();

    struct Depth {
        explicit Depth(CVParser* p);
        ~Depth() { --parser->depth_; }
        CVParser* parser;
    };

    // Statements (CVParser.cpp).
    void parseQueryStatement();
    void parseForAndOptionClauses(CVRowSource* root);
    bool parseOptionClause();
    void parseSimpleStatements();
    void parseSetOption();
    void parseUserStatement(uint8_t stmtKind);
    void parseSynchronize();
    void parseTruncate();
    void parseLoadTable();

    // Queries and DML (CVParserQuery.cpp).
    CVSelectSource* parseQuery();
    CVSelectSource* parseUnionChain(bool insertChain);
    CVSelectSource* parseQueryTerm();
    CVSelectSource* parseParenthesisedQuery();
    CVSelectSource* parseSubquery();
    CVSelectSource* parseSelectBlock();
    void parseOptOrderBy(CVSelectSource* top);
    CVRowSource* parseTableExpression();
    CVRowSource* parseTablePrimary();
    CVTableScanSource* parseTableName(bool withCorrelation);
    CVListItem* parseNameList();
    void parseInsert();
    void parseUpdate();
    void parseDelete();
    CVExprNode* parseOptWhere();
    void markNamesResult(CVSelectSource* root);

    // Expressions (CVParserExpr.cpp).
    CVExprNode* parseCondition();
    CVExprNode* parseOr();
    CVExprNode* parseAnd();
    CVExprNode* parseNegation();
    CVExprNode* parsePredicate();
    CVExprNode* parseBinary(int level);
    CVExprNode* parseSigned();
    CVExprNode* parsePrimary();
    CVExprNode* parseFunctionCall();
    CVExprNode* parseConvert();
    CVExprNode* parseCase();
    CVExprNode* parseIf();
    CVExprNode* parseColumnReference();
    CVListItem* parseConditionList(uint8_t listOp);
    CVExprNode* makeQuantified(CVExprNode* left, uint8_t compareOp, bool all, CVSelectSource* query, bool negate,
                               uint16_t position);
    CVExprNode* makeDatePartArgument(const CVToken& name, CVListItem* args);
    CVExprNode* makeIntLiteral(const CVToken& t);
    CVExprNode* makeDecLiteral(const CVToken& t);
    CVExprNode* makeHexLiteral(const CVToken& t);
    CVExprNode* makeStringConstant(const CVToken& t);
    CVExprNode* makeCallNamed(const char* name, uint16_t position);

    // Data types and DDL (CVParserDdl.cpp).
    CVTypeWord parseDataType();
    bool atDataType() const;
    uint16_t parseLengthArgument();
    void parseCreate();
    void parseCreateIndex(bool unique, uint16_t position);
    void parseCreateTable();
    void parseCreatePublication();
    void parseCreateSyncProfile(bool orReplace);
    void parseTableElements();
    void parseColumnDefinition(bool alter, bool add);
    void parseColumnAttributes(CVColumnWork* work, bool alter);
    void parseDefault(CVColumnWork* work);
    void parseTableConstraint(bool inAlter);
    void parseConstraintBody(const CVToken* constraintName, bool inAlter);
    CVKeyColumn* parseKeyColumns();
    uint8_t parseOptHashSize(bool allowed);
    void parseSyncClause();
    CVArticle* parseArticle();
    void parseAlter();
    void parseAlterTable();
    void parseAlterPublication();
    void parseAlterSyncProfile();
    void parseAlterDatabase();
    void parseDrop();
    bool parseOptIfExists();
    bool parseOptIfNotExists();
    void appendColumn(CVColumnDef* column);
    void appendKey(CVKeyDescriptor** list, CVKeyDescriptor* key);

    CVParseContext* ctx_;
    CVStatement* st_;
    CVLexer* lx_;
    uint32_t depth_ = 0;
    uint32_t links_ = 0;
    uint32_t listItems_ = 0;
    bool inCreateTable_ = false;
};

inline CVParser::Depth::Depth(CVParser* p) : parser(p) {
    if (++parser->depth_ > kCVParseStackLimit || cvStackNearlyFull()) {
        static constexpr char kName[] = "parse stack";
        cvCompileFail(parser->st_, kCVErrResourceLimit, parser->tok().offset, kName, sizeof(kName) - 1);
    }
}

inline void CVParser::countLink() {
    if (++links_ > kCVParseLinkLimit) {
        static constexpr char kName[] = "operators in one statement";
        cvCompileFail(st_, kCVErrResourceLimit, tok().offset, kName, sizeof(kName) - 1);
    }
}

inline void CVParser::countListItem() {
    if (++listItems_ > kCVParseListLimit) {
        static constexpr char kName[] = "list items in one statement";
        cvCompileFail(st_, kCVErrResourceLimit, tok().offset, kName, sizeof(kName) - 1);
    }
}
