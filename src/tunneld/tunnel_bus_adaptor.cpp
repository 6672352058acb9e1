/*
 * Exposes TunnelController on the bus. Each property getter reads its value from
 * controller.properties(). Each method marks its reply as delayed, copies the current message and
 * passes the controller's coroutine to answer, which sends a plain or error reply once the work
 * finishes. announce, connected to propertiesChanged, sends
 * org.freedesktop.DBus.Properties.PropertiesChanged for the interface with the changed values.
 */
#include "tunnel_bus_adaptor.h"

#include "tunnel_bus_api.h"

#include <QDBusMessage>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a call's work and answers it when the work is done.
QCoro::Task<> answer(QCoro::Task<> work, QDBusMessage request, QDBusConnection bus)
{
    try {
        co_await work;
        // An empty reply: the methods return nothing.
        bus.send(request.createReply());
    } catch (const BusError &failure) {
        // Caught before std::exception so the caller gets the named error and message as they are;
        // any other exception becomes kErrorFailed carrying its text.
        bus.send(request.createErrorReply(failure.name(), failure.message()));
    } catch (const std::exception &failure) {
        bus.send(request.createErrorReply(TunnelBus::kErrorFailed, QString::fromUtf8(failure.what())));
    }
}

} // namespace

TunnelBusAdaptor::TunnelBusAdaptor(TunnelController &controller, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_bus(std::move(bus))
{
    // Every change the controller reports goes out on the bus as it happens.
    connect(&m_controller, &TunnelController::propertiesChanged, this, &TunnelBusAdaptor::announce);
}

QString TunnelBusAdaptor::stage() const
{
    // Each getter builds the whole property map and picks one key out of it.
    return m_controller.properties().value(u"Stage"_s).toString();
}

QString TunnelBusAdaptor::interfaceName() const
{
    return m_controller.properties().value(u"InterfaceName"_s).toString();
}

qulonglong TunnelBusAdaptor::connectedSince() const
{
    return m_controller.properties().value(u"ConnectedSince"_s).toULongLong();
}

qulonglong TunnelBusAdaptor::latestHandshake() const
{
    return m_controller.properties().value(u"LatestHandshake"_s).toULongLong();
}

qulonglong TunnelBusAdaptor::receivedBytes() const
{
    return m_controller.properties().value(u"ReceivedBytes"_s).toULongLong();
}

qulonglong TunnelBusAdaptor::sentBytes() const
{
    return m_controller.properties().value(u"SentBytes"_s).toULongLong();
}

QString TunnelBusAdaptor::lastError() const
{
    return m_controller.properties().value(u"LastError"_s).toString();
}

bool TunnelBusAdaptor::blockWhenDisconnected() const
{
    return m_controller.properties().value(u"BlockWhenDisconnected"_s).toBool();
}

bool TunnelBusAdaptor::trafficBlocked() const
{
    return m_controller.properties().value(u"TrafficBlocked"_s).toBool();
}

void TunnelBusAdaptor::Connect(const QString &config)
{
    // Stops Qt from answering when the slot returns; answer sends the reply instead.
    setDelayedReply(true);
    // message() is valid only during the slot call, so it is copied before the work suspends.
    const QDBusMessage request = message();
    // service() is the sender's unique bus name, which the controller checks with the authority.
    answer(m_controller.connectTunnel(request.service(), request.isInteractiveAuthorizationAllowed(), config), request,
           m_bus);
}

void TunnelBusAdaptor::Disconnect()
{
    setDelayedReply(true);
    const QDBusMessage request = message();
    answer(m_controller.disconnectTunnel(request.service(), request.isInteractiveAuthorizationAllowed()), request,
           m_bus);
}

void TunnelBusAdaptor::SetBlockWhenDisconnected(bool on)
{
    setDelayedReply(true);
    const QDBusMessage request = message();
    answer(m_controller.setBlockWhenDisconnected(request.service(), request.isInteractiveAuthorizationAllowed(), on),
           request, m_bus);
}

void TunnelBusAdaptor::announce(const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(TunnelBus::kPath, u"org.freedesktop.DBus.Properties"_s,
                                                     u"PropertiesChanged"_s);
    // Arguments follow the signal's signature: interface name, changed values, and an empty list
    // of invalidated names.
    signal << TunnelBus::kInterface << changed << QStringList();
    m_bus.send(signal);
}
