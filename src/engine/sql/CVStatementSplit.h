// Where one statement of a script ends, found by the SQL lexer itself, so that a tool that reads scripts
// (the SQL shell) steps over strings, quoted names and comments exactly as the compiler does.
//
// Thread-safe: works on a private copy of the text and touches no engine state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class CVStatementEnd {
    terminated,  // a ';' token ends the first statement; *end is its offset
    open,        // the text ends inside a string, a quoted name or a block comment: more text is needed
    none,        // the text ends without a ';' (it may hold a last statement without one)
};

// Scans text (length bytes; an embedded NUL ends it) for the first ';' outside strings, quoted names and
// comments. Lexical errors other than an open string are stepped over: the compiler reports them when the
// statement runs.
[[nodiscard]] CVStatementEnd cvFindStatementEnd(const char* text, size_t length, size_t* end);

// The statement's first words (keywords and names, in lower case), at most count of them, stopping at the first
// token that is neither; empty for a text of blanks and comments only.
std::vector<std::string> cvStatementFirstWords(const char* text, size_t length, size_t count);
// True when the text holds no token (only blanks and closed comments).
bool cvStatementIsBlank(const char* text, size_t length);
