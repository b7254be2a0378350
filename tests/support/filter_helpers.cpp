/*
 * Creates the filter object directly through its factory function and queries its control
 * interfaces from it.
 */
#include "tests/support/filter_helpers.h"

#include <gtest/gtest.h>

namespace testing_support {

LocalFilter::LocalFilter() {
    HRESULT hr = S_OK;
    dshow::CUnknown* created = lumaren::CVirtualCameraFilter::CreateInstance(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    if (!created) return;
    object = static_cast<lumaren::CVirtualCameraFilter*>(created);
    // The reference put in filter is the one this struct holds on the object; the object member is
    // a bare pointer and adds none.
    created->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
    filter.As(&area);
    filter.As(&video);
    filter.As(&version);
    filter.As(&storage);
}

std::wstring LocalFilter::LastError() const {
    Bstr text;
    EXPECT_EQ(version->GetLastErrorText(text.put()), S_OK);
    return text.str();
}

}  // namespace testing_support
