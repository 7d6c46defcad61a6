// The drive of a crash test over the kit's fixture: the child's script counted once without a fault, then run
// again with its fault at each step in turn, and after each death the database reopened and checked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/kit/DbKit.h"
#include "support/faultfile/FaultDbFile.h"
#include "support/faultfile/ForkedChild.h"

class DbCrashKitTest : public DbKitTest {
  protected:
    // The child's script on the fixture's folder, ending at step n (none with 0); its file layer counts into
    // counters. It acknowledges through ack what it was told had succeeded.
    using CrashChild = std::function<int(uint64_t n, const AckFn& ack, const std::shared_ptr<FaultCounters>& counters)>;
    // Checks the reopened database's table inside a request on its connection: lastAck is what the child
    // acknowledged last (0 or more), n the step it died at.
    using CrashCheck = std::function<void(int32_t lastAck, uint64_t n, CVTableDescriptor& table)>;

    // Injects the fault at every step of the script (about forty spread over them unless KOLVAET_CRASH_FULL is
    // set), each run from a new file `name`. A child must end as the fault ends a process; one that acknowledged
    // nothing leaves nothing to check. Otherwise the database reopens through recovery with sound pages and the
    // table `table` with sound indexes, `check` runs on it, and the whole file is checked. Fails the test at the
    // first child that did not die of its fault.
    void crashAtEveryStep(const std::string& name, const std::string& table, const CrashChild& child,
                          const CrashCheck& check);
};
