// The command line client: its arguments, its figures, its commands over the
// real state holders (a scripted tunnel, a local HTTPS panel, real
// preferences in a temporary home), and the real korvi program run as a
// process against the same panel.

#include "auth_provider.h"
#include "cli.h"
#include "cli_format.h"
#include "https_fixture.h"
#include "provider_app.h"
#include "run_task.h"
#include "server_provider.h"
#include "settings_provider.h"
#include "simulated_tunnel.h"
#include "storage_service.h"
#include "temp_home.h"
#include "vpn_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The servers target that every Rig answers with kServers when it is built; tests that need
// another list or status answer the same target again.
const QString kServersTarget = u"/api/servers?per_page=200"_s;
// The sign-in target; loginTakesPasswordFromInput finds the request sent to it by comparing each
// request's target with this value.
const QString kLoginTarget = u"/public/api/login"_s;
// Embedded in every config that serverEntry builds, so programEndToEnd can check that verbose
// diagnostics never print it, which is how it tests that those lines are masked.
const QString kPrivateKey = u"yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs="_s;

// Builds one compact JSON server object; with config false the "config" key is left out entirely,
// which the "no configuration" row needs.
QByteArray serverEntry(const QString &id, const QString &name, const QString &country, int ping, bool config = true)
{
    QJsonObject entry{{u"id"_s, id}, {u"name"_s, name}, {u"country"_s, country}, {u"ping"_s, ping}};
    if (config)
        entry[u"config"_s] = u"[Interface]\nPrivateKey = "_s + kPrivateKey
            + u"\nAddress = 10.8.0.2/32\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
              "Endpoint = 203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0"_s;
    return QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

// Wraps the entries in {"data":[...]} by plain concatenation, so each entry must already be valid
// JSON; entries A and B give {"data":[A,B]}, and an empty list gives {"data":[]}.
QByteArray serverList(const QList<QByteArray> &entries)
{
    QByteArray list = "{\"data\":[";
    for (qsizetype i = 0; i < entries.size(); ++i)
        list += (i ? "," : "") + entries.at(i);
    return list + "]}";
}

// Three servers in the order de-1, fi-1, us-1, with pings 24, 41 and 78; tests depend on this
// order, for example servers.at(1) being Helsinki and de-1 being expected when no server is named.
const QByteArray kServers = serverList({serverEntry(u"de-1"_s, u"Frankfurt"_s, u"Germany"_s, 24),
                                        serverEntry(u"fi-1"_s, u"Helsinki"_s, u"Finland"_s, 41),
                                        serverEntry(u"us-1"_s, u"New York"_s, u"United States"_s, 78)});

// What one command wrote.
struct Run {
    // Stays -1 only when the program process does not exit normally; in-process runs always
    // overwrite it with the command's exit code.
    int code = -1;
    QString out;
    QString err;
};

// The state holders as the program builds them, over a scripted tunnel and
// the local panel, with the preferences in the test's temporary home.
struct Rig {
    // The panel answers the servers target before anything is built. The tunnel goes into the
    // options by move, so a raw pointer to it is kept to reach its calls and script later.
    explicit Rig(const QString &preferences, SimulatedTunnel::Script script = {})
    {
        panel.answer(kServersTarget, FixtureReply{200, kServers});
        auto component = std::make_unique<SimulatedTunnel>(std::move(script));
        // Taken before the move at the options line, because after that move component no longer
        // holds the tunnel.
        tunnel = component.get();
        ProviderAppOptions options;
        options.hosts = panel.hosts();
        options.requestTimeout = 10s;
        options.preferencesFile = preferences;
        options.tunnel = std::move(component);
        // With this off, the server list is fetched only when a command needs it; statusJsonShape
        // relies on this when it checks that an idle status sent no request.
        options.loadServersAtStart = false;
        app = buildProviderApp(std::move(options));
    }

    // One command, as `korvi` runs it; `input` holds the lines typed or piped.
    Run run(const QStringList &arguments, QStringList input = {}, bool terminal = false)
    {
        // Only argument lists that parse into a command belong here; usage errors are tested
        // through runCommandLine in usage(), so anything else aborts the whole test run.
        const auto parsed = parseCliArguments(arguments);
        if (!std::holds_alternative<CliCommand>(parsed))
            qFatal("not a command: %s", qPrintable(arguments.join(u' ')));
        Run result;
        CliIo io;
        // Both streams are collected whole, so tests can compare exact text, trailing newlines
        // included.
        io.out = [&result](const QString &text) { result.out += text; };
        io.err = [&result](const QString &text) { result.err += text; };
        // Ignores the prompt and flag, hands out the input lines in order, and returns nullopt
        // once they run out; the "no password" row relies on that nullopt.
        io.readLine = [&input](const QString &, bool) -> std::optional<QString> {
            if (input.isEmpty())
                return std::nullopt;
            return input.takeFirst();
        };
        // A terminal all round, colour allowed.
        io.inIsTerminal = io.outIsTerminal = io.errIsTerminal = io.colour = terminal;
        // A fresh Cli for each command over the same app, so only the app and its storage carry
        // state from one run to the next.
        Cli cli(*app, io);
        // runTask waits for the command's task, and its result is the exit code that the tests
        // compare.
        result.code = runTask(cli.run(std::get<CliCommand>(parsed)));
        return result;
    }

    // Stores a session straight into storage, bypassing the login command and the panel; "session
    // refused" shows the panel can still reject this token later.
    void signIn()
    {
        runTask(app->storage->saveSession(u"stored-token"_s, u"user@example.org"_s));
    }

    // Declared before app, so by the language's reverse destruction order the app is torn down
    // before the panel it talks to.
    HttpsFixture panel;
    SimulatedTunnel *tunnel = nullptr;
    std::unique_ptr<ProviderApp> app;
};

// Text that is not a JSON object gives an empty object, so a failed command makes the later key
// checks fail instead of crashing.
QJsonObject jsonObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// QJsonObject::keys comes back sorted while the expected lists are not, so both sides are sorted
// before comparing.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT

    TempHome m_home;
    int m_runs = 0;
    // Each call gives a new file, prefs-1.ini, prefs-2.ini and so on, so preferences stored by one
    // test or data row do not carry into the next.
    QString nextPreferences() { return m_home.path() + u"/prefs-%1.ini"_s.arg(++m_runs); }

private Q_SLOTS:
    void usage_data();
    void usage();
    void parses_data();
    void parses();
    void figures_data();
    void figures();
    void alignsKeyValueLines();

    void connectChecksAndMatching_data();
    void connectChecksAndMatching();
    void connectWhileUpIsRefused();
    void statusJsonShape();
    void statusFindsTunnelLeftUp();
    void serversJsonMarksStoredChoice();
    void serversSignedOutOrDemo_data();
    void serversSignedOutOrDemo();
    void loginTakesPasswordFromInput_data();
    void loginTakesPasswordFromInput();
    void logoutDisconnectsTheTunnel();
    void setBlockWhenDisconnected();
    void terminalGetsProgressAndColour();

    // QTest runs slots in declaration order, so this process-level test runs after all the
    // in-process ones.
    void programEndToEnd();
};

