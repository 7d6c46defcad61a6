// ZYRAttributeTest: one attribute, one operator, one value. The attribute is written in the select-item syntax
// ([aggregate "("] [alias "."] attribute [")"]); the value is a plain value (a text, number, date, boolean or binary
// box), a ZYRObjectList of plain values (IN), a ZYRQuery (IN, EXISTS or a scalar comparison) or a ZYRColumn (a
// comparison of two columns). The statement builder writes it (see ZYRStatementBuilderRBS); the value always goes
// in as a bound parameter.
//
// `operator` is a C++ keyword: the field is operator_() / setOperator(); `in` is spelt in().
// Threads: no lock; built by one thread, read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "objectlayer/query/metadata/ZYRTestCriteria.h"
#include "platform/core/Object.h"

namespace objectlayer {

class ZYRAttributeTest : public ZYRTestCriteria {
  public:
    using Ptr = std::shared_ptr<ZYRAttributeTest>;

    // The operator codes.
    static constexpr int32_t kIsNull = 1;
    static constexpr int32_t kNotNull = 2;
    static constexpr int32_t kEqual = 3;
    static constexpr int32_t kNotEqual = 4;
    static constexpr int32_t kLike = 5;
    static constexpr int32_t kNotLike = 6;
    static constexpr int32_t kMatch = 7;
    static constexpr int32_t kNotMatch = 8;
    static constexpr int32_t kLessThan = 9;
    static constexpr int32_t kLessEqual = 10;
    static constexpr int32_t kGreaterThan = 11;
    static constexpr int32_t kGreaterEqual = 12;
    static constexpr int32_t kContains = 13;
    static constexpr int32_t kNotContains = 14;
    static constexpr int32_t kStartsWith = 15;
    static constexpr int32_t kNotStartsWith = 16;
    static constexpr int32_t kEndsWith = 17;
    static constexpr int32_t kNotEndsWith = 18;
    static constexpr int32_t kIn = 19;
    static constexpr int32_t kNotIn = 20;
    static constexpr int32_t kExists = 21;
    static constexpr int32_t kNotExists = 22;

    static std::shared_ptr<ZYRAttributeTest> getInstance() { return std::make_shared<ZYRAttributeTest>(); }
    static Ptr make(std::u16string attribute, int32_t op, platform::ObjectPtr value = nullptr);

    static Ptr isNull(std::u16string attribute) { return make(std::move(attribute), kIsNull); }
    static Ptr notNull(std::u16string attribute) { return make(std::move(attribute), kNotNull); }
#define ZYR_ATTRIBUTE_TEST_FACTORY(name, code)                             \
    static Ptr name(std::u16string attribute, platform::ObjectPtr value) { \
        return make(std::move(attribute), code, std::move(value));         \
    }
    ZYR_ATTRIBUTE_TEST_FACTORY(equal, kEqual)
    ZYR_ATTRIBUTE_TEST_FACTORY(notEqual, kNotEqual)
    ZYR_ATTRIBUTE_TEST_FACTORY(like, kLike)
    ZYR_ATTRIBUTE_TEST_FACTORY(notLike, kNotLike)
    ZYR_ATTRIBUTE_TEST_FACTORY(match, kMatch)
    ZYR_ATTRIBUTE_TEST_FACTORY(notMatch, kNotMatch)
    ZYR_ATTRIBUTE_TEST_FACTORY(lessThan, kLessThan)
    ZYR_ATTRIBUTE_TEST_FACTORY(lessEqual, kLessEqual)
    ZYR_ATTRIBUTE_TEST_FACTORY(greaterThan, kGreaterThan)
    ZYR_ATTRIBUTE_TEST_FACTORY(greaterEqual, kGreaterEqual)
    ZYR_ATTRIBUTE_TEST_FACTORY(contains, kContains)
    ZYR_ATTRIBUTE_TEST_FACTORY(notContains, kNotContains)
    ZYR_ATTRIBUTE_TEST_FACTORY(startsWith, kStartsWith)
    ZYR_ATTRIBUTE_TEST_FACTORY(notStartsWith, kNotStartsWith)
    ZYR_ATTRIBUTE_TEST_FACTORY(endsWith, kEndsWith)
    ZYR_ATTRIBUTE_TEST_FACTORY(notEndsWith, kNotEndsWith)
    ZYR_ATTRIBUTE_TEST_FACTORY(in, kIn)
    ZYR_ATTRIBUTE_TEST_FACTORY(notIn, kNotIn)
    ZYR_ATTRIBUTE_TEST_FACTORY(exists, kExists)
    ZYR_ATTRIBUTE_TEST_FACTORY(notExists, kNotExists)
#undef ZYR_ATTRIBUTE_TEST_FACTORY

    const std::u16string& attribute() const {
        return attribute_;
    }
    void setAttribute(std::u16string attribute) {
        attribute_ = std::move(attribute);
    }
    int32_t operator_() const {
        return operator_value_;
    }
    void setOperator(int32_t op) {
        operator_value_ = op;
    }
    const platform::ObjectPtr& testValue() const {
        return testValue_;
    }
    void setTestValue(platform::ObjectPtr value) {
        testValue_ = std::move(value);
    }

    // "attribute <op> value", for logs.
    std::u16string description() const override;

  private:
    std::u16string attribute_;
    int32_t operator_value_ = kEqual;
    platform::ObjectPtr testValue_;
};

}  // namespace objectlayer
