/*
 * Writes uncompressed video frames to an AVI file of one or more RIFF parts. Open writes the
 * header with zeros for counts not yet known and JUNK chunks as room for later indexes. AddFrame
 * appends frames and begins a new part when the current one would pass its limit; Close ends the
 * last part and fills in the counts. A file that stays in one part gets the idx1 index alone,
 * while more parts turn the JUNK into a super index and an OpenDML header. position_ is where the
 * next append goes, and a failed write sets failed_, which stops later ones.
 */
#include "tools/avi_file.h"

#include <cmath>
#include <cstring>
#include <numeric>

namespace lumaren_tools {

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;
constexpr uint32_t kIndexHeaderBytes = 24;  // of a super and of a standard index
constexpr uint32_t kSuperEntryBytes = 16;
constexpr uint32_t kStandardEntryBytes = 8;
constexpr uint32_t kDmlhBytes = 248;

// Collects a header in memory, low byte first, so that chunk sizes can be patched before anything
// reaches the file.
struct Bytes {
    std::vector<uint8_t> data;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void U16(uint16_t v) {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U8(uint8_t v) { data.push_back(v); }
    void Tag(const char* tag) { data.insert(data.end(), tag, tag + 4); }
    void Zeros(size_t count) { data.insert(data.end(), count, 0); }
    uint64_t Size() const { return data.size(); }
    // Writes a chunk's size once its contents are in: the bytes after
    // the size field up to the end.
    void PatchSize(size_t sizeField) {
        const auto size = static_cast<uint32_t>(data.size() - sizeField - 4);
        std::memcpy(&data[sizeField], &size, 4);
    }
};

// A negative biHeight marks rows stored top down; sizes need its absolute value.
uint32_t Height(const BITMAPINFOHEADER& header) {
    return static_cast<uint32_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
}

}  // namespace

// Gives the rate as a fraction in lowest terms, starting from thousandths: 25 becomes 25000/1000
// and then 25/1, and 23.976 becomes 23976/1000 and, divided by 8, 2997/125.
FrameRate FrameRateOf(float fps) noexcept {
    // Rounded: a float's 29.97 is 29.969999..., and the rate meant is 2997/100.
    const double thousandfold = std::round(static_cast<double>(fps) * 1000.0);
    // Written as a negation so that NaN falls out too, as do rates that round to zero thousandths;
    // these get the default FrameRate.
    if (!(thousandfold >= 1.0 && thousandfold <= 4294967295.0)) return FrameRate{};
    const auto rate = static_cast<uint64_t>(thousandfold);
    const uint64_t divisor = std::gcd(rate, uint64_t{1000});
    return FrameRate{static_cast<uint32_t>(rate / divisor), static_cast<uint32_t>(1000 / divisor)};
}

bool AviFile::Open(const std::wstring& path, const BITMAPINFOHEADER& header, FrameRate rate) {
    return Open(path, header, rate, Limits{});
}

bool AviFile::Open(const std::wstring& path, const BITMAPINFOHEADER& header, FrameRate rate, Limits limits) {
    Close();
    limits_ = limits;
    if (limits_.parts == 0) limits_.parts = 1;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes.
    const uint32_t stride = ((static_cast<uint32_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    frameBytes_ = stride * Height(header);
    file_ = _wfopen(path.c_str(), L"wb");
    if (!file_) return false;
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    failed_ = false;
    frames_ = 0;
    position_ = 0;
    parts_.clear();
    // Each is a divisor in the header below, so zero has to be replaced first.
    if (rate.rate == 0 || rate.scale == 0) rate = FrameRate{};

    Bytes h;
    h.Tag("RIFF");
    h.U32(0);  // patched when the part ends
    h.Tag("AVI ");
    h.Tag("LIST");
    const size_t hdrlSize = h.data.size();
    h.U32(0);
    h.Tag("hdrl");
    h.Tag("avih");
    h.U32(56);
    h.U32(static_cast<uint32_t>(std::llround(1e6 * rate.scale / rate.rate)));
    h.U32(static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frameBytes_} * rate.rate / rate.scale, 0xFFFFFFFFu)));
    h.U32(0);
    h.U32(kAvifHasIndex);
    // The header starts at file offset 0, so a position in the buffer is also the one Close
    // patches in the file.
    totalFramesAt_ = h.Size();
    h.U32(0);  // frames in the first part
    h.U32(0);
    h.U32(1);
    h.U32(frameBytes_);
    h.U32(static_cast<uint32_t>(header.biWidth));
    h.U32(Height(header));
    h.Zeros(16);
    h.Tag("LIST");
    const size_t strlSize = h.data.size();
    h.U32(0);
    h.Tag("strl");
    h.Tag("strh");
    h.U32(56);
    h.Tag("vids");
    h.Tag("DIB ");
    h.U32(0);
    h.U16(0);
    h.U16(0);
    h.U32(0);
    h.U32(rate.scale);
    h.U32(rate.rate);
    h.U32(0);
    lengthAt_ = h.Size();
    h.U32(0);  // frames in the whole file
    h.U32(frameBytes_);
    h.U32(0xFFFFFFFF);
    h.U32(0);
    h.U16(0);
    h.U16(0);
    h.U16(static_cast<uint16_t>(header.biWidth));
    h.U16(static_cast<uint16_t>(Height(header)));
    h.Tag("strf");
    h.U32(40);
    BITMAPINFOHEADER stored = header;
    stored.biSize = 40;
    stored.biSizeImage = frameBytes_;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&stored);
    h.data.insert(h.data.end(), bytes, bytes + 40);
    // Room for the super index, kept as JUNK until the file needs it.
    superIndexAt_ = h.Size();
    h.Tag("JUNK");
    // Close writes the super index with the same formula, so it covers this chunk exactly; with 4
    // parts that is 24 + 64 = 88 bytes.
    h.U32(kIndexHeaderBytes + kSuperEntryBytes * limits_.parts);
    h.Zeros(kIndexHeaderBytes + kSuperEntryBytes * limits_.parts);
    h.PatchSize(strlSize);
    // And for the OpenDML header with the whole file's frame count.
    odmlAt_ = h.Size();
    h.Tag("JUNK");
    h.U32(4 + 8 + kDmlhBytes);
    h.Zeros(4 + 8 + kDmlhBytes);
    h.PatchSize(hdrlSize);
    if (!Write(h.data.data(), h.data.size())) return false;
    return StartPart();
}

