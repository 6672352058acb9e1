/*
 * Builds and removes the two-namespace network for the tunnel tests, and holds the entry points of
 * the test program's roles. The supervisor first sweeps leftovers of dead runs. It then has
 * NetnsFixture create the namespaces, a veth pair, a wireguard-go peer and a TCP echo listener by
 * running ip and wg. Next it runs this program again inside the client namespace, passing keys and
 * the peer's pid in the environment, and waits for it within a time limit. The fixture is a local
 * of the supervisor, so its destructor tears everything down whether setup failed, the tests
 * failed or the run timed out.
 */
#include "netns_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// sweepStale's pattern matches this prefix.
const QString kPrefix = u"kve2e-"_s;

// Used only to name the failing command in error messages.
QString command(const QString &program, const QStringList &arguments)
{
    return program + u' ' + arguments.join(u' ');
}

// Runs a setup command; any failure ends the setup with its output.
QString mustRun(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    // Any input is written and the write channel is then closed, so commands that read stdin, such
    // as wg pubkey, see the end of their input.
    QProcess process;
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    // A timeout, a crash or a nonzero exit each kill the process and throw with its stderr and
    // Qt's error string.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        throw std::runtime_error((command(program, arguments) + u" failed: "_s
                                  + QString::fromLocal8Bit(process.readAllStandardError()) + process.errorString())
                                     .toStdString());
    }
    // Trimmed, so wg genkey's trailing newline does not end up inside the key.
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Cleanup goes on past failures: whatever is left is still removed.
void tryRun(const QString &program, const QStringList &arguments)
{
    // The exit status is ignored, so a missing namespace does not stop the rest of the cleanup.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        process.kill();
}

