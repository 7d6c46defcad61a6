// Data-definition statements run the way the statement layer runs them: parsed, compiled (the compile step
// of the data-definition kinds) and executed, each as one request on the fixture's connection.
#pragma once

#include <string>

#include "engine/core/CVErrorPost.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVDdl.h"
#include "engine/sql/CVParser.h"
#include "engine/sql/CVStatement.h"

// A statement compiled on the current database (inside a request); released with the object.
class DdlStatement {
  public:
    explicit DdlStatement(const std::string& text) : text_(text) {
        cvPoolInit(&statement.pool);
        statement.database = cvCurrentDatabase();
        context.statement = &statement;
        context.postErrors = true;
        compiled = cvParseStatement(&context, text_.data(), text_.size());
        if (compiled) {
            try {
                cvCompileDdl(&statement);
            } catch (const CVCompileAbort&) {
                compiled = false;
                cvPostError(&statement.error);
            }
        }
    }
    ~DdlStatement() { cvPoolRelease(&statement.pool); }
    DdlStatement(const DdlStatement&) = delete;
    DdlStatement& operator=(const DdlStatement&) = delete;

    bool Execute() { return compiled && cvExecuteDdl(&statement); }

    CVStatement statement;
    CVParseContext context;
    bool compiled = false;

  private:
    std::string text_;
};

class DdlKitTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "ddl.db");
    }
    // Compiles and executes text; ctx's sqlcode afterwards.
    int32_t run(const std::string& text) {
        return on(ctx_, [&] {
            DdlStatement st(text);
            st.Execute();
        });
    }
    // Compiles only; the statement's kind (-1 when the compile failed). The error stays in ctx.
    int compileKind(const std::string& text) {
        int kind = -1;
        on(ctx_, [&] {
            DdlStatement st(text);
            if (st.compiled)
                kind = st.statement.kind;
        });
        return kind;
    }
    std::string parameter() const { return ctx_->parmLength > 0 ? std::string(ctx_->parms) : std::string(); }
};
