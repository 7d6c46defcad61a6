#include "messaging/common/ECString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "messaging/common/Allocation.h"
#include "messaging/common/Assert.h"
#include "messaging/common/EStringHelper.h"
#include "messaging/common/SplitJoin.h"

// The assertion entry with the expression text the string's contract names.
#define ESTRING_ASSERT(condition, text) \
    qdipAssert(static_cast<bool>(condition), text, __PRETTY_FUNCTION__, __FILE__, __LINE__)

namespace ecstring_detail {

template <typename T>
bool ECStringStorage<T>::assign(const T* text, size_t n) {
    std::unique_ptr<T[]> fresh = TryAllocateArray<T>(n + 1);  // zero-filled: the terminator is there
    if (fresh == nullptr) {
        (void)Empty();
        return false;
    }
    if (n > 0)
        std::copy(text, text + n, fresh.get());
    adopt(std::move(fresh), static_cast<ETINT32>(n));  // after the copy: text may lie in the old buffer
    return true;
}

template <typename T>
ETINT32 ECStringStorage<T>::Attach(std::unique_ptr<T[]> buffer) {
    (void)Empty();
    adopt(std::move(buffer), kUnknownLength);
    return ERR_Success;
}

template <typename T>
ETINT32 ECStringStorage<T>::AttachNoOwn(T* buffer) {
    (void)Empty();
    borrowed_ = buffer;
    length_ = borrowed_ ? kUnknownLength : 0;
    return ERR_Success;
}

template <typename T>
std::unique_ptr<T[]> ECStringStorage<T>::Detach() {
    std::unique_ptr<T[]> out;
    if (borrowed_ != nullptr) {
        // The caller's buffer stays the caller's: hand back a copy of its text.
        size_t n = static_cast<size_t>(GetLength());
        out = TryAllocateArray<T>(n + 1);
        if (out != nullptr)
            std::copy(borrowed_, borrowed_ + n, out.get());
    } else {
        out = std::move(owned_);
    }
    (void)Empty();
    return out;
}

template <typename T>
ETINT32 ECStringStorage<T>::Empty() {
    owned_.reset();
    borrowed_ = nullptr;
    length_ = 0;
    return ERR_Success;
}

template <typename T>
ETINT32 ECStringStorage<T>::GetLength() const {
    if (buffer() == nullptr)
        return 0;
    if (length_ == kUnknownLength)
        length_ = static_cast<ETINT32>(EStringHelper::EStrlen(buffer()));
    return length_;
}

template <typename T>
ECStringText<T>::ECStringText(const T* text) {
    if (text != nullptr)
        ESTRING_ASSERT(this->assign(text, EStringHelper::EStrlen(text)), "pstr");
}

template <typename T>
ECStringText<T>& ECStringText<T>::operator=(const ECStringText& other) {
    if (this == &other || (this->buffer() != nullptr && this->buffer() == other.buffer()))
        return *this;
    if (other.IsEmpty())
        (void)this->Empty();
    else
        ESTRING_ASSERT(this->assign(other.GetString(), static_cast<size_t>(other.GetLength())), "pnew");
    return *this;
}

template <typename T>
typename ECStringText<T>::String& ECStringText<T>::operator=(const T* text) {
    if (text == nullptr)
        (void)this->Empty();
    else if (text != this->buffer())
        ESTRING_ASSERT(this->assign(text, EStringHelper::EStrlen(text)), "pnew");
    return static_cast<String&>(*this);
}

template class ECStringStorage<char>;
template class ECStringStorage<wchar_t>;
template class ECStringText<char>;
template class ECStringText<wchar_t>;

}  // namespace ecstring_detail

namespace {

bool isSpace(char c) {
    return EStringHelper::EStrisspace(static_cast<unsigned char>(c));
}

// Conversions in a scanf format, not counting "%%" and assignment-suppressed ones ("%*d").
int countConversions(const char* format) {
    int count = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        if (p[1] != '*')
            ++count;
    }
    return count;
}

}  // namespace

