// The filter's ordered list of text and image overlays, drawn over every
// output frame; addressed by index, guarded by its own lock.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "directshow/locks.h"

namespace Gdiplus {
class GpGraphics;
}

namespace lumaren {

namespace OverlayDrawer {

class Overlay {
public:
    Overlay(float x, float y) noexcept : X(x), Y(y) {}
    virtual ~Overlay() = default;
    virtual void Draw(Gdiplus::GpGraphics* graphics, REFERENCE_TIME streamTime) = 0;

    float X;
    float Y;
    bool Visible = true;
};

}  // namespace OverlayDrawer

// ARGB of a text without a background box (fully transparent white).
inline constexpr uint32_t NoBackground = 0x00FFFFFF;

class OverlayList {
public:
    OverlayList() = default;
    ~OverlayList();
    OverlayList(const OverlayList&) = delete;
    OverlayList& operator=(const OverlayList&) = delete;

    bool AddText(int x, int y, const std::wstring& text, const std::wstring& fontFamily, int fontSize,
                 bool bold, bool italic, bool underline, uint32_t textColor, uint32_t backgroundColor);
    bool AddImage(int x, int y, const std::wstring& fileName);
    void Remove(int index);
    bool SetText(int index, const std::wstring& text);
    bool SetPosition(int index, int x, int y);
    bool SetVisible(int index, bool visible);
    // Read without the lock, as the frame composer does to decide on clearing.
    int Count() const noexcept { return count_.load(); }
    void Clear();
    void DrawAll(HDC outputSurface, REFERENCE_TIME streamTime);

private:
    bool Append(std::unique_ptr<OverlayDrawer::Overlay> overlay);
    OverlayDrawer::Overlay* At(int index) const noexcept;

    // The last of the filter's locks; inside it only the shared font family's
    // own lock is taken.
    mutable dshow::CCritSec lock_;
    std::vector<std::unique_ptr<OverlayDrawer::Overlay>> overlays_;  // guarded by lock_
    std::atomic<int> count_{0};  // overlays_.size(), for reading without the lock
};

}  // namespace lumaren
