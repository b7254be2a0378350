// Memory that ends where an inaccessible page begins: a read or write one
// byte past its end stops the test with an access violation.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace testing_support {

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size, uint8_t fill = 0) : size_(size) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        const size_t pages = (size + page - 1) / page;
        reserved_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, (pages + 1) * page, MEM_COMMIT | MEM_RESERVE,
                                                      PAGE_READWRITE));
        if (!reserved_) return;
        DWORD previous = 0;
        VirtualProtect(reserved_ + pages * page, page, PAGE_NOACCESS, &previous);
        data_ = reserved_ + pages * page - size;
        for (size_t i = 0; i < size; ++i) data_[i] = fill;
    }
    ~GuardedBuffer() {
        if (reserved_) VirtualFree(reserved_, 0, MEM_RELEASE);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* Data() const noexcept { return data_; }
    size_t Size() const noexcept { return size_; }

private:
    uint8_t* reserved_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace testing_support
