// Data types and the data-definition statements: CREATE, ALTER and DROP with their descriptors and the
// checks the actions make while parsing (catalog checks come later, at compilation).
#include <cstring>

#include "engine/core/values/CVValueOptions.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVParserImpl.h"

namespace {

constexpr size_t kMaxNameLength = 128;
constexpr uint8_t kMaxHashSize = 32;

}  // namespace

// ---- Data types ----------------------------------------------------------------------------------------

bool CVParser::atDataType() const {
    switch (kind()) {
        case kTokBigint:
        case kTokBit:
        case kTokInt:
        case kTokInteger:
        case kTokReal:
        case kTokSmallint:
        case kTokTinyint:
        case kTokDatetime:
        case kTokDate:
        case kTokTime:
        case kTokTimestampWithTimeZone:
        case kTokDatetimeoffset:
        case kTokTimestamp:
        case kTokDouble:
        case kTokLong:
        case kTokUnsigned:
        case kTokUniqueidentifier:
        case kTokFloat:
        case kTokCharacter:
        case kTokChar:
        case kTokVarchar:
        case kTokBinary:
        case kTokVarbinary:
        case kTokStGeometry:
        case kTokDec:
        case kTokDecimal:
        case kTokNumeric:
            return true;
        default:
            return false;
    }
}

// "(" n ")" with 1 <= n <= 32767 (-156 at n otherwise).
uint16_t CVParser::parseLengthArgument() {
    expect(kTokLParen);
    if (kind() != kTokIntLit)
        syntaxError();
    const CVToken n = tok();
    if (n.value < 1 || n.value > 32767)
        failAt(kCVErrWrongKind, n);
    advance();
    expect(kTokRParen);
    return static_cast<uint16_t>(n.value);
}

CVTypeWord CVParser::parseDataType() {
    const uint8_t k = kind();
    if (!atDataType())
        syntaxError();
    advance();
    switch (k) {
        case kTokBigint:
            return {kCVBigint, 8};
        case kTokBit:
            return {kCVBit, 1};
        case kTokInt:
        case kTokInteger:
            return {kCVInteger, 4};
        case kTokReal:
            return {kCVFloat, 4};
        case kTokSmallint:
            return {kCVSmallint, 2};
        case kTokTinyint:
            return {kCVTinyint, 1};
        case kTokDatetime:
            return {kCVTimestampType, 8};
        case kTokDate:
            return {kCVDate, 8};
        case kTokTime:
            return {kCVTime, 8};
        case kTokTimestampWithTimeZone:
        case kTokDatetimeoffset:
            return {kCVTimestampTz, 10};
        case kTokTimestamp:
            return {kCVTimestampType, 8};
        case kTokDouble:
            accept(kTokPrecision);
            return {kCVDouble, 8};
        case kTokLong:
            if (accept(kTokBinary) || accept(kTokVarbinary))
                return {kCVLongBinary, 32767};
            expect(kTokVarchar);
            return {kCVLongVarchar, 32767};
        case kTokUnsigned:
            if (accept(kTokBigint))
                return {kCVUnsignedBigint, 8};
            if (accept(kTokInt) || accept(kTokInteger))
                return {kCVUnsignedInt, 4};
            if (accept(kTokSmallint))
                return {kCVUnsignedSmallint, 2};
            expect(kTokTinyint);
            return {kCVTinyint, 1};
        case kTokUniqueidentifier:
            return {kCVUniqueIdentifier, 16};
        case kTokFloat: {
            if (kind() != kTokLParen)
                return {kCVFloat, 4};
            advance();
            if (kind() != kTokIntLit)
                syntaxError();
            const CVToken p = tok();
            if (p.value < 1 || p.value > 127)
                failAt(kCVErrWrongKind, p);
            advance();
            expect(kTokRParen);
            return p.value < 6 ? CVTypeWord{kCVFloat, 4} : CVTypeWord{kCVDouble, 8};
        }
        case kTokCharacter:
        case kTokChar:
        case kTokVarchar: {
            if (k == kTokCharacter)
                accept(kTokVarying);
            if (kind() != kTokLParen)
                return {kCVVarchar, 0};
            return {kCVVarchar, parseLengthArgument()};
        }
        case kTokBinary:
        case kTokVarbinary:
            if (kind() != kTokLParen)
                return {kCVBinary, 1};
            return {kCVBinary, parseLengthArgument()};
        case kTokStGeometry: {
            if (kind() != kTokLParen)
                return {kCVGeometry, 32767};
            advance();
            expectWord("srid");
            expect(kTokEqual);
            if (kind() != kTokIntLit)
                syntaxError();
            const CVToken n = tok();
            if (n.value != 0 && n.value != 4326 && n.value != 32767)
                failAt(kCVErrBadSrid, n);
            advance();
            expect(kTokRParen);
            return {kCVGeometry, static_cast<uint16_t>(n.value)};
        }
        default: {  // DEC, DECIMAL, NUMERIC
            static const CVValueOptions kDefaults;
            const CVValueOptions& options = ctx_->options != nullptr ? *ctx_->options : kDefaults;
            if (kind() != kTokLParen)
                return {kCVNumeric, cvNumericSize(options.precision, options.scale)};
            advance();
            if (kind() != kTokIntLit)
                syntaxError();
            const CVToken p = tok();
            if (p.value < 1 || p.value > 127)
                failAt(kCVErrWrongKind, p);
            advance();
            uint32_t scale = 0;
            if (accept(kTokComma)) {
                if (kind() != kTokIntLit)
                    syntaxError();
                const CVToken s = tok();
                if (s.value >= 128 || s.value > p.value)
                    failAt(kCVErrWrongKind, s);
                scale = s.value;
                advance();
            }
            expect(kTokRParen);
            return {kCVNumeric, cvNumericSize(p.value, scale)};
        }
    }
}

