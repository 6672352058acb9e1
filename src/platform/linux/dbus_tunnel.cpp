#include "dbus_tunnel.h"

#include "tunnel_bus_api.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace {

// Connect waits for wg-quick, and for the user if polkit asks for a password.
constexpr int kCallTimeoutMs = 5 * 60 * 1000;

QDateTime fromBusTime(const QVariant &value)
{
    const qulonglong micros = value.toULongLong();
    return micros == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(qint64(micros / 1000), Qt::UTC);
}

// The service's named errors, as the tunnel service's failures read them:
// a refusal says "access is denied", which is what asks the user for rights.
QString failureText(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name == TunnelBus::kErrorNotAuthorized)
        return u"Access is denied: "_s + reply.errorMessage();
    if (name == TunnelBus::kErrorInvalidConfig || name == TunnelBus::kErrorFailed)
        return reply.errorMessage();
    return u"The tunnel service did not answer: "_s + reply.errorMessage();
}

} // namespace

DbusTunnel::DbusTunnel(QDBusConnection bus, QObject *parent)
    : TunnelComponent(parent)
    , m_bus(std::move(bus))
    , m_watcher(TunnelBus::kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange)
{
}

bool DbusTunnel::serviceAvailable(QDBusConnection bus)
{
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return false;
    return daemon->isServiceRegistered(TunnelBus::kService).value()
        || daemon->activatableServiceNames().value().contains(TunnelBus::kService);
}

QCoro::Task<> DbusTunnel::initialize(QString interfaceName)
{
    Q_UNUSED(interfaceName)
    m_bus.connect(TunnelBus::kService, TunnelBus::kPath, u"org.freedesktop.DBus.Properties"_s,
                  u"PropertiesChanged"_s, this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // A service that went away (a restart, a crash) leaves the tunnel's state
    // unknown until it is back; then it is read again.
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        m_traffic = {};
        report(Stage::disconnected);
    });
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { readState(); });
    // What is there already is known before this completes (a command line
    // client reads it once and ends), and reported queued: whoever
    // initialises subscribes right after this.
    QPointer self(this);
    const auto found = co_await fetchState();
    if (!self || !found)
        co_return;
    QMetaObject::invokeMethod(
        this,
        [self, found] {
            if (self)
                self->apply(*found, true);
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<QVariantMap>> DbusTunnel::fetchState()
{
    const QDBusMessage getAll = QDBusMessage::createMethodCall(TunnelBus::kService, TunnelBus::kPath,
                                                               u"org.freedesktop.DBus.Properties"_s, u"GetAll"_s)
        << TunnelBus::kInterface;
    const QDBusMessage reply = co_await m_bus.asyncCall(getAll);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return qdbus_cast<QVariantMap>(reply.arguments().first());
}

QCoro::Task<> DbusTunnel::readState()
{
    QPointer self(this);
    const auto found = co_await fetchState();
    if (self && found)
        apply(*found, true);
}

void DbusTunnel::onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    if (interface != TunnelBus::kInterface)
        return;
    // A tunnel that comes up without a start of ours (a service that came
    // back, another client) is read whole, so that it is announced with the
    // time it came up.
    const auto stage = TunnelBus::stageFromName(changed.value(u"Stage"_s).toString());
    if (stage && *stage != Stage::disconnected && m_stage == Stage::disconnected && !m_starting) {
        readState();
        return;
    }
    apply(changed, false);
}

void DbusTunnel::apply(const QVariantMap &properties, bool found)
{
    const auto stage = TunnelBus::stageFromName(properties.value(u"Stage"_s).toString());
    if (found && stage && *stage != Stage::disconnected) {
        const QDateTime since = fromBusTime(properties.value(u"ConnectedSince"_s));
        if (since.isValid() && m_stage == Stage::disconnected)
            Q_EMIT liveTunnelFound(since);
    }
    if (properties.contains(u"ReceivedBytes"_s)) {
        TunnelTraffic traffic = m_traffic;
        traffic.latestHandshake = fromBusTime(properties.value(u"LatestHandshake"_s));
        traffic.received = properties.value(u"ReceivedBytes"_s).toULongLong();
        traffic.sent = properties.value(u"SentBytes"_s).toULongLong();
        if (traffic != m_traffic) {
            m_traffic = traffic;
            Q_EMIT trafficReported(traffic);
        }
    }
    if (stage)
        report(*stage);
}

void DbusTunnel::report(Stage stage)
{
    if (stage == m_stage)
        return;
    m_stage = stage;
    Q_EMIT stageReported(stage);
}

QCoro::Task<> DbusTunnel::call(QString method, QVariantList arguments)
{
    QDBusMessage request =
        QDBusMessage::createMethodCall(TunnelBus::kService, TunnelBus::kPath, TunnelBus::kInterface, method);
    request.setArguments(arguments);
    // polkit may ask the user through the desktop's agent.
    request.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = co_await m_bus.asyncCall(request, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw TunnelError(failureText(reply));
}

QCoro::Task<> DbusTunnel::start(QString serverAddress, QString config, QString bundleId)
{
    Q_UNUSED(serverAddress)
    Q_UNUSED(bundleId)
    const QVariantList arguments{config};
    QPointer self(this);
    m_starting = true;
    const auto started = qScopeGuard([self] {
        if (self)
            self->m_starting = false;
    });
    if (m_blockWhenDisconnected) {
        const QVariantList on{true};
        co_await call(u"SetBlockWhenDisconnected"_s, on);
    }
    co_await call(u"Connect"_s, arguments);
}

QCoro::Task<> DbusTunnel::setBlockWhenDisconnected(bool on)
{
    QPointer self(this);
    const QVariantList arguments{on};
    co_await call(u"SetBlockWhenDisconnected"_s, arguments);
    if (self)
        m_blockWhenDisconnected = on;
}

QCoro::Task<> DbusTunnel::stop()
{
    try {
        co_await call(u"Disconnect"_s, {});
    } catch (const TunnelError &) {
        // The caller shows the tunnel as down after a stop, failed or not;
        // the service's state, read again, puts that right.
        readState();
        throw;
    }
}
