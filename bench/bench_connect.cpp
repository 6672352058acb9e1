// Connect time: from VpnProvider::connect to the connected stage, against the
// floor of the same work done by hand: `wg-quick up` on the same configuration
// text plus the wait for the first handshake, polled with `wg show` every
// 10 ms (a hundred times as often as the tunnel component polls).
//
// Both run against the wireguard-go peer of the end-to-end tests' namespace
// fixture, alternating, in the same process. As root the executable builds the
// namespaces and runs itself inside the client namespace; without root it says
// so and exits 0. The last line is machine-readable:
//   connect_ratio=<x> app_median_ms=<a> raw_median_ms=<b> runs=<n>

#include "console.h"
#include "netns_fixture.h"
#include "tunnel_config.h"
#include "vpn_provider.h"
#include "vpn_service.h"
#include "wg_quick_tunnel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDefaultRuns = 21;
constexpr int kRawPollMs = 10;
constexpr int kTimeoutMs = 30000;
const QString kInterface = u"rozizar"_s;

// Phases of one connect, in milliseconds from its start.
struct Sample {
    double launch = 0; // wg-quick up is about to be started
    double up = 0;     // wg-quick up has returned
    double done = 0;   // the handshake is seen
};

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

bool runTool(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool finished = process.waitForFinished(kTimeoutMs);
    if (!finished)
        process.kill();
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool interfaceUp()
{
    return QNetworkInterface::interfaceFromName(kInterface).isValid();
}

// A run that failed half-way must not leave its interface to the next one.
void removeInterface()
{
    if (interfaceUp())
        runTool(u"ip"_s, {u"link"_s, u"del"_s, kInterface});
}

// The configuration as the servers deliver it: a full tunnel with DNS.
QString serverConfig()
{
    return u"[Interface]\nPrivateKey = "_s + qEnvironmentVariable("KORVI_E2E_CLIENT_KEY")
        + u"\nAddress = 10.123.0.2/32\nDNS = 10.123.0.1\n\n[Peer]\nPublicKey = "_s
        + qEnvironmentVariable("KORVI_E2E_PEER_PUBLIC_KEY")
        + u"\nEndpoint = 192.0.2.2:51820\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25"_s;
}

// The floor: the file the component would write, brought up by hand.
Sample rawConnect(const QString &configFile)
{
    QElapsedTimer clock;
    clock.start();
    QString output;
    if (!runTool(u"wg-quick"_s, {u"up"_s, configFile}, &output))
        throw std::runtime_error("wg-quick up failed: " + output.toStdString());
    Sample sample;
    sample.up = msSince(clock);
    for (;;) {
        if (runTool(u"wg"_s, {u"show"_s, kInterface, u"latest-handshakes"_s}, &output)
            && output.section(u'\t', 1).toLongLong() > 0)
            break;
        if (clock.elapsed() > kTimeoutMs)
            throw std::runtime_error("no handshake with the peer (wg-quick)");
        QThread::msleep(kRawPollMs);
    }
    sample.done = msSince(clock);
    if (!runTool(u"wg-quick"_s, {u"down"_s, configFile}, &output))
        throw std::runtime_error("wg-quick down failed: " + output.toStdString());
    return sample;
}

QCoro::Task<> recordEnd(QCoro::Task<> task, const QElapsedTimer *clock, double *end, bool *failed)
{
    try {
        co_await task;
    } catch (...) {
        *failed = true;
    }
    *end = msSince(*clock);
}

// The program's tunnel stack, built as the program builds it (default poll
// interval and time limits), with its configuration in a private folder.
Sample appConnect(const QString &runtimeDir, const ServerModel &server)
{
    WgQuickTunnel::Options options;
    options.runtimeDir = runtimeDir;
    auto tunnel = std::make_unique<WgQuickTunnel>(options);
    WgQuickTunnel *component = tunnel.get();
    VpnService service(std::move(tunnel));
    VpnProvider provider(service);
    provider.init();
    QCoreApplication::processEvents();

    QEventLoop loop;
    bool failed = false;
    // Done when connected, or when a failed start has left it disconnected.
    QObject::connect(&provider, &VpnProvider::changed, &loop, [&] {
        if (provider.stage() == VpnStage::connected
            || (!provider.isBusy() && provider.stage() == VpnStage::disconnected))
            loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);

    QElapsedTimer clock;
    Sample sample;
    // The component reports connecting right before it runs wg-quick up.
    QObject::connect(component, &TunnelComponent::stageReported, &loop, [&](TunnelComponent::Stage stage) {
        if (stage == TunnelComponent::Stage::connecting)
            sample.launch = msSince(clock);
    });
    clock.start();
    auto connecting = recordEnd(provider.connect(server), &clock, &sample.up, &failed);
    if (provider.stage() != VpnStage::connected)
        loop.exec();
    sample.done = msSince(clock);
    const bool connected = provider.stage() == VpnStage::connected;

    QCoro::waitFor(std::move(connecting));
    QCoro::waitFor(provider.disconnect());
    if (failed || !connected)
        throw std::runtime_error(failed ? "VpnProvider::connect failed: " + provider.errorMessage().toStdString()
                                        : std::string("the provider never reported connected"));
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int measure(int runs)
{
    QTemporaryDir work;
    if (!work.isValid() || !QDir().mkpath(work.filePath(u"raw"_s))) {
        std::printf("FAIL: no temporary folder\n");
        return 1;
    }
    ServerModel server;
    server.id = u"bench"_s;
    server.name = u"Bench"_s;
    server.config = serverConfig();

    // Byte for byte what the component hands to wg-quick.
    const QString rawFile = work.filePath(u"raw/"_s + kInterface + u".conf"_s);
    QFile file(rawFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(TunnelConfig::_optimizeConfig(server.wireGuardConfig()).toUtf8() + '\n') < 0) {
        std::printf("FAIL: cannot write %s\n", qPrintable(rawFile));
        return 1;
    }
    file.close();

    // The component's console lines would drown the table.
    ScopedConsoleSink quiet([](const QString &) {});
    std::vector<Sample> raw;
    std::vector<Sample> app;
    std::printf("times in ms from the start of the connect\n%-4s %-6s %10s %12s %10s %10s %12s\n", "run", "first",
                "raw up", "raw handshk", "app launch", "app up", "app connect");
    try {
        // One unmeasured pair warms caches (binaries, the peer's first session).
        rawConnect(rawFile);
        appConnect(work.filePath(u"app"_s), server);
        for (int run = 0; run < runs; ++run) {
            const bool rawFirst = run % 2 == 0;
            std::optional<Sample> r;
            std::optional<Sample> a;
            if (rawFirst)
                r = rawConnect(rawFile);
            a = appConnect(work.filePath(u"app"_s), server);
            if (!rawFirst)
                r = rawConnect(rawFile);
            raw.push_back(*r);
            app.push_back(*a);
            std::printf("%-4d %-6s %10.1f %12.1f %10.2f %10.1f %12.1f\n", run + 1, rawFirst ? "raw" : "app", r->up,
                        r->done, a->launch, a->up, a->done);
            std::fflush(stdout);
        }
    } catch (const std::exception &failure) {
        removeInterface();
        std::printf("FAIL: %s\n", failure.what());
        return 1;
    }

    const auto column = [](const std::vector<Sample> &samples, double Sample::*field) {
        std::vector<double> values;
        for (const Sample &sample : samples)
            values.push_back(sample.*field);
        return median(values);
    };
    const double rawMedian = column(raw, &Sample::done);
    const double appMedian = column(app, &Sample::done);
    const double ratio = appMedian / rawMedian;
    const double rawUp = column(raw, &Sample::up);
    const double appUp = column(app, &Sample::up);
    std::printf("\n%-32s %8s %8s %7s\n", "median (ms)", "raw", "app", "ratio");
    std::printf("%-32s %8.1f %8.2f\n", "wg-quick up started", 0.0, column(app, &Sample::launch));
    std::printf("%-32s %8.1f %8.1f %7.2f\n", "wg-quick up returned", rawUp, appUp, appUp / rawUp);
    std::printf("%-32s %8.1f %8.1f %7.2f\n", "handshake seen / connected", rawMedian, appMedian, ratio);
    std::printf("connect ratio %.2f (goal <= 1.10), raw polled every %d ms, the component every %lld ms\n", ratio,
                kRawPollMs, static_cast<long long>(WgQuickTunnel::Options{}.pollInterval.count()));
    std::printf("connect_ratio=%.3f app_median_ms=%.1f raw_median_ms=%.1f runs=%d\n", ratio, appMedian, rawMedian,
                runs);
    return 0;
}

int supervise(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (::geteuid() != 0) {
        std::printf("SKIP: the connect benchmark needs root: it creates network namespaces and WireGuard "
                    "interfaces.\n");
        return 0;
    }
    return runInClientNamespace(argc, argv, std::chrono::seconds(600));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--echo-server") == 0)
        return runEchoServer(argc, argv);
    if (!qEnvironmentVariableIsSet("KORVI_E2E_INNER"))
        return supervise(argc, argv);
    if (!usePrivateRunFolders())
        return 1;
    QCoreApplication app(argc, argv);
    int runs = kDefaultRuns;
    if (argc == 3 && qstrcmp(argv[1], "--runs") == 0)
        runs = std::max(1, QString::fromLatin1(argv[2]).toInt());
    return measure(runs);
}
