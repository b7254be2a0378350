/*
 * Looks up entries in DirectShow's device categories and runs other programs to their end. The
 * lookups share one path: a property is read from a moniker's bag into a self-clearing VARIANT,
 * its type is checked, and the content is copied out. Failures come back as an empty optional, a
 * null pointer or false, without the reason. Programs run inside a job object, so that the
 * processes they start are waited for and ended with them.
 */
#include "tests/support/device_helpers.h"

#include "directshow/win32_handles.h"
#include "tests/support/module_helpers.h"

namespace testing_support {

using Microsoft::WRL::ComPtr;

namespace {

// A VARIANT cleared on every way out.
struct Variant {
    VARIANT value;
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    // A copy would hold the same string or array, and both destructors would free it.
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// The VARIANT arrives as VT_EMPTY, which lets the bag return the property in its own type; callers
// must therefore check vt before using the value.
HRESULT ReadBag(IMoniker* moniker, const wchar_t* name, Variant& out) {
    ComPtr<IPropertyBag> bag;
    HRESULT hr = moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                        reinterpret_cast<void**>(bag.GetAddressOf()));
    if (FAILED(hr)) return hr;
    return bag->Read(name, &out.value, nullptr);
}

}  // namespace

std::optional<std::wstring> ReadBagText(IMoniker* moniker, const wchar_t* name) {
    Variant value;
    if (FAILED(ReadBag(moniker, name, value)) || value.value.vt != VT_BSTR) return std::nullopt;
    return std::wstring(value.value.bstrVal, SysStringLen(value.value.bstrVal));
}

// Compares parsed identifiers, not text, so the case of the hex digits does not matter. A missing
// or malformed entry counts as no match.
bool MonikerNamesClass(IMoniker* moniker, REFCLSID clsid) {
    const std::optional<std::wstring> text = ReadBagText(moniker, L"CLSID");
    CLSID read{};
    return text && SUCCEEDED(CLSIDFromString(text->c_str(), &read)) && read == clsid;
}

std::optional<std::vector<BYTE>> ReadBagBytes(IMoniker* moniker, const wchar_t* name) {
    Variant value;
    if (FAILED(ReadBag(moniker, name, value)) || value.value.vt != (VT_ARRAY | VT_UI1)) return std::nullopt;
    BYTE* bytes = nullptr;
    if (FAILED(SafeArrayAccessData(value.value.parray, reinterpret_cast<void**>(&bytes)))) return std::nullopt;
    // Both bounds are inclusive: 0 and 15 give 16 bytes. The starting values 0 and -1 give an
    // empty vector if the bounds cannot be read.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value.value.parray, 1, &lower);
    SafeArrayGetUBound(value.value.parray, 1, &upper);
    // Copied while the array is locked, because the pointer is valid only until the unaccess call.
    std::vector<BYTE> data(bytes, bytes + (upper - lower + 1));
    SafeArrayUnaccessData(value.value.parray);
    return data;
}

ComPtr<IMoniker> FindInCategory(REFCLSID category, REFCLSID clsid) {
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(devices.GetAddressOf()))))
        return nullptr;
    ComPtr<IEnumMoniker> monikers;
    // S_FALSE: the category is empty.
    if (devices->CreateClassEnumerator(category, &monikers, 0) != S_OK) return nullptr;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        if (MonikerNamesClass(moniker.Get(), clsid)) return moniker;
    return nullptr;
}

std::wstring CategoryEntryKey(REFCLSID category, REFCLSID clsid) {
    // A GUID in braces takes 38 characters, plus the terminating zero.
    wchar_t member[39];
    StringFromGUID2(clsid, member, 39);
    return ClassKey(category) + L"\\Instance\\" + member;
}

namespace {

// A failed query counts as not empty, so the caller goes on waiting until its deadline.
bool JobIsEmpty(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    return QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof(info), nullptr) &&
           info.ActiveProcesses == 0;
}

}  // namespace

// Returns the exit code of the first process only, and only after the whole job has emptied.
std::optional<DWORD> RunProgram(const std::wstring& commandLine, DWORD timeoutMilliseconds) {
    // A job holds the program and whatever it starts, so that waiting covers
    // programs that hand their work to a copy of themselves (uninstallers).
    const dshow::UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return std::nullopt;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));

    // CreateProcessW may write to its command line, so it gets a copy.
    std::wstring writable = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Started suspended, so that it cannot launch a child before it belongs to the job.
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
        return std::nullopt;
    const dshow::UniqueHandle processHandle(process.hProcess);
    const dshow::UniqueHandle threadHandle(process.hThread);
    if (!AssignProcessToJobObject(job.get(), processHandle.get())) {
        // Outside the job, closing the job handle would not end it.
        TerminateProcess(processHandle.get(), 1);
        return std::nullopt;
    }
    ResumeThread(threadHandle.get());

    // One limit covers both waits: with 5000 ms and a program that ends after 4000, its children
    // have 1000 left.
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    DWORD code = 0;
    if (WaitForSingleObject(processHandle.get(), timeoutMilliseconds) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(processHandle.get(), &code))
        return std::nullopt;  // closing the job ends the tree
    while (!JobIsEmpty(job.get())) {
        if (GetTickCount64() > deadline) return std::nullopt;
        Sleep(20);
    }
    return code;
}

// The path is quoted because it may contain spaces.
std::optional<DWORD> RunRegsvr32(const std::wstring& arguments) {
    return RunProgram(L"regsvr32.exe /s " + arguments + L" \"" + ModuleDllPath() + L"\"");
}

}  // namespace testing_support
