/*
 * Turns a captured frame into a BMP or PNG file and makes time-based names for such files. Frames
 * of 24 and 32 bits are used directly, and other formats first go through To24Bit. Both writers
 * build the complete file in memory and pass it to WriteWholeFile, which writes a temporary file
 * and then moves it over the target. A failed write therefore leaves an existing target as it was,
 * except on device paths, which are written directly.
 */
#include "decorations/screenshot_files.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "pixels/frame_conversion.h"

namespace lumaren {

namespace {

// Stores the low byte first, as BMP requires, whatever the byte order of the machine. The caller
// makes sure that out is long enough.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A DIB header marks top-down rows with a negative height; only the number of rows is wanted here.
int32_t Rows(const FrameFormat& f) { return f.header.biHeight < 0 ? -f.header.biHeight : f.header.biHeight; }

// The pixels of a frame at 24 bits, rows padded as a 24-bit DIB; black
// where the frame is too short or of no known format.
std::vector<uint8_t> To24Bit(const FrameFormat& f, const std::vector<uint8_t>& frame) {
    const int32_t width = f.header.biWidth;
    const int32_t height = Rows(f);
    const std::optional<FrameLayout> pictureLayout = LayoutOf(PixelFormat::Rgb32, width, height);
    const std::optional<FrameLayout> rgbLayout = LayoutOf(PixelFormat::Rgb24, width, height);
    if (!pictureLayout || !rgbLayout) return {};
    std::vector<uint8_t> out(rgbLayout->bytes, 0);
    const std::optional<FrameLayout> layout =
        LayoutOf(PixelFormatOfHeader(f.header, f.masks), width, height);
    if (!layout) return out;
    std::vector<uint8_t> argb(pictureLayout->bytes, 0);
    // picture only points into argb, which has to outlive both conversions. The frame is first
    // converted to 32-bit pixels and from there to 24 bits; if the first step fails, out stays
    // black.
    const ArgbPicture picture{argb.data(), width * 4, width, height};
    std::vector<uint8_t> scratch;
    if (ConvertFromFrame(*layout, frame.data(), frame.size(), f.palette, picture))
        ConvertToFrame(picture, *rgbLayout, out.data(), out.size(), scratch);
    return out;
}

}  // namespace

std::vector<uint8_t> BmpFileBytes(const FrameFormat& format, const std::vector<uint8_t>& frame) {
    const int bits = format.header.biBitCount;
    const PixelFormat kind = PixelFormatOfHeader(format.header, format.masks);
    const bool keep = kind == PixelFormat::Rgb24 || kind == PixelFormat::Rgb32;
    const std::vector<uint8_t> converted = keep ? std::vector<uint8_t>() : To24Bit(format, frame);
    const std::vector<uint8_t>& pixels = keep ? frame : converted;
    // 14 bytes of file header and 40 of info header come before the pixels. Fields not set below,
    // such as the reserved ones and the colour counts, stay zero.
    std::vector<uint8_t> out(54 + pixels.size(), 0);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out, 2, static_cast<uint32_t>(54 + pixels.size()));
    PutU32(out, 10, 54);
    PutU32(out, 14, 40);
    PutU32(out, 18, static_cast<uint32_t>(format.header.biWidth));
    PutU32(out, 22, static_cast<uint32_t>(format.header.biHeight));
    PutU16(out, 26, 1);
    PutU16(out, 28, keep ? static_cast<uint32_t>(bits) : 24u);
    PutU32(out, 30, BI_RGB);
    // BMP allows an image size of 0 for uncompressed pixels.
    PutU32(out, 34, 0);
    PutU32(out, 38, 3780);
    PutU32(out, 42, 3780);
    if (!pixels.empty()) std::memcpy(out.data() + 54, pixels.data(), pixels.size());
    return out;
}

