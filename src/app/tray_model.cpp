/*
 * Backs the status icon by reading the VPN and server providers each time a property is read and
 * passing their change signals on, so the look, tooltip and menu texts recompute whenever those
 * sources move. The connect action goes to an owned HomeScreenModel, whose error and dialog
 * signals first bring the window forward and then ask the navigator to show them. The window
 * manager's hiddenToTray signal drives a notice that appears only once. On session-bus builds the
 * host's presence is followed through the watcher service's owner changes; other builds treat a
 * host as always present.
 */
#include "tray_model.h"

#include "connection_timer_text.h"
#include "navigator.h"
#include "qml_providers.h"
#include "stage_texts.h"
#include "window_manager.h"

#include <algorithm>

#ifdef KORVI_TRAY_ON_SESSION_BUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#endif

using namespace Qt::Literals::StringLiterals;

TrayModel::TrayModel(QObject *parent)
    : QObject(parent)
{
    // Either provider may be missing; the getters then fall back to the disconnected stage and no
    // server.
    if (VpnProvider *vpn = QmlProviders::vpn()) {
        connect(vpn, &VpnProvider::changed, this, &TrayModel::changed);
        connect(vpn, &VpnProvider::changed, this, &TrayModel::tooltipChanged);
        // Elapsed time only feeds the tooltip, so it raises tooltipChanged alone and not the wider
        // changed signal.
        connect(vpn, &VpnProvider::elapsedChanged, this, &TrayModel::tooltipChanged);
    }
    if (ServerProvider *servers = QmlProviders::servers()) {
        connect(servers, &ServerProvider::changed, this, &TrayModel::changed);
        connect(servers, &ServerProvider::changed, this, &TrayModel::tooltipChanged);
    }
    if (WindowManager *windows = WindowManager::instance())
        connect(windows, &WindowManager::hiddenToTray, this, &TrayModel::onWindowHidden);

    // Messages and dialogs from the connect press need the window on screen; showWindowWith shows
    // it first and runs the request only if a navigator exists.
    connect(&m_press, &HomeScreenModel::errorShown, this, [this](const QString &message) {
        showWindowWith([message] { Navigator::instance()->showErrorSnackBar(message); });
    });
    connect(&m_press, &HomeScreenModel::adminDialogRequested, this,
            [this] { showWindowWith([] { Navigator::instance()->showAdminDialog(); }); });
    connect(&m_press, &HomeScreenModel::authRequiredDialogRequested, this,
            [this] { showWindowWith([] { Navigator::instance()->showLoginRequiredDialog(); }); });
    connect(&m_press, &HomeScreenModel::pressHandled, this, &TrayModel::actionHandled);

#ifdef KORVI_TRAY_ON_SESSION_BUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const QString watcherName = u"org.kde.StatusNotifierWatcher"_s;
        // Read once here to get the starting state; the watcher below then follows the service
        // arriving and leaving.
        m_hostPresent = bus.interface()->isServiceRegistered(watcherName);
        auto *watcher = new QDBusServiceWatcher(watcherName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) {
                    // An empty new owner means the service has left the bus, so no host is
                    // present.
                    m_hostPresent = !owner.isEmpty();
                    Q_EMIT hostPresentChanged();
                });
    }
#else
    m_hostPresent = true;
#endif
}

TrayModel::Look TrayModel::lookFor(VpnStage stage)
{
    switch (stage) {
    case VpnStage::connected:
        return Look::Protected;
    case VpnStage::connecting:
    case VpnStage::authenticating:
    case VpnStage::reconnect:
    case VpnStage::disconnecting:
        return Look::Connecting;
    // Every other stage, disconnected included, shows as not protected.
    default:
        return Look::NotProtected;
    }
}

QString TrayModel::iconSourceFor(Look look)
{
    switch (look) {
    case Look::Protected:
        return u"qrc:/assets/tray/protected.svg"_s;
    case Look::Connecting:
        return u"qrc:/assets/tray/connecting.svg"_s;
    case Look::NotProtected:
        break;
    }
    return u"qrc:/assets/tray/not-protected.svg"_s;
}

QString TrayModel::serverTextFor(const std::optional<ServerModel> &server)
{
    if (!server)
        return tr("No server selected");
    // The name is left out when it is empty or equals the country, so the text is just the
    // country; otherwise it reads country, dash, name.
    return tr("Server: %1").arg(server->name.isEmpty() || server->name == server->country
                                    ? server->country
                                    : server->country + u" \u2014 "_s + server->name);
}

QString TrayModel::tooltipFor(VpnStage stage, const std::optional<ServerModel> &server, int elapsedSeconds)
{
    QStringList lines{tr("PELM Ruzuvodoz VPN"), StageTexts::statusText(stage), serverTextFor(server)};
    if (stage == VpnStage::connected)
        lines.append(tr("Connected for %1")
                         .arg(ConnectionTimerText::format(std::chrono::seconds(std::max(0, elapsedSeconds)))));
    return lines.join(u'\n');
}

TrayModel::Look TrayModel::look() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return lookFor(vpn ? vpn->stage() : VpnStage::disconnected);
}

QString TrayModel::iconSource() const
{
    return iconSourceFor(look());
}

QString TrayModel::tooltip() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    const ServerProvider *servers = QmlProviders::servers();
    return tooltipFor(vpn ? vpn->stage() : VpnStage::disconnected, servers ? servers->selectedServer() : std::nullopt,
                      vpn ? vpn->elapsed() : 0);
}

QString TrayModel::actionText() const
{
    return m_press.connectActionText();
}

bool TrayModel::actionEnabled() const
{
    return !m_press.busy();
}

QString TrayModel::serverText() const
{
    const ServerProvider *servers = QmlProviders::servers();
    return serverTextFor(servers ? servers->selectedServer() : std::nullopt);
}

QString TrayModel::noticeTitle() const
{
    return tr("PELM Ruzuvodoz VPN is still running");
}

QString TrayModel::noticeText() const
{
    return tr("The VPN stays as it is. Choose Quit in this icon's menu to close the app.");
}

void TrayModel::toggleConnection()
{
    // While a press is still running, the request is answered at once with actionHandled, so the
    // menu is not left waiting.
    if (actionEnabled())
        m_press.handleConnect();
    else
        Q_EMIT actionHandled();
}

void TrayModel::showWindow()
{
    if (WindowManager *windows = WindowManager::instance())
        windows->showFromTray();
}

void TrayModel::quit()
{
    if (WindowManager *windows = WindowManager::instance())
        windows->quit();
}

void TrayModel::showWindowWith(const std::function<void()> &request)
{
    showWindow();
    if (Navigator::instance())
        request();
}

void TrayModel::onWindowHidden()
{
    // Only the first hide raises the notice; m_noticeShown is never reset, so later hides stay
    // silent for the life of the model.
    if (m_noticeShown)
        return;
    m_noticeShown = true;
    Q_EMIT noticeRequested();
}