// ---- Helpers -------------------------------------------------------------------------------------------

bool CVParser::parseOptIfExists() {
    if (!accept(kTokIf))
        return false;
    expect(kTokExists);
    st_->flags |= kCVStmtFlagIfExists;
    return true;
}

bool CVParser::parseOptIfNotExists() {
    if (!accept(kTokIf))
        return false;
    expect(kTokNot);
    expect(kTokExists);
    st_->flags |= kCVStmtFlagIfNotExists;
    return true;
}

void CVParser::appendColumn(CVColumnDef* column) {
    if (st_->operands.columnsTail == nullptr)
        st_->operands.columnsTail = &st_->operands.columns;
    *st_->operands.columnsTail = column;
    st_->operands.columnsTail = &column->next;
}

void CVParser::appendKey(CVKeyDescriptor** list, CVKeyDescriptor* key) {
    while (*list != nullptr)
        list = &(*list)->next;
    *list = key;
}

CVKeyColumn* CVParser::parseKeyColumns() {
    expect(kTokLParen);
    CVKeyColumn* head = nullptr;
    CVKeyColumn** tail = &head;
    for (;;) {
        CVToken name = expectIdent();
        auto* column = cvStatementNew<CVKeyColumn>(st_);
        column->name = nameOf(name);
        if (accept(kTokDesc))
            column->order = kCVKeyDescending;
        else
            accept(kTokAsc);
        *tail = column;
        tail = &column->next;
        if (!accept(kTokComma))
            break;
    }
    expect(kTokRParen);
    return head;
}

// WITH MAX HASH SIZE n; the database's default when absent.
uint8_t CVParser::parseOptHashSize(bool allowed) {
    if (kind() != kTokWith)
        return ctx_->defaultHashSize;
    const CVToken with = tok();
    if (!allowed)
        failAt(kCVErrSyntax, with);
    advance();
    expectWord("max");
    expectWord("hash");
    expectWord("size");
    if (kind() != kTokIntLit)
        syntaxError();
    const CVToken n = tok();
    if (n.value > kMaxHashSize)
        failAt(kCVErrSyntax, n);
    advance();
    return static_cast<uint8_t>(n.value);
}

