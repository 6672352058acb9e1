/*
 * Checks tunnel names and derives from a name the service name, the configuration file path and
 * the control pipe path. It also builds the service command line, escaping the path by the rules
 * Windows programs use to split their command lines.
 */
#include "tunnel_names.h"

#include <algorithm>
#include <array>
#include <cwctype>

namespace korvi::win {

namespace {

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // Lengths are compared first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towupper(x) == std::towupper(y);
           });
}

bool isReservedDeviceName(std::wstring_view name)
{
    // Windows maps these names (also with any extension) to devices.
    static constexpr std::array<std::wstring_view, 4> fixed = {L"CON", L"PRN", L"AUX", L"NUL"};
    // Only the part before the first dot counts: nul.conf has the stem nul and is reserved.
    const std::wstring_view stem = name.substr(0, name.find(L'.'));
    if (std::any_of(fixed.begin(), fixed.end(), [&](std::wstring_view r) { return equalsIgnoringCase(stem, r); }))
        return true;
    // Covers COM1 to COM9 and LPT1 to LPT9, while a trailing 0 is not reserved.
    if (stem.size() == 4 && stem[3] >= L'1' && stem[3] <= L'9')
        return equalsIgnoringCase(stem.substr(0, 3), L"COM") || equalsIgnoringCase(stem.substr(0, 3), L"LPT");
    return false;
}

} // namespace

bool isValidTunnelName(std::wstring_view name)
{
    // Only names of 1 to 32 characters pass.
    if (name.empty() || name.size() > 32)
        return false;
    const bool allowed = std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'
            || c == L'=' || c == L'+' || c == L'.' || c == L'-';
    });
    return allowed && !isReservedDeviceName(name);
}

std::wstring tunnelServiceName(std::wstring_view name)
{
    return L"WireGuardTunnel$" + std::wstring(name);
}

std::wstring tunnelConfigPath(std::wstring_view folder, std::wstring_view name)
{
    std::wstring path(folder);
    // A separator is added only when the folder lacks one, and an empty folder gives a bare
    // relative file name.
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    return path + std::wstring(name) + L".conf";
}

std::wstring tunnelControlPipe(std::wstring_view name)
{
    return L"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\WireGuard\\" + std::wstring(name);
}

// Example: a\"b (a, backslash, quote, b) becomes "a\\\"b". The three backslashes are two for the
// literal one and one escaping the quote.
std::wstring quoteArgument(std::wstring_view argument)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are escapes, so they and the quote itself
        // are escaped; elsewhere they are literal.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows: trailing backslashes would escape it.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring serviceCommandLine(std::wstring_view executable, std::wstring_view configPath)
{
    // The executable is wrapped in plain quotes and followed by the /service switch and the
    // escaped configuration path.
    return L"\"" + std::wstring(executable) + L"\" /service " + quoteArgument(configPath);
}

} // namespace korvi::win
