#pragma once

#include "tunnel_stage.h"
#include "tunnel_status.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvi::win {

struct TunnelServiceOptions {
    std::wstring interfaceName;
    // Holds <interface>.conf (and the tunnel library's log); made private to
    // SYSTEM and Administrators. Its parent folder must exist.
    std::wstring configFolder;
    // The program the service runs: our service executable beside tunnel.dll.
    std::wstring serviceExecutable;
    std::wstring displayName;
    // How long start waits for the service to leave its start-pending state
    // (it resolves the peer's host name meanwhile); after that it returns and
    // the state is followed by polling.
    std::chrono::milliseconds startTimeout{60000};
    // How long stop waits for the service to stop before it gives up.
    std::chrono::milliseconds stopTimeout{30000};
    // Limit for each exchange on the control pipe.
    std::chrono::milliseconds pipeTimeout{2000};
};

// One WireGuard tunnel run by the embeddable tunnel library inside a Windows
// service of its own, the way WireGuard for Windows documents it: the service
// "WireGuardTunnel$<interface>" runs `<serviceExecutable> /service <conf>`.
// All calls block; failures throw WindowsError (or std::runtime_error) with
// texts that name the failed step.
class TunnelService
{
public:
    // Throws std::invalid_argument for an interface name that Windows or
    // WireGuard would not accept.
    explicit TunnelService(TunnelServiceOptions options);

    // Writes the configuration privately, replaces a service of the same
    // name left by an earlier run, creates and starts the service, and waits
    // while it is starting. A service that stops while starting is a failure
    // ("Failed to start the service ..."); a failed start leaves neither the
    // service nor the configuration behind.
    void start(std::string_view config);

    // Stops and deletes the service and removes the configuration. Nothing to
    // do when the service is not installed.
    void stop();

    ServiceState state() const;

    // The tunnel's state from its control pipe or, where there is none, from
    // the WireGuardNT driver through the wireguard.dll beside the service
    // executable; none while neither answers properly.
    std::optional<TunnelStatus> status() const;

    const std::wstring &serviceName() const { return m_serviceName; }
    const std::wstring &configPath() const { return m_configPath; }

private:
    TunnelServiceOptions m_options;
    std::wstring m_serviceName;
    std::wstring m_configPath;
};

// Creates `folder` with kConfigFolderSecurity, or gives an existing one that
// owner and that access list again. Refuses a link or a file in its place.
void ensurePrivateFolder(const std::wstring &folder);

// Writes `bytes` to `path` through a temporary file in the same folder, so
// the file is never seen half-written; it takes the folder's access list.
void writePrivateFile(const std::wstring &path, std::string_view bytes);

// Folder of the running program.
std::wstring programFolder();

} // namespace korvi::win
