// Splitting and joining of ECString texts.
#pragma once

#include "messaging/common/ECList.h"
#include "messaging/common/ECString.h"

// Appends the pieces of `text` between occurrences of `separator` to `list` (white space separates when the
// separator is null or empty). Empty pieces are kept, a text ending with the separator adds a final empty piece,
// and an empty text adds nothing. 0, or -500 when a piece cannot be had (the pieces before it stay in the list).
ETINT32 SplitString(const ECString& text, const TCHAR* separator, ECList<ECString>& list);
// Empties `out`, then writes the list's texts in order joined by `separator`. 0, or -500 when the text cannot be
// had (out is then empty).
ETINT32 JoinStrings(ECList<ECString>& list, const TCHAR* separator, ECString& out);
