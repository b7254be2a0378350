// What every page shares: its title and size for the frame, the interface it
// needs, and the About page, which only shows what the filter reports.
#include <gtest/gtest.h>

#include <dshow.h>

#include "resources/resource.h"
#include "resources/version.h"
#include "tests/support/filter_helpers.h"
#include "tests/ui/page_host.h"
#include "ui/about_page.h"
#include "ui/property_pages.h"

namespace {

using namespace testing_support;

// One row of the parameter table below: the name becomes the suffix of the generated tests, the
// factory makes a new page for each test, and the title is what that page has to report.
struct PageCase {
    const char* name;
    PageFactory create;
    const wchar_t* title;
};

class EveryPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(EveryPage, ReportsItsTitleAndASizeForTheFrame) {
    auto page = CreateUnconnectedPage(GetParam().create);
    ASSERT_TRUE(page);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    // The text must match exactly, case included, so "Capture Area" would fail for the first page.
    EXPECT_STREQ(info.pszTitle, GetParam().title);
    // About 220 x 260 dialog units of an 8-point font.
    EXPECT_GT(info.size.cx, 250);
    EXPECT_GT(info.size.cy, 300);
    // The title comes from the COM task allocator and belongs to the caller, so it has to be freed
    // here.
    CoTaskMemFree(info.pszTitle);
    EXPECT_EQ(page->GetPageInfo(nullptr), E_POINTER);
}

TEST_P(EveryPage, NeedsTheFiltersControlInterface) {
    auto page = CreateUnconnectedPage(GetParam().create);
    ASSERT_TRUE(page);
    Microsoft::WRL::ComPtr<IUnknown> notAFilter;
    // A COM object with none of the filter's interfaces.
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(notAFilter.GetAddressOf())),
              S_OK);
    IUnknown* objects[] = {notAFilter.Get()};
    EXPECT_EQ(page->SetObjects(1, objects), E_NOINTERFACE);
    // A count of one with a null entry is a bad argument, told apart from a live object that lacks
    // the interface: E_POINTER here, E_NOINTERFACE above.
    IUnknown* none[] = {nullptr};
    EXPECT_EQ(page->SetObjects(1, none), E_POINTER);
    // Both SetObjects calls above were refused, so the page must still count as having no object.
    EXPECT_EQ(page->Apply(), E_UNEXPECTED) << "no object and no site";
    // A refused activation must leave no trace: the Deactivate that follows still reports a page
    // that was never active.
    EXPECT_EQ(page->Activate(nullptr, nullptr, FALSE), E_POINTER);
    EXPECT_EQ(page->Deactivate(), E_UNEXPECTED) << "never activated";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EveryPage,
    ::testing::Values(PageCase{"CaptureArea", &lumaren::CreateCaptureAreaPage, L"Capture area"},
                      PageCase{"Video", &lumaren::CreateVideoPage, L"Video"},
                      PageCase{"About", &lumaren::CreateAboutPage, L"About"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Binds the hosted-page fixture to the About factory; the page itself is made by the first Host()
// call in a test.
class AboutPageTest : public PageTest {
protected:
    AboutPageTest() : PageTest(&lumaren::CreateAboutPage) {}
};

TEST_F(AboutPageTest, ShowsTheNameVersionDescriptionAndNotice) {
    HostedPage& host = Host();
    EXPECT_EQ(host.Text(IDC_ABOUT_NAME), L"Lumaren Screen Capturing Filter");
    EXPECT_EQ(host.Text(IDC_ABOUT_VERSION), L"Version " LUMAREN_VERSION_WIDE_TEXT);
    EXPECT_EQ(host.Text(IDC_ABOUT_DESCRIPTION), lumaren::kAboutDescription);
    EXPECT_EQ(host.Text(IDC_ABOUT_NOTICE), L"Copyright (C) Lumaren. All rights reserved.");
    // Filling the texts during activation must not count as an edit.
    EXPECT_FALSE(host.IsDirty());
    EXPECT_EQ(host.Apply(), S_OK) << "nothing to write";
}

}  // namespace
