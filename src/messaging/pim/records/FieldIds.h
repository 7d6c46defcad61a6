// Field ids of PIM records: the top four bits of an id give the type of its value; the lower 28 bits name the
// field in the vocabulary of the datastore that owns the record.
#pragma once

#include "messaging/common/ECField.h"
#include "messaging/common/MessagingTypes.h"

inline constexpr ETUINT32 kFieldAttachments = 0x40010004;  // reserved: the attachment list in the XML form
inline constexpr ETUINT32 kFieldRecurrence = 0x47000001;   // reserved: the recurrence in the XML form
inline constexpr ETUINT32 kFieldModExDate = 0x57000002;    // modified occurrence: the date it replaces
inline constexpr ETUINT32 kFieldParseMark = 0x00008000;    // never set in a field id; marks fields during a parse
inline constexpr int kFieldTypeShift = 28;

// The value type an id's top bits ask for; eFTNONE for top bits 0 and 8 to 15.
inline EFieldType FieldTypeOfId(ETUINT32 id) {
    switch (id >> kFieldTypeShift) {
    case 1: return eFTINT32;
    case 2: return eFTDOUBLE;
    case 3: return eFTEBOOLEAN;
    case 4: return eFTECString;
    case 5: return eFTECDateTime;
    case 6: return eFTECTimeSpan;
    case 7: return eFTECByteArray;
    default: return eFTNONE;
    }
}
