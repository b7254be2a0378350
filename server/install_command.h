// What a DllInstall command line (regsvr32 /i:...) asks for.
#pragma once

#include <optional>

namespace lumaren {

enum class InstallTarget {
    // The filter's entry among the video input devices.
    Camera,
};

// The target a command line names, compared without regard to ASCII case
// and with surrounding blanks and one pair of quotes ignored; nothing for
// an empty, null or unknown command line.
std::optional<InstallTarget> ParseInstallCommand(const wchar_t* commandLine) noexcept;

}  // namespace lumaren
