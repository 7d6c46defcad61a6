// ECTemplateString<T>: the messaging layer's string. ECString, the 8-bit instance (T = char, the layer's TCHAR),
// is the text of every messaging signature; the wide instance (T = wchar_t, UTF-32 here) only carries text that
// the XML parser read as wide characters until it is turned into 8-bit text with GetMBString or GetTString.
//
// A string may have no buffer at all, which reads as the empty text (never a null pointer).
//
// Ownership: the string normally owns its buffer. Attach hands it a buffer to own; AttachNoOwn lets it use a
// caller's buffer, which it then reads (and SetAt, the case mappings and the in-place cuts write) but never frees,
// and which must outlive that use.
// Detach hands the text back as an owned buffer: the owned buffer itself, or a fresh copy of a borrowed one.
// GetBuffer gives the caller a writable owned buffer of a stated size. Every change of the text makes it owned.
//
// Memory: nothing here throws. When a buffer cannot be had the assertion named at the operation is raised; Format
// then returns -500 (ERR_OutOfMemory) and leaves the string as it was, the other operations leave it without a
// buffer (and those that return a result code return -500).
//
// The length is cached; after Attach, AttachNoOwn, GetBuffer or SetAt of a zero it is unknown and the next
// GetLength counts it. Even reading therefore changes the object: one thread at a time.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "messaging/common/ECArray.h"
#include "messaging/common/EStringHelper.h"
#include "messaging/common/MessagingTypes.h"

template <typename T>
class ECTemplateString;

namespace ecstring_detail {

// The buffer, its ownership and the cached length, shared by both instances.
template <typename T>
class ECStringStorage {
  public:
    ECStringStorage() = default;
    ECStringStorage(const ECStringStorage&) = delete;
    ECStringStorage& operator=(const ECStringStorage&) = delete;
    ~ECStringStorage() = default;

    // Takes the buffer (zero-terminated) as owned, after releasing the present one. 0.
    ETINT32 Attach(std::unique_ptr<T[]> buffer);
    // Uses the caller's zero-terminated buffer without owning it. 0.
    ETINT32 AttachNoOwn(T* buffer);
    // The text as an owned buffer (null without a buffer, or when a borrowed text cannot be copied); the string
    // is left without one.
    [[nodiscard]] std::unique_ptr<T[]> Detach();
    bool IsBufferOwned() const { return borrowed_ == nullptr; }
    // Releases an owned buffer; no buffer, owned, length 0. 0.
    ETINT32 Empty();

    const T* GetString() const { return buffer() ? buffer() : kNoText; }
    operator const T*() const { return GetString(); }
    ETINT32 GetLength() const;
    bool IsEmpty() const { return buffer() == nullptr || buffer()[0] == T(); }
    bool HasBuffer() const { return buffer() != nullptr; }

  protected:
    static constexpr ETINT32 kUnknownLength = -1;  // the length is counted on the next GetLength
    static constexpr T kNoText[1] = {};            // what a string without buffer reads as

    T* buffer() const { return borrowed_ != nullptr ? borrowed_ : owned_.get(); }
    // Replaces the text by a new owned copy of n characters (which may lie in the present buffer). False, and no
    // buffer, when memory cannot be had; the caller raises its assertion.
    [[nodiscard]] bool assign(const T* text, size_t n);
    // Makes `fresh` the owned buffer holding `length` characters (or kUnknownLength).
    void adopt(std::unique_ptr<T[]> fresh, ETINT32 length) {
        owned_ = std::move(fresh);
        borrowed_ = nullptr;
        length_ = owned_ ? length : 0;
    }
    void swapStorage(ECStringStorage& other) noexcept {
        owned_.swap(other.owned_);
        std::swap(borrowed_, other.borrowed_);
        std::swap(length_, other.length_);
    }
    void forgetLength() { length_ = kUnknownLength; }

  private:
    std::unique_ptr<T[]> owned_;  // the owned buffer, or null
    T* borrowed_ = nullptr;       // a caller's buffer taken with AttachNoOwn; never freed here
    mutable ETINT32 length_ = 0;  // characters before the terminator, or kUnknownLength
};

// Construction and assignment from text, shared by both instances: the one body of each for either width.
template <typename T>
class ECStringText : public ECStringStorage<T> {
  public:
    using String = ECTemplateString<T>;

