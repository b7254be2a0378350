// What a process holds: figures that a leak makes grow.
#pragma once

#include <string>

namespace testing_support {

struct ProcessFigures {
    long long privateBytes = 0;  // committed private pages
    int handles = 0;
    int gdiObjects = 0;  // 0 where the platform does not count them (Wine)
    int threads = 0;

    static ProcessFigures Now();
    std::wstring Text() const;
};

// Checks that `after` lies within a small bound of `before`, printing both,
// and records them as test properties under `label`.
void ExpectFiguresBackNear(const ProcessFigures& before, const ProcessFigures& after, const char* label);

}  // namespace testing_support
