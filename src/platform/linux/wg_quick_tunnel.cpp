#include "wg_quick_tunnel.h"

#include "command.h"
#include "console.h"
#include "tunnel_config.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool interfaceExists(const QString &name)
{
    return QNetworkInterface::interfaceFromName(name).isValid();
}

// Creates the folder for configuration files, or checks an existing one: a
// real directory of ours that nobody else can enter.
void ensurePrivateDir(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw TunnelError(u"Cannot create the folder "_s + path + u": "_s
                          + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw TunnelError(u"The folder "_s + path + u" is not a private folder of this user."_s);
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw TunnelError(u"Cannot make the folder "_s + path + u" private."_s);
}

QString defaultRuntimeDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u"/korvi-vpn"_s;
}

// Latest handshake of any peer in `wg show <interface> latest-handshakes`
// output (public key, tab, seconds since the epoch; 0 for none yet).
qint64 latestHandshake(const QString &output)
{
    qint64 latest = 0;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 2)
            latest = std::max(latest, fields[1].trimmed().toLongLong());
    }
    return latest;
}

// Bytes received and sent by all peers, from `wg show <interface> transfer`
// output (public key, tab, received, tab, sent).
std::optional<WgQuickTunnel::Transfer> transferTotals(const QString &output)
{
    WgQuickTunnel::Transfer totals;
    bool any = false;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 3)
            continue;
        totals.received += fields[1].trimmed().toULongLong();
        totals.sent += fields[2].trimmed().toULongLong();
        any = true;
    }
    if (!any)
        return std::nullopt;
    return totals;
}

// `wg show` writes "(none)" for an unset value.
QString dumpValue(const QString &field)
{
    return field == u"(none)"_s ? QString() : field;
}

} // namespace

WgRenewal wgRenewal(const QString &interfaceName, const QString &dump)
{
    WgRenewal renewal;
    QStringList restore{u"set"_s, interfaceName};
    // The interface's line has four fields, each peer's eight: public key,
    // preshared key, endpoint, allowed IPs, latest handshake, bytes received,
    // bytes sent, keepalive.
    for (const QString &line : dump.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 8)
            continue;
        const QString &publicKey = fields[0];
        WgCommand readd{{u"set"_s, interfaceName, u"peer"_s, publicKey, u"remove"_s, u"peer"_s, publicKey}, {}};
        if (const QString presharedKey = dumpValue(fields[1]); !presharedKey.isEmpty()) {
            readd.arguments << u"preshared-key"_s << u"/dev/stdin"_s;
            readd.input = presharedKey.toLatin1() + '\n';
        }
        if (const QString endpoint = dumpValue(fields[2]); !endpoint.isEmpty())
            readd.arguments << u"endpoint"_s << endpoint;
        if (const QString allowedIps = dumpValue(fields[3]); !allowedIps.isEmpty())
            readd.arguments << u"allowed-ips"_s << allowedIps;
        readd.arguments << u"persistent-keepalive"_s << u"1"_s;
        renewal.commands.append(readd);
        restore << u"peer"_s << publicKey << u"persistent-keepalive"_s << fields[7];
        renewal.carriedReceived += fields[5].toULongLong();
        renewal.carriedSent += fields[6].toULongLong();
    }
    if (!renewal.commands.isEmpty())
        renewal.commands.append({restore, {}});
    return renewal;
}

QString wgQuickFailureCause(const QString &output)
{
    // wg-quick echoes each command it runs with "[#]" and its notes with
    // "[!]"; wireguard-go frames its warnings in a box. The cause is the first
    // line said by the last command that said anything: commands that failed
    // earlier were recovered from (no kernel module, say), and the clean-up
    // after the failure says nothing.
    QString cause;
    bool commandSaidSomething = false;
    for (const QString &raw : output.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u"[#]")) {
            commandSaidSomething = false;
            continue;
        }
        if (line.isEmpty() || line.startsWith(u"[!]") || QStringView(u"┌│└├─+|").contains(line.front()))
            continue;
        if (!commandSaidSomething)
            cause = line;
        commandSaidSomething = true;
    }
    if (cause.isEmpty())
        return u"it gave no reason."_s;
    // wg quotes a refused value in backquotes: a key stays out.
    cause = cause.section(u": `"_s, 0, 0).trimmed();
    if (cause.size() > 160)
        cause = cause.left(157) + u"..."_s;
    if (!cause.endsWith(u'.'))
        cause += u'.';
    return cause;
}

