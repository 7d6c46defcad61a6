/*
 * Turns a record's fields into XML and back in two layouts: version 1 has one Field element per
 * field, version 2 packs the fields into one text inside Fields. Types are not written; they
 * follow from the id, and valueText and SetFieldData are the two directions of the conversion. In
 * reading, SetActiveField chooses m_pCurrentField and SetFieldData fills it, whatever the layout.
 * Fields held from before are marked at the XMLRec start tag, and those still marked at its end
 * tag are removed. Recurrence and attachments are left to child objects, which take over the
 * parser or generator for their part.
 */
#include "messaging/pim/records/XMLRecord.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "messaging/common/Assert.h"
#include "platform/decimal/DoubleText.h"

namespace {

constexpr const char* kRecordElement = "XMLRec";
constexpr const char* kFieldElement = "Field";
constexpr const char* kFieldsElement = "Fields";
constexpr const char* kVersionAttribute = "Version";
constexpr const char* kNullValue = "Y";
constexpr char kEntryMark = '~';    // ends an id (null field) or a length in the compact list
constexpr size_t kIdDigits = 8;     // hex digits of an id

void recordReportFalse(const char* function, int line) {
    (void)qdipAssert(false, "EVFALSE", function, __FILE__, line);
}

void checkContinuation(bool ok, const char* expression, const char* function, int line) {
    (void)qdipAssert(ok, expression, function, __FILE__, line);
}

// UTF-16 code units of a UTF-8 text, counted by lead bytes (as the compact list's lengths are).
long utf16Units(std::string_view bytes) {
    // A character of four UTF-8 bytes takes two UTF-16 units, a shorter one takes one. Four
    // characters of 1, 2, 3 and 4 bytes, 10 bytes in all, give 1 + 1 + 1 + 2 = 5.
    long units = 0;
    for (size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        size_t skip = 0;
        if (c >= 0xF0) {
            units += 2;
            skip = 3;
        } else if (c >= 0xE0) {
            units += 1;
            skip = 2;
        } else if (c >= 0xC0) {
            units += 1;
            skip = 1;
        } else {
            units += 1;
        }
        // A missing continuation byte is only reported; the scan still steps over the full length
        // the lead byte announces, the same step readFieldList takes.
        for (size_t k = 1; k <= skip; ++k)
            checkContinuation(i + k < bytes.size() && static_cast<unsigned char>(bytes[i + k]) >= 0x80,
                              "(unsigned char)(( ECString * )pdsField->data )->GetAt( lByteScan + 1 ) >= 0x80",
                              __PRETTY_FUNCTION__, __LINE__);
        i += 1 + skip;
    }
    return units;
}

// Decimal to 32 bits, saturated: text that is not a number gives 0.
ETINT32 decimal32(const char* text) {
    errno = 0;
    // Where long has 64 bits the two tests below clamp, so 3000000000 becomes 2147483647; where it
    // has 32, strtol has clamped already. Digits in front of other characters count: 12abc gives
    // 12.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<ETINT32>(value);
}

// The copy supplies the terminating zero strtoul needs; a view into a field list has none after
// the eighth digit, and the conversion would run on into the length. Text without a leading hex
// digit gives 0.
ETUINT32 hexId(std::string_view digits) {
    std::string text(digits);
    return static_cast<ETUINT32>(std::strtoul(text.c_str(), nullptr, 16));
}

// Sets the flag for the length of a call, also when an exception passes through.
class FlagScope {
  public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    // Not copyable, because a copy would lower the flag at its own end while the first scope is
    // still running.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    // Sets false and not the earlier value, so two scopes on one flag must not be nested.
    ~FlagScope() { flag_ = false; }

  private:
    bool& flag_;
};

}  // namespace

// Generate hands the flag on to the attachments, so it has to stay up until ToXML returns and be
// down again for the next plain ToXML.
ETINT32 EXMLRecord::ToXMLInline(ECString& out) {
    FlagScope inlineData(m_bInlineAttachments);
    return ToXML(out);
}

