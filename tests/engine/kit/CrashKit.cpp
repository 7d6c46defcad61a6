#include "engine/kit/CrashKit.h"

#include <filesystem>

#include "engine/core/db/CVCheck.h"
#include "engine/core/storage/CVStore.h"
#include "engine/core/tables/CVBTree.h"

void DbCrashKitTest::crashAtEveryStep(const std::string& name, const std::string& table, const CrashChild& child,
                                      const CrashCheck& check) {
    std::filesystem::remove(path(name));
    const uint64_t steps = countFaultSteps(
        [&](const AckFn& ack, const std::shared_ptr<FaultCounters>& counters) { return child(0, ack, counters); });
    ASSERT_GT(steps, 0u);
    for (uint64_t n = 1; n <= steps; n += faultStepStride(steps)) {
        std::filesystem::remove(path(name));
        const ChildEnd end =
            runForkedChild([&](const AckFn& ack) { return child(n, ack, std::make_shared<FaultCounters>()); });
        ASSERT_TRUE(end.exited) << "signal " << end.signal << " at step " << n;
        ASSERT_EQ(FaultPlan{}.exitCode, end.exitCode) << "at step " << n << " of " << steps;
        if (end.lastAck < 0) {
            continue;  // acknowledged nothing: nothing of its work has to be there
        }
        const uint8_t slot = connect(ctx_, name);
        ASSERT_LT(slot, 16) << "step " << n << ": " << errorText(ctx_);
        on(ctx_, [&] {
            EXPECT_TRUE(cvStoreCheckPages(cvCurrentDatabase()->store.get())) << "step " << n;
            CVTableDescriptor* t = kitTable(table);
            ASSERT_NE(nullptr, t) << "step " << n;
            EXPECT_TRUE(cvValidateIndexes(t, true)) << "step " << n;
            check(end.lastAck, n, *t);
        });
        cvDisconnect(ctx_, slot);
        EXPECT_EQ(0, cvCheckDatabase(ctx_, dbf(name).c_str())) << "step " << n << ": " << errorText(ctx_);
    }
}