bool canManageInterfaces()
{
    return ::geteuid() == 0;
}

WgQuickTunnel::WgQuickTunnel(QObject *parent)
    : WgQuickTunnel(Options{}, parent)
{ }

WgQuickTunnel::WgQuickTunnel(Options options, QObject *parent)
    : TunnelComponent(parent)
    , m_options(std::move(options))
{
    if (m_options.runtimeDir.isEmpty())
        m_options.runtimeDir = defaultRuntimeDir();
    m_pollTimer.setInterval(m_options.pollInterval);
    QObject::connect(&m_pollTimer, &QTimer::timeout, this, [this] { poll(); });
}

// The tunnel itself is left as it is: it belongs to the system, not to this
// object, and the program ends right after.
WgQuickTunnel::~WgQuickTunnel() = default;

QString WgQuickTunnel::configPath() const
{
    return m_options.runtimeDir + u'/' + m_interface + u".conf"_s;
}

QCoro::Task<> WgQuickTunnel::initialize(QString interfaceName)
{
    static const QRegularExpression namePattern(u"^[a-zA-Z0-9_=+.-]{1,15}$"_s);
    if (!namePattern.match(interfaceName).hasMatch())
        throw TunnelError(u"Invalid interface name: "_s + interfaceName);
    ensurePrivateDir(m_options.runtimeDir);
    m_interface = interfaceName;

    // A tunnel left up by an earlier run of this program is taken over, so its
    // state shows and it can be stopped. It came up when its configuration
    // was written. The reports are queued: whoever initialises subscribes
    // right after this returns.
    if (QFile::exists(configPath()) && interfaceExists(m_interface)) {
        m_up = true;
        const QDateTime since = QFileInfo(configPath()).lastModified().toUTC();
        QMetaObject::invokeMethod(
            this,
            [this, since] {
                Q_EMIT liveTunnelFound(since);
                report(Stage::connecting);
                startPolling();
            },
            Qt::QueuedConnection);
    }
    co_return;
}

QCoro::Task<> WgQuickTunnel::start(QString serverAddress, QString config, QString bundleId)
{
    Q_UNUSED(serverAddress)
    Q_UNUSED(bundleId)
    if (m_interface.isEmpty())
        throw TunnelError(u"The tunnel was not initialised."_s);
    QPointer self(this);
    co_await waitForOtherOperation();
    if (!self)
        co_return;
    const auto finished = qScopeGuard([self] {
        if (self)
            self->finishOperation();
    });

    if (!canManageInterfaces()) {
        report(Stage::denied);
        throw TunnelError(u"Access is denied: creating the tunnel interface needs root."_s);
    }
    report(Stage::preparing);
    if (m_up) {
        co_await bringDown();
        if (!self)
            co_return;
        report(Stage::preparing);
    }
    const QString problem = TunnelConfig::wgQuickConfigProblem(config);
    if (!problem.isEmpty()) {
        report(Stage::disconnected);
        throw TunnelError(problem);
    }
    try {
        writeConfig(config);
    } catch (...) {
        report(Stage::disconnected);
        throw;
    }

    report(Stage::connecting);
    // Arguments are built outside the co_await: g++ 12 miscompiles braced
    // lists inside coroutine await expressions.
    const QStringList up{u"up"_s, configPath()};
    const CommandResult result = co_await runCommand(u"wg-quick"_s, up, m_options.commandTimeout);
    if (!self)
        co_return;
    if (!result.ok) {
        removeConfig();
        report(Stage::disconnected);
        qCWarning(lcTunnel).noquote() << (u"--- wg-quick up failed:\n"_s + result.output + u"\n---"_s);
        throw TunnelError(u"wg-quick could not bring the tunnel up: "_s + wgQuickFailureCause(result.output));
    }
    m_up = true;
    m_lastAnswered.reset();
    m_traffic = {};
    m_carried = {};
    startPolling();
}

