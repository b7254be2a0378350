// The overlay methods of the video interface: the list behind them, their
// results, and that they leave the error text alone.
#include <gtest/gtest.h>

#include "tests/support/filter_helpers.h"

namespace {

using namespace testing_support;

// gtest builds a new fixture object for each test, so each one works on its own LocalFilter and
// indexes its overlays from 0.
class OverlayMethods : public ::testing::Test {
protected:
    HRESULT AddText(LONG x) {
        return f.video->AddTextOverlay(x, 0, text.get(), font.get(), 16, VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE,
                                       RGB(255, 0, 0));
    }
    // The count starts at -1 so that a call which returns S_OK without writing cannot pass for an
    // empty list.
    LONG Count() {
        LONG count = -1;
        EXPECT_EQ(f.video->GetOverlayCount(&count), S_OK);
        return count;
    }
    LocalFilter f;
    Bstr text{L"Text"};
    Bstr font{L"Arial"};
};

TEST_F(OverlayMethods, CountsRemovalsAndIndexes) {
    EXPECT_EQ(Count(), 0);
    ASSERT_EQ(AddText(0), S_OK);
    ASSERT_EQ(AddText(10), S_OK);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(f.video->RemoveOverlay(5), S_OK) << "an invalid index is ignored";
    EXPECT_EQ(f.video->RemoveOverlay(-1), S_OK);
    EXPECT_EQ(Count(), 2);
    // With two overlays the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside.
    // The setters fail there, whereas RemoveOverlay accepts them and does nothing.
    EXPECT_EQ(f.video->SetOverlayPosition(-1, 0, 0), E_FAIL);
    EXPECT_EQ(f.video->SetOverlayPosition(2, 0, 0), E_FAIL);
    EXPECT_EQ(f.video->SetOverlayText(2, text.get()), E_FAIL);
    EXPECT_EQ(f.video->SetOverlayVisible(-3, VARIANT_TRUE), E_FAIL);
    EXPECT_EQ(f.video->SetOverlayPosition(1, 5, 5), S_OK);
    EXPECT_EQ(f.video->SetOverlayText(0, nullptr), S_OK) << "a null text is empty";
    // Removing index 0 moves the second overlay down, so index 1 must fail afterwards and index 0
    // must still work.
    EXPECT_EQ(f.video->RemoveOverlay(0), S_OK);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(f.video->SetOverlayPosition(1, 0, 0), E_FAIL) << "the former index 1 is now 0";
    EXPECT_EQ(f.video->SetOverlayPosition(0, 0, 0), S_OK);
    EXPECT_EQ(f.video->ClearOverlays(), S_OK);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(f.video->GetOverlayCount(nullptr), E_POINTER);
}

TEST_F(OverlayMethods, FailuresAddNothingAndLeaveTheErrorTextAlone) {
    // A refused call to a method outside the overlay group comes first, so the final comparison
    // has its result to hold on to through both failing and succeeding overlay calls.
    ASSERT_EQ(f.video->SetOutputWidth(0), E_INVALIDARG);
    const std::wstring before = f.LastError();
    Bstr missing(L"C:\\no\\such\\image.png");
    EXPECT_EQ(f.video->AddImageOverlay(0, 0, missing.get()), E_FAIL);
    EXPECT_EQ(f.video->AddImageOverlay(0, 0, nullptr), E_FAIL);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(AddText(0), S_OK);
    EXPECT_EQ(f.video->SetOverlayText(4, text.get()), E_FAIL);
    EXPECT_EQ(f.LastError(), before) << "overlay methods neither reset nor set the text";
}

TEST_F(OverlayMethods, UnknownFontsFallBackAndEmptyFamiliesToo) {
    Bstr unknown(L"No Such Font 7342");
    EXPECT_EQ(f.video->AddTextOverlay(0, 0, text.get(), unknown.get(), 16, VARIANT_TRUE, VARIANT_TRUE, VARIANT_TRUE,
                                      RGB(0, 0, 0)),
              S_OK);
    // Null text and null font are accepted here too, and the overlay still counts, which makes
    // two.
    EXPECT_EQ(f.video->AddTextOverlayARGB(0, 0, nullptr, nullptr, 16, 1, 1, 1, 1, 2, 3, 4), S_OK);
    EXPECT_EQ(Count(), 2);
}

}  // namespace
