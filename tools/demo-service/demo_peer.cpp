/*
 * Builds a WireGuard peer inside its own network namespace by running ip, wg and wireguard-go as
 * child processes. start clears earlier leftovers, creates the namespace and a veth pair with /30
 * addresses, and launches wireguard-go in the foreground inside the namespace. It then polls until
 * the interface appears and sets the key, port, peer and address. The destructor stops
 * wireguard-go and removes the same names. canRun lets callers check for root and the tools
 * beforehand.
 */
#include "demo_peer.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNamespace = u"korvi-demo"_s;
const QString kHostLink = u"kdemo-host"_s;
const QString kPeerLink = u"kdemo-peer"_s;
// Differs from the client's interface: wireguard-go's control sockets share
// one folder across namespaces.
const QString kInterface = u"kdemo-wg"_s;
// A /30 holds two usable addresses, .1 for the host end and .2 for the namespace end; .2 matches
// DemoNetwork's default endpoint 172.31.201.2.
const QString kHostVethAddress = u"172.31.201.1/30"_s;
const QString kPeerVethAddress = u"172.31.201.2/30"_s;

struct Result {
    int exitCode;
    QString output;
};

// Merges stdout and stderr and waits up to 15 s. The exit code becomes -1 on a timeout or crash,
// and on a timeout the output is replaced by the error string.
Result run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(15000))
        return {-1, process.errorString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll()).trimmed()};
}

void require(const QString &program, const QStringList &arguments)
{
    const Result result = run(program, arguments);
    // The message holds the whole command line and its trimmed output, so the failing step can be
    // seen from the exception alone.
    if (result.exitCode != 0)
        throw std::runtime_error((program + u' ' + arguments.join(u' ') + u": "_s + result.output).toStdString());
}

// ip netns exec runs the given command inside the demo namespace.
void inNamespace(const QStringList &arguments)
{
    require(u"ip"_s, QStringList{u"netns"_s, u"exec"_s, kNamespace} + arguments);
}

} // namespace

DemoPeer::DemoPeer(const DemoNetwork &network, QString runtimeFolder)
    : m_network(network)
    , m_runtimeFolder(std::move(runtimeFolder))
{ }

DemoPeer::~DemoPeer()
{
    // Asks wireguard-go to stop first and kills it only if it has not exited after 5 s.
    if (m_wireguard) {
        m_wireguard->terminate();
        if (!m_wireguard->waitForFinished(5000)) {
            m_wireguard->kill();
            m_wireguard->waitForFinished(5000);
        }
    }
    // Also runs after a start() that threw partway, or when start() was never called.
    removeLeftovers();
}

bool DemoPeer::canRun(QString *reason)
{
    if (::geteuid() != 0) {
        *reason = u"not running as root"_s;
        return false;
    }
    for (const QString &tool : {u"ip"_s, u"wg"_s, u"wireguard-go"_s}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *reason = tool + u" is not installed"_s;
            return false;
        }
    }
    return true;
}

// Only names of our own are removed: the namespace (which takes the veth pair
// with it) and the peer's control socket.
void DemoPeer::removeLeftovers()
{
    // Results are ignored because any of these may already be absent.
    run(u"ip"_s, {u"netns"_s, u"delete"_s, kNamespace});
    run(u"ip"_s, {u"link"_s, u"delete"_s, kHostLink});
    QFile::remove(u"/var/run/wireguard/"_s + kInterface + u".sock"_s);
}

void DemoPeer::start()
{
    removeLeftovers();
    require(u"ip"_s, {u"netns"_s, u"add"_s, kNamespace});
    // Both ends are created on the host; the next step moves the peer end into the namespace.
    require(u"ip"_s, {u"link"_s, u"add"_s, kHostLink, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, kPeerLink});
    require(u"ip"_s, {u"link"_s, u"set"_s, kPeerLink, u"netns"_s, kNamespace});
    require(u"ip"_s, {u"addr"_s, u"add"_s, kHostVethAddress, u"dev"_s, kHostLink});
    require(u"ip"_s, {u"link"_s, u"set"_s, kHostLink, u"up"_s});
    inNamespace({u"ip"_s, u"addr"_s, u"add"_s, kPeerVethAddress, u"dev"_s, kPeerLink});
    inNamespace({u"ip"_s, u"link"_s, u"set"_s, kPeerLink, u"up"_s});
    // Loopback inside a fresh namespace starts down.
    inNamespace({u"ip"_s, u"link"_s, u"set"_s, u"lo"_s, u"up"_s});

    m_wireguard = std::make_unique<QProcess>();
    // Only stderr is forwarded; -f keeps wireguard-go in the foreground as this child, so
    // terminate() reaches it.
    m_wireguard->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_wireguard->start(u"ip"_s, {u"netns"_s, u"exec"_s, kNamespace, u"wireguard-go"_s, u"-f"_s, kInterface});
    if (!m_wireguard->waitForStarted(5000))
        throw std::runtime_error("wireguard-go cannot be started");
    bool ready = false;
    // Up to 50 attempts 100 ms apart give wireguard-go about 5 s to create its interface.
    for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
        ready = run(u"ip"_s, {u"-n"_s, kNamespace, u"link"_s, u"show"_s, kInterface}).exitCode == 0;
        if (!ready)
            QThread::msleep(100);
    }
    if (!ready)
        throw std::runtime_error("wireguard-go did not create its interface");

    // wg reads the private key from a file; it lives only as long as this call.
    const QString keyFile = m_runtimeFolder + u"/peer.key"_s;
    {
        QFile file(keyFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("Cannot write the peer key");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(m_network.peer.privateKey.toLatin1());
    }
    const QString listenPort = m_network.endpoint.section(u':', -1);
    const QString clientAddress = m_network.clientAddress;
    try {
        // The client's address is the only allowed source and destination for the peer.
        inNamespace({u"wg"_s, u"set"_s, kInterface, u"listen-port"_s, listenPort, u"private-key"_s, keyFile, u"peer"_s,
                     m_network.client.publicKey, u"allowed-ips"_s, clientAddress});
    } catch (...) {
        // Removes the key file before rethrowing, so the private key is not left on disk when wg
        // fails.
        QFile::remove(keyFile);
        throw;
    }
    QFile::remove(keyFile);
    // The /24 peer address gives the namespace a route for the whole tunnel subnet through the
    // WireGuard interface.
    inNamespace({u"ip"_s, u"addr"_s, u"add"_s, m_network.peerAddress, u"dev"_s, kInterface});
    inNamespace({u"ip"_s, u"link"_s, u"set"_s, kInterface, u"up"_s});
}
