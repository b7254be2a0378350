// Shows the registered filter's property pages in the platform's property
// frame, as a graph editor does. With --save-pages DIR it clicks through the
// tabs itself, saves a picture of each page and closes the frame.
#include <windows.h>
#include <dshow.h>
#include <olectl.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <thread>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "property_frame_driver.h"

using Microsoft::WRL::ComPtr;

namespace {

// "Capture area" -> "capture-area-page.bmp"
std::wstring PictureName(const std::wstring& title) {
    std::wstring name;
    for (wchar_t c : title) name += c == L' ' ? L'-' : static_cast<wchar_t>(std::towlower(c));
    return name + L"-page.bmp";
}

// Runs on its own thread while the frame is modal on the main thread.
int SavePages(DWORD frameThread, const std::wstring& folder) {
    HWND frame = lumaren_tools::WaitForPropertyFrame(frameThread, 10000);
    if (!frame) {
        std::fprintf(stderr, "The property frame did not appear\n");
        return 1;
    }
    Sleep(300);
    int status = 0;
    const auto titles = lumaren_tools::TabTitles(frame);
    for (size_t i = 0; i < titles.size(); ++i) {
        const std::wstring path = folder + L"\\" + PictureName(titles[i]);
        if (!lumaren_tools::SelectTab(frame, static_cast<int>(i)) ||
            !lumaren_tools::SaveWindowPicture(frame, path)) {
            std::fwprintf(stderr, L"Could not save the page \"%ls\"\n", titles[i].c_str());
            status = 1;
            continue;
        }
        std::wprintf(L"Page %zu: %ls -> %ls\n", i + 1, titles[i].c_str(), path.c_str());
    }
    std::fflush(stdout);
    lumaren_tools::CancelFrame(frame);
    return titles.empty() ? 1 : status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring saveFolder;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--save-pages") == 0 && i + 1 < argc) {
            saveFolder = argv[++i];
        } else {
            std::fprintf(stderr, "usage: lumaren-properties [--save-pages FOLDER]\n");
            return 2;
        }
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int status = 0;
    {
        ComPtr<IBaseFilter> filter;
        ComPtr<ISpecifyPropertyPages> specify;
        HRESULT hr = CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
        if (SUCCEEDED(hr)) hr = filter.As(&specify);
        CAUUID pages{};
        if (SUCCEEDED(hr)) hr = specify->GetPages(&pages);
        if (FAILED(hr)) {
            std::fprintf(stderr,
                         "The filter's pages are not available (0x%08lX). Run regsvr32 on "
                         "LumarenScreenCapture.dll first.\n",
                         hr);
            status = 1;
        } else {
            std::atomic<int> saveStatus{0};
            std::thread saver;
            if (!saveFolder.empty()) {
                const DWORD thread = GetCurrentThreadId();
                saver = std::thread([&, thread] { saveStatus = SavePages(thread, saveFolder); });
            }
            IUnknown* objects[] = {filter.Get()};
            hr = OleCreatePropertyFrame(nullptr, 0, 0, L"Lumaren Screen Capturing Filter", 1, objects,
                                        pages.cElems, pages.pElems, GetUserDefaultLCID(), 0, nullptr);
            CoTaskMemFree(pages.pElems);
            if (saver.joinable()) saver.join();
            if (FAILED(hr)) {
                std::fprintf(stderr, "The property frame could not be shown (0x%08lX)\n", hr);
                status = 1;
            } else {
                status = saveStatus;
            }
        }
    }
    CoUninitialize();
    return status;
}
