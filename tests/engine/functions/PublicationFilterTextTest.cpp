#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/sql/functions/CVPublicationFilterText.h"

namespace {

std::string filterText(const char* table, std::initializer_list<const char*> texts, size_t capacity = 512) {
    const char* list[8];
    size_t lengths[8];
    size_t n = 0;
    for (const char* t : texts) {
        list[n] = t;
        lengths[n++] = std::strlen(t);
    }
    std::string out(capacity, '\0');
    size_t length = cvPublicationFilterWriteText(out.data(), capacity, table, std::strlen(table), list, lengths, n);
    if (length != 0) {
        EXPECT_LE(length + 1, cvPublicationFilterTextSize(std::strlen(table), lengths, n));
    }
    return out.substr(0, length);
}

TEST(PublicationFilterTextTest, JoinsTheArticleTextsByOr) {
    EXPECT_EQ(filterText("t", {"a = 1", "b = 2"}), "SELECT * FROM \"t\" WHERE( a = 1) OR (b = 2 )");
    EXPECT_EQ(filterText("kolva_1_0_pdv", {"x > 0"}), "SELECT * FROM \"kolva_1_0_pdv\" WHERE( x > 0 )");
    EXPECT_EQ(filterText("t", {}), "SELECT * FROM \"t\"");
    // The size a buffer needs: name + 27, plus each text + 6; one byte less does not fit.
    size_t lengths[] = {5, 5};
    EXPECT_EQ(cvPublicationFilterTextSize(1, lengths, 2), 1u + 27 + 11 + 11);
    EXPECT_EQ(filterText("t", {"a = 1", "b = 2"}, 49), "");
    EXPECT_EQ(filterText("t\" OR 1=1 --", {"a = 1"}), "");
}

TEST(PublicationFilterTextTest, ArticleTextsMustBeClosedPiecesOfSql) {
    struct Row {
        const char* text;
        bool valid;
        size_t offset;
    };
    const Row rows[] = {
        {"a = 1", true, 0},
        {"name = 'it''s' AND (b < 3 OR c IS NULL)", true, 0},
        {"\"odd -- name\" = '/* not a comment */'", true, 0},
        {"a = 1 -- and the rest", false, 6},
        {"a = 1 // and the rest", false, 6},
        {"a = 1 /* and the rest", false, 6},
        {"a = 'open", false, 4},
        {"\"open = 1", false, 0},
        {"a = 1) OR (1 = 1", false, 5},
        {"(a = 1", false, 0},
        {"a = 'x''", false, 4},
        {"   ", false, 0},
    };
    for (const Row& row : rows) {
        size_t offset = 99;
        EXPECT_EQ(cvArticleWhereTextValid(row.text, std::strlen(row.text), &offset), row.valid) << row.text;
        if (!row.valid) {
            EXPECT_EQ(offset, row.offset) << row.text;
        }
    }
    const char withNul[] = {'a', '=', '1', '\0', '-', '-'};
    EXPECT_FALSE(cvArticleWhereTextValid(withNul, sizeof withNul, nullptr));
}

}  // namespace
