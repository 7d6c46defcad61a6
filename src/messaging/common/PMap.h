// PMap: the transport utilities' map, a PList (its first member) of key/value pairs kept sorted with the caller's
// key compare function. The map owns its pairs (malloc / free) and releases keys and values through the caller's
// pair free function. Results: 0 success, -1 a null argument, -2 memory exhausted, -9 no pair there. One thread
// at a time.
//
// The string-to-string form keeps malloc'ed PSTRING keys and values: PStrPStrKeyCompare and PStrPStrFreePair are
// its compare and free functions.
#pragma once

#include "messaging/common/MessagingTypes.h"
#include "messaging/common/PList.h"
#include "messaging/common/PString.h"

using KeyPtr = void*;
using ValuePtr = void*;

// Below 0, 0 or above 0 as key1 sorts before, with or after key2.
using PFNKeyCompare = STINT32 (*)(void* context, KeyPtr key1, KeyPtr key2);
// Releases the key and the value given (either may be null).
using PFNFreePair = void (*)(void* context, KeyPtr key, ValuePtr value);

struct PMapPair {
    KeyPtr key = nullptr;
    ValuePtr value = nullptr;
};

struct PMap {
    PList list;  // objects are PMapPair*, in key order
    PFNKeyCompare compare = nullptr;
    void* compareContext = nullptr;
    PFNFreePair freePair = nullptr;
    void* freeContext = nullptr;
};
using PMapPtr = PMap*;

// Positions, as for the list.
enum PMAPPOS : STINT32 {
    PM_FIRST = PL_FIRST,
    PM_CURRENT = PL_CURRENT,
    PM_NEXT = PL_NEXT,
    PM_PREV = PL_PREV,
    PM_LAST = PL_LAST,
};

inline constexpr STINT32 kPMapNoPair = -9;  // PMapGetItem: no pair at that position

// An empty map with its functions and contexts (pairs of a map in use are not freed). 0, or -1 when the map, the
// compare or the free function is null.
STINT32 PMapInit(PMapPtr map, PFNKeyCompare compare, void* compareContext, PFNFreePair freePair, void* freeContext);
// The number of pairs; -1 for a null map.
STINT32 PMapLength(PMapPtr map);
// The value stored for key, or null; the cursor is left on the pair found (on the tail when there is none).
ValuePtr PMapLookup(PMapPtr map, KeyPtr key);
// Stores value for key. A present key keeps the map's own key object (the one passed stays the caller's) and its
// old value is released; a new key is inserted in order with the pair {key, value}, both now the map's. 0, -1, -2.
STINT32 PMapSetAt(PMapPtr map, KeyPtr key, ValuePtr value);
// The value at pos, moving the cursor as PListMove does (PM_CURRENT reads without moving); null when none.
ValuePtr PMapGetVal(PMapPtr map, STINT32 pos);
// The key and value at pos (moving as PMapGetVal); 0, -1 for a null argument, -9 when there is no pair there.
STINT32 PMapGetItem(PMapPtr map, STINT32 pos, KeyPtr* key, ValuePtr* value);
// Removes the pair at the cursor: its key is released, its value returned to the caller; null without a cursor.
ValuePtr PMapRemoveCurrent(PMapPtr map);
// Removes and releases every pair. 0, or -1 for a null map.
STINT32 PMapRemoveAll(PMapPtr map);

// PSTRING keys: two empty keys are equal, an empty key sorts first, otherwise the byte-wise comparison.
STINT32 PStrPStrKeyCompare(void* context, KeyPtr key1, KeyPtr key2);
// Releases each given PSTRING's text and the structure.
void PStrPStrFreePair(void* context, KeyPtr key, ValuePtr value);
// A new malloc'ed PSTRING holding a copy of text, for the string-to-string map; null when it cannot be had.
PSTRING* PStrNew(const TCHAR* text);
PSTRING* PStrPStrMapLookup(PMapPtr map, PSTRING* key);
STINT32 PStrPStrMapSetAt(PMapPtr map, PSTRING* key, PSTRING* value);
STINT32 PStrPStrMapRemoveAll(PMapPtr map);
STINT32 PStrPStrMapGetItem(PMapPtr map, STINT32 pos, PSTRING** key, PSTRING** value);
