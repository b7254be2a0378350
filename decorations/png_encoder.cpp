/*
 * Turns a bottom-up picture of blue, green and red bytes into a PNG stream in a growing memory
 * buffer. EncodePng checks the buffer sizes, sets up libpng and feeds it one reordered row at a
 * time, and libpng returns the compressed bytes through WriteCallback to MemoryOutput. An error
 * inside libpng or in a callback jumps back to the recovery point in EncodePng, which frees the
 * libpng structures and reports failure.
 */
#include "decorations/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "pixels/frame_layout.h"

namespace lumaren {

namespace {

void SetError(PngImage& image, const char* text) { image.lastError.assign(text, 0, 255); }

// png_error does not return: it jumps to the setjmp in EncodePng. Write reports a failed
// allocation as false, so no C++ exception has to pass through libpng's C code.
void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<MemoryOutput*>(png_get_io_ptr(png));
    if (output && !output->data.empty() && data) {
        if (!output->Write(data, length)) png_error(png, "Write Error");
    } else if (length != 0) {
        png_error(png, "Write Error");
    }
}

void FlushCallback(png_structp png) {
    auto* output = static_cast<MemoryOutput*>(png_get_io_ptr(png));
    if (!output || output->data.empty()) png_error(png, "Flush Error");
}

}  // namespace

// A width or height of zero or less leaves pixels empty, which EncodePng refuses.
PngImage::PngImage(int32_t w, int32_t h) : width(w), height(h) {
    if (w > 0 && h > 0) pixels.assign(Stride() * static_cast<size_t>(h), 0);
}

size_t PngImage::Stride() const noexcept {
    return width > 0 ? static_cast<size_t>(DibStride(width, 24)) : 0;
}

bool MemoryOutput::Write(const uint8_t* bytes, size_t length) {
    if (position + length > data.size()) {
        // At position 4000 a write of 200 bytes needs 4200, so the buffer grows to 8192.
        const size_t wanted = ((position + length) / 4096) * 4096 + 4096;
        try {
            data.resize(wanted);
        } catch (...) {
            return false;
        }
    }
    std::memcpy(data.data() + position, bytes, length);
    position += length;
    // data.size() is the capacity; only the first size bytes belong to the stream.
    size = position;
    return true;
}

bool EncodePng(PngImage& image, MemoryOutput* output) {
    if (!output || image.pixels.empty() || image.width <= 0 || image.height <= 0) return false;
    const size_t stride = image.Stride();
    const size_t width = static_cast<size_t>(image.width);
    const size_t height = static_cast<size_t>(image.height);
    // Checked up front because the row loop reads by computed offsets, without bounds checks.
    if (image.pixels.size() < stride * height) {
        SetError(image, "Error saving PNG file");
        return false;
    }
    if (image.HasAlpha() && image.alpha.size() < width * height) {
        SetError(image, "Error saving PNG file");
        return false;
    }
    const bool withAlpha = image.HasAlpha();
    // Made before the recovery point, so a longjmp skips no destructor.
    std::vector<png_byte> row(withAlpha ? width * 4 : stride);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        SetError(image, "Failed to create PNG structure");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        SetError(image, "Failed to initialize PNG info structure");
        return false;
    }
    // No error handler was passed above, so libpng's default one jumps here on failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        SetError(image, "Error saving PNG file");
        return false;
    }

    png_set_write_fn(png, output, &WriteCallback, &FlushCallback);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_color_16 background{};
    background.red = 255;
    background.green = 255;
    background.blue = 255;
    png_set_bKGD(png, info, &background);
    png_set_pHYs(png, info, static_cast<png_uint_32>(image.pixelsPerMetre),
                 static_cast<png_uint_32>(image.pixelsPerMetre), PNG_RESOLUTION_METER);
    png_write_info(png, info);

    // Alpha is scaled from 0..alphaMax to 0..255: with a maximum of 128, 64 becomes 127. The
    // fallback to 255 avoids dividing by zero.
    const int alphaMax = image.alphaMax > 0 ? image.alphaMax : 255;
    // The buffer is bottom-up; PNG rows go from the top.
    for (size_t y = height; y-- > 0;) {
        const uint8_t* source = image.pixels.data() + y * stride;
        if (withAlpha) {
            // The alpha plane has no row padding, so its offset uses the width and not the stride.
            const uint8_t* alpha = image.alpha.data() + y * width;
            for (size_t x = 0; x < width; ++x) {
                row[x * 4 + 0] = source[x * 3 + 2];
                row[x * 4 + 1] = source[x * 3 + 1];
                row[x * 4 + 2] = source[x * 3 + 0];
                row[x * 4 + 3] = static_cast<png_byte>(alpha[x] * 255 / alphaMax);
            }
        } else {
            // The padding is copied too, but libpng reads only width x 3 bytes of the row.
            std::memcpy(row.data(), source, stride);
            for (size_t x = 0; x + 2 < stride; x += 3) std::swap(row[x], row[x + 2]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace lumaren
