// lumaren-properties: the settings program. It shows the filter's pages in a
// property sheet of its own; OK and Apply save the settings to the registry
// and switch their loading on, so every program that creates the filter from
// then on starts with them. Cancel saves nothing; "Restore defaults" forgets
// the saved settings.
//   lumaren-properties                      the sheet
//   lumaren-properties --restore-defaults   forget the saved settings, no sheet
//   lumaren-properties --save-pages FOLDER  a picture of each page, then close
#include <windows.h>
#include <commctrl.h>
#include <dshow.h>
#include <olectl.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "tools/page_sheet.h"
#include "tools/property_frame_driver.h"
#include "tools/stored_location.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kCaption[] = L"Lumaren Screen Capturing Filter settings";

// A GUI program tells the user in a message box; with --save-pages (run by
// scripts) only on the error stream.
void Tell(bool quiet, UINT icon, const std::wstring& text) {
    std::fwprintf(stderr, L"lumaren-properties: %ls\n", text.c_str());
    if (!quiet) MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | icon);
}

std::wstring Hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// "Capture area" -> "capture-area-page.bmp"
std::wstring PictureName(const std::wstring& title) {
    std::wstring name;
    for (wchar_t c : title) name += c == L' ' ? L'-' : static_cast<wchar_t>(std::towlower(c));
    return name + L"-page.bmp";
}

// Runs on its own thread while the sheet is modal on the main thread.
int SavePages(DWORD sheetThread, const std::wstring& folder) {
    HWND sheet = lumaren_tools::WaitForPropertyFrame(sheetThread, 10000);
    if (!sheet) {
        std::fprintf(stderr, "The settings did not appear\n");
        return 1;
    }
    Sleep(300);
    int status = 0;
    const auto titles = lumaren_tools::TabTitles(sheet);
    for (size_t i = 0; i < titles.size(); ++i) {
        const std::wstring path = folder + L"\\" + PictureName(titles[i]);
        if (!lumaren_tools::SelectTab(sheet, static_cast<int>(i)) ||
            !lumaren_tools::SaveWindowPicture(sheet, path)) {
            std::fwprintf(stderr, L"Could not save the page \"%ls\"\n", titles[i].c_str());
            status = 1;
            continue;
        }
        std::wprintf(L"Page %zu: %ls -> %ls\n", i + 1, titles[i].c_str(), path.c_str());
    }
    std::fflush(stdout);
    lumaren_tools::CancelFrame(sheet);
    return titles.empty() ? 1 : status;
}

// What every program that creates the filter from now on starts with.
bool SaveForEveryProgram(IBaseFilter* filter, bool quiet) {
    ComPtr<IStorageProperties> storage;
    HRESULT hr = filter->QueryInterface(IID_IStorageProperties, reinterpret_cast<void**>(storage.GetAddressOf()));
    if (SUCCEEDED(hr)) hr = storage->SaveSettingsToRegistry();
    if (SUCCEEDED(hr)) hr = lumaren_tools::SwitchAutoLoad(true);
    if (FAILED(hr)) Tell(quiet, MB_ICONERROR, L"The settings could not be saved (" + Hex(hr) + L").");
    return SUCCEEDED(hr);
}

bool ConfirmRestore(HWND sheet) {
    return MessageBoxW(sheet,
                       L"Forget the saved settings? Programs that create the filter from now on start with "
                       L"the built-in settings (or those an administrator left for this computer).",
                       kCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

struct Arguments {
    std::wstring saveFolder;
    bool restoreDefaults = false;
};

bool ParseArguments(Arguments& arguments) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool ok = argv != nullptr;
    for (int i = 1; ok && i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--save-pages") == 0 && i + 1 < argc) arguments.saveFolder = argv[++i];
        else if (std::wcscmp(argv[i], L"--restore-defaults") == 0) arguments.restoreDefaults = true;
        else ok = false;
    }
    LocalFree(argv);
    return ok;
}

// One showing of the sheet on a new filter; true when the user asked for
// the defaults, to be shown afresh.
bool ShowSettings(const Arguments& arguments, int* status) {
    const bool quiet = !arguments.saveFolder.empty();
    ComPtr<IBaseFilter> filter;
    ComPtr<ISpecifyPropertyPages> specify;
    HRESULT hr = CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(filter.GetAddressOf()));
    if (SUCCEEDED(hr)) hr = filter.As(&specify);
    CAUUID pages{};
    if (SUCCEEDED(hr)) hr = specify->GetPages(&pages);
    if (FAILED(hr)) {
        Tell(quiet, MB_ICONERROR,
             L"The Lumaren Screen Capturing Filter is not registered (" + Hex(hr) +
                 L"). Install it with its setup program, or run \"regsvr32 LumarenScreenCapture.dll\" as an "
                 L"administrator.");
        *status = 1;
        return false;
    }
    const std::vector<CLSID> pageClasses(pages.pElems, pages.pElems + pages.cElems);
    CoTaskMemFree(pages.pElems);

    bool saveFailed = false;
    lumaren_tools::PageSheetOptions options;
    options.caption = kCaption;
    options.applied = [&](HWND) { saveFailed = !SaveForEveryProgram(filter.Get(), quiet) || saveFailed; };
    options.extraButton = L"Restore defaults";
    options.extraClicked = &ConfirmRestore;

    std::atomic<int> saveStatus{0};
    std::thread saver;
    if (quiet) {
        const DWORD thread = GetCurrentThreadId();
        saver = std::thread([&, thread] { saveStatus = SavePages(thread, arguments.saveFolder); });
    }
    const lumaren_tools::PageSheetResult result = lumaren_tools::ShowPageSheet(filter.Get(), pageClasses, options);
    if (saver.joinable()) saver.join();
    if (FAILED(result.hr)) {
        Tell(quiet, MB_ICONERROR, L"The settings could not be shown (" + Hex(result.hr) + L").");
        *status = 1;
    } else {
        *status = saveFailed ? 1 : saveStatus.load();
    }
    return result.extraChosen;
}

int RestoreDefaults(bool quiet) {
    const HRESULT hr = lumaren_tools::ForgetSavedSettings();
    if (FAILED(hr)) {
        Tell(quiet, MB_ICONERROR, L"The saved settings could not be removed (" + Hex(hr) + L").");
        return 1;
    }
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    Arguments arguments;
    if (!ParseArguments(arguments)) {
        Tell(false, MB_ICONINFORMATION,
             L"usage: lumaren-properties [--restore-defaults] [--save-pages FOLDER]");
        return 2;
    }
    if (arguments.restoreDefaults) return RestoreDefaults(true);

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int status = 0;
    while (ShowSettings(arguments, &status) && status == 0) {
        if ((status = RestoreDefaults(false)) != 0) break;
    }
    CoUninitialize();
    return status;
}
