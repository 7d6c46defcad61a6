// A running engine request for the value tests: the context is registered and entered, so that errors
// post into it; the options, "now" and the time zone are fixed so that no test depends on the machine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVError.h"
#include "engine/core/values/CVCalendar.h"
#include "engine/core/values/CVValueOptions.h"

// 2024-01-05 14:07:09.120 UTC.
constexpr int64_t kTestNowMicros = 1704463629120000;

class ValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx_.Init();
        ctx_.SetConnectionSlot(kCVNoConnectionSlot);
        ASSERT_EQ(cvEngineInitMutex(&ctx_), 1);
        cvEngineMutexUnlock();
        cvEngineEnter(&ctx_);
        options_ = cvValueOptionsFromParms(nullptr);
        cvSetValueOptions(&options_);
        cvSetTimeSource(&clock_);
    }
    void TearDown() override {
        cvSetTimeSource(nullptr);
        cvSetValueOptions(nullptr);
        cvUnregisterContext();
    }

    int32_t Code() const { return ctx_.sqlcode; }
    std::vector<std::string> Parms() const {
        std::vector<std::string> out;
        std::string current;
        for (int i = 0; i < ctx_.parmLength; ++i) {
            if (ctx_.parms[i] == '\0') {
                out.push_back(current);
                current.clear();
            } else {
                current += ctx_.parms[i];
            }
        }
        return out;
    }
    // Clears the error so that the next step of a test starts clean.
    void Clear() {
        ctx_.ClearError();
        cvCurrent().errorPosted = 0;
    }

    CVContext ctx_{};
    CVValueOptions options_;
    CVFixedTimeSource clock_{kTestNowMicros, 0};
};
