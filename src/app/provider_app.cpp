/*
 * Builds the provider tree in dependency order: storage, then the API service over it, then the
 * VPN service and its provider, then auth and servers over API and storage. The sign-out hook, the
 * first session check and the first server load are set up last, once every object exists.
 */
#include "app/provider_app.h"

#include "platform/linux/sodium_token_sealer.h"
#include "providers/auth_provider.h"
#include "providers/server_provider.h"
#include "providers/vpn_provider.h"
#include "services/api_service.h"
#include "services/storage_service.h"
#include "services/tunnel_component.h"
#include "services/vpn_service.h"
#include "utils/detached.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

ProviderApp::ProviderApp() = default;
ProviderApp::~ProviderApp() = default;

std::unique_ptr<ProviderApp> buildProviderApp(std::unique_ptr<TunnelComponent> tunnel, ProviderAppOptions options)
{
    auto app = std::make_unique<ProviderApp>();
    // A sealer passed in the options wins; otherwise a sodium one is made.
    std::unique_ptr<TokenSealer> sealer = options.sealer ? std::move(options.sealer)
                                                         : std::make_unique<SodiumTokenSealer>();
    // An empty preferences path uses the storage's constructor without a file.
    app->storage = options.preferencesFile.isEmpty()
        ? std::make_unique<StorageService>(std::move(sealer))
        : std::make_unique<StorageService>(std::move(sealer), options.preferencesFile);
    app->api = std::make_unique<ApiService>(*app->storage, std::move(options.hosts), options.requestTimeout);
    app->vpnService = std::make_unique<VpnService>(std::move(tunnel));
    app->vpnProvider = std::make_unique<VpnProvider>(*app->vpnService);
    app->vpnProvider->init();
    app->auth = std::make_unique<AuthProvider>(*app->api, *app->storage);
    app->servers = std::make_unique<ServerProvider>(*app->api, *app->storage);

    // Guarded pointers make the hook skip any provider already destroyed.
    app->auth->onLogout = [vpn = QPointer(app->vpnProvider.get()), servers = QPointer(app->servers.get())] {
        if (vpn)
            startDetached(vpn->disconnect(), u"Disconnect after sign-out"_s);
        if (servers)
            startDetached(servers->loadServers(), u"Server reload after sign-out"_s);
    };

    startDetached(app->auth->checkSession(), u"Session check"_s);
    startDetached(app->servers->loadServers(), u"Server load"_s);
    return app;
}
