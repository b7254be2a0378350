// Creates the registered filter by its class id, puts it into a DirectShow
// filter graph and prints the filter's name and its pins.
#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cwchar>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"

using Microsoft::WRL::ComPtr;

// Returns 0 when the filter was created and a graph accepted it; a failure of COM, of creation or
// of joining prints its HRESULT to the error stream and returns 1. Name and pins are listed only
// once the filter has joined.
int wmain() {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init)) {
        std::fprintf(stderr, "COM could not be initialised (0x%08lX)\n", init);
        return 1;
    }
    int status = 0;
    {
        // The inner block makes the ComPtrs release their objects before CoUninitialize runs; a
        // Release after it could call into a DLL that COM has already unloaded.
        ComPtr<IBaseFilter> filter;
        HRESULT hr = CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
        if (FAILED(hr)) {
            std::fprintf(stderr,
                         "The filter is not registered (0x%08lX). Run regsvr32 on "
                         "LumarenScreenCapture.dll first.\n",
                         hr);
            status = 1;
        } else {
            ComPtr<IGraphBuilder> graph;
            hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(graph.GetAddressOf()));
            if (SUCCEEDED(hr)) hr = graph->AddFilter(filter.Get(), L"Lumaren Screen Capturing Filter");
            if (FAILED(hr)) {
                std::fprintf(stderr, "The filter could not join a filter graph (0x%08lX)\n", hr);
                status = 1;
            } else {
                FILTER_INFO info{};
                filter->QueryFilterInfo(&info);
                // QueryFilterInfo adds a reference to the graph it returns; kept, it would stop
                // the graph from ever being destroyed. PIN_INFO's pFilter below follows the same
                // rule.
                if (info.pGraph) info.pGraph->Release();
                std::wprintf(L"Filter: %ls\n", info.achName);
                ComPtr<IEnumPins> pins;
                filter->EnumPins(&pins);
                ComPtr<IPin> pin;
                // At the end of the list Next returns S_FALSE, which SUCCEEDED would accept, hence
                // the comparison with S_OK.
                while (pins && pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
                    PIN_INFO pinInfo{};
                    pin->QueryPinInfo(&pinInfo);
                    if (pinInfo.pFilter) pinInfo.pFilter->Release();
                    std::wprintf(L"  Pin: %ls (%ls)\n", pinInfo.achName,
                                 pinInfo.dir == PINDIR_OUTPUT ? L"output" : L"input");
                }
                graph->RemoveFilter(filter.Get());
            }
        }
    }
    CoUninitialize();
    return status;
}
