// ZYRReplayFinisher: what a class delegate does with a replay row that the server has completed: apply the result
// to the pending entity, report it, and delete the row on the given connection (inside the caller's transaction).
// Class delegates of entities with pending operations implement it; a row whose class delegate does not is left
// in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace objectlayer {

class ZYRConnectionWrapper;

struct ZYRReplayRow {
    int64_t id = 0;
    std::u16string component;
    std::optional<std::u16string> parameters;
    // The server's error text; absent when the replay succeeded.
    std::optional<std::u16string> exception;
};

class ZYRReplayFinisher {
  public:
    virtual ~ZYRReplayFinisher() = default;
    virtual void finishRbsReplayInternal(ZYRConnectionWrapper& connection, const ZYRReplayRow& row) = 0;
};

}  // namespace objectlayer
