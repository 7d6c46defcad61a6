// A libFuzzer program whose inputs behave as FUZZ_RUN_PROBE says, whatever they hold: "crash" aborts, "slow" takes
// 3 seconds each, "stall:<file>" takes 3 seconds once, for the input that removes the file (a machine that stalls),
// "allocate" allocates 512 MB at once, anything else returns at once.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    const char* probe = std::getenv("FUZZ_RUN_PROBE");
    const std::string_view how = probe != nullptr ? probe : "";
    if (how == "crash")
        std::abort();
    if (how == "allocate") {
        auto block = std::make_unique<char[]>(size_t{512} << 20);
        *static_cast<volatile char*>(block.get()) = 1;
    }
    if (how == "slow" || (how.starts_with("stall:") && ::unlink(probe + 6) == 0))
        std::this_thread::sleep_for(std::chrono::seconds(3));  // on through libFuzzer's timer signals
    return 0;
}
