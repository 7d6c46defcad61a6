// EDSRepeatingField: the recurrence part of a PIM record: the rule of a repeating calendar item, its start,
// extra occurrence dates ("RDate"), deleted occurrences ("RDelEx") and modified occurrences ("RModEx", each a
// whole record in the XML record form). In a record's document it is the "Repeat" element inside the field
// with id 0x47000001.
//
// The rule is kept in local terms: a rule that arrives in "RRule" is in GMT terms and converted before it is
// stored; the rule written out is converted back. Modified occurrences are kept serialised (their WBXML form,
// each behind a 4-byte length) in one memory stream and read back one at a time into one record.
//
// Results: 0; -500 no record or buffer; -3 at the end of a date text or of the modified occurrences; -1 a date
// item that is not a date, or a modified occurrence without its date field; the rule reader's -1 and -4; the
// store's and the parser's own results. No locks: the field belongs to its record.
#pragma once

#include <memory>

#include "messaging/common/DateTime.h"
#include "messaging/common/ECList.h"
#include "messaging/common/ECString.h"
#include "messaging/common/Stream.h"
#include "messaging/pim/records/Recurrence.h"
#include "messaging/pim/xml/XMLObjBase.h"

class EDSRecord;
class EXMLRecord;

// Bound on one serialised modified occurrence, checked by assertion.
inline constexpr ETINT32 kMaxModExceptionSize = 25000;
// Pieces in which modified occurrences are copied.
inline constexpr ETINT32 kModExceptionCopyChunk = 128;

class EDSRepeatingField : public ECXMLObjBase {
  public:
    EDSRepeatingField();
    EDSRepeatingField(const EDSRepeatingField&) = delete;
    EDSRepeatingField& operator=(const EDSRepeatingField&) = delete;
    ~EDSRepeatingField() override;

    // Empties everything but the start of the series.
    void Clear();
    ETINT32 SetStart(const ECDateTime& start) { return m_Rule.SetStart(start); }
    ETINT32 GetStart(ECDateTime& out) const { return m_Rule.GetStart(out); }
    // Stores a rule text in GMT terms (timezone: a zone table index, -1 the device's zone).
    ETINT32 SetRRule(const TCHAR* text, ETINT32 timezone);
    // The rule in GMT terms without prefix; empty without a rule.
    ETINT32 GetRRule(ECString& out);
    bool IsSet() const { return m_Rule.IsSet() || !m_csRDates.IsEmpty(); }
    void SetRecord(EDSRecord* record) { m_pRecord = record; }
    void SetXMLRecordVersion(const ECString& version) { m_csXMLRecordVersion = version; }
    const CRRULE& GetRule() const { return m_Rule; }

    const ECString& GetRDates() const { return m_csRDates; }
    const ECString& GetDeletedDates() const { return m_csExDates; }
    // The next date of a comma-separated date text from `position`: 0, -1 (not a date; position moved on) or -3.
    ETINT32 GetNextDateFromString(const ECString& list, ETINT32& position, ECDateTime& date);
    // The first deleted occurrence.
    ETINT32 GetFirstRDate(ECDateTime& date);

    // The modified occurrences in order; the record handed out is always the same one, overwritten each call.
    ETINT32 GetFirstModException(ECDateTime& date, EDSRecord*& record);
    ETINT32 GetNextModException(ECDateTime& date, EDSRecord*& record);
    ETINT32 GetModExceptionCount() const { return m_ModExDates.GetLength(); }
    // Appends a record to the store / reads the next one back into it.
    ETINT32 SaveModException(EXMLRecord* record);
    ETINT32 ReadModException(EXMLRecord* record);

    using ECXMLObjBase::Generate;
    ETINT32 Generate(ECXMLGenerator* generator) override;
    ETINT32 Characters(ECString& text) override;
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) override;
    ETINT32 EndElement(const TCHAR* name) override;

  private:
    ETINT32 ensureModRecord();
    ETINT32 modExceptionResult(ECDateTime& date, EDSRecord*& record, const char* function, int line);

    bool m_bWriteModExceptions = true;
    ECString m_csCurrentElement;
    ECString m_csRDates;  // "RDate" as received
    ETINT32 m_nRDatePos = 0;
    ECDateTime m_RDate;
    CRRULE m_Rule;         // its start is the start of the series
    ECString m_csExDates;  // "RDelEx" as received
    ETINT32 m_nExDatePos = 0;
    ECList<ECDateTime> m_ModExDates;  // one per modified occurrence; drives the iteration
    ECMemoryFile m_ModExStore;        // the serialised modified occurrences
    std::unique_ptr<EXMLRecord> m_pCurModEx;
    EDSRecord* m_pRecord = nullptr;  // the owner; not owned
    ECString m_csXMLRecordVersion = "2";
};
