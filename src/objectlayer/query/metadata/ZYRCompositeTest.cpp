#include "objectlayer/query/metadata/ZYRCompositeTest.h"

#include <string>
#include <vector>

#include "platform/core/Format.h"

namespace objectlayer {

ZYRCompositeTest::ZYRCompositeTest() : operands_(ZYRObjectList::getInstance()) {}

// A long chain of composites (a generated search over many terms) would otherwise be released one nested
// destructor per level; the operands that only this tree holds are taken apart here, in a loop.
ZYRCompositeTest::~ZYRCompositeTest() {
    if (!operands_)
        return;
    std::vector<std::shared_ptr<ZYRObjectList>> pending{std::move(operands_)};
    while (!pending.empty()) {
        const auto list = std::move(pending.back());
        pending.pop_back();
        if (!list || list.use_count() != 1)
            continue;
        for (int32_t i = 0; i < list->size(); ++i) {
            auto child = std::dynamic_pointer_cast<ZYRCompositeTest>(list->item(i));
            if (child && child.use_count() == 2 && child->operands_)  // the list's reference and this one
                pending.push_back(std::move(child->operands_));
        }
        list->clear();
    }
}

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