// Opens the movi list that frames go into. The first part shares the RIFF header Open wrote at
// offset 0; later ones begin an AVIX of their own. moviStart is the offset of the "movi" tag, and
// the list's size field lies 4 bytes before it.
bool AviFile::StartPart() {
    Part part;
    part.riffStart = position_;
    Bytes h;
    if (!parts_.empty()) {
        h.Tag("RIFF");
        h.U32(0);
        h.Tag("AVIX");
    } else {
        part.riffStart = 0;
    }
    h.Tag("LIST");
    h.U32(0);
    part.moviStart = position_ + h.Size();
    h.Tag("movi");
    parts_.push_back(part);
    return Write(h.data.data(), h.data.size());
}

// The part as it would be with this many frames and its indexes.
uint64_t AviFile::PartBytesWith(size_t frames) const noexcept {
    const Part& part = parts_.back();
    const uint64_t chunk = 8 + uint64_t{frameBytes_} + (frameBytes_ & 1);
    uint64_t bytes = part.moviStart - part.riffStart + 4 + chunk * frames;
    // Counted even though a single-part file goes without this index, so that there is room for it
    // if another part follows.
    bytes += 8 + kIndexHeaderBytes + uint64_t{kStandardEntryBytes} * frames;
    if (parts_.size() == 1) bytes += 8 + uint64_t{16} * frames;  // idx1
    return bytes;
}

AviFile::Added AviFile::AddFrame(const uint8_t* data, size_t size) {
    if (!file_ || failed_) return Added::Failed;
    Part* part = &parts_.back();
    const size_t frames = part->offsets.size() + 1;
    // A RIFF's size is 32 bits; one frame always fits a fresh part.
    const uint64_t limit = std::min<uint64_t>(limits_.partBytes, 0xFFFFFFF0u);
    // An empty part takes a frame even above partBytes; otherwise a small limit would leave parts
    // with no frames.
    if (PartBytesWith(frames) > limit && !part->offsets.empty()) {
        // Nothing has been written for this frame yet, so Close can still complete the file.
        if (parts_.size() >= limits_.parts) return Added::Full;
        if (!FinishPart(true) || !StartPart()) return Added::Failed;
        // StartPart adds to parts_, which may move its elements, so the pointer has to be taken
        // again.
        part = &parts_.back();
    }
    if (PartBytesWith(part->offsets.size() + 1) > 0xFFFFFFF0u) return Added::Full;
    const uint64_t offset = position_ - part->moviStart;
    Bytes chunk;
    chunk.Tag("00db");
    chunk.U32(frameBytes_);
    if (!Write(chunk.data.data(), chunk.data.size())) return Added::Failed;
    // Each chunk holds frameBytes_ bytes: longer input is cut and shorter input is filled up with
    // zeros below.
    const size_t copied = size < frameBytes_ ? size : frameBytes_;
    if (!Write(data, copied)) return Added::Failed;
    static const uint8_t zeros[4096] = {};
    for (size_t left = frameBytes_ - copied + (frameBytes_ & 1); left > 0;) {
        const size_t n = left < sizeof(zeros) ? left : sizeof(zeros);
        if (!Write(zeros, n)) return Added::Failed;
        left -= n;
    }
    part->offsets.push_back(static_cast<uint32_t>(offset));
    ++frames_;
    return Added::Written;
}

