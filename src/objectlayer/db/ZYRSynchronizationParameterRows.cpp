/*
 * Expands one row of parameter values in two passes: the first finds the position of the list and
 * refuses a second one, the next copies the row once per element.
 */
#include "objectlayer/db/ZYRSynchronizationParameterRows.h"

#include <optional>

#include "objectlayer/util/ZYRArrayList.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

std::vector<ZYRSynchronizationParameterRows::Values> ZYRSynchronizationParameterRows::pullQueryRows(
    const Values& values) {
    std::optional<size_t> listAt;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!std::dynamic_pointer_cast<ZYRArrayList>(values[i]))
            continue;
        if (listAt)
            throw ZYRPersistenceException(kErrTwoLists, u"More than 1 list in the paramter values is not allowed.");
        listAt = i;
    }
    if (!listAt)
        return {values};
    // The first pass has already checked this value's type, so the unchecked cast holds.
    const auto list = std::static_pointer_cast<ZYRArrayList>(values[*listAt]);
    std::vector<Values> rows;
    rows.reserve(static_cast<size_t>(list->size()));
    for (int32_t e = 0; e < list->size(); ++e) {
        // With values {A, [x, y], B} the rows are {A, x, B} and {A, y, B}.
        Values row = values;
        row[*listAt] = list->objectAtIndex(e);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace objectlayer
