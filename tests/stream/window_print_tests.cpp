// How the captured window is asked to paint itself.
#include <gtest/gtest.h>

#include <vector>

#include "stream/capture_resources.h"

namespace {

using lumaren::PrintClientArea;

// The flags of each call, and the answer the stand-in system gives.
std::vector<UINT> g_calls;
bool g_refusesFullContent = false;
bool g_fails = false;

BOOL WINAPI FakePrint(HWND, HDC, UINT flags) {
    g_calls.push_back(flags);
    if (g_fails) return FALSE;
    return (flags & lumaren::kPrintFullContent) && g_refusesFullContent ? FALSE : TRUE;
}

TEST(WindowPrint, FullContentWhereTheSystemHasItElseWithoutIt) {
    const struct {
        bool refuses;
        bool fails;
        bool result;
        std::vector<UINT> calls;
    } cases[] = {
        {false, false, true, {PW_CLIENTONLY | 2}},
        {true, false, true, {PW_CLIENTONLY | 2, PW_CLIENTONLY}},
        {false, true, false, {PW_CLIENTONLY | 2, PW_CLIENTONLY}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        g_refusesFullContent = c.refuses;
        g_fails = c.fails;
        EXPECT_EQ(PrintClientArea(nullptr, nullptr, &FakePrint), c.result);
        EXPECT_EQ(g_calls, c.calls) << "refuses " << c.refuses << ", fails " << c.fails;
    }
}

}  // namespace
