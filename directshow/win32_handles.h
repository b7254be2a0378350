// Small owning wrappers for Win32 handles, GDI objects, registry keys, hooks,
// strings and media types, COM on a thread, and the adoption of a COM
// reference, so that every early return releases what was made before it.
// (GDI+ objects: directshow/gdiplus_handles.h.)
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>
#include <wrl/client.h>

#include "directshow/media_type.h"

namespace dshow {

template <typename T, typename Traits>
class UniqueResource {
public:
    UniqueResource() noexcept = default;
    explicit UniqueResource(T value) noexcept : value_(value) {}
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return Traits::IsValid(value_); }

    T release() noexcept { return std::exchange(value_, Traits::Invalid()); }
    void reset(T value = Traits::Invalid()) noexcept {
        T old = std::exchange(value_, value);
        if (Traits::IsValid(old)) Traits::Close(old);
    }
    // For out-parameters of creation functions; releases the old value first.
    T* put() noexcept {
        reset();
        return &value_;
    }

private:
    T value_ = Traits::Invalid();
};

struct KernelHandleTraits {
    static HANDLE Invalid() noexcept { return nullptr; }
    static bool IsValid(HANDLE h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
using UniqueHandle = UniqueResource<HANDLE, KernelHandleTraits>;

// A handle whose "none" is null, given back by one function.
template <typename T, auto CloseFunction>
struct NullableTraits {
    static T Invalid() noexcept { return nullptr; }
    static bool IsValid(T h) noexcept { return h != nullptr; }
    static void Close(T h) noexcept { CloseFunction(h); }
};
template <typename T, auto CloseFunction>
using UniqueNullable = UniqueResource<T, NullableTraits<T, CloseFunction>>;

using UniqueBitmap = UniqueNullable<HBITMAP, &::DeleteObject>;
using UniqueBrush = UniqueNullable<HBRUSH, &::DeleteObject>;
using UniquePen = UniqueNullable<HPEN, &::DeleteObject>;
using UniqueRegion = UniqueNullable<HRGN, &::DeleteObject>;
using UniqueFont = UniqueNullable<HFONT, &::DeleteObject>;
// A memory or display device context (CreateCompatibleDC, CreateDC).
using UniqueDc = UniqueNullable<HDC, &::DeleteDC>;
using UniqueIcon = UniqueNullable<HICON, &::DestroyIcon>;
using UniqueCursor = UniqueNullable<HCURSOR, &::DestroyCursor>;
using UniqueHKey = UniqueNullable<HKEY, &::RegCloseKey>;
using UniqueHook = UniqueNullable<HHOOK, &::UnhookWindowsHookEx>;
// A BSTR the caller owns (a getter's result, or one made for a call).
using UniqueBstr = UniqueNullable<BSTR, &::SysFreeString>;
// A media type in task memory, with its format block (an enumerator's,
// GetFormat's or GetStreamCaps' result).
using UniqueMediaType = UniqueNullable<AM_MEDIA_TYPE*, &DeleteMediaType>;

struct WindowTraits {
    static HWND Invalid() noexcept { return nullptr; }
    static bool IsValid(HWND h) noexcept { return h != nullptr; }
    static void Close(HWND h) noexcept {
        if (::IsWindow(h)) ::DestroyWindow(h);
    }
};
using UniqueWindow = UniqueResource<HWND, WindowTraits>;

// COM on the calling thread while the scope lasts, uninitialised again only
// when this scope initialised it (a thread already in another apartment
// keeps it). FreeUnusedLibraries first lets go of the servers the scope
// loaded, as a registration call does before it returns.
class ComInitialization {
public:
    enum class OnExit { Uninitialize, FreeUnusedLibrariesFirst };
    explicit ComInitialization(DWORD apartment = COINIT_APARTMENTTHREADED,
                               OnExit onExit = OnExit::Uninitialize) noexcept
        : result_(::CoInitializeEx(nullptr, apartment)), onExit_(onExit) {}
    ~ComInitialization() {
        if (onExit_ == OnExit::FreeUnusedLibrariesFirst) ::CoFreeUnusedLibraries();
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComInitialization(const ComInitialization&) = delete;
    ComInitialization& operator=(const ComInitialization&) = delete;

    HRESULT Result() const noexcept { return result_; }

private:
    const HRESULT result_;
    const OnExit onExit_;
};

// A ComPtr that takes over a reference the caller already owns (a creation
// function's object, a getter that hands its reference over), adding none.
// ComPtr::Attach is not that everywhere: mingw-w64's adds a reference, the
// Windows SDK's does not.
template <typename T>
Microsoft::WRL::ComPtr<T> AdoptReference(T* owned) noexcept {
    Microsoft::WRL::ComPtr<T> pointer;
    *pointer.GetAddressOf() = owned;
    return pointer;
}

// A device context obtained with GetDC/GetWindowDC, given back with ReleaseDC.
class WindowDc {
public:
    WindowDc() noexcept = default;
    WindowDc(HWND window, HDC dc) noexcept : window_(window), dc_(dc) {}
    static WindowDc Of(HWND window) noexcept { return WindowDc(window, ::GetDC(window)); }
    static WindowDc WholeWindowOf(HWND window) noexcept {
        return WindowDc(window, ::GetWindowDC(window));
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    WindowDc(WindowDc&& o) noexcept
        : window_(std::exchange(o.window_, nullptr)), dc_(std::exchange(o.dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&& o) noexcept {
        if (this != &o) {
            reset();
            window_ = std::exchange(o.window_, nullptr);
            dc_ = std::exchange(o.dc_, nullptr);
        }
        return *this;
    }
    ~WindowDc() { reset(); }
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }
    void reset() noexcept {
        if (dc_) ::ReleaseDC(window_, dc_);
        dc_ = nullptr;
        window_ = nullptr;
    }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// Selects an object into a device context and selects the previous one back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace dshow
