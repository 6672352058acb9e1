/*
 * Runs one command-line command against the providers the window uses, inside a private event
 * loop. runCommandLine parses the arguments and answers usage errors, help and version directly.
 * For any other command it builds the provider app without loading servers at start and drives
 * Cli::run through a coroutine until an exit code is set. Each command waits, as it needs, for the
 * tunnel state to be known and the session to be checked, and run then settles pending server
 * loads and VPN work before returning. Until and NextTurn resume coroutines through queued calls,
 * so no step continues inside a signal emission.
 */
#include "cli.h"

#include "api_exception.h"
#include "auth_provider.h"
#include "cli_format.h"
#include "connect_checks.h"
#include "country_utils.h"
#include "json.h"
#include "provider_app.h"
#include "server_provider.h"
#include "settings_provider.h"
#include "storage_service.h"
#include "vpn_provider.h"
#include "vpn_service.h"

#include <QEventLoop>
#include <QLoggingCategory>

#include <algorithm>
#include <coroutine>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

Json textOrNull(const QString &text)
{
    // Empty text becomes JSON null, so a missing server or address appears as null rather than an
    // empty string.
    return text.isEmpty() ? Json(nullptr) : Json(utf8(text));
}

const char *const kGreen = "32";
const char *const kYellow = "33";

// Suspends until `done` holds, checked at each emission of the signal. The
// coroutine goes on from the event loop, never inside the emission.
template<typename Sender, typename Signal>
class Until
{
public:
    Until(QObject *context, Sender *sender, Signal signal, std::function<bool()> done)
        : m_context(context)
        , m_sender(sender)
        , m_signal(signal)
        , m_done(std::move(done))
    { }

