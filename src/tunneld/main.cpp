// korvi-tunneld: the privileged tunnel service. It owns the name
// com.pelm.vpn.Tunnel1 on the system bus, runs the one WireGuard tunnel of
// the client through wg-quick, and lets a caller change it only when polkit
// says so. Started on demand by D-Bus activation and systemd.

#include "console.h"
#include "polkit_authority.h"
#include "quit_on_signals.h"
#include "route_watcher.h"
#include "sleep_watcher.h"
#include "tunnel_bus_adaptor.h"
#include "traffic_block.h"
#include "tunnel_bus_api.h"
#include "tunnel_controller.h"
#include "wg_quick_tunnel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvi-tunneld"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"The PELM Ruzuvodoz VPN tunnel service (system bus: com.pelm.vpn.Tunnel1)."_s);
    parser.addHelpOption();
    const QCommandLineOption runtimeDir(u"runtime-dir"_s, u"Private folder for the tunnel configuration."_s,
                                        u"folder"_s, u"/run/korvi-tunneld"_s);
    parser.addOption(runtimeDir);
    parser.process(app);

    if (!canManageInterfaces()) {
        qCCritical(lcService, "korvi-tunneld must run as root: it creates network interfaces.");
        return 1;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCCritical(lcService).noquote() << (u"No system bus: "_s + bus.lastError().message());
        return 1;
    }

    PolkitAuthority authority(bus);
    WgQuickTunnel::Options options;
    options.runtimeDir = parser.value(runtimeDir);
    NftTrafficBlock block;
    TunnelController controller(std::make_unique<WgQuickTunnel>(options), authority, block);
    try {
        QCoro::waitFor(controller.initialize());
    } catch (const std::exception &failure) {
        qCCritical(lcService).noquote() << (u"The tunnel cannot be initialised: "_s + QString::fromUtf8(failure.what()));
        return 1;
    }
    // A tunnel taken over is reported queued: its state is in place before
    // the name tells clients that the service is there.
    QCoreApplication::processEvents();

    TunnelBusAdaptor adaptor(controller, bus);
    if (!bus.registerObject(TunnelBus::kPath, &adaptor,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        qCCritical(lcService).noquote() << (u"Cannot register "_s + TunnelBus::kPath);
        return 1;
    }
    // The name last: a client that sees it finds the object ready, and
    // systemd (Type=dbus) takes the name as the sign that the service is up.
    if (!bus.registerService(TunnelBus::kService)) {
        qCCritical(lcService).noquote() << (u"Cannot own "_s + TunnelBus::kService + u": "_s + bus.lastError().message());
        return 1;
    }
    // After a resume or on another network the peer may know the tunnel
    // under an address that is no longer ours: a fresh session at once,
    // rather than when WireGuard's timers get to it.
    SleepWatcher sleep(bus);
    QObject::connect(&sleep, &SleepWatcher::resumed, &controller, [&controller] { controller.renewSession(); });
    RouteWatcher routes(controller.properties().value(u"InterfaceName"_s).toString());
    QObject::connect(&routes, &RouteWatcher::defaultRouteChanged, &controller,
                     [&controller] { controller.renewSession(); });
    routes.start();

    // Quitting leaves the tunnel up, so a restart (a package upgrade) does not
    // drop the connection: the next start takes it over.
    quitOnSignals();
    qCInfo(lcService).noquote() << (u"--- Serving "_s + TunnelBus::kService + u" ---"_s);
    const int status = app.exec();
    QCoro::waitFor(controller.shutdown());
    return status;
}
