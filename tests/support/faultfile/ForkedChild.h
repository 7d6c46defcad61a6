// Runs scripted work in a forked child that reports each piece of acknowledged work through a pipe, so that the
// parent knows what the child was told had succeeded when it died (killed, crashed in the file layer, or at
// the end of its script). The child never returns into the test framework: it ends with _exit.
#pragma once

#include <cstdint>
#include <functional>

struct ChildEnd {
    bool exited = false;   // ended through _exit (else by a signal)
    int exitCode = -1;     // when exited
    int signal = 0;        // when killed by a signal
    int32_t lastAck = -1;  // the last value acknowledged, -1 when none
    int acks = 0;          // how many values were acknowledged
};

// ack hands one value to the parent (the child ends with exit code 4 when the pipe is gone).
using AckFn = std::function<void(int32_t)>;

// Forks; the child runs work(ack) and ends with its result as the exit code. Returns once the child has ended.
// Call from the test's own thread only; the child must not rely on other threads of the parent.
ChildEnd runForkedChild(const std::function<int(const AckFn& ack)>& work);
