#include "messaging/common/ECString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "messaging/common/Assert.h"
#include "messaging/common/TextUtil.h"

void ECString::assign(const char* text, size_t n) {
    auto fresh = std::make_unique<char[]>(n + 1);  // zero-filled: the terminator is there
    if (n > 0)
        std::memcpy(fresh.get(), text, n);
    owned_ = std::move(fresh);  // after the copy: text may lie in the old buffer
    borrowed_ = nullptr;
    length_ = static_cast<ETINT32>(n);
}

ECString& ECString::operator=(const ECString& other) {
    if (this == &other || (buffer() != nullptr && buffer() == other.buffer()))
        return *this;
    if (other.IsEmpty())
        (void)Empty();
    else
        assign(other.GetString(), static_cast<size_t>(other.GetLength()));
    return *this;
}

ECString& ECString::operator=(const char* text) {
    if (text == nullptr)
        (void)Empty();
    else if (text != buffer())
        assign(text, std::strlen(text));
    return *this;
}

ETINT32 ECString::Copy(const char* source, ETINT32 n) {
    if (source == nullptr || n < 0)
        (void)Empty();
    else
        assign(source, static_cast<size_t>(n));
    return ERR_Success;
}

ETINT32 ECString::Attach(std::unique_ptr<char[]> buffer) {
    (void)Empty();
    owned_ = std::move(buffer);
    length_ = owned_ ? kUnknownLength : 0;
    return ERR_Success;
}

ETINT32 ECString::AttachNoOwn(char* buffer) {
    (void)Empty();
    borrowed_ = buffer;
    length_ = borrowed_ ? kUnknownLength : 0;
    return ERR_Success;
}

std::unique_ptr<char[]> ECString::Detach() {
    std::unique_ptr<char[]> out;
    if (borrowed_ != nullptr) {
        // The caller's buffer stays the caller's: hand back a copy of its text.
        size_t n = static_cast<size_t>(GetLength());
        out = std::make_unique<char[]>(n + 1);
        std::memcpy(out.get(), borrowed_, n);
    } else {
        out = std::move(owned_);
    }
    (void)Empty();
    return out;
}

ETINT32 ECString::Empty() {
    owned_.reset();
    borrowed_ = nullptr;
    length_ = 0;
    return ERR_Success;
}

char* ECString::GetBuffer(ETINT32 n) {
    if (!qdipAssert(n >= 0, "nLength>=0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return nullptr;
    auto fresh = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
    size_t keep = std::min(static_cast<size_t>(GetLength()), static_cast<size_t>(n));
    if (keep > 0)
        std::memcpy(fresh.get(), GetString(), keep);
    (void)Empty();
    owned_ = std::move(fresh);
    length_ = kUnknownLength;
    return owned_.get();
}

ECString& ECString::operator+=(const char* text) {
    if (text == nullptr)
        return *this;
    size_t have = static_cast<size_t>(GetLength()), add = std::strlen(text);
    auto fresh = std::make_unique<char[]>(have + add + 1);
    if (have > 0)
        std::memcpy(fresh.get(), GetString(), have);
    if (add > 0)
        std::memcpy(fresh.get() + have, text, add);  // text may be this string's own buffer: copied before release
    owned_ = std::move(fresh);
    borrowed_ = nullptr;
    length_ = static_cast<ETINT32>(have + add);
    return *this;
}

ETINT32 ECString::GetLength() const {
    if (buffer() == nullptr)
        return 0;
    if (length_ == kUnknownLength)
        length_ = static_cast<ETINT32>(std::strlen(buffer()));
    return length_;
}

char ECString::GetAt(ETINT32 i) const {
    if (!qdipAssert(buffer() != nullptr, "0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return '\0';
    if (!qdipAssert(i >= 0 && i <= GetLength(), "0", __PRETTY_FUNCTION__, __FILE__, __LINE__))
        return '\0';
    return buffer()[i];
}

ETINT32 ECString::SetAt(ETINT32 i, char c) {
    if (i < 0 || i >= GetLength())
        return ERR_NotFound;
    buffer()[i] = c;
    if (c == '\0')
        length_ = kUnknownLength;  // the text now ends here
    return ERR_Success;
}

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
        (void)Empty();
        return 0;
    }
    va_list measure;
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        (void)Empty();
        return ERR_Failure;
    }
    auto out = std::make_unique<char[]>(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.get(), static_cast<size_t>(needed) + 1, format, args);
    owned_ = std::move(out);  // after formatting: an argument may be this string's own text
    borrowed_ = nullptr;
    length_ = needed;
    return needed;
}

ETINT32 ECString::Trim() {
    if (buffer() == nullptr)
        return 0;
    std::string_view text = view();
    size_t begin = 0, end = text.size();
    while (begin < end && asciiIsSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && asciiIsSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (begin > 0 || end < text.size())
        assign(text.data() + begin, end - begin);
    return GetLength();
}

ETINT32 ECString::MakeUpper() {
    ETINT32 n = GetLength();
    char* text = buffer();
    for (ETINT32 i = 0; i < n; ++i)
        text[i] = static_cast<char>(asciiToUpper(static_cast<unsigned char>(text[i])));
    return ERR_Success;
}

ETINT32 ECString::Find(const char* what, ETINT32 start) const {
    if (what == nullptr || start < 0 || start > GetLength())
        return -1;
    size_t at = view().find(what, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<ETINT32>(at);
}

ETINT32 ECString::ReverseFind(char c) const {
    size_t at = view().rfind(c);
    return at == std::string::npos ? -1 : static_cast<ETINT32>(at);
}

ECString ECString::Mid(ETINT32 start, ETINT32 count) const {
    ETINT32 length = GetLength();
    if (start < 0)
        start = 0;
    if (start >= length)
        return ECString("");
    size_t n = count < 0 ? std::string::npos : static_cast<size_t>(count);
    return ECString(view().substr(static_cast<size_t>(start), n));
}