// Each row gives the arguments, the exit code (2 for a usage error, 0 for help or version) and the
// first line written.
void CliTest::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("nothing") << QStringList{} << 2 << u"korvi: no command given"_s;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << 2 << u"korvi: unknown command 'frobnicate'"_s;
    QTest::newRow("one server too many") << QStringList{u"connect"_s, u"a"_s, u"b"_s} << 2
                                         << u"korvi: unexpected argument 'b'"_s;
    QTest::newRow("json where there is none") << QStringList{u"disconnect"_s, u"--json"_s} << 2
                                              << u"korvi: unknown option '--json'"_s;
    // A password option is rejected outright; a password reaches login only through input, as
    // loginTakesPasswordFromInput shows.
    QTest::newRow("no password on the command line")
        << QStringList{u"login"_s, u"a@b.c"_s, u"--password"_s, u"x"_s} << 2 << u"korvi: unknown option '--password'"_s;
    QTest::newRow("setting without value") << QStringList{u"set"_s, u"block-when-disconnected"_s} << 2
                                           << u"korvi: missing argument"_s;
    QTest::newRow("setting value") << QStringList{u"set"_s, u"block-when-disconnected"_s, u"maybe"_s} << 2
                                   << u"korvi: the value must be on or off, not 'maybe'"_s;
    QTest::newRow("unknown setting") << QStringList{u"set"_s, u"colour"_s, u"on"_s} << 2
                                     << u"korvi: unknown setting 'colour'"_s;
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"Usage: korvi [-v|--verbose] COMMAND [ARGUMENTS]"_s;
    QTest::newRow("command help") << QStringList{u"connect"_s, u"--help"_s} << 0
                                  << u"Usage: korvi connect [SERVER]"_s;
    QTest::newRow("help command") << QStringList{u"help"_s, u"servers"_s} << 0 << u"Usage: korvi servers [--json]"_s;
    // -h wins: help is printed with exit 0 even though "extra" alone would be an unexpected
    // argument.
    QTest::newRow("help wins over a usage error") << QStringList{u"status"_s, u"extra"_s, u"-h"_s} << 0
                                                  << u"Usage: korvi status [--json]"_s;
    // KORVI_VERSION comes from the build; the version line is "korvi " followed by it.
    QTest::newRow("version") << QStringList{u"--version"_s} << 0 << u"korvi "_s + QStringLiteral(KORVI_VERSION);
}

// Goes through runCommandLine, which prints help and errors itself, rather than Rig::run, which
// accepts only arguments that parse into a command.
void CliTest::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, firstLine);

    QString out;
    QString err;
    CliIo io;
    io.out = [&out](const QString &text) { out += text; };
    io.err = [&err](const QString &text) { err += text; };
    // Nothing is built for these: an unset option would reach the platform.
    QCOMPARE(runCommandLine(arguments, io, {}), code);
    // On success the text is on standard output, on failure on standard error, and the other
    // stream must stay empty.
    const QString written = code == 0 ? out : err;
    if (code == 0) {
        QVERIFY(err.isEmpty());
    } else {
        QVERIFY(out.isEmpty());
        // The usage of the command follows the one line that says what is wrong.
        QVERIFY2(err.split(u'\n').value(1).startsWith(u"Usage: korvi"_s), qPrintable(err));
    }
    // section up to the first newline keeps only the first line, so "korvi: no command
    // given\nUsage: ..." is compared as "korvi: no command given".
    QCOMPARE(written.section(u'\n', 0, 0), firstLine);
}

