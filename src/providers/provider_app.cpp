/*
 * Builds the object graph for the run. Each member is created after the members it receives
 * references to, and ProviderApp's reverse destruction then undoes that order. The sign-out
 * callback captures QPointers, so a call made after a provider is gone does nothing. Start-up work
 * runs detached, and its failures are logged under a category.
 */
#include "provider_app.h"

#include "api_service.h"
#include "auth_provider.h"
#include "console.h"
#include "detached.h"
#include "platform_factory.h"
#include "server_provider.h"
#include "settings_provider.h"
#include "storage_service.h"
#include "tunnel_component.h"
#include "vpn_provider.h"
#include "vpn_service.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

// Defaulted here, where the member types are complete, as unique_ptr needs in order to destroy
// them.
ProviderApp::ProviderApp() = default;
ProviderApp::~ProviderApp() = default;

std::unique_ptr<ProviderApp> buildProviderApp(ProviderAppOptions options)
{
    auto app = std::make_unique<ProviderApp>();
    // Given hosts are moved in; otherwise the environment decides them.
    app->hosts = options.hosts ? std::move(*options.hosts) : HostSettings::fromEnvironment();
    std::unique_ptr<TokenSealer> sealer = options.sealer ? std::move(options.sealer) : makeTokenSealer();
    app->storage = options.preferencesFile.isEmpty()
        ? std::make_unique<StorageService>(std::move(sealer))
        : std::make_unique<StorageService>(std::move(sealer), options.preferencesFile);
    app->api = std::make_unique<ApiService>(*app->storage, app->hosts, options.requestTimeout);
    // Requests are held before any provider exists, so none of the start-up requests below goes
    // out early.
    if (options.holdRequests)
        app->api->holdRequests();
    app->vpnService = std::make_unique<VpnService>(options.tunnel ? std::move(options.tunnel) : makePlatformTunnel());
    app->vpnProvider = std::make_unique<VpnProvider>(*app->vpnService);
    // The VPN provider is initialised before the auth, server and settings providers are built.
    app->vpnProvider->init();
    app->auth = std::make_unique<AuthProvider>(*app->api, *app->storage);
    app->servers = std::make_unique<ServerProvider>(*app->api, *app->storage);
    app->settings = std::make_unique<SettingsProvider>(*app->storage, *app->vpnService);

    // Both the disconnect and the server reload start without being awaited, so sign-out itself
    // never waits on the tunnel or the network.
    app->auth->onLogout = [vpn = QPointer(app->vpnProvider.get()), servers = QPointer(app->servers.get())] {
        if (vpn)
            startDetached(vpn->disconnect(), lcTunnel(), u"Disconnect after sign-out"_s);
        if (servers)
            startDetached(servers->loadServers(), lcServers(), u"Server reload after sign-out"_s);
    };

    // None of these tasks is awaited: buildProviderApp returns while the session check, the server
    // load and the settings load may still be running.
    startDetached(app->auth->checkSession(), lcSession(), u"Session check"_s);
    if (options.loadServersAtStart)
        startDetached(app->servers->loadServers(), lcServers(), u"Server load"_s);
    startDetached(app->settings->load(), lcTunnel(), u"Settings"_s);
    return app;
}
