// Small pieces shared by the end-to-end trace document: its time stamps, its ordered attribute maps and the XML
// escaping of the values written into it.
//
// Threads: the functions may be called from any thread; a ZYRE2EAttributes object is guarded by its owner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Date.h"

namespace objectlayer {

// Time stamps of the document: "dd.MM.yyyy HH:mm:ss.SSS ZZZZ" (calendar year, 24-hour time, milliseconds and the
// localized GMT offset, "GMT+01:00") in the device's time zone, English (United States).
class ZYRE2ETimestamp {
  public:
    static constexpr const char16_t* kPattern = u"dd.MM.yyyy HH:mm:ss.SSS ZZZZ";

    static std::u16string stringTimestamp();
    static std::u16string stringTimestampFromDate(platform::Date date);
    // The date a time stamp text denotes, or nullopt when it does not match the pattern.
    static std::optional<platform::Date> datefromString(std::u16string_view text);
};

// Attribute name to text, in the order the names were first set; a replaced value keeps its place.
class ZYRE2EAttributes {
  public:
    using Entry = std::pair<std::u16string, std::u16string>;

    // Sets the attribute; an absent value removes it.
    void set(const std::u16string& name, const std::optional<std::u16string>& value);
    std::optional<std::u16string> get(std::u16string_view name) const;
    bool remove(std::u16string_view name);
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }

    // Each attribute as " name=\"value\"", the value escaped.
    std::u16string xml() const;

  private:
    std::vector<Entry> entries_;
};

namespace e2exml {
// Text escaped for element content: & < > become entities.
std::u16string escapeText(std::u16string_view text);
// Text escaped for a double-quoted attribute value: & < > " and the line breaks become entities.
std::u16string escapeAttribute(std::u16string_view text);
// A CDATA section holding the text; every "]]>" inside is split across two sections so that it cannot end it.
std::u16string cdata(std::u16string_view text);
}  // namespace e2exml

}  // namespace objectlayer
