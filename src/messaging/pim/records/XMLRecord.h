// EXMLRecord: a PIM record that reads and writes itself in the record document ("XMLRec"), as XML text or WBXML.
//
//   XMLRec Version="2"   Fields: the compact field list (below)
//   XMLRec Version="1"   one Field ID="%08X" per field (Null="Y" for a field without value)
//   then Field ID="47000001" with the recurrence's "Repeat" when it is set, and Field ID="40010004" with the
//   "Attachments" when there are any.
//
// Compact field list: per field in ascending id order, eight hex digits of the id, then "~" alone for a field
// without value, or the value's length in UTF-16 units, "~" and the value's UTF-8 bytes.
//
// Reading a document into a record replaces its content: named fields get the new values, the others are
// removed, the children are rebuilt. Every value read is copied into its field, so no field depends on the
// parser's or the list's text once the call returns.
//
// Results: 0; -4 a start tag without name, "Field" without "ID", Generate without generator; -9 "XMLRec"
// without a "Version" of "1" or "2"; -2 a value of a type without a text form; -1004 a compact field list cut
// short; -500 no buffer; the children's results. No locks: one thread per record.
#pragma once

#include "messaging/pim/records/Record.h"

inline constexpr ETINT32 ERR_BadVersion = -9;           // "XMLRec" of a version this code does not read
inline constexpr ETINT32 ERR_FieldListTruncated = -1004;  // a compact field list that ends too early
inline constexpr ETINT32 kFieldBufferPerField = 30;      // bytes reserved per field for the compact list

class EXMLRecord : public EDSRecord, public ECXMLObjBase {
  public:
    EXMLRecord() = default;
    EXMLRecord(const EXMLRecord&) = delete;
    EXMLRecord& operator=(const EXMLRecord&) = delete;
    ~EXMLRecord() override { ResetCurrentField(); }

    ETINT32 FromXML(ECString& text) override { return ECXMLObjBase::Parse(text.GetString()); }
    ETINT32 ToXML(ECString& out) override { return ECXMLObjBase::Generate(out); }
    ETINT32 CopyFields(const EDSRecord& source) override {
        ResetCurrentField();
        return EDSRecord::CopyFields(source);
    }
    void RemoveAll() override {
        ResetCurrentField();
        EDSRecord::RemoveAll();
    }

    virtual void ResetCurrentField() { m_pCurrentField = nullptr; }
    // As ToXML, with the attachments' data inline as Base64 text.
    virtual ETINT32 ToXMLInline(ECString& out);

    using ECXMLObjBase::Generate;
    ETINT32 Generate(ECXMLGenerator* generator) override;
    ETINT32 Characters(ECString& text) override;
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) override;
    ETINT32 EndElement(const TCHAR* name) override;

    void SetXMLRecordVersion(const TCHAR* version) { m_csVersion = version; }
    const ECString& GetXMLRecordVersion() const { return m_csVersion; }

    ETINT32 SetActiveField(ETINT32 id, ETBOOLEAN null);
    ETINT32 SetFieldData(ECString& text);
    void MarkFields();
    void RemoveMarkedFields();

  private:
    ETINT32 readFieldList(const ECString& text);
    ETINT32 valueText(const EDSField& field, ECString& out) const;

    EDSField* m_pCurrentField = nullptr;  // receives the next character data; not owned
    EDSField m_dsNewField;
    ECString m_csIdAttribute = "ID";
    ECString m_csNullAttribute = "Null";
    ECString m_csVersion = "2";
    bool m_bInFields = false;
    bool m_bInlineAttachments = false;
};