void WgQuickTunnel::startPolling()
{
    m_fastPollUntil.setRemainingTime(m_options.firstHandshakeFastPollFor);
    m_pollTimer.start(m_options.firstHandshakePollInterval);
    QTimer::singleShot(0, this, [this] { poll(); });
}

QCoro::Task<> WgQuickTunnel::stop()
{
    QPointer self(this);
    co_await waitForOtherOperation();
    if (!self)
        co_return;
    const auto finished = qScopeGuard([self] {
        if (self)
            self->finishOperation();
    });
    if (m_up)
        co_await bringDown();
}

QCoro::Task<> WgQuickTunnel::renewSession()
{
    // A resume brings route changes with it: requests while one waits or
    // runs add nothing.
    if (m_renewing || !m_up)
        co_return;
    QPointer self(this);
    m_renewing = true;
    const auto renewing = qScopeGuard([self] {
        if (self)
            self->m_renewing = false;
    });
    co_await waitForOtherOperation();
    if (!self)
        co_return;
    const auto finished = qScopeGuard([self] {
        if (self)
            self->finishOperation();
    });
    // A tunnel still waiting for its first handshake is making one anyway.
    if (!m_up || (m_reported != Stage::connected && m_reported != Stage::reconnecting))
        co_return;

    report(Stage::reconnecting);
    ++m_renewals;
    // A new endpoint or a keepalive alone goes out over the session there is;
    // only a peer without one starts a handshake at once.
    const QStringList dumpQuery{u"show"_s, m_interface, u"dump"_s};
    const CommandResult dump = co_await runCommand(u"wg"_s, dumpQuery, m_options.commandTimeout);
    if (!self)
        co_return;
    if (!dump.ok)
        throw TunnelError(u"wg could not read the tunnel: "_s + wgQuickFailureCause(dump.output));
    const WgRenewal renewal = wgRenewal(m_interface, dump.output);
    for (const WgCommand &command : renewal.commands) {
        const CommandResult result =
            co_await runCommand(u"wg"_s, command.arguments, m_options.commandTimeout, command.input);
        if (!self)
            co_return;
        if (!result.ok)
            throw TunnelError(u"wg could not renew the session: "_s + wgQuickFailureCause(result.output));
    }
    m_carried.received += renewal.carriedReceived;
    m_carried.sent += renewal.carriedSent;
    m_lastAnswered.reset();
    // The new peer shows no handshake until the new one is done; until then
    // the poll reports nothing and the stage stays reconnecting.
    startPolling();
}

void WgQuickTunnel::finishOperation()
{
    m_operationRunning = false;
    // Queued: the waiting operation resumes after this one has returned. The
    // call is dropped if the tunnel object is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT operationFinished(); }, Qt::QueuedConnection);
}

QCoro::Task<> WgQuickTunnel::waitForOtherOperation()
{
    while (m_operationRunning)
        co_await qCoro(this, &WgQuickTunnel::operationFinished);
    m_operationRunning = true;
}

QCoro::Task<> WgQuickTunnel::bringDown()
{
    QPointer self(this);
    m_pollTimer.stop();
    report(Stage::disconnecting);
    const QStringList down{u"down"_s, configPath()};
    const CommandResult result = co_await runCommand(u"wg-quick"_s, down, m_options.commandTimeout);
    if (!self)
        co_return;
    // Removed by someone else in the meantime: down all the same.
    if (!result.ok && interfaceExists(m_interface)) {
        m_pollTimer.start();
        qCWarning(lcTunnel).noquote() << (u"--- wg-quick down failed:\n"_s + result.output + u"\n---"_s);
        throw TunnelError(u"wg-quick could not bring the tunnel down: "_s + wgQuickFailureCause(result.output));
    }
    m_up = false;
    removeConfig();
    report(Stage::disconnected);
}

