/*
 * Builds the program's real providers over a local HTTPS fixture and a scripted simulated tunnel,
 * so UI tests can drive them the way the app does. The constructor registers a canned server-list
 * reply, gives the tunnel to the shell while keeping a raw pointer to it, then builds the
 * providers; `app` points into the shell. The helpers drive coroutines to completion with
 * `QCoro::waitFor`, or poll provider state with `QTest::qWaitFor`, which runs the event loop. The
 * destructor waits for any server load still running.
 */
#include "test_ui_harness.h"

#include "auth_provider.h"
#include "server_provider.h"
#include "vpn_provider.h"
#include "storage_service.h"

#include <QCoroTask>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

const QString kUiServerPrivateKey = u"yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs="_s;
const QByteArray kUiServers =
    R"({"data":[{"id":"de-1","name":"Frankfurt","country":"Germany","ping":24,"config":"[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\nAddress = 10.8.0.2/32\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\nEndpoint = 203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0"},{"id":"fi-1","name":"Helsinki","country":"Finland","ping":41,"config":"[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\nAddress = 10.8.0.3/32\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\nEndpoint = 203.0.113.6:51820\nAllowedIPs = 0.0.0.0/0"},{"id":"us-1","name":"New York","country":"United States","ping":78,"config":"[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\nAddress = 10.8.0.4/32\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\nEndpoint = 203.0.113.7:51820\nAllowedIPs = 0.0.0.0/0"}]})";

UiHarness::UiHarness(const QString &preferencesFile, SimulatedTunnel::Script script, bool holdRequests)
{
    // The reply is registered before `buildProviders`, so any list request made while the
    // providers are built already finds it.
    server.answer(u"/api/servers?per_page=200"_s, FixtureReply{200, kUiServers});
    auto component = std::make_unique<SimulatedTunnel>(std::move(script));
    // The raw pointer outlives the move of ownership into the options and then the shell, and
    // stays valid only while `shell` lives.
    tunnel = component.get();
    ProviderAppOptions options;
    options.hosts = server.hosts();
    options.requestTimeout = std::chrono::seconds(10);
    options.preferencesFile = preferencesFile;
    options.tunnel = std::move(component);
    options.holdRequests = holdRequests;
    shell = std::make_unique<AppShell>(std::move(options));
    shell->buildProviders();
    // `app` belongs to the shell; resetting `shell` leaves it dangling.
    app = &shell->app();
}

UiHarness::~UiHarness()
{
    // A request cut off by tearing the client down would leave its coroutine
    // suspended for good; the app never does that, so neither do the tests.
    if (!QTest::qWaitFor([this] { return !app->servers->isLoading(); }, 20000))
        qWarning("a server load was still running when the harness went away");
}

bool UiHarness::settle()
{
    // True only when loading has ended with at least one server listed. A failed or empty load
    // returns false after 20 s.
    return QTest::qWaitFor([this] { return !app->servers->isLoading() && !app->servers->servers().isEmpty(); }, 20000);
}

void UiHarness::signIn(const QString &email)
{
    // The token and e-mail are stored before `checkSession`, so the check finds a session the way
    // a restart would. Each `waitFor` returns only when its coroutine ends.
    QCoro::waitFor(app->storage->saveToken(u"stored-token"_s));
    QCoro::waitFor(app->storage->saveEmail(email));
    QCoro::waitFor(app->auth->checkSession());
}

void UiHarness::answerLogin(int status, const QByteArray &body, std::chrono::milliseconds delay)
{
    server.answer(u"/public/api/login"_s, FixtureReply{status, body, "application/json", delay});
}

bool UiHarness::reportStage(VpnStage stage)
{
    using S = TunnelComponent::Stage;
    // Built once on first call. `value()` returns a default-constructed stage for any key missing
    // from the table.
    static const QHash<VpnStage, S> reports{
        {VpnStage::disconnected, S::disconnected}, {VpnStage::connecting, S::connecting},
        {VpnStage::authenticating, S::authenticating}, {VpnStage::connected, S::connected},
        {VpnStage::disconnecting, S::disconnecting}, {VpnStage::reconnect, S::reconnecting},
        {VpnStage::noConnection, S::noConnection}, {VpnStage::exiting, S::exiting},
    };
    tunnel->reportStage(reports.value(stage));
    // False if the connection state has not reached `stage` within 5 s of the report.
    return QTest::qWaitFor([this, stage] { return app->vpnProvider->stage() == stage; }, 5000);
}

int UiHarness::serverListRequests() const
{
    // Counts each recorded request whose target contains "servers", query string included, so
    // every repeated list load is counted.
    int count = 0;
    for (const QString &target : server.targets())
        count += target.contains(u"servers"_s) ? 1 : 0;
    return count;
}
