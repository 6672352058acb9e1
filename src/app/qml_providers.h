#pragma once

#include "auth_provider.h"
#include "host_settings.h"
#include "server_list_model.h"
#include "server_provider.h"
#include "settings_provider.h"
#include "vpn_provider.h"

#include <QQmlEngine>

struct ProviderApp;

// The provider tree: the state holders offered to every view, the QML
// singletons below and the view-models read them from here. The instances
// belong to the ProviderApp; views never own them.
class QmlProviders
{
public:
    static void install(ProviderApp &app);
    static void clear();

    static AuthProvider *auth();
    static ServerProvider *servers();
    static VpnProvider *vpn();
    static SettingsProvider *settings();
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

struct SettingsProviderForeign {
    Q_GADGET
    QML_FOREIGN(SettingsProvider)
    QML_NAMED_ELEMENT(SettingsProvider)
    QML_SINGLETON
public:
    static SettingsProvider *create(QQmlEngine *, QJSEngine *);
};

struct ServerListModelForeign {
    Q_GADGET
    QML_FOREIGN(ServerListModel)
    QML_NAMED_ELEMENT(ServerListModel)
    QML_UNCREATABLE("made by the server selection view-model")
};
