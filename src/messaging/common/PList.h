// PList: the transport utilities' doubly linked list of the caller's object pointers, with a cursor. A plain
// structure handled by free functions: the list owns its nodes (taken with malloc, released with free), never the
// objects. Results: 0 success, -1 a null argument or a refused request, -2 memory exhausted. One thread at a time.
#pragma once

#include "messaging/common/MessagingTypes.h"

using ObjectPtr = void*;

struct PListNode {
    ObjectPtr object = nullptr;  // the caller's pointer, not owned
    PListNode* prev = nullptr;
    PListNode* next = nullptr;
};

struct PList {
    PListNode* head = nullptr;
    PListNode* tail = nullptr;
    PListNode* current = nullptr;  // the cursor, or null
    STINT32 count = 0;
};
using PListPtr = PList*;

// Positions relative to the list and its cursor.
enum PLISTPOS : STINT32 {
    PL_FIRST = 0,    // the head
    PL_CURRENT = 1,  // the cursor
    PL_NEXT = 2,     // after the cursor
    PL_PREV = 3,     // before the cursor
    PL_LAST = 4,     // the tail
};

inline constexpr STINT32 kPListSuccess = 0;
inline constexpr STINT32 kPListBadArgument = -1;
inline constexpr STINT32 kPListNoMemory = -2;

// Below 0, 0 or above 0 as `object` sorts before, with or after `listObject`.
using PFNCompare = STINT32 (*)(void* context, ObjectPtr object, ObjectPtr listObject);

// All fields zero (nodes of a list in use are not freed). 0, or -1 for a null list.
STINT32 PListInit(PListPtr list);
// The count; -1 (with an assertion) for a null list.
STINT32 PListLength(PListPtr list);
// 1 when the list is all zero (empty) or its links and count agree and the cursor is one of its nodes, else 0
// (0 for a null list).
STINT32 PListIsOK(PListPtr list);
// The object at pos without moving the cursor; null when there is no such node.
ObjectPtr PListGet(PListPtr list, STINT32 pos);
// PL_FIRST / PL_LAST put the cursor on the head / tail, PL_NEXT / PL_PREV move it on or back (not past either
// end), PL_CURRENT stays; the object there, or null (the cursor unchanged) when there is none.
ObjectPtr PListMove(PListPtr list, STINT32 pos);
// Links a new node at the head, the tail, after or before the cursor (at the head, with the cursor on the new
// node, when there is no cursor). The first node of a list becomes the cursor; otherwise the cursor stays.
// PL_CURRENT is refused with -1. 0, -1 or -2.
STINT32 PListInsert(PListPtr list, ObjectPtr object, STINT32 pos);
// Unlinks the head, the cursor or the tail and returns its object (the caller's again), or null. A cursor on a
// removed head or tail moves to the new one; a removed cursor moves to the next node, or to the previous one when
// it was the tail. PL_NEXT and PL_PREV are not supported (assertion, null).
ObjectPtr PListRemove(PListPtr list, STINT32 pos);
// Where `object` goes in a list sorted by `compare`: the cursor is placed and the answer says relative to it
// (PL_CURRENT on an equal object, PL_PREV before, PL_NEXT after; PL_NEXT without a cursor for an empty list).
STINT32 PListFindInsertionPosition(PListPtr list, ObjectPtr object, PFNCompare compare, void* context);
// Inserts in sorted order: after an equal object, before the first greater one. 0, -1 or -2.
STINT32 PListInsertSort(PListPtr list, ObjectPtr object, PFNCompare compare, void* context);
