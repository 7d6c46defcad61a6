#include "messaging/pim/xml/XMLGenerator.h"

#include "messaging/common/Assert.h"
#include "messaging/pim/xml/WBXMLWriter.h"

// A stream of the generator's own that EndDocument never closed goes with the generator (its file closed by
// its own destructor) rather than being leaked.
ECXMLGenerator::~ECXMLGenerator() = default;

ETINT32 ECXMLGenerator::StartDocument(ECStream* stream, const WbxmlTagTable* table, int, ETUINT32 outputType) {
    ownStream_.reset();
    stream_ = stream;
    return begin(table, outputType);
}

ETINT32 ECXMLGenerator::StartDocument(const TCHAR* fileName, const WbxmlTagTable* table, int,
                                      ETUINT32 outputType) {
    if (openNames_)
        return kGeneratorOutOfOrder;  // a text document is in progress
    std::unique_ptr<ECStream> stream;
    if (fileName == nullptr) {
        stream = std::make_unique<ECMemoryFile>();
    } else {
        auto file = std::make_unique<ECFile>();
        if (ETINT32 rc = file->Open(fileName, "wb"); rc != ERR_Success)
            return rc;
        stream = std::move(file);
    }
    ownStream_ = std::move(stream);
    stream_ = ownStream_.get();
    return begin(table, outputType);
}

ETINT32 ECXMLGenerator::begin(const WbxmlTagTable* table, ETUINT32 outputType) {
    writer_.reset();
    outputType_ = outputType;
    m_bMustFinishStartTag = false;
    if (table == nullptr || (outputType & kOutputWbxml) == 0) {
        writer_ = std::make_unique<CXMLWriter>();
        keepNames_ = true;
        openNames_ = std::make_unique<std::vector<ECString>>();
    } else {
        writer_ = std::make_unique<CWBXMLWriter>(table);
        keepNames_ = false;
        openNames_.reset();
    }
    writer_->SetOption(writerOption_);
    (void)writer_->StartDocument(stream_, outputType);
    return ERR_Success;
}

void ECXMLGenerator::FinishStartTag() {
    (void)qdipAssert(m_bMustFinishStartTag, "m_bMustFinishStartTag", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    if (writer_)
        (void)writer_->StartTag(pendingName_.GetString(), pendingAttributes_);
    (void)pendingName_.Empty();
    m_bMustFinishStartTag = false;
}

ETINT32 ECXMLGenerator::StartTag(const TCHAR* name) {
    if (m_bMustFinishStartTag)
        FinishStartTag();
    m_bMustFinishStartTag = true;
    pendingName_ = name;
    (void)pendingAttributes_.RemoveAll();
    if (keepNames_ && openNames_)
        openNames_->push_back(pendingName_);
    return ERR_Success;
}

ETINT32 ECXMLGenerator::StartTag(const TCHAR* name, ECMap<ECString, ECString>& attributes) {
    if (m_bMustFinishStartTag)
        FinishStartTag();
    if (keepNames_ && openNames_)
        openNames_->push_back(ECString(name));
    if (writer_)
        (void)writer_->StartTag(name, attributes);
    return ERR_Success;
}

ETINT32 ECXMLGenerator::AddAttribute(const TCHAR* name, const TCHAR* value) {
    if (name == nullptr || value == nullptr || !m_bMustFinishStartTag)
        return kGeneratorOutOfOrder;
    (void)pendingAttributes_.Put(ECString(name), ECString(value));
    return ERR_Success;
}

ETINT32 ECXMLGenerator::EndTag(const TCHAR* name) {
    if (m_bMustFinishStartTag)
        FinishStartTag();
    if (!writer_)
        return kGeneratorOutOfOrder;
    if (keepNames_) {
        if (!openNames_ || openNames_->empty())
            return kGeneratorOutOfOrder;
        (void)writer_->EndTag(openNames_->back().GetString());  // the caller's name is not needed
        openNames_->pop_back();
        return ERR_Success;
    }
    return writer_->EndTag(name);
}

ETINT32 ECXMLGenerator::Characters(const TCHAR* text) {
    if (m_bMustFinishStartTag)
        FinishStartTag();
    if (writer_)
        (void)writer_->Characters(text);
    return ERR_Success;
}

ETINT32 ECXMLGenerator::Characters(ECStream* data) {
    if (m_bMustFinishStartTag)
        FinishStartTag();
    if (writer_)
        (void)writer_->Characters(data);
    return ERR_Success;
}

ETINT32 ECXMLGenerator::GetLength() {
    return stream_ != nullptr ? stream_->GetLength() : -1;
}

ETINT32 ECXMLGenerator::EndDocument() {
    if (!writer_)
        return ERR_Success;  // no document started
    ETINT32 rc = keepNames_ && openNames_ && !openNames_->empty() ? kGeneratorOutOfOrder : ERR_Success;
    (void)writer_->EndDocument();
    openNames_.reset();
    if (ownStream_) {
        (void)ownStream_->Close();
        ownStream_.reset();
    }
    stream_ = nullptr;
    writer_.reset();
    m_bMustFinishStartTag = false;
    return rc;
}
