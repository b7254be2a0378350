// The fixed colour table of 8-bit frames: a 6 x 6 x 6 colour cube and a
// ramp of 40 greys, and the nearest entry of it for any colour.
#pragma once

#include <windows.h>

#include <cstdint>

namespace lumaren {

inline constexpr int kPaletteColours = 256;

// Entry r x 36 + g x 6 + b (each 0..5, levels 0, 51, ..., 255) is the cube's;
// entries 216..255 are greys between the cube's greys.
const RGBQUAD* FramePalette() noexcept;

// The index of the palette entry nearest to a colour, by 5 bits a channel.
uint8_t NearestPaletteIndex(uint8_t red, uint8_t green, uint8_t blue) noexcept;

// Indexes of a row of 32-bit pixels (blue, green, red, unused).
void ArgbRowToPaletteIndexes(const uint8_t* argb, uint8_t* indexes, int32_t width) noexcept;

}  // namespace lumaren
