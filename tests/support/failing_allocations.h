// Allocations that can be made to fail. Linked into a test program (as one
// of its sources, never through the support library), the .cpp replaces the
// program's global operator new; the failure is armed for the calling
// thread only.
#pragma once

namespace testing_support {

// The number of allocations of this thread that still succeed before one
// fails; negative: none fails.
extern thread_local long allocationsBeforeFailure;
// Set when an allocation failed that way.
extern thread_local bool allocationFailed;

}  // namespace testing_support
