#include "engine/sql/CVStatementSplit.h"

#include <cctype>
#include <string>

#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVLexer.h"
#include "engine/sql/CVPool.h"
#include "engine/sql/CVStatement.h"

namespace {

// The scratch statement the lexer allocates its copy and markers from.
struct ScratchStatement {
    CVStatement statement;
    ScratchStatement() { cvPoolInit(&statement.pool); }
    ~ScratchStatement() { cvPoolRelease(&statement.pool); }
    ScratchStatement(const ScratchStatement&) = delete;
    ScratchStatement& operator=(const ScratchStatement&) = delete;
};

// True when the text ends inside a block comment: the lexer treats that as the end of the text, so ask it
// whether a closer appended on a line of its own is swallowed (it is, exactly when a comment is open).
bool endsInOpenComment(const char* rest, size_t length) {
    std::string probe(rest, length);
    probe += "\n*/";
    ScratchStatement scratch;
    CVLexer lexer;
    try {
        cvLexerStart(&lexer, &scratch.statement, probe.data(), probe.size());
        cvScanToken(&lexer);
    } catch (const CVCompileAbort&) {
        return false;
    }
    return lexer.token.kind == kTokEnd;
}

}  // namespace

CVStatementEnd cvFindStatementEnd(const char* text, size_t length, size_t* end) {
    ScratchStatement scratch;
    CVLexer lexer;
    try {
        cvLexerStart(&lexer, &scratch.statement, text, length);
    } catch (const CVCompileAbort&) {
        return CVStatementEnd::none;
    }
    const char* lastEnd = lexer.text;
    for (;;) {
        try {
            cvScanToken(&lexer);
        } catch (const CVCompileAbort&) {
            const char* start = lexer.tokenStart;
            // An open string or quoted name runs to the end of the text.
            if (*start == '\'' || *start == '"') {
                if (lexer.position <= start)
                    return CVStatementEnd::open;
            }
            // Any other lexical fault: go on after the token (or after its first byte).
            scratch.statement.error = CVError{};
            lexer.position = lexer.position > start ? lexer.position : cvCharNext(lexer.classes, start);
            lastEnd = lexer.position;
            continue;
        }
        if (lexer.token.kind == kTokEnd)
            return endsInOpenComment(lastEnd, static_cast<size_t>(lexer.end - lastEnd)) ? CVStatementEnd::open
                                                                                        : CVStatementEnd::none;
        if (lexer.token.kind == kTokInvalid && *lexer.tokenStart == ';') {
            *end = static_cast<size_t>(lexer.tokenStart - lexer.text);
            return CVStatementEnd::terminated;
        }
        lastEnd = lexer.position;
    }
}

std::vector<std::string> cvStatementFirstWords(const char* text, size_t length, size_t count) {
    std::vector<std::string> words;
    ScratchStatement scratch;
    CVLexer lexer;
    try {
        cvLexerStart(&lexer, &scratch.statement, text, length);
        while (words.size() < count) {
            cvScanToken(&lexer);
            if (lexer.token.kind != kTokIdent && !cvIsKeyword(lexer.token.kind))
                break;
            std::string word(lexer.token.text, lexer.token.length);
            for (char& c : word)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            words.push_back(std::move(word));
        }
    } catch (const CVCompileAbort&) {
    }
    return words;
}

bool cvStatementIsBlank(const char* text, size_t length) {
    ScratchStatement scratch;
    CVLexer lexer;
    try {
        cvLexerStart(&lexer, &scratch.statement, text, length);
        cvScanToken(&lexer);
    } catch (const CVCompileAbort&) {
        return false;
    }
    return lexer.token.kind == kTokEnd && !endsInOpenComment(text, length);
}
