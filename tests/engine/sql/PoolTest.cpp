#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/CVNodeMakers.h"
#include "engine/sql/CVPool.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/SqlParseFixture.h"

namespace {

TEST(PoolTest, ChunksAndBumping) {
    CVPool pool;
    cvPoolInit(&pool);
    void* big = cvPoolAlloc(&pool, 513);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pool.chunkSize, 516u);
    EXPECT_EQ(pool.used, 516u);
    cvPoolRelease(&pool);

    auto* first = static_cast<char*>(cvPoolAlloc(&pool, 4, 4));
    EXPECT_EQ(pool.chunkSize, 512u);
    for (int i = 1; i < 128; ++i) {
        auto* next = static_cast<char*>(cvPoolAlloc(&pool, 4, 4));
        EXPECT_EQ(next, first + 4 * i);
    }
    EXPECT_EQ(pool.used, 512u);
    auto* older = pool.chunks;
    cvPoolAlloc(&pool, 4, 4);
    EXPECT_NE(pool.chunks, older);
    // Pointers placed with the default alignment hold 64-bit links.
    auto* aligned = cvPoolAlloc(&pool, 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 8, 0u);
    cvPoolRelease(&pool);
    EXPECT_EQ(pool.chunks, nullptr);
}

TEST(PoolTest, CircularListAndCountedString) {
    CVPool pool;
    cvPoolInit(&pool);
    CVCircularList list;
    cvListNew(&list);
    int a = 1, b = 2, c = 3;
    ASSERT_TRUE(cvListAppend(&pool, &list, &b));
    ASSERT_TRUE(cvListAppend(&pool, &list, &c));
    ASSERT_TRUE(cvListPrepend(&pool, &list, &a));
    EXPECT_EQ(list.count, 3);
    int seen[3] = {};
    int n = 0;
    for (CVListCell* cell = cvListNextCell(&list, nullptr); cell != nullptr; cell = cvListNextCell(&list, cell))
        seen[n++] = *static_cast<int*>(cell->value);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 3);
    EXPECT_EQ(cvListPopFirst(&list), &a);
    EXPECT_EQ(cvListPopFirst(&list), &b);
    EXPECT_EQ(cvListPopFirst(&list), &c);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(cvListPopFirst(&list), nullptr);

    uint8_t* counted = cvPoolCountedString(&pool, "abc", 3);
    uint16_t length;
    std::memcpy(&length, counted, 2);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(counted + 2, "abc", 3), 0);
    cvPoolRelease(&pool);
}

TEST(NodeMakersTest, NamesListsAndCopies) {
    EXPECT_TRUE(cvNameEqualsAscii("Name", 4, "nAME", 4));
    EXPECT_FALSE(cvNameEqualsAscii("name", 4, "names", 5));
    EXPECT_FALSE(cvNameEqualsAscii("\xC3\x89", 2, "\xC3\xA9", 2));  // only ASCII letters fold
    EXPECT_TRUE(cvNameEquals("Name", 4, "nAME", 4));
    EXPECT_FALSE(cvNameEquals("name", 4, "nbme", 4));

    ParsedStatement p("SELECT a + 1, b, 'x' FROM t");
    CVStatement* st = &p.statement;
    auto* items = static_cast<CVSelectSource*>(st->rootPlan)->items;
    EXPECT_EQ(cvListLength(items), 3);
    EXPECT_EQ(cvListLength(nullptr), 0);
    CVExprNode* list = items;
    EXPECT_EQ(cvListTail(&list), &items->Next()->Next()->second);

    CVExprNode* copies = nullptr;
    CVExprNode** tail = cvCloneListAsItems(st, items, &copies);
    EXPECT_EQ(*tail, nullptr);
    EXPECT_EQ(cvPrintExpr(st, copies), "[(+ a 1:s), b, 'x']");
    EXPECT_NE(static_cast<CVListItem*>(copies)->first, items->first);
    EXPECT_EQ(static_cast<CVListItem*>(copies)->first->position, items->first->position);

    CVExprNode* constant = items->Next()->Next()->first;
    EXPECT_EQ(cvShareOf(st, constant)->kind, kCVNodeConstant);
    EXPECT_EQ(cvShareOf(st, items->first)->kind, kCVNodeAlias);

    CVValueRef* ref = cvMakeValueRefItem(st, items);
    EXPECT_EQ(items->first, ref);
    EXPECT_EQ(ref->Target()->kind, kCVNodeOperator);
    EXPECT_TRUE(cvExprSameAs(st, ref, ref->target));
}

TEST(NodeMakersTest, NullTextAndEmbeddedNul) {
    CVStatement st;
    cvPoolInit(&st.pool);
    CVParseContext ctx;
    ctx.statement = &st;
    EXPECT_FALSE(cvParseStatement(&ctx, nullptr, 0));
    EXPECT_EQ(st.error.sqlcode, -131);
    cvPoolRelease(&st.pool);
    // The text ends at an embedded NUL.
    const char text[] = "COMMIT\0garbage";
    ParsedStatement nul(std::string(text, sizeof text - 1));
    EXPECT_TRUE(nul.ok);
}

}  // namespace
