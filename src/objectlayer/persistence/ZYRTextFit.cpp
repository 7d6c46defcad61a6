#include "objectlayer/persistence/ZYRTextFit.h"

#include <cctype>

#include "platform/core/Format.h"

namespace objectlayer {

namespace textfit {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The units and bytes of the character at text[at].
std::pair<size_t, int64_t> characterAt(std::u16string_view text, size_t at) {
    const char16_t c = text[at];
    if (isHighSurrogate(c) && at + 1 < text.size() && isLowSurrogate(text[at + 1]))
        return {2, 4};
    if (c < 0x80 || isHighSurrogate(c) || isLowSurrogate(c))
        return {1, 1};
    return {1, c < 0x800 ? 2 : 3};
}

std::u16string numberText(int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string messageFor(const std::u16string& entity, const std::u16string& attribute, int64_t characters,
                          int64_t bytes, int64_t limitBytes, int64_t modelLength) {
    std::u16string m = entity + u"." + attribute + u": a text of " + numberText(characters) + u" characters (" +
                       numberText(bytes) + u" bytes) does not fit its column of " + numberText(limitBytes) +
                       u" bytes";
    if (modelLength > 0)
        m += u" (" + numberText(modelLength) + u" characters in the model)";
    return m + u"; nothing was written";
}

}  // namespace textfit

using textfit::characterAt;
using textfit::messageFor;
using textfit::numberText;

int64_t utf8LengthOf(std::u16string_view text) {
    int64_t bytes = 0;
    for (size_t at = 0; at < text.size();) {
        const auto [units, size] = characterAt(text, at);
        at += units;
        bytes += size;
    }
    return bytes;
}

std::optional<int64_t> columnByteLimit(std::u16string_view sqlType) {
    std::string type;
    for (char16_t c : sqlType) {
        if (c == u' ' || c == u'\t')
            continue;
        if (c > 0x7F)
            return std::nullopt;
        type.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    size_t open = 0;
    if (type.rfind("varchar(", 0) == 0)
        open = 7;
    else if (type.rfind("char(", 0) == 0)
        open = 4;
    else
        return std::nullopt;
    if (type.size() < open + 3 || type.back() != ')')
        return std::nullopt;
    int64_t n = 0;
    for (size_t i = open + 1; i + 1 < type.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(type[i])) || n > (int64_t{1} << 40))
            return std::nullopt;
        n = n * 10 + (type[i] - '0');
    }
    return n;
}

std::u16string_view wholeCharactersFitting(std::u16string_view text, int64_t maxUnits, int64_t maxBytes) {
    size_t at = 0;
    int64_t bytes = 0;
    while (at < text.size()) {
        const auto [units, size] = characterAt(text, at);
        if ((maxUnits >= 0 && static_cast<int64_t>(at + units) > maxUnits) || (maxBytes >= 0 && bytes + size > maxBytes))
            break;
        at += units;
        bytes += size;
    }
    return text.substr(0, at);
}

ZYRTextTooLongException::ZYRTextTooLongException(std::u16string entity, std::u16string attribute,
                                                 int64_t characters, int64_t bytes, int64_t limitBytes,
                                                 int64_t modelLength)
    : ZYRPersistenceException(u"ZYRTextTooLongException", kErrorCode,
                              messageFor(entity, attribute, characters, bytes, limitBytes, modelLength), std::nullopt,
                              nullptr),
      entity_(std::move(entity)),
      attribute_(std::move(attribute)),
      characters_(characters),
      bytes_(bytes),
      limitBytes_(limitBytes),
      modelLength_(modelLength) {}

std::u16string ZYRTextTooLongException::sentence() const {
    return u"El texto es demasiado largo: tiene " + numberText(characters_) + u" caracteres (" + numberText(bytes_) +
           u" bytes) y el campo " + attribute_ + u" guarda " + numberText(limitBytes_) +
           u" bytes. No se ha guardado nada.";
}

}  // namespace objectlayer
