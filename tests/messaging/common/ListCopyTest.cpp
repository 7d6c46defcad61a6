#include <gtest/gtest.h>

#include "messaging/common/ECList.h"
#include "messaging/common/ECString.h"

namespace {

// A copy's cursor sits on the copy of the source's cursor element (head, middle, tail or none), and it is the
// copy's own: moving it does not move the source's.
TEST(ListCopyTest, CopyKeepsCursorPosition) {
    struct Case {
        int steps;  // GetNext calls after GetFirst; -1: no cursor
        const char* expected;
    };
    for (const Case& c : {Case{-1, nullptr}, Case{0, "a"}, Case{1, "b"}, Case{2, "c"}}) {
        ECList<ECString> source;
        for (const char* s : {"a", "b", "c"})
            source.AddLast(ECString(s));
        if (c.steps >= 0) {
            source.GetFirst();
            for (int i = 0; i < c.steps; ++i)
                source.GetNext();
        }
        ECList<ECString> constructed(source);
        ECList<ECString> assigned;
        assigned.AddLast(ECString("old"));
        assigned.GetFirst();
        assigned = source;
        for (ECList<ECString>* copy : {&constructed, &assigned}) {
            ASSERT_EQ(3, copy->GetLength());
            ECString* cur = copy->GetCur();
            if (c.expected == nullptr) {
                EXPECT_EQ(nullptr, cur);
                continue;
            }
            ASSERT_NE(nullptr, cur) << c.steps;
            EXPECT_STREQ(c.expected, cur->GetString());
            EXPECT_NE(source.GetCur(), cur);  // an element of the copy, not of the source
            // InsertAfter works at the copy's cursor.
            ASSERT_EQ(0, copy->InsertAfter(ECString("x")));
            std::string order;
            for (ECString* s = copy->GetFirst(); s != nullptr; s = copy->GetNext())
                order += s->str();
            EXPECT_EQ(std::string("abc").insert(static_cast<size_t>(c.steps) + 1, "x"), order);
        }
        if (c.expected != nullptr) {
            EXPECT_STREQ(c.expected, source.GetCur()->GetString());
        }
    }
    ECList<ECString> self;
    self.AddLast(ECString("a"));
    self.AddLast(ECString("b"));
    self.GetFirst();
    self.GetNext();
    ECList<ECString>& alias = self;
    self = alias;
    ASSERT_EQ(2, self.GetLength());
    EXPECT_STREQ("b", self.GetCur()->GetString());
}

}  // namespace
