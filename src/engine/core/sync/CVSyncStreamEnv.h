// The stream environment that the synchronisation client keeps in the database object (its
// synchronisation hook, CVDatabase::syncHook): the allocator table and the error record its stream stacks
// share, the stream of the running synchronisation and a second stream object of the client's.
//
// Used on the synchronising thread under the engine mutex.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/stream/CVStreamError.h"
#include "engine/stream/CVStreamRegistry.h"

struct CVSyncStreamEnv {
    uintptr_t head[2] = {};
    CVStreamAllocator allocator;
    CVStreamError error;
    std::unique_ptr<CVSyncStream> stream;
    std::unique_ptr<CVSyncStream> secondStream;
};

// A zeroed head, the process allocator's functions, a clear error record bound to them.
void cvSyncStreamEnvInit(CVSyncStreamEnv* env);
// Closes the open stream (handing it to the stream registry when one exists), releases the second stream,
// clears the error record and frees the environment. A null environment is fine.
void cvSyncStreamEnvClose(std::unique_ptr<CVSyncStreamEnv> env);
