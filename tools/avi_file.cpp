#include "tools/avi_file.h"

#include <cstring>

namespace lumaren_tools {

namespace {

// Offsets of the fields patched when the file is closed.
constexpr long kRiffSize = 4;
constexpr long kTotalFrames = 48;
constexpr long kStreamLength = 140;
constexpr long kMoviListSize = 216;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

bool AviFile::Open(const std::wstring& path, const BITMAPINFOHEADER& header, int64_t framePeriod) {
    Close();
    header_ = header;
    const uint32_t stride = ((static_cast<uint32_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    frameBytes_ = stride * static_cast<uint32_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    file_ = _wfopen(path.c_str(), L"wb");
    if (!file_) return false;
    failed_ = false;
    frames_ = 0;
    offsets_.clear();
    const uint32_t microseconds = static_cast<uint32_t>(framePeriod / 10);

    std::vector<uint8_t> h;
    PutTag(h, "RIFF");
    Put32(h, 0);  // patched
    PutTag(h, "AVI ");
    PutTag(h, "LIST");
    Put32(h, 4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
    PutTag(h, "hdrl");
    PutTag(h, "avih");
    Put32(h, 56);
    Put32(h, microseconds);
    Put32(h, static_cast<uint32_t>(static_cast<uint64_t>(frameBytes_) * 10000000 / (framePeriod ? framePeriod : 1)));
    Put32(h, 0);
    Put32(h, 0x10);  // AVIF_HASINDEX
    Put32(h, 0);     // total frames, patched (offset 48)
    Put32(h, 0);
    Put32(h, 1);
    Put32(h, frameBytes_);
    Put32(h, static_cast<uint32_t>(header.biWidth));
    Put32(h, static_cast<uint32_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight));
    for (int i = 0; i < 4; ++i) Put32(h, 0);
    PutTag(h, "LIST");
    Put32(h, 4 + 8 + 56 + 8 + 40);
    PutTag(h, "strl");
    PutTag(h, "strh");
    Put32(h, 56);
    PutTag(h, "vids");
    PutTag(h, "DIB ");
    Put32(h, 0);
    Put16(h, 0);
    Put16(h, 0);
    Put32(h, 0);
    Put32(h, static_cast<uint32_t>(framePeriod));  // scale
    Put32(h, 10000000);                            // rate
    Put32(h, 0);
    Put32(h, 0);  // length, patched (offset 140)
    Put32(h, frameBytes_);
    Put32(h, 0xFFFFFFFF);
    Put32(h, 0);
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, static_cast<uint16_t>(header.biWidth));
    Put16(h, static_cast<uint16_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight));
    PutTag(h, "strf");
    Put32(h, 40);
    BITMAPINFOHEADER stored = header;
    stored.biSize = 40;
    stored.biSizeImage = frameBytes_;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&stored);
    h.insert(h.end(), bytes, bytes + 40);
    PutTag(h, "LIST");
    Put32(h, 0);  // patched (offset 228)
    PutTag(h, "movi");
    moviStart_ = static_cast<long>(h.size()) - 4;
    return Write(h.data(), h.size());
}

bool AviFile::AddFrame(const uint8_t* data, size_t size) {
    if (!file_ || failed_) return false;
    std::vector<uint8_t> chunk;
    PutTag(chunk, "00db");
    Put32(chunk, frameBytes_);
    offsets_.push_back(static_cast<uint32_t>(std::ftell(file_) - moviStart_));
    if (!Write(chunk.data(), chunk.size())) return false;
    std::vector<uint8_t> frame(frameBytes_, 0);
    std::memcpy(frame.data(), data, size < frameBytes_ ? size : frameBytes_);
    if (!Write(frame.data(), frame.size())) return false;
    ++frames_;
    return true;
}

bool AviFile::Close() {
    if (!file_) return !failed_;
    const long moviEnd = std::ftell(file_);
    std::vector<uint8_t> index;
    PutTag(index, "idx1");
    Put32(index, static_cast<uint32_t>(offsets_.size() * 16));
    for (uint32_t offset : offsets_) {
        PutTag(index, "00db");
        Put32(index, 0x10);  // AVIIF_KEYFRAME
        Put32(index, offset);
        Put32(index, frameBytes_);
    }
    Write(index.data(), index.size());
    const long end = std::ftell(file_);
    WriteAt(kRiffSize, static_cast<uint32_t>(end - 8));
    WriteAt(kTotalFrames, frames_);
    WriteAt(kStreamLength, frames_);
    WriteAt(kMoviListSize, static_cast<uint32_t>(moviEnd - (kMoviListSize + 4)));
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}

bool AviFile::Write(const void* data, size_t size) {
    if (failed_ || std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
}

bool AviFile::WriteAt(long offset, uint32_t value) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) return false;
    const bool ok = Write(&value, 4);
    std::fseek(file_, 0, SEEK_END);
    return ok;
}

}  // namespace lumaren_tools