// Fields a command does not use are expected at their defaults: an empty argument and on false.
void CliTest::parses_data()
{
    using K = CliCommand::Kind;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<K>("kind");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("on");

    QTest::newRow("status") << QStringList{u"status"_s} << K::status << false << false << QString() << false;
    QTest::newRow("status --json") << QStringList{u"status"_s, u"--json"_s} << K::status << true << false << QString()
                                   << false;
    // -v and --verbose are accepted both before and after the command, as this row and the next
    // show.
    QTest::newRow("verbose first") << QStringList{u"-v"_s, u"servers"_s, u"--json"_s} << K::servers << true << true
                                   << QString() << false;
    QTest::newRow("verbose last") << QStringList{u"disconnect"_s, u"--verbose"_s} << K::disconnect << false << true
                                  << QString() << false;
    QTest::newRow("server with spaces") << QStringList{u"connect"_s, u"New York"_s} << K::connect << false << false
                                        << u"New York"_s << false;
    // "--" ends the options, so "-odd" becomes the server argument rather than an unknown option.
    QTest::newRow("server after --") << QStringList{u"connect"_s, u"--"_s, u"-odd"_s} << K::connect << false << false
                                     << u"-odd"_s << false;
    QTest::newRow("login") << QStringList{u"login"_s, u"a@b.c"_s} << K::login << false << false << u"a@b.c"_s << false;
    QTest::newRow("logout") << QStringList{u"logout"_s} << K::logout << false << false << QString() << false;
    QTest::newRow("set on") << QStringList{u"set"_s, u"block-when-disconnected"_s, u"on"_s} << K::set << false << false
                            << QString() << true;
    QTest::newRow("set off") << QStringList{u"set"_s, u"block-when-disconnected"_s, u"off"_s} << K::set << false
                             << false << QString() << false;
}

// Every field is compared, so a parse that sets a field a row does not expect fails as well.
void CliTest::parses()
{
    using K = CliCommand::Kind;
    QFETCH(QStringList, arguments);
    QFETCH(K, kind);
    QFETCH(bool, json);
    QFETCH(bool, verbose);
    QFETCH(QString, argument);
    QFETCH(bool, on);

    const auto parsed = parseCliArguments(arguments);
    QVERIFY(std::holds_alternative<CliCommand>(parsed));
    const CliCommand &command = std::get<CliCommand>(parsed);
    QCOMPARE(command.kind, kind);
    QCOMPARE(command.json, json);
    QCOMPARE(command.verbose, verbose);
    QCOMPARE(command.argument, argument);
    QCOMPARE(command.on, on);
}

// The formatters run when the rows are built; figures() only compares each result with its text.
void CliTest::figures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // 1023 stays in bytes; 1024 is the first value shown in KiB, always with two decimals.
    QTest::newRow("bytes") << CliFormat::bytes(1023) << u"1023 B"_s;
    QTest::newRow("one KiB") << CliFormat::bytes(1024) << u"1.00 KiB"_s;
    QTest::newRow("KiB") << CliFormat::bytes(1536) << u"1.50 KiB"_s;
    // 5 MiB plus 256 KiB is 5.25 MiB.
    QTest::newRow("MiB") << CliFormat::bytes(5 * 1024 * 1024 + 256 * 1024) << u"5.25 MiB"_s;
    QTest::newRow("GiB") << CliFormat::bytes(3ull << 30) << u"3.00 GiB"_s;
    QTest::newRow("TiB") << CliFormat::bytes(2ull << 40) << u"2.00 TiB"_s;
    // TiB is the largest unit, so 2048 TiB is not carried any further.
    QTest::newRow("beyond TiB") << CliFormat::bytes(2048ull << 40) << u"2048.00 TiB"_s;
    QTest::newRow("now") << CliFormat::age(0) << u"now"_s;
    QTest::newRow("one second") << CliFormat::age(1) << u"1 second ago"_s;
    QTest::newRow("seconds") << CliFormat::age(12) << u"12 seconds ago"_s;
    // 62 seconds split into 1 minute and 2 seconds, singular for one.
    QTest::newRow("minute and seconds") << CliFormat::age(62) << u"1 minute, 2 seconds ago"_s;
    // 7205 seconds is 2 hours, 0 minutes, 5 seconds; the zero minutes part is left out.
    QTest::newRow("hours, no minutes") << CliFormat::age(2 * 3600 + 5) << u"2 hours, 5 seconds ago"_s;
    QTest::newRow("days") << CliFormat::duration(3 * 86400 + 3600) << u"3 days, 1 hour"_s;
    QTest::newRow("a year") << CliFormat::duration(365 * 86400) << u"1 year"_s;
    // duration(0) gives "0 seconds", whereas age(0) gives "now".
    QTest::newRow("no time") << CliFormat::duration(0) << u"0 seconds"_s;
    QTest::newRow("timestamp") << CliFormat::utcTimestamp(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 7), Qt::UTC))
                               << u"2024-05-01T10:00:07Z"_s;
}

void CliTest::figures()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void CliTest::alignsKeyValueLines()
{
    // Values start one space after the longest key and its colon: "latest handshake:" is 17
    // characters, so "stage:" gets 12 spaces and its value also starts at column 18.
    QCOMPARE(CliFormat::keyValueLines({{u"stage"_s, u"connected"_s}, {u"latest handshake"_s, u"now"_s}}),
             u"stage:            connected\nlatest handshake: now\n"_s);
}

