// ZYRDataValueJson: the JSON form of data values, {"?": letter, "=": value}, and of value lists, a JSON array of
// such objects with null for an absent item.
//
// "=" is written with the typed setter of the value's type (a number, ten decimals for float and double, Base64
// for binaries, GMT texts for dates). Writing an absent object value fails: for "N" and "M" with the string
// utilities' "NullArgumentException", for the other object types with ZYRJsonException "missing required value".
// Reading: a missing "=" keeps the class's initial value; a null "=" fails with "missing required value"; a
// missing, null or unknown letter (letters compare case-sensitively) throws ZYRAbstractOperationException 2002
// "unknown type". The flag arguments are accepted for the callers' sake and ignored.
// Threads: stateless; any thread.
#pragma once

#include <memory>

#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/util/ZYRDataValues.h"

namespace objectlayer {

class ZYRDataValueJson {
  public:
    // A new value of the letter's class, read from the object; nullptr for nullptr.
    static std::shared_ptr<ZYRDataValue> fromJsonObject(const std::shared_ptr<ZYRJsonObject>& object,
                                                        bool flag = false);
    // writeJson of the value; nullptr for nullptr.
    static std::shared_ptr<ZYRJsonObject> toJsonObject(const std::shared_ptr<ZYRDataValue>& value, bool flag = false);

    // A new object {"?": letter, "=": value}.
    static std::shared_ptr<ZYRJsonObject> writeJson(const ZYRDataValue& value, bool flag = false);
    // Sets the value from the object's "=" member when there is one.
    static void readJson(ZYRDataValue& value, const ZYRJsonObject& object, bool flag = false);

    // The list of the array's values (null elements give absent items); nullptr for nullptr.
    static std::shared_ptr<ZYRDataValueList> fromJsonArray(const std::shared_ptr<ZYRJsonArray>& array,
                                                           bool flag = false);
    // The array of the list's values (absent items give null elements); nullptr for nullptr.
    static std::shared_ptr<ZYRJsonArray> toJsonArray(const std::shared_ptr<ZYRDataValueList>& list, bool flag = false);
};

}  // namespace objectlayer
