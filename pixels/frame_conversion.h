// Scaling 32-bit pictures and converting them into and out of the pin's
// sample formats, with libyuv. Colour conversion is BT.601, limited range.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/frame_layout.h"

namespace lumaren {

// A 32-bit picture in memory (blue, green, red, a fourth byte per pixel),
// top row first; the stride is the bytes from one row to the next.
struct ArgbPicture {
    uint8_t* pixels = nullptr;
    int stride = 0;
    int32_t width = 0;
    int32_t height = 0;

    // The part of it at (x, y) of the given size; the caller keeps it inside.
    ArgbPicture Part(int32_t x, int32_t y, int32_t partWidth, int32_t partHeight) const noexcept;
};

// Scales source to the whole of target: on a reduction a box average
// (halving with 2 x 2 boxes while the picture is at least twice the target
// in a direction, then bilinear), on an enlargement bilinear. A solid colour
// stays exact. scratch holds the halved pictures between frames; without
// memory for them the reduction is one bilinear step.
void ScalePicture(const ArgbPicture& source, const ArgbPicture& target, std::vector<uint8_t>& scratch);

// Fills a rectangle of the picture with one colour (0xAARRGGBB).
void FillPicture(const ArgbPicture& target, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t colour);

// Converts source into a frame of the layout's format and size at frame
// (frameBytes long). False, and nothing written, when the sizes differ or
// the frame is shorter than the layout (or YUY2's work buffer cannot be
// had). scratch is a work buffer kept between frames.
bool ConvertToFrame(const ArgbPicture& source, const FrameLayout& layout, uint8_t* frame, size_t frameBytes,
                    std::vector<uint8_t>& scratch);

// The other way: a frame of the layout back into a 32-bit picture of its
// size (the fourth byte is left undefined). palette: the 256 colours of an
// 8-bit frame. False when the sizes differ or the frame is shorter than the
// layout.
bool ConvertFromFrame(const FrameLayout& layout, const uint8_t* frame, size_t frameBytes, const RGBQUAD* palette,
                      const ArgbPicture& target);

}  // namespace lumaren