void removeNamespace(const QString &name)
{
    // Does nothing when the namespace was never added or is already gone, so tearDown may run
    // after a partial setUp.
    if (!QFile::exists(u"/run/netns/"_s + name))
        return;
    // Leftover processes (a client wireguard-go of a crashed run) keep the
    // namespace alive; end them first.
    QProcess pids;
    // ip netns pids prints one pid per line, and each one is killed outright before the namespace
    // is deleted.
    pids.start(u"ip"_s, {u"netns"_s, u"pids"_s, name});
    pids.waitForFinished(10000);
    for (const QString &pid : QString::fromLatin1(pids.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        ::kill(pid.toInt(), SIGKILL);
    tryRun(u"ip"_s, {u"netns"_s, u"del"_s, name});
    // This folder holds the resolv.conf that setUp writes.
    QDir(u"/etc/netns/"_s + name).removeRecursively();
}

// Shared by the constructor and sweepStale, so both derive the same interface and socket name from
// a pid.
QString peerInterfaceFor(const QString &pid)
{
    return u"kvw"_s + pid;
}

} // namespace

// Every name comes from this process's pid. Pid 4242 gives kve2e-4242-c, kve2e-4242-p and kvw4242.
NetnsFixture::NetnsFixture(QString selfPath)
    : m_self(std::move(selfPath))
{
    const QString pid = QString::number(::getpid());
    m_clientNs = kPrefix + pid + u"-c"_s;
    m_peerNs = kPrefix + pid + u"-p"_s;
    m_peerInterface = peerInterfaceFor(pid);
}

NetnsFixture::~NetnsFixture()
{
    // Each teardown step tolerates pieces that were never created.
    tearDown();
}

void NetnsFixture::sweepStale()
{
    // The captured group is the run's pid. If /proc still holds that pid, the run is treated as
    // alive and left alone.
    static const QRegularExpression name(u"^kve2e-(\\d+)-[cp]$"_s);
    const QStringList entries = QDir(u"/run/netns"_s).entryList(QDir::Files | QDir::System);
    for (const QString &entry : entries) {
        const auto match = name.match(entry);
        if (!match.hasMatch() || QFile::exists(u"/proc/"_s + match.captured(1)))
            continue;
        removeNamespace(entry);
        QFile::remove(u"/run/wireguard/"_s + peerInterfaceFor(match.captured(1)) + u".sock"_s);
    }
}

void NetnsFixture::setUp()
{
    // The client veth name is kept for testEnvironment; the peer's end is needed only here.
    m_clientVeth = u"kvc"_s + QString::number(::getpid());
    const QString &clientVeth = m_clientVeth;
    const QString peerVeth = u"kvp"_s + QString::number(::getpid());

    mustRun(u"ip"_s, {u"netns"_s, u"add"_s, m_clientNs});
    mustRun(u"ip"_s, {u"netns"_s, u"add"_s, m_peerNs});
    // Seen as /etc/resolv.conf inside the client namespace only, so the
    // tunnel's DNS change stays there.
    QDir().mkpath(u"/etc/netns/"_s + m_clientNs);
    QFile resolv(u"/etc/netns/"_s + m_clientNs + u"/resolv.conf"_s);
    if (!resolv.open(QIODevice::WriteOnly) || resolv.write("nameserver 192.0.2.53\n") < 0)
        throw std::runtime_error("cannot write the namespace's resolv.conf");
    resolv.close();

    // One command creates both ends and moves each into its own namespace.
    mustRun(u"ip"_s,
            {u"link"_s, u"add"_s, clientVeth, u"netns"_s, m_clientNs, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s,
             peerVeth, u"netns"_s, m_peerNs});
    mustRun(u"ip"_s, {u"-n"_s, m_clientNs, u"addr"_s, u"add"_s, u"192.0.2.1/24"_s, u"dev"_s, clientVeth});
    mustRun(u"ip"_s, {u"-n"_s, m_peerNs, u"addr"_s, u"add"_s, u"192.0.2.2/24"_s, u"dev"_s, peerVeth});
    // Loopback is brought up too, since a namespace starts with every link down.
    for (const auto &[ns, dev] : {std::pair{m_clientNs, clientVeth}, std::pair{m_peerNs, peerVeth}}) {
        mustRun(u"ip"_s, {u"-n"_s, ns, u"link"_s, u"set"_s, u"lo"_s, u"up"_s});
        mustRun(u"ip"_s, {u"-n"_s, ns, u"link"_s, u"set"_s, dev, u"up"_s});
    }

    // Must come before startPeer, which derives the client's public key from this private key.
    m_clientPrivate = mustRun(u"wg"_s, {u"genkey"_s});
    startPeer();
    startEcho();
}

void NetnsFixture::startPeer()
{
    // Keys go to wg on stdin with the trailing newline it expects.
    const QString peerPrivate = mustRun(u"wg"_s, {u"genkey"_s});
    m_peerPublic = mustRun(u"wg"_s, {u"pubkey"_s}, peerPrivate.toLatin1() + '\n');
    const QString clientPublic = mustRun(u"wg"_s, {u"pubkey"_s}, m_clientPrivate.toLatin1() + '\n');
    const QString keyFile = m_keys.filePath(u"peer.key"_s);
    QFile key(keyFile);
    // NewOnly fails if the file already exists, and the key is readable by the owner only.
    if (!key.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || key.write(peerPrivate.toLatin1() + '\n') < 0)
        throw std::runtime_error("cannot write the peer key");
    key.close();

    // In the foreground, so the peer is our child and ends with us.
    m_peer = std::make_unique<QProcess>();
    m_peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -f keeps wireguard-go in the foreground. The loop waits up to 10 s for its control socket,
    // because wg set below needs it. It fails early if the process exits.
    m_peer->start(u"ip"_s, {u"netns"_s, u"exec"_s, m_peerNs, u"wireguard-go"_s, u"-f"_s, m_peerInterface});
    const QString socket = u"/run/wireguard/"_s + m_peerInterface + u".sock"_s;
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(socket)) {
        if (waited.elapsed() > 10000 || m_peer->state() == QProcess::NotRunning)
            throw std::runtime_error("the wireguard-go peer did not start");
        QThread::msleep(50);
    }
    mustRun(u"ip"_s,
            {u"netns"_s, u"exec"_s, m_peerNs, u"wg"_s, u"set"_s, m_peerInterface, u"listen-port"_s, u"51820"_s,
             u"private-key"_s, keyFile, u"peer"_s, clientPublic, u"allowed-ips"_s, u"10.123.0.2/32"_s});
    mustRun(u"ip"_s, {u"-n"_s, m_peerNs, u"addr"_s, u"add"_s, u"10.123.0.1/24"_s, u"dev"_s, m_peerInterface});
    mustRun(u"ip"_s, {u"-n"_s, m_peerNs, u"link"_s, u"set"_s, m_peerInterface, u"up"_s});
}

void NetnsFixture::startEcho()
{
    m_echo = std::make_unique<QProcess>();
    m_echo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_echo->start(u"ip"_s, {u"netns"_s, u"exec"_s, m_peerNs, m_self, u"--echo-server"_s, u"10.123.0.1"_s, u"7777"_s});
    // The listener prints ready only after listen succeeds, so this line shows the port is open.
    if (!m_echo->waitForReadyRead(10000) || !m_echo->readLine().startsWith("ready"))
        throw std::runtime_error("the echo listener did not start");
}

