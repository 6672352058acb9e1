#pragma once

#include "providers/auth_provider.h"
#include "providers/server_list_model.h"
#include "providers/server_provider.h"
#include "providers/vpn_provider.h"
#include "services/host_settings.h"

#include <QQmlEngine>

struct ProviderApp;

// The provider tree: the state holders offered to every view, the QML
// singletons below and the view-models read them from here. The instances
// belong to the ProviderApp; views never own them.
class QmlProviders
{
public:
    // `hosts` are the ones the app was built with (for the web links).
    static void install(ProviderApp &app, HostSettings hosts);
    static void clear();

    static AuthProvider *auth();
    static ServerProvider *servers();
    static VpnProvider *vpn();
    static const HostSettings &hosts();
};

// QML faces of the core state holders; korvi_core itself knows nothing of QML.
struct AuthProviderForeign {
    Q_GADGET
    QML_FOREIGN(AuthProvider)
    QML_NAMED_ELEMENT(AuthProvider)
    QML_SINGLETON
public:
    static AuthProvider *create(QQmlEngine *, QJSEngine *);
};

struct ServerProviderForeign {
    Q_GADGET
    QML_FOREIGN(ServerProvider)
    QML_NAMED_ELEMENT(ServerProvider)
    QML_SINGLETON
public:
    static ServerProvider *create(QQmlEngine *, QJSEngine *);
};

struct VpnProviderForeign {
    Q_GADGET
    QML_FOREIGN(VpnProvider)
    QML_NAMED_ELEMENT(VpnProvider)
    QML_SINGLETON
public:
    static VpnProvider *create(QQmlEngine *, QJSEngine *);
};

struct ServerListModelForeign {
    Q_GADGET
    QML_FOREIGN(ServerListModel)
    QML_NAMED_ELEMENT(ServerListModel)
    QML_UNCREATABLE("made by the server selection view-model")
};
