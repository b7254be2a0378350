#include "stream/capture_resources.h"

#include <algorithm>
#include <cstring>

#include "stream/output_format.h"

namespace lumaren {

void MaskRectList::Apply(const MaskRequest& request) {
    if (request.IsClear()) {
        rects_.clear();
        rects_.shrink_to_fit();
        return;
    }
    if (!request.IsAdd()) return;
    // The array never grows past this many rectangles.
    if (rects_.size() >= 0x7FFFFFF) return;
    // The far edges in 64 bits, saturated: a rectangle reaching past the
    // 32-bit range still covers everything up to its end.
    const auto edge = [](int32_t start, int32_t size) {
        return static_cast<LONG>(std::min<int64_t>(int64_t{start} + size, INT32_MAX));
    };
    const RECT r{request.left, request.top, edge(request.left, request.width),
                 edge(request.top, request.height)};
    // Out of memory, the request fails as a whole (the setter undoes it).
    rects_.push_back(r);
}

void MaskRectList::SetColour(COLORREF colour) { brush_.reset(CreateSolidBrush(colour)); }

void MaskRectList::Draw(HDC surface) const {
    if (!brush_) return;
    for (const RECT& r : rects_) FillRect(surface, &r, brush_.get());
}

CaptureSurfaces::CaptureSurfaces()
    : screen(dshow::WindowDc::Of(GetDesktopWindow())),
      output(CreateCompatibleDC(nullptr)),
      scratch(CreateCompatibleDC(nullptr)) {
    for (HDC dc : {output.get(), scratch.get()})
        if (dc) SelectObject(dc, GetStockObject(NULL_BRUSH));
    if (output) SetStretchBltMode(output.get(), HALFTONE);
}

int CaptureSurfaces::ScreenBitsPerPixel() const noexcept {
    return screen ? GetDeviceCaps(screen.get(), BITSPIXEL) : 32;
}

void CaptureSurfaces::Select(HDC dc, dshow::UniqueBitmap& slot, HBITMAP bitmap) {
    // Without a new bitmap a 1x1 one takes the place, so the old one is
    // deselected and can be deleted.
    if (!bitmap) bitmap = CreateBitmap(1, 1, 1, 1, nullptr);
    if (dc && bitmap) SelectObject(dc, bitmap);
    slot.reset(bitmap);
}

bool WindowPicture::Prepare(HDC like, int32_t width, int32_t height) {
    window_ = nullptr;
    if (!like || width <= 0 || height <= 0) return false;
    // The format of the surface it is copied onto, so that the copy
    // converts nothing.
    BITMAP format{};
    GetObjectW(GetCurrentObject(like, OBJ_BITMAP), sizeof(format), &format);
    if (bitmap_ && width == width_ && height == height_ && format.bmBitsPixel == bits_) return true;
    if (!dc_) {
        dc_.reset(CreateCompatibleDC(nullptr));
        if (!dc_) return false;
        SelectObject(dc_.get(), GetStockObject(NULL_BRUSH));
    }
    HBITMAP bitmap = CreateCompatibleBitmap(like, width, height);
    CaptureSurfaces::Select(dc_.get(), bitmap_, bitmap);
    width_ = bitmap ? width : 0;
    height_ = bitmap ? height : 0;
    bits_ = bitmap ? format.bmBitsPixel : 0;
    return bitmap != nullptr;
}

bool WindowPicture::Print(HWND window) {
    window_ = PrintClientArea(window, dc_.get()) ? window : nullptr;
    return window_ != nullptr;
}

bool PrintClientArea(HWND window, HDC dc, PrintFunction print) {
    // A system before Windows 8.1 refuses the flag at once.
    if (print(window, dc, PW_CLIENTONLY | kPrintFullContent)) return true;
    return print(window, dc, PW_CLIENTONLY) != FALSE;
}

HBITMAP CreateFrameBitmap(const BITMAPINFOHEADER& header, const BYTE* colours, size_t colourBytes,
                          int32_t width, int32_t height, BYTE** bits, size_t* bytes) {
    *bits = nullptr;
    *bytes = 0;
    const std::optional<uint32_t> size = FrameBytes(width, height, header.biBitCount);
    if (!size) return nullptr;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header = header;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biSizeImage = *size;
    if (colours && colourBytes)
        std::memcpy(info.colours, colours, colourBytes < sizeof(info.colours) ? colourBytes : sizeof(info.colours));
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &pixels, nullptr, 0);
    if (!bitmap) return nullptr;
    *bits = static_cast<BYTE*>(pixels);
    *bytes = *size;
    return bitmap;
}

}  // namespace lumaren
