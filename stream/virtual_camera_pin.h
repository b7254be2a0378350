// The filter's one output pin: offers uncompressed RGB at the configured
// output size, composes each frame from the screen and delivers it at the
// pace of the graph's clock.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <optional>
#include <string>
#include <wrl/client.h>

#include "decorations/caption.h"
#include "decorations/frame_window.h"
#include "decorations/gdiplus_session.h"
#include "decorations/mouse_cursor.h"
#include "decorations/screenshots.h"
#include "directshow/dynamic_source.h"
#include "filter/capture_geometry.h"
#include "stream/capture_resources.h"
#include "stream/pin_owner.h"
#include "stream/stream_caps.h"

namespace lumaren {

// Stream time from the performance counter, for a stream without a clock.
REFERENCE_TIME MonotonicTime();

class CVirtualCameraPin final : public dshow::CDynamicSourceStream,
                                public IAMStreamConfig,
                                public IKsPropertySet {
public:
    // Reading the display layout may run out of memory: the filter's
    // creation fails then. owner: the filter, which outlives the pin.
    CVirtualCameraPin(HRESULT* result, dshow::CDynamicSource* filter, PinOwner* owner);
    ~CVirtualCameraPin() override;

    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IAMStreamConfig
    HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE** type) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

    // IKsPropertySet
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize) override;
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize, DWORD* returned) override;
    HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    // Formats.
    HRESULT CheckMediaType(const dshow::CMediaType* type) override;
    HRESULT SetMediaType(const dshow::CMediaType* type) override;
    HRESULT GetMediaType(int position, dshow::CMediaType* type) override;
    HRESULT GetMediaType(dshow::CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    // Copies what frames need from a new geometry; under the filter's lock.
    void ApplyCaptureGeometry(const CaptureGeometry& geometry);

    // The format a host set, which the pin then offers and accepts alone
    // (nothing: its own offers); the next geometry builds the type from it.
    void HoldFormat(const std::optional<HeldFormat>& format);
    std::optional<HeldFormat> Held() const;
    // The connected pin and the type of the connection as it sees it; null
    // while unconnected.
    Microsoft::WRL::ComPtr<IPin> Peer(dshow::CMediaType* connection);
    // While stopped: connects to peer again through the graph, with type or,
    // without one, with the type the pin offers first now, which the peer is
    // asked about first (a refusal leaves the connection as it was; the same
    // type as connected changes nothing). VFW_E_INVALIDMEDIATYPE when the
    // peer does not take it.
    HRESULT ConnectAgain(IPin* peer, const AM_MEDIA_TYPE* type);
    // A one-shot screenshot of the next frame; an empty name is automatic.
    void RequestScreenshot(const std::wstring& fileName);

    // What the pin applied; the filter reads the frame duration from it.
    const AppliedSettings& Applied() const noexcept { return applied_; }
    // For tests only: the parts the pin holds.
    const MaskRectList& MaskRectsForTesting() const noexcept { return masks_; }
    const CapturedWindow& CapturedForTesting() const noexcept { return window_; }
    const Caption& CaptionStateForTesting() const noexcept { return caption_; }
    const CaptureFrameWindow& FrameWindowForTesting() const noexcept { return frameWindow_; }
    const ScreenArea& VirtualScreenForTesting() const noexcept { return virtualScreen_; }
    ScreenshotSaver& ScreenshotsForTesting() noexcept { return screenshots_; }

    // Composes one frame into the sample; the stream loop's step, callable
    // on its own for benchmarks and tests.
    HRESULT FillBuffer(IMediaSample* sample) override;

protected:
    HRESULT OnThreadCreate() override;
    HRESULT DoBufferProcessingLoop() override;

private:
    void RebuildSurfaces();
    // Frame size and scaling from the connected format, with a scratch
    // surface that fits them.
    void ApplyFrameSize();
    struct ScratchSize {
        int32_t width;
        int32_t height;
    };
    ScratchSize WantedScratchSize() const;
    void RebuildScratchSurface();
    REFERENCE_TIME ClockNow() const;
    void StampSampleTimes(IMediaSample* sample, REFERENCE_TIME now);
    void RefreshWindowRect();
    // Once in kWindowRectRefreshFrames frames.
    void RefreshWindowRectWhenDue();
    void PrintCapturedWindow();
    void CaptureWindowPicture(HDC working, POINT& offset, DWORD rop, POINT& origin);
    // Scales the scratch surface onto the output surface.
    void ScaleCapture();
    void CopyPreview();
    void CopyFromScreen(HDC working, POINT at, const ScreenArea& area, DWORD rop);
    void WatchDisplayLayout();
    HRESULT SetUpPacing();
    // When the loop sees a new run of the filter: the stream's time base and
    // a pace that starts with the run.
    HRESULT StartRunningPace();
    void EndPacing();
    HRESULT EndWithError(HRESULT result, bool usingPin);

    PinOwner* const owner_;  // weak: the filter owns the pin
    // lock_ (the base pin's) is the filter's state lock; pinLock_ is taken
    // inside it for each frame. The order of all the locks is written where
    // the filter declares its settings lock.
    // The type the settings ask for; mt_ is the connected one while
    // connected. Guarded by the state lock.
    dshow::CMediaType proposedType_;
    dshow::CCritSec pinLock_;
    GdiplusSession gdiplus_;
    CaptureSurfaces surfaces_;         // guarded by the state lock
    WindowPicture windowPicture_;      // the stream thread's alone
    REFERENCE_TIME pictureTime_ = 0;   // the clock when it was printed; the stream thread's
    ScreenArea virtualScreen_{};        // guarded by the state lock
    std::vector<ScreenArea> monitors_;  // the monitors' areas, for copying; guarded by the state lock
    ULONGLONG nextLayoutCheck_ = 0;     // the stream thread's
    AppliedSettings applied_{};         // guarded by the state lock
    CapturedWindow window_{};           // guarded by the state lock
    MaskRectList masks_;                // guarded by the state lock
    MouseCursorDrawer cursor_;          // guarded by the state lock
    Caption caption_;                   // guarded by the state lock
    // Made and destroyed by the stream loop, moved by each frame: the
    // stream thread's.
    CaptureFrameWindow frameWindow_;
    ScreenshotSaver screenshots_;    // guarded by its own locks
    FrameFormat deliveredFormat_{};  // what screenshots of delivered frames hold; guarded by the state lock
    std::optional<HeldFormat> heldFormat_;  // guarded by the state lock

    // The stream thread's own, for one loop (benchmarks and tests that call
    // FillBuffer themselves stand in for it):
    Microsoft::WRL::ComPtr<IReferenceClock> clock_;
    bool graphClock_ = false;     // clock_ is the graph's, not one of the pin's own
    bool stampedInLoop_ = false;  // a sample of this loop has its times
    dshow::UniqueHandle frameSemaphore_;
    dshow::UniqueHandle pacingTimer_;  // paces the stream when no clock can be had
    DWORD_PTR adviseCookie_ = 0;
    REFERENCE_TIME streamBaseTime_ = 0;
    // The frame's times, written under pinLock_.
    REFERENCE_TIME frameStartTime_ = 0;
    REFERENCE_TIME lastSampleEnd_ = 0;
    IMediaSample* currentSample_ = nullptr;  // weak: the sample being filled, under pinLock_
    std::atomic<int32_t> deliveredFrameCount_{0};  // read by any thread
};

}  // namespace lumaren
