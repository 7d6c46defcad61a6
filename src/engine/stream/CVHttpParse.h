#pragma once
// Parsers of what an HTTP server sends the HTTP stream: status lines, header lines, chunk sizes, cookies and
// authentication parameters. Pure functions over texts the caller owns; none of them allocates beyond its outputs.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using CVCookieList = std::vector<std::pair<std::string, std::string>>;
using CVAuthParams = std::vector<std::pair<std::string, std::string>>;

// "HTTP/1.1 200 OK" (also HTTP/1.0 and HTTP/0.9): the 3-character status. False for anything else.
bool cvHttpParseStatusLine(std::string_view line, std::string& status);

// "Name: value": false when the line has no colon or no name. The value has leading blanks removed.
bool cvHttpSplitHeader(std::string_view line, std::string_view& name, std::string_view& value);

// A chunk-size line: hexadecimal digits only (at most 15). False for an empty line, any other character or overflow.
bool cvHttpParseChunkSize(std::string_view line, uint64_t& size);

// A decimal 64-bit count (Content-Length, qz-POST-bytes). False for anything but digits or on overflow.
bool cvHttpParseDecimal(std::string_view text, uint64_t& value);

// Applies a Set-Cookie value (or a "set_cookie" parameter, or a relay-cookie text) to the list: name=value pairs
// separated by ";" or ","; values may be in double quotes; only the first pair after each comma is a cookie, the
// pairs after ";" are its attributes; an "expires" date with a comma is read past the comma; an empty value removes
// the cookie of that name; names compare ignoring case. False for a malformed text (a cookie without "=", an empty
// name, an open quote, or any control character); the list is then unchanged.
bool cvHttpParseCookies(std::string_view text, CVCookieList& list);

// name=value pairs joined by separator; a value holding a blank, an apostrophe, a comma, a semicolon or an equals
// sign is written in double quotes.
std::string cvHttpFormatCookies(const CVCookieList& list, std::string_view separator);

// The parameters of a challenge or of authentication information after its scheme word ("Digest realm="x", ...").
// withScheme: the text starts with a scheme word to skip. False when a parameter is malformed.
bool cvHttpParseAuthParams(std::string_view text, bool withScheme, CVAuthParams& out);
const std::string* cvHttpAuthParam(const CVAuthParams& params, std::string_view name);

// True when the text holds a CR, an LF or another control character below 32 (tab excepted when allowTab).
bool cvHttpHasControl(std::string_view text, bool allowTab = false);