// The columns are the list the panel returns (empty means a 404), whether a session is stored, the
// server argument, a start failure scripted into the tunnel, the exit code, the choice stored
// afterwards and the one line written.
void CliTest::connectChecksAndMatching_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("startFailure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("line");

    const QString signedOut = u"Please login to connect to the VPN and access secure premium servers."_s;
    // No server named and none chosen before: de-1 is used and becomes the stored choice.
    QTest::newRow("the stored choice") << kServers << true << QString() << QString() << 0 << u"de-1"_s
                                       << u"Connected to Frankfurt (Germany)."_s;
    QTest::newRow("by id") << kServers << true << u"fi-1"_s << QString() << 0 << u"fi-1"_s
                           << u"Connected to Helsinki (Finland)."_s;
    // Names match in any case; the next row matches a country the same way.
    QTest::newRow("by name in any case") << kServers << true << u"new YORK"_s << QString() << 0 << u"us-1"_s
                                         << u"Connected to New York (United States)."_s;
    QTest::newRow("by country") << kServers << true << u"finland"_s << QString() << 0 << u"fi-1"_s
                                << u"Connected to Helsinki (Finland)."_s;
    // An unmatched name fails with code 1 before the tunnel is started.
    QTest::newRow("no match") << kServers << true << u"Atlantis"_s << QString() << 1 << u"de-1"_s
                              << u"No server matches \"Atlantis\"."_s;
    // Both servers share the country, so the name is ambiguous; the message lists both ids and
    // asks for one.
    QTest::newRow("two match")
        << serverList({serverEntry(u"de-1"_s, u"Frankfurt"_s, u"Germany"_s, 24),
                       serverEntry(u"de-2"_s, u"Berlin"_s, u"Germany"_s, 30)})
        << true << u"GERMANY"_s << QString() << 1 << u"de-1"_s
        << u"\"GERMANY\" matches 2 servers (de-1, de-2); give one's id."_s;
    // Signed-out rows expect no stored choice and the same message whether or not a server is
    // named.
    QTest::newRow("signed out") << kServers << false << QString() << QString() << 1 << QString() << signedOut;
    QTest::newRow("signed out, a server named") << kServers << false << u"fi-1"_s << QString() << 1 << QString()
                                                << signedOut;
    // The list cannot be had: demonstration servers stand in.
    QTest::newRow("demonstration server") << QByteArray() << true << QString() << QString() << 1 << QString()
                                          << u"Demo servers are for preview only. Real servers appear once the "
                                             "server list can be loaded."_s;
    // The "bare" entry has no configuration, so connecting to it fails before any start call.
    QTest::newRow("no configuration")
        << serverList({serverEntry(u"de-1"_s, u"Frankfurt"_s, u"Germany"_s, 24),
                       serverEntry(u"bare"_s, u"Bare"_s, u"Norway"_s, 30, false)})
        << true << u"bare"_s << QString() << 1 << u"de-1"_s << u"Real config not found from server."_s;
    // The error box's text in the window.
    QTest::newRow("refused for rights") << kServers << true << QString() << u"Access is denied."_s << 1 << u"de-1"_s
                                        << u"Connecting needs the VPN tunnel service and the right to manage VPN "
                                           "tunnels."_s;
    // Here the tunnel's own text follows "Failed to start VPN: ", unlike the row above, where the
    // refusal text is replaced by a message about rights; fi-1 is still expected as the stored
    // choice.
    QTest::newRow("start fails") << kServers << true << u"fi-1"_s << u"interface busy"_s << 1 << u"fi-1"_s
                                 << u"Failed to start VPN: interface busy"_s;
}

void CliTest::connectChecksAndMatching()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, signedIn);
    QFETCH(QString, server);
    QFETCH(QString, startFailure);
    QFETCH(int, code);
    QFETCH(QString, chosen);
    QFETCH(QString, line);

    SimulatedTunnel::Script script;
    // Only a non-empty failure text is scripted, so the other rows leave startFailure at its
    // default.
    if (!startFailure.isEmpty())
        script.startFailure = startFailure;
    Rig rig(nextPreferences(), script);
    // Replaces the Rig's default answer for this row; an empty list column becomes a 404 with no
    // body, which brings the demonstration servers.
    rig.panel.answer(kServersTarget, list.isEmpty() ? FixtureReply{404, {}} : FixtureReply{200, list});
    if (signedIn)
        rig.signIn();

    const Run run = rig.run(server.isEmpty() ? QStringList{u"connect"_s} : QStringList{u"connect"_s, server});
    QCOMPARE(run.code, code);
    if (code == 0) {
        QCOMPARE(run.out, line + u'\n');
        QVERIFY(run.err.isEmpty());
        QCOMPARE(rig.app->vpnProvider->stage(), VpnStage::connected);
        QCOMPARE(rig.tunnel->calls.start, 1);
    } else {
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err, line + u'\n');
        QCOMPARE(rig.app->vpnProvider->stage(), VpnStage::disconnected);
        // A start is attempted only in rows that script a start failure; every other failing row
        // stops before reaching the tunnel.
        QCOMPARE(rig.tunnel->calls.start, startFailure.isEmpty() ? 0 : 1);
    }
    // A server named and connected becomes the chosen one; nothing else
    // changes the stored choice.
    QCOMPARE(runTask(rig.app->storage->getSelectedServerId()).value_or(QString()), chosen);
}

