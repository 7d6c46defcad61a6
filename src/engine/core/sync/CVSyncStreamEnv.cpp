/*
 * Sets up and tears down what a synchronisation's stream stacks share; teardown releases both
 * streams before it clears the error record.
 */
#include "engine/core/sync/CVSyncStreamEnv.h"

#include "engine/core/CVCurrent.h"

void cvSyncStreamEnvInit(CVSyncStreamEnv* env) {
    env->head[0] = 0;
    env->head[1] = 0;
    cvDefaultAllocatorInit(&env->allocator);
    env->error.Init(&env->allocator);
}

void cvSyncStreamEnvClose(std::unique_ptr<CVSyncStreamEnv> env) {
    if (!env) {
        return;
    }
    if (env->stream) {
        if (CVStreamRegistry* registry = cvEngineGlobals().streamRegistry) {
            cvSyncStreamClose(registry, std::move(env->stream));
        } else if (env->stream->top) {
            // Without a registry to take the stream over, the stack is closed here, before its
            // object is freed.
            env->stream->top->Close();
        }
        env->stream.reset();
    }
    env->secondStream.reset();
    env->error.Clear();
}