bool AviFile::FinishPart(bool standardIndex) {
    Part& part = parts_.back();
    Bytes tail;
    if (standardIndex) {
        part.indexStart = position_;
        tail.Tag("ix00");
        tail.U32(0);
        tail.U16(2);
        tail.U8(0);
        tail.U8(kIndexOfChunks);
        tail.U32(static_cast<uint32_t>(part.offsets.size()));
        tail.Tag("00db");
        tail.U64(part.moviStart);
        tail.U32(0);
        // An entry points at the frame's data, after its chunk header.
        for (uint32_t offset : part.offsets) {
            tail.U32(offset + 8);
            tail.U32(frameBytes_);  // the top bit clear: a key frame
        }
        tail.PatchSize(4);
        part.indexBytes = static_cast<uint32_t>(tail.Size());
    }
    // Taken before idx1 is added, since the standard index belongs inside the movi list and idx1
    // after it.
    const uint64_t moviEnd = position_ + tail.Size();
    if (parts_.size() == 1) {
        tail.Tag("idx1");
        tail.U32(static_cast<uint32_t>(part.offsets.size() * 16));
        for (uint32_t offset : part.offsets) {
            tail.Tag("00db");
            tail.U32(kAviifKeyframe);
            // Counted from the "movi" tag to the chunk header, so a part's first frame has 4; the
            // standard index above adds 8 to reach the data.
            tail.U32(offset);
            tail.U32(frameBytes_);
        }
    }
    if (!Write(tail.data.data(), tail.data.size())) return false;
    const uint64_t moviListSize = moviEnd - part.moviStart;
    // Write has moved position_ past the indexes; the 8 bytes of the RIFF tag and size don't
    // count.
    const uint64_t riffSize = position_ - part.riffStart - 8;
    return Put32At(part.moviStart - 4, static_cast<uint32_t>(moviListSize)) &&
           Put32At(part.riffStart + 4, static_cast<uint32_t>(riffSize));
}

bool AviFile::Close() {
    // Lets Open call this first with no file open; the answer then tells whether an earlier write
    // failed.
    if (!file_) return !failed_;
    const bool openDml = parts_.size() > 1;
    bool ok = !parts_.empty() && FinishPart(openDml);
    if (ok && openDml) {
        Bytes index;
        index.Tag("indx");
        index.U32(kIndexHeaderBytes + kSuperEntryBytes * limits_.parts);
        index.U16(4);
        index.U8(0);
        index.U8(kIndexOfIndexes);
        index.U32(static_cast<uint32_t>(parts_.size()));
        index.Tag("00db");
        index.Zeros(12);
        for (const Part& part : parts_) {
            index.U64(part.indexStart);
            index.U32(part.indexBytes);
            index.U32(static_cast<uint32_t>(part.offsets.size()));
        }
        index.Zeros(kSuperEntryBytes * (limits_.parts - parts_.size()));
        Bytes odml;
        odml.Tag("LIST");
        odml.U32(4 + 8 + kDmlhBytes);
        odml.Tag("odml");
        odml.Tag("dmlh");
        odml.U32(kDmlhBytes);
        odml.U32(frames_);
        odml.Zeros(kDmlhBytes - 4);
        ok = WriteAt(superIndexAt_, index.data.data(), index.data.size()) &&
             WriteAt(odmlAt_, odml.data.data(), odml.data.size());
    }
    if (ok) {
        // The main header counts the first part's frames and the stream header those of the whole
        // file.
        const uint32_t firstPartFrames = parts_.empty() ? 0 : static_cast<uint32_t>(parts_.front().offsets.size());
        ok = Put32At(totalFramesAt_, firstPartFrames) && Put32At(lengthAt_, frames_);
    }
    // fclose writes out what is still buffered, so its failure counts as well.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed && !failed_;
}

bool AviFile::Write(const void* data, size_t size) {
    // Once set, failed_ stays set until the next Open, so later calls write nothing and position_
    // stops moving.
    if (failed_ || std::fwrite(data, 1, size, file_) != size) failed_ = true;
    if (!failed_) position_ += size;
    return !failed_;
}

bool AviFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (failed_ || _fseeki64(file_, static_cast<int64_t>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, file_) != size)
        failed_ = true;
    // Goes back to the end of the appended data, where the next Write has to continue.
    if (_fseeki64(file_, static_cast<int64_t>(position_), SEEK_SET) != 0) failed_ = true;
    return !failed_;
}

}  // namespace lumaren_tools
