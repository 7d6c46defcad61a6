// Reading through a connection wrapper in tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objectlayer/db/ZYRConnectionWrapper.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/db/ZYRStatementWrapper.h"

namespace objectlayer::dbtest {

// The first column of every row of sql, as text ("(null)" for a null); the wrapper goes back to its pool.
inline std::vector<std::u16string> firstColumn(const std::shared_ptr<ZYRConnectionWrapper>& wrapper,
                                               const std::u16string& sql) {
    auto statement = wrapper->prepareStatement(sql);
    auto rows = statement->executeQuery();
    std::vector<std::u16string> values;
    while (rows->next())
        values.push_back(rows->getString(1, u"c").value_or(u"(null)"));
    rows->close();
    statement->close();
    wrapper->releaseToPool();
    return values;
}

}  // namespace objectlayer::dbtest
