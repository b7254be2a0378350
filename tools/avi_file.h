// An AVI writer for uncompressed video: one stream of DIB frames. Up to one
// part (about 1 GiB) it is a plain AVI file; beyond, an OpenDML file (AVI
// 2.0): further "RIFF AVIX" parts, a standard index in each part and a super
// index in the stream header, so files past 4 GiB stay whole.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumaren_tools {

// Frames per second as rate / scale, the way AVI headers hold it.
struct FrameRate {
    uint32_t rate = 25;
    uint32_t scale = 1;
    bool operator==(const FrameRate&) const = default;
};

// fps to a thousandth, reduced: 30 -> 30/1, 29.97 -> 2997/100,
// 23.976 -> 2997/125; a rate that is no number of thousandths gives 25/1.
FrameRate FrameRateOf(float fps) noexcept;

class AviFile {
public:
    struct Limits {
        uint64_t partBytes = uint64_t{1} << 30;  // each RIFF part at most
        uint32_t parts = 256;                    // super index entries kept free: 256 GiB
    };
    enum class Added { Written, Full, Failed };

    AviFile() = default;
    ~AviFile() { Close(); }
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    // header: the frames' bitmap header (bottom-up RGB).
    bool Open(const std::wstring& path, const BITMAPINFOHEADER& header, FrameRate rate);
    bool Open(const std::wstring& path, const BITMAPINFOHEADER& header, FrameRate rate, Limits limits);
    // Appends one frame of the header's image size. Full: the file holds all
    // it can (the frame is not in it); the file stays valid once closed.
    Added AddFrame(const uint8_t* data, size_t size);
    // Writes the indexes and the headers' counts; the file is complete after this.
    bool Close();
    uint32_t Frames() const noexcept { return frames_; }
    uint32_t Parts() const noexcept { return static_cast<uint32_t>(parts_.size()); }
    uint64_t FileBytes() const noexcept { return position_; }

private:
    struct Part {
        uint64_t riffStart = 0;
        uint64_t moviStart = 0;  // where "movi" is; frame offsets count from here
        std::vector<uint32_t> offsets;
        uint64_t indexStart = 0;  // its standard index chunk
        uint32_t indexBytes = 0;
    };
    bool StartPart();
    bool FinishPart(bool standardIndex);
    uint64_t PartBytesWith(size_t frames) const noexcept;
    bool Write(const void* data, size_t size);
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    bool Put32At(uint64_t offset, uint32_t value) { return WriteAt(offset, &value, 4); }

    FILE* file_ = nullptr;
    bool failed_ = false;
    Limits limits_;
    uint32_t frameBytes_ = 0;
    uint32_t frames_ = 0;
    uint64_t position_ = 0;
    // Fields patched when the file is closed.
    uint64_t totalFramesAt_ = 0;
    uint64_t lengthAt_ = 0;
    uint64_t superIndexAt_ = 0;
    uint64_t odmlAt_ = 0;
    std::vector<Part> parts_;
};

}  // namespace lumaren_tools
