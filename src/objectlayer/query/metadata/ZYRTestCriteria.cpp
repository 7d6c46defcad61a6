#include "objectlayer/query/metadata/ZYRTestCriteria.h"

#include "objectlayer/query/metadata/ZYRCompositeTest.h"

namespace objectlayer {

ZYRTestCriteria::~ZYRTestCriteria() = default;

std::shared_ptr<ZYRCompositeTest> ZYRTestCriteria::combine(int32_t op, const std::shared_ptr<ZYRTestCriteria>* other) {
    auto composite = ZYRCompositeTest::getInstance();
    composite->setOperator(op);
    auto operands = ZYRObjectList::listWithCapacity(other ? 2 : 1);
    operands->add(shared_from_this());
    if (other)
        operands->add(*other);
    composite->setOperands(std::move(operands));
    composite->finishInit();
    return composite;
}

std::shared_ptr<ZYRCompositeTest> ZYRTestCriteria::not_() {
    return combine(ZYRCompositeTest::kNot, nullptr);
}

std::shared_ptr<ZYRCompositeTest> ZYRTestCriteria::and_(const std::shared_ptr<ZYRTestCriteria>& other) {
    return combine(ZYRCompositeTest::kAnd, &other);
}

std::shared_ptr<ZYRCompositeTest> ZYRTestCriteria::or_(const std::shared_ptr<ZYRTestCriteria>& other) {
    return combine(ZYRCompositeTest::kOr, &other);
}

std::shared_ptr<ZYRTestCriteria> ZYRTestCriteria::finishInit() {
    return std::static_pointer_cast<ZYRTestCriteria>(shared_from_this());
}

}  // namespace objectlayer
