/*
 * Keeps a record's typed fields in a map by id and copies whole records. Stores go through
 * SetField, which compares the value's type with the type the id asks for and stamps the id on the
 * stored copy. Copy empties this record, then takes over the fields one by one, then the
 * recurrence, then the attachments; the last two travel as a WBXML document written by the source
 * and parsed by the target. The first failure ends Copy, so the parts after it stay empty.
 */
#include "messaging/pim/records/Record.h"

#include "messaging/common/Assert.h"

namespace {

// The check a value of the wrong type for its id is reported with.
const char* typeCheckText(EFieldType wanted) {
    // The text only feeds the assertion report. An id whose top bits name no type gives "EVFALSE",
    // since no value type could satisfy it.
    switch (wanted) {
    case eFTINT32: return "dsField.data.GetType() == eFTINT32";
    case eFTDOUBLE: return "dsField.data.GetType() == eFTDOUBLE";
    case eFTEBOOLEAN: return "dsField.data.GetType() == eFTEBOOLEAN";
    case eFTECString: return "dsField.data.GetType() == eFTECString";
    case eFTECDateTime: return "dsField.data.GetType() == eFTECDateTime";
    case eFTECTimeSpan: return "dsField.data.GetType() == eFTECTimeSpan";
    case eFTECByteArray: return "dsField.data.GetType() == eFTECByteArray";
    default: return "EVFALSE";
    }
}

// Writes a child as a WBXML document into memory and parses it into its copy.
ETINT32 copyThroughWbxml(ECXMLObjBase& source, ECXMLObjBase& target) {
    // Going through the document form gives copied attachments temporary files of their own, so
    // two records never delete the same file.
    ECMemoryFile stream;
    if (ETINT32 rc = stream.Open("", "wb"); rc != ERR_Success)
        return rc;
    if (ETINT32 rc = source.Generate(&stream, true); rc != ERR_Success)
        return rc;
    if (ETINT32 rc = target.Parse(&stream); rc != ERR_Success)
        return rc;
    return stream.Close();
}

}  // namespace

EDSRecord::~EDSRecord() {
    // Not through the virtual slot: a derived part is gone by now.
    EDSRecord::RemoveAll();
}

void EDSRecord::RemoveAll() {
    (void)m_Fields.RemoveAll();
    m_Attachments.RemoveAll();
    m_RepeatingField.Clear();
}

ETINT32 EDSRecord::SetField(ETUINT32 id, const EDSField& field, EDSField** stored) {
    EFieldType type = field.data.GetType();
    // An empty value (eFTNONE) fits under any id and skips the check. Otherwise id 0x10000005 has
    // top bits 1 and wants eFTINT32; a mismatch is reported, and the value is stored all the same.
    if (type != eFTNONE) {
        EFieldType wanted = FieldTypeOfId(id);
        (void)qdipAssert(wanted != eFTNONE && type == wanted, typeCheckText(wanted), __PRETTY_FUNCTION__, __FILE__,
                         __LINE__);
    }
    EDSField copy = field;
    // The key wins over whatever id the caller's field carried, so a stored field's id matches the
    // key it is found under.
    copy.id = id;
    return m_Fields.Put(id, copy, stored);
}

ETINT32 EDSRecord::SetFieldValue(ETUINT32 id, const ECField& value) {
    EDSField field;
    field.data = value;
    return SetField(id, field);
}

ETINT32 EDSRecord::GetField(ETUINT32 id, EDSField** out) const {
    EDSField* found = m_Fields.Get(id);
    // A null out turns the call into a plain existence test.
    if (out != nullptr)
        *out = found;
    return found != nullptr ? ERR_Success : ERR_NoMoreItems;
}

ETINT32 EDSRecord::GetField(ETUINT32 id, EDSField& out) const {
    const EDSField* found = m_Fields.Get(id);
    if (found == nullptr)
        return ERR_NoMoreItems;
    out = *found;
    return ERR_Success;
}

ETINT32 EDSRecord::GetFirstField(EDSField** out) {
    *out = m_Fields.GetFirst();
    return *out != nullptr ? ERR_Success : ERR_NoMoreItems;
}

ETINT32 EDSRecord::GetNextField(EDSField** out) {
    *out = m_Fields.GetNext();
    return *out != nullptr ? ERR_Success : ERR_NoMoreItems;
}

ETINT32 EDSRecord::CopyFields(const EDSRecord& source) {
    // Without this check, a self-copy would empty the fields before reading them.
    if (&source == this)
        return ERR_Success;
    (void)m_Fields.RemoveAll();
    ECArray<unsigned int> ids;
    (void)source.m_Fields.GetKeyArray(ids, false);
    for (ETINT32 i = 0; i < ids.GetLength(); ++i) {
        const EDSField* src = source.m_Fields.Get(ids[i]);
        (void)qdipAssert(src != nullptr, "pdsSrc != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        if (src == nullptr)
            continue;
        EDSField* fresh = nullptr;
        if (ETINT32 rc = SetField(ids[i], *src, &fresh); rc != ERR_Success || fresh == nullptr) {
            (void)qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
            return rc != ERR_Success ? rc : ERR_Failure;
        }
    }
    return ERR_Success;
}

ETINT32 EDSRecord::Copy(const EDSRecord& source) {
    if (&source == this)
        return ERR_Success;
    // This is a virtual call, so a derived record's own state is emptied too. It also leaves both
    // children empty, which is why an unset recurrence or an empty attachment list in the source
    // needs no step below.
    RemoveAll();
    if (ETINT32 rc = CopyFields(source); rc != ERR_Success)
        return rc;
    // Writing a child only moves its own read positions (the modified-occurrence store, the attachment files),
    // so a source taken as const is written through a non-const view; records are never defined const.
    EDSRecord& from = const_cast<EDSRecord&>(source);
    if (from.m_RepeatingField.IsSet())
        if (ETINT32 rc = copyThroughWbxml(from.m_RepeatingField, m_RepeatingField); rc != ERR_Success)
            return rc;
    if (from.m_Attachments.GetLength() > 0)
        if (ETINT32 rc = copyThroughWbxml(from.m_Attachments, m_Attachments); rc != ERR_Success)
            return rc;
    return ERR_Success;
}