    ECStringText() = default;
    // A copy of the text (assertion "pstr" when it cannot be had); a null text gives no buffer.
    ECStringText(const T* text);
    ECStringText(const ECStringText& other) : ECStringStorage<T>() { *this = other; }
    ECStringText(ECStringText&& other) noexcept : ECStringStorage<T>() { this->swapStorage(other); }
    ~ECStringText() = default;

    // A copy of the other string's text (assertion "pnew" when it cannot be had); one that shares this
    // string's buffer leaves it unchanged.
    ECStringText& operator=(const ECStringText& other);
    ECStringText& operator=(ECStringText&& other) noexcept {
        if (this != &other) {
            ECStringText gone(std::move(*this));
            this->swapStorage(other);
        }
        return *this;
    }
    // A copy of the text; a null text gives no buffer; the string's own buffer leaves it unchanged.
    String& operator=(const T* text);
};

extern template class ECStringStorage<char>;
extern template class ECStringStorage<wchar_t>;
extern template class ECStringText<char>;
extern template class ECStringText<wchar_t>;

}  // namespace ecstring_detail

template <>
class ECTemplateString<char> : public ecstring_detail::ECStringText<char> {
  public:
    // What Mid reads to when no count is given.
    static constexpr ETINT32 kToEnd = 0x7FFFFFFF;

    using ECStringText::ECStringText;
    using ECStringText::operator=;
    ECTemplateString() = default;
    // A copy of the text (assertion "pstr" when it cannot be had).
    ECTemplateString(std::string_view text);
    // The first n characters of source (which holds at least n); a null source empties the string. 0 or -500.
    ETINT32 Copy(const char* source, ETINT32 n);

    // A new owned buffer of n + 1 characters holding the text cut to n, zero-filled after it; the caller writes
    // into it (at most n characters and a terminator). Null for a negative n, or when memory cannot be had (the
    // string is then left without buffer).
    char* GetBuffer(ETINT32 n);

    // Appends. Nothing when the other string is empty or the text null; an empty text still makes the buffer an
    // owned copy.
    ECTemplateString& operator+=(const ECTemplateString& other);
    ECTemplateString& operator+=(const char* text);
    ECTemplateString& operator+=(char c) {
        const char one[2] = {c, '\0'};
        return *this += one;
    }

    std::string str() const { return std::string(view()); }
    std::string_view view() const { return std::string_view(GetString(), static_cast<size_t>(GetLength())); }
    // The character at i; i = length reads the terminator. Without a buffer, or outside 0..length: an assertion
    // and 0.
    char GetAt(ETINT32 i) const;
    // 0, or -4 (nothing written) when i is outside 0..length-1.
    ETINT32 SetAt(ETINT32 i, char c);

    // Byte-wise, negative, 0 or positive. A string without buffer equals one holding the empty text.
    ETINT32 Compare(const ECTemplateString& other) const;
    // Byte-wise against a text: a string without buffer is below any text (also the empty one) and equal to a
    // null pointer; a null pointer is below a string with a buffer.
    ETINT32 Compare(const char* other) const;
    // As Compare with a text, with A-Z and a-z taken as equal.
    ETINT32 CompareNoCase(const char* other) const;
    // A null text equals the empty string.
    bool operator==(const char* other) const;
    bool operator==(const ECTemplateString& other) const { return Compare(other) == 0; }
    bool operator<(const ECTemplateString& other) const { return Compare(other) < 0; }
    bool operator>(const ECTemplateString& other) const { return Compare(other) > 0; }

    // Substrings. Each fills `out` (which may be this string) and returns 0 or -500, or returns the new string.
    // Mid: count characters from first (cut at the end; out is empty when first is at or past the end).
    // Left: the first n characters (the whole text when n >= length). Right: the last n (likewise). A negative
    // count is reported by assertion and taken as 0.
    ETINT32 Mid(ETINT32 first, ETINT32 count, ECTemplateString& out) const;
    ECTemplateString Mid(ETINT32 first, ETINT32 count = kToEnd) const;
    ETINT32 Left(ETINT32 n, ECTemplateString& out) const;
    ECTemplateString Left(ETINT32 n) const;
    ETINT32 Right(ETINT32 n, ECTemplateString& out) const;
    ECTemplateString Right(ETINT32 n) const;

