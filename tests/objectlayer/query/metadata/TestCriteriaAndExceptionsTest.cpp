#include <gtest/gtest.h>

#include <memory>

#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/query/metadata/ZYRTestCriteria.h"

namespace objectlayer {
namespace {

// A leaf condition, as the attribute test will be.
struct Leaf : ZYRTestCriteria {
    explicit Leaf(std::u16string text) : text(std::move(text)) {}
    std::u16string description() const override { return text; }
    std::u16string text;
};

std::shared_ptr<ZYRTestCriteria> leaf(std::u16string text) {
    return std::make_shared<Leaf>(std::move(text));
}

platform::ObjectPtr operand(const ZYRCompositeTest& test, int32_t index) {
    return test.operands()->item(index);
}

TEST(MetadataTestCriteria, AndOrKeepOperandOrder) {
    auto a = leaf(u"a");
    auto b = leaf(u"b");
    auto ab = a->and_(b);
    auto ba = b->and_(a);
    auto aOrB = a->or_(b);
    EXPECT_EQ(ab->operator_(), ZYRCompositeTest::AND());
    EXPECT_EQ(aOrB->operator_(), ZYRCompositeTest::OR());
    ASSERT_EQ(ab->operands()->size(), 2);
    EXPECT_EQ(operand(*ab, 0), a);
    EXPECT_EQ(operand(*ab, 1), b);
    EXPECT_EQ(operand(*ba, 0), b);
    EXPECT_EQ(operand(*ba, 1), a);
    EXPECT_EQ(operand(*aOrB, 0), a);
    EXPECT_EQ(aOrB->description(), u"(a OR b)");
}

TEST(MetadataTestCriteria, CombinatorsLeaveTheirOperandsUnchanged) {
    auto a = ZYRCompositeTest::getInstance();
    a->setOperator(ZYRCompositeTest::kAnd);
    auto inner = leaf(u"x");
    a->operands()->add(inner);
    auto b = leaf(u"b");

    auto combined = a->or_(b);
    EXPECT_NE(combined, a);
    EXPECT_EQ(a->operator_(), ZYRCompositeTest::kAnd);
    ASSERT_EQ(a->operands()->size(), 1);
    EXPECT_EQ(operand(*a, 0), inner);
    EXPECT_EQ(combined->operands()->size(), 2);
}

TEST(MetadataTestCriteria, NotWrapsTheReceiverOnce) {
    auto a = leaf(u"a");
    auto notA = a->not_();
    EXPECT_EQ(notA->operator_(), ZYRCompositeTest::NOT());
    ASSERT_EQ(notA->operands()->size(), 1);
    EXPECT_EQ(operand(*notA, 0), a);
    auto notNotA = notA->not_();
    ASSERT_EQ(notNotA->operands()->size(), 1);
    EXPECT_EQ(operand(*notNotA, 0), notA);
    EXPECT_EQ(notNotA->description(), u"NOT(NOT(a))");
}

TEST(MetadataTestCriteria, NullArgumentIsKeptAsAnAbsentSecondOperand) {
    auto a = leaf(u"a");
    auto aOrNothing = a->or_(nullptr);
    ASSERT_EQ(aOrNothing->operands()->size(), 2);
    EXPECT_EQ(operand(*aOrNothing, 1), nullptr);
    EXPECT_EQ(a->finishInit(), a);
}

TEST(MetadataTestCriteria, OperatorCodes) {
    EXPECT_EQ(ZYRCompositeTest::NOT(), 1);
    EXPECT_EQ(ZYRCompositeTest::AND(), 2);
    EXPECT_EQ(ZYRCompositeTest::OR(), 3);
    auto fresh = ZYRCompositeTest::getInstance();
    EXPECT_EQ(fresh->operator_(), 0);
    EXPECT_EQ(fresh->operands()->size(), 0);
}

TEST(MetadataLookupExceptions, GetInstanceCarriesCodeReasonAndName) {
    const struct {
        ZYRBaseException exception;
        int32_t code;
        const char16_t* name;
        const char16_t* reason;
    } cases[] = {
        {ZYRNoSuchAttributeException::getInstance(), 22100, u"ZYRNoSuchAttributeException", u"no such attribute"},
        {ZYRNoSuchOperationException::getInstance(), 22300, u"ZYRNoSuchOperationException", u"no such operation"},
        {ZYRNoSuchClassException::getInstance(), 33000, u"ZYRNoSuchClassException", u"no such class"},
        {ZYRNoSuchParameterException::getInstance(), 35000, u"ZYRNoSuchParameterException", u"no such parameter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.exception.errorCode(), c.code);
        EXPECT_EQ(c.exception.name(), c.name);
        EXPECT_EQ(c.exception.reason(), c.reason);
        EXPECT_EQ(c.exception.message(), c.reason);
    }
}

TEST(MetadataLookupExceptions, FactoriesLeaveMissingValuesAbsent) {
    auto one = ZYRNoSuchClassException::noSuchClassExceptionWithErrorCode(33000);
    EXPECT_EQ(one.errorCode(), 33000);
    EXPECT_EQ(one.reason(), std::nullopt);
    EXPECT_EQ(one.arguments(), std::nullopt);
    EXPECT_EQ(one.cause(), nullptr);
    EXPECT_EQ(one.name(), u"ZYRNoSuchClassException");

    auto cause = std::make_exception_ptr(ZYRNoSuchParameterException::getInstance());
    auto four = ZYRNoSuchAttributeException::noSuchAttributeExceptionWithErrorCode(
        22100, u"text", ZYRBaseException::Arguments{platform::box(u"x")}, cause);
    EXPECT_EQ(four.reason(), u"text");
    ASSERT_TRUE(four.arguments().has_value());
    EXPECT_EQ(four.arguments()->size(), 1u);
    EXPECT_EQ(four.cause(), cause);

    EXPECT_EQ(ZYRNoSuchAttributeException().errorCode(), 0);
    EXPECT_EQ(ZYRNoSuchOperationException::withDefaultCode().errorCode(), 22300);
    EXPECT_EQ(ZYRNoSuchClassException::withDefaultCode().errorCode(), 33000);
    EXPECT_EQ(ZYRNoSuchParameterException::withDefaultCode().errorCode(), 35000);
    ZYRNoSuchParameterException parameter;
    parameter.initFields();
    EXPECT_EQ(parameter.errorCode(), 35000);
    EXPECT_EQ(ZYRNoSuchOperationException::newInstance().reason(), u"no such operation");
}

TEST(MetadataLookupExceptions, AreCaughtAsBaseExceptions) {
    try {
        throw ZYRNoSuchOperationException::noSuchOperationExceptionWithErrorCode(22300);
    } catch (const ZYRBaseException& e) {
        EXPECT_EQ(e.errorCode(), 22300);
        EXPECT_EQ(e.name(), u"ZYRNoSuchOperationException");
    }
}

}  // namespace
}  // namespace objectlayer
