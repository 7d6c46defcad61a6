// ZYRListJson<List>: the JSON conversion of the typed lists (every member of ZYRTypedLists.h but ZYRObjectList):
//
//     auto ints = ZYRListJson<ZYRNullableIntList>::fromJsonArray(array);   // [1,null] -> 1, absent
//     auto json = ZYRListJson<ZYRStringList>::toJsonArray(strings);
//
// Elements are read with the list's JSON getter (getInt, getNullableInt ...) and appended with the list's add(),
// and written with its JSON adder (addInt, addNullableInt ...). So an absent item of a nullable list becomes null;
// of a plain-value list it is written as what it reads as (false, 0, 0.0), of a ZYRCharList it fails with
// "NullArgumentException"; of a text, binary or date list it fails with ZYRJsonException "missing required value",
// of an integer or decimal list with "NullArgumentException". Reading a null or an element of the wrong kind fails
// with the JSON getters' ZYRJsonException. A failure drops the half-built result. The flag is ignored.
// This lives with the JSON model, not with the lists, because the lists are below JSON in the layering.
// Threads: stateless; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

// The JSON getter and adder of each list class.
template <class List>
struct ZYRListJsonAccess;

#define ZYR_LIST_JSON_ACCESS(ListClass, Word)                                                                      \
    template <>                                                                                                    \
    struct ZYRListJsonAccess<ListClass> {                                                                          \
        static ListClass::Element get(const ZYRJsonArray& array, int32_t index) { return array.get##Word(index); } \
        static void add(ZYRJsonArray& array, const ListClass::Element& element) { array.add##Word(element); }      \
    };
ZYR_JSON_TYPED_LISTS(ZYR_LIST_JSON_ACCESS)
#undef ZYR_LIST_JSON_ACCESS

template <class List>
class ZYRListJson {
  public:
    // A new list of the array's elements; nullptr for nullptr.
    static std::shared_ptr<List> fromJsonArray(const std::shared_ptr<ZYRJsonArray>& array, int32_t flag = 0) {
        (void)flag;
        if (!array)
            return nullptr;
        const int32_t n = array->size();
        auto list = List::listWithCapacity(n);
        for (int32_t i = 0; i < n; ++i)
            list->add(ZYRListJsonAccess<List>::get(*array, i));
        return list;
    }

    // A new JSON array of the list's items; nullptr for nullptr.
    static std::shared_ptr<ZYRJsonArray> toJsonArray(const std::shared_ptr<List>& list, int32_t flag = 0) {
        (void)flag;
        if (!list)
            return nullptr;
        const int32_t n = list->size();
        auto array = ZYRJsonArray::listWithCapacity(n);
        for (int32_t i = 0; i < n; ++i)
            ZYRListJsonAccess<List>::add(*array, list->item(i));
        return array;
    }
};

}  // namespace objectlayer
