// Shared pieces of the time tests: a fixture that moves the whole process into another time zone and back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/core/Date.h"
#include "platform/time/Calendar.h"
#include "platform/time/TimeZone.h"

namespace platform::testing {

// 2013-05-06 07:08:09.123 GMT (a Monday).
inline Date sampleInstant() {
    return *Calendar::gmt().date(2013, 5, 6, 7, 8, 9, 123);
}

// Sets TZ and the current zone (ICU's default with it) for the test, and restores both afterwards.
class ForeignZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        savedZone_ = TimeZone::current();
    }
    void TearDown() override {
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        TimeZone::setCurrent(*savedZone_);
    }
    // Moves the process into the zone the way a user changing the device's zone would: the environment first,
    // then the platform re-reads the host zone.
    void moveProcessTo(const char* id) {
        setenv("TZ", id, 1);
        tzset();
        const TimeZone zone = TimeZone::resetCurrentToHost();
        ASSERT_EQ(zone.id(), id);
    }

  private:
    std::optional<std::string> savedTz_;
    std::optional<TimeZone> savedZone_;
};

}  // namespace platform::testing
