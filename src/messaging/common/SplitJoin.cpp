#include "messaging/common/SplitJoin.h"

#include <cstring>
#include <string_view>

#include "messaging/common/TextUtil.h"

namespace {

// Appends a copy of the piece; -500 when it cannot be had.
ETINT32 addPiece(ECList<ECString>& list, std::string_view piece) {
    ECString copy(piece);
    if (!copy.HasBuffer())
        return ERR_OutOfMemory;  // even an empty piece gets a buffer
    return list.AddLast(copy);
}

}  // namespace

ETINT32 SplitString(const ECString& text, const TCHAR* separator, ECList<ECString>& list) {
    std::string_view all(text.GetString());
    if (all.empty())
        return ERR_Success;
    size_t start = 0;
    if (separator == nullptr || *separator == '\0') {
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || asciiIsSpace(static_cast<unsigned char>(all[i]))) {
                if (ETINT32 rc = addPiece(list, all.substr(start, i - start)); rc != ERR_Success)
                    return rc;
                start = i + 1;
            }
        }
        return ERR_Success;
    }
    std::string_view sep(separator);
    for (;;) {
        size_t at = all.find(sep, start);
        if (at == std::string_view::npos)
            return addPiece(list, all.substr(start));
        if (ETINT32 rc = addPiece(list, all.substr(start, at - start)); rc != ERR_Success)
            return rc;
        start = at + sep.size();
    }
}

ETINT32 JoinStrings(ECList<ECString>& list, const TCHAR* separator, ECString& out) {
    size_t separatorLength = separator ? std::strlen(separator) : 0, total = 0;
    bool first = true;
    for (const ECString& piece : list) {
        total += (first ? 0 : separatorLength) + static_cast<size_t>(piece.GetLength());
        first = false;
    }
    // Built aside: out may be one of the pieces.
    ECString joined;
    char* at = joined.GetBuffer(static_cast<ETINT32>(total));
    if (at == nullptr) {
        (void)out.Empty();
        return ERR_OutOfMemory;
    }
    first = true;
    for (const ECString& piece : list) {
        if (!first && separatorLength > 0) {
            std::memcpy(at, separator, separatorLength);
            at += separatorLength;
        }
        first = false;
        std::memcpy(at, piece.GetString(), static_cast<size_t>(piece.GetLength()));
        at += piece.GetLength();
    }
    out = std::move(joined);
    return ERR_Success;
}