void CVParser::parseSyncClause() {
    const CVToken sync = tok();
    expect(kTokSynchronize);
    if (st_->flags & kCVStmtFlagSyncClause)
        failAt(kCVErrPrimaryKeyChange, sync);
    uint8_t value;
    switch (kind()) {
        case kTokOff:
            value = kCVSyncOff;
            break;
        case kTokOn:
            value = kCVSyncOn;
            break;
        case kTokAll:
            value = kCVSyncAll;
            break;
        case kTokDownload:
            value = kCVSyncDownload;
            break;
        default:
            syntaxError();
    }
    advance();
    st_->flags |= kCVStmtFlagSyncClause;
    st_->syncKind = value;
    st_->operands.syncClausePosition = sync.offset;
}

// ---- CREATE --------------------------------------------------------------------------------------------

void CVParser::parseCreate() {
    const CVToken create = tok();
    advance();
    switch (kind()) {
        case kTokUnique:
            advance();
            expect(kTokIndex);
            parseCreateIndex(true, create.offset);
            return;
        case kTokIndex:
            advance();
            parseCreateIndex(false, create.offset);
            return;
        case kTokPublication:
            parseCreatePublication();
            return;
        case kTokSynchronization:
            advance();
            parseCreateSyncProfile(false);
            return;
        case kTokOr:
            advance();
            expectWord("replace");
            expect(kTokSynchronization);
            parseCreateSyncProfile(true);
            return;
        case kTokUser:
            advance();
            parseUserStatement(kCVStmtCreateUser);
            return;
        case kTokTable:
            advance();
            parseCreateTable();
            return;
        default:
            parseCreateTable();
            return;
    }
}

void CVParser::parseCreateIndex(bool unique, uint16_t) {
    parseOptIfNotExists();
    CVName name;
    if (kind() == kTokIdent)
        name = expectName();
    expect(kTokOn);
    CVName table = expectName();
    if (accept(kTokDot))
        table = expectName();
    auto* index = cvStatementNew<CVKeyDescriptor>(st_);
    index->name = name;
    index->flags = unique ? kCVKeyUniqueIndex : kCVKeyIndex;
    index->columns = parseKeyColumns();
    index->hashSize = parseOptHashSize(true);
    st_->kind = kCVStmtCreateIndex;
    st_->operands.table = table;
    st_->operands.index = index;
}

void CVParser::parseCreateTable() {
    parseOptIfNotExists();
    CVName table = expectName();
    if (accept(kTokDot))
        table = expectName();
    st_->kind = kCVStmtCreateTable;
    st_->operands.table = table;
    inCreateTable_ = true;
    expect(kTokLParen);
    parseTableElements();
    expect(kTokRParen);
}

void CVParser::parseTableElements() {
    for (;;) {
        switch (kind()) {
            case kTokIdent:
                parseColumnDefinition(false, false);
                break;
            case kTokSynchronize:
                parseSyncClause();
                break;
            default:
                parseTableConstraint(false);
                break;
        }
        if (!accept(kTokComma))
            return;
        if (kind() == kTokRParen)
            return;  // a trailing comma is accepted
    }
}

