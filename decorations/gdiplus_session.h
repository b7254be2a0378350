// GDI+ started for the lifetime of an object that draws with it.
#pragma once

#include <windows.h>

namespace lumaren {

class GdiplusSession {
public:
    GdiplusSession() noexcept;
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    bool Started() const noexcept { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};

}  // namespace lumaren
