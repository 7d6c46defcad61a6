// ZYRSynchronizationParameterRows: how the values of a synchronisation-parameter row become the rows of its
// pull-query class. The values are those of the row's parameter attributes, in metadata order; at most one of them
// may be a list (a ZYRArrayList or any subclass): it expands into one pull-query row per element, each with that
// element in the list's place and the other values unchanged. With no list there is one row; an empty list gives
// none. The synchronisation-parameter entities write each row with their pull-query delegate's subscribe_pull.
//
// Errors: a second list raises ZYRPersistenceException 21112 "More than 1 list in the paramter values is not
// allowed." before any row is made.
// Threads: no state; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRSynchronizationParameterRows {
  public:
    static constexpr int32_t kErrTwoLists = 21112;
    using Values = std::vector<platform::ObjectPtr>;

    ZYRSynchronizationParameterRows() = delete;

    static std::vector<Values> pullQueryRows(const Values& values);
};

}  // namespace objectlayer
