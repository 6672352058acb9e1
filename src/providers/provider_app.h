#pragma once

#include "host_settings.h"
#include "token_sealer.h"
#include "tunnel_component.h"

#include <chrono>
#include <memory>
#include <optional>

class ApiService;
class AuthProvider;
class ServerProvider;
class SettingsProvider;
class StorageService;
class VpnProvider;
class VpnService;

// The one instance of every service and state holder, alive for the whole
// run. Members are destroyed in reverse order, dependants first.
struct ProviderApp {
    HostSettings hosts;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<VpnService> vpnService;
    std::unique_ptr<VpnProvider> vpnProvider;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<ServerProvider> servers;
    std::unique_ptr<SettingsProvider> settings;

    ProviderApp();
    ~ProviderApp();
    ProviderApp(const ProviderApp &) = delete;
    ProviderApp &operator=(const ProviderApp &) = delete;
};

struct ProviderAppOptions {
    // Read from the environment when none are given.
    std::optional<HostSettings> hosts;
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    // The user's preferences file when empty.
    QString preferencesFile;
    // The platform's sealer when null.
    std::unique_ptr<TokenSealer> sealer;
    // The platform's tunnel when null; a simulated one for tests and
    // demonstrations.
    std::unique_ptr<TunnelComponent> tunnel;
    // Off for a command line command that needs no server list: it then asks
    // nothing of the network unless it loads the list itself.
    bool loadServersAtStart = true;
    // On for the window: its requests wait for `ApiService::releaseRequests`,
    // which it calls once its first frame is shown.
    bool holdRequests = false;
};

// Builds the object graph in start-up order, wires the callbacks, and starts
// the tunnel initialisation, the session check and (unless told otherwise)
// the server load without waiting for them.
std::unique_ptr<ProviderApp> buildProviderApp(ProviderAppOptions options = {});
