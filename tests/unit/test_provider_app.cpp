/*
 * Tests that buildProviderApp wires the authentication, server catalogue and VPN providers
 * together and starts all three restoring operations at once: restoring the stored session,
 * loading the server list and initialising the tunnel. Each test seeds a token and email through a
 * StorageService opened over the same per-run preferences and key files that the built app reads,
 * so setup reaches the app only through those files. A fixture HTTPS host answers the server list,
 * and counting requests to that one target shows whether, and how often, the catalogue was loaded.
 * Signal handlers then record the order in which the providers react to a logout or an expired
 * session.
 */
#include "account_env.h"
#include "auth_provider.h"
#include "provider_app.h"
#include "server_provider.h"
#include "simulated_tunnel.h"
#include "test_printers.h"
#include "vpn_provider.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The first-page request of the server list; counting requests to exactly this target measures
// catalogue loads.
const QString kFirst = u"/api/servers?per_page=200"_s;

} // namespace

class ProviderAppTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    HttpsFixture m_api;
    HttpsFixture m_panel;
    // Raised in init so every test function gets its own preferences and key files; without it a
    // token saved by one test would sign in the next.
    int m_run = 0;
    // Non-owning pointer into the tunnel handed to the app, valid only while the app built by the
    // current test lives.
    SimulatedTunnel *m_tunnel = nullptr;

    QString prefsFile() const { return m_folder.filePath(u"prefs-%1.ini"_s.arg(m_run)); }
    QString keyFile() const { return m_folder.filePath(u"key-%1"_s.arg(m_run)); }
    // A second storage view over the app's own files, used to seed state before build and inspect
    // it afterwards.
    std::unique_ptr<StorageService> store() const
    {
        return std::make_unique<StorageService>(std::make_unique<SodiumTokenSealer>(keyFile()), prefsFile());
    }

    // Builds the full app around a fresh simulated tunnel that runs the given script, with the API
    // and panel hosts pointed at the fixtures.
    std::unique_ptr<ProviderApp> build(SimulatedTunnel::Script script = {})
    {
        auto tunnel = std::make_unique<SimulatedTunnel>(std::move(script));
        // Taken before the move, because ownership passes to the app.
        m_tunnel = tunnel.get();
        ProviderAppOptions options;
        options.hosts = m_api.hosts();
        options.hosts->panelHost = m_panel.host();
        options.requestTimeout = 10s;
        options.preferencesFile = prefsFile();
        options.sealer = std::make_unique<SodiumTokenSealer>(keyFile());
        options.tunnel = std::move(tunnel);
        return buildProviderApp(std::move(options));
    }

    // Persists a session before build, so the app starts already authenticated.
    void signIn() const
    {
        const auto s = store();
        runTask(s->saveToken(u"tok"_s));
        runTask(s->saveEmail(u"user@example.com"_s));
    }

    qsizetype serverRequests() const { return m_api.targets().count(kFirst); }

