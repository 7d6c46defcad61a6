// ECXMLObjBase: the base of every object that reads itself from an XML or WBXML document (as the parser's
// document handler) and writes itself through the generator. Parse and Generate always use the system's tag
// table, so an object reads and writes WBXML with the record page available.
//
// A parent that meets, inside its own document, an element belonging to a child hands the child its parser
// (SetParser with itself as the parent, then the parser's SetDocumentHandler); the child calls ReturnToParent
// at the end of its outermost element. One parser reads the whole document.
//
// Results: 0; -500 when the parser, generator or memory stream cannot be made; a memory stream's or the
// generator's failure unchanged; the parser's or a handler's result. No locks: one object, one thread.
#pragma once

#include "messaging/pim/xml/DocumentHandler.h"
#include "messaging/pim/xml/SAXXMLParser.h"
#include "messaging/pim/xml/XMLGenerator.h"

class ECXMLObjBase : public ECDocumentHandler {
  public:
    ECXMLObjBase() = default;
    ECXMLObjBase(const ECXMLObjBase&) = default;
    ECXMLObjBase& operator=(const ECXMLObjBase&) = default;
    ~ECXMLObjBase() override = default;

    // Writes the object's elements through an open generator: 0 or a negative code.
    virtual ETINT32 Generate(ECXMLGenerator* generator) = 0;

    // Parses the document from the stream's current position with this object as handler.
    ETINT32 Parse(ECStream* stream);
    // Parses a NUL-terminated document.
    ETINT32 Parse(const TCHAR* text);
    // Writes the object as a whole document: WBXML (true) or UTF-8 XML text; the stream is not closed.
    ETINT32 Generate(ECStream* stream, ETBOOLEAN wbxml);
    // Writes the object as an XML text document into `out`, replacing what it held.
    ETINT32 Generate(ECString& out);

    ETINT32 SetParser(ECSAXXMLParser* parser, ECXMLObjBase* parent);
    void ReturnToParent();

  protected:
    ECSAXXMLParser* m_pParser = nullptr;  // while a parse drives this object; not owned
    ECXMLObjBase* m_pParent = nullptr;    // who handed the parser over; not owned
};
