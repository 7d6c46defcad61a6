/*
 * Turns dates, attribute values and character data into the text of a trace document. One
 * formatter, built on first use, serves both directions of the time stamp conversion, so a stamp
 * is read back with the pattern that wrote it. Attribute values are kept raw and escaped only when
 * xml() renders them, so get() returns exactly what was set. A single escape loop serves element
 * text and attribute values, while cdata() leaves its text unescaped and splits it instead.
 */
#include "objectlayer/trace/e2e/ZYRE2ETraceSupport.h"

#include "platform/core/NoDestructor.h"
#include "platform/time/DateFormatter.h"

namespace objectlayer {

namespace {

// Initialization of a function-local static is thread-safe, so concurrent first calls still end up
// sharing one formatter.
const platform::DateFormatter& timestampFormatter() {
    // Never destroyed: upload threads may still format while the process exits.
    static const platform::NoDestructor<platform::DateFormatter> formatter(
        *platform::DateFormatter::createInCurrentZone(std::u16string_view(ZYRE2ETimestamp::kPattern), "en_US"));
    return formatter.get();
}

}  // namespace

std::u16string ZYRE2ETimestamp::stringTimestamp() {
    return stringTimestampFromDate(platform::Date::now());
}

std::u16string ZYRE2ETimestamp::stringTimestampFromDate(platform::Date date) {
    return timestampFormatter().format(date);
}

std::optional<platform::Date> ZYRE2ETimestamp::datefromString(std::u16string_view text) {
    return timestampFormatter().parse(text);
}

void ZYRE2EAttributes::set(const std::u16string& name, const std::optional<std::u16string>& value) {
    if (!value) {
        remove(name);
        return;
    }
    // The linear search keeps each name unique, which xml() depends on: XML forbids repeating an
    // attribute within one element.
    for (auto& entry : entries_) {
        if (entry.first == name) {
            entry.second = *value;
            return;
        }
    }
    entries_.emplace_back(name, *value);
}

std::optional<std::u16string> ZYRE2EAttributes::get(std::u16string_view name) const {
    for (const auto& entry : entries_) {
        if (entry.first == name)
            return entry.second;
    }
    return std::nullopt;
}

bool ZYRE2EAttributes::remove(std::u16string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == name) {
            // erase() invalidates the iterator, so the loop must end here; names are unique, so no
            // second match can follow.
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::u16string ZYRE2EAttributes::xml() const {
    std::u16string out;
    for (const auto& [name, value] : entries_) {
        // The leading space lets the result follow an element name directly; an empty list adds
        // nothing at all.
        out += u' ';
        out += name;
        out += u"=\"";
        out += e2exml::escapeAttribute(value);
        out += u'"';
    }
    return out;
}

namespace e2exml {

namespace {

// Text content escapes the three markup characters; an attribute value also its quote and the white space a
// parser would fold.
std::u16string escape(std::u16string_view text, bool attribute) {
    std::u16string out;
    // A lower bound only: each input unit yields at least one output unit, and entities make the
    // text longer.
    out.reserve(text.size());
    // A single pass never looks at its own output, so the ampersand of a new entity is not escaped
    // again, as it could be with successive replacements.
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
            case u'\r':
            case u'\n':
            case u'\t':
                if (!attribute) {
                    out += c;
                } else {
                    out += c == u'"' ? u"&quot;" : c == u'\r' ? u"&#13;" : c == u'\n' ? u"&#10;" : u"&#9;";
                }
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::u16string escapeText(std::u16string_view text) {
    return escape(text, false);
}

std::u16string escapeAttribute(std::u16string_view text) {
    return escape(text, true);
}

std::u16string cdata(std::u16string_view text) {
    std::u16string out = u"<![CDATA[";
    size_t start = 0;
    for (;;) {
        // For "x]]>y" the match is at 1: the first section receives "x]]", start becomes 3, and
        // the next section receives ">y".
        size_t end = text.find(u"]]>", start);
        if (end == std::u16string_view::npos) {
            out += text.substr(start);
            break;
        }
        // "]]" closes this section; ">" opens the next one.
        out += text.substr(start, end + 2 - start);
        out += u"]]><![CDATA[";
        start = end + 2;
    }
    out += u"]]>";
    return out;
}

}  // namespace e2exml

}  // namespace objectlayer
