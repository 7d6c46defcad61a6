// A statement parsed in its own pool, released when the fixture object goes away.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/sql/CVParser.h"
#include "engine/sql/CVStatement.h"
#include "engine/sql/SqlTreePrinter.h"

class ParsedStatement {
  public:
    explicit ParsedStatement(const std::string& text, bool postErrors = false) {
        cvPoolInit(&statement.pool);
        context.statement = &statement;
        context.postErrors = postErrors;
        ok = cvParseStatement(&context, text.data(), text.size());
    }
    ~ParsedStatement() { cvPoolRelease(&statement.pool); }
    ParsedStatement(const ParsedStatement&) = delete;
    ParsedStatement& operator=(const ParsedStatement&) = delete;

    int32_t code() const { return statement.error.sqlcode; }
    // 1-based position of the error, as the error block carries it.
    int32_t position() const { return statement.error.errorPosition; }
    std::string parameter() const { return statement.error.parmLength > 0 ? statement.error.parms : ""; }
    std::string tree() const { return cvPrintStatement(&statement); }

    CVStatement statement;
    CVParseContext context;
    bool ok = false;
};
