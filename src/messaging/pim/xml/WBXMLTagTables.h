// The WBXML tag tables: code pages of tag and attribute names, indexed by token (from 5), shared read-only by
// the WBXML writer and tokenizer. A page's tag and attribute lists end with a null entry; tokens 5 to 63 can be
// named (bits 0x40 and 0x80 of a tag token are the content and attribute bits).
#pragma once

#include <cstddef>
#include <cstdint>

#include "messaging/common/ECString.h"
#include "messaging/common/MessagingTypes.h"

inline constexpr ETUINT8 kWbxmlFirstToken = 5;      // the first token that names a tag or attribute
inline constexpr ETUINT8 kWbxmlTokenNumberMask = 0x3F;

struct WbxmlCodePage {
    ETUINT32 publicIdNumber = 0;               // 0: the identifier is the text below
    const char* publicId = nullptr;            // may be null
    const char* const* attributeNames = nullptr;  // names of the tokens 5, 6, ... or null
    const char* const* tagNames = nullptr;     // names of the tokens 5, 6, ...
};

struct WbxmlTagTable {
    const WbxmlCodePage* pages = nullptr;
    size_t pageCount = 0;
};

// The system's six pages: SyncML, MetInf, user settings, records, push, user settings 2.
const WbxmlTagTable* SystemWbxmlTagTable();

// Page numbers of the system table that the record layer and tests name.
inline constexpr ETUINT8 kWbxmlPageSyncML = 0;
inline constexpr ETUINT8 kWbxmlPageMetInf = 1;
inline constexpr ETUINT8 kWbxmlPageUserSettings = 2;
inline constexpr ETUINT8 kWbxmlPageRecord = 3;
inline constexpr ETUINT8 kWbxmlPagePush = 4;
inline constexpr ETUINT8 kWbxmlPageUserSettings2 = 5;

// A key of text not owned: it points at a name that must outlive it (in the tag tables, or an ECString's buffer).
class ECMapStringKey {
  public:
    ECMapStringKey() = default;
    ECMapStringKey(const TCHAR* text) : text_(text) {}
    ECMapStringKey(const ECString& text) : text_(text.GetString()) {}

    bool operator<(const ECMapStringKey& other) const { return compare(other) < 0; }
    bool operator>(const ECMapStringKey& other) const { return compare(other) > 0; }
    bool operator==(const ECMapStringKey& other) const { return text_ == other.text_ || compare(other) == 0; }
    const TCHAR* text() const { return text_; }

  private:
    int compare(const ECMapStringKey& other) const;

    const TCHAR* text_ = nullptr;  // null compares as the empty text
};