private Q_SLOTS:
    void init()
    {
        ++m_run;
        // Re-answered before every test, because expiredSessionIsEndedOnce replaces this answer
        // with a 401 on the shared fixture.
        m_api.answer(kFirst, {200, "[{\"id\":\"a\"},{\"id\":\"b\"}]", "application/json", {}});
    }

    void startsTheThreeRestoringOperations()
    {
        signIn();
        const auto before = serverRequests();
        const auto app = build();
        // All three are under way when the graph is handed back.
        QCOMPARE(m_tunnel->calls.initialize, 1);
        QVERIFY(app->auth->isAuthenticated());
        QCOMPARE(app->auth->email(), std::optional(u"user@example.com"_s));
        QVERIFY(app->servers->isLoading());

        // No choice is stored, so once loading ends the first listed server is selected.
        QTRY_VERIFY(!app->servers->isLoading());
        QCOMPARE(app->servers->selectedServerId(), u"a"_s);
        QCOMPARE(serverRequests(), before + 1);
        QCOMPARE(m_api.requests().last().header("Authorization"), QByteArray("Bearer tok"));
    }

    void serverLoadAtStartCanBeLeftOut()
    {
        signIn();
        const auto before = serverRequests();
        auto tunnel = std::make_unique<SimulatedTunnel>();
        m_tunnel = tunnel.get();
        ProviderAppOptions options;
        options.hosts = m_api.hosts();
        options.preferencesFile = prefsFile();
        options.sealer = std::make_unique<SodiumTokenSealer>(keyFile());
        options.tunnel = std::move(tunnel);
        // With this off, only the session restore and the tunnel initialisation run.
        options.loadServersAtStart = false;
        const auto app = buildProviderApp(std::move(options));
        // The other two are under way; the network is not asked.
        QCOMPARE(m_tunnel->calls.initialize, 1);
        QVERIFY(app->auth->isAuthenticated());
        QVERIFY(!app->servers->isLoading());
        // Waiting for the tunnel state lets initialisation finish before checking that no server
        // request went out meanwhile.
        QTRY_VERIFY(app->vpnProvider->stateKnown());
        QCOMPARE(serverRequests(), before);
    }

    void failedTunnelInitialisationDoesNotStopStartUp()
    {
        ConsoleCapture console;
        SimulatedTunnel::Script script;
        // Initialisation fails with this message; the catalogue load must still complete, and the
        // error is only logged.
        script.initializeFailure = u"no tunnel here"_s;
        const auto app = build(script);
        QTRY_VERIFY(!app->servers->isLoading());
        QCOMPARE(app->servers->servers().size(), 2);
        QTRY_VERIFY(!console.starting(u"VPN Provider init error: "_s).isEmpty());
    }

    void logoutDisconnectsAndReloads()
    {
        signIn();
        const auto app = build();
        QTRY_VERIFY(!app->servers->isLoading());
        ServerModel server;
        server.id = u"de-1"_s;
        server.config = u"[Interface]\nPrivateKey = k\n[Peer]\nPublicKey = p\nAllowedIPs = 0.0.0.0/0"_s;
        runTask(app->vpnProvider->connect(server));
        QTRY_COMPARE(app->vpnProvider->stage(), VpnStage::connected);
        const auto before = serverRequests();

        // Logout stops the tunnel and starts one reload; both happen asynchronously, hence the
        // waits.
        runTask(app->auth->logout());
        QTRY_COMPARE(m_tunnel->calls.stop, 1);
        QTRY_COMPARE(serverRequests(), before + 1);
        QTRY_VERIFY(!app->servers->isLoading());
        // The reload goes out without a token.
        QVERIFY(m_api.requests().last().header("Authorization").isEmpty());
        QTRY_COMPARE(app->vpnProvider->stage(), VpnStage::disconnected);
    }

    void expiredSessionIsEndedOnce()
    {
        signIn();
        // A stored choice that must outlive the session end.
        runTask(store()->setSelectedServerId(u"b"_s));
        // Every load, with or without a token, is refused from now on.
        m_api.answer(kFirst, {401, "{\"message\":\"Unauthenticated.\"}", "application/json", {}});
        const auto before = serverRequests();
        const auto app = build();
        QSignalSpy snackBar(app->auth.get(), &AuthProvider::snackBarRequested);
        QStringList events;
        connect(app->servers.get(), &ServerProvider::changed, this, [&] {
            events << u"catalogue loading=%1 authRequired=%2"_s.arg(app->servers->isLoading())
                          .arg(app->servers->authRequired());
        });
        connect(app->auth.get(), &AuthProvider::changed, this,
                [&] { events << (app->auth->isAuthenticated() ? u"session in"_s : u"session out"_s); });

        // The refused load, then the reload of the logout callback, refused
        // too but without a token: that one must not end the session again.
        QTRY_COMPARE(serverRequests(), before + 2);
        QTRY_VERIFY(!app->servers->isLoading());
        // Time for any further reload to show up; a count still at two proves the tokenless
        // refusal did not start another logout.
        QTest::qWait(300);
        QCOMPARE(serverRequests(), before + 2);
        QCOMPARE(snackBar.size(), 1);
        QCOMPARE(snackBar.first().first().toString(), u"Session expired. Please sign in again."_s);
        QVERIFY(!app->auth->isAuthenticated());
        QVERIFY(app->servers->authRequired());
        QVERIFY(app->servers->servers().isEmpty());
        const auto s = store();
        QCOMPARE(runTask(s->getToken()), std::nullopt);
        QCOMPARE(runTask(s->getSelectedServerId()), std::optional(u"b"_s));
        // The catalogue shows its sign-in state before the session is cleared
        // and the reload starts.
        QCOMPARE(events, (QStringList{u"catalogue loading=0 authRequired=1"_s, u"session out"_s,
                                      u"catalogue loading=1 authRequired=0"_s, u"catalogue loading=0 authRequired=1"_s}));
    }
};

QTEST_GUILESS_MAIN(ProviderAppTest)
#include "test_provider_app.moc"
