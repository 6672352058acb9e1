/*
 * Asks the current process token whether it carries elevation.
 */
#include "privilege.h"

#include <windows.h>

namespace korvi::win {

bool isElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    // A token that cannot be opened or queried counts as not elevated.
    return known && elevation.TokenIsElevated != 0;
}

} // namespace korvi::win
