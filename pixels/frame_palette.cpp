/*
 * Builds one fixed 256-colour table and a lookup from 15-bit colours to its nearest entries, so
 * that converting a pixel costs a single array read. ThePalette makes both on first use, and the
 * functions below share that one read-only object.
 */
#include "pixels/frame_palette.h"

#include <array>

namespace lumaren {

namespace {

struct Palette {
    std::array<RGBQUAD, kPaletteColours> colours{};
    // Nearest entry of every colour at 5 bits a channel (red high).
    std::array<uint8_t, 32768> nearest{};

    Palette() {
        // Red varies slowest: r 5, g 2, b 0 is entry 192, with red 255, green 102 and blue 0.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    colours[r * 36 + g * 6 + b] = {static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51),
                                                   static_cast<BYTE>(r * 51), 0};
        for (int i = 0; i < 40; ++i) {
            // Levels run from 6 (255 / 41) to 248 (10200 / 41); black and white are already in the
            // cube.
            const auto level = static_cast<BYTE>((i + 1) * 255 / 41);
            colours[216 + i] = {level, level, level, 0};
        }
        for (int key = 0; key < 32768; ++key) {
            // The middle of the 8 levels a 5-bit value stands for.
            const int r = ((key >> 10) & 31) * 8 + 4;
            const int g = ((key >> 5) & 31) * 8 + 4;
            const int b = (key & 31) * 8 + 4;
            int best = 0;
            int bestDistance = 1 << 30;
            for (int i = 0; i < kPaletteColours; ++i) {
                const int dr = r - colours[i].rgbRed;
                const int dg = g - colours[i].rgbGreen;
                const int db = b - colours[i].rgbBlue;
                const int distance = dr * dr + dg * dg + db * db;
                // On a tie the lower index stays, so a cube entry wins over a grey.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            nearest[key] = static_cast<uint8_t>(best);
        }
    }
};

// The first call pays for 32768 x 256 distance computations; C++ makes the initialisation of a
// local static thread-safe.
const Palette& ThePalette() {
    static const Palette palette;
    return palette;
}

}  // namespace

const RGBQUAD* FramePalette() noexcept { return ThePalette().colours.data(); }

uint8_t NearestPaletteIndex(uint8_t red, uint8_t green, uint8_t blue) noexcept {
    // White gives key 32767, whose middle is 252 a channel; entry 215 (255) is closer than the
    // last grey (248).
    return ThePalette().nearest[((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3)];
}

void ArgbRowToPaletteIndexes(const uint8_t* argb, uint8_t* indexes, int32_t width) noexcept {
    // Fetched once per row, which keeps the static's initialisation check out of the pixel loop.
    const uint8_t* nearest = ThePalette().nearest.data();
    for (int32_t x = 0; x < width; ++x, argb += 4)
        indexes[x] = nearest[((argb[2] >> 3) << 10) | ((argb[1] >> 3) << 5) | (argb[0] >> 3)];
}

}  // namespace lumaren
