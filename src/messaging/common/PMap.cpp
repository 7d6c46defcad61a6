#include "messaging/common/PMap.h"

#include <cstdlib>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"

namespace {

// Orders pairs by their keys with the map's compare function (the map is the context).
STINT32 comparePairs(void* context, ObjectPtr a, ObjectPtr b) {
    auto* map = static_cast<PMap*>(context);
    auto* left = static_cast<PMapPair*>(a);
    auto* right = static_cast<PMapPair*>(b);
    if (left == nullptr || right == nullptr)
        return -1;
    return map->compare(map->compareContext, left->key, right->key);
}

bool usable(PMapPtr map) {
    return map != nullptr && map->compare != nullptr && map->freePair != nullptr;
}

// Places the cursor for key: true (cursor on its pair) when present, else false (the answer for an insertion in
// *pos).
bool position(PMapPtr map, KeyPtr key, STINT32* pos) {
    PMapPair probe{key, nullptr};
    *pos = PListFindInsertionPosition(&map->list, &probe, comparePairs, map);
    return *pos == PL_CURRENT;
}

}  // namespace

STINT32 PMapInit(PMapPtr map, PFNKeyCompare compare, void* compareContext, PFNFreePair freePair, void* freeContext) {
    if (map == nullptr || compare == nullptr || freePair == nullptr)
        return -1;
    *map = PMap{PList{}, compare, compareContext, freePair, freeContext};
    return 0;
}

STINT32 PMapLength(PMapPtr map) {
    if (map == nullptr)
        return -1;
    STINT32 retval = map->list.count;
    QDAssertFunc(retval >= 0);
    return retval;
}

ValuePtr PMapLookup(PMapPtr map, KeyPtr key) {
    if (!usable(map))
        return nullptr;
    STINT32 pos = PL_NEXT;
    if (position(map, key, &pos))
        return static_cast<PMapPair*>(map->list.current->object)->value;
    map->list.current = map->list.tail;
    return nullptr;
}

STINT32 PMapSetAt(PMapPtr map, KeyPtr key, ValuePtr value) {
    if (!usable(map))
        return -1;
    STINT32 pos = PL_NEXT;
    if (position(map, key, &pos)) {
        auto* pair = static_cast<PMapPair*>(map->list.current->object);
        map->freePair(map->freeContext, nullptr, pair->value);
        pair->value = value;
        return 0;
    }
    auto* pair = static_cast<PMapPair*>(TryCalloc(1, sizeof(PMapPair)));
    if (pair == nullptr)
        return -2;
    *pair = PMapPair{key, value};
    STINT32 rc = PListInsert(&map->list, pair, pos == PL_NEXT ? PL_NEXT : PL_PREV);
    if (rc != 0)
        std::free(pair);  // the key and value stay the caller's
    return rc;
}

ValuePtr PMapGetVal(PMapPtr map, STINT32 pos) {
    if (!QDAssertFunc(map != nullptr) || !QDAssertFunc((pos >= PM_FIRST) && (pos <= PM_LAST)))
        return nullptr;
    ObjectPtr object = pos == PM_CURRENT ? PListGet(&map->list, pos) : PListMove(&map->list, pos);
    return object ? static_cast<PMapPair*>(object)->value : nullptr;
}

STINT32 PMapGetItem(PMapPtr map, STINT32 pos, KeyPtr* key, ValuePtr* value) {
    const bool ok =
        allHold({QDAssertFunc(map != nullptr), QDAssertFunc(key != nullptr), QDAssertFunc(value != nullptr)});
    if (!ok || !QDAssertFunc((pos >= PM_FIRST) && (pos <= PM_LAST)))
        return -1;
    ObjectPtr object = pos == PM_CURRENT ? PListGet(&map->list, pos) : PListMove(&map->list, pos);
    if (object == nullptr)
        return kPMapNoPair;
    *key = static_cast<PMapPair*>(object)->key;
    *value = static_cast<PMapPair*>(object)->value;
    return 0;
}

ValuePtr PMapRemoveCurrent(PMapPtr map) {
    if (map == nullptr || map->list.current == nullptr)
        return nullptr;
    auto* pair = static_cast<PMapPair*>(PListRemove(&map->list, PL_CURRENT));
    if (pair == nullptr)
        return nullptr;
    ValuePtr value = pair->value;
    if (map->freePair != nullptr)
        map->freePair(map->freeContext, pair->key, nullptr);
    std::free(pair);
    return value;
}

STINT32 PMapRemoveAll(PMapPtr map) {
    if (map == nullptr)
        return -1;
    (void)PListMove(&map->list, PL_FIRST);
    for (STINT32 n = map->list.count; n > 0; --n) {
        ValuePtr value = PMapRemoveCurrent(map);
        if (map->freePair != nullptr)
            map->freePair(map->freeContext, nullptr, value);
    }
    return 0;
}

STINT32 PStrPStrKeyCompare(void* /*context*/, KeyPtr key1, KeyPtr key2) {
    const bool ok = allHold({QDAssertFunc(key1 != nullptr), QDAssertFunc(key2 != nullptr)});
    if (!ok)
        return key1 == key2 ? 0 : (key1 == nullptr ? -1 : 1);
    auto* a = static_cast<PSTRING*>(key1);
    auto* b = static_cast<PSTRING*>(key2);
    bool emptyA = PStrIsEmpty(a), emptyB = PStrIsEmpty(b);
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
    return PStrCompare(a, b->pszStr);
}

void PStrPStrFreePair(void* /*context*/, KeyPtr key, ValuePtr value) {
    for (void* item : {key, value}) {
        if (auto* string = static_cast<PSTRING*>(item)) {
            std::free(string->pszStr);
            std::free(string);
        }
    }
}

PSTRING* PStrNew(const TCHAR* text) {
    auto* string = static_cast<PSTRING*>(TryCalloc(1, sizeof(PSTRING)));
    if (string == nullptr)
        return nullptr;
    *string = PSTRING{};
    if (PStrInit(string, text, 0) != 0) {
        std::free(string);
        return nullptr;
    }
    return string;
}

PSTRING* PStrPStrMapLookup(PMapPtr map, PSTRING* key) {
    return static_cast<PSTRING*>(PMapLookup(map, key));
}

STINT32 PStrPStrMapSetAt(PMapPtr map, PSTRING* key, PSTRING* value) {
    return PMapSetAt(map, key, value);
}

STINT32 PStrPStrMapRemoveAll(PMapPtr map) {
    return PMapRemoveAll(map);
}

STINT32 PStrPStrMapGetItem(PMapPtr map, STINT32 pos, PSTRING** key, PSTRING** value) {
    KeyPtr k = nullptr;
    ValuePtr v = nullptr;
    STINT32 rc = PMapGetItem(map, pos, key ? &k : nullptr, value ? &v : nullptr);
    if (rc == 0) {
        *key = static_cast<PSTRING*>(k);
        *value = static_cast<PSTRING*>(v);
    }
    return rc;
}
