#include "decorations/gdiplus_session.h"

#include <gdiplus.h>

namespace lumaren {

GdiplusSession::GdiplusSession() noexcept {
    // Version 1, no debug callback, background thread and codecs as usual.
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
    if (token_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace lumaren
