// ZYRTestCriteria: the base of every query condition (attribute tests, composite tests), with the three
// combinators that the dynamic searches and the entity persistence use to join conditions.
//
// `and`, `or` and `not` are C++ keywords, so the combinators are named and_(), or_() and not_(). Each returns a new
// ZYRCompositeTest (operator AND 2, OR 3, NOT 1) whose operands are the receiver and then the argument; neither is
// changed, and the operands are shared, not copied. The receiver must be held by a std::shared_ptr (the composite
// keeps a reference to it); calling a combinator on an object that is not throws std::bad_weak_ptr.
//
// Threads: no lock; a condition is built by one thread and may be read by many afterwards.
#pragma once

#include <memory>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRCompositeTest;

class ZYRTestCriteria : public platform::Object {
  public:
    ~ZYRTestCriteria() override;

    // NOT: a composite with the one operand, the receiver.
    std::shared_ptr<ZYRCompositeTest> not_();
    // AND / OR: a composite with the operands receiver, other (other may be nullptr: it is kept as an absent
    // operand).
    std::shared_ptr<ZYRCompositeTest> and_(const std::shared_ptr<ZYRTestCriteria>& other);
    std::shared_ptr<ZYRCompositeTest> or_(const std::shared_ptr<ZYRTestCriteria>& other);

    // The receiver itself.
    std::shared_ptr<ZYRTestCriteria> finishInit();
    // Nothing to set up.
    virtual void initFields() {}
    static void initialize() {}

  private:
    std::shared_ptr<ZYRCompositeTest> combine(int32_t op, const std::shared_ptr<ZYRTestCriteria>* other);
};

}  // namespace objectlayer
