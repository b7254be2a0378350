/*
 * Backs the global operator new and delete with malloc and free, and throws std::bad_alloc once
 * the calling thread's countdown is used up.
 */
#include "tests/support/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace testing_support {

thread_local long allocationsBeforeFailure = -1;
thread_local bool allocationFailed = false;

}  // namespace testing_support

void* operator new(std::size_t size) {
    using testing_support::allocationsBeforeFailure;
    // Armed with 2, two allocations pass (2 to 1, 1 to 0); the third throws and leaves -1, which
    // disarms it.
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) {
        testing_support::allocationFailed = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The blocks come from malloc above.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
