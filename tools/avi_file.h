// A minimal AVI writer for uncompressed video: one stream of DIB frames.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumaren_tools {

class AviFile {
public:
    AviFile() = default;
    ~AviFile() { Close(); }
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    // header: the frames' bitmap header (bottom-up RGB); period in 100-ns units.
    bool Open(const std::wstring& path, const BITMAPINFOHEADER& header, int64_t framePeriod);
    // Appends one frame of the header's image size; false once writing failed.
    bool AddFrame(const uint8_t* data, size_t size);
    // Writes the index and the headers' counts; the file is complete after this.
    bool Close();
    uint32_t Frames() const noexcept { return frames_; }

private:
    bool Write(const void* data, size_t size);
    bool WriteAt(long offset, uint32_t value);

    FILE* file_ = nullptr;
    bool failed_ = false;
    BITMAPINFOHEADER header_{};
    uint32_t frameBytes_ = 0;
    uint32_t frames_ = 0;
    long moviStart_ = 0;
    std::vector<uint32_t> offsets_;
};

}  // namespace lumaren_tools