// The type comes from the id, not from the stored value. Booleans become 1 or 0 and time spans
// whole seconds, the forms SetFieldData reads back. Byte arrays and ids without a type have no
// text form: they give ERR_TypeMismatch and leave out untouched.
ETINT32 EXMLRecord::valueText(const EDSField& field, ECString& out) const {
    const ECField& data = field.data;
    switch (FieldTypeOfId(field.id)) {
    case eFTINT32: (void)out.Format("%ld", static_cast<long>(static_cast<int>(data))); break;
    case eFTDOUBLE: out = platform::formatDoubleC(static_cast<double>(data), 'f').c_str(); break;
    case eFTEBOOLEAN: out = static_cast<bool>(data) ? "1" : "0"; break;
    case eFTECString:
        // A value of another type under a string id (reported when it was stored) has no text: empty.
        out = data.GetType() == eFTECString ? static_cast<const char*>(data) : "";
        break;
    case eFTECDateTime: (void)static_cast<ECDateTime>(data).GetISO(out, true); break;
    case eFTECTimeSpan: (void)out.Format("%ld", static_cast<long>(static_cast<ECTimeSpan>(data).GetTotalSeconds())); break;
    default: return ERR_TypeMismatch;
    }
    return ERR_Success;
}

// Writes the plain fields, then the recurrence, then the attachments. A version other than 1 or 2
// is reported, and the fields are then written in the version 1 layout.
ETINT32 EXMLRecord::Generate(ECXMLGenerator* generator) {
    if (generator == nullptr) {
        recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return ERR_NotFound;
    }
    long version = std::strtol(m_csVersion.GetString(), nullptr, 10);
    (void)qdipAssert(version == 1 || version == 2, "lVersion == 1 || lVersion == 2", __PRETTY_FUNCTION__, __FILE__,
                     __LINE__);
    (void)generator->StartTag(kRecordElement);
    (void)generator->AddAttribute(kVersionAttribute, m_csVersion.GetString());

    std::string list;
    if (version == 2) {
        (void)generator->StartTag(kFieldsElement);
        list.reserve(static_cast<size_t>(kFieldBufferPerField) * static_cast<size_t>(m_Fields.GetLength()));
    }
    ECArray<unsigned int> ids;
    (void)m_Fields.GetKeyArray(ids, false);
    for (ETINT32 i = 0; i < ids.GetLength(); ++i) {
        ETUINT32 id = ids[i];
        // These two ids belong to the child objects written after the loop, so an entry under them
        // in m_Fields is passed over.
        if (id == kFieldAttachments || id == kFieldRecurrence)
            continue;
        // A copy, so that correcting the id leaves the stored field and its parse mark alone.
        EDSField field = *m_Fields.Get(id);
        field.id = id;  // the key, whatever marks a parse that stopped early left in the stored id
        ECString idText;
        (void)idText.Format("%08X", id);
        bool hasValue = field.data.GetType() != eFTNONE;
        // In version 1 a null field is an element with the null attribute and no text, which keeps
        // it apart from an empty string.
        if (version != 2 && !hasValue) {
            (void)generator->StartTag(kFieldElement);
            (void)generator->AddAttribute(m_csIdAttribute.GetString(), idText.GetString());
            (void)generator->AddAttribute(m_csNullAttribute.GetString(), kNullValue);
            (void)generator->EndTag(nullptr);
            continue;
        }
        ECString value;
        // An id without a type, or of a byte array, is refused here, in version 2 also when the
        // field is null.
        if (FieldTypeOfId(id) == eFTNONE || FieldTypeOfId(id) == eFTECByteArray ||
            (hasValue && valueText(field, value) != ERR_Success)) {
            recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
            return ERR_TypeMismatch;  // the document stays unfinished
        }
        if (version != 2) {
            (void)generator->StartTag(kFieldElement);
            (void)generator->AddAttribute(m_csIdAttribute.GetString(), idText.GetString());
            (void)generator->Characters(value.GetString());
            (void)generator->EndTag(nullptr);
            continue;
        }
        // An entry is eight id digits, the length in UTF-16 units, the mark and the value. With
        // IIIIIIII for the id, the text abc gives IIIIIIII3~abc, an empty string IIIIIIII0~ and a
        // null field IIIIIIII~. Since the length sets the end, a value may contain the mark
        // itself.
        list += idText.view();
        if (hasValue)
            list += std::to_string(utf16Units(value.view()));
        list += kEntryMark;
        if (hasValue)
            list += value.view();
    }
    if (version == 2) {
        (void)generator->Characters(list.c_str());
        (void)generator->EndTag(nullptr);
    }

    ETINT32 result = ERR_Success;
    // IsSet asks for a rule or extra dates; deleted or modified occurrences alone write no
    // recurrence.
    if (m_RepeatingField.IsSet()) {
        m_RepeatingField.SetXMLRecordVersion(m_csVersion);
        ECString idText;
        (void)idText.Format("%08X", kFieldRecurrence);
        (void)generator->StartTag(kFieldElement);
        (void)generator->AddAttribute(m_csIdAttribute.GetString(), idText.GetString());
        result = m_RepeatingField.Generate(generator);
        (void)generator->EndTag(nullptr);
    }
    // Left out after a failed recurrence. The open elements are still closed, and the failure is
    // returned.
    if (result == ERR_Success && m_Attachments.GetLength() > 0) {
        ECString idText;
        (void)idText.Format("%08X", kFieldAttachments);
        (void)generator->StartTag(kFieldElement);
        (void)generator->AddAttribute(m_csIdAttribute.GetString(), idText.GetString());
        m_Attachments.SetInline(m_bInlineAttachments);
        result = m_Attachments.Generate(generator);
        (void)generator->EndTag(nullptr);
    }
    (void)generator->EndTag(nullptr);
    return result;
}

