// Fresh, uniquely named folders for screenshots.
#pragma once

#include <string>

namespace lumaren {

// A newly created folder inside base (the user's temporary folder when base
// is empty), named like ffXXXX.tmp; empty when none could be made. A name
// that another maker took meanwhile is passed over for the next.
std::wstring MakeTempFolder(const std::wstring& base);

}  // namespace lumaren