    // Position of the first occurrence of `what` at or after `start`; -4 when there is none, or when start is
    // outside 0..length-1 (or what is null).
    ETINT32 Find(const char* what, ETINT32 start = 0) const;
    // Position of the first white-space character at or after `start`; -5 when there is none, or when start is
    // outside 0..length-1.
    ETINT32 FindWS(ETINT32 start = 0) const;
    // Position of the last occurrence of c, -1 when absent.
    ETINT32 ReverseFind(char c) const;

    // Editing, in the POSIX sense of white space and case. Each returns 0, or -500 where a new buffer could not
    // be had (the string is then left without buffer).
    ETINT32 MakeUpper();
    ETINT32 MakeLower();
    // Trailing white space cut in place (no allocation).
    ETINT32 RTrim();
    // Leading white space removed into a new buffer.
    ETINT32 LTrim();
    ETINT32 Trim();
    // Removes the leading characters that occur in `set` (nothing for a null set).
    ETINT32 LTrimChars(const char* set);
    // Removes the first n characters (all of them when n >= length; nothing for n < 1).
    ETINT32 LTrimChars(ETINT32 n);
    // Cuts the last n characters in place (all of them when n >= length; nothing for n < 1).
    ETINT32 RTrimChars(ETINT32 n);
    // Every occurrence of `from` (not null or empty) replaced by `to` (null: removed). 0, or -500.
    ETINT32 Replace(const char* from, const char* to);

    // printf-style; the text is replaced. 0; -500 when memory cannot be had, -1 for a format the formatter
    // refuses (the string is unchanged in both cases).
    ETINT32 Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ETINT32 FormatVA(const char* format, va_list args);
    // sscanf of the text with a format that converts exactly one item into *out: 0 when it did, else -4 (also
    // without buffer, and for a format with other than one conversion).
    template <typename P>
    ETINT32 Scanf(const char* format, P* out) const;

    // The text's bytes and a terminating zero (one zero byte for an empty string). 0 or -500.
    ETINT32 WriteToByteArray(ECArray<unsigned char>& bytes) const;
    // The array's bytes up to its first zero (or its end) as the text. 0 or -500.
    ETINT32 ReadFromByteArray(const ECArray<unsigned char>& bytes);
    // A copy of the text in out; the code page is not used (8-bit text is UTF-8 throughout). 0 or -500.
    ETINT32 GetMBString(ECTemplateString& out, ETUINT32 codePage) const;
    ETINT32 GetTString(ECTemplateString& out, ETUINT32 codePage) const { return GetMBString(out, codePage); }

  private:
    // sscanf's answer for the text; -4 unless exactly one item was converted.
    ETINT32 scanOne(const char* format, void* out, int (*scan)(const char*, const char*, void*)) const;
    // Makes the string hold chars [begin, begin + n) of its own text in a new buffer. 0 or -500 ("pnew").
    ETINT32 keepRange(size_t begin, size_t n);
};
using ECString = ECTemplateString<char>;

template <typename P>
ETINT32 ECString::Scanf(const char* format, P* out) const {
    // The pointer keeps its real type through sscanf's variable arguments.
    return scanOne(format, out, [](const char* text, const char* fmt, void* target) {
        return EStringHelper::EStrsscanf(text, fmt, static_cast<P*>(target));
    });
}

// Wide text (UTF-32). Only what carries text to 8-bit form: construction, ownership, length, and the conversion.
template <>
class ECTemplateString<wchar_t> : public ecstring_detail::ECStringText<wchar_t> {
  public:
    using ECStringText::ECStringText;
    using ECStringText::operator=;
    ECTemplateString() = default;

    // The text as UTF-8 in out (out owns it). An empty wide string gives the empty text; a character without
    // UTF-8 form raises the assertion "EVFALSE" and out holds what was converted before it. 0 (-500 when memory
    // cannot be had; out is then empty). The code page is not used.
    ETINT32 GetMBString(ECString& out, ETUINT32 codePage) const;
    ETINT32 GetTString(ECString& out, ETUINT32 codePage) const { return GetMBString(out, codePage); }
};
using ECWString = ECTemplateString<wchar_t>;