// One Rig through a sequence of commands, each depending on the state the one before left.
void CliTest::connectWhileUpIsRefused()
{
    Rig rig(nextPreferences());
    rig.signIn();
    QCOMPARE(rig.run({u"connect"_s}).code, 0);
    // A second connect while up is refused, and the start count stays at 1.
    const Run again = rig.run({u"connect"_s, u"fi-1"_s});
    QCOMPARE(again.code, 1);
    QCOMPARE(again.err, u"The tunnel is already connected; run korvi disconnect first.\n"_s);
    QCOMPARE(rig.tunnel->calls.start, 1);

    const Run down = rig.run({u"disconnect"_s});
    QCOMPARE(down.code, 0);
    QCOMPARE(down.out, u"Disconnected.\n"_s);
    QCOMPARE(rig.tunnel->calls.stop, 1);
    QCOMPARE(rig.app->vpnProvider->stage(), VpnStage::disconnected);
    // Down already: nothing to do, and no failure.
    const Run idle = rig.run({u"disconnect"_s});
    QCOMPARE(idle.code, 0);
    QCOMPARE(idle.out, u"Not connected.\n"_s);
    // The idle disconnect made no stop call.
    QCOMPARE(rig.tunnel->calls.stop, 1);

    // A stop the tunnel refuses is not reported as done.
    QCOMPARE(rig.run({u"connect"_s}).code, 0);
    // Changing the live tunnel's script between runs affects only later calls, here the next stop.
    rig.tunnel->script.stopFailure = u"Not authorized to manage VPN tunnels."_s;
    const Run refused = rig.run({u"disconnect"_s});
    QCOMPARE(refused.code, 1);
    QCOMPARE(refused.out, QString());
    QCOMPARE(refused.err, u"Not authorized to manage VPN tunnels.\n"_s);
}

void CliTest::statusJsonShape()
{
    Rig rig(nextPreferences());
    // Every status has these ten keys, up or down; values that do not apply are null rather than
    // missing.
    const QStringList keys{u"stage"_s,          u"server"_s,     u"connected_since"_s, u"latest_handshake"_s,
                           u"latest_handshake_age"_s, u"received_bytes"_s, u"sent_bytes"_s, u"signed_in"_s,
                           u"email"_s,          u"block_when_disconnected"_s};

    // Idle and signed out: nothing asked of the network.
    const Run idle = rig.run({u"status"_s, u"--json"_s});
    QCOMPARE(idle.code, 0);
    const QJsonObject down = jsonObject(idle.out);
    QCOMPARE(sorted(down.keys()), sorted(keys));
    QCOMPARE(down[u"stage"_s].toString(), u"disconnected"_s);
    QVERIFY(down[u"server"_s].isNull());
    QVERIFY(down[u"connected_since"_s].isNull());
    QVERIFY(down[u"latest_handshake_age"_s].isNull());
    // Byte counts are 0 while down, not null.
    QCOMPARE(down[u"received_bytes"_s].toInteger(), 0);
    QCOMPARE(down[u"signed_in"_s].toBool(), false);
    QVERIFY(down[u"email"_s].isNull());
    QVERIFY(rig.panel.requests().isEmpty());

    rig.signIn();
    QCOMPARE(rig.run({u"connect"_s}).code, 0);
    // Twelve seconds back, so latest_handshake_age must be at least 12, allowing for time passing
    // during the test.
    const QDateTime handshake = QDateTime::currentDateTimeUtc().addSecs(-12);
    rig.tunnel->reportTraffic({handshake, 3 * 1024 * 1024, 1536});
    // QTRY_COMPARE polls until the report reaches the provider, since it does not arrive within
    // reportTraffic itself.
    QTRY_COMPARE(rig.app->vpnProvider->traffic().received, quint64(3 * 1024 * 1024));

    const QJsonObject up = jsonObject(rig.run({u"status"_s, u"--json"_s}).out);
    QCOMPARE(sorted(up.keys()), sorted(keys));
    QCOMPARE(up[u"stage"_s].toString(), u"connected"_s);
    // The server is the stored choice, de-1, set by the connect above.
    QCOMPARE(up[u"server"_s].toString(), u"de-1"_s);
    QVERIFY(QDateTime::fromString(up[u"connected_since"_s].toString(), Qt::ISODate).isValid());
    QCOMPARE(up[u"latest_handshake"_s].toString(), CliFormat::utcTimestamp(handshake));
    QVERIFY(up[u"latest_handshake_age"_s].toInteger() >= 12);
    QCOMPARE(up[u"received_bytes"_s].toInteger(), 3 * 1024 * 1024);
    QCOMPARE(up[u"sent_bytes"_s].toInteger(), 1536);
    QCOMPARE(up[u"signed_in"_s].toBool(), true);
    QCOMPARE(up[u"email"_s].toString(), u"user@example.org"_s);
    QCOMPARE(up[u"block_when_disconnected"_s].toBool(), false);

    // For people: aligned lines, wg's units, no colour off a terminal.
    const QString text = rig.run({u"status"_s}).out;
    // All lines share one value column, with no colour because the run is not a terminal.
    QVERIFY2(text.startsWith(u"stage:                   connected\nserver:                  de-1\n"_s), qPrintable(text));
    // 3 MiB and 1536 bytes come out as "3.00 MiB" and "1.50 KiB", the same units as in figures.
    QVERIFY2(text.contains(u"\ntransfer:                3.00 MiB received, 1.50 KiB sent\n"_s), qPrintable(text));
    // Only the leading digit of the age is checked, since it is 12 seconds or a little more.
    QVERIFY2(text.contains(u"\nlatest handshake:        1"_s), qPrintable(text));
    QVERIFY(!text.contains(u'\x1b'));
}

