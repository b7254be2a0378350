#include "decorations/frame_window.h"

#include <algorithm>
#include <new>
#include <utility>

#include "directshow/module_instance.h"
#include "display/dpi_scope.h"

namespace lumaren {

namespace {

// The window procedure finds its record here; set just before creation.
FrameWindowRecord* g_frameWindowRecord = nullptr;

void ShapeFrameWindow(FrameWindowRecord& record) {
    const int32_t w = record.OuterWidth();
    const int32_t h = record.OuterHeight();
    HRGN region = FrameShapeRegion(FrameWindowShape(record.style, w, h, record.border));
    // The window owns the region from here on.
    if (region && !SetWindowRgn(record.window, region, TRUE)) DeleteObject(region);
    SetWindowPos(record.window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(record.window, nullptr, TRUE);
    UpdateWindow(record.window);
}

void FillWithRecordBrush(HWND window, HDC dc) {
    if (!g_frameWindowRecord || !g_frameWindowRecord->brush) return;
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, g_frameWindowRecord->brush.get());
}

LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FrameWindowRecord* record = g_frameWindowRecord;
    switch (message) {
    case WM_CREATE:
        if (record) {
            record->window = window;
            const int32_t w = record->OuterWidth();
            const int32_t h = record->OuterHeight();
            SetWindowPos(window, HWND_TOPMOST, record->x - w / 2, record->y - h / 2, w, h,
                         SWP_NOACTIVATE);
            ShapeFrameWindow(*record);
        }
        return 0;
    case WM_ERASEBKGND:
        FillWithRecordBrush(window, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillWithRecordBrush(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            if (record && record->window == window) {
                record->window = nullptr;
                record->brush.reset();
            }
            DestroyWindow(window);
            return 1;
        }
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

FrameShape FrameWindowShape(int32_t style, int32_t width, int32_t height, int32_t e) {
    // 64 bits, so no border or size wraps around; saturated where a RECT takes it.
    const auto at = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    FrameShape shape;
    shape.outer = {0, 0, width, height};
    if (style == FrameStyleOf(FrameWindowSolid)) {
        shape.solid = true;
        shape.inner = {e, e, at(int64_t{width} - e), at(int64_t{height} - e)};
        return shape;
    }
    shape.solid = false;
    const int64_t dash = style == FrameStyleOf(FrameWindowLongDashes) ? 3 * int64_t{e} : e;
    const int64_t gap = dash >= 3 ? dash / 3 : 1;
    const int64_t period = dash + gap;
    // A period of 0 or less would never advance: one dash per side then.
    const int64_t step = period > 0 ? period : std::max<int64_t>(int64_t{width} + height + 1, 1);
    // No window is larger than kLargestWindowSize; dashes beyond it would be cut off.
    const int64_t down = std::min<int64_t>(height, kLargestWindowSize);
    const int64_t across = std::min<int64_t>(width, kLargestWindowSize);
    int64_t k = 0;
    do {
        shape.dashes.push_back({0, at(k), e, at(k + dash)});
        shape.dashes.push_back({at(int64_t{width} - e), at(k), width, at(k + dash)});
        k += step;
    } while (k < down);
    k = 0;
    do {
        shape.dashes.push_back({at(k), 0, at(k + dash), e});
        shape.dashes.push_back({at(k), at(int64_t{height} - e), at(k + dash), height});
        k += step;
    } while (k < across);
    return shape;
}

HRGN FrameShapeRegion(const FrameShape& shape) {
    if (shape.solid) {
        HRGN outer = CreateRectRgnIndirect(&shape.outer);
        HRGN inner = CreateRectRgnIndirect(&shape.inner);
        if (outer && inner) CombineRgn(outer, outer, inner, RGN_XOR);
        if (inner) DeleteObject(inner);
        return outer;
    }
    // Pieces of equal size are united in pairs, like the carries of a binary
    // counter: each dash takes part in about log n unions rather than n, and
    // at most log n regions exist at a time.
    std::vector<std::pair<HRGN, size_t>> pending;
    for (const RECT& dash : shape.dashes) {
        HRGN piece = CreateRectRgnIndirect(&dash);
        if (!piece) continue;
        size_t size = 1;
        while (!pending.empty() && pending.back().second == size) {
            CombineRgn(pending.back().first, pending.back().first, piece, RGN_OR);
            DeleteObject(piece);
            piece = pending.back().first;
            size *= 2;
            pending.pop_back();
        }
        pending.emplace_back(piece, size);
    }
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const auto& [piece, size] : pending) {
        if (region) CombineRgn(region, region, piece, RGN_OR);
        DeleteObject(piece);
    }
    return region;
}

void CaptureFrameWindow::CreateFrameWindow(int32_t innerWidth, int32_t innerHeight, int32_t mode,
                                           int32_t border, COLORREF colour) {
    // The window keeps the awareness it is made with: it is placed by the
    // captured area's physical pixels.
    PerMonitorDpiScope dpi("frame window");
    DestroyFrameWindow();
    auto* record = new (std::nothrow) FrameWindowRecord;
    if (!record) return;
    record->innerWidth = innerWidth;
    record->innerHeight = innerHeight;
    record->style = FrameStyleOf(mode);
    record->border = border;
    record->colour = colour;
    record->brush.reset(CreateSolidBrush(colour));
    record_ = record;
    moves_ = 0;
    g_frameWindowRecord = record;

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &FrameWindowProc;
    windowClass.hInstance = dshow::ModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kFrameWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when the class exists

    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kFrameWindowClass, L"",
                                  WS_POPUP | WS_CLIPCHILDREN, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                  nullptr, nullptr, dshow::ModuleInstance(), nullptr);
    if (!window) {
        record->window = nullptr;
        return;
    }
    // Shown without taking the activation: the keyboard stays with the
    // window the user works in.
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
}

void CaptureFrameWindow::MoveFrameWindow(int32_t x, int32_t y) {
    if (!record_ || !record_->window) return;
    if (x == record_->x && y == record_->y) return;
    PerMonitorDpiScope dpi("frame window");
    SetWindowPos(record_->window, nullptr, x - record_->border, y - record_->border, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(record_->window, nullptr, TRUE);
    UpdateWindow(record_->window);
    record_->x = x;
    record_->y = y;
    ++moves_;
}

void CaptureFrameWindow::DestroyFrameWindow() {
    if (!record_) return;
    if (record_->window && IsWindow(record_->window)) DestroyWindow(record_->window);
    record_->window = nullptr;
    // With the last frame window the class goes too; it fails while another
    // filter's frame window still uses it.
    UnregisterFrameWindowClass();
    record_->brush.reset();
    if (g_frameWindowRecord == record_) g_frameWindowRecord = nullptr;
    delete record_;
    record_ = nullptr;
}

void UnregisterFrameWindowClass() noexcept { UnregisterClassW(kFrameWindowClass, dshow::ModuleInstance()); }

void CaptureFrameWindow::NoteSize(int32_t width, int32_t height) noexcept {
    if (!record_) return;
    if (width != record_->innerWidth && height != record_->innerHeight) {
        record_->innerWidth = width;
        record_->innerHeight = height;
    }
}

}  // namespace lumaren
