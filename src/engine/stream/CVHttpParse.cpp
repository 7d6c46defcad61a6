/*
 * Cuts the lines and header values of an HTTP answer into their parts, and joins cookies back into
 * header text. Status, size and number parsers write their output after the whole text has passed,
 * and the cookie parser changes a copy that replaces the caller's list at the end. The
 * authentication parser appends as it goes, so after a failure its output may hold the pairs read
 * so far; cvHttpAuthParam then searches such a list. No state is kept between calls.
 */
#include "engine/stream/CVHttpParse.h"

#include "engine/stream/CVStreamParams.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// The cast matters where char is signed: bytes from 128 up, as in UTF-8 text, would otherwise be
// negative and count as control characters.
bool cvHttpHasControl(std::string_view text, bool allowTab) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 && !(allowTab && c == '\t'))
            return true;
    return false;
}

bool cvHttpParseStatusLine(std::string_view line, std::string& status) {
    // 8 characters of version, a blank and 3 digits make 12, so "HTTP/1.1 200" passes without a
    // reason phrase.
    if (line.size() < 12)
        return false;
    std::string_view version = line.substr(0, 8);
    if (version != "HTTP/1.1" && version != "HTTP/1.0" && version != "HTTP/0.9")
        return false;
    if (line[8] != ' ')
        return false;
    std::string_view code = line.substr(9, 3);
    for (char c : code)
        if (c < '0' || c > '9')
            return false;
    // A fourth digit, as in "HTTP/1.1 2000", must not be read as status 200.
    if (line.size() > 12 && line[12] != ' ')
        return false;
    status.assign(code);
    return true;
}

// Splits at the first colon, so "Host: a:80" gives the value "a:80". Both views point into the
// line, which must outlive them.
bool cvHttpSplitHeader(std::string_view line, std::string_view& name, std::string_view& value) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    name = trim(line.substr(0, colon));
    if (name.empty())
        return false;
    value = trim(line.substr(colon + 1));
    return true;
}

bool cvHttpParseChunkSize(std::string_view line, uint64_t& size) {
    // 15 hexadecimal digits are 60 bits, so the sum below cannot overflow. "1A" gives 1 * 16 + 10
    // = 26.
    if (line.empty() || line.size() > 15)
        return false;
    uint64_t v = 0;
    for (char c : line) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    size = v;
    return true;
}

bool cvHttpParseDecimal(std::string_view text, uint64_t& value) {
    // The largest number of 19 digits is below 2^64, so no step overflows; texts of 20 digits are
    // refused even where the value would fit.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    value = v;
    return true;
}

bool cvHttpParseCookies(std::string_view text, CVCookieList& list) {
    if (cvHttpHasControl(text, true))
        return false;
    CVCookieList updated = list;
    size_t i = 0;
    // True while the next pair is a cookie, false while pairs are its attributes. In "a=1; Path=/,
    // b=2" the comma turns it on again, so a and b are stored and Path is skipped.
    bool expectCookie = true;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == ';' || text[i] == ',') {
            if (text[i] == ',')
                expectCookie = true;
            ++i;
            continue;
        }
        size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != ';' && text[i] != ',')
            ++i;
        std::string_view name = trim(text.substr(nameStart, i - nameStart));
        bool hasValue = i < text.size() && text[i] == '=';
        std::string value;
        if (hasValue) {
            ++i;
            while (i < text.size() && isBlank(text[i]))
                ++i;
            if (i < text.size() && text[i] == '"') {
                size_t close = text.find('"', i + 1);
                if (close == std::string_view::npos)
                    return false;
                value.assign(text.substr(i + 1, close - i - 1));
                i = close + 1;
                // Whatever follows the closing quote is ignored up to the next separator.
                while (i < text.size() && text[i] != ';' && text[i] != ',')
                    ++i;
            } else {
                size_t start = i;
                while (i < text.size() && text[i] != ';' && text[i] != ',')
                    ++i;
                // A date such as "Wed, 09 Jun 2021 10:18:14 GMT" holds a comma of its own.
                if (i < text.size() && text[i] == ',' && cvNamesEqual(name, "expires")) {
                    // One comma is passed over; a second one ends the date and lets a new cookie
                    // begin.
                    ++i;
                    while (i < text.size() && text[i] != ';' && text[i] != ',')
                        ++i;
                }
                value.assign(trim(text.substr(start, i - start)));
            }
        }
        if (expectCookie) {
            // An attribute without "=", such as Secure, does not get here, because expectCookie is
            // false by then.
            if (!hasValue || name.empty())
                return false;
            bool found = false;
            for (auto it = updated.begin(); it != updated.end(); ++it) {
                if (cvNamesEqual(it->first, name)) {
                    found = true;
                    if (value.empty())
                        updated.erase(it);
                    else
                        it->second = value;
                    // Leaving the loop at once is required: erase has made the iterator invalid.
                    break;
                }
            }
            if (!found && !value.empty())
                updated.emplace_back(std::string(name), value);
            expectCookie = false;
        }
    }
    list.swap(updated);
    return true;
}

std::string cvHttpFormatCookies(const CVCookieList& list, std::string_view separator) {
    std::string out;
    for (const auto& [name, value] : list) {
        if (!out.empty())
            out += separator;
        out += name;
        out += '=';
        // Unquoted, a value such as a;b would be cut at the semicolon when cvHttpParseCookies
        // reads it back.
        if (value.find_first_of(" ',;=") != std::string::npos)
            out += '"' + value + '"';
        else
            out += value;
    }
    return out;
}

bool cvHttpParseAuthParams(std::string_view text, bool withScheme, CVAuthParams& out) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (withScheme) {
        while (i < text.size() && !isBlank(text[i]))
            ++i;
    }
    while (i < text.size()) {
        while (i < text.size() && (isBlank(text[i]) || text[i] == ','))
            ++i;
        if (i >= text.size())
            break;
        size_t start = i;
        while (i < text.size() && text[i] != '=' && text[i] != ',')
            ++i;
        if (i >= text.size() || text[i] != '=')
            return false;
        std::string name(trim(text.substr(start, i - start)));
        if (name.empty())
            return false;
        ++i;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return false;
                // A backslash takes the next character literally, so an escaped quote does not end
                // the value. A lone backslash at the end of the text is added as it is, and the
                // missing quote then fails the parse.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    value += text[i + 1];
                    i += 2;
                    continue;
                }
                if (text[i] == '"')
                    break;
                value += text[i++];
            }
            ++i;
        } else {
            size_t vs = i;
            while (i < text.size() && text[i] != ',')
                ++i;
            value.assign(trim(text.substr(vs, i - vs)));
        }
        out.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

// With duplicate names the first one wins. The pointer refers into params and is valid until that
// list changes.
const std::string* cvHttpAuthParam(const CVAuthParams& params, std::string_view name) {
    for (const auto& [n, v] : params)
        if (cvNamesEqual(n, name))
            return &v;
    return nullptr;
}
