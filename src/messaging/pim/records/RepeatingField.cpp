/*
 * Reads, keeps and writes the repetition of a calendar item, serving as the parser's document
 * handler inside its element. StartElement notes an element's name, Characters stores the text
 * under that name, and EndElement gives the parser back to the parent. A modified occurrence is
 * held twice, as a date in m_ModExDates and as a serialised record of the same rank in
 * m_ModExStore, so both must grow and be walked in step. The one record m_pCurModEx serves
 * parsing, reading back and writing, and each use overwrites the one before. The start must be set
 * ahead of the rule, whose conversion depends on it.
 */
#include "messaging/pim/records/RepeatingField.h"

#include <cstring>

#include "messaging/common/Assert.h"
#include "messaging/pim/records/TextHandOver.h"
#include "messaging/pim/records/XMLRecord.h"

namespace {

// Element names shared by Generate and the parser callbacks. Repeat is matched without regard to
// case, RModEx has to match exactly.
constexpr const char* kRepeat = "Repeat";
constexpr const char* kStart = "RStart";
constexpr const char* kRule = "RRule";
constexpr const char* kDates = "RDate";
constexpr const char* kDeleted = "RDelEx";
constexpr const char* kModified = "RModEx";

// The cooperative yield hook of long copies; nothing to yield to on this platform.
void PSSuspend() {}

// False for a null or empty name, after reporting it. StartElement and EndElement then ignore the
// tag and return success, so the parse goes on.
bool repeatHasName(const TCHAR* name) {
    return qdipAssert(name != nullptr && std::strlen(name) > 0, "ps != NULL && _tcslen( ps ) > 0",
                      __PRETTY_FUNCTION__, __FILE__, __LINE__);
}

void repeatReportFalse(const char* function, int line) {
    (void)qdipAssert(false, "EVFALSE", function, __FILE__, line);
}

// Writes one element with text content.
void textElement(ECXMLGenerator* generator, const char* name, const ECString& text) {
    (void)generator->StartTag(name);
    (void)generator->Characters(text.GetString());
    (void)generator->EndTag(nullptr);
}

}  // namespace

// The store stays open for the life of the field: Clear only truncates it, so SaveModException can
// write again without another Open.
EDSRepeatingField::EDSRepeatingField() {
    (void)m_ModExStore.Open(nullptr, "w+b");
}

EDSRepeatingField::~EDSRepeatingField() {
    Clear();
}

// The date list and the store are emptied together, since one left filled would pair dates with
// the wrong records. m_pCurModEx is emptied but kept, so a record pointer handed out earlier still
// points at an object.
void EDSRepeatingField::Clear() {
    m_Rule = CRRULE();  // assignment keeps the start
    (void)m_csRDates.Empty();
    m_nRDatePos = 0;
    m_RDate.Invalidate();
    if (m_pCurModEx)
        m_pCurModEx->RemoveAll();
    (void)m_csExDates.Empty();
    m_nExDatePos = 0;
    (void)m_ModExDates.RemoveAll();
    (void)m_ModExStore.Truncate();
}

