/*
 * Checks dates held as seconds from the start of 2001 UTC, with their arithmetic and printed form,
 * and exceptions that carry a name, an optional reason and optional user info. An exception's
 * texts are UTF-16, with what() giving the UTF-8 form.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Date.h"
#include "platform/core/Exception.h"
#include "platform/text/Utf.h"

namespace platform {
namespace {

TEST(Date, ReferenceDateAndArithmetic) {
    // 978307200 is the number of seconds from the start of 1970 to the start of 2001, so it maps
    // to the default date.
    EXPECT_EQ(Date::fromTimeIntervalSince1970(978307200.0), Date());
    EXPECT_EQ(Date(10).timeIntervalSince1970(), 978307210.0);
    EXPECT_EQ(Date(10) + 5.5, Date(15.5));
    EXPECT_EQ(Date(10) - Date(4), 6.0);
    EXPECT_LT(Date(-1), Date());
    Date d;
    d += 60;
    EXPECT_EQ(d.timeIntervalSinceReferenceDate(), 60.0);
    Date now = Date::now();
    EXPECT_GT(now.timeIntervalSince1970(), 1.7e9);  // a sane wall clock, not a timing check
}

TEST(Date, Description) {
    EXPECT_EQ(Date().description(), u"2001-01-01 00:00:00 +0000");
    // Fractions round down, also before the reference date: -0.5 falls in the last second of 2000,
    // where cutting towards zero would print 2001.
    EXPECT_EQ(Date(-0.5).description(), u"2000-12-31 23:59:59 +0000");
    EXPECT_EQ(Date::fromTimeIntervalSince1970(0).description(), u"1970-01-01 00:00:00 +0000");
    EXPECT_EQ(Date::fromTimeIntervalSince1970(951782400).description(), u"2000-02-29 00:00:00 +0000");
    EXPECT_EQ(Date(1.0 / 0.0).description(), u"(invalid date)");
}

TEST(Exception, Fields) {
    auto info = std::make_shared<DictionaryBox>(DictionaryBox{{u"ErrorCode", box(14801)}});
    Exception e(u"MessagingClientException", u"no \u00F1", info);
    EXPECT_EQ(e.name(), u"MessagingClientException");
    EXPECT_EQ(e.reason(), u"no \u00F1");
    // Shared pointers compare by address, so this asks for the very same dictionary, not an equal
    // copy.
    EXPECT_EQ(e.userInfo(), info);
    EXPECT_STREQ(e.what(), "MessagingClientException: no \xC3\xB1");
    EXPECT_EQ(e.description(), u"MessagingClientException: no \u00F1");

    Exception bare(u"X");
    // A reason that wasn't given is absent, not empty, and what() is then the name without a
    // colon.
    EXPECT_FALSE(bare.reason().has_value());
    EXPECT_EQ(bare.userInfo(), nullptr);
    EXPECT_STREQ(bare.what(), "X");
}

TEST(Exception, NullArgumentHasEmptyReason) {
    try {
        throwNullArgument();
        // Reached only if the call returned without throwing.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), exception_names::kNullArgument);
        EXPECT_EQ(e.reason(), u"");
        EXPECT_STREQ(e.what(), "NullArgumentException");
    }
    EXPECT_THROW(throwRange(u"index 5 beyond 3"), Exception);
}

}  // namespace
}  // namespace platform
