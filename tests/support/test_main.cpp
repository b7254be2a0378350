// The main of every test program: COM in a single-threaded apartment, as a
// host's user-interface thread has it.
#include <objbase.h>

#include <gtest/gtest.h>

#include "directshow/win32_handles.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const dshow::ComInitialization com(COINIT_APARTMENTTHREADED);
    return RUN_ALL_TESTS();
}
