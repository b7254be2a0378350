// A separate program that shows one window, so tests can see windows of
// another process: lumaren_window_helper TITLE [CLASS]. It ends when its
// window is closed.
#include <windows.h>

#include <string>

namespace {

// Closing the window destroys it, and the quit message posted here ends the loop in wWinMain.
LRESULT CALLBACK HelperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The first argument is the program itself, so a title needs argc of at least 2 and a class
    // name at least 3.
    const std::wstring title = argc > 1 ? argv[1] : L"Lumaren helper window";
    const std::wstring className = argc > 2 ? argv[2] : L"LumarenHelperWindow";
    // Both strings were copied above, so the argument array can go.
    LocalFree(argv);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &HelperProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className.c_str();
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 50, 50, 300,
                                  200, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    // Shown without activation, so the window does not take the focus from the one in use.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    // The comparison with 0 ends the loop on WM_QUIT and also on the error value -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
