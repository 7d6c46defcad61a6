// Resolves "SELECT <expr>" without a table, assigns result slots and evaluates the first select item, inside
// an engine request of the fixture's own context, so that every expression case is one line of a table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/CVCurrent.h"
#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"

class ExprHarness {
  public:
    explicit ExprHarness(const std::string& expression, bool evaluate = true);
    ~ExprHarness();
    ExprHarness(const ExprHarness&) = delete;
    ExprHarness& operator=(const ExprHarness&) = delete;

    bool parsed = false;
    int32_t compileCode = 0;        // statement error after parse and resolve
    int32_t compilePosition = 0;    // 1-based
    std::string compileParameters;  // parameters joined by ","
    int32_t runCode = 0;            // context sqlcode after evaluation
    int32_t runPosition = 0;        // 1-based error position in the context
    uint8_t runErrors = 0;          // errors posted during evaluation

    // The resolved first select item's expression (null when resolution failed).
    CVExprNode* root() const;
    CVSelectSource* block() const { return block_; }
    // "NULL", "TRUE", "FALSE", "UNKNOWN" or the value's text.
    std::string value() const;
    CVStatement statement;

  private:
    CVParseContext context_;
    CVSelectSource* block_ = nullptr;
    std::vector<uint8_t> area_;
};

// A request of its own for each test (the outermost entry clears the error state).
class ExprTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Static: the request record keeps pointing at the last current context after the request ends.
    static CVContext context;
};
