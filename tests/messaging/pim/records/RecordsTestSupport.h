// Shared pieces of the records tests: a fixed device zone for the duration of a test, and a recorder of the
// failed assertions a piece of code raises.
#pragma once

#include <string>
#include <vector>

#include "messaging/common/Assert.h"
#include "platform/time/TimeZone.h"

// Sets the device zone by IANA id; the host's zone comes back at the end of the scope.
class ZoneScope {
  public:
    explicit ZoneScope(const char* id) { platform::TimeZone::setCurrent(*platform::TimeZone::named(id)); }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;
    ~ZoneScope() { platform::TimeZone::resetCurrentToHost(); }
};

// Records the expression of every failed assertion while it lives.
class AssertRecorder {
  public:
    AssertRecorder() {
        setAssertionHandler([this](const AssertionFailure& f) { expressions.emplace_back(f.expression); });
    }
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;
    ~AssertRecorder() { setAssertionHandler(nullptr); }
    bool saw(const std::string& expression) const {
        for (const auto& e : expressions)
            if (e == expression)
                return true;
        return false;
    }
    std::vector<std::string> expressions;
};
