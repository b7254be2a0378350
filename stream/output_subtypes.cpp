/*
 * Keeps the table of subtypes the pin delivers and hands out pointers to its rows. The table is
 * constant and lives as long as the module is loaded, so callers may keep a row's pointer and
 * compare rows by address.
 */
#include "stream/output_subtypes.h"

#include "stream/output_format.h"

namespace lumaren {

namespace {

constexpr std::array<DWORD, 3> kNoMasks{0, 0, 0};

// Row order is also the order of the capability entries, so moving a row changes which entry
// CapabilityAt returns for an index.
const OutputSubtype kOutputSubtypes[] = {
    {MEDIASUBTYPE_RGB24, 24, BI_RGB, kNoMasks, 0, FrameBytes, 1, 1},
    {MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0, FrameBytes, 1, 1},
    {MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, 0, FrameBytes, 1, 1},
    {MEDIASUBTYPE_RGB8, 8, BI_RGB, kNoMasks, 256, FrameBytes, 1, 1},
    // For renderers that take only 32-bit frames.
    {MEDIASUBTYPE_RGB32, 32, BI_RGB, kNoMasks, 0, FrameBytes, 1, 1},
};

}  // namespace

std::span<const OutputSubtype> OutputSubtypes() noexcept { return kOutputSubtypes; }

const OutputSubtype* FindOutputSubtype(const GUID& subtype) noexcept {
    for (const OutputSubtype& row : kOutputSubtypes)
        if (row.subtype == subtype) return &row;
    return nullptr;
}

const OutputSubtype* OfferedSubtype(int position) noexcept {
    if (position < 0) return nullptr;
    const size_t row = position == 0 ? 0 : static_cast<size_t>(position) - 1;
    return row < std::size(kOutputSubtypes) ? &kOutputSubtypes[row] : nullptr;
}

}  // namespace lumaren
