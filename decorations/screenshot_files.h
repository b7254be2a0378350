// Screenshot files: the frame's layout, BMP and PNG writers, and the
// automatic file name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decorations/png_encoder.h"
#include "pixels/frame_layout.h"

namespace lumaren {

// The layout of a frame as the media type gives it: an RGB frame is a
// bottom-up DIB, rows padded to 4 bytes, with the masks of a 16-bit
// BI_BITFIELDS frame and the colour table of an 8-bit one; a YUV frame
// carries its FOURCC in biCompression.
struct FrameFormat {
    BITMAPINFOHEADER header{};
    // Video frames of 32 bits leave the fourth byte unused (GDI writes 0
    // there); only a picture that says so carries alpha in it.
    bool alphaInFourthByte = false;
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    RGBQUAD palette[256] = {};
};

// The 14-byte file header, the 40-byte information header and the pixels of
// a 24- or 32-bit frame; 8- and 16-bit and YUV frames are converted to 24
// bits first.
std::vector<uint8_t> BmpFileBytes(const FrameFormat& format, const std::vector<uint8_t>& frame);

// The frame as an image for EncodePng: 24-bit pixels (YUV converted as
// BT.601, limited range), plus an alpha plane when the frame has 32 bits:
// opaque, or the fourth byte where the format says it is alpha.
PngImage ToPngImage(const FrameFormat& format, const std::vector<uint8_t>& frame);

// Writes bytes to path under a temporary name in the same folder and renames
// it into place when complete, so that no partial file ever has the final
// name (not even when the process is killed meanwhile); a device path
// (\\.\...) is written directly. Nothing is left behind on failure.
bool WriteWholeFile(const std::wstring& path, const uint8_t* bytes, size_t size);

bool WriteBmpFile(const std::wstring& path, const FrameFormat& format,
                  const std::vector<uint8_t>& frame);
// Writes nothing when encoding fails.
bool WritePngFile(const std::wstring& path, const FrameFormat& format,
                  const std::vector<uint8_t>& frame);

// folder\YYYYMMDDhhmmssmmm.png (or .bmp).
std::wstring AutomaticScreenshotName(const std::wstring& folder, const SYSTEMTIME& time, bool bmp);

}  // namespace lumaren
