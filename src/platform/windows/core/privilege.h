#pragma once

#include <string>
#include <string_view>

namespace korvi::win {

// True when the process runs with an elevated administrator token (UAC's
// full token), which creating services and network adapters needs.
bool isElevated();

// The failure text when `action` needs administrator rights; it says
// "Access is denied" like the system does, so that the upper layer asks the
// user to run the program as administrator.
inline std::string administratorRightsNeeded(std::string_view action)
{
    return "Access is denied: " + std::string(action) + " needs administrator rights.";
}

} // namespace korvi::win