// Needs setUp to have finished, since it dereferences m_peer.
QProcessEnvironment NetnsFixture::testEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KORVI_E2E_CLIENT_KEY"_s, m_clientPrivate);
    env.insert(u"KORVI_E2E_PEER_PUBLIC_KEY"_s, m_peerPublic);
    // `ip netns exec` runs the peer in its own process: stopping it silences
    // the peer.
    env.insert(u"KORVI_E2E_PEER_PID"_s, QString::number(m_peer->processId()));
    env.insert(u"KORVI_E2E_CLIENT_VETH"_s, m_clientVeth);
    return env;
}

void NetnsFixture::tearDown()
{
    // The helpers end first, because their processes would otherwise keep the peer namespace
    // alive.
    stopProcess(m_echo);
    stopProcess(m_peer);
    removeNamespace(m_clientNs);
    removeNamespace(m_peerNs);
    // /run/wireguard is shared with the machine, so the peer's socket would outlive the namespace.
    QFile::remove(u"/run/wireguard/"_s + m_peerInterface + u".sock"_s);
}

namespace {

// readlink does not NUL-terminate, so the stored size bounds the text. Two processes with the same
// text share a mount namespace. A failed read gives an empty array.
QByteArray mountNamespace()
{
    char link[64] = {};
    const ssize_t size = ::readlink("/proc/self/ns/mnt", link, sizeof link - 1);
    return size > 0 ? QByteArray(link, size) : QByteArray();
}

} // namespace

int runInClientNamespace(int argc, char **argv, std::chrono::milliseconds limit)
{
    // Each tool is checked before anything is created, so a missing one fails without leftovers.
    for (const char *tool : {"ip", "wg", "wg-quick", "wireguard-go", "resolvconf", "nft"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("FAIL: %s is missing (scripts/setup installs it)\n", tool);
            return 1;
        }
    }

    // Clears what dead runs left before this run adds its own namespaces.
    NetnsFixture::sweepStale();
    NetnsFixture fixture(QCoreApplication::applicationFilePath());
    try {
        fixture.setUp();
    } catch (const std::exception &e) {
        std::printf("FAIL: setting up the network namespaces: %s\n", e.what());
        return 1;
    }

    QProcessEnvironment env = fixture.testEnvironment();
    env.insert(u"KORVI_E2E_INNER"_s, u"1"_s);
    // The inner run compares its own mount namespace against this one.
    env.insert(u"KORVI_E2E_SUPERVISOR_MNT"_s, QString::fromLatin1(mountNamespace()));
    // The arguments after the program name are passed on to the inner run.
    QStringList arguments{u"netns"_s, u"exec"_s, fixture.clientNamespace(), QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Flushing first keeps the supervisor's buffered output ahead of the inner run's forwarded
    // output.
    std::fflush(stdout);
    QProcess inner;
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::ForwardedChannels);
    inner.start(u"ip"_s, arguments);
    // With the 270 s limit of namespaceTestMain, ip is killed after 270000 ms and the run fails.
    if (!inner.waitForFinished(int(limit.count()))) {
        inner.kill();
        inner.waitForFinished(5000);
        std::printf("FAIL: the run did not finish within %lld s\n", static_cast<long long>(limit.count() / 1000));
        return 1;
    }
    // A crash maps to 1.
    return inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : 1;
}

int superviseOrSkip(int argc, char **argv, std::chrono::milliseconds limit)
{
    QCoreApplication app(argc, argv);
    if (::geteuid() != 0) {
        std::printf("SKIP: the end-to-end tunnel tests need root: they create network namespaces and "
                    "WireGuard interfaces. Run them as root (CI does).\n");
        return 77;
    }
    return runInClientNamespace(argc, argv, limit);
}

int runEchoServer(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTcpServer server;
    // namespaceTestMain only gets here with argc 4, so argv[2] is the address and argv[3] the
    // port.
    if (!server.listen(QHostAddress(QString::fromLatin1(argv[2])), QString::fromLatin1(argv[3]).toUShort())) {
        std::fprintf(stderr, "echo listener: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // Each accepted socket writes back whatever it reads and is deleted once it disconnects.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

bool usePrivateRunFolders()
{
    const QByteArray own = mountNamespace();
    // An equal value means ip netns exec gave no new mount namespace, so the tmpfs mounts below
    // would cover the supervisor's own folders.
    if (own.isEmpty() || own == qgetenv("KORVI_E2E_SUPERVISOR_MNT")) {
        std::fprintf(stderr, "FAIL: not in a private mount namespace\n");
        return false;
    }
    for (const char *folder : {"/run/wireguard", "/run/resolvconf"}) {
        QDir().mkpath(QString::fromLatin1(folder));
        if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
            std::perror(folder);
            return false;
        }
    }
    return true;
}

// Sends SIGTERM and waits up to 5 s, then kills and waits 5 s more. The reset leaves a null
// pointer, so repeated calls return at once.
void stopProcess(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}
