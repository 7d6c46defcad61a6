// ZYRBasicTypes: the process-wide table of the basic type descriptors and of the type names that
// ZYRDataType::forName() consults first.
//
// It holds the 36 shared descriptors (t_void, n_void, t_object, n_object ... t_dateTime, n_dateTime, n_bigBinary,
// n_bigString; "t_" plain, "n_" nullable) and a name table with 35 entries, "void", "object", "object?", "boolean",
// "boolean?" ... "dateTime?", "bigBinary?", "bigString?" ("void?" is not among them, although n_void exists).
//
// Threads: instance() and the descriptors are created once, thread-safely, and never replaced; the name table is
// guarded by a mutex, so its operations may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "objectlayer/util/ZYRDataType.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRObjectList;
class ZYRStringList;

// X(accessor, code, name, nullable) for the 36 basic descriptors.
#define ZYR_BASIC_TYPE_DESCRIPTORS(X)       \
    X(t_void, 0, u"void", false)            \
    X(n_void, 0, u"void?", true)            \
    X(t_object, 1, u"object", false)        \
    X(n_object, 1, u"object?", true)        \
    X(t_boolean, 2, u"boolean", false)      \
    X(n_boolean, 2, u"boolean?", true)      \
    X(t_string, 3, u"string", false)        \
    X(n_string, 3, u"string?", true)        \
    X(t_binary, 4, u"binary", false)        \
    X(n_binary, 4, u"binary?", true)        \
    X(t_char, 5, u"char", false)            \
    X(n_char, 5, u"char?", true)            \
    X(t_byte, 6, u"byte", false)            \
    X(n_byte, 6, u"byte?", true)            \
    X(t_short, 7, u"short", false)          \
    X(n_short, 7, u"short?", true)          \
    X(t_int, 8, u"int", false)              \
    X(n_int, 8, u"int?", true)              \
    X(t_long, 9, u"long", false)            \
    X(n_long, 9, u"long?", true)            \
    X(t_integer, 10, u"integer", false)     \
    X(n_integer, 10, u"integer?", true)     \
    X(t_decimal, 11, u"decimal", false)     \
    X(n_decimal, 11, u"decimal?", true)     \
    X(t_float, 12, u"float", false)         \
    X(n_float, 12, u"float?", true)         \
    X(t_double, 13, u"double", false)       \
    X(n_double, 13, u"double?", true)       \
    X(t_date, 14, u"date", false)           \
    X(n_date, 14, u"date?", true)           \
    X(t_time, 15, u"time", false)           \
    X(n_time, 15, u"time?", true)           \
    X(t_dateTime, 16, u"dateTime", false)   \
    X(n_dateTime, 16, u"dateTime?", true)   \
    X(n_bigBinary, 18, u"bigBinary?", true) \
    X(n_bigString, 19, u"bigString?", true)

class ZYRBasicTypes {
  public:
    // The singleton, created on first use.
    static ZYRBasicTypes& instance();

#define ZYR_BASIC_TYPE_ACCESSOR(accessor, code, name, nullable) static const ZYRDataType::Ptr& accessor();
    ZYR_BASIC_TYPE_DESCRIPTORS(ZYR_BASIC_TYPE_ACCESSOR)
#undef ZYR_BASIC_TYPE_ACCESSOR

    // The name table. add() stores the descriptor under the name (nullptr as a null marker, which counts for
    // containsKey() but reads back as nullptr from item()).
    void add(std::u16string name, ZYRDataType::Ptr type);
    void remove(std::u16string_view name);
    void clear();
    bool containsKey(std::u16string_view name) const;
    ZYRDataType::Ptr item(std::u16string_view name) const;
    // New lists of the names / stored values (null markers included), in table order.
    std::shared_ptr<ZYRStringList> keys() const;
    std::shared_ptr<ZYRObjectList> values() const;
    int32_t size() const;

    ZYRBasicTypes(const ZYRBasicTypes&) = delete;
    ZYRBasicTypes& operator=(const ZYRBasicTypes&) = delete;

  private:
    ZYRBasicTypes();

    mutable std::mutex mutex_;
    platform::DictionaryBox table_;  // guarded by mutex_
};

}  // namespace objectlayer
