// The stream thread: pacing by the graph's clock, producing and delivering
// samples, reconnecting after a format change, and the side jobs of the loop.
#include "stream/virtual_camera_pin.h"

#include "stream/frame_geometry.h"

using Microsoft::WRL::ComPtr;

namespace lumaren {

HRESULT CVirtualCameraPin::OnThreadCreate() {
    dshow::CAutoLock pin(&pinLock_);
    deliveredFrameCount_ = 0;
    lastSampleEnd_ = 0;
    return S_OK;
}

HRESULT CVirtualCameraPin::SetUpPacing() {
    // The graph's clock of the moment. (Asking the graph itself from this
    // thread could wait on a graph that waits for this thread.)
    clock_ = SourceFilter()->SyncSource();
    if (clock_) {
        graphClock_ = true;
    } else {
        clock_.Reset();
        graphClock_ = false;
        CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_ALL, IID_IReferenceClock,
                         reinterpret_cast<void**>(clock_.GetAddressOf()));
    }
    stampedInLoop_ = false;
    if (clock_) {
        frameSemaphore_.reset(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr));
        if (!frameSemaphore_) return HRESULT_FROM_WIN32(GetLastError());
        clock_->GetTime(&streamBaseTime_);
        return S_OK;
    }
    // No clock at all: a periodic timer paces and the counter stamps.
    pacingTimer_.reset(CreateWaitableTimerW(nullptr, FALSE, nullptr));
    if (!pacingTimer_) return HRESULT_FROM_WIN32(GetLastError());
    streamBaseTime_ = MonotonicTime();
    return S_OK;
}

