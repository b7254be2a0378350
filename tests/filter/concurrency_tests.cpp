// Control methods called from many threads at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "directshow/media_type.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/worker_thread.h"

namespace {

using namespace testing_support;

// Eight writer threads and one reader share a single filter, and what it holds once they have all
// stopped is compared with what each writer sent last. This can be predicted because every switch
// case sets settings of its own, so no two threads compete for a value. The main thread waits for
// progress, raises the stop flag, joins, and only then looks at the results.
TEST(Concurrency, EightThreadsOfSettersAndGettersWhileTheSourceSizeIsRead) {
    LocalFilter f;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    // Plain numbers are enough here: each slot has one writing thread, and the main thread reads
    // them only after the joins. The counts it polls while the threads still run are the atomic
    // ones in progress.
    std::vector<LONG> lastWritten(8, 0);
    std::array<std::atomic<LONG>, 8> progress{};
    std::vector<std::thread> threads;

    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing t. Everything
        // else is captured by reference, so those locals have to outlive the joins.
        threads.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            LONG value = 0;
            while (!stop.load()) {
                ++value;
                HRESULT hr = S_OK;
                LONG read = 0;
                switch (t) {
                case 0:
                    hr = f.area->SetCaptureRectLeft(value);
                    // The getter runs only after a successful setter, so its result cannot hide a
                    // failed one and a round counts at most one failure.
                    if (SUCCEEDED(hr)) hr = f.area->GetCaptureRectTop(&read);
                    break;
                case 1:
                    hr = f.area->SetCaptureRectTop(value);
                    break;
                case 2:
                    hr = f.area->SetCropRectWidth(value);
                    // One mask with a real size is added per round, so the pin must end up with as
                    // many rectangles as this thread made rounds.
                    if (SUCCEEDED(hr)) hr = f.area->AddMaskRect(1, 1, 2, 2);
                    break;
                case 3:
                    // Keeps the width between 320 and 959, which the setter accepts: round 700
                    // gives 320 + 60 = 380. The check after the joins repeats this formula on the
                    // last round.
                    hr = f.video->SetOutputWidth(320 + value % 640);
                    break;
                case 4:
                    // Gives 2 to 51, as a radius of 1 is refused.
                    hr = f.video->SetMouseSpotRadius(2 + value % 50);
                    if (SUCCEEDED(hr)) hr = f.video->GetMouseAnimationDuration(&read);
                    break;
                case 5: {
                    Bstr caption(std::to_wstring(value).c_str());
                    hr = f.video->SetCaptionText(caption.get());
                    break;
                }
                case 6: {
                    Bstr path((L"Software\\Lumaren\\Concurrency" + std::to_wstring(value % 3)).c_str());
                    hr = f.storage->SetRegistryKeyPath(path.get());
                    Bstr text;
                    if (SUCCEEDED(hr)) hr = f.version->GetLastErrorText(text.put());
                    break;
                }
                case 7:
                    hr = f.area->SetCaptureAreaSource(value % 5);
                    break;
                }
                if (FAILED(hr)) failures.fetch_add(1);
                // Stored before the stop flag is looked at again, so the number belongs to a round
                // whose calls have all returned.
                lastWritten[static_cast<size_t>(t)] = value;
                progress[static_cast<size_t>(t)].store(value);
            }
            CoUninitialize();
        });
    }
    std::thread reader([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        while (!stop.load()) {
            LONG w = 0, h = 0;
            if (FAILED(f.video->GetSourceSize(&w, &h))) failures.fetch_add(1);
        }
        CoUninitialize();
    });

    // Three seconds at least, and on a loaded machine until every thread has
    // made some progress, so that a slow scheduler is not taken for a lock-up.
    Sleep(3000);
    // Bounds the extra wait to a minute. If it runs out, the last loop of this test names the lack
    // of progress.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    auto allProgressed = [&] {
        for (const auto& p : progress)
            if (p.load() <= 10) return false;
        return true;
    };
    while (!allProgressed() && GetTickCount64() < deadline) Sleep(100);
    // Each thread still finishes the round it is in, which is why the settings are read after the
    // joins and not here.
    stop = true;
    for (std::thread& t : threads) t.join();
    reader.join();

    EXPECT_EQ(failures.load(), 0);
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    EXPECT_EQ(s.CaptureRectLeft, lastWritten[0]);
    EXPECT_EQ(s.CaptureRectTop, lastWritten[1]);
    EXPECT_EQ(s.CropRectWidth, lastWritten[2]);
    EXPECT_EQ(s.OutputWidth, 320 + lastWritten[3] % 640);
    EXPECT_EQ(s.MouseSpotRadius, 2 + lastWritten[4] % 50);
    EXPECT_EQ(s.CaptionText, std::to_wstring(lastWritten[5]));
    EXPECT_EQ(s.CaptureAreaSource, lastWritten[7] % 5);
    EXPECT_EQ(f.Pin().Applied().outputWidth, s.OutputWidth) << "the pin saw the last change";
    EXPECT_EQ(f.Pin().MaskRectsForTesting().Rects().size(), static_cast<size_t>(lastWritten[2]))
        << "every mask request was handed over exactly once";
    for (LONG written : lastWritten) EXPECT_GT(written, 10) << "every thread made progress";
}