// ConvertPatternGMTToLocal shifts the days if the start falls on another day in local time, then
// Set parses the result. With a start at 02:00 GMT on a Monday and a zone five hours behind,
// BYDAY=MO is stored as SU. A start without a date is only reported and the conversion still runs,
// so call SetStart first. If the conversion fails, the old rule stays; if Set fails, the new rule
// holds the parts read before the error.
ETINT32 EDSRepeatingField::SetRRule(const TCHAR* text, ETINT32 timezone) {
    ECDateTime start;
    (void)m_Rule.GetStart(start);
    (void)qdipAssert(start.HasDate(), "StartDate.IsDate()", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    ECString converted;
    ETINT32 rc = ConvertPatternGMTToLocal(start, ECString(text), converted, timezone);
    if (!qdipAssert(rc == ERR_Success, "ERR_Success == retval", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return rc;
    // Set drops everything up to the first colon, so it takes a rewritten pattern with RRULE: as
    // well as an unchanged one without it.
    rc = m_Rule.Set(converted.GetString());
    if (!qdipAssert(rc == ERR_Success, "ERR_Success == retval", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return rc;
    // Has to follow Set, because parsing resets the rule and may read a week start from the text;
    // Sunday replaces either.
    m_Rule.SetWeekStart(eSunday);
    return ERR_Success;
}

// Works back from the stored local rule: build the text, shift it to GMT, cut the prefix. It is
// not const because it sets the week start and rebuilds the rule's generated text. When Get fails,
// out is left as it came.
ETINT32 EDSRepeatingField::GetRRule(ECString& out) {
    if (!m_Rule.IsSet()) {
        (void)out.Empty();
        return ERR_Success;
    }
    m_Rule.SetWeekStart(eSunday);
    ECString work;
    if (ETINT32 rc = m_Rule.Get(work); rc != ERR_Success)
        return rc;
    ECDateTime start;
    (void)m_Rule.GetStart(start);
    (void)qdipAssert(start.HasDate(), "StartDate.IsDate()", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    ETINT32 rc = ConvertPatternLocalToGMT(start, work, out, kCurrentTimeZone);
    if (!qdipAssert(rc == ERR_Success, "ERR_Success == retval", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return rc;
    // For "RRULE:FREQ=DAILY" the colon is at 5 and Mid(6) leaves "FREQ=DAILY".
    if (ETINT32 colon = out.Find(":"); colon >= 0)
        out = out.Mid(colon + 1);
    return ERR_Success;
}

// Cuts out the item from position to the next comma. Two items of 8 characters make a length of
// 17: the first call takes 0 to 7 and sets position to 9, the second finds no comma, takes the
// rest and sets 17, and the third returns ERR_NoMoreItems.
ETINT32 EDSRepeatingField::GetNextDateFromString(const ECString& list, ETINT32& position, ECDateTime& date) {
    ETINT32 length = list.GetLength();
    // With at most one character left there is no date to read, so an empty list, a trailing comma
    // or a single stray character ends the walk.
    if (position < 0 || position >= length - 1)
        return ERR_NoMoreItems;
    ETINT32 comma = list.Find(",", position);
    ECString item = list.Mid(position, comma >= 0 ? comma - position : -1);
    // Moved on before the item is parsed: after ERR_Failure the caller can continue with the item
    // behind the bad one, and date keeps its earlier value.
    position = comma >= 0 ? comma + 1 : length;
    ECDateTime value;
    ETINT32 rc = value.SetISO(item);
    if (!qdipAssert(rc == ERR_Success, "nRet == ERR_Success", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_Failure;
    date = value;
    return ERR_Success;
}

// Reads m_csExDates, the deleted dates, and not m_csRDates. m_nExDatePos is left behind the first
// item.
ETINT32 EDSRepeatingField::GetFirstRDate(ECDateTime& date) {
    m_nExDatePos = 0;
    return GetNextDateFromString(m_csExDates, m_nExDatePos, date);
}

// Creates the shared record on first need. An EXMLRecord has a repeating field itself, so creating
// one in the constructor would recurse without end.
ETINT32 EDSRepeatingField::ensureModRecord() {
    if (!m_pCurModEx)
        m_pCurModEx = std::make_unique<EXMLRecord>();
    return ERR_Success;
}

// Writes a 4-byte length in the machine's byte order, then that many bytes. The temporary file is
// needed because the length stands in front but is known only after the record has been generated.
// m_ModExDates is not touched; whoever saves a record must add its date, as EndElement does.
ETINT32 EDSRepeatingField::SaveModException(EXMLRecord* record) {
    if (!qdipAssert(record != nullptr, "pMod != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_Failure;
    ECMemoryFile temp;
    (void)temp.Open(nullptr, "w+b");
    ETINT32 rc = record->ECXMLObjBase::Generate(&temp, true);
    (void)qdipAssert(rc == ERR_Success, "nRet == ERR_Success", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    ETINT32 length = temp.GetLength();
    (void)qdipAssert(length > 0 && length < kMaxModExceptionSize, "nBytes > 0 && nBytes < 25000",
                     __PRETTY_FUNCTION__, __FILE__, __LINE__);
    ETINT32 written = m_ModExStore.Write(&length, static_cast<ETINT32>(sizeof length));
    (void)qdipAssert(written == static_cast<ETINT32>(sizeof length), "nBytesWritten == sizeof( ETINT32 )",
                     __PRETTY_FUNCTION__, __FILE__, __LINE__);
    char buffer[kModExceptionCopyChunk];
    for (;;) {
        PSSuspend();
        ETINT32 got = temp.Read(buffer, kModExceptionCopyChunk);
        if (got > 0) {
            written = m_ModExStore.Write(buffer, got);
            (void)qdipAssert(written == got, "nBytesWritten == nBytes", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        }
        // A short read marks the end: 300 bytes come as 128, 128 and 44, while 256 come as 128,
        // 128 and a final 0.
        if (got < kModExceptionCopyChunk)
            break;
    }
    return ERR_Success;
}

// Reads the entry at the store's present position and leaves the position at the next one, so
// entries come back only in the order saved. Copying the entry to a file of its own keeps the
// parser from running on into the next entry.
ETINT32 EDSRepeatingField::ReadModException(EXMLRecord* record) {
    if (!qdipAssert(record != nullptr, "pMod != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_Failure;
    ECMemoryFile temp;
    (void)temp.Open(nullptr, "wb");
    ETINT32 length = 0;
    ETINT32 got = m_ModExStore.Read(&length, static_cast<ETINT32>(sizeof length));
    (void)qdipAssert(got == static_cast<ETINT32>(sizeof length), "nBytes == sizeof( ETINT32 )", __PRETTY_FUNCTION__,
                     __FILE__, __LINE__);
    if (got != static_cast<ETINT32>(sizeof length))
        length = 0;  // nothing (more) in the store
    (void)qdipAssert(length > 0 && length < kMaxModExceptionSize, "nExLen > 0 && nExLen < 25000",
                     __PRETTY_FUNCTION__, __FILE__, __LINE__);
    char buffer[kModExceptionCopyChunk];
    for (ETINT32 left = length; left > 0;) {
        PSSuspend();
        // Asks for no more than this entry has left, because the next entry's length follows
        // directly behind it.
        ETINT32 want = left < kModExceptionCopyChunk ? left : kModExceptionCopyChunk;
        ETINT32 chunk = m_ModExStore.Read(buffer, want);
        if (chunk <= 0)
            break;
        ETINT32 written = temp.Write(buffer, chunk);
        (void)qdipAssert(written == chunk, "nBytesWritten == nBytes", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        left -= chunk;
    }
    record->RemoveAll();
    if (ETINT32 rc = record->ECXMLObjBase::Parse(&temp); rc != ERR_Success) {
        repeatReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return rc;
    }
    return ERR_Success;
}

// Shared end of both iterators. The date comes from the record just read, not from m_ModExDates,
// and the record is lent out while the field goes on owning it. The caller passes function and
// line so that a report names the iterator that failed.
ETINT32 EDSRepeatingField::modExceptionResult(ECDateTime& date, EDSRecord*& record, const char* function,
                                              int line) {
    EDSField* field = nullptr;
    if (m_pCurModEx->GetField(kFieldModExDate, &field) != ERR_Success || field == nullptr) {
        repeatReportFalse(function, line);
        return ERR_Failure;
    }
    date = static_cast<ECDateTime>(field->data);
    record = m_pCurModEx.get();
    return ERR_Success;
}

// Rewinds the list cursor and the store together; from then on each step moves both by one entry.
// Generate runs the same walk, so calling it in the middle of an iteration disturbs that
// iteration.
ETINT32 EDSRepeatingField::GetFirstModException(ECDateTime& date, EDSRecord*& record) {
    if (m_ModExDates.GetFirst() == nullptr)
        return ERR_NoMoreItems;
    if (ETINT32 rc = ensureModRecord(); rc != ERR_Success)
        return rc;
    if (ETINT32 rc = m_ModExStore.Seek(0); rc != ERR_Success) {
        repeatReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return rc;
    }
    if (ETINT32 rc = ReadModException(m_pCurModEx.get()); rc != ERR_Success) {
        repeatReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return rc;
    }
    return modExceptionResult(date, record, __PRETTY_FUNCTION__, __LINE__);
}

// Needs GetFirstModException before it, which creates the record and sets both cursors. The date
// list decides where the walk ends.
ETINT32 EDSRepeatingField::GetNextModException(ECDateTime& date, EDSRecord*& record) {
    if (m_ModExDates.GetNext() == nullptr)
        return ERR_NoMoreItems;
    if (!qdipAssert(m_pCurModEx != nullptr, "m_pCurModEx != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_Failure;
    if (ETINT32 rc = ReadModException(m_pCurModEx.get()); rc != ERR_Success) {
        repeatReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return rc;
    }
    return modExceptionResult(date, record, __PRETTY_FUNCTION__, __LINE__);
}

ETINT32 EDSRepeatingField::StartElement(const TCHAR* name, ECMap<ECString, ECString>&) {
    if (!repeatHasName(name))
        return ERR_Success;
    // The nested record becomes the document handler with this field as its parent. Its tags go
    // there until its own end tag returns the parser, and the end of RModEx then arrives here.
    if (std::strcmp(name, kModified) == 0) {
        if (ETINT32 rc = ensureModRecord(); rc != ERR_Success)
            return rc;
        (void)qdipAssert(m_pParser != nullptr, "m_pParser != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        if (m_pParser != nullptr) {
            (void)m_pCurModEx->SetParser(m_pParser, this);
            (void)m_pParser->SetDocumentHandler(m_pCurModEx.get());
        }
        return ERR_Success;
    }
    // Clear keeps the start, so a document without RStart leaves the earlier one in force.
    if (ECString(name).CompareNoCase(kRepeat) == 0) {
        Clear();
        return ERR_Success;
    }
    m_csCurrentElement = name;
    return ERR_Success;
}

// An element's text has to come in one call, since each call replaces the whole value. RStart must
// stand before RRule, the order Generate writes, because SetRRule converts with the start held at
// that moment.
ETINT32 EDSRepeatingField::Characters(ECString& text) {
    if (m_csCurrentElement == kRule)
        return SetRRule(text.GetString(), kCurrentTimeZone);
    if (m_csCurrentElement == kStart) {
        ECDateTime start;
        (void)start.SetISO(text);  // a rejected text gives an unset start
        (void)SetStart(start);
    } else if (m_csCurrentElement == kDates) {
        TakeText(text, m_csRDates);
    } else if (m_csCurrentElement == kDeleted) {
        TakeText(text, m_csExDates);
    }
    return ERR_Success;
}

ETINT32 EDSRepeatingField::EndElement(const TCHAR* name) {
    if (!repeatHasName(name))
        return ERR_Success;
    if (ECString(name).CompareNoCase(kRepeat) == 0) {
        ReturnToParent();
    } else if (std::strcmp(name, kModified) == 0 && m_pCurModEx) {
        (void)SaveModException(m_pCurModEx.get());
        // A record without a date still adds an unset one, so that list and store keep one entry
        // each per occurrence.
        EDSField* field = nullptr;
        ETINT32 rc = m_pCurModEx->GetField(kFieldModExDate, &field);
        (void)qdipAssert(rc == ERR_Success, "nRet == ERR_Success", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        (void)m_ModExDates.AddLast(field != nullptr ? static_cast<ECDateTime>(field->data) : ECDateTime());
    }
    // The text after a child's end tag belongs to no element of ours.
    (void)m_csCurrentElement.Empty();
    return ERR_Success;
}

ETINT32 EDSRepeatingField::Generate(ECXMLGenerator* generator) {
    if (generator == nullptr)
        return ERR_NotFound;
    ECDateTime start;
    (void)m_Rule.GetStart(start);
    // The local time of day of the series, put on the modified occurrences below: with a start at
    // 09:30 local, an occurrence dated at midnight is written as 09:30 of that day. Without a time
    // in the start, dates stay as read.
    ETINT32 hours = 0, minutes = 0, seconds = 0;
    bool hasTime = start.HasTime();
    if (hasTime) {
        ETINT32 rc = start.ConvertToLocal().GetTime(&hours, &minutes, &seconds);
        (void)qdipAssert(rc == ERR_Success, "ERR_Success == nRet", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
    (void)generator->StartTag(kRepeat);
    ECString startText;
    (void)start.GetISO(startText, true);
    textElement(generator, kStart, startText);
    ECString ruleText;  // stays empty when the rule cannot be written
    (void)GetRRule(ruleText);
    textElement(generator, kRule, ruleText);
    textElement(generator, kDates, m_csRDates);
    textElement(generator, kDeleted, m_csExDates);
    if (m_bWriteModExceptions) {
        ECDateTime date;
        EDSRecord* record = nullptr;
        for (ETINT32 rc = GetFirstModException(date, record); rc == ERR_Success;
             rc = GetNextModException(date, record)) {
            // Changes only the shared record, which the next read overwrites; the store keeps the
            // date as it was saved.
            if (hasTime)
                (void)date.SetTime(hours, minutes, seconds);
            (void)m_pCurModEx->SetFieldValue(kFieldModExDate, ECField(date));
            // Nested records take the version of the outer record, so the whole document has one
            // layout.
            m_pCurModEx->SetXMLRecordVersion(m_csXMLRecordVersion.GetString());
            (void)generator->StartTag(kModified);
            (void)m_pCurModEx->Generate(generator);
            (void)generator->EndTag(nullptr);
        }
    }
    (void)generator->EndTag(nullptr);
    return ERR_Success;
}
