#include "messaging/common/SplitJoin.h"

#include <string>
#include <string_view>

#include "messaging/common/TextUtil.h"

ETINT32 SplitString(const ECString& text, const TCHAR* separator, ECList<ECString>& list) {
    std::string_view all(text.GetString());
    if (all.empty())
        return ERR_Success;
    size_t start = 0;
    if (separator == nullptr || *separator == '\0') {
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || asciiIsSpace(static_cast<unsigned char>(all[i]))) {
                list.AddLast(ECString(all.substr(start, i - start)));
                start = i + 1;
            }
        }
        return ERR_Success;
    }
    std::string_view sep(separator);
    for (;;) {
        size_t at = all.find(sep, start);
        if (at == std::string_view::npos) {
            list.AddLast(ECString(all.substr(start)));
            return ERR_Success;
        }
        list.AddLast(ECString(all.substr(start, at - start)));
        start = at + sep.size();
    }
}

ETINT32 JoinStrings(ECList<ECString>& list, const TCHAR* separator, ECString& out) {
    std::string joined;
    bool first = true;
    for (const ECString& piece : list) {
        if (!first && separator != nullptr)
            joined += separator;
        first = false;
        joined += piece.str();
    }
    out = joined.c_str();
    return ERR_Success;
}
