#include "objectlayer/query/ZYRAttributeTest.h"

#include "platform/core/Format.h"

namespace objectlayer {

ZYRAttributeTest::Ptr ZYRAttributeTest::make(std::u16string attribute, int32_t op, platform::ObjectPtr value) {
    auto test = getInstance();
    test->setAttribute(std::move(attribute));
    test->setOperator(op);
    test->setTestValue(std::move(value));
    return test;
}

std::u16string ZYRAttributeTest::description() const {
    return platform::format(u"%@ op%d %@", attribute_, operator_value_, platform::describe(testValue_));
}

}  // namespace objectlayer