// The mark is a bit in the stored id, not in the map's key, so fields are still found by their
// plain id.
void EXMLRecord::MarkFields() {
    for (EDSField* field = m_Fields.GetFirst(); field != nullptr; field = m_Fields.GetNext())
        field->id |= kFieldParseMark;
}

// Works on a copy of the keys, because entries are removed inside the loop. m_pCurrentField is
// reset before its field goes, or a later SetFieldData would write through a dangling pointer.
void EXMLRecord::RemoveMarkedFields() {
    ECArray<unsigned int> ids;
    (void)m_Fields.GetKeyArray(ids, false);
    for (ETINT32 i = 0; i < ids.GetLength(); ++i) {
        EDSField* field = m_Fields.Get(ids[i]);
        if (field != nullptr && (field->id & kFieldParseMark) != 0) {
            if (field == m_pCurrentField)
                ResetCurrentField();
            (void)m_Fields.Remove(ids[i]);
        }
    }
}

// Makes the field the target of the next SetFieldData and creates it if needed. A null field gets
// type eFTNONE, so it exists without a value. For a field with a value, an id without a type is
// only reported here; SetFieldData refuses it when the text arrives.
ETINT32 EXMLRecord::SetActiveField(ETINT32 signedId, ETBOOLEAN null) {
    auto id = static_cast<ETUINT32>(signedId);
    EFieldType type = eFTNONE;
    if (!null) {
        type = FieldTypeOfId(id);
        if (type == eFTNONE)
            recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
    }
    // An existing entry is changed in place. Storing the plain id drops the parse mark, which
    // makes RemoveMarkedFields spare the field.
    if (EDSField* existing = m_Fields.Get(id)) {
        m_pCurrentField = existing;
        existing->id = id;
        (void)existing->data.ChangeType(type);
        return ERR_Success;
    }
    // m_dsNewField only serves as the pattern for SetField. The pointer kept must be the stored
    // entry's, because the text that follows is written through it.
    m_dsNewField.id = id;
    (void)m_dsNewField.data.ChangeType(type);
    EDSField* stored = nullptr;
    ETINT32 rc = SetField(id, m_dsNewField, &stored);
    if (rc != ERR_Success || stored == nullptr) {
        recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return rc != ERR_Success ? rc : ERR_Failure;
    }
    m_pCurrentField = stored;
    return ERR_Success;
}

