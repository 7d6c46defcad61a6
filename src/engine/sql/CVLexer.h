// The SQL lexer: reads the tokens of one statement on demand from the statement's private, NUL-terminated
// copy of the text, merges multi-word keywords by look-ahead (backing off when the continuation is not
// there), records parameter markers and reports lexical errors through the statement's error exit.
//
// No allocation per token: markers and the text copy come from the statement pool. One lexer per compile,
// on the compiling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/sql/CVSqlTokens.h"

struct CVStatement;
struct CVCollation;

// A parameter marker: "?" (name offset and length 0) or ":name".
struct CVParamMarker {
    CVParamMarker* previous;
    uint16_t nameOffset;
    uint16_t nameLength;
};

struct CVToken {
    uint8_t kind = kTokInvalid;
    const char* text = nullptr;       // string literal / quoted identifier: the byte after the opening quote
    uint16_t length = 0;              // string literal: content length after unescaping
    uint16_t offset = 0;              // from the start of the statement text
    uint32_t value = 0;               // keyword: its code; integer literal: its value
    CVParamMarker* marker = nullptr;  // PARAM: the marker it pushed
};

// Per lead byte: class bits and the number of bytes of a character that starts with it.
struct CVCharClasses {
    static constexpr uint8_t kBlank = 1;
    static constexpr uint8_t kLetter = 2;
    static constexpr uint8_t kDigit = 4;
    uint8_t bits[256];
    uint8_t length[256];
};

// The classes of a UTF-8 database: ASCII blanks, letters and digits; lead bytes 0xC0 and above are letters
// (so identifiers may hold non-ASCII characters); character length from the lead byte.
const CVCharClasses& cvUtf8CharClasses();
// The classes of a database with that collation: blank, letter and digit bits from the collation's class
// table, character lengths from its trail-byte counts, or from the lead byte when the database is UTF-8
// (then the ASCII classes come from the collation and every lead byte from 0xC0 on is a letter).
void cvCharClassesFromCollation(CVCharClasses* out, const CVCollation* collation, bool utf8);

constexpr size_t kCVMaxTokenLength = 32753;  // a token this long or longer reports -1313

struct CVLexer {
    CVStatement* statement = nullptr;
    const CVCharClasses* classes = nullptr;
    const char* text = nullptr;  // start of the copy
    const char* end = nullptr;   // its terminating NUL (an embedded NUL also ends the text)
    const char* position = nullptr;
    const char* tokenStart = nullptr;
    CVToken token;
    CVParamMarker* markers = nullptr;  // newest first
    uint16_t markerCount = 0;
};

// Everything needed to re-read from a point (the parser's look-ahead); markers pushed after it are dropped.
struct CVLexerMark {
    const char* position;
    const char* tokenStart;
    CVToken token;
    CVParamMarker* markers;
    uint16_t markerCount;
};

// Copies the text into the statement pool with a NUL, records it as the statement's text, and puts the
// position at its start. Leaves through the error exit when memory is short.
void cvLexerStart(CVLexer* lexer, CVStatement* statement, const char* text, size_t length,
                  const CVCharClasses* classes = nullptr);
// After parsing: position back at the start, current token cleared.
void cvLexerReset(CVLexer* lexer);
// Reads the next token with multi-word keywords and host-variable forms merged (what the parser calls).
void cvNextToken(CVLexer* lexer);
// Reads exactly one raw token.
void cvScanToken(CVLexer* lexer);
CVLexerMark cvLexerSave(const CVLexer* lexer);
void cvLexerRestore(CVLexer* lexer, const CVLexerMark& mark);

// Copies a string literal's content into destination (length bytes, the unescaped length the lexer gave):
// two single quotes become one, backslash + x + two hexadecimal digits the byte they spell.
void cvUnescapeString(const CVLexer* lexer, char* destination, const char* source, size_t length);
// Steps over one character, never past the terminating NUL.
const char* cvCharNext(const CVCharClasses* classes, const char* position);
const char* cvSkipBlanks(const CVCharClasses* classes, const char* position);