void CVParser::parseColumnDefinition(bool alter, bool add) {
    CVName name = expectName();
    CVTypeWord type;
    if (!alter || atDataType())
        type = parseDataType();
    CVColumnWork work;
    parseColumnAttributes(&work, alter);
    // CHAR without a length is CHAR(1) in a column definition.
    if (type.code == kCVVarchar && type.length == 0)
        type.length = 1;
    bool nullable;
    if (work.nullGiven == 2 || work.keyGiven == 2)
        nullable = false;
    else if (work.nullGiven == 1)
        nullable = true;
    else
        nullable = type.code != kCVBit;
    if (work.keyGiven == 2 && add)
        cvCompileFail(st_, kCVErrPrimaryKeyAdd, work.primaryKeyPosition);
    if (work.keyGiven == 2 && alter)
        cvCompileFail(st_, kCVErrPrimaryKeyAdd, work.primaryKeyPosition, name.text, name.length);
    auto* column = cvStatementNew<CVColumnDef>(st_);
    column->name = name;
    column->type = static_cast<uint8_t>(type.code | (nullable ? kCVColumnNullable : 0));
    column->length = type.length;
    column->defaultKind = work.defaultKind;
    column->defaultText = work.defaultText;
    appendColumn(column);
    if (alter)
        st_->operands.nullabilityChange = work.nullGiven;
    if (work.keyGiven != 0) {
        auto* key = cvStatementNew<CVKeyDescriptor>(st_);
        key->hashSize = ctx_->defaultHashSize;
        key->columns = cvStatementNew<CVKeyColumn>(st_);
        key->columns->name = name;
        if (work.keyGiven == 2) {
            if (st_->operands.primaryKey != nullptr)
                cvCompileFail(st_, kCVErrSecondPrimaryKey, work.primaryKeyPosition);
            key->flags = kCVKeyPrimary;
            key->name = {"primary", 7, work.primaryKeyPosition};
            st_->operands.primaryKey = key;
        } else {
            key->flags = kCVKeyUniqueConstraint;
            appendKey(&st_->operands.uniqueConstraints, key);
        }
    }
}

void CVParser::parseColumnAttributes(CVColumnWork* work, bool) {
    for (;;) {
        const CVToken t = tok();
        switch (kind()) {
            case kTokNull:
            case kTokNotNull:
                if (work->nullGiven != 0)
                    failAt(kCVErrSyntax, t);
                work->nullGiven = kind() == kTokNull ? 1 : 2;
                advance();
                continue;
            case kTokUnique:
            case kTokPrimaryKey:
                if (work->keyGiven != 0)
                    failAt(kCVErrSyntax, t);
                work->keyGiven = kind() == kTokUnique ? 1 : 2;
                if (work->keyGiven == 2)
                    work->primaryKeyPosition = t.offset;
                advance();
                continue;
            case kTokDefault:
                if (work->defaultGiven)
                    failAt(kCVErrSyntax, t);
                work->defaultGiven = true;
                advance();
                parseDefault(work);
                continue;
            case kTokCascade:
                advance();
                expect(kTokDelete);
                continue;
            case kTokIdent:
                // IDENT AS IDENT ( IDENT ): accepted, builds nothing.
                advance();
                expect(kTokAs);
                expectIdent();
                expect(kTokLParen);
                expectIdent();
                expect(kTokRParen);
                continue;
            default:
                return;
        }
    }
}

