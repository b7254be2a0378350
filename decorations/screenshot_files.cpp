#include "decorations/screenshot_files.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "stream/output_format.h"

namespace lumaren {

namespace {

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One colour channel of a 16-bit pixel scaled to 8 bits.
uint8_t Channel(uint32_t pixel, DWORD mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask & (1u << shift))) ++shift;
    const uint32_t max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// The pixels of a frame at 24 bits, rows padded as a 24-bit DIB.
std::vector<uint8_t> To24Bit(const FrameFormat& f, const std::vector<uint8_t>& frame) {
    const int32_t width = f.header.biWidth;
    const int32_t height = f.header.biHeight < 0 ? -f.header.biHeight : f.header.biHeight;
    const int bits = f.header.biBitCount;
    const size_t sourceStride = static_cast<size_t>(DibStride(width, bits));
    const size_t targetStride = static_cast<size_t>(DibStride(width, 24));
    std::vector<uint8_t> out(targetStride * static_cast<size_t>(height), 0);
    const bool bitfields = f.header.biCompression == BI_BITFIELDS;
    const DWORD masks[3] = {bitfields ? f.masks[0] : 0x7C00, bitfields ? f.masks[1] : 0x03E0,
                            bitfields ? f.masks[2] : 0x001F};
    for (int32_t y = 0; y < height; ++y) {
        const size_t rowStart = static_cast<size_t>(y) * sourceStride;
        if (rowStart + sourceStride > frame.size()) break;
        const uint8_t* source = frame.data() + rowStart;
        uint8_t* target = out.data() + static_cast<size_t>(y) * targetStride;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t b = 0, g = 0, r = 0;
            if (bits == 32 || bits == 24) {
                const uint8_t* p = source + static_cast<size_t>(x) * (bits / 8);
                b = p[0];
                g = p[1];
                r = p[2];
            } else if (bits == 16) {
                const uint32_t pixel = source[x * 2] | (source[x * 2 + 1] << 8);
                r = Channel(pixel, masks[0]);
                g = Channel(pixel, masks[1]);
                b = Channel(pixel, masks[2]);
            } else if (bits == 8) {
                const RGBQUAD& c = f.palette[source[x]];
                b = c.rgbBlue;
                g = c.rgbGreen;
                r = c.rgbRed;
            }
            target[x * 3 + 0] = b;
            target[x * 3 + 1] = g;
            target[x * 3 + 2] = r;
        }
    }
    return out;
}

}  // namespace

std::vector<uint8_t> BmpFileBytes(const FrameFormat& format, const std::vector<uint8_t>& frame) {
    const int bits = format.header.biBitCount;
    const bool keep = bits == 24 || bits == 32;
    const std::vector<uint8_t> converted = keep ? std::vector<uint8_t>() : To24Bit(format, frame);
    const std::vector<uint8_t>& pixels = keep ? frame : converted;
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
    if (format.header.biBitCount == 32) {
        image.alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        const size_t stride = image.Stride();
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const size_t source = (static_cast<size_t>(y) * width + x) * 4;
                if (source + 3 >= frame.size()) break;
                uint8_t* target = image.pixels.data() + static_cast<size_t>(y) * stride + x * 3;
                target[0] = frame[source];
                target[1] = frame[source + 1];
                target[2] = frame[source + 2];
                image.alpha[static_cast<size_t>(y) * width + x] =
                    format.alphaInFourthByte ? frame[source + 3] : 255;
            }
        }
    } else if (format.header.biBitCount == 24) {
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
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    _wremove(path.c_str());
    return false;
}

// The folder part of a path, "." for a bare name.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    if (slash == 0 || path[slash - 1] == L':') return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

}  // namespace

bool WriteWholeFile(const std::wstring& path, const uint8_t* bytes, size_t size) {
    if (path.rfind(L"\\\\.\\", 0) == 0) return WriteDirectly(path, bytes, size);
    wchar_t temporary[MAX_PATH] = {};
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
    return WriteWholeFile(path, output.data.data(), output.size);
}

std::wstring AutomaticScreenshotName(const std::wstring& folder, const SYSTEMTIME& t, bool bmp) {
    wchar_t name[64];
    std::swprintf(name, 64, L"%u%02u%02u%02u%02u%02u%03u.%ls", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds, bmp ? L"bmp" : L"png");
    return folder + L"\\" + name;
}

}  // namespace lumaren