ETINT32 EXMLRecord::SetFieldData(ECString& text) {
    if (m_pCurrentField == nullptr)
        return ERR_Success;  // text before the first field belongs to none
    ECField& data = m_pCurrentField->data;
    switch (FieldTypeOfId(m_pCurrentField->id)) {
    case eFTINT32: data = decimal32(text.GetString()); break;
    case eFTDOUBLE: data = platform::readDoubleValueC(text.GetString()); break;
    // Any text other than 0 is true, the empty text included.
    case eFTEBOOLEAN: data = !(text == "0"); break;
    case eFTECString:
        // The value is copied: the field never refers to the parser's or a field list's text.
        data = text;
        (void)text.Empty();
        break;
    case eFTECDateTime: {
        // Rejected date text is no failure: the result is dropped and the read goes on.
        ECDateTime value;
        (void)value.SetISO(text);
        data = value;
        break;
    }
    case eFTECTimeSpan: {
        ECTimeSpan span;
        // Whole seconds, saturated to 32 bits like an integer field.
        span.SetSeconds(decimal32(text.GetString()));
        data = span;
        break;
    }
    default: recordReportFalse(__PRETTY_FUNCTION__, __LINE__); return ERR_TypeMismatch;
    }
    return ERR_Success;
}

// Entries are applied as they are read, so on an error the fields before it already hold their new
// values.
ETINT32 EXMLRecord::readFieldList(const ECString& listText) {
    std::string_view s = listText.view();
    const size_t n = s.size();
    size_t pos = 0;
    while (pos < n) {
        // One to seven characters behind the last entry, white space included, count as a cut-off
        // id.
        if (n - pos < kIdDigits)
            return ERR_FieldListTruncated;
        ETUINT32 id = hexId(s.substr(pos, kIdDigits));
        pos += kIdDigits;
        // A mark directly behind the id means null. A length of 0 has a digit in between and gives
        // an empty text instead.
        if (pos < n && s[pos] == kEntryMark) {
            if (ETINT32 rc = SetActiveField(static_cast<ETINT32>(id), true); rc != ERR_Success)
                return rc;
            ++pos;
            continue;
        }
        size_t mark = s.find(kEntryMark, pos);
        if (mark == std::string_view::npos)
            return ERR_FieldListTruncated;
        std::string lengthText(s.substr(pos, mark - pos));
        errno = 0;
        long units = std::strtol(lengthText.c_str(), nullptr, 10);
        pos = mark + 1;
        // A length can never be more than the bytes left: each unit takes at least one.
        if (units < 0 || static_cast<unsigned long>(units) > n - pos)
            return ERR_FieldListTruncated;
        // Starts from the unit count and adds what each character has in bytes beyond its units: 1
        // for two bytes, 2 for three, and 2 for four, which are two units. A three-byte character
        // and an ASCII letter have length 2: the first raises bytes from 2 to 4 and moves i to 3,
        // the second moves i to 4, and the loop ends.
        size_t bytes = static_cast<size_t>(units);
        for (size_t i = 0; i < bytes && pos + i < n;) {
            auto c = static_cast<unsigned char>(s[pos + i]);
            size_t skip = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            bytes += c >= 0xF0 ? 2 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            for (size_t k = 1; k <= skip; ++k)
                checkContinuation(pos + i + k < n && static_cast<unsigned char>(s[pos + i + k]) >= 0x80,
                                  "(unsigned char)s.GetAt( lCurrentOffset + lByteScan + 1 ) >= 0x80",
                                  __PRETTY_FUNCTION__, __LINE__);
            i += 1 + skip;
        }
        // A second test is needed because bytes may have grown past the end since the first;
        // substr would then quietly return a shortened value.
        if (n - pos < bytes)
            return ERR_FieldListTruncated;
        if (ETINT32 rc = SetActiveField(static_cast<ETINT32>(id), false); rc != ERR_Success)
            return rc;
        ECString value(s.substr(pos, bytes));
        if (ETINT32 rc = SetFieldData(value); rc != ERR_Success)
            return rc;
        pos += bytes;
    }
    return ERR_Success;
}