    // If the condition already holds, no connection is made and the coroutine does not suspend.
    bool await_ready() const { return m_done(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Emissions that leave done() false are ignored. The first one that finds it true
        // disconnects, so later emissions do nothing, and it queues the resume on m_context, so
        // the coroutine goes on after the emission has returned. The lambda uses this, which lives
        // as long as the co_await expression that holds it.
        m_connection = QObject::connect(m_sender, m_signal, m_context, [this, handle] {
            if (!m_done())
                return;
            QObject::disconnect(m_connection);
            QMetaObject::invokeMethod(m_context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const { }

private:
    QObject *m_context;
    Sender *m_sender;
    Signal m_signal;
    std::function<bool()> m_done;
    QMetaObject::Connection m_connection;
};

// Suspends for one turn of the event loop: what was queued before runs first.
struct NextTurn {
    QObject *context;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QMetaObject::invokeMethod(context, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const { }
};

} // namespace

Cli::Cli(ProviderApp &app, CliIo io, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_io(std::move(io))
{ }

std::variant<ServerModel, QString> Cli::findServer(const QList<ServerModel> &servers, const QString &wanted)
{
    // Collects every server the predicate accepts, in the list's order.
    const auto matching = [&servers](auto matches) {
        QList<ServerModel> found;
        for (const ServerModel &server : servers) {
            if (matches(server))
                found << server;
        }
        return found;
    };
    const auto same = [&wanted](const QString &text) { return text.compare(wanted, Qt::CaseInsensitive) == 0; };
    // The id first: it names one server for good; then the name, then the
    // country, each in any case.
    QList<ServerModel> found = matching([&wanted](const ServerModel &server) { return server.id == wanted; });
    if (found.isEmpty())
        found = matching([&same](const ServerModel &server) { return same(server.name); });
    if (found.isEmpty())
        found = matching([&same](const ServerModel &server) { return same(server.country); });
    // Each tier runs only when the earlier one found nothing. A single hit wins, and several give
    // an ambiguity message: two servers named "Berlin" with ids a and b give "\"Berlin\" matches 2
    // servers (a, b); give one's id."
    if (found.size() == 1)
        return found.front();
    if (found.isEmpty())
        return u"No server matches \""_s + wanted + u"\"."_s;
    QStringList ids;
    for (const ServerModel &server : std::as_const(found))
        ids << server.id;
    return u"\""_s + wanted + u"\" matches "_s + QString::number(found.size()) + u" servers ("_s + ids.join(u", "_s)
        + u"); give one's id."_s;
}

QCoro::Task<int> Cli::run(CliCommand command)
{
    using K = CliCommand::Kind;
    // Any exception a command lets through becomes its message on standard error and code 1.
    int code = 1;
    try {
        switch (command.kind) {
        case K::status:
            code = co_await status(command.json);
            break;
        case K::connect:
            code = co_await connectTo(command.argument);
            break;
        case K::disconnect:
            code = co_await disconnect();
            break;
        case K::servers:
            code = co_await servers(command.json);
            break;
        case K::login:
            code = co_await login(command.argument);
            break;
        case K::logout:
            code = co_await logout();
            break;
        case K::set:
            code = co_await setBlockWhenDisconnected(command.on);
            break;
        case K::help:
        case K::version:
            code = 0;
            break;
        }
    } catch (const std::exception &failure) {
        code = fail(QString::fromUtf8(failure.what()));
    }
    // Runs after failures too, so work a command set off is finished before the loop is left.
    co_await settle();
    co_return code;
}

QCoro::Task<int> Cli::status(bool json)
{
    co_await tunnelStateKnown();
    co_await m_app.auth->checkSession();
    const auto chosen = co_await m_app.storage->getSelectedServerId();
    const bool block = co_await m_app.storage->getBlockWhenDisconnected();

    const VpnProvider &vpn = *m_app.vpnProvider;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const VpnStage stage = vpn.stage();
    // The connection time counts from the last connected report and goes on
    // through a reconnect.
    const QDateTime since = stage == VpnStage::connected || vpn.elapsed() > 0 ? now.addSecs(-vpn.elapsed()) : QDateTime();
    const TunnelTraffic &traffic = vpn.traffic();
    const QDateTime handshake = traffic.latestHandshake;
    // A handshake dated after now is clamped to age 0.
    const qint64 handshakeAge = handshake.isValid() ? std::max<qint64>(0, handshake.secsTo(now)) : 0;

    if (json) {
        Json object;
        object["stage"] = utf8(stageName(stage));
        object["server"] = textOrNull(chosen.value_or(QString()));
        object["connected_since"] = since.isValid() ? Json(utf8(CliFormat::utcTimestamp(since))) : Json(nullptr);
        object["latest_handshake"] =
            handshake.isValid() ? Json(utf8(CliFormat::utcTimestamp(handshake))) : Json(nullptr);
        object["latest_handshake_age"] = handshake.isValid() ? Json(handshakeAge) : Json(nullptr);
        object["received_bytes"] = traffic.received;
        object["sent_bytes"] = traffic.sent;
        object["signed_in"] = m_app.auth->isAuthenticated();
        object["email"] = m_app.auth->isAuthenticated() ? textOrNull(m_app.auth->emailText()) : Json(nullptr);
        object["block_when_disconnected"] = block;
        m_io.out(QString::fromStdString(object.dump(2)) + u'\n');
        co_return 0;
    }

    // Green when connected, yellow while the tunnel is engaged in any other stage, otherwise no
    // colour.
    const char *stageColour = stage == VpnStage::connected ? kGreen : tunnelEngaged(stage) ? kYellow : nullptr;
    QList<std::pair<QString, QString>> lines{
        {u"stage"_s, coloured(stageName(stage), stageColour)},
        {u"server"_s, chosen.value_or(u"none"_s)},
    };
    if (since.isValid())
        lines.append({u"connected since"_s, since.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" ("_s
                                                + CliFormat::duration(vpn.elapsed()) + u')'});
    if (handshake.isValid())
        lines.append({u"latest handshake"_s, CliFormat::age(handshakeAge)});
    // Transfer is shown when there is a connection time or any nonzero counter.
    if (since.isValid() || traffic.received > 0 || traffic.sent > 0)
        lines.append({u"transfer"_s, CliFormat::bytes(traffic.received) + u" received, "_s
                                         + CliFormat::bytes(traffic.sent) + u" sent"_s});
    lines.append({u"account"_s, m_app.auth->isAuthenticated() ? m_app.auth->emailText() : u"signed out"_s});
    lines.append({u"block when disconnected"_s, block ? u"on"_s : u"off"_s});
    m_io.out(CliFormat::keyValueLines(lines));
    co_return 0;
}

QCoro::Task<int> Cli::connectTo(QString wanted)
{
    co_await tunnelStateKnown();
    co_await m_app.auth->checkSession();
    VpnProvider *vpn = m_app.vpnProvider.get();
    // An engaged tunnel in any stage refuses a new connect instead of switching servers.
    if (tunnelEngaged(vpn->stage()))
        co_return fail(u"The tunnel is already "_s + stageName(vpn->stage()) + u"; run korvi disconnect first."_s);
    if (!m_app.auth->isAuthenticated())
        co_return fail(connectRefusalText(ConnectRefusal::signedOut));
    if (const auto failure = co_await loadServers())
        co_return fail(*failure);

    // Without an argument the selected server is used; the refusal check below runs on whichever
    // server results.
    std::optional<ServerModel> server = m_app.servers->selectedServer();
    if (!wanted.isEmpty()) {
        auto found = findServer(m_app.servers->servers(), wanted);
        if (const QString *failure = std::get_if<QString>(&found))
            co_return fail(*failure);
        server = std::get<ServerModel>(std::move(found));
    }
    if (const auto refusal = checkConnect(true, server))
        co_return fail(connectRefusalText(*refusal));
    // Named here, it becomes the chosen server, as a pick in the window does.
    if (server->id != m_app.servers->selectedServerId())
        co_await m_app.servers->selectServer(*server);

    const QString label = server->name.isEmpty() ? server->id : server->name;
    progress(u"Connecting to "_s + label + u"..."_s);
    try {
        co_await vpn->connect(*server);
    } catch (const std::exception &failure) {
        // The same message the window's error box shows.
        co_return fail(QString::fromUtf8(failure.what()));
    }
    // A connect that returns without throwing may still end down; the provider's error message is
    // used if there is one, otherwise the final stage is named.
    if (!co_await waitForConnected(label))
        co_return fail(vpn->hasErrorMessage() && !vpn->errorMessage().isEmpty()
                           ? vpn->errorMessage()
                           : u"The connection failed: the tunnel is "_s + stageName(vpn->stage()) + u'.');
    m_io.out(u"Connected to "_s + label + (server->country.isEmpty() ? QString() : u" ("_s + server->country + u')')
             + u".\n"_s);
    co_return 0;
}

QCoro::Task<bool> Cli::waitForConnected(QString label)
{
    VpnProvider *vpn = m_app.vpnProvider.get();
    // Connected, or down again with the request over.
    const auto settled = [vpn] {
        return vpn->stage() == VpnStage::connected || (!tunnelEngaged(vpn->stage()) && !vpn->isBusy());
    };
    // Each pass puts the current stage on the progress line and then waits for a different stage
    // or a settled state, so the line changes once per stage rather than once per signal.
    for (VpnStage shown = vpn->stage(); !settled(); shown = vpn->stage()) {
        progress(u"Connecting to "_s + label + u"... "_s + stageName(shown));
        co_await Until(this, vpn, &VpnProvider::changed, [vpn, shown, settled] {
            return settled() || vpn->stage() != shown;
        });
    }
    progress({});
    co_return vpn->stage() == VpnStage::connected;
}

QCoro::Task<int> Cli::disconnect()
{
    co_await tunnelStateKnown();
    VpnProvider *vpn = m_app.vpnProvider.get();
    // A tunnel already down or going down counts as success with nothing to do.
    if (vpn->stage() == VpnStage::disconnected || vpn->stage() == VpnStage::disconnecting) {
        m_io.out(u"Not connected.\n"_s);
        co_return 0;
    }
    co_await vpn->disconnect();
    if (vpn->hasErrorMessage())
        co_return fail(vpn->errorMessage());
    // The window shows the stop as done either way; the command line must not
    // say so when the tunnel is still up.
    if (!m_app.vpnService->lastStopFailure().isEmpty())
        co_return fail(m_app.vpnService->lastStopFailure());
    m_io.out(u"Disconnected.\n"_s);
    co_return 0;
}

QCoro::Task<int> Cli::servers(bool json)
{
    co_await m_app.auth->checkSession();
    if (const auto failure = co_await loadServers())
        co_return fail(*failure);
    const QList<ServerModel> list = m_app.servers->servers();
    const QString chosen = m_app.servers->selectedServerId();

    if (json) {
        Json array = Json::array();
        for (const ServerModel &server : list) {
            Json object;
            object["id"] = utf8(server.id);
            object["name"] = utf8(server.name);
            object["country"] = utf8(server.country);
            object["country_code"] = utf8(getCountryCode(server.country));
            object["ping_ms"] = server.ping ? Json(*server.ping) : Json(nullptr);
            object["demo"] = server.demo;
            object["selected"] = server.id == chosen;
            array.push_back(std::move(object));
        }
        m_io.out(QString::fromStdString(array.dump(2)) + u'\n');
    } else {
        // Column widths are the longest id, name and country, so leftJustified pads each row to
        // line up; ids "a" and "abc" both take three characters.
        qsizetype idWidth = 0;
        qsizetype nameWidth = 0;
        qsizetype countryWidth = 0;
        for (const ServerModel &server : list) {
            idWidth = std::max(idWidth, server.id.size());
            nameWidth = std::max(nameWidth, server.name.size());
            countryWidth = std::max(countryWidth, server.country.size());
        }
        QString text;
        for (const ServerModel &server : list) {
            const bool selected = server.id == chosen;
            text += (selected ? coloured(u"*"_s, kGreen) : u" "_s) + u' ' + server.id.leftJustified(idWidth) + u"  "_s
                + server.name.leftJustified(nameWidth) + u"  "_s + server.country.leftJustified(countryWidth)
                + u"  "_s + ServerProvider::pingText(server) + u'\n';
        }
        m_io.out(text);
    }
    // The demo notice goes to standard error, apart from the list on standard output.
    if (std::any_of(list.cbegin(), list.cend(), [](const ServerModel &server) { return server.demo; }))
        m_io.err(connectRefusalText(ConnectRefusal::demoServer) + u'\n');
    co_return 0;
}

QCoro::Task<std::optional<QString>> Cli::loadServers()
{
    // Read before loading because a refused load may end the session; it decides whether the
    // failure reads as an expiry or as a plain signed-out refusal.
    const bool signedIn = m_app.auth->isAuthenticated();
    co_await m_app.servers->loadServers();
    if (!m_app.servers->authRequired())
        co_return std::nullopt;
    // A stored session the service refused: it expires once this returns.
    co_return signedIn ? ApiException::sessionExpired().message() : connectRefusalText(ConnectRefusal::signedOut);
}

QCoro::Task<int> Cli::login(QString email)
{
    if (email.isEmpty()) {
        // Without a terminal, standard input is taken to carry the password, so the address has to
        // come as an argument.
        if (!m_io.inIsTerminal)
            co_return fail(u"Give the e-mail address (korvi login EMAIL) when the password comes from standard input."_s);
        email = m_io.readLine(u"Email: "_s, true).value_or(QString());
    }
    if (const QString problem = AuthProvider::validateEmail(email); !problem.isEmpty())
        co_return fail(problem);
    const QString password = m_io.readLine(u"Password: "_s, false).value_or(QString());
    if (const QString problem = AuthProvider::validatePassword(password); !problem.isEmpty())
        co_return fail(problem);
    try {
        // The address is trimmed only here; the validation above ran on the text as entered.
        co_await m_app.auth->login(email.trimmed(), password);
    } catch (const ApiException &failure) {
        co_return fail(AuthProvider::loginFailureText(failure));
    }
    m_io.out(u"Signed in as "_s + m_app.auth->emailText() + u".\n"_s);
    co_return 0;
}

QCoro::Task<int> Cli::logout()
{
    // Signing out disconnects the tunnel: its state must be known first.
    co_await tunnelStateKnown();
    co_await m_app.auth->checkSession();
    // Only an account that is neither authenticated nor holding an address counts as signed out;
    // one with an address but no session still goes through logout.
    if (!m_app.auth->isAuthenticated() && m_app.auth->emailText().isEmpty()) {
        m_io.out(u"Not signed in.\n"_s);
        co_return 0;
    }
    co_await m_app.auth->logout();
    m_io.out(u"Signed out.\n"_s);
    co_return 0;
}

QCoro::Task<int> Cli::setBlockWhenDisconnected(bool on)
{
    co_await tunnelStateKnown();
    co_await m_app.settings->setBlockWhenDisconnected(on);
    m_io.out(u"Block traffic when the VPN drops: "_s + (on ? u"on"_s : u"off"_s) + u".\n"_s);
    co_return 0;
}

QCoro::Task<> Cli::tunnelStateKnown()
{
    VpnProvider *vpn = m_app.vpnProvider.get();
    // Returns at once when the state is already known; otherwise it resumes after the first
    // stateKnownChanged that finds it known.
    co_await Until(this, vpn, &VpnProvider::stateKnownChanged, [vpn] { return vpn->stateKnown(); });
}

QCoro::Task<> Cli::settle()
{
    // A session expiry is queued behind the refused load; once it has run,
    // what it and a sign-out start (a disconnect, a reload) is under way.
    co_await NextTurn{this};
    ServerProvider *servers = m_app.servers.get();
    // Waits for any server load to end, then for the VPN to stop being busy; each condition is
    // checked again on every changed signal.
    co_await Until(this, servers, &ServerProvider::changed, [servers] { return !servers->isLoading(); });
    VpnProvider *vpn = m_app.vpnProvider.get();
    co_await Until(this, vpn, &VpnProvider::changed, [vpn] { return !vpn->isBusy(); });
}

int Cli::fail(const QString &message)
{
    // Clears any progress line first, so the message starts on a clean line.
    progress({});
    m_io.err(message + u'\n');
    return 1;
}

void Cli::progress(const QString &text)
{
    // Progress is drawn only on a terminal; redirected error output never gets the control
    // sequences.
    if (!m_io.errIsTerminal)
        return;
    // Clearing when nothing is shown writes nothing.
    if (text.isEmpty() && !m_progressShown)
        return;
    // One line, rewritten in place; cleared before anything else is written.
    m_io.err(u"\r\x1b[K"_s + text);
    m_progressShown = !text.isEmpty();
}

QString Cli::coloured(const QString &text, const char *code) const
{
    // Returns plain text when colour is off or no code is given, as for a stage without a colour.
    if (!m_io.colour || !code)
        return text;
    return u"\x1b["_s + QLatin1StringView(code) + u'm' + text + u"\x1b[0m"_s;
}

namespace {

QCoro::Task<> drive(Cli *cli, CliCommand command, int *code, bool *done, QEventLoop *loop)
{
    *code = co_await cli->run(std::move(command));
    *done = true;
    // If run finishes without suspending, this quit reaches a loop that is not yet running and has
    // no effect; done lets runCommandLine skip exec() in that case.
    loop->quit();
}

} // namespace

int runCommandLine(const QStringList &arguments, CliIo io, ProviderAppOptions options)
{
    const auto parsed = parseCliArguments(arguments);
    if (const auto *usage = std::get_if<CliUsageError>(&parsed)) {
        io.err(u"korvi: "_s + usage->message + u'\n' + cliUsage(usage->command) + u'\n');
        // Usage errors exit with 2, apart from a command's failure code 1.
        return 2;
    }
    const CliCommand &command = std::get<CliCommand>(parsed);
    if (command.kind == CliCommand::Kind::help) {
        io.out(cliHelp(command.topic));
        return 0;
    }
    if (command.kind == CliCommand::Kind::version) {
        io.out(u"korvi "_s + QStringLiteral(KORVI_VERSION) + u'\n');
        return 0;
    }
    // The diagnostic lines (requests, replies, configurations) are for
    // -v; warnings still reach standard error. QT_LOGGING_RULES overrides.
    if (!command.verbose)
        QLoggingCategory::setFilterRules(u"korvi.*.debug=false"_s);

    // The commands that need the server list load it themselves and wait
    // for it; the others ask nothing of the network.
    options.loadServersAtStart = false;
    // The app, cli, code, done and loop all live in this frame while the loop runs; the driver
    // coroutine holds pointers to them.
    const auto app = buildProviderApp(std::move(options));
    Cli cli(*app, std::move(io));
    int code = 1;
    bool done = false;
    QEventLoop loop;
    // The QCoro task starts at once and runs up to its first suspension; the loop then runs until
    // drive quits it.
    auto driver = drive(&cli, command, &code, &done, &loop);
    if (!done)
        loop.exec();
    return code;
}