HRESULT CVirtualCameraPin::StartRunningPace() {
    const REFERENCE_TIME now = ClockNow();
    REFERENCE_TIME period = 0;
    {
        dshow::CAutoLock lock(lock_);
        period = applied_.frameDuration;
    }
    // Stream time: the graph's reckoning with its clock (a new start time
    // with each run); with a clock of the pin's own it goes on from the last
    // frame, standing still while paused.
    if (graphClock_)
        streamBaseTime_ = SourceFilter()->StartTime();
    else
        streamBaseTime_ = stampedInLoop_ ? now - (frameStartTime_ + period) : now;

    // A live source has nothing to show for the time it was paused: what
    // fell due meanwhile is dropped and the pace starts again with the run.
    if (clock_ && frameSemaphore_) {
        if (adviseCookie_) clock_->Unadvise(adviseCookie_);
        adviseCookie_ = 0;
        while (WaitForSingleObject(frameSemaphore_.get(), 0) == WAIT_OBJECT_0) {
        }
        const REFERENCE_TIME first = streamBaseTime_ > now ? streamBaseTime_ : now;
        const HRESULT hr = clock_->AdvisePeriodic(first, period, reinterpret_cast<HSEMAPHORE>(frameSemaphore_.get()),
                                                  &adviseCookie_);
        if (SUCCEEDED(hr)) return S_OK;
        // A clock that cannot pace: the timer does, with the counter's time.
        adviseCookie_ = 0;
        frameSemaphore_.reset();
        clock_.Reset();
        graphClock_ = false;
        streamBaseTime_ = MonotonicTime();
        pacingTimer_.reset(CreateWaitableTimerW(nullptr, FALSE, nullptr));
        if (!pacingTimer_) return HRESULT_FROM_WIN32(GetLastError());
    }
    LARGE_INTEGER due;
    due.QuadPart = 0;
    const LONG periodMs = static_cast<LONG>(period / 10000 > 0 ? period / 10000 : 1);
    if (!SetWaitableTimer(pacingTimer_.get(), &due, periodMs, nullptr, nullptr, FALSE))
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

void CVirtualCameraPin::EndPacing() {
    if (clock_ && adviseCookie_) clock_->Unadvise(adviseCookie_);
    adviseCookie_ = 0;
    frameSemaphore_.reset();
    if (pacingTimer_) CancelWaitableTimer(pacingTimer_.get());
    pacingTimer_.reset();
    // A stopped pin holds no clock: the graph's may go with the graph.
    clock_.Reset();
    graphClock_ = false;
    if (frameWindow_.HasRecord()) frameWindow_.DestroyFrameWindow();
    screenshots_.StopScreenshotWorker();
}

HRESULT CVirtualCameraPin::EndWithError(HRESULT result, bool usingPin) {
    MarkRunTimeError();
    DeliverEndOfStream();
    SourceFilter()->NotifyEvent(EC_ERRORABORT, result, 0);
    EndPacing();
    if (usingPin) StopUsingOutputPin();
    return result;
}

void CVirtualCameraPin::CopyPreview() {
    dshow::CAutoLock lock(lock_);
    const CaptureGeometry& g = applied_.geometry;
    if (!g.PreviewDC || !IsPreviewFrame(deliveredFrameCount_, g.PreviewInterval)) return;
    const POINT at = PreviewOrigin(g.PreviewRect, g.PreviewWidth, g.PreviewHeight);
    // The frame as composed at 32 bits, whatever format the sample has.
    StretchBlt(g.PreviewDC, at.x, at.y, g.PreviewWidth, g.PreviewHeight, surfaces_.output.Dc(), 0, 0,
               surfaces_.output.Width(), surfaces_.output.Height(), SRCCOPY);
}

// Twice a second: reading the layout costs about 0.1 ms under Wine. The
// system's WM_DISPLAYCHANGE would need a window of the filter's own, and
// Wine sends none when the X screen changes.
void CVirtualCameraPin::WatchDisplayLayout() {
    const ULONGLONG now = GetTickCount64();
    if (now < nextLayoutCheck_) return;
    nextLayoutCheck_ = now + 500;
    owner_->FollowDisplayLayout();
}

HRESULT CVirtualCameraPin::DoBufferProcessingLoop() {
    ScreenshotSettings screenshotSettings;
    {
        dshow::CAutoLock lock(lock_);
        const CaptureGeometry& g = applied_.geometry;
        if (g.FrameWindowMode != FrameWindowOff && !frameWindow_.HasRecord())
            frameWindow_.CreateFrameWindow(applied_.frameWindowWidth, applied_.frameWindowHeight, g.FrameWindowMode,
                                           g.FrameWindowBorderWidth, g.FrameWindowColor);
        screenshotSettings = applied_.screenshots;
    }
    const bool frameWindowFlag = frameWindow_.HasRecord();
    OnThreadStartPlay();
    HRESULT hr = SetUpPacing();
    if (FAILED(hr)) return EndWithError(hr, false);
    screenshots_.StartScreenshotWorker(screenshotSettings);

    bool discontinuity = false;
    LONG runSeen = SourceFilter()->RunCount() - 1;
    for (;;) {
        DWORD command = 0;
        if (CheckRequest(&command)) {
            if (command == CMD_STOP) {
                EndPacing();
                return S_FALSE;
            }
            Reply(command == CMD_PAUSE || command == CMD_RUN ? S_OK : static_cast<DWORD>(E_UNEXPECTED));
            continue;
        }
        if (frameWindowFlag) {
            MSG message;
            if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        FILTER_STATE state = State_Stopped;
        SourceFilter()->GetState(0, &state);
        if (state == State_Paused) {
            Sleep(1);
            continue;
        }
        WatchDisplayLayout();
        // Each run (the first, or one after a pause, which this thread may
        // have spent in a delivery that the paused renderer held) starts the
        // pace anew.
        const LONG runs = SourceFilter()->RunCount();
        if (runs != runSeen) {
            hr = StartRunningPace();
            if (FAILED(hr)) return EndWithError(hr, false);
            runSeen = runs;
        }
        hr = StartUsingOutputPin();
        if (FAILED(hr)) return EndWithError(hr, false);

        // Taken before reconnecting: a change made meanwhile asks again.
        if (TakeReconnectNeeded()) {
            IGraphConfig* config = GraphConfig();
            if (config && StopEvent()) {
                dshow::CMediaType first;
                {
                    dshow::CAutoLock lock(lock_);
                    first.Set(proposedType_);
                }
                // Its result does not matter: the next sample is marked either way.
                config->Reconnect(static_cast<IPin*>(this), nullptr, &first, nullptr, StopEvent(),
                                  AM_GRAPH_CONFIG_RECONNECT_CACHE_REMOVED_FILTERS);
            }
            discontinuity = true;
        }

        // The sample goes back to its allocator before anything else.
        bool filling = false;
        HRESULT delivered = S_OK;
        {
            ComPtr<IMediaSample> sample;
            filling = SUCCEEDED(GetDeliveryBuffer(sample.GetAddressOf(), nullptr, nullptr, 0)) && sample;
            if (filling) {
                if (discontinuity) {
                    sample->SetDiscontinuity(TRUE);
                    discontinuity = false;
                }
                hr = FillBuffer(sample.Get());
                if (hr == S_OK) {
                    {
                        dshow::CAutoLock lock(lock_);
                        screenshots_.CheckScreenshotTrigger(sample.Get(), applied_.screenshots, deliveredFormat_);
                    }
                    CopyPreview();
                    delivered = Deliver(sample.Get());
                }
            }
        }
        if (!filling) {
            Sleep(1);
            StopUsingOutputPin();
            continue;
        }
        if (hr == S_FALSE) {
            DeliverEndOfStream();
            EndPacing();
            StopUsingOutputPin();
            return S_OK;
        }
        if (hr != S_OK) return EndWithError(hr, true);
        ++deliveredFrameCount_;
        if (delivered != S_OK) {
            EndPacing();
            StopUsingOutputPin();
            return S_OK;
        }
        StopUsingOutputPin();
    }
}

}  // namespace lumaren
