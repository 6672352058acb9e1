// The program that the tunnel's Windows service runs:
//     korvi-tunnel-service.exe /service <configuration file>
// It hands the configuration to WireGuard's embeddable tunnel library, which
// registers with the service manager and runs the tunnel until it is stopped.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The library's entry point: a cgo export of a Go function returning bool,
// which comes back in the low byte of the return register as C++'s bool does.
using TunnelServiceEntry = bool (*)(const wchar_t *configFile);

std::wstring ownFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3 || std::wcscmp(argv[1], L"/service") != 0) {
        std::fwprintf(stderr, L"Usage: %ls /service <configuration file>\n", argc > 0 ? argv[0] : L"korvi-tunnel-service");
        return 2;
    }
    // Only System32 for anything loaded later, never the current folder or
    // PATH: this runs as SYSTEM.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const std::wstring folder = ownFolder();
    if (folder.empty())
        return 3;
    // tunnel.dll from our own folder, and its wireguard.dll from there too.
    const std::wstring library = folder + L"\\tunnel.dll";
    const HMODULE tunnel = LoadLibraryExW(library.c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!tunnel)
        return 4;
    const auto entry = reinterpret_cast<TunnelServiceEntry>(
        reinterpret_cast<void *>(GetProcAddress(tunnel, "WireGuardTunnelService")));
    if (!entry)
        return 5;
    return entry(argv[2]) ? 0 : 1;
}
