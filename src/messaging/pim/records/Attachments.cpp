#include "messaging/pim/records/Attachments.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "messaging/common/Assert.h"
#include "messaging/common/Base64.h"
#include "messaging/common/Paths.h"
#include "messaging/pim/records/TextHandOver.h"
#include "platform/files/ApplicationHome.h"

namespace {

constexpr const char* kListElement = "Attachments";
constexpr const char* kAttachElement = "Attach";
constexpr const char* kTempPrefix = "XATT";

bool attachHasName(const TCHAR* name) {
    return qdipAssert(name != nullptr && std::strlen(name) > 0, "ps != NULL && _tcslen( ps ) > 0",
                      __PRETTY_FUNCTION__, __FILE__, __LINE__);
}

void attachReportFalse(const char* function, int line) {
    (void)qdipAssert(false, "EVFALSE", function, __FILE__, line);
}

// A decimal size. The writer's "%d" shows sizes from 2 GiB on as negative numbers: those are taken back as the
// same 32 bits. Beyond the 32-bit range the value saturates; unreadable text gives 0.
ETUINT32 sizeFrom(const ECString& text) {
    errno = 0;
    long long value = std::strtoll(text.GetString(), nullptr, 10);
    if (value < INT32_MIN)
        return 0;
    if (value > static_cast<long long>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<ETUINT32>(static_cast<unsigned long long>(value));
}

// Whether a path lies inside the application's home once "..", "." and links are resolved. A document may only
// name files of this application: a path of its choosing elsewhere would be read and sent on with the record.
bool insideHome(const char* path) {
    std::error_code error;
    std::filesystem::path home = std::filesystem::weakly_canonical(platform::ApplicationHome::root(), error);
    if (error)
        return false;
    std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    auto [h, f] = std::mismatch(home.begin(), home.end(), file.begin(), file.end());
    return h == home.end() && f != file.end();
}

}  // namespace

ECAttachment::~ECAttachment() {
    if (bDeleteFile && !csFileName.IsEmpty()) {
        (void)fData.Close();
        (void)EDeleteFile(csFileName.GetString());
    }
}

void ECAttachments::RemoveAll() {
    items_.clear();
    m_pCurAttachment.reset();
    (void)m_csData.Empty();
}

ETINT32 CopyStream(ECStream& source, ECStream& target, ETBOOLEAN write) {
    char buffer[kAttachmentCopyChunk];
    for (;;) {
        ETINT32 got = source.Read(buffer, kAttachmentCopyChunk);
        if (got > 0 && write) {
            ETINT32 written = target.Write(buffer, got);
            (void)qdipAssert(written == got, "nBytesWritten == nBytesRead", __PRETTY_FUNCTION__, __FILE__,
                             __LINE__);
        }
        if (got != kAttachmentCopyChunk)
            return ERR_Success;  // the end of the data, or a read error
    }
}

ETINT32 ECAttachments::Generate(ECXMLGenerator* generator) {
    if (generator == nullptr)
        return ERR_NotFound;
    ETINT32 result = generator->StartTag(kListElement);
    for (const auto& attachment : items_) {
        if (result != ERR_Success)
            break;
        if (!attachment) {
            attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
            result = ERR_Failure;
            break;
        }
        ECMap<ECString, ECString> attributes;
        (void)attributes.Put("Name", attachment->csName);
        (void)attributes.Put("FileName", attachment->csFileName);
        if (m_bInline)
            (void)attributes.Put("Base64", "Y");
        ECString size;
        (void)size.Format("%d", static_cast<int>(attachment->lSize));
        (void)attributes.Put("Size", size);
        result = generator->StartTag(kAttachElement, attributes);
        if (result != ERR_Success)
            break;

        (void)attachment->fData.Close();
        if (ETINT32 rc = attachment->fData.Open(attachment->csFileName.GetString(), "rb"); rc != ERR_Success) {
            attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
            result = rc;
        }
        if (attachment->fData.IsOpen()) {
            if (!m_bInline) {
                result = generator->Characters(&attachment->fData);
            } else {
                ETINT32 length = attachment->fData.GetLength();
                if (length >= 0 && length < kMaxInlineAttachmentSize) {
                    ECArray<unsigned char> bytes;
                    (void)attachment->fData.Read(length, bytes);
                    ECArray<unsigned char> text;
                    result = Base64Encode(bytes, text);
                    if (result == ERR_Success) {
                        (void)text.Add('\0');
                        result = generator->Characters(reinterpret_cast<const char*>(text.GetRawBufferPtr()));
                    }
                }
            }
        }
        if (ETINT32 rc = generator->EndTag(nullptr); result == ERR_Success)
            result = rc;
    }
    if (ETINT32 rc = generator->EndTag(nullptr); result == ERR_Success)
        result = rc;
    return result;
}

ETINT32 ECAttachments::StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) {
    if (!attachHasName(name))
        return ERR_UnknownElement;
    ECString element(name);
    if (element.CompareNoCase(kListElement) == 0) {
        RemoveAll();
        return ERR_Success;
    }
    if (element.CompareNoCase(kAttachElement) == 0) {
        if (m_pCurAttachment) {
            attachReportFalse(__PRETTY_FUNCTION__, __LINE__);  // the previous element never ended
            m_pCurAttachment.reset();
        }
        m_pCurAttachment = std::make_unique<ECAttachment>();
        (void)m_csData.Empty();
        if (const ECString* v = attributes.Get("Name"))
            m_pCurAttachment->csName = *v;
        if (const ECString* v = attributes.Get("FileName"))
            m_pCurAttachment->csFileName = *v;
        if (const ECString* v = attributes.Get("Size"))
            m_pCurAttachment->lSize = sizeFrom(*v);
        if (const ECString* v = attributes.Get("Base64"))
            m_pCurAttachment->bBase64 = *v == "Y";
        return ERR_Success;
    }
    attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
    return ERR_UnknownElement;
}

