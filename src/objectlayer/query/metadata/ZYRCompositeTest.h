// ZYRCompositeTest: the condition that combines its operands with NOT (1), AND (2) or OR (3).
//
// `operator` is a C++ keyword, so the field's getter is operator_(); its setter is setOperator(). The operands are
// a ZYRObjectList of conditions (an absent operand is held as the list's null marker). A new composite has the
// operator 0 and an empty operand list. The query translator reads the fields; nothing here checks that the number
// of operands suits the operator.
//
// Threads: no lock; built by one thread, read by many afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include "objectlayer/query/metadata/ZYRTestCriteria.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

class ZYRCompositeTest : public ZYRTestCriteria {
  public:
    static constexpr int32_t kNot = 1;
    static constexpr int32_t kAnd = 2;
    static constexpr int32_t kOr = 3;
    // The operator codes as class operations.
    static int32_t NOT() { return kNot; }
    static int32_t AND() { return kAnd; }
    static int32_t OR() { return kOr; }

    ZYRCompositeTest();
    ~ZYRCompositeTest() override;

    // A new composite with no operands.
    static std::shared_ptr<ZYRCompositeTest> getInstance();

    int32_t operator_() const { return operator_value_; }
    void setOperator(int32_t op) { operator_value_ = op; }
    // Never nullptr: setOperands(nullptr) stores a new empty list.
    const std::shared_ptr<ZYRObjectList>& operands() const { return operands_; }
    void setOperands(std::shared_ptr<ZYRObjectList> operands);

    // "NOT(a)", "(a AND b)", "(a OR b)" with the operands' descriptions; other operators as "op<n>(a, b)".
    std::u16string description() const override;

  private:
    int32_t operator_value_ = 0;
    std::shared_ptr<ZYRObjectList> operands_;
};

}  // namespace objectlayer
