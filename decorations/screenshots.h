// Saving delivered frames as files on mouse clicks, on a timer or on
// request; encoding and writing happen on a worker thread of their own.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "decorations/decoration_modes.h"
#include "decorations/screenshot_files.h"
#include "directshow/win32_handles.h"

namespace lumaren {

struct ScreenshotSettings {
    int32_t mode = ScreenshotsOff;         // a ScreenshotSavingMode
    int32_t format = ScreenshotFormatPng;  // a ScreenshotImageFormat
    std::wstring folder;
    int32_t timerPeriod = 5000;  // milliseconds
};

// True when folder exists as a folder or could be created (one level).
bool EnsureScreenshotFolder(const std::wstring& folder);

// How long a stop waits for a file being written before it leaves the
// worker to finish on its own.
inline constexpr DWORD kScreenshotStopWait = 2000;

// What one worker works with. The saver and the worker own it together, so
// a worker that a stop left behind (a write that hangs) finishes its file
// with it after the saver, the pin and the filter have gone.
struct ScreenshotWork {
    dshow::UniqueHandle event;  // manual reset; wakes the worker
    std::atomic<bool> running{false};
    std::atomic<bool> busy{false};
    // Handed to the worker while busy is set.
    std::vector<uint8_t> frameCopy;
    FrameFormat frameFormat{};
    std::wstring fileName;
    int32_t fileFormat = ScreenshotFormatPng;
};

class ScreenshotSaver {
public:
    ScreenshotSaver() noexcept = default;
    // Stops the worker as StopScreenshotWorker does.
    ~ScreenshotSaver();
    ScreenshotSaver(const ScreenshotSaver&) = delete;
    ScreenshotSaver& operator=(const ScreenshotSaver&) = delete;

    // One shot of the next frame checked; an empty name means an automatic one.
    void Request(const std::wstring& fileName);
    // At the start of a stream loop: clears the state and starts the worker
    // when the mode is not 0 and the folder is usable.
    void StartScreenshotWorker(const ScreenshotSettings& settings);
    // At every end of a stream loop: the worker finishes its file and ends;
    // waits for it at most kScreenshotStopWait.
    void StopScreenshotWorker();
    // After a frame was filled: takes a shot when one is due.
    void CheckScreenshotTrigger(IMediaSample* sample, const ScreenshotSettings& settings,
                                const FrameFormat& format);

    // For tests only: whether the worker runs, whether it writes a file, and
    // a wait until it has written the file it was given.
    bool WorkerRunningForTesting() const noexcept;
    bool BusyForTesting() const noexcept;
    bool WaitIdleForTesting(DWORD milliseconds) const;

private:
    std::shared_ptr<ScreenshotWork> Work() const;
    void TakeShot(IMediaSample* sample, const ScreenshotSettings& settings,
                  const FrameFormat& format, std::wstring requestedName);

    // A host's request, left by any thread and taken by the stream thread.
    std::mutex requestLock_;
    bool requestPending_ = false;  // guarded by requestLock_
    std::wstring requestName_;     // guarded by requestLock_

    // The stream thread's own.
    bool mouseButtonWasDown_ = false;
    int64_t nextShotTime_ = 0;  // milliseconds of stream time; 0 before the first

    // Replaced by the stream thread; read by other threads under the lock.
    mutable std::mutex workLock_;
    std::shared_ptr<ScreenshotWork> work_;  // guarded by workLock_
    dshow::UniqueHandle worker_;            // the stream thread's
};

}  // namespace lumaren
