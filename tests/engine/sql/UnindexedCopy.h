// Planner tests run each query over an indexed table and over its unindexed copy: the plans differ, the
// rows must not.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/sqlkit/SqlKit.h"

// Runs text with "{table}" written as table and again as copy; expects the same rows (as sets when the query
// has no ORDER BY) and at least one row; returns the plan over table.
inline std::string planIfSameAsUnindexed(SqlKit& kit, const std::string& text, const std::string& table,
                                         const std::string& copy) {
    const std::string mark = "{" + table + "}";
    auto over = [&](const std::string& name) {
        std::string sql = text;
        for (size_t at = sql.find(mark); at != std::string::npos; at = sql.find(mark))
            sql.replace(at, mark.size(), name);
        return sql;
    };
    auto query = [&](const std::string& sql) {
        SqlKit::Rows rows = kit.query(sql);
        EXPECT_EQ(kit.lastCode(), 0) << sql << ": " << kit.errorText();
        if (text.find("ORDER BY") == std::string::npos)
            std::sort(rows.begin(), rows.end());
        return rows;
    };
    const std::string indexed = over(table);
    const SqlKit::Rows rows = query(indexed);
    EXPECT_EQ(rows, query(over(copy))) << indexed;
    EXPECT_FALSE(rows.empty()) << indexed;
    return kit.plan(indexed);
}
