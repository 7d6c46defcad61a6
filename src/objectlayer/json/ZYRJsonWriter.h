// ZYRJsonWriter: the compact JSON text of a value of the JSON model.
//
// No white space; object members in member order; "null" for nullptr and the null markers; strings and names
// escaped as ZYRStringUtil::toJsonEscapedString does (\" \\ \b \f \n \r \t, every other code unit outside
// U+0020..U+007E as \u followed by four lower-case hexadecimal digits, a character outside the basic plane as its two
// surrogates; the solidus unescaped); numbers as their literal. An object outside the JSON model is written with its
// description().
//
// The whole tree is written into one growing buffer, without intermediate texts per member.
// Threads: stateless; any thread (the value must not change while it is written).
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonWriter {
  public:
    static ZYRJsonWriter getInstance() { return ZYRJsonWriter(); }

    // The text of the value; "null" for nullptr.
    static std::u16string write(const platform::ObjectPtr& value) { return write(value.get()); }
    static std::u16string write(const platform::Object* value);
    // Appends the text of the value to out.
    static void appendTo(std::u16string& out, const platform::Object* value);
    // Appends the text in double quotes, escaped.
    static void appendQuoted(std::u16string& out, std::u16string_view text);
};

}  // namespace objectlayer