void CliTest::statusFindsTunnelLeftUp()
{
    // A tunnel the window or an earlier command brought up: a new process
    // sees it as soon as the state found at start has arrived.
    SimulatedTunnel::Script script;
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-90);
    // The script reports a tunnel already up since 90 seconds ago.
    script.liveSince = since;
    Rig rig(nextPreferences(), script);
    // Right after building, the state is not yet known; status must wait for it rather than answer
    // disconnected.
    QVERIFY(!rig.app->vpnProvider->stateKnown());

    const QJsonObject status = jsonObject(rig.run({u"status"_s, u"--json"_s}).out);
    QCOMPARE(status[u"stage"_s].toString(), u"connected"_s);
    const QDateTime reported = QDateTime::fromString(status[u"connected_since"_s].toString(), Qt::ISODate);
    // One second of tolerance, because the reported timestamp is in whole seconds.
    QVERIFY2(qAbs(reported.secsTo(since)) <= 1, qPrintable(reported.toString(Qt::ISODate)));

    // And it can take it down.
    QCOMPARE(rig.run({u"disconnect"_s}).out, u"Disconnected.\n"_s);
    QCOMPARE(rig.tunnel->calls.stop, 1);
}

void CliTest::serversJsonMarksStoredChoice()
{
    Rig rig(nextPreferences());
    rig.signIn();
    // The choice is stored directly, not through a connect.
    runTask(rig.app->storage->setSelectedServerId(u"fi-1"_s));

    const Run run = rig.run({u"servers"_s, u"--json"_s});
    QCOMPARE(run.code, 0);
    QVERIFY(run.err.isEmpty());
    const QJsonArray servers = QJsonDocument::fromJson(run.out.toUtf8()).array();
    // Three entries in kServers' order, so index 1 is Helsinki.
    QCOMPARE(servers.size(), 3);
    const QJsonObject helsinki = servers.at(1).toObject();
    QCOMPARE(sorted(helsinki.keys()), sorted({u"id"_s, u"name"_s, u"country"_s, u"country_code"_s, u"ping_ms"_s,
                                              u"demo"_s, u"selected"_s}));
    QCOMPARE(helsinki[u"id"_s].toString(), u"fi-1"_s);
    QCOMPARE(helsinki[u"name"_s].toString(), u"Helsinki"_s);
    QCOMPARE(helsinki[u"country"_s].toString(), u"Finland"_s);
    // serverEntry gives no country code, yet "fi" is expected for Finland.
    QCOMPARE(helsinki[u"country_code"_s].toString(), u"fi"_s);
    QCOMPARE(helsinki[u"ping_ms"_s].toInt(), 41);
    QCOMPARE(helsinki[u"demo"_s].toBool(), false);
    QCOMPARE(helsinki[u"selected"_s].toBool(), true);
    QCOMPARE(servers.at(0).toObject()[u"selected"_s].toBool(), false);
    QCOMPARE(servers.at(2).toObject()[u"selected"_s].toBool(), false);

    const QString text = rig.run({u"servers"_s}).out;
    // "* " marks the stored choice and two spaces the rest; each column is padded to its widest
    // value.
    QCOMPARE(text, u"  de-1  Frankfurt  Germany        24 ms\n"
                   "* fi-1  Helsinki   Finland        41 ms\n"
                   "  us-1  New York   United States  78 ms\n"_s);
}

// The columns are the status the servers targets answer with, whether a session is stored, the
// exit code, the line on standard error and whether a session remains afterwards.
void CliTest::serversSignedOutOrDemo_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("storedSession");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("signedInAfter");

    QTest::newRow("signed out") << 401 << false << 1
                                << u"Please login to connect to the VPN and access secure premium servers."_s << false;
    // The stored session is refused: it expires, as in the window.
    QTest::newRow("session refused") << 401 << true << 1 << u"Session expired. Please sign in again."_s << false;
    // With a stored session a 404 falls back to demonstration servers: exit 0, the notice on
    // standard error and four entries on standard output.
    QTest::newRow("list not to be had") << 404 << true << 0
                                        << u"Demo servers are for preview only. Real servers appear once the server "
                                           "list can be loaded."_s
                                        << true;
}

void CliTest::serversSignedOutOrDemo()
{
    QFETCH(int, status);
    QFETCH(bool, storedSession);
    QFETCH(int, code);
    QFETCH(QString, line);
    QFETCH(bool, signedInAfter);

    Rig rig(nextPreferences());
    // All three servers targets get the same status and body, so whichever one the client asks
    // gets the same answer.
    for (const QString &target : {kServersTarget, u"/public/api/servers?per_page=200"_s, u"/api/servers"_s})
        rig.panel.answer(target, FixtureReply{status, R"({"message":"Unauthenticated."})"});
    if (storedSession)
        rig.signIn();

    const Run run = rig.run({u"servers"_s, u"--json"_s});
    QCOMPARE(run.code, code);
    QCOMPARE(run.err, line + u'\n');
    if (code == 0)
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).array().size(), 4);
    else
        QVERIFY(run.out.isEmpty());
    // After a 401 the session is gone both in memory and in storage; after a 404 it stays in both.
    QCOMPARE(rig.app->auth->isAuthenticated(), signedInAfter);
    QCOMPARE(runTask(rig.app->storage->getToken()).has_value(), signedInAfter);
}

