// QueryRows: an object query's rows read through its live cursor, for the screens that list many rows and need
// only a few columns of each: the values go straight into the caller's rows, with no generated object bound and
// no boxed copy of the whole answer first. The object query keeps the finders' view of rows with pending changes.
//
// Threads: the caller's (the query runs on one of the package's pooled connections).
#pragma once

#include <memory>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRResultSetWrapper.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/ZYRQueryResultSet.h"

namespace app {

// Runs `query` on `db` and calls `f` with the cursor on each row in turn (columns numbered from 1).
template <typename F>
void forEachResultRow(objectlayer::ZYRAbstractDBRBS& db, objectlayer::ZYRQuery& query, F&& f) {
    query.setIsConnectedResultSetEnabled(true);
    const auto answer = std::dynamic_pointer_cast<objectlayer::ZYRQueryResultSet>(db.executeQuery(query));
    if (!answer || !answer->rs())
        return;
    objectlayer::ZYRResultSetWrapper& cursor = *answer->rs();
    while (answer->next())
        f(cursor);
}

}  // namespace app
