// Internal to the database library: the texts and the helper that several of its files share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Exception.h"
#include "platform/core/Format.h"

namespace objectlayer::db_shared {

// Typical length of an index's "create index" statement, so that building one rarely reallocates.
inline constexpr std::size_t kIndexStatementCapacity = 80;

// The remote id that stands for "none yet".
inline constexpr std::u16string_view kNoRemoteId = u".";

// The application name of a subscription that the connection profile does not name.
inline constexpr std::u16string_view kDefaultAppname = u"zyr";

// The reason of the failure that a synchronization cancelled by the application ends with.
inline constexpr std::u16string_view kCancelledMessage = u"sync has been canceled by the client application";

// "<name>: <reason>" of the exception being handled; call only inside a catch block.
inline std::u16string describeCurrent() {
    const auto [name, reason] = platform::describeCurrentException();
    return platform::format(u"%@: %@", name, reason);
}

}  // namespace objectlayer::db_shared
