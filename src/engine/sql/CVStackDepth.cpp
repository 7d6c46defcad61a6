#include "engine/sql/CVStackDepth.h"

#include <pthread.h>

#include <cstddef>

#include "engine/core/CVError.h"
#include "engine/core/CVErrorPost.h"
#include "engine/sql/CVCompileError.h"
#include "engine/sql/CVEvaluate.h"
#include "engine/sql/CVExprNode.h"

namespace {

// What is kept free below the deepest frame a walk enters: the frames one level of any walk calls without
// asking again (a function's evaluation with its text buffer of 32 KB, a conversion, an error's text), with
// room to spare; the sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kReserveBytes = size_t{128} << 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kReserveBytes = size_t{128} << 10;
#else
constexpr size_t kReserveBytes = size_t{64} << 10;
#endif
#else
constexpr size_t kReserveBytes = size_t{64} << 10;
#endif

constexpr char kLimitName[] = "stack depth of the thread";

// The lowest address a frame may reach on this thread, found once per thread (1: unknown, nothing is refused).
thread_local uintptr_t tFloor = 0;
// The statement whose compilation runs on this thread (CVCompileDepthScope), whose error exit a compile walk's
// guard takes; null outside a compilation.
thread_local CVStatement* tCompiling = nullptr;

uintptr_t findFloor() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 1;
    void* low = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr && size != 0;
    pthread_attr_destroy(&attr);
    if (!known)
        return 1;
    // A stack smaller than twice the reserve keeps half of itself for the walks.
    const size_t reserve = size < 2 * kReserveBytes ? size / 2 : kReserveBytes;
    return reinterpret_cast<uintptr_t>(low) + reserve;
}

}  // namespace

bool cvStackNearlyFull() {
    if (tFloor == 0)
        tFloor = findFloor();
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < tFloor;
}

void cvCompileFailStackDepth(CVStatement* statement, uint32_t position) {
    cvCompileFail(statement, kCVErrResourceLimit, position, kLimitName, sizeof(kLimitName) - 1);
}

bool cvRunFailStackDepth(CVStatement* statement, uint16_t position) {
    cvSetErrorCounted(kCVErrResourceLimit, kLimitName, static_cast<int>(sizeof(kLimitName) - 1));
    if (statement != nullptr)
        cvSetRuntimeErrorPosition(statement, position);
    return false;
}

CVCompileDepthScope::CVCompileDepthScope(CVStatement* statement) : previous_(tCompiling) {
    tCompiling = statement;
}

CVCompileDepthScope::~CVCompileDepthScope() {
    tCompiling = previous_;
}

void cvCompileStackCheckSlow(const CVExprNode* node) {
    if (tCompiling != nullptr)
        cvCompileFailStackDepth(tCompiling, node != nullptr ? node->position : 0);
}
