#include "objectlayer/query/metadata/ZYRCompositeTest.h"

#include <string>

#include "platform/core/Format.h"

namespace objectlayer {

ZYRCompositeTest::ZYRCompositeTest() : operands_(ZYRObjectList::getInstance()) {}

ZYRCompositeTest::~ZYRCompositeTest() = default;

std::shared_ptr<ZYRCompositeTest> ZYRCompositeTest::getInstance() {
    return std::make_shared<ZYRCompositeTest>();
}

void ZYRCompositeTest::setOperands(std::shared_ptr<ZYRObjectList> operands) {
    operands_ = operands ? std::move(operands) : ZYRObjectList::getInstance();
}

std::u16string ZYRCompositeTest::description() const {
    std::u16string joined;
    const std::u16string separator = operator_value_ == kAnd ? u" AND " : operator_value_ == kOr ? u" OR " : u", ";
    for (int32_t i = 0; i < operands_->size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += platform::describe(operands_->item(i));
    }
    if (operator_value_ == kNot)
        return u"NOT(" + joined + u")";
    if (operator_value_ == kAnd || operator_value_ == kOr)
        return u"(" + joined + u")";
    return platform::format(u"op%d(%@)", operator_value_, joined);
}

}  // namespace objectlayer
