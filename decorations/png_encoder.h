// PNG encoding into memory with libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumaren {

// A picture to encode: bottom-up rows of blue, green, red bytes, each row
// padded to a multiple of 4 bytes, and optionally one alpha byte per pixel
// (row y of the plane belongs to row y of the pixel buffer).
struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> alpha;
    int32_t pixelsPerMetre = 3780;
    int32_t alphaMax = 255;
    std::string lastError;  // at most 255 characters

    PngImage() = default;
    PngImage(int32_t w, int32_t h);
    size_t Stride() const noexcept;
    bool HasAlpha() const noexcept { return !alpha.empty(); }
};

// Receives the PNG stream. Starts with a 1-byte buffer; a write that would
// pass the capacity makes it ((position + length) rounded down to a
// multiple of 4096) + 4096.
struct MemoryOutput {
    std::vector<uint8_t> data = std::vector<uint8_t>(1);
    size_t size = 0;
    size_t position = 0;

    size_t CapacityForTesting() const noexcept { return data.size(); }
    // False when the buffer cannot grow.
    bool Write(const uint8_t* bytes, size_t length);
};

// Encodes image into output; on failure stores the reason in image.lastError.
bool EncodePng(PngImage& image, MemoryOutput* output);

}  // namespace lumaren
