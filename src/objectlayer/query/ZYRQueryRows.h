// forEachQueryRow: an object query run on a package database with its live cursor handed over on each row, so that
// the caller reads the columns straight into its own rows instead of a boxed copy of the whole answer first.
//
// Threads: the caller's; the cursor is read on it and closed when the call ends.
#pragma once

#include <memory>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryResultSet.h"

namespace objectlayer {

template <typename F>
void forEachQueryRow(ZYRAbstractDBRBS& db, ZYRQuery& query, F&& f) {
    query.setIsConnectedResultSetEnabled(true);
    const auto answer = std::dynamic_pointer_cast<ZYRQueryResultSet>(db.executeQuery(query));
    if (!answer || !answer->rs())
        return;
    ZYRResultSetWrapper& cursor = *answer->rs();
    while (answer->next())
        f(cursor);
}

}  // namespace objectlayer
