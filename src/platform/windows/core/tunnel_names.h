#pragma once

#include <string>
#include <string_view>

// Names and texts that tie one tunnel interface to its Windows service, its
// configuration file and its control pipe. Plain functions: they run (and are
// tested) on any system.
namespace korvi::win {

// WireGuard for Windows names the tunnel after the configuration file, so the
// interface name must be a valid file stem and a valid adapter name: 1 to 32
// of [A-Za-z0-9_=+.-], and none of the names Windows reserves for devices.
bool isValidTunnelName(std::wstring_view name);

// "WireGuardTunnel$<name>": the service name the embeddable tunnel library
// looks for when it is started.
std::wstring tunnelServiceName(std::wstring_view name);

// <folder>\<name>.conf
std::wstring tunnelConfigPath(std::wstring_view folder, std::wstring_view name);

// The tunnel's userspace control pipe. "ProtectedPrefix\Administrators" is a
// pipe namespace in which only administrators can create pipes, so a pipe
// found there was not planted by an unprivileged process.
std::wstring tunnelControlPipe(std::wstring_view name);

// Security descriptor of the folder that holds the configuration files:
// owned by Administrators, only SYSTEM (the tunnel service) and
// Administrators may open it or anything in it (OICI: inherited by files and
// subfolders), and nothing is inherited from the parent folder (P), so the
// private key is not readable through an inherited "Users: read" entry.
inline constexpr std::wstring_view kConfigFolderSecurity = L"O:BAG:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// One argument quoted so that CommandLineToArgvW and the C runtime read it
// back unchanged (backslashes are doubled only where they precede a quote).
std::wstring quoteArgument(std::wstring_view argument);

// The service's command line: "<executable>" /service "<configuration>".
// The executable is the first token, which Windows reads up to the next
// quote without escapes; a path cannot contain quotes, so plain quoting is
// exact there.
std::wstring serviceCommandLine(std::wstring_view executable, std::wstring_view configPath);

} // namespace korvi::win