PngImage ToPngImage(const FrameFormat& format, const std::vector<uint8_t>& frame) {
    const int32_t width = format.header.biWidth;
    const int32_t height = format.header.biHeight < 0 ? -format.header.biHeight : format.header.biHeight;
    PngImage image(width, height);
    if (image.pixels.empty()) return image;
    const PixelFormat pixelFormat = PixelFormatOfHeader(format.header, format.masks);
    if (pixelFormat == PixelFormat::Rgb32) {
        // Filling the alpha plane makes EncodePng write an RGBA file, even when each pixel is
        // opaque.
        image.alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        const size_t stride = image.Stride();
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t source = (static_cast<size_t>(y) * width + x) * 4;
                // Where the frame is too short, the remaining pixels keep their zeros and come out
                // black and fully transparent.
                if (source + 3 >= frame.size()) break;
                uint8_t* target = image.pixels.data() + static_cast<size_t>(y) * stride + x * 3;
                target[0] = frame[source];
                target[1] = frame[source + 1];
                target[2] = frame[source + 2];
                // Unless the format says that the fourth byte is alpha, its value is ignored and
                // the pixel is opaque.
                image.alpha[static_cast<size_t>(y) * width + x] =
                    format.alphaInFourthByte ? frame[source + 3] : 255;
            }
        }
    } else if (pixelFormat == PixelFormat::Rgb24) {
        // Both sides use padded 24-bit rows, so one copy is enough; the smaller size keeps it
        // inside both buffers.
        std::memcpy(image.pixels.data(), frame.data(), std::min(frame.size(), image.pixels.size()));
    } else {
        image.pixels = To24Bit(format, frame);
    }
    return image;
}

namespace {

bool WriteDirectly(const std::wstring& path, const uint8_t* bytes, size_t size) {
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    // fclose writes out buffered data, so a full disk may show only here; its result counts as
    // much as that of fwrite.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    _wremove(path.c_str());
    return false;
}

// The folder part of a path, "." for a bare name.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    // A root keeps its slash, since "C:" alone would mean the current folder of that drive:
    // "C:\a.png" gives "C:\", while "C:\shots\a.png" gives "C:\shots".
    if (slash == 0 || path[slash - 1] == L':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

}  // namespace

bool WriteWholeFile(const std::wstring& path, const uint8_t* bytes, size_t size) {
    // A path in the device namespace names no ordinary folder in which a temporary file could be
    // made and renamed.
    if (path.rfind(L"\\\\.\\", 0) == 0) return WriteDirectly(path, bytes, size);
    wchar_t temporary[MAX_PATH] = {};
    // The temporary file is made in the target's folder because MoveFileExW, without the copy
    // flag, can't move a file to another volume. The call already creates the file, so it has to
    // be deleted on failure.
    if (GetTempFileNameW(FolderOf(path).c_str(), L"~ls", 0, temporary) == 0) return false;
    if (WriteDirectly(temporary, bytes, size) &&
        MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileW(temporary);
    return false;
}

bool WriteBmpFile(const std::wstring& path, const FrameFormat& format,
                  const std::vector<uint8_t>& frame) {
    const std::vector<uint8_t> bytes = BmpFileBytes(format, frame);
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool WritePngFile(const std::wstring& path, const FrameFormat& format,
                  const std::vector<uint8_t>& frame) {
    PngImage image = ToPngImage(format, frame);
    MemoryOutput output;
    if (!EncodePng(image, &output)) return false;
    // Passes size and not data.size(): a stream of 5000 bytes sits in a buffer of 8192.
    return WriteWholeFile(path, output.data.data(), output.size);
}

// Zero-padded fields from year to millisecond make names sort by time. Two calls with the same
// folder, time and type give the same name, and the later file replaces the earlier one.
std::wstring AutomaticScreenshotName(const std::wstring& folder, const SYSTEMTIME& t, bool bmp) {
    wchar_t name[64];
    std::swprintf(name, 64, L"%u%02u%02u%02u%02u%02u%03u.%ls", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds, bmp ? L"bmp" : L"png");
    return folder + L"\\" + name;
}

}  // namespace lumaren
