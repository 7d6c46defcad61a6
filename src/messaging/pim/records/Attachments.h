// ECAttachments: the attachment list of a PIM record, and its document form ("Attachments" with one "Attach"
// per attachment). Attachment data travel inside the document, as opaque data streamed straight between the
// document and a file, or inline as text (Base64 when the record is written with inline attachments). Data read
// from a document always land in a new temporary file ("XATT" prefix) that the attachment deletes when it is
// destroyed. A file that the document only names must lie inside the application's home; it is opened, never
// deleted.
//
// Results: 0; -6 an element other than "Attachments" and "Attach"; -500 no attachment object; -1 no temporary
// file name, an empty entry when writing, or inline Base64 text that does not decode; -4 for a named file outside
// the application's home; the file open's result for a file that cannot be created or opened again for reading. After a failure the attachment being read stays
// current until the next "Attach" or RemoveAll releases it. No locks: the list belongs to its record.
#pragma once

#include <memory>
#include <vector>

#include "messaging/common/ECString.h"
#include "messaging/common/Stream.h"
#include "messaging/pim/xml/XMLObjBase.h"

inline constexpr ETINT32 ERR_UnknownElement = -6;  // an element a document object does not know
// Files of this size or more are written without content when the data go inline.
inline constexpr ETINT32 kMaxInlineAttachmentSize = 0x80000;
// Pieces in which streamed data are copied.
inline constexpr ETINT32 kAttachmentCopyChunk = 256;

class ECAttachment {
  public:
    ECAttachment() = default;
    ECAttachment(const ECAttachment&) = delete;
    ECAttachment& operator=(const ECAttachment&) = delete;
    // Closes and deletes the file when bDeleteFile is set.
    virtual ~ECAttachment();

    ECString csName;      // "Name"
    ECString csFileName;  // the local file that holds the data ("FileName", or a temporary file)
    ETUINT32 lSize = 0;   // "Size", written back unchanged
    ECFile fData;         // open for reading once the list is read
    bool bDataDropped = false;  // the local-storage check refused the attachment; its data were read through
    // Whether the destructor deletes the file. Set only for a temporary file that this list made: a path that a
    // document names is outside input and is never deleted because of it.
    bool bDeleteFile = false;
    bool bKeep = true;     // added to the list at the end of its element; released otherwise
    bool bBase64 = false;  // the element's inline text is Base64 ("Base64" = "Y")
};

class ECAttachments : public ECXMLObjBase {
  public:
    ECAttachments() = default;
    ECAttachments(const ECAttachments&) = delete;
    ECAttachments& operator=(const ECAttachments&) = delete;
    ~ECAttachments() override { RemoveAll(); }

    // Releases every attachment (each deleting its file as its flags say) and the current one.
    void RemoveAll();

    // The list, in insertion order; it owns the attachments.
    ETINT32 GetLength() const { return static_cast<ETINT32>(items_.size()); }
    ECAttachment* GetAt(ETINT32 i) const {
        return i >= 0 && i < GetLength() ? items_[static_cast<size_t>(i)].get() : nullptr;
    }
    ETINT32 Add(std::unique_ptr<ECAttachment> attachment) {
        items_.push_back(std::move(attachment));
        return ERR_Success;
    }

    void SetInline(bool value) { m_bInline = value; }
    bool IsInline() const { return m_bInline; }
    // Where temporary files go; empty for the platform's temporary directory.
    void SetTempDir(const ECString& dir) { m_csTempDir = dir; }

    using ECXMLObjBase::Generate;
    ETINT32 Generate(ECXMLGenerator* generator) override;
    ETINT32 Characters(ECString& text) override;
    ETINT32 Characters(std::unique_ptr<ECStream> data) override;
    ETINT32 StartElement(const TCHAR* name, ECMap<ECString, ECString>& attributes) override;
    ETINT32 EndElement(const TCHAR* name) override;

  private:
    // A new temporary file for the current attachment's data, open for writing.
    ETINT32 openTempFile();

    std::vector<std::unique_ptr<ECAttachment>> items_;
    std::unique_ptr<ECAttachment> m_pCurAttachment;  // the attachment whose element is being read
    ECString m_csData;     // inline text of the current "Attach"
    ECString m_csTempDir;  // empty: the platform's temporary directory
    bool m_bInline = false;
};

// Copies the source into the target in pieces (only reads it through when `write` is false). 0, or -500.
ETINT32 CopyStream(ECStream& source, ECStream& target, ETBOOLEAN write);