ECString::ECTemplateString(std::string_view text) {
    ESTRING_ASSERT(assign(text.data(), text.size()), "pstr");
}

ETINT32 ECString::Copy(const char* source, ETINT32 n) {
    if (source == nullptr || n < 0)
        return Empty();
    return ESTRING_ASSERT(assign(source, static_cast<size_t>(n)), "pstr") ? ERR_Success : ERR_OutOfMemory;
}

char* ECString::GetBuffer(ETINT32 n) {
    if (!ESTRING_ASSERT(n >= 0, "nLength>=0"))
        return nullptr;
    std::unique_ptr<char[]> fresh = TryAllocateArray<char>(static_cast<size_t>(n) + 1);
    if (!ESTRING_ASSERT(fresh != nullptr, "pnew")) {
        (void)Empty();
        return nullptr;
    }
    size_t keep = std::min(static_cast<size_t>(GetLength()), static_cast<size_t>(n));
    if (keep > 0)
        std::memcpy(fresh.get(), GetString(), keep);
    adopt(std::move(fresh), kUnknownLength);
    return buffer();
}

ECString& ECString::operator+=(const ECString& other) {
    if (other.IsEmpty())
        return *this;
    return *this += other.GetString();
}

ECString& ECString::operator+=(const char* text) {
    if (text == nullptr)
        return *this;
    size_t have = static_cast<size_t>(GetLength()), add = std::strlen(text);
    std::unique_ptr<char[]> fresh = TryAllocateArray<char>(have + add + 1);
    if (!ESTRING_ASSERT(fresh != nullptr, "pnew != NULL")) {
        (void)Empty();
        return *this;
    }
    if (have > 0)
        std::memcpy(fresh.get(), GetString(), have);
    if (add > 0)
        std::memcpy(fresh.get() + have, text, add);  // text may be this string's own buffer: copied before release
    adopt(std::move(fresh), static_cast<ETINT32>(have + add));
    return *this;
}

char ECString::GetAt(ETINT32 i) const {
    if (!ESTRING_ASSERT(buffer() != nullptr, "0"))
        return '\0';
    if (!ESTRING_ASSERT(i >= 0 && i <= GetLength(), "0"))
        return '\0';
    return buffer()[i];
}

ETINT32 ECString::SetAt(ETINT32 i, char c) {
    if (i < 0 || i >= GetLength())
        return ERR_NotFound;
    buffer()[i] = c;
    if (c == '\0')
        forgetLength();  // the text now ends here
    return ERR_Success;
}

