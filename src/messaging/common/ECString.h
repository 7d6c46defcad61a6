// ECTemplateString<char> (ECString): the common library's owned 8-bit text. It may have no buffer at all, which
// reads as the empty text. This holds the members the layer uses; the text is always owned (AttachNoOwn takes a
// copy, so no caller buffer is ever written or freed here).
#pragma once

#include <cstdarg>
#include <optional>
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
    ECTemplateString(std::string_view text) : text_(std::string(text)) {}

    ECTemplateString& operator=(const char* text) {
        if (text == nullptr)
            text_.reset();
        else if (!text_ || text != text_->c_str())
            text_ = std::string(text);
        return *this;
    }
    // The first n characters of source (which holds at least n); a null source empties the string.
    ETINT32 Copy(const char* source, ETINT32 n) {
        if (source == nullptr || n < 0)
            text_.reset();
        else
            text_ = std::string(source, static_cast<size_t>(n));
        return ERR_Success;
    }
    ETINT32 AttachNoOwn(const char* text) { return *this = text, ERR_Success; }
    ETINT32 Empty() {
        text_.reset();
        return ERR_Success;
    }

    ECTemplateString& operator+=(const ECTemplateString& other) { return *this += other.GetString(); }
    ECTemplateString& operator+=(const char* text) {
        if (text != nullptr)
            text_ = str() + text;
        return *this;
    }
    ECTemplateString& operator+=(char c) {
        text_ = str() + c;
        return *this;
    }

    const char* GetString() const { return text_ ? text_->c_str() : ""; }
    operator const char*() const { return GetString(); }
    const std::string& str() const {
        static const std::string empty;
        return text_ ? *text_ : empty;
    }
    ETINT32 GetLength() const { return text_ ? static_cast<ETINT32>(text_->size()) : 0; }
    bool IsEmpty() const { return !text_ || text_->empty(); }
    bool HasBuffer() const { return text_.has_value(); }

    bool operator==(const char* other) const { return other != nullptr && str() == other; }
    bool operator==(const ECTemplateString& other) const { return str() == other.str(); }
    bool operator<(const ECTemplateString& other) const { return str() < other.str(); }
    bool operator>(const ECTemplateString& other) const { return str() > other.str(); }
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
    std::optional<std::string> text_;
};
using ECString = ECTemplateString<char>;
