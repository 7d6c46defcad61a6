// Reading through a connection wrapper in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"

namespace objectlayer::dbtest {

// Every row of sql as the text of its first `columns` columns joined with "|" ("(null)" for a null); the wrapper
// goes back to its pool.
inline std::vector<std::u16string> joinedRows(const std::shared_ptr<ZYRConnectionWrapper>& wrapper,
                                              const std::u16string& sql, int32_t columns) {
    auto statement = wrapper->prepareStatement(sql);
    auto rows = statement->executeQuery();
    std::vector<std::u16string> values;
    while (rows->next()) {
        std::u16string line;
        for (int32_t c = 1; c <= columns; ++c)
            line += (c > 1 ? u"|" : u"") + rows->getString(c, u"c").value_or(u"(null)");
        values.push_back(std::move(line));
    }
    rows->close();
    statement->close();
    wrapper->releaseToPool();
    return values;
}

// The first column of every row of sql, as text ("(null)" for a null); the wrapper goes back to its pool.
inline std::vector<std::u16string> firstColumn(const std::shared_ptr<ZYRConnectionWrapper>& wrapper,
                                               const std::u16string& sql) {
    return joinedRows(wrapper, sql, 1);
}

}  // namespace objectlayer::dbtest