void CVParser::parseDefault(CVColumnWork* work) {
    const CVToken t = tok();
    auto keepText = [this, work](const CVToken& literal) {
        if (literal.kind == kTokStringLit) {
            auto* text = static_cast<uint8_t*>(cvStatementAlloc(st_, size_t{literal.length} + 2, 2));
            uint16_t n = literal.length;
            std::memcpy(text, &n, 2);
            cvUnescapeString(lx_, reinterpret_cast<char*>(text) + 2, literal.text, n);
            work->defaultText = text;
        } else {
            work->defaultText = cvPoolCountedString(&st_->pool, literal.text, literal.length);
            if (work->defaultText == nullptr)
                cvCompileOutOfMemory(st_);
        }
    };
    switch (kind()) {
        case kTokGlobal:
            advance();
            expect(kTokAutoincrement);
            work->defaultKind = kCVDefaultGlobalAutoincrement;
            if (accept(kTokLParen)) {
                if (kind() != kTokDecLit && kind() != kTokIntLit)
                    syntaxError();
                keepText(tok());
                advance();
                expect(kTokRParen);
            }
            return;
        case kTokAutoincrement:
            advance();
            work->defaultKind = kCVDefaultAutoincrement;
            return;
        case kTokCurrentDate:
            advance();
            work->defaultKind = kCVDefaultCurrentDate;
            return;
        case kTokCurrentTime:
            advance();
            work->defaultKind = kCVDefaultCurrentTime;
            return;
        case kTokCurrentTimestamp:
            advance();
            work->defaultKind = kCVDefaultCurrentTimestamp;
            return;
        case kTokCurrentUtcTimestamp:
            advance();
            work->defaultKind = kCVDefaultCurrentUtcTimestamp;
            return;
        case kTokNull:
            advance();
            work->defaultKind = kCVDefaultNull;
            return;
        case kTokHexLit:
        case kTokIntLit:
        case kTokDecLit:
        case kTokStringLit:
            keepText(t);
            work->defaultKind = kCVDefaultLiteral;
            advance();
            return;
        case kTokIdent: {
            advance();
            expect(kTokLParen);
            if (kind() == kTokStringLit) {
                // name ( 'a', 'b' ): accepted, builds nothing.
                advance();
                expect(kTokComma);
                if (kind() != kTokStringLit)
                    syntaxError();
                advance();
                expect(kTokRParen);
                return;
            }
            if (!cvNameEqualsAscii(t.text, t.length, "newid", 5))
                failAt(kCVErrSyntax, t);
            expect(kTokRParen);
            work->defaultKind = kCVDefaultNewid;
            return;
        }
        default:
            syntaxError();
    }
}

void CVParser::parseTableConstraint(bool inAlter) {
    if (kind() == kTokConstraint) {
        advance();
        if (kind() != kTokIdent)
            syntaxError();
        const CVToken name = tok();
        if (name.length > kMaxNameLength)
            syntaxError();
        advance();
        parseConstraintBody(&name, inAlter);
        return;
    }
    parseConstraintBody(nullptr, inAlter);
}

void CVParser::parseConstraintBody(const CVToken* constraintName, bool inAlter) {
    const CVToken t = tok();
    auto* key = cvStatementNew<CVKeyDescriptor>(st_);
    if (constraintName != nullptr)
        key->name = nameOf(*constraintName);
    switch (kind()) {
        case kTokPrimaryKey:
            if (inAlter)
                failAt(kCVErrSyntax, t);
            advance();
            if (st_->operands.primaryKey != nullptr)
                cvCompileFail(st_, kCVErrSecondPrimaryKey, t.offset);
            key->flags = kCVKeyPrimary;
            if (constraintName == nullptr)
                key->name = {"primary", 7, t.offset};
            key->columns = parseKeyColumns();
            key->hashSize = parseOptHashSize(!inAlter);
            st_->operands.primaryKey = key;
            return;
        case kTokUnique:
            advance();
            key->flags = kCVKeyUniqueConstraint;
            key->columns = parseKeyColumns();
            key->hashSize = parseOptHashSize(true);
            appendKey(&st_->operands.uniqueConstraints, key);
            if (inAlter)
                st_->kind = kCVStmtAddUnique;
            return;
        case kTokNotNull:
        case kTokForeignKey: {
            bool notNull = accept(kTokNotNull);
            expect(kTokForeignKey);
            if (kind() == kTokIdent) {
                if (constraintName != nullptr)
                    syntaxError();
                if (tok().length > kMaxNameLength)
                    syntaxError();
                key->name = nameOf(tok());
                advance();
            }
            key->flags = static_cast<uint16_t>(kCVKeyForeign | (notNull ? 0 : kCVKeyNullable));
            key->columns = parseKeyColumns();
            expect(kTokReferences);
            CVName referenced = expectName();
            if (accept(kTokDot))
                referenced = expectName();
            key->referencedTable = referenced;
            key->referencedColumns = parseKeyColumns();
            if (accept(kTokCheckOnCommit))
                key->flags |= kCVKeyCheckOnCommit;
            key->hashSize = parseOptHashSize(true);
            appendKey(&st_->operands.foreignKeys, key);
            if (inAlter)
                st_->kind = kCVStmtAddForeignKey;
            return;
        }
        default:
            syntaxError();
    }
}

