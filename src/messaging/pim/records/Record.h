// EDSRecord: a PIM record (an e-mail, a calendar entry, a task): typed fields by 32-bit id (FieldIds.h), kept in
// ascending id order, with the record's attachment list and recurrence. EXMLRecord (XMLRecord.h) adds the XML
// and WBXML form.
//
// A pointer obtained from SetField, GetField or the iteration stays valid until that field is removed or the
// record is emptied; an iteration stays valid while no field is added or removed. Results: 0; -3 no such field
// (or the end of the iteration); -2 FromXML / ToXML on a plain record; a child's result from Copy. No locks.
#pragma once

#include "messaging/common/ECField.h"
#include "messaging/common/ECMap.h"
#include "messaging/common/ECString.h"
#include "messaging/pim/records/Attachments.h"
#include "messaging/pim/records/FieldIds.h"
#include "messaging/pim/records/RepeatingField.h"

struct EDSField {
    ECField data;     // type and value; copies are deep
    ETUINT32 id = 0;  // the key the field is stored under
};

class EDSRecord {
  public:
    EDSRecord() = default;
    EDSRecord(const EDSRecord&) = delete;
    EDSRecord& operator=(const EDSRecord&) = delete;
    virtual ~EDSRecord();

    virtual ETINT32 FromXML(ECString&) { return ERR_TypeMismatch; }
    virtual ETINT32 ToXML(ECString&) { return ERR_TypeMismatch; }
    // Empties the fields, the attachment list and the recurrence.
    virtual void RemoveAll();
    // This record becomes a copy of the source: fields, recurrence and attachments (the attachments with files
    // of their own). The first failing step's result; the fields copied up to then stay.
    virtual ETINT32 Copy(const EDSRecord& source);
    // This record's fields become copies of the source's; attachments and recurrence stay.
    virtual ETINT32 CopyFields(const EDSRecord& source);

    // Stores a copy of the field under the id (a value whose type does not fit the id is reported and stored).
    ETINT32 SetField(ETUINT32 id, const EDSField& field, EDSField** stored = nullptr);
    ETINT32 SetFieldValue(ETUINT32 id, const ECField& value);
    ETINT32 GetField(ETUINT32 id, EDSField** out) const;
    ETINT32 GetField(ETUINT32 id, EDSField& out) const;
    ETINT32 RemoveField(ETUINT32 id) { return m_Fields.Remove(id); }
    ETINT32 GetFieldCount() const { return m_Fields.GetLength(); }
    ETINT32 GetFirstField(EDSField** out);
    ETINT32 GetNextField(EDSField** out);

    ECAttachments m_Attachments;
    EDSRepeatingField m_RepeatingField;

  protected:
    // Mutable so that const lookups can hand out the stored field, as the map's lookup is not const.
    mutable ECMap<unsigned int, EDSField> m_Fields;
};
