#include "platform/process/ProcessInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace platform {
namespace {

// Burns CPU until the user time moves, with an upper bound on the work rather than on time.
double spinUntilUserTimeGrows(double before) {
    volatile uint64_t sink = 0;
    for (int round = 0; round < 200 && processCpuTimes().user <= before; ++round) {
        for (uint64_t i = 0; i < 5'000'000; ++i) {
            sink = sink + i * i;
        }
    }
    return processCpuTimes().user;
}

TEST(ProcessInfo, CpuTimesGrowWithWork) {
    const ProcessCpuTimes before = processCpuTimes();
    EXPECT_GE(before.user, 0.0);
    EXPECT_GE(before.system, 0.0);
    EXPECT_GT(spinUntilUserTimeGrows(before.user), before.user);
    const ProcessCpuTimes after = processCpuTimes();
    EXPECT_GE(after.system, before.system);

    const auto usage = readProcessResourceUsage();
    ASSERT_TRUE(usage.has_value());
    EXPECT_DOUBLE_EQ(usage->userSeconds(), static_cast<double>(usage->userMicroseconds) / 1e6);
}

TEST(ProcessInfo, PeakResidentSetCoversATouchedBlock) {
    const uint64_t before = processPeakResidentBytes();
    EXPECT_GT(before, 0u);
    EXPECT_GT(processResidentBytes(), 0u);

    // 64 MiB, every page written, so it is resident at once.
    const size_t size = size_t{64} << 20;
    auto block = std::make_unique<char[]>(size);
    std::memset(block.get(), 0x5A, size);
    const uint64_t resident = processResidentBytes();
    EXPECT_GE(resident, size);
    EXPECT_GE(processPeakResidentBytes(), resident);
    EXPECT_GE(processPeakResidentBytes(), before);
    EXPECT_EQ(block[size - 1], 0x5A);
}

}  // namespace
}  // namespace platform
