// Nothing thrown inside a COM method may reach the host that called it: a
// C++ exception crossing a COM call is undefined behaviour there. Every
// entry point whose body can throw (it allocates strings, containers or
// objects) runs that body through ComBoundary.
#pragma once

#include <windows.h>

#include <new>

namespace dshow {

// The body's result, or E_OUTOFMEMORY when it ran out of memory and
// E_UNEXPECTED for any other exception.
template <typename Body>
HRESULT ComBoundary(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace dshow
