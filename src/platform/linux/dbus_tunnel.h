#pragma once

#include "tunnel_component.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <optional>

// The tunnel as run by the tunnel service (korvi-tunneld) on the system bus:
// calls go to com.pelm.vpn.Tunnel1, stages come from its PropertiesChanged
// signals. The tunnel outlives this program: at initialisation, and whenever
// the service comes back after going away, the live state is read again.
class DbusTunnel : public TunnelComponent
{
    Q_OBJECT

public:
    explicit DbusTunnel(QDBusConnection bus, QObject *parent = nullptr);

    QCoro::Task<> initialize(QString interfaceName) override;
    QCoro::Task<> start(QString serverAddress, QString config, QString bundleId) override;
    QCoro::Task<> stop() override;
    // The service applies it; a service started again after it was set hears
    // it again with the next connect.
    QCoro::Task<> setBlockWhenDisconnected(bool on) override;

    // Whether the service is on the bus or the bus can start it.
    static bool serviceAvailable(QDBusConnection bus);

private Q_SLOTS:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    // The service's properties; none when it cannot be reached.
    QCoro::Task<std::optional<QVariantMap>> fetchState();
    // The service's properties, applied; a tunnel that is up is announced as
    // found. Nothing when the service cannot be reached.
    QCoro::Task<> readState();
    QCoro::Task<> call(QString method, QVariantList arguments);
    void apply(const QVariantMap &properties, bool found);
    void report(Stage stage);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    Stage m_stage = Stage::disconnected;
    bool m_starting = false;
    bool m_blockWhenDisconnected = false;
    TunnelTraffic m_traffic;
};
