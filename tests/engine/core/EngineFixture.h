// Registers a context with the engine for the length of a test and runs it as one request, with a fatal
// handler that throws so that a test can assert the fatal path is (or is not) reached.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"

struct CVFatalReached : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class EngineRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previousHandler_ = cvSetFatalHandler([](const char* text) { throw CVFatalReached(text); });
        ctx_.Init();
        ctx_.SetConnectionSlot(kCVNoConnectionSlot);
        ASSERT_EQ(cvEngineInitMutex(&ctx_), 1);
        cvEngineMutexUnlock();
        cvEngineEnter(&ctx_);
    }

    void TearDown() override {
        cvCurrent().database = nullptr;
        cvUnregisterContext();
        cvSetFatalHandler(previousHandler_);
    }

    // Makes db the current database of the request.
    void useDatabase(CVDbState* db) { cvCurrent().database = db; }

    std::string errorText() const {
        CVError block;
        block.CopyFromContext(&ctx_);
        char text[256];
        cvErrorGetString(&block, text, sizeof text);
        return text;
    }

    CVContext ctx_;
    CVFatalHandler previousHandler_ = nullptr;
};