QCoro::Task<> WgQuickTunnel::poll()
{
    if (m_polling || !m_up || m_operationRunning)
        co_return;
    if (!interfaceExists(m_interface)) {
        m_pollTimer.stop();
        m_up = false;
        removeConfig();
        report(Stage::disconnected);
        co_return;
    }
    QPointer self(this);
    m_polling = true;
    const quint64 renewals = m_renewals;
    const QStringList handshakesQuery{u"show"_s, m_interface, u"latest-handshakes"_s};
    const CommandResult handshakes = co_await runCommand(u"wg"_s, handshakesQuery, m_options.commandTimeout);
    if (!self)
        co_return;
    const QStringList transferQuery{u"show"_s, m_interface, u"transfer"_s};
    const CommandResult transfer = co_await runCommand(u"wg"_s, transferQuery, m_options.commandTimeout);
    if (!self)
        co_return;
    m_polling = false;
    // A failed query, a start or stop that took over, or no handshake yet:
    // nothing new to report.
    const qint64 latest = handshakes.ok ? latestHandshake(handshakes.output) : 0;
    if (m_pollTimer.interval() != m_options.pollInterval.count() && (latest != 0 || m_fastPollUntil.hasExpired()))
        m_pollTimer.setInterval(m_options.pollInterval);
    if (!m_up || m_operationRunning || renewals != m_renewals || latest == 0)
        co_return;
    std::optional<Transfer> totals = transfer.ok ? transferTotals(transfer.output) : std::nullopt;
    if (totals) {
        totals->received += m_carried.received;
        totals->sent += m_carried.sent;
    }
    if (totals) {
        const TunnelTraffic traffic{QDateTime::fromSecsSinceEpoch(latest, Qt::UTC), totals->received,
                                    totals->sent};
        if (traffic != m_traffic) {
            m_traffic = traffic;
            Q_EMIT trafficReported(traffic);
        }
    }
    const Stage stage = stageFor(QDateTime::currentSecsSinceEpoch() - latest, totals);
    if (stage != m_reported)
        report(stage);
}

// A tunnel without keepalives makes no handshake while idle, so an old
// handshake alone says nothing. The peer has stopped answering when the
// handshake is stale and data has gone out since it last answered, with
// nothing coming back.
TunnelComponent::Stage WgQuickTunnel::stageFor(qint64 handshakeAge, std::optional<Transfer> transfer)
{
    if (handshakeAge <= m_options.staleHandshake.count() || !transfer) {
        m_lastAnswered = transfer;
        return Stage::connected;
    }
    if (!m_lastAnswered || transfer->received > m_lastAnswered->received) {
        m_lastAnswered = transfer;
        return Stage::connected;
    }
    return transfer->sent > m_lastAnswered->sent ? Stage::reconnecting : Stage::connected;
}

void WgQuickTunnel::writeConfig(const QString &config)
{
    ensurePrivateDir(m_options.runtimeDir);
    const QString path = configPath();
    const QString temporary = path + u".new"_s;
    QFile::remove(temporary);
    QFile file(temporary);
    // Created 0600 from the first moment: the text holds the private key.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw TunnelError(u"Cannot write the tunnel configuration: "_s + file.errorString());
    QByteArray data = config.toUtf8();
    if (!data.endsWith('\n'))
        data += '\n';
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw TunnelError(u"Cannot write the tunnel configuration to "_s + path);
    }
}

void WgQuickTunnel::removeConfig()
{
    QFile::remove(configPath());
}

void WgQuickTunnel::report(Stage stage)
{
    m_reported = stage;
    Q_EMIT stageReported(stage);
}
