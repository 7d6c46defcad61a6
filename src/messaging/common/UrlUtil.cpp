/*
 * Splits text, takes URLs apart, puts them together and escapes bytes, with the real work done on
 * std::string values. The overloads over PListPtr, PMapPtr and PSTRING call the std::string ones
 * and copy the results into malloc'ed memory, so the parsing rules stand in one place. Where such
 * a copy fails, the overload frees what it had already added.
 */
#include "messaging/common/UrlUtil.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"

namespace {

// The delimiter must not be empty: find would return start itself, start would never advance and
// the loop would not end. With "a/" at "/", at is 1 and "a" is added; start becomes 2, which
// equals the size, so the last substr gives the empty final piece. An empty text likewise gives
// one empty piece.
void splitAt(std::string_view text, std::string_view delimiter, std::vector<std::string>& out) {
    size_t start = 0;
    for (;;) {
        size_t at = text.find(delimiter, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

}  // namespace

I32 PSplitString(const TCHAR* input, const TCHAR* delimiter, std::vector<std::string>* parts) {
    // The braced list evaluates all three asserts, so each null argument is reported; the || below
    // stops early and keeps strlen away from a null delimiter.
    const bool ok =
        allHold({QDAssertFunc(input != nullptr), QDAssertFunc(delimiter != nullptr), QDAssertFunc(parts != nullptr)});
    if (!ok || !QDAssertFunc(std::strlen(delimiter) > 0))
        return kPUtilBadArgument;
    // input is read after this, so it must not point into a string held by parts.
    parts->clear();
    splitAt(input, delimiter, *parts);
    return kPUtilSuccess;
}

I32 PParseHTTPUrl(const TCHAR* url, std::string* scheme, std::vector<std::string>* path, PStrPStrMap* args) {
    const bool ok = allHold({QDAssertFunc(url != nullptr), QDAssertFunc(scheme != nullptr),
                             QDAssertFunc(path != nullptr), QDAssertFunc(args != nullptr)});
    if (!ok)
        return kPUtilBadArgument;
    scheme->clear();
    path->clear();
    args->clear();
    std::string_view text(url);
    size_t p = text.find("://");
    if (p == std::string_view::npos)
        return kPUtilNotFound;
    *scheme = std::string(text.substr(0, p));
    size_t q = text.find('?', p + 1);
    std::string_view pathText =
        q == std::string_view::npos ? text.substr(p + 3) : text.substr(p + 3, q > p + 3 ? q - (p + 3) : 0);
    // splitAt would turn an empty text into one empty element; the test leaves path empty instead.
    if (!pathText.empty())
        splitAt(pathText, "/", *path);
    if (q != std::string_view::npos) {
        std::string_view query = text.substr(q + 1);
        size_t start = 0;
        // After a trailing '&' start equals query.size(), which gives one last empty pair that is
        // dropped for want of an '='. For "x=1&y=a=b" the first pair ends at 3 and the second runs
        // to the end, giving x the value "1" and y the value "a=b".
        while (!query.empty() && start <= query.size()) {
            size_t end = query.find('&', start);
            std::string_view pair = query.substr(start, end == std::string_view::npos ? end : end - start);
            size_t equals = pair.find('=');
            if (QDAssertFunc(equals != std::string_view::npos))
                (*args)[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    return kPUtilSuccess;
}

I32 PMakeURLWithPStrPStrMap(const TCHAR* scheme, const std::vector<std::string>& path, const PStrPStrMap& args,
                            std::string* out) {
    if (!QDAssertFunc(scheme != nullptr) || !QDAssertFunc(out != nullptr))
        return kPUtilBadArgument;
    // Built in a local string and moved to *out last, so path and args are still read intact if
    // out points at one of their strings.
    std::string url = std::string(scheme) + "://";
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0)
            url += '/';
        url += path[i];
    }
    if (!args.empty()) {
        url += '?';
        bool first = true;
        for (const auto& [key, value] : args) {
            if (!first)
                url += '&';
            first = false;
            url.append(key).append("=").append(value);
        }
    }
    *out = std::move(url);
    return kPUtilSuccess;
}

std::string UrlEscape(const TCHAR* text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (text == nullptr)
        return out;
    // Bytes are read unsigned so that c >> 4 stays within 0 to 15 above 0x7F as well: 0xE9 becomes
    // "%E9", a space "%20". The loop stops before the zero byte, which strchr would otherwise
    // match as the terminator of its list.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr("*+-./=_", c) != nullptr;
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// Relies on zero-filled memory for the terminator, since memcpy copies the text alone. Null means
// that no memory was to be had.
TCHAR* mallocCopy(std::string_view text) {
    auto* out = static_cast<TCHAR*>(TryCalloc(text.size() + 1, 1));
    if (out != nullptr && !text.empty())
        std::memcpy(out, text.data(), text.size());
    return out;
}

// Appends malloc'ed copies of the texts; -2 (the list's objects freed) when one cannot be had.
STINT32 appendCopies(const std::vector<std::string>& texts, PListPtr list) {
    for (const std::string& text : texts) {
        TCHAR* copy = mallocCopy(text);
        // A copy that did not get into the list still belongs to this function, so it is freed
        // apart from the list's objects; free accepts the null of a failed mallocCopy.
        if (copy == nullptr || PListInsert(list, copy, PL_LAST) != 0) {
            std::free(copy);
            FreeDataInList(list);
            return kPUtilNoMemory;
        }
    }
    return kPUtilSuccess;
}

}  // namespace

STINT32 PSplitString(const TCHAR* input, const TCHAR* delimiter, PListPtr list) {
    if (!QDAssertFunc(list != nullptr))
        return kPUtilBadArgument;
    std::vector<std::string> parts;
    // On a bad argument the list is left as it was, because it is initialised only after the split
    // has succeeded.
    if (STINT32 rc = PSplitString(input, delimiter, &parts); rc != kPUtilSuccess)
        return rc;
    (void)PListInit(list);
    return appendCopies(parts, list);
}

void FreeDataInList(PListPtr list) {
    if (!QDAssertFunc(list != nullptr))
        return;
    // PListRemove unlinks the head and returns its object, so each object in the list must have
    // come from malloc.
    while (list->head != nullptr)
        std::free(PListRemove(list, PL_FIRST));
}

STINT32 PParseHTTPUrl(const TCHAR* url, TCHAR** schema, PListPtr path, PMapPtr args) {
    const bool ok = allHold({QDAssertFunc(url != nullptr), QDAssertFunc(schema != nullptr),
                             QDAssertFunc(path != nullptr), QDAssertFunc(args != nullptr)});
    if (!ok)
        return kPUtilBadArgument;
    *schema = nullptr;
    (void)PListInit(path);
    (void)PMapInit(args, PStrPStrKeyCompare, nullptr, PStrPStrFreePair, nullptr);
    // The three outputs are already empty at this point, so a failed parse can return at once with
    // nothing to free.
    std::string parsedScheme;
    std::vector<std::string> parsedPath;
    PStrPStrMap parsedArgs;
    STINT32 rc = PParseHTTPUrl(url, &parsedScheme, &parsedPath, &parsedArgs);
    if (rc != kPUtilSuccess)
        return rc;
    *schema = mallocCopy(parsedScheme);
    rc = *schema == nullptr ? kPUtilNoMemory : appendCopies(parsedPath, path);
    for (auto it = parsedArgs.begin(); rc == kPUtilSuccess && it != parsedArgs.end(); ++it) {
        PSTRING* key = PStrNew(it->first.c_str());
        PSTRING* value = PStrNew(it->second.c_str());
        // Until PStrPStrMapSetAt succeeds the pair belongs to this function, so a failure frees it
        // here; the cleanup below releases only pairs that are in the map.
        rc = key && value ? PStrPStrMapSetAt(args, key, value) : kPUtilNoMemory;
        if (rc != kPUtilSuccess)
            PStrPStrFreePair(nullptr, key, value);
    }
    if (rc != kPUtilSuccess) {
        std::free(*schema);
        *schema = nullptr;
        // The list is already empty if appendCopies failed; this call matters when a later map
        // step did.
        FreeDataInList(path);
        (void)PStrPStrMapRemoveAll(args);
    }
    return rc;
}

STINT32 PMakeURLWithPStrPStrMap(const TCHAR* schema, PListPtr path, PMapPtr args, PSTRING* result) {
    const bool ok = allHold({QDAssertFunc(schema != nullptr), QDAssertFunc(path != nullptr),
                             QDAssertFunc(args != nullptr), QDAssertFunc(result != nullptr)});
    if (!ok)
        return kPUtilBadArgument;
    std::vector<std::string> elements;
    // The walk uses the list's own position, so it moves the current node; a null object ends it
    // just as the end of the list does.
    for (ObjectPtr text = PListMove(path, PL_FIRST); text != nullptr; text = PListMove(path, PL_NEXT))
        elements.emplace_back(static_cast<const TCHAR*>(text));
    PStrPStrMap pairs;
    PSTRING* key = nullptr;
    PSTRING* value = nullptr;
    for (STINT32 rc = PStrPStrMapGetItem(args, PM_FIRST, &key, &value); rc == 0;
         rc = PStrPStrMapGetItem(args, PM_NEXT, &key, &value)) {
        // A missing buffer counts as empty text. emplace keeps the first of two equal keys, and
        // the std::map sorts the pairs whatever order args yields them in.
        pairs.emplace(PStrGetBuffer(key) ? PStrGetBuffer(key) : "",
                      value && PStrGetBuffer(value) ? PStrGetBuffer(value) : "");
    }
    std::string url;
    STINT32 rc = PMakeURLWithPStrPStrMap(schema, elements, pairs, &url);
    if (rc != kPUtilSuccess)
        return rc;
    TCHAR* text = mallocCopy(url);
    if (text == nullptr)
        return kPUtilNoMemory;
    return PStrAttach(result, text);
}
