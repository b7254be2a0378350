/*
 * Measures what the process holds and compares two such snapshots. Now() fills a ProcessFigures
 * from the address space, the handle and thread counts and the GDI count. A test takes one before
 * and one after the work it checks, and ExpectFiguresBackNear prints both, records them and bounds
 * the difference. The checks are EXPECT ones, so one failure does not hide the others.
 */
#include "tests/support/process_figures.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/graph_helpers.h"

namespace testing_support {

namespace {
// A loop that leaked a handle, a GDI object or a kilobyte per frame or per
// cycle would pass these by far; the platform's own caches stay within them.
constexpr long long kPrivateBytesBound = 8ll * 1024 * 1024;
constexpr int kHandleBound = 8;
constexpr int kGdiBound = 8;
constexpr int kThreadBound = 1;
// Private bytes counted from the address space itself: Wine's
// GetProcessMemoryInfo reports PrivateUsage as next to nothing.
long long CommittedPrivateBytes() {
    long long total = 0;
    MEMORY_BASIC_INFORMATION region{};
    // Walks region by region from address zero; VirtualQuery returns 0 past the last user address,
    // which ends the loop.
    for (const BYTE* at = nullptr; VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
         at = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
        // Reserved pages, mapped files and loaded images are left out.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<long long>(region.RegionSize);
        if (region.RegionSize == 0) break;
    }
    return total;
}

}  // namespace

ProcessFigures ProcessFigures::Now() {
    ProcessFigures figures;
    figures.privateBytes = CommittedPrivateBytes();
    figures.handles = ProcessHandleCount();
    figures.gdiObjects = static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    figures.threads = ProcessThreadCount();
    return figures;
}

std::wstring ProcessFigures::Text() const {
    wchar_t text[160];
    std::swprintf(text, 160, L"private %.1f MB, %d handles, %d GDI objects, %d threads",
                  static_cast<double>(privateBytes) / (1024.0 * 1024.0), handles, gdiObjects, threads);
    return text;
}

void ExpectFiguresBackNear(const ProcessFigures& before, const ProcessFigures& after, const char* label) {
    std::printf("%s\n  before: %ls\n  after:  %ls\n", label, before.Text().c_str(), after.Text().c_str());
    // Flushed so that the figures are out even if the process dies later.
    std::fflush(stdout);
    ::testing::Test::RecordProperty("PrivateBytesBefore", std::to_string(before.privateBytes));
    ::testing::Test::RecordProperty("PrivateBytesAfter", std::to_string(after.privateBytes));
    ::testing::Test::RecordProperty("HandlesBefore", before.handles);
    ::testing::Test::RecordProperty("HandlesAfter", after.handles);
    ::testing::Test::RecordProperty("GdiObjectsBefore", before.gdiObjects);
    ::testing::Test::RecordProperty("GdiObjectsAfter", after.gdiObjects);
    EXPECT_LE(after.privateBytes - before.privateBytes, kPrivateBytesBound) << label;
    // Growth alone is limited: with 100 handles before, 108 pass, 109 fail and 90 pass.
    EXPECT_LE(after.handles - before.handles, kHandleBound) << label;
    EXPECT_LE(after.gdiObjects - before.gdiObjects, kGdiBound) << label;
    // Both directions count here: losing more threads than the bound fails just as gaining them
    // does.
    EXPECT_LE(std::abs(after.threads - before.threads), kThreadBound) << label;
}

}  // namespace testing_support
