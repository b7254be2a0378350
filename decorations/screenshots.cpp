#include "decorations/screenshots.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "directshow/unknown.h"
#include "pixels/frame_layout.h"

namespace lumaren {

namespace {

void RunWorker(ScreenshotWork& work) {
    for (;;) {
        WaitForSingleObject(work.event.get(), INFINITE);
        if (work.running.load() && work.busy.load()) {
            if (work.fileFormat == ScreenshotFormatBmp)
                WriteBmpFile(work.fileName, work.frameFormat, work.frameCopy);
            else if (work.fileFormat == ScreenshotFormatPng)
                WritePngFile(work.fileName, work.frameFormat, work.frameCopy);
        }
        ResetEvent(work.event.get());
        work.busy = false;
        // Read again after the reset: a stop that came while a file was
        // written set the event before the reset cleared it.
        if (!work.running.load()) break;
    }
    work.frameCopy.clear();
    work.frameCopy.shrink_to_fit();
}

// What the new thread gets: its share of the work and a reference on the
// module its code lives in, so that neither goes before the thread ends.
struct WorkerStart {
    std::shared_ptr<ScreenshotWork> work;
    HMODULE module = nullptr;
};

DWORD WINAPI WorkerMain(LPVOID argument) {
    auto* start = static_cast<WorkerStart*>(argument);
    RunWorker(*start->work);
    const HMODULE module = start->module;
    delete start;
    // Counted as a live object: DllCanUnloadNow says no while a worker runs.
    dshow::ModuleCounts::ObjectDestroyed();
    if (module) FreeLibraryAndExitThread(module, 0);
    return 0;
}

}  // namespace

bool EnsureScreenshotFolder(const std::wstring& folder) {
    if (folder.empty()) return false;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    return CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
}

ScreenshotSaver::~ScreenshotSaver() { StopScreenshotWorker(); }

std::shared_ptr<ScreenshotWork> ScreenshotSaver::Work() const {
    std::lock_guard<std::mutex> guard(workLock_);
    return work_;
}

bool ScreenshotSaver::WorkerRunningForTesting() const noexcept {
    const std::shared_ptr<ScreenshotWork> work = Work();
    return work && work->running.load();
}

bool ScreenshotSaver::BusyForTesting() const noexcept {
    const std::shared_ptr<ScreenshotWork> work = Work();
    return work && work->busy.load();
}

void ScreenshotSaver::Request(const std::wstring& fileName) {
    std::lock_guard<std::mutex> guard(requestLock_);
    requestPending_ = true;
    requestName_ = fileName;
}

void ScreenshotSaver::StartScreenshotWorker(const ScreenshotSettings& settings) {
    StopScreenshotWorker();
    mouseButtonWasDown_ = false;
    nextShotTime_ = 0;
    {
        // A request made while the stream was stopped is dropped.
        std::lock_guard<std::mutex> guard(requestLock_);
        requestPending_ = false;
        requestName_.clear();
    }
    if (settings.mode == ScreenshotsOff || !EnsureScreenshotFolder(settings.folder)) return;

    std::shared_ptr<ScreenshotWork> work;
    try {
        work = std::make_shared<ScreenshotWork>();
    } catch (...) {
        return;
    }
    work->event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto* start = new (std::nothrow) WorkerStart{work, nullptr};
    if (!work->event || !start) {
        delete start;
        return;
    }
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerMain),
                       &start->module);
    work->running = true;
    dshow::ModuleCounts::ObjectCreated();
    HANDLE thread = CreateThread(nullptr, 0, &WorkerMain, start, 0, nullptr);
    if (!thread) {
        if (start->module) FreeLibrary(start->module);
        delete start;
        dshow::ModuleCounts::ObjectDestroyed();
        return;
    }
    std::lock_guard<std::mutex> guard(workLock_);
    work_ = std::move(work);
    worker_.reset(thread);
}

void ScreenshotSaver::StopScreenshotWorker() {
    std::shared_ptr<ScreenshotWork> work;
    dshow::UniqueHandle worker;
    {
        std::lock_guard<std::mutex> guard(workLock_);
        work = std::move(work_);
        worker = std::move(worker_);
    }
    if (!work) return;
    work->running = false;
    SetEvent(work->event.get());
    // A write that hangs (a share that stopped answering) is left to finish
    // on its own: the worker holds its frame, its path and its state.
    if (worker) WaitForSingleObject(worker.get(), kScreenshotStopWait);
}

bool ScreenshotSaver::WaitIdleForTesting(DWORD milliseconds) const {
    const DWORD start = GetTickCount();
    while (BusyForTesting()) {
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
    if (!pending && settings.mode == ScreenshotsOff) return;
    ScreenshotWork* work = work_.get();  // replaced only on this thread
    if (!work || !work->running.load() || settings.folder.empty() || work->busy.load()) return;

    if (pending) {
        std::lock_guard<std::mutex> guard(requestLock_);
        requestPending_ = false;
        requestedName = std::move(requestName_);
        requestName_.clear();
    } else if (settings.mode == ScreenshotOnMouseClick) {
        const bool down = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) ||
                          (GetAsyncKeyState(VK_RBUTTON) & 0x8000) ||
                          (GetAsyncKeyState(VK_MBUTTON) & 0x8000);
        if (!mouseButtonWasDown_) {
            if (down) mouseButtonWasDown_ = true;
            return;
        }
        if (down) return;
        mouseButtonWasDown_ = false;
    } else if (settings.mode == ScreenshotOnTimer) {
        REFERENCE_TIME start = 0;
        REFERENCE_TIME stop = 0;
        sample->GetTime(&start, &stop);
        const int64_t t = start / 10000;
        if (nextShotTime_ != 0 && t < nextShotTime_) return;
        if (nextShotTime_ == 0) nextShotTime_ = t;
        nextShotTime_ += settings.timerPeriod;
    } else {
        return;
    }
    TakeShot(sample, settings, format, std::move(requestedName));
}

void ScreenshotSaver::TakeShot(IMediaSample* sample, const ScreenshotSettings& settings,
                               const FrameFormat& format, std::wstring requestedName) {
    ScreenshotWork& work = *work_;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return;
    const long length = sample->GetActualDataLength();
    // The file shows the frame's own pixels, as the format describes them:
    // a sample that holds fewer bytes than that is no such frame.
    const std::optional<uint32_t> frameBytes =
        FrameBytes(format.header.biWidth, format.header.biHeight, format.header.biBitCount);
    if (!frameBytes || length <= 0 || static_cast<unsigned long>(length) < *frameBytes) return;
    try {
        work.frameCopy.assign(data, data + *frameBytes);
    } catch (...) {
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    work.frameFormat = format;
    work.fileFormat = settings.format;
    work.fileName = requestedName.empty()
                        ? AutomaticScreenshotName(settings.folder, now, settings.format == ScreenshotFormatBmp)
                        : std::move(requestedName);
    // Busy before the wake-up, so no second shot starts in between.
    work.busy = true;
    SetEvent(work.event.get());
}

}  // namespace lumaren
