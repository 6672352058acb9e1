/*
 * Builds a private system bus for end-to-end tests and tears it down again. setUp writes a bus
 * configuration into the temporary folder and starts dbus-daemon on a socket there. It then covers
 * polkit's action and rule folders with tmpfs mounts, fills them with the project's action and a
 * rule for one user, and starts polkitd and then the service as clients of that bus. polkitd and
 * the service each count as started only once their well-known name shows on the bus. The three
 * processes live in unique pointers, and the destructor stops them in the reverse order of their
 * starts.
 */
#include "bus_world.h"

#include "netns_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The machine's default system bus policy, as Debian ships it, plus the
// policies of polkit and of the tunnel service, and root's right to the name
// of logind, which the tests stand in for.
QString busConfig(const QString &socket)
{
    // %1 becomes the socket path and %2 the service's policy file from the source tree. The
    // default policy denies owning names and sending method calls, so only root's login1 right and
    // the included policies open anything.
    return uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <policy user="root">
    <allow own="org.freedesktop.login1"/>
  </policy>
  <include>/usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf</include>
  <include>%2</include>
</busconfig>
)"_s.arg(socket, QStringLiteral(KORVI_SOURCE_DIR "/data/dbus/com.pelm.vpn.Tunnel1.conf"));
}

// A short write counts as a failure just like a failed open, and Truncate replaces whatever an
// earlier run left there.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// A tmpfs over a folder of the machine, seen only in this mount namespace.
void cover(const QString &folder)
{
    // mkpath comes first because mount needs an existing mount point.
    QDir().mkpath(folder);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
        throw std::runtime_error(("cannot cover " + folder).toStdString());
}

// Each call opens a fresh named connection and closes it before returning. The inner scope drops
// the QDBusConnection object before disconnectFromBus runs. A connection that fails, for instance
// before the daemon listens, reports the name as absent instead of throwing, so the caller simply
// polls again.
bool nameOnBus(const QString &address, const QString &name)
{
    const QString connectionName = u"korvi-e2e-probe"_s;
    bool present = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        present = bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return present;
}

// Polls every 50 ms. If the owner has already exited, it can never register the name, so the wait
// ends on the next poll instead of running the full 15 s.
void waitForName(const QString &address, const QString &name, const QProcess &owner)
{
    QElapsedTimer waited;
    waited.start();
    while (!nameOnBus(address, name)) {
        if (owner.state() == QProcess::NotRunning || waited.elapsed() > 15000)
            throw std::runtime_error(("no " + name + " on the private bus").toStdString());
        QThread::msleep(50);
    }
}

} // namespace

// Only stores the arguments and starts nothing. A world destroyed before setUp therefore holds
// null pointers, which stopProcess skips.
BusWorld::BusWorld(QString serviceProgram, QString grantedUser)
    : m_serviceProgram(std::move(serviceProgram))
    , m_grantedUser(std::move(grantedUser))
{
}

// The clients go first, then the bus they are connected to.
BusWorld::~BusWorld()
{
    stopProcess(m_service);
    stopProcess(m_polkit);
    stopProcess(m_bus);
}

// Derived from the temporary folder, so it matches the socket written into the configuration. A
// folder /tmp/x gives unix:path=/tmp/x/system_bus_socket.
QString BusWorld::busAddress() const
{
    return u"unix:path="_s + m_folder.filePath(u"system_bus_socket"_s);
}

QProcessEnvironment BusWorld::clientEnvironment() const
{
    // Starts from the current environment and overrides only the system bus address, so system-bus
    // clients started with it reach the private bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, busAddress());
    return env;
}

void BusWorld::setUp()
{
    // Fails before any process is started or any folder is covered.
    if (!m_folder.isValid())
        throw std::runtime_error("no temporary folder");
    // Unprivileged clients must reach the bus's socket.
    ::chmod(QFile::encodeName(m_folder.path()).constData(), 0755);

    const QString config = m_folder.filePath(u"bus.conf"_s);
    // The configuration must exist before dbus-daemon starts, since the daemon reads it at launch.
    writeFile(config, busConfig(m_folder.filePath(u"system_bus_socket"_s)).toUtf8());
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --print-address makes the daemon write its address once it listens, and that output is what
    // waitForReadyRead waits on. --nofork keeps the daemon a direct child, so stopProcess's
    // terminate reaches it.
    m_bus->start(u"dbus-daemon"_s, {u"--config-file="_s + config, u"--nofork"_s, u"--print-address"_s});
    if (!m_bus->waitForReadyRead(10000))
        throw std::runtime_error("dbus-daemon did not start");

    // polkit reads its actions and rules from fixed folders: covered here,
    // they hold only the project's action and the test's rule.
    cover(u"/usr/share/polkit-1/actions"_s);
    cover(u"/etc/polkit-1/rules.d"_s);
    // The copy lands on the fresh tmpfs, so the project's action is the only one polkit finds.
    QFile::copy(QStringLiteral(KORVI_SOURCE_DIR "/data/polkit/com.pelm.vpn.policy"),
                u"/usr/share/polkit-1/actions/com.pelm.vpn.policy"_s);
    // The rule answers YES only for the tunnel action and only for the granted user. Every other
    // request falls through to the action's own defaults.
    writeFile(u"/etc/polkit-1/rules.d/49-korvi-e2e.rules"_s,
              uR"(polkit.addRule(function(action, subject) {
    if (action.id == "com.pelm.vpn.manage-tunnel" && subject.user == "%1")
        return polkit.Result.YES;
});
)"_s.arg(m_grantedUser)
                  .toUtf8());
    m_polkit = std::make_unique<QProcess>();
    // With the client environment, polkitd registers on the private bus; its stdout is discarded
    // and only stderr reaches the log.
    m_polkit->setProcessEnvironment(clientEnvironment());
    m_polkit->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_polkit->setStandardOutputFile(QProcess::nullDevice());
    m_polkit->start(u"/usr/lib/polkit-1/polkitd"_s, {u"--no-debug"_s});
    // The service starts only after polkit owns its name, so its first authorization checks find
    // polkit.
    waitForName(busAddress(), u"org.freedesktop.PolicyKit1"_s, *m_polkit);

    startService();
}

void BusWorld::startService()
{
    m_service = std::make_unique<QProcess>();
    m_service->setProcessEnvironment(clientEnvironment());
    m_service->setProcessChannelMode(QProcess::ForwardedChannels);
    // Its runtime state goes under the temporary folder, so it disappears with the world.
    m_service->start(m_serviceProgram, {u"--runtime-dir"_s, m_folder.filePath(u"service-run"_s)});
    waitForName(busAddress(), u"com.pelm.vpn.Tunnel1"_s, *m_service);
}

void BusWorld::stopService()
{
    // The pointer is reset, so a later startService starts a fresh process.
    stopProcess(m_service);
}
