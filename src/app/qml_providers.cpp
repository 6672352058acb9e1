/*
 * A function-local static holds the current provider pointers; install copies them from a
 * ProviderApp, clear resets them, and each singleton factory reads them. Until install runs, the
 * getters return null and the hosts are the defaults.
 */
#include "qml_providers.h"

#include "provider_app.h"

namespace {
struct Tree {
    AuthProvider *auth = nullptr;
    ServerProvider *servers = nullptr;
    VpnProvider *vpn = nullptr;
    SettingsProvider *settings = nullptr;
    HostSettings hosts = HostSettings::defaults();
};

Tree &tree()
{
    static Tree current;
    return current;
}

template<typename T>
T *offered(T *object)
{
    // C++ ownership stops the QML engine from deleting an object that the ProviderApp owns; a null
    // provider passes through unchanged.
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace

void QmlProviders::install(ProviderApp &app)
{
    tree() = Tree{app.auth.get(), app.servers.get(), app.vpnProvider.get(), app.settings.get(), app.hosts};
}

void QmlProviders::clear()
{
    // Back to null pointers and default hosts, as before install.
    tree() = Tree{};
}

AuthProvider *QmlProviders::auth()
{
    return tree().auth;
}

ServerProvider *QmlProviders::servers()
{
    return tree().servers;
}

VpnProvider *QmlProviders::vpn()
{
    return tree().vpn;
}

SettingsProvider *QmlProviders::settings()
{
    return tree().settings;
}

const HostSettings &QmlProviders::hosts()
{
    return tree().hosts;
}

AuthProvider *AuthProviderForeign::create(QQmlEngine *, QJSEngine *)
{
    return offered(QmlProviders::auth());
}

ServerProvider *ServerProviderForeign::create(QQmlEngine *, QJSEngine *)
{
    return offered(QmlProviders::servers());
}

VpnProvider *VpnProviderForeign::create(QQmlEngine *, QJSEngine *)
{
    return offered(QmlProviders::vpn());
}

SettingsProvider *SettingsProviderForeign::create(QQmlEngine *, QJSEngine *)
{
    return offered(QmlProviders::settings());
}