void CliTest::loginTakesPasswordFromInput_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("loginStatus");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");

    // Spaces around the address are trimmed, while the password keeps its inner space.
    QTest::newRow("piped") << u" user@example.org "_s << QStringList{u"s3cret word"_s} << false << 200 << 0
                           << u"Signed in as user@example.org."_s;
    // On a terminal with no address given, the first input line becomes the address and the second
    // the password.
    QTest::newRow("typed, e-mail asked for") << QString() << QStringList{u"user@example.org"_s, u"s3cret word"_s}
                                             << true << 200 << 0 << u"Signed in as user@example.org."_s;
    QTest::newRow("refused") << u"user@example.org"_s << QStringList{u"wrong"_s} << false << 401 << 1
                             << u"Invalid credentials. Please check your email and password."_s;
    // The address is refused with code 1 although the panel would answer 200.
    QTest::newRow("not an address") << u"user"_s << QStringList{u"x"_s} << false << 200 << 1
                                    << u"Enter a valid email address"_s;
    // With no input lines, readLine returns nullopt at once.
    QTest::newRow("no password") << u"user@example.org"_s << QStringList{} << false << 200 << 1
                                 << u"Password is required"_s;
    // Off a terminal with no address, the command fails rather than reading the address from
    // standard input.
    QTest::newRow("piped without e-mail") << QString() << QStringList{u"x"_s} << false << 200 << 1
                                          << u"Give the e-mail address (korvi login EMAIL) when the password comes "
                                             "from standard input."_s;
}

void CliTest::loginTakesPasswordFromInput()
{
    QFETCH(QString, email);
    QFETCH(QStringList, input);
    QFETCH(bool, terminal);
    QFETCH(int, loginStatus);
    QFETCH(int, code);
    QFETCH(QString, line);

    Rig rig(nextPreferences());
    // A 200 carries a token; any other status carries only a message.
    rig.panel.answer(kLoginTarget, FixtureReply{loginStatus, loginStatus == 200 ? R"({"token":"issued-token"})"
                                                                                 : R"({"message":"no"})"});
    const Run run = rig.run(email.isEmpty() ? QStringList{u"login"_s} : QStringList{u"login"_s, email}, input,
                            terminal);
    QCOMPARE(run.code, code);
    QCOMPARE(code == 0 ? run.out : run.err, line + u'\n');
    QCOMPARE(rig.app->auth->isAuthenticated(), code == 0);
    if (code == 0) {
        QCOMPARE(runTask(rig.app->storage->getToken()), std::optional(u"issued-token"_s));
        const auto logins = rig.panel.requests();
        // The login request is found by its target, not by its position among the panel's
        // requests.
        const auto sent = std::find_if(logins.cbegin(), logins.cend(),
                                       [](const HttpsRequest &request) { return request.target() == kLoginTarget; });
        QVERIFY(sent != logins.cend());
        // The address trimmed, the password as typed.
        const QJsonObject body = QJsonDocument::fromJson(sent->body).object();
        QCOMPARE(body[u"email"_s].toString(), u"user@example.org"_s);
        QCOMPARE(body[u"password"_s].toString(), u"s3cret word"_s);
    }
}

void CliTest::logoutDisconnectsTheTunnel()
{
    Rig rig(nextPreferences());
    rig.signIn();
    QCOMPARE(rig.run({u"connect"_s}).code, 0);

    const Run run = rig.run({u"logout"_s});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, u"Signed out.\n"_s);
    QCOMPARE(rig.app->vpnProvider->stage(), VpnStage::disconnected);
    // Logging out stopped the connected tunnel exactly once.
    QCOMPARE(rig.tunnel->calls.stop, 1);
    QVERIFY(!runTask(rig.app->storage->getToken()));
    // The stored choice stays, as in the window.
    QCOMPARE(runTask(rig.app->storage->getSelectedServerId()), std::optional(u"de-1"_s));

    // A second logout reports that no one is signed in.
    QCOMPARE(rig.run({u"logout"_s}).out, u"Not signed in.\n"_s);
}

void CliTest::setBlockWhenDisconnected()
{
    Rig rig(nextPreferences());
    const Run on = rig.run({u"set"_s, u"block-when-disconnected"_s, u"on"_s});
    QCOMPARE(on.code, 0);
    QCOMPARE(on.out, u"Block traffic when the VPN drops: on.\n"_s);
    // calls.blockWhenDisconnected records the value the tunnel was given.
    QCOMPARE(rig.tunnel->calls.blockWhenDisconnected, std::optional(true));
    QVERIFY(rig.app->settings->blockWhenDisconnected());
    QVERIFY(runTask(rig.app->storage->getBlockWhenDisconnected()));
    QCOMPARE(jsonObject(rig.run({u"status"_s, u"--json"_s}).out)[u"block_when_disconnected"_s].toBool(), true);

    // A tunnel that cannot follow: the setting is not stored.
    rig.tunnel->script.blockFailure = u"nftables is missing"_s;
    const Run off = rig.run({u"set"_s, u"block-when-disconnected"_s, u"off"_s});
    QCOMPARE(off.code, 1);
    QCOMPARE(off.err, u"nftables is missing\n"_s);
    // The stored value is still on after the refused change to off.
    QVERIFY(runTask(rig.app->storage->getBlockWhenDisconnected()));
}

