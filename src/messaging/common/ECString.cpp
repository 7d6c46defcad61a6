#include "messaging/common/ECString.h"

#include <cstdio>
#include <cstring>

#include "messaging/common/TextUtil.h"

ETINT32 ECString::Compare(const char* other) const {
    int result = std::strcmp(GetString(), other ? other : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

ETINT32 ECString::CompareNoCase(const char* other) const {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(GetString());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(other ? other : "");
    for (;; ++a, ++b) {
        int ca = asciiToLower(*a), cb = asciiToLower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

ETINT32 ECString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ETINT32 length = FormatVA(format, args);
    va_end(args);
    return length;
}

ETINT32 ECString::FormatVA(const char* format, va_list args) {
    if (format == nullptr) {
        text_.reset();
        return 0;
    }
    va_list measure;
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        text_.reset();
        return ERR_Failure;
    }
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    text_ = std::move(out);
    return needed;
}

ETINT32 ECString::Trim() {
    if (!text_)
        return 0;
    size_t begin = 0, end = text_->size();
    while (begin < end && asciiIsSpace(static_cast<unsigned char>((*text_)[begin])))
        ++begin;
    while (end > begin && asciiIsSpace(static_cast<unsigned char>((*text_)[end - 1])))
        --end;
    text_ = text_->substr(begin, end - begin);
    return GetLength();
}

ETINT32 ECString::MakeUpper() {
    if (text_)
        for (char& c : *text_)
            c = static_cast<char>(asciiToUpper(static_cast<unsigned char>(c)));
    return ERR_Success;
}

ETINT32 ECString::Find(const char* what, ETINT32 start) const {
    if (what == nullptr || start < 0 || start > GetLength())
        return -1;
    size_t at = str().find(what, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<ETINT32>(at);
}

ETINT32 ECString::ReverseFind(char c) const {
    size_t at = str().rfind(c);
    return at == std::string::npos ? -1 : static_cast<ETINT32>(at);
}

ECString ECString::Mid(ETINT32 start, ETINT32 count) const {
    ETINT32 length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return ECString("");
    size_t n = count < 0 ? std::string::npos : static_cast<size_t>(count);
    return ECString(std::string_view(str()).substr(static_cast<size_t>(start), n));
}
