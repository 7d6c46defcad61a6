// ECXMLGenerator: the one way the XML objects write themselves, as XML text or WBXML, to a caller's stream, a
// file or a memory stream of its own. A start tag may be deferred and completed by AddAttribute calls; with the
// text writer the generator keeps the names of open elements, so EndTag needs no name.
//
//   idle --StartDocument--> writing --EndDocument--> idle   (a generator may write several documents)
//
// Results: 0; -502 for a call out of order (a file document started while one is in progress, an attribute
// without a pending start tag, an end without an open element); -500 when a stream or writer cannot be made;
// the file open's result. Writer failures (unknown WBXML names) are asserted by the writer and not returned.
// One thread.
#pragma once

#include <memory>
#include <vector>

#include "messaging/pim/xml/WBXMLTagTables.h"
#include "messaging/pim/xml/XMLWriter.h"

inline constexpr ETINT32 kGeneratorOutOfOrder = -502;

class ECXMLGenerator {
  public:
    ECXMLGenerator() = default;
    ECXMLGenerator(const ECXMLGenerator&) = delete;
    ECXMLGenerator& operator=(const ECXMLGenerator&) = delete;
    // A caller's stream is left alone; a stream of the generator's own is freed with it.
    virtual ~ECXMLGenerator();

    // Writes to the caller's stream, which must outlive the document. WBXML when `table` is given and
    // kOutputWbxml is set in outputType.
    virtual ETINT32 StartDocument(ECStream* stream, const WbxmlTagTable* table, int unused, ETUINT32 outputType);
    // Writes to a file (mode "wb"), or without a name to a memory stream the generator owns.
    virtual ETINT32 StartDocument(const TCHAR* fileName, const WbxmlTagTable* table, int unused,
                                  ETUINT32 outputType);
    virtual ETINT32 EndDocument();
    virtual ETINT32 StartTag(const TCHAR* name);
    virtual ETINT32 StartTag(const TCHAR* name, ECMap<ECString, ECString>& attributes);
    virtual ETINT32 AddAttribute(const TCHAR* name, const TCHAR* value);
    virtual ETINT32 EndTag(const TCHAR* name);
    virtual ETINT32 Characters(const TCHAR* text);
    virtual ETINT32 Characters(ECStream* data);
    // The output's length so far, -1 without a stream.
    virtual ETINT32 GetLength();
    virtual void SetWriterOption(bool option) { writerOption_ = option; }
    virtual bool GetWriterOption() { return writerOption_; }
    virtual ETUINT32 GetOutputType() { return outputType_; }

    void FinishStartTag();

  private:
    ETINT32 begin(const WbxmlTagTable* table, ETUINT32 outputType);

    bool m_bMustFinishStartTag = false;
    ECStream* stream_ = nullptr;
    std::unique_ptr<ECStream> ownStream_;                 // set when the stream is the generator's
    std::unique_ptr<std::vector<ECString>> openNames_;  // text writer only
    bool keepNames_ = false;
    std::unique_ptr<CXMLWriterBase> writer_;
    ECString pendingName_;
    ECMap<ECString, ECString> pendingAttributes_;
    bool writerOption_ = false;
    ETUINT32 outputType_ = kDefaultOutputType;
};
