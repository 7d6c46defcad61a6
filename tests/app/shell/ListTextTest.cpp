// The texts of an alphabetical list: the section title of a name, its first whole character upper-cased.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell/ListText.h"
#include "platform/text/Utf.h"

namespace app {
namespace {

TEST(ListText, WholeFirstCharacterUpperCased) {
    struct Case {
        const char16_t* name;
        const char16_t* initial;
    };
    const std::vector<Case> cases = {
        {u"", u" "},
        {u"Ático Café", u"Á"},
        {u"A\u0301tico", u"A\u0301"},  // a decomposed accent stays with its letter
        {u"\U0001F37A Bar", u"\U0001F37A"},
        {u"bar de abajo", u"B"},
        {u"ñandú", u"Ñ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameInitial(c.name), c.initial) << platform::u8(c.name);
}

}  // namespace
}  // namespace app
