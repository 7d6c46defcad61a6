// ECField: a tagged value of a record field. A new field has type eFTNONE; ChangeType always discards the old
// value; copies are deep. A conversion to another type than the field's asserts "EVFALSE" and gives 0, an empty
// value or a null pointer.
#pragma once

#include <variant>

#include "messaging/common/DateTime.h"
#include "messaging/common/ECArray.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

enum EFieldType : ETINT32 {
    eFTNONE = 0,
    eFTINT8 = 1,
    eFTINT16 = 2,
    eFTINT32 = 3,
    eFTUINT16 = 5,
    eFTUINT32 = 6,
    eFTDOUBLE = 7,
    eFTEBOOLEAN = 8,
    eFTECString = 9,
    eFTECDateTime = 10,
    eFTECTimeSpan = 11,
    eFTECByteArray = 12,
};

class ECField {
  public:
    ECField() = default;
    ECField(const ECDateTime& value) { *this = value; }
    ECField(const ECTimeSpan& value) { *this = value; }
    ECField(ETINT32 value) { *this = value; }
    ECField(const char* value) { *this = value; }

    EFieldType GetType() const { return type_; }
    // An empty value of the new type. 0.
    ETINT32 ChangeType(EFieldType type);

    ECField& operator=(ETINT32 value);
    ECField& operator=(ETDOUBLE value);
    ECField& operator=(ETBOOLEAN value);
    ECField& operator=(const char* value);
    ECField& operator=(const ECString& value);
    ECField& operator=(const ECDateTime& value);
    ECField& operator=(const ECTimeSpan& value);
    ECField& operator=(const ECArray<unsigned char>& value);

    // Integer types 1, 2, 3, 5 and 6 convert to int.
    operator int() const;
    operator double() const;
    operator bool() const;
    // The text of a string field; "" otherwise.
    operator const char*() const;
    operator ECDateTime() const;
    operator ECTimeSpan() const;
    // The field's own string (null for another type).
    operator ECTemplateString<char>*();
    const ECArray<unsigned char>* bytes() const { return std::get_if<ECArray<unsigned char>>(&value_); }

  private:
    using Value =
        std::variant<std::monostate, int64_t, double, bool, ECString, ECDateTime, ECTimeSpan, ECArray<unsigned char>>;
    static bool isInteger(EFieldType type) {
        return type == eFTINT8 || type == eFTINT16 || type == eFTINT32 || type == eFTUINT16 || type == eFTUINT32;
    }
    static void typeMismatch();

    EFieldType type_ = eFTNONE;
    Value value_;
};
