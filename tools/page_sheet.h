// The property pages of one object in a property sheet of our own. Each
// IPropertyPage is hosted through a page site of ours inside a page of the
// common controls' sheet, so OK and Apply apply the pages wherever the
// platform's property frame would not (Wine's does not).
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <functional>
#include <string>
#include <vector>

namespace lumaren_tools {

struct PageSheetOptions {
    std::wstring caption;
    // After the pages were applied, by OK or by Apply.
    std::function<void(HWND sheet)> applied;
    // A button of its own left of OK, and what it does; true closes the
    // sheet as Cancel does, with what was chosen reported in extraChosen.
    std::wstring extraButton;
    std::function<bool(HWND sheet)> extraClicked;
};

struct PageSheetResult {
    HRESULT hr = S_OK;
    bool extraChosen = false;
};

// Runs modally on the calling thread (an apartment thread) until closed.
PageSheetResult ShowPageSheet(IUnknown* object, const std::vector<CLSID>& pages, const PageSheetOptions& options);

// The id of the extra button on the sheet.
inline constexpr int kExtraButtonId = 0x4C52;

// A child dialog template in dialog units, of the font the sheet uses, to
// hold one page; DWORD-aligned as templates must be.
std::vector<DWORD> ContainerTemplate(short widthUnits, short heightUnits);

}  // namespace lumaren_tools
