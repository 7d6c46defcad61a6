// The functions that reach outside the value layer: the synchronisation client's notification routine and
// the UUID generator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/values/CVCounted.h"
#include "engine/sql/functions/CVBuiltinFunctions.h"
#include "engine/values/ValueTestSupport.h"

namespace {

std::string gSeen;

int notificationRoutine(const char* parameterText, const char* first, const char* third, char* result,
                        uint32_t* length) {
    gSeen = std::string(parameterText) + "|" + first + "|" + (third != nullptr ? third : "<none>");
    if (std::strcmp(first, "fail") == 0)
        return 0;
    const char answer[] = "queued";
    std::memcpy(result, answer, sizeof answer - 1);
    *length = sizeof answer - 1;
    return 1;
}

class SystemFunctionTest : public ValueTest {
  protected:
    void TearDown() override {
        cvEngineGlobals().serverNotification = nullptr;
        ValueTest::TearDown();
    }
    int Call(unsigned id, CVValue* result, std::initializer_list<CVValue*> values, const bool* nulls = nullptr) {
        CVValue refs[4];
        uint16_t n = 0;
        for (CVValue* v : values) {
            refs[n].Set(0xFFFF, v->data, v->type, v->size);
            ++n;
        }
        return cvCallBuiltin(id, result, CVFnArgs{refs, nulls, n});
    }
};

TEST_F(SystemFunctionTest, ServerNotificationGoesThroughTheRegisteredRoutine) {
    CVValue a(kCVVarchar, 20), b(kCVVarchar, 20), c(kCVVarchar, 20), out(kCVVarchar, 40);
    a.SetCString("subject");
    b.SetCString("host=x");
    c.SetCString("extra");
    EXPECT_EQ(Call(74, &out, {&a, &b, &c}), kCVFnNoResult);
    EXPECT_EQ(Code(), -1092);
    Clear();
    cvEngineGlobals().serverNotification = notificationRoutine;
    EXPECT_EQ(Call(74, &out, {&a, &b, &c}), kCVFnResult);
    EXPECT_EQ(gSeen, "stream=host=x|subject|extra");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data + 2), cvCountedLength(out.data)), "queued");
    const bool thirdNull[] = {false, false, true};
    EXPECT_EQ(Call(74, &out, {&a, &b, &c}, thirdNull), kCVFnResult);
    EXPECT_EQ(gSeen, "stream=host=x|subject|<none>");
    a.SetCString("fail");
    EXPECT_EQ(Call(74, &out, {&a, &b, &c}), kCVFnNoResult);
    EXPECT_EQ(Code(), 0);
}

TEST_F(SystemFunctionTest, UuidsRoundTripThroughText) {
    CVValue id(kCVUniqueIdentifier, 16), text(kCVVarchar, 36), back(kCVUniqueIdentifier, 16);
    ASSERT_EQ(Call(83, &id, {}), kCVFnResult);
    ASSERT_EQ(cvCountedLength(id.data), 16);
    ASSERT_EQ(Call(142, &text, {&id}), kCVFnResult);
    ASSERT_EQ(cvCountedLength(text.data), 36);
    ASSERT_EQ(Call(124, &back, {&text}), kCVFnResult);
    EXPECT_EQ(std::memcmp(id.data, back.data, 18), 0);
    CVValue bad(kCVVarchar, 10);
    bad.SetCString("not-a-uuid");
    EXPECT_EQ(Call(124, &back, {&bad}), kCVFnNoResult);
    EXPECT_EQ(Code(), -157);
}

}  // namespace
