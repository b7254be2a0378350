// A separate program that shows one window, so tests and the demo can see
// windows of another process:
//   lumaren_window_helper TITLE [CLASS [X Y WIDTH HEIGHT [quadrants]]]
// "quadrants" paints the window in four known colours (see kQuadrants) as
// a borderless window. It ends when its window is closed.
#include <windows.h>

#include <string>

namespace {

// Top left, top right, bottom left, bottom right.
const COLORREF kQuadrants[4] = {RGB(220, 30, 40), RGB(20, 200, 60), RGB(30, 50, 210), RGB(230, 210, 20)};
bool g_quadrants = false;

void PaintQuadrants(HWND window, HDC dc) {
    RECT client;
    GetClientRect(window, &client);
    const LONG x = client.right / 2;
    const LONG y = client.bottom / 2;
    const RECT parts[4] = {{0, 0, x, y}, {x, 0, client.right, y}, {0, y, x, client.bottom},
                           {x, y, client.right, client.bottom}};
    for (int i = 0; i < 4; ++i) {
        HBRUSH brush = CreateSolidBrush(kQuadrants[i]);
        FillRect(dc, &parts[i], brush);
        DeleteObject(brush);
    }
}

LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (g_quadrants && (message == WM_ERASEBKGND || message == WM_PRINTCLIENT)) {
        PaintQuadrants(window, reinterpret_cast<HDC>(wParam));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring title = argc > 1 ? argv[1] : L"Lumaren helper window";
    const std::wstring className = argc > 2 ? argv[2] : L"LumarenHelperWindow";
    int x = 50, y = 50, width = 300, height = 200;
    if (argc > 6) {
        x = _wtoi(argv[3]);
        y = _wtoi(argv[4]);
        width = _wtoi(argv[5]);
        height = _wtoi(argv[6]);
    }
    g_quadrants = argc > 7 && std::wstring(argv[7]) == L"quadrants";
    LocalFree(argv);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &HelperProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className.c_str();
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, className.c_str(), title.c_str(),
                                  g_quadrants ? WS_POPUP : WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    // Scripts that capture the window wait for this file rather than guess
    // how long a start takes.
    wchar_t ready[MAX_PATH];
    if (GetEnvironmentVariableW(L"LUMAREN_HELPER_READY", ready, MAX_PATH) - 1 < MAX_PATH - 1) {
        HANDLE file = CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
