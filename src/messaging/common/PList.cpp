#include "messaging/common/PList.h"

#include <cstdlib>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"

namespace {

bool validPosition(STINT32 pos) {
    return pos >= PL_FIRST && pos <= PL_LAST;
}

PListNode* newNode(ObjectPtr object) {
    auto* node = static_cast<PListNode*>(TryCalloc(1, sizeof(PListNode)));
    if (node != nullptr)
        *node = PListNode{object, nullptr, nullptr};
    return node;
}

void linkAtHead(PList& list, PListNode* node) {
    node->next = list.head;
    if (list.head != nullptr)
        list.head->prev = node;
    else
        list.tail = list.current = node;
    list.head = node;
    ++list.count;
}

void linkAtTail(PList& list, PListNode* node) {
    node->prev = list.tail;
    if (list.tail != nullptr)
        list.tail->next = node;
    else
        list.head = list.current = node;
    list.tail = node;
    ++list.count;
}

void linkAfter(PList& list, PListNode* at, PListNode* node) {
    node->prev = at;
    node->next = at->next;
    if (at->next != nullptr)
        at->next->prev = node;
    else
        list.tail = node;
    at->next = node;
    ++list.count;
}

void linkBefore(PList& list, PListNode* at, PListNode* node) {
    node->next = at;
    node->prev = at->prev;
    if (at->prev != nullptr)
        at->prev->next = node;
    else
        list.head = node;
    at->prev = node;
    ++list.count;
}

ObjectPtr unlink(PList& list, PListNode* node) {
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        list.head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        list.tail = node->prev;
    ObjectPtr object = node->object;
    std::free(node);
    --list.count;
    qdipAssert(list.count >= 0, "pList->count >= 0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    return object;
}

}  // namespace

STINT32 PListInit(PListPtr list) {
    if (list == nullptr)
        return kPListBadArgument;
    *list = PList{};
    return kPListSuccess;
}

STINT32 PListLength(PListPtr list) {
    if (!QDAssertFunc(list != nullptr))
        return -1;
    STINT32 retval = list->count;
    QDAssertFunc(retval >= 0);
    return retval;
}

STINT32 PListIsOK(PListPtr list) {
    if (list == nullptr)
        return 0;
    if (list->head == nullptr && list->tail == nullptr && list->current == nullptr && list->count == 0)
        return 1;
    if (list->count <= 0 || list->head == nullptr || list->tail == nullptr)
        return 0;
    if (list->tail->next != nullptr || list->head->prev != nullptr)
        return 0;
    bool cursorSeen = list->current == list->head;
    PListNode* forward = list->head;
    PListNode* backward = list->tail;
    for (STINT32 i = 1; i < list->count; ++i) {
        forward = forward->next;
        backward = backward->prev;
        if (forward == nullptr || backward == nullptr)
            return 0;
        cursorSeen = cursorSeen || forward == list->current;
    }
    return forward == list->tail && backward == list->head && cursorSeen ? 1 : 0;
}

ObjectPtr PListGet(PListPtr list, STINT32 pos) {
    if (!QDAssertFunc(PListIsOK(list)) || !QDAssertFunc(validPosition(pos)))
        return nullptr;
    PListNode* node = nullptr;
    switch (pos) {
        case PL_FIRST:
            node = list->head;
            break;
        case PL_CURRENT:
            node = list->current;
            break;
        case PL_NEXT:
            node = list->current ? list->current->next : nullptr;
            break;
        case PL_PREV:
            node = list->current ? list->current->prev : nullptr;
            break;
        case PL_LAST:
            node = list->tail;
            break;
        default:
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            break;
    }
    return node ? node->object : nullptr;
}

ObjectPtr PListMove(PListPtr list, STINT32 pos) {
    if (!QDAssertFunc(PListIsOK(list)) || !QDAssertFunc(validPosition(pos)))
        return nullptr;
    PListNode* node = nullptr;
    switch (pos) {
        case PL_FIRST:
            node = list->current = list->head;
            break;
        case PL_LAST:
            node = list->current = list->tail;
            break;
        case PL_CURRENT:
            node = list->current;
            break;
        case PL_NEXT:
        case PL_PREV: {
            PListNode* to = list->current == nullptr ? nullptr
                            : pos == PL_NEXT         ? list->current->next
                                                     : list->current->prev;
            if (to != nullptr)
                node = list->current = to;
            break;
        }
        default:
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            break;
    }
    QDAssertFunc(PListIsOK(list));
    return node ? node->object : nullptr;
}

STINT32 PListInsert(PListPtr list, ObjectPtr object, STINT32 pos) {
    if (!QDAssertFunc(PListIsOK(list)) || !QDAssertFunc(validPosition(pos)))
        return kPListBadArgument;
    if (pos == PL_CURRENT) {
        qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return kPListBadArgument;
    }
    PListNode* node = newNode(object);
    if (node == nullptr)
        return kPListNoMemory;
    if (pos == PL_FIRST) {
        linkAtHead(*list, node);
    } else if (pos == PL_LAST) {
        linkAtTail(*list, node);
    } else if (list->current == nullptr) {
        linkAtHead(*list, node);
        list->current = node;
    } else if (pos == PL_NEXT) {
        linkAfter(*list, list->current, node);
    } else {
        linkBefore(*list, list->current, node);
    }
    QDAssertFunc(PListIsOK(list));
    return kPListSuccess;
}

ObjectPtr PListRemove(PListPtr list, STINT32 pos) {
    if (!QDAssertFunc(PListIsOK(list)) || !QDAssertFunc(validPosition(pos)))
        return nullptr;
    PListNode* node = nullptr;
    PListNode* cursorAfter = list->current;
    switch (pos) {
        case PL_FIRST:
            node = list->head;
            if (node != nullptr && list->current == node)
                cursorAfter = node->next;
            break;
        case PL_LAST:
            node = list->tail;
            if (node != nullptr && list->current == node)
                cursorAfter = node->prev;
            break;
        case PL_CURRENT:
            node = list->current;
            if (node != nullptr)
                cursorAfter = node->next != nullptr ? node->next : node->prev;
            break;
        default:
            qdipAssert(false, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return nullptr;
    }
    if (node == nullptr)
        return nullptr;
    list->current = cursorAfter;
    return unlink(*list, node);
}

STINT32 PListFindInsertionPosition(PListPtr list, ObjectPtr object, PFNCompare compare, void* context) {
    if (list == nullptr || compare == nullptr)
        return PL_NEXT;
    STINT32 step = list->count / 2;
    PListNode* lo = list->head;
    PListNode* hi = list->tail;
    QDAssertFunc(PListIsOK(list));
    if (list->count == 0)
        return PL_NEXT;
    STINT32 c = compare(context, object, lo->object);
    if (c <= 0) {
        list->current = lo;
        return c == 0 ? PL_CURRENT : PL_PREV;
    }
    c = compare(context, object, hi->object);
    if (c >= 0) {
        list->current = hi;
        return c == 0 ? PL_CURRENT : PL_NEXT;
    }
    for (;;) {
        PListNode* mid = lo;
        for (STINT32 i = 0; i < step && mid != nullptr && mid != hi; ++i)
            mid = mid->next;  // never beyond hi: the answer lies between lo and hi
        if (!qdipAssert(mid != nullptr, "pMidContainer != __null", __PRETTY_FUNCTION__, __FILE__, __LINE__))
            break;
        if (mid == hi)
            break;
        if (mid == lo) {
            list->current = lo;
            return PL_NEXT;
        }
        c = compare(context, object, mid->object);
        if (c == 0) {
            list->current = mid;
            return PL_CURRENT;
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid;
        step = step / 2 > 1 ? step / 2 : 1;
    }
    list->current = hi;
    return PL_PREV;
}

STINT32 PListInsertSort(PListPtr list, ObjectPtr object, PFNCompare compare, void* context) {
    if (list == nullptr || compare == nullptr)
        return kPListBadArgument;
    STINT32 pos = PListFindInsertionPosition(list, object, compare, context);
    return PListInsert(list, object, pos == PL_NEXT || pos == PL_CURRENT ? PL_NEXT : PL_PREV);
}