void CVParser::parseCreatePublication() {
    advance();
    parseOptIfNotExists();
    st_->operands.publication = expectName();
    st_->kind = kCVStmtCreatePublication;
    expect(kTokLParen);
    CVArticle** tail = &st_->operands.articles;
    for (;;) {
        CVArticle* article = parseArticle();
        *tail = article;
        tail = &article->next;
        if (!accept(kTokComma))
            break;
    }
    expect(kTokRParen);
}

CVArticle* CVParser::parseArticle() {
    expect(kTokTable);
    auto* article = cvStatementNew<CVArticle>(st_);
    CVName table = expectName();
    if (accept(kTokDot))
        table = expectName();
    article->table = table;
    if (accept(kTokWhere)) {
        // The condition's text runs from its first token to the start of the token after it, less blanks.
        const char* begin = lx_->tokenStart;
        parseCondition();
        const char* end = lx_->tokenStart;
        while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
            --end;
        article->whereOffset = static_cast<uint32_t>(begin - st_->text);
        article->whereLength = static_cast<uint32_t>(end - begin);
    }
    return article;
}

void CVParser::parseCreateSyncProfile(bool orReplace) {
    expectWord("profile");
    st_->operands.profile = expectName();
    if (kind() != kTokStringLit)
        syntaxError();
    st_->operands.profileOptions = static_cast<CVConstant*>(makeStringConstant(tok()));
    advance();
    st_->kind = orReplace ? kCVStmtCreateOrReplaceSyncProfile : kCVStmtCreateSyncProfile;
}

// ---- ALTER and DROP ------------------------------------------------------------------------------------

void CVParser::parseAlter() {
    advance();
    switch (kind()) {
        case kTokTable:
            parseAlterTable();
            return;
        case kTokPublication:
            parseAlterPublication();
            return;
        case kTokSynchronization:
            parseAlterSyncProfile();
            return;
        case kTokDatabase:
            parseAlterDatabase();
            return;
        case kTokUser:
            advance();
            parseUserStatement(kCVStmtAlterUser);
            return;
        default:
            syntaxError();
    }
}

void CVParser::parseAlterTable() {
    advance();
    CVName table = expectName();
    if (accept(kTokDot))
        table = expectName();
    st_->operands.table = table;
    switch (kind()) {
        case kTokAdd:
            advance();
            if (kind() == kTokIdent) {
                st_->kind = kCVStmtAddColumn;
                parseColumnDefinition(false, true);
            } else {
                parseTableConstraint(true);
            }
            return;
        case kTokAlter:
            advance();
            if (kind() == kTokSynchronize) {
                parseSyncClause();
                st_->kind = kCVStmtAlterSynchronize;
                return;
            }
            st_->kind = kCVStmtAlterColumn;
            st_->operands.objectName = nameOf(tok());
            parseColumnDefinition(true, false);
            return;
        case kTokDrop:
            advance();
            if (accept(kTokConstraint)) {
                if (kind() != kTokIdent && kind() != kTokStringLit)
                    syntaxError();
                st_->operands.objectName = nameOf(tok());
                advance();
                st_->kind = kCVStmtDropConstraint;
                return;
            }
            st_->operands.objectName = nameOf(expectIdent());
            st_->kind = kCVStmtDropColumn;
            return;
        case kTokRename:
            advance();
            if (accept(kTokConstraint)) {
                st_->operands.objectName = nameOf(expectIdent());
                expect(kTokTo);
                st_->operands.newName = nameOf(expectIdent());
                st_->kind = kCVStmtRenameConstraint;
                return;
            }
            st_->operands.objectName = nameOf(expectIdent());
            if (accept(kTokTo)) {
                st_->operands.newName = nameOf(expectIdent());
                st_->kind = kCVStmtRenameColumn;
                return;
            }
            st_->operands.newName = st_->operands.objectName;
            st_->kind = kCVStmtRenameTable;
            return;
        default:
            syntaxError();
    }
}

