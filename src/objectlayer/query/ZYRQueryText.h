// Small text helpers of the query classes: ASCII trimming and lower-casing (keyword positions must stay those of
// the original text, which full Unicode case mapping does not promise), and the checks that keep caller text from
// changing what a statement does: every name that the builder writes into SQL without quoting is an identifier,
// every numeric literal is digits, and every quoted name has its quote characters doubled.
//
// Threads: stateless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace objectlayer::query_text {

// Without leading and trailing blanks, tabs and line ends.
std::u16string trim(std::u16string_view text);
// A-Z become a-z; every other code unit is kept, so indexes match the original.
std::u16string asciiLower(std::u16string_view text);
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);

// A letter or "_", then letters, digits and "_" (ASCII only).
bool isIdentifier(std::u16string_view text);
// Digits with at most one "." between digits.
bool isNumericLiteral(std::u16string_view text);
// The first character is a decimal digit.
bool startsWithDigit(std::u16string_view text);

// The text when it is an identifier; otherwise throws ZYRPersistenceException 21999 "invalid name in query: " + the
// text, with the text as argument.
const std::u16string& requireIdentifier(const std::u16string& text);
std::u16string requireIdentifier(const std::optional<std::u16string>& text);

// The name between double quotes, embedded double quotes doubled.
std::u16string quoted(std::u16string_view name);
// The text between single quotes, embedded single quotes doubled.
std::u16string quotedLiteral(std::u16string_view text);

}  // namespace objectlayer::query_text
