// The receivers of the event-driven parser's events. A non-zero result of any handler operation except
// EndDocument stops the parse, and the parser returns it.
#pragma once

#include <memory>

#include "messaging/common/ECMap.h"
#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"
#include "messaging/common/Stream.h"

class ECBaseDocumentHandler {
  public:
    ECBaseDocumentHandler() = default;
    ECBaseDocumentHandler(const ECBaseDocumentHandler&) = default;
    ECBaseDocumentHandler& operator=(const ECBaseDocumentHandler&) = default;
    virtual ~ECBaseDocumentHandler() = default;

    virtual ETINT32 Characters(const TCHAR*) { return ERR_Success; }
    // The form the parser uses for text; by default it forwards to Characters(const TCHAR*) and returns 0.
    virtual ETINT32 Characters(ECString& text) {
        (void)Characters(text.GetString());
        return ERR_Success;
    }
    // Opaque content or long text as a stream the handler now owns; by default released unread.
    virtual ETINT32 Characters(std::unique_ptr<ECStream> data) {
        data.reset();
        return ERR_Success;
    }
    virtual ETINT32 IgnorableWhitespace(const TCHAR*) { return ERR_Success; }
    virtual ETINT32 StartDocument() { return ERR_Success; }
    virtual ETINT32 EndDocument() { return ERR_Success; }
    virtual ETINT32 StartElement(const TCHAR*, ECMap<ECString, ECString>&) { return ERR_Success; }
    virtual ETINT32 EndElement(const TCHAR*) { return ERR_Success; }

    // Handed from a parent object to the child objects it passes the parser to; not otherwise read.
    ETINT32 m_nContext = 0;
};

class ECBaseErrorHandler {
  public:
    virtual ~ECBaseErrorHandler() = default;
    virtual ETINT32 Error(ETINT32) { return ERR_Failure; }
};

class ECDocumentHandler : public ECBaseDocumentHandler, public ECBaseErrorHandler {};
