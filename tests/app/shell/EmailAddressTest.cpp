// The e-mail check of the typed addresses (a point of sale's contact, a distributor's general information).
#include <gtest/gtest.h>

#include "app/shell/EmailAddress.h"

namespace app {
namespace {

TEST(EmailAddress, RealDotBeforeTheEnding) {
    struct Case {
        const char16_t* text;
        bool valid;
    };
    const Case cases[] = {
        {u"ana.lopez@barsol.es", true},
        {u"ANA+bar@Sol-Madrid.Info", true},
        {u"ana@sol.es", true},
        {u"ana@es", false},         // two letters after the at sign
        {u"ana@barsolcom", false},  // no dot but four characters: refused
        {u"ana@bar.museo", true},   // five letters
        {u"rosa.prieto@hosteleria.example", true},
        {u"ana@sol.e", false},  // one letter
        {u"ana@.es", false},    // nothing before the dot
        {u"@sol.es", false},
        {u"ana@sol@x.es", false},
        {u"ana lopez@sol.es", false},
        {u"ana@sol.e5", false},
        {u"", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(validEmail(c.text), c.valid) << "case " << index;
        ++index;
    }
}

}  // namespace
}  // namespace app
