// The transport's text and URL helpers: splitting at a delimiter text, a key-ordered text map, URL parse and
// build, and URL escaping. Nothing is decoded or encoded except by UrlEscape. The values are plain C++ values owned
// by the caller; one thread at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "messaging/common/MessagingTypes.h"
#include "messaging/common/PList.h"
#include "messaging/common/PMap.h"
#include "messaging/common/PString.h"

// Results of these helpers.
inline constexpr I32 kPUtilSuccess = 0;
inline constexpr I32 kPUtilBadArgument = -1;
inline constexpr I32 kPUtilNoMemory = -2;
inline constexpr I32 kPUtilNotFound = -9;

// A text-to-text map in ascending byte order of its keys (setting a key again replaces its value).
using PStrPStrMap = std::map<std::string, std::string>;

// Splits `input` at every occurrence of the whole `delimiter` (not empty) into `parts` (emptied first). Empty
// pieces are kept: "a//b" at "/" gives "a", "", "b"; "a/" gives "a", "". 0, or -1 for a null or empty argument.
I32 PSplitString(const TCHAR* input, const TCHAR* delimiter, std::vector<std::string>* parts);

// Splits "scheme://path?query": the scheme, the path elements (split at "/", the host with any port first) and
// the arguments (pairs split at "&" and the first "="; a later key replaces an earlier one; a pair without "="
// asserts and is skipped). 0; -1 for a null argument; -9 without "://". On an error every output is emptied.
I32 PParseHTTPUrl(const TCHAR* url, std::string* scheme, std::vector<std::string>* path, PStrPStrMap* args);

// The scheme, "://", the path elements joined by "/", then, with arguments, "?" and key "=" value pairs in key
// order joined by "&". 0, or -1 for a null argument.
I32 PMakeURLWithPStrPStrMap(const TCHAR* scheme, const std::vector<std::string>& path, const PStrPStrMap& args,
                            std::string* out);

// Letters, digits and * + - . / = _ stay; every other byte becomes "%" and two upper-case hexadecimal digits.
std::string UrlEscape(const TCHAR* text);

// The same helpers over the plain structures (PList.h, PMap.h, PString.h), with the same rules and results. Texts
// they make are malloc'ed and become the caller's (or the structure's).
//
// The pieces, as malloc'ed texts appended to `list` (initialised first, not freed). -2 when memory runs out:
// the pieces added so far are freed.
STINT32 PSplitString(const TCHAR* input, const TCHAR* delimiter, PListPtr list);
// Removes every node and frees each object.
void FreeDataInList(PListPtr list);
// *schema becomes a malloc'ed text; `path` receives malloc'ed texts; `args` is initialised as a string-to-string
// map (PStrPStrKeyCompare, PStrPStrFreePair) and filled. On any error all three are emptied again.
STINT32 PParseHTTPUrl(const TCHAR* url, TCHAR** schema, PListPtr path, PMapPtr args);
// The URL of the path texts and the string-to-string map's pairs, attached to `result`. 0, -1 or -2.
STINT32 PMakeURLWithPStrPStrMap(const TCHAR* schema, PListPtr path, PMapPtr args, PSTRING* result);
