// lumaren-record's AVI writer, read back chunk by chunk: a plain AVI file
// while it fits one part, an OpenDML file of several parts beyond, whose
// indexes find every frame; and the rates as AVI headers hold them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/avi_file.h"

namespace {

using lumaren_tools::AviFile;
using lumaren_tools::FrameRate;
using lumaren_tools::FrameRateOf;

// GetTempPathW ends the folder with a backslash, so the name can follow directly.
std::wstring TempPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// A file that cannot be opened gives an empty vector, which the tag checks of the tests then
// report.
std::vector<uint8_t> ReadAll(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        uint8_t buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// Reads four bytes in the little-endian order of RIFF files; memcpy is used because a chunk field
// need not be aligned. A position with fewer than four bytes left before the end reads as 0.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, &b[at], 4);
    return v;
}
// The low half comes first in the file, the high half four bytes later.
uint64_t U64(const std::vector<uint8_t>& b, size_t at) { return U32(b, at) | (uint64_t{U32(b, at + 4)} << 32); }
std::string Tag(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? std::string(reinterpret_cast<const char*>(&b[at]), 4) : std::string();
}
// The first chunk with this tag at or after from, walking into lists.
size_t Find(const std::vector<uint8_t>& b, const char* tag, size_t from = 12) {
    // The default start of 12 steps over the file's own RIFF tag, size and form type.
    for (size_t at = from; at + 8 <= b.size();) {
        if (Tag(b, at) == tag) return at;
        const std::string t = Tag(b, at);
        // A list is stepped into by passing just its 12 bytes of tag, size and type. Other chunks
        // are passed whole, with the data rounded up to an even length: a size of 5 moves on by 8
        // + 6 = 14 bytes.
        at += (t == "LIST" || t == "RIFF") ? 12 : 8 + ((U32(b, at + 4) + 1) & ~1u);
    }
    return std::string::npos;
}

// A positive height means rows stored from the bottom up.
BITMAPINFOHEADER Header(int width, int height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    return h;
}

constexpr int kWidth = 16, kHeight = 16;
// A row of 16 * 3 = 48 bytes is already a multiple of four, so it needs no padding and a frame is
// 48 * 16 = 768 bytes.
constexpr uint32_t kFrameBytes = kWidth * 3 * kHeight;

// Each byte of a frame is its index, so one byte read back tells which frame it is; the values
// repeat after 256 frames.
std::vector<uint8_t> FrameOf(uint32_t index) { return std::vector<uint8_t>(kFrameBytes, static_cast<uint8_t>(index)); }

TEST(AviFile, OnePartIsAPlainAviFile) {
    const std::wstring path = TempPath(L"lumaren-avi-plain.avi");
    AviFile file;
    ASSERT_TRUE(file.Open(path, Header(kWidth, kHeight), FrameRate{30, 1}));
    for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(file.AddFrame(FrameOf(i).data(), kFrameBytes), AviFile::Added::Written);
    ASSERT_TRUE(file.Close());
    const auto b = ReadAll(path);
    _wremove(path.c_str());
    ASSERT_EQ(Tag(b, 0), "RIFF");
    // The size field of a RIFF chunk leaves out its own tag and size, hence the 8.
    EXPECT_EQ(U32(b, 4) + 8, b.size());
    EXPECT_EQ(Tag(b, 8), "AVI ");
    EXPECT_EQ(Find(b, "indx"), std::string::npos) << "no OpenDML index for a file of one part";
    EXPECT_EQ(Find(b, "AVIX"), std::string::npos);
    const size_t strh = Find(b, "strh");
    ASSERT_NE(strh, std::string::npos);
    // Offsets into the stream header count from its data, 8 bytes after the tag. Scale is at 20,
    // rate at 24 and length at 32; rate divided by scale gives the 30 frames a second.
    EXPECT_EQ(U32(b, strh + 8 + 20), 1u) << "scale";
    EXPECT_EQ(U32(b, strh + 8 + 24), 30u) << "rate";
    EXPECT_EQ(U32(b, strh + 8 + 32), 10u) << "length";
    const size_t idx1 = Find(b, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    // An idx1 entry has 16 bytes: tag, flags, offset and size.
    EXPECT_EQ(U32(b, idx1 + 4), 10u * 16);
    // Starting at the JUNK chunk passes the header lists, so the next LIST is the one with the
    // frames.
    const size_t movi = Find(b, "LIST", Find(b, "JUNK")) ;
    ASSERT_NE(movi, std::string::npos);
    for (uint32_t i = 0; i < 10; ++i) {
        // The entry's offset is its third field and counts from the list's type word at movi + 8.
        // An offset of 4 therefore means the chunk right after that word, at movi + 12.
        const size_t frame = movi + 8 + U32(b, idx1 + 8 + 16 * i + 8);
        ASSERT_EQ(Tag(b, frame), "00db") << i;
        EXPECT_EQ(b[frame + 8], static_cast<uint8_t>(i));
    }
}

// Small parts, so that a few kilobytes make the file of several parts that
// a recording past 4 GiB makes.
TEST(AviFile, BeyondOnePartTheIndexesFindEveryFrame) {
    const std::wstring path = TempPath(L"lumaren-avi-parts.avi");
    AviFile file;
    AviFile::Limits limits;
    // With its 8-byte chunk header a frame takes 776 bytes, so 200 frames take 155,200 bytes. Two
    // parts of 65,536 cannot hold them, which is why at least three parts are expected below.
    limits.partBytes = 64 * 1024;
    limits.parts = 8;
    ASSERT_TRUE(file.Open(path, Header(kWidth, kHeight), FrameRate{25, 1}, limits));
    constexpr uint32_t kFrames = 200;
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(file.AddFrame(FrameOf(i).data(), kFrameBytes), AviFile::Added::Written) << i;
    EXPECT_GE(file.Parts(), 3u);
    const uint32_t parts = file.Parts();
    ASSERT_TRUE(file.Close());
    const auto b = ReadAll(path);
    _wremove(path.c_str());

    // The RIFF parts follow each other to the end of the file, each within its limit.
    size_t at = 0;
    std::vector<size_t> riffs;
    // Each step goes from one RIFF header to the next by the stored size. A wrong size lands on
    // something other than RIFF and stops the test, or misses the file's end in the check after
    // the loop.
    while (at < b.size()) {
        ASSERT_EQ(Tag(b, at), "RIFF") << "at " << at;
        EXPECT_EQ(Tag(b, at + 8), riffs.empty() ? "AVI " : "AVIX");
        EXPECT_LE(U32(b, at + 4) + 8, limits.partBytes);
        riffs.push_back(at);
        at += 8 + U32(b, at + 4);
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(riffs.size(), parts);

    const size_t avih = Find(b, "avih");
    const size_t strh = Find(b, "strh");
    const size_t dmlh = Find(b, "dmlh");
    const size_t indx = Find(b, "indx");
    ASSERT_NE(dmlh, std::string::npos);
    ASSERT_NE(indx, std::string::npos);
    EXPECT_EQ(U32(b, strh + 8 + 32), kFrames) << "the stream's length is the whole file's";
    EXPECT_EQ(U32(b, dmlh + 8), kFrames);
    EXPECT_EQ(U32(b, indx + 8 + 4), parts) << "one super index entry per part";

    uint32_t seen = 0, firstPart = 0;
    for (uint32_t p = 0; p < parts; ++p) {
        // The super index has 24 bytes of fields before its entries. Each entry is 16 bytes: a
        // 64-bit file position of the part's index chunk, that chunk's size and its duration in
        // frames.
        const size_t entry = indx + 8 + 24 + 16 * p;
        const uint64_t ix = U64(b, entry);
        ASSERT_EQ(Tag(b, ix), "ix00") << "part " << p;
        EXPECT_EQ(U32(b, entry + 8), U32(b, ix + 4) + 8) << "the entry's size is the index chunk's";
        EXPECT_GT(ix, riffs[p]);
        const uint32_t count = U32(b, ix + 8 + 4);
        EXPECT_EQ(U32(b, entry + 12), count) << "duration";
        if (p == 0) firstPart = count;
        const uint64_t base = U64(b, ix + 8 + 12);
        for (uint32_t i = 0; i < count; ++i, ++seen) {
            // Entries of a part's index are 8 bytes each, an offset and a size. The offset is
            // added to the chunk's 64-bit base and points at the frame's data, not its header, so
            // the tag lies 8 bytes before.
            const uint64_t data = base + U32(b, ix + 8 + 24 + 8 * i);
            ASSERT_EQ(Tag(b, data - 8), "00db") << "frame " << seen;
            EXPECT_EQ(U32(b, ix + 8 + 24 + 8 * i + 4), kFrameBytes);
            EXPECT_EQ(b[data], static_cast<uint8_t>(seen)) << "frames in order";
        }
    }
    EXPECT_EQ(seen, kFrames);
    EXPECT_EQ(U32(b, avih + 8 + 16), firstPart) << "the first part's frames, for readers of plain AVI";
    const size_t idx1 = Find(b, "idx1");
    ASSERT_NE(idx1, std::string::npos);
    // The old-style index belongs to the first part, so it must lie before the second RIFF and
    // list just the first part's frames.
    EXPECT_LT(idx1, riffs[1]);
    EXPECT_EQ(U32(b, idx1 + 4), firstPart * 16);
}

TEST(AviFile, AFileThatCanHoldNoMoreSaysSoAndStaysComplete) {
    const std::wstring path = TempPath(L"lumaren-avi-full.avi");
    AviFile file;
    AviFile::Limits limits;
    limits.partBytes = 32 * 1024;
    limits.parts = 2;
    ASSERT_TRUE(file.Open(path, Header(kWidth, kHeight), FrameRate{25, 1}, limits));
    uint32_t written = 0;
    AviFile::Added added = AviFile::Added::Written;
    // The bound of 1000 ends the loop even if the writer never reports Full. A refused frame
    // leaves the loop before the increment, so written counts accepted frames alone.
    for (; written < 1000 && (added = file.AddFrame(FrameOf(written).data(), kFrameBytes)) == AviFile::Added::Written;
         ++written) {
    }
    EXPECT_EQ(added, AviFile::Added::Full);
    // 41 frames of 776 bytes take 31,816 of a part's 32,768 bytes. The 952 left cannot hold their
    // index entries of 16 and 8 bytes each, 984 in all, so more than 40 frames means that the
    // second part was used.
    EXPECT_GT(written, 40u);
    EXPECT_EQ(file.Frames(), written);
    EXPECT_EQ(file.AddFrame(FrameOf(0).data(), kFrameBytes), AviFile::Added::Full) << "and stays full";
    ASSERT_TRUE(file.Close());
    const auto b = ReadAll(path);
    _wremove(path.c_str());
    // The count in the header must match the accepted frames, although two more were offered and
    // refused.
    EXPECT_EQ(U32(b, Find(b, "dmlh") + 8), written);
}

TEST(AviFile, RatesAsAviHeadersHoldThem) {
    // Rates are expected as reduced fractions: 23.976 is 23976/1000, and dividing both by 8 gives
    // 2997/125. A rate of 0 gives 25/1.
    const struct {
        float fps;
        FrameRate rate;
    } cases[] = {
        {30.0f, {30, 1}},   {25.0f, {25, 1}},       {60.0f, {60, 1}},       {29.97f, {2997, 100}},
        {23.976f, {2997, 125}}, {0.5f, {1, 2}},     {1000.0f, {1000, 1}},   {12.5f, {25, 2}},
        {0.0f, {25, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameRateOf(c.fps), c.rate) << c.fps;
}

}  // namespace
