// Socket layers for the synchronisation client's stream stack (slot 11) that tests put in place of the real one:
//
// - SyncAnswerRecorder: the real socket, with every byte the client reads from it (the server's answers of the
//   whole conversation, in order) appended to a buffer. Seeds of the answer fuzz target are recorded with it.
// - SyncAnswerReplay: no network at all; what the client writes is dropped, and its reads are served from the
//   given bytes, then end of data. A recording played back to a client in the same state drives it through the
//   same conversation.
//
// Each installs itself into the engine's stream registry (the synchronisation client installed, engine mutex not
// held by the caller) and puts the real socket back when it goes. The factories are plain functions, so one of
// each at a time per process; threads: the synchronising thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class SyncAnswerRecorder {
  public:
    SyncAnswerRecorder();
    ~SyncAnswerRecorder();
    SyncAnswerRecorder(const SyncAnswerRecorder&) = delete;
    SyncAnswerRecorder& operator=(const SyncAnswerRecorder&) = delete;

    // The bytes read since the last take; clears them.
    std::vector<uint8_t> take();
};

class SyncAnswerReplay {
  public:
    // The bytes must outlive the object.
    SyncAnswerReplay(const uint8_t* data, size_t size);
    ~SyncAnswerReplay();
    SyncAnswerReplay(const SyncAnswerReplay&) = delete;
    SyncAnswerReplay& operator=(const SyncAnswerReplay&) = delete;

    // How many of the bytes the client has read.
    size_t consumed() const;
};

}  // namespace testsupport
