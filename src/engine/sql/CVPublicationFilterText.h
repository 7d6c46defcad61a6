// The SQL text of a publication row filter and the check of an article's WHERE text.
//
// The filter of table T over the selected articles' WHERE texts w1 ... wn is the one statement
//     SELECT * FROM "T" WHERE( w1) OR (w2 ... ) OR (wn )
// (without texts it ends after the closing quote). Because the texts are pasted in as they stand, each one
// must be a closed piece of SQL: cvArticleWhereTextValid is the check to run when a publication with an
// article WHERE is created, so that no stored text can comment out or quote away the rest of a filter, or
// close its parenthesis early and OR in a condition of its own. Plain functions over caller memory; no lock.
#pragma once

#include <cstddef>

// Bytes a buffer needs for the filter text with its NUL: the name's length + 27, plus each text's + 6.
size_t cvPublicationFilterTextSize(size_t tableLength, const size_t* lengths, size_t count);
// Writes the filter text and a NUL into out; returns the text's length, or 0 when it does not fit in
// capacity or the table name holds a double quote.
size_t cvPublicationFilterWriteText(char* out, size_t capacity, const char* table, size_t tableLength,
                                    const char* const* texts, const size_t* lengths, size_t count);
// True when the text is a closed piece of SQL: no comment start ("--", "//", "/*") outside quotes, every
// quote ('...' with '' inside, "...") closed, parentheses outside quotes balanced, no NUL byte, and not
// blank. Otherwise false with *offset (may be null) at the first offending byte.
bool cvArticleWhereTextValid(const char* text, size_t length, size_t* offset);