// A host thread that asks for the pin's media types while a setter changes
// the output's width and height at once (here: the output follows a
// 321 x 241 region) waits for the new geometry instead of reading one half
// of it: it gets the old pair or the new one.
TEST(Concurrency, MediaTypesAreOfferedAndCheckedWithTheSizeOfOneGeometry) {
    LocalFilter f;
    ASSERT_EQ(f.area->SetCaptureAreaSource(lumaren::Region), S_OK);
    ASSERT_EQ(f.area->SetCaptureRectWidth(321), S_OK);
    ASSERT_EQ(f.area->SetCaptureRectHeight(241), S_OK);
    const ComPtr<IPin> pin = FindPin(f.filter.Get(), PINDIR_OUTPUT);
    ASSERT_NE(pin, nullptr);
    // A private copy of the pin's first type, changed below into the type that will fit only after
    // the output has switched to the region's size.
    dshow::CMediaType newSize;
    {
        ComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(pin->EnumMediaTypes(&types), S_OK);
        AM_MEDIA_TYPE* first = nullptr;
        ASSERT_EQ(types->Next(1, &first, nullptr), S_OK);
        ASSERT_EQ(newSize.Set(*first), S_OK);
        dshow::DeleteMediaType(first);
        auto* info = reinterpret_cast<VIDEOINFOHEADER*>(newSize.pbFormat);
        // Matching the output to the source is still off, so the region of 321 x 241 does not show
        // in the offered type yet.
        ASSERT_EQ(info->bmiHeader.biWidth, 640);
        info->bmiHeader.biWidth = 321;
        info->bmiHeader.biHeight = 241;
        // The copied image size belonged to the old dimensions, so it is cleared along with them.
        info->bmiHeader.biSizeImage = 0;
    }

    LONG offeredWidth = 0, offeredHeight = 0;
    HRESULT accepted = E_FAIL;
    f.object->pStateLock()->Lock();  // as a geometry being applied holds it
    // Both calls of the host run on another thread while this one holds the lock. The results go
    // to locals that are read only after Done is signalled.
    Worker host([&] {
        ComPtr<IEnumMediaTypes> types;
        AM_MEDIA_TYPE* offered = nullptr;
        if (SUCCEEDED(pin->EnumMediaTypes(&types)) && types->Next(1, &offered, nullptr) == S_OK) {
            const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(offered->pbFormat);
            offeredWidth = info->bmiHeader.biWidth;
            offeredHeight = info->bmiHeader.biHeight;
            dshow::DeleteMediaType(offered);
        }
        accepted = pin->QueryAccept(&newSize);
    });
    // The result is only kept for now: a failing ASSERT would leave the test with the lock still
    // held. A timeout is the expected outcome, as the host has to wait.
    const DWORD early = WaitForSingleObject(host.Done(), 300);
    // Made by the thread that owns the lock, so the step from the old size to 321 x 241 is
    // complete before the host can go on.
    EXPECT_EQ(f.video->SetMatchOutputSizeToSourceSize(VARIANT_TRUE), S_OK);
    f.object->pStateLock()->Unlock();
    EXPECT_EQ(early, static_cast<DWORD>(WAIT_TIMEOUT)) << "the size was read while a geometry was being applied";
    // This one has to be an ASSERT, since the values below may be read only once the host has
    // finished writing them.
    ASSERT_EQ(WaitForSingleObject(host.Done(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(offeredWidth, 321);
    EXPECT_EQ(offeredHeight, 241);
    EXPECT_EQ(accepted, S_OK) << "the new size is checked as a whole";
}

}  // namespace
