// A failed parse reaches the caller's context as its error block: code, parameter and 1-based position.
#include <cstring>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/sql/SqlParseFixture.h"

namespace {

TEST(ErrorBlockTest, ParseErrorIsPostedToTheCurrentContext) {
    // Static: the request record keeps pointing at the last current context after the request ends.
    static CVContext ctx;
    ctx.Init();
    ASSERT_EQ(cvEngineInitMutex(&ctx), 1);
    cvEngineEnter(&ctx);
    {
        ParsedStatement p("SELECT a FROM t WHERE b = = 1", true);
        EXPECT_FALSE(p.ok);
    }
    EXPECT_EQ(ctx.sqlcode, -131);
    EXPECT_EQ(ctx.ErrorPosition(), 27);
    EXPECT_STREQ(ctx.parms, "=");
    {
        // A later error of the same request does not replace the first.
        ParsedStatement q("SELECT TRUE", true);
        EXPECT_FALSE(q.ok);
    }
    EXPECT_EQ(ctx.ErrorPosition(), 27);
    {
        // Without postErrors the error stays in the statement only.
        ParsedStatement r("SELECT 1;");
        EXPECT_EQ(r.code(), -131);
    }
    EXPECT_STREQ(ctx.parms, "=");
    cvEngineLeave();
    cvUnregisterContext();
}

}  // namespace
