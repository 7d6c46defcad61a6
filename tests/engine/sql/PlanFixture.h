// Plans built by hand over kit tables: operators made in a statement's pool, predicates from column
// references and constants (typed by the compiler's resolution), laid out and run on a cursor.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/db/CVCursor.h"
#include "engine/kit/DbKit.h"
#include "engine/sql/CVCompiler.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"
#include "engine/sql/CVRowSource.h"
#include "engine/sql/CVStatement.h"

class PlanTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "plan.db");
        cvPoolInit(&st_.pool);
    }
    void TearDown() override {
        // Open scans are linked into their tables: close them before the cursor's storage goes.
        if (root_ != nullptr)
            on(ctx_, [&] { cvRowSourceClose(root_, &cursor_); });
        cvPoolRelease(&st_.pool);
        DbKitTest::TearDown();
    }

    // An integer table with a key column "id" (index "pk") and a nullable column "v", holding these ids
    // (v = 10 x id), committed.
    void MakeTable(const char* name, std::initializer_list<int64_t> ids) {
        on(ctx_, [&] {
            kitCreateTable(name, {{"id", kCVInteger}, {"v", kCVInteger, 0, true}}, {KitIndex{{0}}});
            for (int64_t id : ids)
                kitInsert(name, {id, id * 10});
            cvCommit();
        });
        ASSERT_EQ(ctx_->sqlcode, 0) << errorText(ctx_);
    }

    uint16_t Handle(const char* name) { return kitTable(name)->handle; }
    CVTableScanSource* Scan(const char* name) { return cvStatementNew<CVTableScanSource>(&st_, Handle(name)); }
    CVColumnRef* Col(CVRowSource* source, uint16_t column) {
        return cvNewNode<CVColumnRef>(&st_, source, column, uint16_t{0}, uint8_t{kCVInteger}, uint16_t{4});
    }
    CVConstant* Int(int32_t v) { return CVConstant::Create(&st_, 0, kCVInteger, 4, &v, sizeof v); }
    CVConstant* NullInt() {
        int32_t zero = 0;
        CVConstant* c = CVConstant::Create(&st_, 0, kCVInteger, 4, &zero, sizeof zero);
        c->flags |= kCVNodeNull;
        return c;
    }
    // A typed comparison or conjunction.
    CVExprNode* Op(uint8_t op, CVExprNode* a, CVExprNode* b) {
        CVExprNode* node = cvNewNode<CVOperator>(&st_, op, a, b, uint16_t{0});
        CVCompiler compiler;
        compiler.statement = &st_;
        cvResolveTree(&compiler, &node);
        return node;
    }

    // Lays the plan out and opens it on a fresh cursor whose storage is the statement's result area. A plan
    // opened before is closed first: its scans live in the storage that is about to be replaced.
    int Open(CVRowSource* root, int direction = 1) {
        if (root_ != nullptr)
            cvRowSourceClose(root_, &cursor_);
        cvPlanLayout(&st_, root);
        cursor_.state.assign(st_.resultSize + 8, 0);
        cursor_.statement = &st_;
        root_ = root;
        return cvRowSourceOpen(root, &cursor_, direction);
    }
    int32_t Read(CVExprNode* node) {
        EXPECT_TRUE(cvExprTreeVisit(&st_, node));
        if (node->flags & kCVNodeNull)
            return -999;  // NULL
        int32_t v = 0;
        std::memcpy(&v, node->ValueAddress(&st_), 4);
        return v;
    }
    // Fetches in the direction until no row; the values of `value` for each row, and the final result.
    std::vector<int32_t> Rows(CVRowSource* root, CVExprNode* value, int direction = 1, int* last = nullptr) {
        std::vector<int32_t> out;
        int r;
        while ((r = root->Fetch(&cursor_, direction)) == kCVOnRow)
            out.push_back(Read(value));
        if (last != nullptr)
            *last = r;
        return out;
    }

    CVStatement st_;
    CVCursor cursor_;
    CVRowSource* root_ = nullptr;
};
