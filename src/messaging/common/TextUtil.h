// One-byte character classification and case mapping in the sense of the POSIX locale, whatever the process's
// locale is (white space: space, tab, line feed, vertical tab, form feed, carriage return).
#pragma once

constexpr bool asciiIsSpace(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr int asciiToUpper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
constexpr int asciiToLower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
