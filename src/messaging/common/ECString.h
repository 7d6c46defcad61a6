// ECTemplateString<char> (ECString): the common library's 8-bit text. It may have no buffer at all, which reads
// as the empty text (never a null pointer).
//
// Ownership: the string normally owns its buffer. Attach hands it a buffer to own; AttachNoOwn lets it use a
// caller's buffer, which it then reads (and SetAt writes) but never frees, and which must outlive that use.
// Detach hands the text back as an owned buffer: the owned buffer itself, or a fresh copy of a borrowed one.
// GetBuffer gives the caller a writable owned buffer of a stated size.
//
// The length is cached; after Attach, AttachNoOwn, GetBuffer or SetAt of a zero it is unknown and the next
// GetLength counts it. Even reading therefore changes the object: one thread at a time.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <string_view>

#include "messaging/common/MessagingTypes.h"

template <typename T>
class ECTemplateString;

template <>
class ECTemplateString<char> {
  public:
    ECTemplateString() = default;
    ECTemplateString(const char* text) { *this = text; }
    ECTemplateString(std::string_view text) { assign(text.data(), text.size()); }
    ECTemplateString(const ECTemplateString& other) { *this = other; }
    ECTemplateString(ECTemplateString&& other) noexcept { swap(other); }
    ~ECTemplateString() = default;

    ECTemplateString& operator=(const ECTemplateString& other);
    ECTemplateString& operator=(ECTemplateString&& other) noexcept {
        if (this != &other) {
            ECTemplateString gone(std::move(*this));
            swap(other);
        }
        return *this;
    }
    // A copy of the text; a null text gives no buffer; the string's own buffer leaves it unchanged.
    ECTemplateString& operator=(const char* text);
    // The first n characters of source (which holds at least n); a null source empties the string.
    ETINT32 Copy(const char* source, ETINT32 n);

    // Takes the buffer (zero-terminated) as owned, after releasing the present one. 0.
    ETINT32 Attach(std::unique_ptr<char[]> buffer);
    // Uses the caller's zero-terminated buffer without owning it. 0.
    ETINT32 AttachNoOwn(char* buffer);
    // The text as an owned buffer (null without a buffer); the string is left without one.
    [[nodiscard]] std::unique_ptr<char[]> Detach();
    bool IsBufferOwned() const { return borrowed_ == nullptr; }
    // Releases an owned buffer; no buffer, owned, length 0. 0.
    ETINT32 Empty();
    // A new owned buffer of n + 1 characters holding the text cut to n, zero-filled after it; the caller writes
    // into it (at most n characters and a terminator). Null for a negative n.
    char* GetBuffer(ETINT32 n);

    ECTemplateString& operator+=(const ECTemplateString& other) { return *this += other.GetString(); }
    ECTemplateString& operator+=(const char* text);
    ECTemplateString& operator+=(char c) {
        const char one[2] = {c, '\0'};
        return *this += one;
    }

    const char* GetString() const { return buffer() ? buffer() : ""; }
    operator const char*() const { return GetString(); }
    std::string str() const { return std::string(view()); }
    std::string_view view() const { return std::string_view(GetString(), static_cast<size_t>(GetLength())); }
    ETINT32 GetLength() const;
    bool IsEmpty() const { return buffer() == nullptr || buffer()[0] == '\0'; }
    bool HasBuffer() const { return buffer() != nullptr; }
    // The character at i; i = length reads the terminator. Without a buffer, or outside 0..length: an assertion
    // and 0.
    char GetAt(ETINT32 i) const;
    // 0, or -4 (nothing written) when i is outside 0..length-1.
    ETINT32 SetAt(ETINT32 i, char c);

    bool operator==(const char* other) const { return other != nullptr && view() == other; }
    bool operator==(const ECTemplateString& other) const { return view() == other.view(); }
    bool operator<(const ECTemplateString& other) const { return view() < other.view(); }
    bool operator>(const ECTemplateString& other) const { return view() > other.view(); }
    // Byte-wise: negative, 0 or positive.
    ETINT32 Compare(const char* other) const;
    ETINT32 CompareNoCase(const char* other) const;

    // printf-style; the text is replaced. Returns the length.
    ETINT32 Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ETINT32 FormatVA(const char* format, va_list args);
    // White space (POSIX sense) removed at both ends.
    ETINT32 Trim();
    ETINT32 MakeUpper();
    // Position of the first (last) occurrence at or after `start`, -1 when absent.
    ETINT32 Find(const char* what, ETINT32 start = 0) const;
    ETINT32 ReverseFind(char c) const;
    ECTemplateString Mid(ETINT32 start, ETINT32 count = -1) const;

  private:
    static constexpr ETINT32 kUnknownLength = -1;  // the length is counted on the next GetLength

    char* buffer() const { return borrowed_ != nullptr ? borrowed_ : owned_.get(); }
    // Replaces the text by a new owned copy of n bytes (which may lie in the present buffer).
    void assign(const char* text, size_t n);
    void swap(ECTemplateString& other) noexcept {
        owned_.swap(other.owned_);
        std::swap(borrowed_, other.borrowed_);
        std::swap(length_, other.length_);
    }

    std::unique_ptr<char[]> owned_;  // the owned buffer, or null
    char* borrowed_ = nullptr;       // a caller's buffer taken with AttachNoOwn; never freed here
    mutable ETINT32 length_ = 0;     // characters before the terminator, or kUnknownLength
};
using ECString = ECTemplateString<char>;
