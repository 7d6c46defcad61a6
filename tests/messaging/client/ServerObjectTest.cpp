// Server-callable objects: the internal object leaves every request's parameters as they came.
#include <gtest/gtest.h>

#include "messaging/client/CqdcaObject.h"
#include "messaging/common/CqdParam.h"
#include "messaging/common/LastError.h"

TEST(ServerObjectTest, InternalObjectLeavesTheParametersAlone) {
    qd::CqdcaInternalObject object(qd::kInternalObjectName);
    EXPECT_EQ(object.getName().value(), "QDInternal_Obj");
    for (const char* method : {"QDInternal_ACR", "Anything"}) {
        SCOPED_TRACE(method);
        qd::CqdParamList list;
        qd::CqdParam* p = list.AddNew();
        p->setName("A");
        ASSERT_EQ(p->SetType3Value(5), 0);
        GetLastErr()->Clear();
        object.Run(method, list);
        EXPECT_EQ(GetLastErr()->ErrorCode(), 0);
        ASSERT_EQ(list.GetParamCount(), 1u);
        EXPECT_EQ(list.GetParamByIndex(0)->GetInt64(), 5);
        EXPECT_EQ(list.GetParamByIndex(0)->getName(), "A");
    }
}
