// qd::CqdString: the messaging client's owned 8-bit (UTF-8) text. It may hold no text at all (distinct from the
// empty text): comparisons treat "no text" specially, every reader treats it as empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "messaging/common/MessagingTypes.h"

namespace qd {

class CqdString {
  public:
    CqdString() = default;
    CqdString(const TCHAR* text) : text_(text ? std::optional<std::string>(text) : std::optional<std::string>("")) {}
    explicit CqdString(std::string text) : text_(std::move(text)) {}
    explicit CqdString(I32 value) : text_(std::to_string(value)) {}
    explicit CqdString(UI32 value) : text_(std::to_string(value)) {}

    // A copy; a null argument leaves the text unchanged.
    CqdString& operator=(const TCHAR* text) {
        if (text != nullptr && !(text_ && *text_ == text))
            text_ = std::string(text);
        return *this;
    }
    CqdString& operator=(I32 value) {
        text_ = std::to_string(value);
        return *this;
    }
    CqdString& operator+=(const TCHAR* text) {
        if (text != nullptr)
            text_ = value() + text;
        return *this;
    }
    CqdString& operator+=(const CqdString& other) { return *this += other.c_str(); }
    friend CqdString operator+(const CqdString& a, const CqdString& b) { return CqdString(a.value() + b.value()); }

    const TCHAR* c_str() const { return text_ ? text_->c_str() : ""; }
    bool HasText() const { return text_.has_value(); }
    I32 GetLength() const { return text_ ? static_cast<I32>(text_->size()) : 0; }
    bool IsEmpty() const { return !text_ || text_->empty(); }
    void Empty() { text_ = std::string(); }
    const std::string& value() const {
        static const std::string empty;
        return text_ ? *text_ : empty;
    }

    // False when either side holds no text; true when both are empty; else the same bytes.
    bool operator==(const TCHAR* other) const { return other != nullptr && text_ && *text_ == other; }
    // True for a null argument, false when this holds no text, else whether the bytes differ.
    bool operator!=(const TCHAR* other) const {
        if (other == nullptr)
            return true;
        return text_ && *text_ != other;
    }
    bool operator==(const CqdString& other) const { return text_ && other.text_ && *text_ == *other.text_; }

    CqdString BeforeFirst(const TCHAR* separator) const {
        size_t at = find(separator);
        return at == std::string::npos ? CqdString("") : CqdString(value().substr(0, at));
    }
    CqdString AfterFirst(const TCHAR* separator) const {
        size_t at = find(separator);
        return at == std::string::npos ? CqdString("")
                                       : CqdString(value().substr(at + std::string_view(separator).size()));
    }
    // Signed decimal prefix; 0 when nothing converts. Out-of-range values saturate.
    I32 ToInt() const;
    // True when the text, trimmed and lower-cased, is "true", "1" or "t".
    bool ToBool() const;

  private:
    size_t find(const TCHAR* separator) const {
        if (!text_ || separator == nullptr)
            return std::string::npos;
        return text_->find(separator);
    }

    std::optional<std::string> text_;
};

}  // namespace qd