void CVParser::parseAlterPublication() {
    advance();
    CVName name = expectName();
    if (accept(kTokDot))
        name = expectName();
    st_->operands.publication = name;
    switch (kind()) {
        case kTokAdd:
            advance();
            st_->operands.articles = parseArticle();
            st_->kind = kCVStmtPublicationAdd;
            return;
        case kTokAlter:
            advance();
            st_->operands.articles = parseArticle();
            st_->kind = kCVStmtPublicationAlter;
            return;
        case kTokDelete:
        case kTokDrop: {
            advance();
            expect(kTokTable);
            auto* article = cvStatementNew<CVArticle>(st_);
            CVName table = expectName();
            if (accept(kTokDot))
                table = expectName();
            article->table = table;
            st_->operands.articles = article;
            st_->kind = kCVStmtPublicationDrop;
            return;
        }
        case kTokRename:
            advance();
            if (kind() != kTokIdent && kind() != kTokStringLit)
                syntaxError();
            st_->operands.newName = nameOf(tok());
            advance();
            st_->kind = kCVStmtRenamePublication;
            return;
        default:
            syntaxError();
    }
}

void CVParser::parseAlterSyncProfile() {
    advance();
    expectWord("profile");
    st_->operands.profile = nameOf(expectIdent());
    if (isWord("merge"))
        st_->kind = kCVStmtAlterSyncProfileMerge;
    else if (isWord("replace"))
        st_->kind = kCVStmtAlterSyncProfileReplace;
    else
        syntaxError();
    advance();
    if (kind() != kTokStringLit)
        syntaxError();
    st_->operands.profileOptions = static_cast<CVConstant*>(makeStringConstant(tok()));
    advance();
}

void CVParser::parseAlterDatabase() {
    advance();
    expectWord("schema");
    expect(kTokFrom);
    expectWord("file");
    if (kind() != kTokStringLit)
        syntaxError();
    st_->operands.schemaFile = static_cast<CVConstant*>(makeStringConstant(tok()));
    advance();
    st_->kind = kCVStmtAlterDatabaseSchema;
}

void CVParser::parseDrop() {
    advance();
    switch (kind()) {
        case kTokTable: {
            advance();
            parseOptIfExists();
            CVName table = nameOf(expectIdent());
            if (accept(kTokDot))
                table = nameOf(expectIdent());
            st_->operands.table = table;
            st_->kind = kCVStmtDropTable;
            return;
        }
        case kTokIndex: {
            advance();
            parseOptIfExists();
            CVName first = nameOf(expectIdent());
            if (accept(kTokDot)) {
                st_->operands.table = first;
                st_->operands.objectName = nameOf(expectIdent());
            } else {
                st_->operands.objectName = first;
            }
            st_->kind = kCVStmtDropIndex;
            return;
        }
        case kTokPublication:
            advance();
            parseOptIfExists();
            st_->operands.names = parseNameList();
            st_->kind = kCVStmtDropPublication;
            return;
        case kTokSynchronization:
            advance();
            expectWord("profile");
            parseOptIfExists();
            st_->operands.profile = nameOf(expectIdent());
            st_->kind = kCVStmtDropSyncProfile;
            return;
        case kTokUser:
            advance();
            parseUserStatement(kCVStmtDropUser);
            return;
        default:
            syntaxError();
    }
}
