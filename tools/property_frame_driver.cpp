/*
 * Finds a property frame by enumerating the windows of a thread, then reads and operates it
 * through window messages. A frame is recognized as a visible dialog that contains a tab control,
 * and the other functions take the handle found that way. SendMessageW waits for the thread that
 * owns the frame, so that thread must be handling messages, and TabTitles needs the frame in the
 * same process because the tab control writes into a local buffer. SaveWindowPicture works on any
 * window, copying its rectangle from the screen.
 */
#include "property_frame_driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <memory>

namespace lumaren_tools {

namespace {

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

struct ChildSearch {
    const wchar_t* className = nullptr;
    int controlId = 0;
    HWND found = nullptr;
};

// Returning FALSE ends the enumeration, so the first match is kept. EnumChildWindows also visits
// nested children, so the match need not be a direct child.
BOOL CALLBACK FindChildOfClass(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ChildSearch*>(context);
    if (ClassOf(window) == search->className) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Several pages may use the same control id. IsWindowVisible also takes the parents into account,
// so a control on a hidden page is passed over. The result is the parent of the control, not the
// control itself.
BOOL CALLBACK FindVisibleControl(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ChildSearch*>(context);
    if (GetDlgCtrlID(window) == search->controlId && IsWindowVisible(window)) {
        search->found = GetParent(window);
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindFrameOfThread(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<HWND*>(context);
    // "#32770" is the system's class for dialogs; as message boxes have it too, the tab control
    // decides.
    if (ClassOf(window) == L"#32770" && IsWindowVisible(window) && FrameTabs(window)) {
        *found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FrameTabs(HWND frame) {
    ChildSearch search;
    search.className = WC_TABCONTROLW;
    EnumChildWindows(frame, &FindChildOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindPropertyFrame(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(thread, &FindFrameOfThread, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND WaitForPropertyFrame(DWORD thread, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND frame = FindPropertyFrame(thread)) return frame;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 32 ms. The search comes before this test, so a wait of 0 still looks once.
        if (GetTickCount() - start >= milliseconds) return nullptr;
        Sleep(20);
    }
}

std::vector<std::wstring> TabTitles(HWND frame) {
    std::vector<std::wstring> titles;
    HWND tabs = FrameTabs(frame);
    if (!tabs) return titles;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The cleared buffer gives an empty title if the read fails, which keeps the titles in
        // step with the tab indexes. It holds 127 characters and the terminator.
        wchar_t text[128] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        titles.emplace_back(text);
    }
    return titles;
}

bool SelectTab(HWND frame, int index) {
    HWND tabs = FrameTabs(frame);
    if (!tabs) return false;
    // Unlike TCM_SETCURSEL, this tells the frame, which then swaps the pages.
    SendMessageW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASE);
    Sleep(300);
    // Asks the control which tab is current now, so a switch that did not happen returns false.
    return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == index;
}

HWND FindPageControl(HWND frame, int controlId) {
    ChildSearch search;
    search.controlId = controlId;
    EnumChildWindows(frame, &FindVisibleControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool SaveWindowPicture(HWND window, const std::wstring& path) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows of a BMP are padded to a multiple of 4 bytes: 101 pixels take 303 bytes and are stored
    // in 304.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    header.biSizeImage = stride * static_cast<DWORD>(height);

    struct ScreenDcRelease {
        void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
    };
    struct DcDelete {
        void operator()(HDC dc) const { DeleteDC(dc); }
    };
    struct ObjectDelete {
        void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
    };
    struct FileClose {
        void operator()(FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<HDC__, ScreenDcRelease> screen(GetDC(nullptr));
    std::unique_ptr<HDC__, DcDelete> memory(CreateCompatibleDC(screen.get()));
    void* bits = nullptr;
    std::unique_ptr<HBITMAP__, ObjectDelete> bitmap(CreateDIBSection(
        screen.get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !bitmap) return false;
    HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
    // Copied from the screen, so whatever covers the window is in the picture as well.
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY);
    // GDI may batch its drawing; the flush makes the pixels complete before bits is read directly.
    GdiFlush();
    // The bitmap is destroyed before the memory DC, and a bitmap still selected into a DC cannot
    // be deleted.
    SelectObject(memory.get(), previous);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + header.biSizeImage;
    bool saved = false;
    {
        std::unique_ptr<FILE, FileClose> out(_wfopen(path.c_str(), L"wb"));
        if (!out) return false;
        saved = std::fwrite(&file, sizeof(file), 1, out.get()) == 1 &&
                std::fwrite(&header, sizeof(header), 1, out.get()) == 1 &&
                std::fwrite(bits, header.biSizeImage, 1, out.get()) == 1;
        // Closing can still fail while writing buffered data, so its result counts. The release
        // keeps FileClose from closing the file twice, and the file is closed before a failed one
        // is removed.
        saved = std::fclose(out.release()) == 0 && saved;
    }
    if (!saved) _wremove(path.c_str());
    return saved;
}

void CancelFrame(HWND frame) {
    // Posted, not sent, so the call returns at once and the frame may still exist for a while
    // afterwards.
    PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(frame, IDCANCEL)));
}

}  // namespace lumaren_tools