namespace {

ETINT32 sign(int comparison) {
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

}  // namespace

ETINT32 ECString::Compare(const ECString& other) const {
    if (buffer() == other.buffer())
        return 0;
    if (buffer() != nullptr && other.buffer() != nullptr)
        return sign(EStringHelper::EStrcmp(buffer(), other.buffer()));
    if (GetLength() == other.GetLength())
        return 0;  // one has no buffer, the other holds the empty text
    return buffer() == nullptr ? -1 : 1;
}

ETINT32 ECString::Compare(const char* other) const {
    if (buffer() != nullptr && other != nullptr)
        return sign(EStringHelper::EStrcmp(buffer(), other));
    if (buffer() == nullptr && other == nullptr)
        return 0;
    return buffer() == nullptr ? -1 : 1;
}

ETINT32 ECString::CompareNoCase(const char* other) const {
    if (buffer() != nullptr && other != nullptr)
        return sign(EStringHelper::EStricmp(buffer(), other));
    if (buffer() == nullptr && other == nullptr)
        return 0;
    return buffer() == nullptr ? -1 : 1;
}

bool ECString::operator==(const char* other) const {
    // As a comparison with a string that borrows the text: a null text is a string without buffer.
    ECString borrowed;
    (void)borrowed.AttachNoOwn(const_cast<char*>(other));
    return Compare(borrowed) == 0;
}

ETINT32 ECString::keepRange(size_t begin, size_t n) {
    return ESTRING_ASSERT(assign(GetString() + begin, n), "pnew") ? ERR_Success : ERR_OutOfMemory;
}

ETINT32 ECString::Mid(ETINT32 first, ETINT32 count, ECString& out) const {
    if (!ESTRING_ASSERT(count >= 0, "nCount>=0"))
        count = 0;
    ETINT32 length = GetLength();
    if (first < 0 || first >= length || count == 0)
        return out.Empty();
    count = std::min(count, length - first);
    if (&out == this)
        return out.keepRange(static_cast<size_t>(first), static_cast<size_t>(count));
    return ESTRING_ASSERT(out.assign(GetString() + first, static_cast<size_t>(count)), "pnew") ? ERR_Success
                                                                                               : ERR_OutOfMemory;
}

ECString ECString::Mid(ETINT32 first, ETINT32 count) const {
    ECString out;
    (void)Mid(first, count, out);
    return out;
}

ETINT32 ECString::Left(ETINT32 n, ECString& out) const {
    if (!ESTRING_ASSERT(n >= 0, "nCount >= 0"))
        n = 0;
    if (n < 1)
        return out.Empty();
    ETINT32 length = GetLength();
    if (&out == this) {
        if (n < length) {
            // Cut in place: the owned (or borrowed) buffer ends at n.
            out.buffer()[n] = '\0';
            out.forgetLength();
        }
        return ERR_Success;
    }
    return Mid(0, std::min(n, length), out);
}

ECString ECString::Left(ETINT32 n) const {
    ECString out;
    (void)Left(n, out);
    return out;
}

ETINT32 ECString::Right(ETINT32 n, ECString& out) const {
    if (!ESTRING_ASSERT(n >= 0, "nCount >= 0"))
        n = 0;
    ETINT32 length = GetLength();
    if (n >= length) {
        out = *this;
        return out.IsEmpty() || out.HasBuffer() ? ERR_Success : ERR_OutOfMemory;
    }
    return Mid(length - n, n, out);
}

ECString ECString::Right(ETINT32 n) const {
    ECString out;
    (void)Right(n, out);
    return out;
}

ETINT32 ECString::Find(const char* what, ETINT32 start) const {
    if (what == nullptr || start < 0 || start >= GetLength())
        return ERR_NotFound;
    size_t at = view().find(what, static_cast<size_t>(start));
    return at == std::string_view::npos ? ERR_NotFound : static_cast<ETINT32>(at);
}

ETINT32 ECString::FindWS(ETINT32 start) const {
    ETINT32 length = GetLength();
    if (start < 0 || start >= length)
        return ERR_NoCurrent;
    for (ETINT32 i = start; i < length; ++i) {
        if (isSpace(buffer()[i]))
            return i;
    }
    return ERR_NoCurrent;
}

ETINT32 ECString::ReverseFind(char c) const {
    size_t at = view().rfind(c);
    return at == std::string_view::npos ? -1 : static_cast<ETINT32>(at);
}

ETINT32 ECString::MakeUpper() {
    if (buffer() != nullptr)
        (void)EStringHelper::EStrupr(buffer());
    return ERR_Success;
}

ETINT32 ECString::MakeLower() {
    if (buffer() != nullptr)
        (void)EStringHelper::EStrlwr(buffer());
    return ERR_Success;
}

ETINT32 ECString::RTrim() {
    ETINT32 end = GetLength();
    while (end > 0 && isSpace(buffer()[end - 1]))
        --end;
    if (end < GetLength()) {
        buffer()[end] = '\0';
        forgetLength();
    }
    return ERR_Success;
}

ETINT32 ECString::LTrim() {
    ETINT32 length = GetLength(), begin = 0;
    while (begin < length && isSpace(buffer()[begin]))
        ++begin;
    return LTrimChars(begin);
}

ETINT32 ECString::Trim() {
    ETINT32 rc = RTrim();
    return rc == ERR_Success ? LTrim() : rc;
}

ETINT32 ECString::LTrimChars(const char* set) {
    if (set == nullptr)
        return ERR_Success;
    ETINT32 length = GetLength(), begin = 0;
    while (begin < length && std::strchr(set, buffer()[begin]) != nullptr)
        ++begin;
    return LTrimChars(begin);
}

ETINT32 ECString::LTrimChars(ETINT32 n) {
    if (n < 1)
        return ERR_Success;
    ETINT32 length = GetLength();
    if (n >= length)
        return Empty();
    return keepRange(static_cast<size_t>(n), static_cast<size_t>(length - n));
}

ETINT32 ECString::RTrimChars(ETINT32 n) {
    if (n < 1)
        return ERR_Success;
    ETINT32 length = GetLength();
    if (n >= length)
        return Empty();
    buffer()[length - n] = '\0';
    forgetLength();
    return ERR_Success;
}

ETINT32 ECString::Replace(const char* from, const char* to) {
    if (from == nullptr || *from == '\0' || Find(from) < 0)
        return ERR_Success;
    ECList<ECString> pieces;
    if (ETINT32 rc = SplitString(*this, from, pieces); rc != ERR_Success)
        return rc;  // the text is left as it was
    return JoinStrings(pieces, to, *this);
}

ETINT32 ECString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ETINT32 rc = FormatVA(format, args);
    va_end(args);
    return rc;
}