// Inside Fields the text must come in one call, since readFieldList expects an id at the beginning
// of what it is given.
ETINT32 EXMLRecord::Characters(ECString& text) {
    if (!m_bInFields)
        return SetFieldData(text);
    ETINT32 rc = readFieldList(text);
    (void)text.Empty();
    return rc;
}

ETINT32 EXMLRecord::StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) {
    // Any tag ends the list mode, so only text directly behind the Fields start tag is read as a
    // list.
    m_bInFields = false;
    if (name == nullptr) {
        recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return ERR_NotFound;
    }
    ECString element(name);
    if (element.CompareNoCase(kFieldElement) == 0) {
        const ECString* idText = attributes.Get(m_csIdAttribute);
        if (idText == nullptr) {
            recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
            return ERR_NotFound;
        }
        ETUINT32 id = hexId(idText->view());
        ECXMLObjBase* child = nullptr;
        if (id == kFieldRecurrence) {
            m_RepeatingField.SetRecord(this);
            child = &m_RepeatingField;
        } else if (id == kFieldAttachments) {
            child = &m_Attachments;
        }
        // From here the child receives the parser's calls, with this record as the parent it
        // returns to.
        if (child != nullptr) {
            ResetCurrentField();  // the child's text is its own
            (void)qdipAssert(m_pParser != nullptr, "m_pParser != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            if (m_pParser != nullptr) {
                (void)child->SetParser(m_pParser, this);
                (void)m_pParser->SetDocumentHandler(child);
            }
            return ERR_Success;
        }
        const ECString* nullText = attributes.Get(m_csNullAttribute);
        bool null = nullText != nullptr && nullText->CompareNoCase(kNullValue) == 0;
        return SetActiveField(static_cast<ETINT32>(id), null);
    }
    if (element.CompareNoCase(kFieldsElement) == 0) {
        m_bInFields = true;
        return ERR_Success;
    }
    if (element.CompareNoCase(kRecordElement) == 0) {
        const ECString* version = attributes.Get(ECString(kVersionAttribute));
        // The version is only checked. Element names decide how to read, so Field and Fields are
        // understood under either number, and m_csVersion, which Generate writes, stays as it was.
        if (version == nullptr || !(*version == "2" || *version == "1")) {
            recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
            return ERR_BadVersion;
        }
        // A field named by an earlier document may have been removed since: text before this document's first
        // field has no field to go to.
        ResetCurrentField();
        // Marking instead of removing lets a field that the document names again keep its entry.
        // Attachments and recurrence have no such marks and are emptied at once.
        MarkFields();
        m_Attachments.RemoveAll();
        m_RepeatingField.Clear();
        return ERR_Success;
    }
    // Unknown elements are reported but accepted, so a document with additional tags can still be
    // read.
    recordReportFalse(__PRETTY_FUNCTION__, __LINE__);
    return ERR_Success;
}

ETINT32 EXMLRecord::EndElement(const TCHAR* name) {
    m_bInFields = false;
    if (name != nullptr && ECString(name).CompareNoCase(kRecordElement) == 0) {
        // Has to come before ReturnToParent. For a modified occurrence the parent is the repeating
        // field, which saves this record at the end of RModEx, and fields left from the occurrence
        // parsed before would be saved with it.
        RemoveMarkedFields();
        ResetCurrentField();  // the record is the caller's again, to change as it likes
        ReturnToParent();
    }
    return ERR_Success;
}