void CliTest::terminalGetsProgressAndColour()
{
    Rig rig(nextPreferences());
    rig.signIn();
    // terminal true turns every stream into a terminal and allows colour.
    const Run connect = rig.run({u"connect"_s}, {}, true);
    QCOMPARE(connect.code, 0);
    // One line rewritten in place, and cleared before the result.
    QVERIFY2(connect.err.startsWith(u"\r\x1b[KConnecting to Frankfurt..."_s), qPrintable(connect.err));
    QVERIFY2(connect.err.endsWith(u"\r\x1b[K"_s), qPrintable(connect.err));
    QCOMPARE(connect.out, u"Connected to Frankfurt (Germany).\n"_s);

    const QString status = rig.run({u"status"_s}, {}, true).out;
    // The stage value is wrapped in the green colour code and a reset.
    QVERIFY2(status.startsWith(u"stage:                   \x1b[32mconnected\x1b[0m\n"_s), qPrintable(status));
    // The choice marker is green, the id plain.
    QVERIFY2(rig.run({u"servers"_s}, {}, true).out.startsWith(u"\x1b[32m*\x1b[0m de-1"_s), "the chosen server");
    // JSON stays plain.
    QVERIFY(!rig.run({u"status"_s, u"--json"_s}, {}, true).out.contains(u'\x1b'));
}

void CliTest::programEndToEnd()
{
    // A panel of its own and no Rig: the separate process reaches it only through the environment.
    HttpsFixture panel;
    panel.answer(kServersTarget, FixtureReply{200, kServers});
    panel.answer(kLoginTarget, FixtureReply{200, R"({"token":"issued-token"})"});
    // Config and data homes point inside this directory, so the process writes nothing under the
    // user's own homes.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KORVI_API_HOST"_s, panel.host());
    environment.insert(u"KORVI_PANEL_HOST"_s, panel.host());
    // The program is pointed at the fixture's test CA file so it accepts the panel's certificate.
    environment.insert(u"KORVI_CA_BUNDLE"_s, HttpsFixture::testCa().caFile);
    environment.insert(u"KORVI_TUNNEL"_s, u"simulated"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    // Logging rules set for the test run would change what reaches standard error, which some
    // checks expect to be empty.
    environment.remove(u"QT_LOGGING_RULES"_s);

    // Runs one process, pipes the input and closes the channel so reads reach end of input, waits
    // up to 60 seconds and kills it after that; an abnormal exit gives code -1.
    const auto korvi = [&environment](const QStringList &arguments, const QByteArray &input = {}) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVI_PROGRAM), arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            process.kill();
        return Run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                   QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
    };

    // The address is given and the password piped, the path of the "piped" row.
    const Run login = korvi({u"login"_s, u"user@example.org"_s}, "s3cret\n");
    QVERIFY2(login.code == 0, qPrintable(login.err));
    QCOMPARE(login.out, u"Signed in as user@example.org.\n"_s);

    const Run servers = korvi({u"servers"_s, u"--json"_s});
    QVERIFY2(servers.code == 0, qPrintable(servers.err));
    const QJsonArray list = QJsonDocument::fromJson(servers.out.toUtf8()).array();
    QCOMPARE(list.size(), 3);
    // After login, the first listed server is reported as selected.
    QCOMPARE(list.at(0).toObject()[u"selected"_s].toBool(), true);
    // Without -v no diagnostic line reaches the terminal.
    QVERIFY2(servers.err.isEmpty(), qPrintable(servers.err));

    // Matched by country in any case, as in the in-process rows.
    const Run connect = korvi({u"connect"_s, u"finland"_s});
    QVERIFY2(connect.code == 0, qPrintable(connect.err));
    QCOMPARE(connect.out, u"Connected to Helsinki (Finland).\n"_s);
    // Neither progress nor diagnostics off a terminal.
    QVERIFY2(connect.err.isEmpty(), qPrintable(connect.err));

    // The simulated tunnel ended with its process; the choice and the session
    // are kept.
    const Run status = korvi({u"status"_s, u"--json"_s});
    // Each command is its own process, so the state seen here comes only from the files in the
    // temporary home and the panel.
    QCOMPARE(status.code, 0);
    const QJsonObject state = jsonObject(status.out);
    // No tunnel is up in this new process, while fi-1 stays as the choice.
    QCOMPARE(state[u"stage"_s].toString(), u"disconnected"_s);
    QCOMPARE(state[u"server"_s].toString(), u"fi-1"_s);
    QCOMPARE(state[u"signed_in"_s].toBool(), true);

    const Run disconnect = korvi({u"disconnect"_s});
    QCOMPARE(disconnect.code, 0);
    // Not connected is reported with exit 0, as in-process.
    QCOMPARE(disconnect.out, u"Not connected.\n"_s);

    // -v lets the diagnostic lines through, masked.
    const Run verbose = korvi({u"-v"_s, u"connect"_s});
    QVERIFY2(verbose.code == 0, qPrintable(verbose.err));
    // Diagnostic lines appear with -v, yet the key from the served config must not.
    QVERIFY2(verbose.err.contains(u"SERVER CONFIG: "_s), qPrintable(verbose.err));
    QVERIFY(!verbose.err.contains(kPrivateKey));

    const Run logout = korvi({u"logout"_s});
    QCOMPARE(logout.code, 0);
    QCOMPARE(logout.out, u"Signed out.\n"_s);
    // Signing out clears signed_in for the next process.
    QCOMPARE(jsonObject(korvi({u"status"_s, u"--json"_s}).out)[u"signed_in"_s].toBool(), false);

    const Run refused = korvi({u"connect"_s});
    QCOMPARE(refused.code, 1);
    QCOMPARE(refused.err, u"Please login to connect to the VPN and access secure premium servers.\n"_s);
    // An unknown option exits with 2, as in the usage rows.
    QCOMPARE(korvi({u"connect"_s, u"--bogus"_s}).code, 2);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(CliTest)

#include "test_cli.moc"
