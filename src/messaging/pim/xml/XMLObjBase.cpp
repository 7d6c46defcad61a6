#include "messaging/pim/xml/XMLObjBase.h"

#include <cstring>
#include <memory>

#include "messaging/common/Assert.h"

ETINT32 ECXMLObjBase::Parse(ECStream* stream) {
    ECSAXXMLParser parser;
    (void)parser.SetDocumentHandler(this);
    (void)SetParser(&parser, nullptr);
    ETINT32 rc = parser.Parse(stream, SystemWbxmlTagTable(), 0);
    m_pParser = nullptr;  // meaningful only while the parse runs
    return rc;
}

ETINT32 ECXMLObjBase::Parse(const TCHAR* text) {
    ECMemoryFile stream;
    if (ETINT32 rc = stream.Open(nullptr, "w+b"); rc != ERR_Success) {
        (void)qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return rc;
    }
    ETINT32 length = text != nullptr ? static_cast<ETINT32>(std::strlen(text)) : 0;
    ETINT32 written = stream.Write(text, length);
    if (written < 0) {
        (void)qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return written;
    }
    ETINT32 rc = Parse(&stream);
    if (rc == ERR_Success)
        (void)stream.Close();
    return rc;
}

ETINT32 ECXMLObjBase::Generate(ECStream* stream, ETBOOLEAN wbxml) {
    if (!qdipAssert(stream != nullptr, "pStream != NULL", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return ERR_Failure;
    ECXMLGenerator generator;
    ETUINT32 outputType = kCodePageUtf8 | (wbxml ? kOutputWbxml : 0);
    ETINT32 rc = generator.StartDocument(stream, SystemWbxmlTagTable(), 0, outputType);
    if (!qdipAssert(rc == ERR_Success, "nRet == ERR_Success", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return rc;
    rc = Generate(&generator);
    (void)generator.EndDocument();  // an element left open by a failed object does not change the result
    return rc;
}

ETINT32 ECXMLObjBase::Generate(ECString& out) {
    ECMemoryFile stream;
    if (ETINT32 rc = stream.Open(nullptr, "w+b"); rc != ERR_Success) {
        (void)qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
        return rc;
    }
    if (ETINT32 rc = Generate(&stream, false); rc != ERR_Success)
        return rc;
    ETINT32 length = stream.GetLength();
    if (length < 0)
        return ERR_Failure;
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(length) + 1);  // zero-filled
    ETINT32 got = stream.Read(buffer.get(), length);
    buffer[static_cast<size_t>(got > 0 ? got : 0)] = '\0';
    (void)out.Attach(std::move(buffer));
    (void)stream.Close();
    return ERR_Success;
}

ETINT32 ECXMLObjBase::SetParser(ECSAXXMLParser* parser, ECXMLObjBase* parent) {
    m_pParser = parser;
    m_pParent = parent;
    if (parent != nullptr)
        m_nContext = parent->m_nContext;
    return ERR_Success;
}

void ECXMLObjBase::ReturnToParent() {
    if (m_pParser != nullptr && m_pParent != nullptr)
        (void)m_pParser->SetDocumentHandler(m_pParent);
}