ETINT32 ECString::FormatVA(const char* format, va_list args) {
    if (format == nullptr)
        return Empty();
    va_list measure;
    va_copy(measure, args);
    int needed = EStringHelper::EStrvsprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0)
        return ERR_Failure;
    std::unique_ptr<char[]> out = TryAllocateArray<char>(static_cast<size_t>(needed) + 1);
    if (!ESTRING_ASSERT(out != nullptr, "pnew"))
        return ERR_OutOfMemory;
    (void)EStringHelper::EStrvsprintf(out.get(), static_cast<size_t>(needed) + 1, format, args);
    adopt(std::move(out), needed);  // after formatting: an argument may be this string's own text
    return ERR_Success;
}

ETINT32 ECString::scanOne(const char* format, void* out, int (*scan)(const char*, const char*, void*)) const {
    if (buffer() == nullptr || format == nullptr || out == nullptr || countConversions(format) != 1)
        return ERR_NotFound;
    return scan(buffer(), format, out) == 1 ? ERR_Success : ERR_NotFound;
}

ETINT32 ECString::WriteToByteArray(ECArray<unsigned char>& bytes) const {
    ETINT32 length = GetLength();
    if (ETINT32 rc = bytes.SetLength(length + 1, false); rc != ERR_Success)
        return rc;
    std::memcpy(bytes.GetRawBufferPtr(), GetString(), static_cast<size_t>(length) + 1);
    return ERR_Success;
}

ETINT32 ECString::ReadFromByteArray(const ECArray<unsigned char>& bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.GetRawBufferPtr());
    size_t n = data == nullptr ? 0 : strnlen(data, static_cast<size_t>(bytes.GetLength()));
    if (n == 0)
        return Empty();
    return ESTRING_ASSERT(assign(data, n), "pnew") ? ERR_Success : ERR_OutOfMemory;
}

ETINT32 ECString::GetMBString(ECString& out, ETUINT32 /*codePage*/) const {
    if (&out == this)
        return ERR_Success;
    out = *this;
    return IsEmpty() || out.HasBuffer() ? ERR_Success : ERR_OutOfMemory;
}

ETINT32 ECWString::GetMBString(ECString& out, ETUINT32 codePage) const {
    if (IsEmpty())
        return out.Empty();
    // Every UTF-32 character takes at most 4 UTF-8 bytes, so one pass always fits.
    size_t size = 4 * static_cast<size_t>(GetLength());
    std::unique_ptr<char[]> bytes = TryAllocateArray<char>(size + 1);  // zero-filled: terminated wherever it stops
    if (!ESTRING_ASSERT(bytes != nullptr, "pnew"))
        return out.Empty();
    size_t written = EStringHelper::EStrwcstombs(bytes.get(), GetString(), size, codePage);
    ESTRING_ASSERT(written != kUnconvertible, "EVFALSE");
    return out.Attach(std::move(bytes));
}
