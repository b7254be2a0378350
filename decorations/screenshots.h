// Saving delivered frames as files on mouse clicks, on a timer or on
// request; encoding and writing happen on a worker thread of their own.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decorations/screenshot_files.h"
#include "directshow/win32_handles.h"

namespace lumaren {

struct ScreenshotSettings {
    int32_t mode = 0;    // ScreenshotSavingMode
    int32_t format = 0;  // ScreenshotImageFormat
    std::wstring folder;
    int32_t timerPeriod = 5000;  // milliseconds
};

// True when folder exists as a folder or could be created (one level).
bool EnsureScreenshotFolder(const std::wstring& folder);

class ScreenshotSaver {
public:
    ScreenshotSaver() noexcept;
    // Waits for a worker that is still writing.
    ~ScreenshotSaver();
    ScreenshotSaver(const ScreenshotSaver&) = delete;
    ScreenshotSaver& operator=(const ScreenshotSaver&) = delete;

    // One shot of the next frame checked; an empty name means an automatic one.
    void Request(const std::wstring& fileName);
    // At the start of a stream loop: clears the state and starts the worker
    // when the mode is not 0 and the folder is usable.
    void StartScreenshotWorker(const ScreenshotSettings& settings);
    // At every end of a stream loop: the worker finishes its file and ends.
    void StopScreenshotWorker();
    // After a frame was filled: takes a shot when one is due.
    void CheckScreenshotTrigger(IMediaSample* sample, const ScreenshotSettings& settings,
                                const FrameFormat& format);

    bool WorkerRunning() const noexcept { return workerRunning_.load(); }
    bool Busy() const noexcept { return busy_.load(); }
    // Waits until the worker has written the file it was given; for tests.
    bool WaitIdle(DWORD milliseconds) const;

private:
    void Worker();
    void TakeShot(IMediaSample* sample, const ScreenshotSettings& settings,
                  const FrameFormat& format, std::wstring requestedName);

    std::mutex requestLock_;
    bool requestPending_ = false;
    std::wstring requestName_;

    bool mouseButtonWasDown_ = false;
    int32_t nextShotTime_ = 0;

    // Handed to the worker while busy_ is set.
    std::vector<uint8_t> frameCopy_;
    FrameFormat frameFormat_{};
    std::wstring fileName_;
    int32_t fileFormat_ = 0;

    dshow::UniqueHandle event_;  // manual reset; wakes the worker
    std::atomic<bool> workerRunning_{false};
    std::atomic<bool> busy_{false};
    std::thread worker_;
};

}  // namespace lumaren
