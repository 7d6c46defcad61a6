/*
 * Checks the mapping between log level numbers and names, and the logger base class that filters
 * by level, fills a record and saves it. FakeLogger supplies the record through the creation hook
 * and keeps it, so a test can inspect what the base class set on it. FakeRecord stands in for
 * storage and can be told to fail on save.
 */
#include "objectlayer/trace/ZYRLogLevel.h"

#include <gtest/gtest.h>

#include <vector>

#include "objectlayer/trace/ZYRAbstractLogger.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {
namespace {

// Returns the code of the assertion exception the action raises, or -1 if it returns normally. An
// exception of another type passes through and fails the test.
int32_t assertionCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const ZYRAssertionFailedException& error) {
        return error.errorCode();
    }
    return -1;
}

TEST(ZYRLogLevel, NamesAndValuesBothWays) {
    const std::vector<std::pair<int32_t, std::u16string>> table = {{1, u"trace"}, {2, u"debug"}, {3, u"info"},
                                                                   {4, u"warn"},  {5, u"error"}, {6, u"fatal"}};
    for (const auto& [level, name] : table) {
        EXPECT_EQ(ZYRLogLevel::toString(level), name);
        EXPECT_EQ(ZYRLogLevel::fromString(name), level);
    }
    // Names are matched without regard to case.
    EXPECT_EQ(ZYRLogLevel::fromString(u"Error"), ZYRLogLevel::ERROR());
    EXPECT_EQ(ZYRLogLevel::fromString(u"FATAL"), 6);
    EXPECT_EQ(ZYRLogLevel::TRACE(), 1);
    EXPECT_EQ(ZYRLogLevel::Debug(), 2);
}

// The name must match as a whole: an empty text, a trailing space and an absent value are refused
// just like an unknown word.
TEST(ZYRLogLevel, UnknownNamesAndValuesRaise21999) {
    for (const std::optional<std::u16string>& name :
         {std::optional<std::u16string>(u"verbose"), std::optional<std::u16string>(u""),
          std::optional<std::u16string>(u"error "), std::optional<std::u16string>()})
        EXPECT_EQ(assertionCode([&] { ZYRLogLevel::fromString(name); }), 21999);
    // 0 and 7 lie just outside the valid range of 1 to 6. A logger can still have 0 as its
    // minimum, but that value has no name.
    for (int32_t level : {0, 7, -1})
        EXPECT_EQ(assertionCode([&] { ZYRLogLevel::toString(level); }), 21999);
}

// The result is a sign and not a difference: 2 against 5 gives -1, not -3.
TEST(ZYRLogLevel, CompareLevels) {
    EXPECT_EQ(ZYRLogLevel::compareLevels(ZYRLogLevel::FATAL(), ZYRLogLevel::TRACE()), 1);
    EXPECT_EQ(ZYRLogLevel::compareLevels(2, 5), -1);
    EXPECT_EQ(ZYRLogLevel::compareLevels(4, 4), 0);
}

// Keeps its fields in memory; save either sets a flag or throws, depending on failSave.
class FakeRecord : public ZYRLogRecord {
  public:
    int32_t level() override { return level_; }
    void setLevel(int32_t level) override { level_ = level; }
    std::optional<std::u16string> message() override { return message_; }
    void setMessage(const std::optional<std::u16string>& message) override { message_ = message; }
    std::optional<platform::Date> timestamp() override { return timestamp_; }
    void setTimestamp(const std::optional<platform::Date>& timestamp) override { timestamp_ = timestamp; }
    void save() override {
        if (failSave)
            throw ZYRPersistenceException(3000, u"disk full");
        saved = true;
    }
    bool failSave = false;
    bool saved = false;

  private:
    int32_t level_ = 0;
    std::optional<std::u16string> message_;
    std::optional<platform::Date> timestamp_;
};

class FakeLogger : public ZYRAbstractLogger {
  public:
    std::vector<std::shared_ptr<FakeRecord>> made;
    bool failSave = false;

  protected:
    // Called by the base class when it needs a record. The failure switch is copied into the
    // record here, so a test must set it on the logger before the logging call.
    std::shared_ptr<ZYRLogRecord> createRealLogRecord() override {
        auto record = std::make_shared<FakeRecord>();
        record->failSave = failSave;
        made.push_back(record);
        return record;
    }
};

TEST(ZYRAbstractLogger, ANewLoggerRecordsEveryLevel) {
    FakeLogger logger;
    // 0 is below the lowest real level, trace at 1, so nothing is filtered out.
    EXPECT_EQ(logger.getLogLevel(), 0);
    const platform::Date before = platform::Date::now();
    logger.trace(u"t");
    ASSERT_EQ(logger.made.size(), 1u);
    EXPECT_EQ(logger.made[0]->level(), 1);
    EXPECT_EQ(logger.made[0]->message(), u"t");
    EXPECT_TRUE(logger.made[0]->saved);
    // An empty optional compares less than any date, so this also fails if the logger sets no
    // timestamp.
    EXPECT_GE(logger.made[0]->timestamp(), before);
}

TEST(ZYRAbstractLogger, MinimumLevelFiltersBelowIt) {
    FakeLogger logger;
    // The minimum is inclusive: warn, at 4, is still recorded, while 1 to 3 are dropped.
    logger.setLogLevel(ZYRLogLevel::WARN());
    logger.trace(u"a");
    logger.debug(u"b");
    logger.info(u"c");
    // No record was even created for the filtered calls, so the level is tested before the
    // creation hook runs.
    EXPECT_TRUE(logger.made.empty());
    logger.warn(u"w");
    logger.error(u"e");
    logger.fatal(u"f");
    ASSERT_EQ(logger.made.size(), 3u);
    EXPECT_EQ(logger.made[0]->level(), 4);
    EXPECT_EQ(logger.made[1]->level(), 5);
    EXPECT_EQ(logger.made[2]->level(), 6);
    for (const auto& record : logger.made)
        EXPECT_TRUE(record->saved);
}

TEST(ZYRAbstractLogger, SaveFailuresReachTheCaller) {
    FakeLogger logger;
    logger.failSave = true;
    try {
        logger.error(u"x");
        FAIL() << "no exception";
    } catch (const ZYRPersistenceException& error) {
        // The storage error arrives with its type and code unchanged; the logger does not swallow
        // or wrap it.
        EXPECT_EQ(error.errorCode(), 3000);
    }
}

}  // namespace
}  // namespace objectlayer
