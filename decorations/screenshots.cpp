#include "decorations/screenshots.h"

#include <algorithm>
#include <cstring>

namespace lumaren {

bool EnsureScreenshotFolder(const std::wstring& folder) {
    if (folder.empty()) return false;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

ScreenshotSaver::ScreenshotSaver() noexcept : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ScreenshotSaver::~ScreenshotSaver() { StopScreenshotWorker(); }

void ScreenshotSaver::Request(const std::wstring& fileName) {
    std::lock_guard<std::mutex> guard(requestLock_);
    requestPending_ = true;
    requestName_ = fileName;
}

void ScreenshotSaver::StartScreenshotWorker(const ScreenshotSettings& settings) {
    StopScreenshotWorker();
    workerRunning_ = false;
    busy_ = false;
    mouseButtonWasDown_ = false;
    nextShotTime_ = 0;
    {
        // A request made while the stream was stopped is dropped.
        std::lock_guard<std::mutex> guard(requestLock_);
        requestPending_ = false;
        requestName_.clear();
    }
    if (!event_ || settings.mode == 0 || !EnsureScreenshotFolder(settings.folder)) return;
    ResetEvent(event_.get());
    workerRunning_ = true;
    try {
        worker_ = std::thread(&ScreenshotSaver::Worker, this);
    } catch (...) {
        workerRunning_ = false;
    }
}

void ScreenshotSaver::StopScreenshotWorker() {
    workerRunning_ = false;
    if (event_) SetEvent(event_.get());
    if (worker_.joinable()) worker_.join();
}

void ScreenshotSaver::Worker() {
    for (;;) {
        WaitForSingleObject(event_.get(), INFINITE);
        if (workerRunning_.load() && busy_.load()) {
            if (fileFormat_ == 1)
                WriteBmpFile(fileName_, frameFormat_, frameCopy_);
            else if (fileFormat_ == 0)
                WritePngFile(fileName_, frameFormat_, frameCopy_);
        }
        ResetEvent(event_.get());
        busy_ = false;
        // Read again after the reset: a stop that came while a file was
        // written set the event before the reset cleared it.
        if (!workerRunning_.load()) break;
    }
    frameCopy_.clear();
    frameCopy_.shrink_to_fit();
}

bool ScreenshotSaver::WaitIdle(DWORD milliseconds) const {
    const DWORD start = GetTickCount();
    while (busy_.load()) {
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(1);
    }
    return true;
}

void ScreenshotSaver::CheckScreenshotTrigger(IMediaSample* sample,
                                             const ScreenshotSettings& settings,
                                             const FrameFormat& format) {
    bool pending;
    std::wstring requestedName;
    {
        std::lock_guard<std::mutex> guard(requestLock_);
        pending = requestPending_;
    }
    if (!pending && settings.mode == 0) return;
    if (!workerRunning_.load() || settings.folder.empty() || busy_.load()) return;

    if (pending) {
        std::lock_guard<std::mutex> guard(requestLock_);
        requestPending_ = false;
        requestedName = std::move(requestName_);
        requestName_.clear();
    } else if (settings.mode == 1) {
        const bool down = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) ||
                          (GetAsyncKeyState(VK_RBUTTON) & 0x8000) ||
                          (GetAsyncKeyState(VK_MBUTTON) & 0x8000);
        if (!mouseButtonWasDown_) {
            if (down) mouseButtonWasDown_ = true;
            return;
        }
        if (down) return;
        mouseButtonWasDown_ = false;
    } else if (settings.mode == 2) {
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        sample->GetTime(&start, &stop);
        const auto t = static_cast<int32_t>(start / 10000);
        if (nextShotTime_ != 0 && t < nextShotTime_) return;
        if (nextShotTime_ == 0) nextShotTime_ = t;
        // Saturated: a period that reaches past the 32-bit range is never due,
        // instead of wrapping round to a time long gone.
        nextShotTime_ = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t{nextShotTime_} + settings.timerPeriod, INT32_MIN, INT32_MAX));
    } else {
        return;
    }
    TakeShot(sample, settings, format, std::move(requestedName));
}

void ScreenshotSaver::TakeShot(IMediaSample* sample, const ScreenshotSettings& settings,
                               const FrameFormat& format, std::wstring requestedName) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return;
    const long length = sample->GetActualDataLength();
    if (length <= 0) return;
    try {
        frameCopy_.assign(data, data + length);
    } catch (...) {
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    frameFormat_ = format;
    fileFormat_ = settings.format;
    fileName_ = requestedName.empty()
                    ? AutomaticScreenshotName(settings.folder, now, settings.format == 1)
                    : std::move(requestedName);
    // Busy before the wake-up, so no second shot starts in between.
    busy_ = true;
    SetEvent(event_.get());
}

}  // namespace lumaren