ETINT32 ECAttachments::Characters(ECString& text) {
    TakeText(text, m_csData);
    return ERR_Success;
}

ETINT32 ECAttachments::openTempFile() {
    ECAttachment& current = *m_pCurAttachment;
    ECString path;
    if (!MakeTempFileName(m_csTempDir.GetString(), kTempPrefix, path)) {
        attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return ERR_Failure;
    }
    // The file is ours from here on, whatever the document named before.
    current.csFileName = path;
    current.bDeleteFile = true;
    (void)qdipAssert(!current.csFileName.IsEmpty(), "!m_pCurAttachment->csFileName.IsEmpty()", __PRETTY_FUNCTION__,
                     __FILE__, __LINE__);
    if (ETINT32 rc = current.fData.Open(current.csFileName.GetString(), "wb"); rc != ERR_Success) {
        attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
        return rc;
    }
    return ERR_Success;
}

namespace {

ETINT32 reopenForReading(ECAttachment& attachment, const char* function, int line) {
    (void)attachment.fData.Close();
    if (ETINT32 rc = attachment.fData.Open(attachment.csFileName.GetString(), "rb"); rc != ERR_Success) {
        attachReportFalse(function, line);
        return rc;
    }
    return ERR_Success;
}

}  // namespace

ETINT32 ECAttachments::Characters(std::unique_ptr<ECStream> data) {
    (void)qdipAssert(data != nullptr, "pStream != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    if (!qdipAssert(m_pCurAttachment != nullptr, "m_pCurAttachment != NULL", __PRETTY_FUNCTION__, __FILE__,
                    __LINE__) ||
        data == nullptr)
        return ERR_Success;  // nothing to put the data in: released unread
    if (ETINT32 rc = openTempFile(); rc != ERR_Success)
        return rc;
    ECAttachment& current = *m_pCurAttachment;
    current.bDataDropped = !EIsLocalPath(current.csFileName.GetString());
    ETINT32 rc = CopyStream(*data, current.fData, !current.bDataDropped);
    data.reset();
    if (rc == ERR_Success)
        rc = reopenForReading(current, __PRETTY_FUNCTION__, __LINE__);
    return rc;
}

ETINT32 ECAttachments::EndElement(const TCHAR* name) {
    if (!attachHasName(name))
        return ERR_UnknownElement;
    ECString element(name);
    if (element.CompareNoCase(kAttachElement) == 0) {
        if (!m_pCurAttachment)
            return ERR_Success;
        ECAttachment& current = *m_pCurAttachment;
        if (!m_csData.IsEmpty()) {
            ECArray<unsigned char> decoded;
            if (current.bBase64) {
                ECArray<unsigned char> text;
                (void)text.SetAt(0, reinterpret_cast<const unsigned char*>(m_csData.GetString()),
                                 m_csData.GetLength());
                // Text that is not Base64 would leave an empty file that looks like good data.
                if (ETINT32 rc = Base64Decode(text, decoded); rc != ERR_Success) {
                    attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
                    return rc;
                }
            }
            if (ETINT32 rc = openTempFile(); rc != ERR_Success)
                return rc;
            if (current.bBase64) {
                if (decoded.GetLength() > 0)
                    (void)current.fData.Write(decoded.GetRawBufferPtr(), decoded.GetLength());
            } else {
                (void)current.fData.Write(m_csData.GetString(), m_csData.GetLength());
            }
            (void)m_csData.Empty();
        }
        if (!current.bDeleteFile && !insideHome(current.csFileName.GetString())) {
            attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
            return ERR_NotFound;  // as for a file that cannot be opened
        }
        if (ETINT32 rc = reopenForReading(current, __PRETTY_FUNCTION__, __LINE__); rc != ERR_Success)
            return rc;
        if (current.bKeep)
            items_.push_back(std::move(m_pCurAttachment));
        m_pCurAttachment.reset();
        return ERR_Success;
    }
    if (element.CompareNoCase(kListElement) == 0) {
        ReturnToParent();
        return ERR_Success;
    }
    attachReportFalse(__PRETTY_FUNCTION__, __LINE__);
    return ERR_UnknownElement;
}
