/*
 * Drives the application's view models (home screen, sign-in dialog, sign-out action, drawer,
 * server selection, tray, title bar and window manager) against a UiHarness that pairs a fixture
 * HTTPS server with a simulated tunnel. Most tests build their own harness on a fresh preferences
 * file from nextPreferences. They then push a model through its public slots and check its
 * signals, the providers' state and the tunnel's call counters. Data-driven tests pair a _data
 * function that fills QTest rows with a body that fetches them. Loads, sign-ins and tunnel calls
 * finish on the event loop, so most checks wait with QTRY or qWaitFor.
 */
#include "app_drawer_model.h"
#include "auth_dialog_model.h"
#include "auth_provider.h"
#include "console.h"
#include "home_screen_model.h"
#include "navigator.h"
#include "server_list_model.h"
#include "server_provider.h"
#include "server_search.h"
#include "server_selection_model.h"
#include "settings_provider.h"
#include "sign_out.h"
#include "storage_service.h"
#include "temp_home.h"
#include "test_printers.h"
#include "test_ui_harness.h"
#include "test_vpn_helpers.h"
#include "title_bar_model.h"
#include "tray_model.h"
#include "url_launcher.h"
#include "vpn_provider.h"
#include "window_manager.h"

#include <QCoroTimer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using vpntest::kAdminMessage;

// Registers VpnStage with the meta-type system so QTest::addColumn<VpnStage> and QFETCH can carry
// it in data rows; the stage-driven tests depend on it.
Q_DECLARE_METATYPE(VpnStage)

namespace {

// Body of a successful login reply; answerLogin hands it out with status 200 so the session ends
// up holding a token.
const QByteArray kTokenReply = R"({"token":"issued-token"})";

// What the home screen asked for after one press.
struct Outcome {
    // Texts passed with errorShown, in emission order; tests compare it with an empty list or a
    // one-element list.
    QStringList errors;
    // Number of adminDialogRequested emissions seen since the probe was built.
    int adminDialogs = 0;
    int loginDialogs = 0;
};

// Tallies the home screen's three outcome signals into outcome; the model is the context object,
// so the connections end with the model. Build it before press so no emission is missed.
struct HomeProbe {
    explicit HomeProbe(HomeScreenModel &model)
    {
        // Only errorShown carries a payload; the two dialog signals are just counted.
        QObject::connect(&model, &HomeScreenModel::errorShown, &model,
                         [this](const QString &text) { outcome.errors.append(text); });
        QObject::connect(&model, &HomeScreenModel::adminDialogRequested, &model, [this] { ++outcome.adminDialogs; });
        QObject::connect(&model, &HomeScreenModel::authRequiredDialogRequested, &model,
                         [this] { ++outcome.loginDialogs; });
    }
    Outcome outcome;
};

// Presses the connect button and waits until the press has been answered.
void press(HomeScreenModel &model)
{
    // The spy is made before handleConnect, so a pressHandled emitted inside that call is still
    // counted.
    QSignalSpy handled(&model, &HomeScreenModel::pressHandled);
    model.handleConnect();
    // Waits up to 20 s for exactly one pressHandled; on timeout QTRY fails and returns from the
    // calling test function.
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 20000);
}

// Records the URLs handed to the desktop's https handler.
class BrowserStub : public QObject
{
    Q_OBJECT
public:
    // URLs passed to open, in the order they arrived.
    QList<QUrl> opened;
public Q_SLOTS:
    // Registered by name with QDesktopServices::setUrlHandler, which invokes the slot called
    // "open"; renaming it would break drawerLaunchesThroughDesktopServices.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// QtTest runs each private slot as a test function in declaration order; a slot with a _data
// suffix fills rows for its namesake, and cleanup runs after every test function.
class UiViewModelsTest : public QObject
{
    Q_OBJECT

private:
    // Each call bumps m_runs, so the first call gives <home>/prefs-1.ini and the second
    // prefs-2.ini; a harness therefore starts on a file no earlier harness wrote, unless a test
    // reuses one path on purpose.
    QString nextPreferences() { return m_home.path() + u"/prefs-%1.ini"_s.arg(++m_runs); }

    // Temporary home shared by all test functions; the preferences files live under it.
    TempHome m_home;
    // Counter behind the preferences file names; only nextPreferences changes it.
    int m_runs = 0;

private Q_SLOTS:
    void heldStartRequestsGoWithoutAFrame();
    // Special QtTest slot run after every test function, whether it passed or failed.
    void cleanup();

    void connectDecision_data();
    void connectDecision();
    void connectFailure_data();
    void connectFailure();
    void connectLogsConfigWithoutPrivateKey();
    void connectFailureAfterViewGoneShowsNothing();
    void serverCardFollowsCatalogue_data();
    void serverCardFollowsCatalogue();

    void submitRunsValidatorsFirst();
    void submitOutcome_data();
    void submitOutcome();
    void submitSendsTrimmedEmailAndPasswordAsTyped();
    void resubmitHidesBannerAtOnce();
    void closedWhileWaitingLeavesSignInToSession();

    void signOutSequence();

    void drawerHeader_data();
    void drawerHeader();
    void drawerLaunch_data();
    void drawerLaunch();
    void drawerLaunchAnswerAfterCloseIsDropped();
    void drawerLaunchesThroughDesktopServices();

    void firstLoadCheck();
    void pullToReloadKeepsList();
    void pickSelectsAndCloses();

    void serverListOrder_data();
    void serverListOrder();
    void favoritesKeptAcrossReloadsAndRestarts();

    void trayMenu_data();
    void trayMenu();
    void closeHidesToTrayOnlyWithTray();

    void killSwitchFromDrawer();
    void trafficLineWhileConnected();
    void announcesWhatMatters();

    void titleBarFollowsWindowState();
    void mainWindowResizableOnlyWhenRestored();
    void firstFrameShownAfterTheFirstFrame();
};

// Clears any opener set by drawerLaunch or drawerLaunchAnswerAfterCloseIsDropped; their lambdas
// capture locals by reference, so a leftover opener would refer to variables that no longer exist.
void UiViewModelsTest::cleanup()
{
    UrlLauncher::setOpener({});
}

void UiViewModelsTest::connectDecision_data()
{
    // The server column takes "none", "listed", "empty" or "demo"; connectDecision sets the
    // catalogue up to match.
    QTest::addColumn<VpnStage>("stage");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("server");
    // Either "stop", "start" or "login", or else the exact error text the press must show.
    QTest::addColumn<QString>("expected");

    // Stages with a tunnel up or on its way: a press disconnects whether or not a session exists,
    // so the server column matters here only for sign-in.
    for (VpnStage stage : {VpnStage::connected, VpnStage::connecting, VpnStage::authenticating, VpnStage::reconnect}) {
        const QString name = stageName(stage);
        QTest::addRow("%s, signed out: disconnects", qPrintable(name)) << stage << false << u"none"_s << u"stop"_s;
        QTest::addRow("%s, signed in: disconnects", qPrintable(name)) << stage << true << u"listed"_s << u"stop"_s;
    }
    // Idle or ending stages: signed out always gives the login dialog, whatever the catalogue
    // holds. Signed in, the catalogue decides between an error, a refusal to use a demo server, or
    // a start.
    for (VpnStage stage :
         {VpnStage::disconnected, VpnStage::disconnecting, VpnStage::noConnection, VpnStage::exiting}) {
        const QString name = stageName(stage);
        QTest::addRow("%s, signed out, no server: login dialog", qPrintable(name))
            << stage << false << u"none"_s << u"login"_s;
        QTest::addRow("%s, signed out, server: login dialog", qPrintable(name))
            << stage << false << u"listed"_s << u"login"_s;
        QTest::addRow("%s, signed in, no server", qPrintable(name))
            << stage << true << u"none"_s << u"Please select a server first."_s;
        // "empty" selects a server built with only id, name and country, which yields the
        // missing-config message.
        QTest::addRow("%s, signed in, empty config", qPrintable(name))
            << stage << true << u"empty"_s << u"Real config not found from server."_s;
        QTest::addRow("%s, signed in, server: connects", qPrintable(name)) << stage << true << u"listed"_s << u"start"_s;
        QTest::addRow("%s, signed in, demonstration server: never connected", qPrintable(name))
            << stage << true << u"demo"_s
            << u"Demo servers are for preview only. Real servers appear once the server list can be loaded."_s;
    }
}

// A window that never shows a frame still signs in and loads the servers:
// the held start-up requests go when the wait for the frame runs out.
void UiViewModelsTest::heldStartRequestsGoWithoutAFrame()
{
    // The harness is queried at once, so the start-up server load is still pending.
    UiHarness ui(nextPreferences(), {}, true);
    QVERIFY(ui.app->servers->isLoading());
    QVERIFY(ui.settle());
    // The fixture catalogue holds three servers, and exactly one list request shows the held
    // start-up requests went out once, not twice.
    QCOMPARE(ui.app->servers->servers().size(), 3);
    QCOMPARE(ui.serverListRequests(), 1);
}

void UiViewModelsTest::connectDecision()
{
    QFETCH(VpnStage, stage);
    QFETCH(bool, signedIn);
    QFETCH(QString, server);
    QFETCH(QString, expected);

    UiHarness ui(nextPreferences());
    // A 401 on the list endpoint leaves no server chosen and sets the catalogue's authRequired
    // flag, which the wait below polls.
    if (server == u"none"_s) {
        // A refused list leaves the catalogue empty with nothing chosen.
        for (const QString &target : {u"/api/servers?per_page=200"_s})
            ui.server.answer(target, FixtureReply{401, R"({"message":"Unauthenticated."})"});
        QVERIFY(QTest::qWaitFor([&] { return ui.app->servers->authRequired(); }, 20000));
    } else if (server == u"demo"_s) {
        // The list cannot be had: demonstration servers stand in.
        ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{404, {}});
        // The start-up load first: the loading flag tells only of the load
        // that ended last, and the harness waits on it before going away.
        QVERIFY(QTest::qWaitFor([&] { return !ui.app->servers->isLoading(); }, 20000));
        // Reloads on purpose: the start-up load may already have received the normal list before
        // the 404 answer was set.
        QCoro::waitFor(ui.app->servers->loadServers());
        // Dereferences the selection, relying on the fallback to demonstration servers having
        // chosen one.
        QVERIFY(ui.app->servers->selectedServer()->demo);
    } else {
        // "listed" and "empty" start from the fixture catalogue once the start-up requests have
        // settled.
        QVERIFY(ui.settle());
    }
    if (server == u"empty"_s) {
        ServerModel bare;
        bare.id = u"bare"_s;
        bare.name = u"Bare"_s;
        bare.country = u"Germany"_s;
        QCoro::waitFor(ui.app->servers->selectServer(bare));
    }
    if (signedIn)
        ui.signIn(u"user@example.org"_s);
    QCOMPARE(ui.app->auth->isAuthenticated(), signedIn);
    // Forces the provider into the row's stage; QVERIFY fails the row if the harness cannot reach
    // it.
    QVERIFY(ui.reportStage(stage));
    // Baselines are taken after setup, so the differences below count only the tunnel calls made
    // by the press.
    const int startsBefore = ui.tunnel->calls.start;
    const int stopsBefore = ui.tunnel->calls.stop;

    // The model is built after the stage and session are set, so it starts from that state.
    HomeScreenModel model;
    HomeProbe probe(model);
    press(model);

    const int starts = ui.tunnel->calls.start - startsBefore;
    const int stops = ui.tunnel->calls.stop - stopsBefore;
    // The stage is compared without waiting: by the time pressHandled fires, a stop has already
    // brought the provider to disconnected.
    if (expected == u"stop"_s) {
        QCOMPARE(stops, 1);
        QCOMPARE(starts, 0);
        QCOMPARE(ui.app->vpnProvider->stage(), VpnStage::disconnected);
        QVERIFY(probe.outcome.errors.isEmpty());
        QCOMPARE(probe.outcome.loginDialogs, 0);
    } else if (expected == u"start"_s) {
        // A start reaches connected only later, hence QTRY here where the stop branch compares at
        // once.
        QCOMPARE(starts, 1);
        QCOMPARE(stops, 0);
        QVERIFY(probe.outcome.errors.isEmpty());
        QCOMPARE(probe.outcome.adminDialogs, 0);
        QTRY_COMPARE(ui.app->vpnProvider->stage(), VpnStage::connected);
    } else if (expected == u"login"_s) {
        QCOMPARE(probe.outcome.loginDialogs, 1);
        QVERIFY(probe.outcome.errors.isEmpty());
        QCOMPARE(starts + stops, 0);
    } else {
        // The remaining rows carry the error text itself in expected: exactly one error, no dialog
        // and no tunnel call.
        QCOMPARE(probe.outcome.errors, QStringList{expected});
        QCOMPARE(probe.outcome.loginDialogs, 0);
        QCOMPARE(starts + stops, 0);
    }
}

void UiViewModelsTest::connectFailure_data()
{
    // The text the simulated tunnel fails its start with.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("adminDialog");
    QTest::addColumn<QString>("message");
    // The first two rows give a cause mentioning access in two spellings, mixed case and capitals;
    // both must lead to the admin dialog carrying kAdminMessage.
    QTest::newRow("access is denied") << u"Access is denied."_s << true
                                      << kAdminMessage;
    QTest::newRow("ACCESS in capitals") << u"ACCESS refused by policy"_s << true
                                        << kAdminMessage;
    QTest::newRow("network") << u"network is unreachable"_s << false
                             << u"Failed to start connection. Please check your internet connection."_s;
    QTest::newRow("other cause") << u"interface busy"_s << false << u"Failed to start VPN: interface busy"_s;
}

void UiViewModelsTest::connectFailure()
{
    QFETCH(QString, cause);
    QFETCH(bool, adminDialog);
    QFETCH(QString, message);

    SimulatedTunnel::Script script;
    // Makes the simulated tunnel's start call fail with the row's text instead of connecting.
    script.startFailure = cause;
    UiHarness ui(nextPreferences(), script);
    QVERIFY(ui.settle());
    ui.signIn(u"user@example.org"_s);

    HomeScreenModel model;
    HomeProbe probe(model);
    // The error box is hidden before any press.
    QVERIFY(!model.errorBoxShown());
    press(model);

    QCOMPARE(probe.outcome.adminDialogs, adminDialog ? 1 : 0);
    // Admin-rights failures go to the dialog alone, with no errorShown; other causes emit exactly
    // one error text.
    QCOMPARE(probe.outcome.errors, adminDialog ? QStringList() : QStringList{message});
    // The error box shows the same text.
    QVERIFY(model.errorBoxShown());
    QCOMPARE(model.errorText(), message);
    // The failed start settles back to disconnected only after the press has been answered.
    QTRY_COMPARE(ui.app->vpnProvider->stage(), VpnStage::disconnected);

    // The next connect clears the message and with it the box.
    ui.tunnel->script.startFailure.reset();
    // startFailure was reset just above, so this second press starts the tunnel normally.
    press(model);
    QVERIFY(!model.errorBoxShown());
    QCOMPARE(model.errorText(), QString());
}

void UiViewModelsTest::connectLogsConfigWithoutPrivateKey()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    ui.signIn(u"user@example.org"_s);

    QStringList lines;
    // Console lines reach the lambda only while the sink is in scope, that is for the whole press.
    ScopedConsoleSink sink([&lines](const QString &line) { lines.append(line); });
    HomeScreenModel model;
    press(model);

    // Keeps only the lines that contain the config prefix anywhere in them.
    const QStringList configLines = lines.filter(u"SERVER CONFIG: "_s);
    QVERIFY(!configLines.isEmpty());
    // The key's value is written as kCredentialMask rather than the fixture's key.
    QVERIFY(configLines.first().contains(u"PrivateKey = "_s + kCredentialMask));
    // Every captured line is checked, not just the config dump, so the key must not leak through
    // any other message.
    for (const QString &line : std::as_const(lines))
        QVERIFY2(!line.contains(kUiServerPrivateKey), qPrintable(line));
}

// A home screen deleted while its start call is still pending must show nothing, even though the
// call then fails.
void UiViewModelsTest::connectFailureAfterViewGoneShowsNothing()
{
    SimulatedTunnel::Script script;
    script.startFailure = u"Access is denied."_s;
    // hold keeps the tunnel's start call pending until release, so the model can be deleted
    // between the call and its answer.
    script.hold = true;
    UiHarness ui(nextPreferences(), script);
    QVERIFY(ui.settle());
    ui.signIn(u"user@example.org"_s);

    int shown = 0;
    // Allocated on the heap so it can be deleted while the press is still running.
    auto *model = new HomeScreenModel;
    QObject::connect(model, &HomeScreenModel::adminDialogRequested, model, [&shown] { ++shown; });
    QObject::connect(model, &HomeScreenModel::errorShown, model, [&shown] { ++shown; });
    model->handleConnect();
    // The model is only deleted once the tunnel has actually received the start call.
    QTRY_COMPARE(ui.tunnel->calls.start, 1);
    delete model;
    // Releasing after the delete means the failure arrives with no view left to show it.
    ui.tunnel->release();

    // The provider is no longer busy once it has handled the failed start.
    QTRY_VERIFY(!ui.app->vpnProvider->isBusy());
    // Neither the admin dialog nor an error was requested after the model went away.
    QCOMPARE(shown, 0);
    // The holder still records the failure for the error box.
    QCOMPARE(ui.app->vpnProvider->errorMessage(), kAdminMessage);
}

void UiViewModelsTest::serverCardFollowsCatalogue_data()
{
    using Look = HomeScreenModel::CardLook;
    // "loading" checks right after start-up, "refused" answers 401, and "demo" settles first.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<Look>("look");
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<QString>("pingLine");
    QTest::addColumn<QString>("tapOpens");
    // The em dash stands for an unknown ping while nothing is chosen.
    QTest::newRow("loading") << u"loading"_s << false << Look::Loading << false << u"Ping: \u2014"_s << u"servers"_s;
    QTest::newRow("sign-in required") << u"refused"_s << false << Look::SignIn << true << u"Ping: \u2014"_s
                                      << u"sign-in"_s;
    // The catalogue's flag decides, not the session.
    QTest::newRow("sign-in required, signed in")
        << u"refused"_s << true << Look::SignIn << true << u"Ping: \u2014"_s << u"sign-in"_s;
    // The demonstration servers' pings are drawn at random: the line is
    // compared with the chosen server's.
    QTest::newRow("server chosen") << u"demo"_s << false << Look::Server << false << QString() << u"servers"_s;
}

void UiViewModelsTest::serverCardFollowsCatalogue()
{
    QFETCH(QString, catalogue);
    QFETCH(bool, signedIn);
    QFETCH(HomeScreenModel::CardLook, look);
    QFETCH(bool, highlighted);
    QFETCH(QString, pingLine);
    QFETCH(QString, tapOpens);

    UiHarness ui(nextPreferences());
    if (catalogue == u"refused"_s) {
        ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{401, "{}"});
        // Waits for both flags, so the refused load has fully ended before the card is read.
        QVERIFY(QTest::qWaitFor([&] { return ui.app->servers->authRequired() && !ui.app->servers->isLoading(); }, 20000));
    } else if (catalogue == u"demo"_s) {
        QVERIFY(ui.settle());
    } else {
        // Checked straight after construction, while the start-up load is still running.
        QVERIFY(ui.app->servers->isLoading());
    }
    if (signedIn)
        ui.signIn(u"user@example.org"_s);

    HomeScreenModel model;
    QCOMPARE(model.cardLook(), look);
    QCOMPARE(model.cardHighlighted(), highlighted);
    // Only the row that settles ends up with a selected server.
    QCOMPARE(model.cardHasServer(), catalogue == u"demo"_s);
    if (catalogue == u"demo"_s) {
        const ServerModel &chosen = *ui.app->servers->selectedServer();
        QVERIFY(chosen.ping.has_value());
        // The expected line is built the same way, for example a ping of 42 gives "Ping: 42 ms".
        QCOMPARE(model.pingLine(), u"Ping: %1 ms"_s.arg(*chosen.ping));
        QCOMPARE(model.cardTitle(), chosen.country);
        QCOMPARE(model.cardCountryCode(), ui.app->servers->selectedCountryCode());
    } else {
        QCOMPARE(model.pingLine(), pingLine);
        // With no server on the card, the title falls back to the placeholder text.
        QCOMPARE(model.cardTitle(), u"Select a Server"_s);
    }

    // Both spies sit on the shell's navigator, which the card's tap goes through.
    QSignalSpy signIn(&ui.shell->navigator(), &Navigator::authDialogRequested);
    QSignalSpy servers(&ui.shell->navigator(), &Navigator::serverSelectionRequested);
    // A tap opens exactly one of the two: sign-in when the catalogue needs it, the server list
    // otherwise.
    model.tapCard();
    QCOMPARE(signIn.count(), tapOpens == u"sign-in"_s ? 1 : 0);
    QCOMPARE(servers.count(), tapOpens == u"servers"_s ? 1 : 0);
    // Lets the start-up load that the loading row left running finish before the harness goes out
    // of scope.
    if (catalogue == u"loading"_s)
        QVERIFY(ui.settle());
}

void UiViewModelsTest::submitRunsValidatorsFirst()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    AuthDialogModel model;
    // Both fields empty: the validators must stop the request before anything is sent.
    model.submit(QString(), QString());
    // Both messages are set by the same submit, not just the first failing field's.
    QCOMPARE(model.emailError(), u"Email is required"_s);
    QCOMPARE(model.passwordError(), u"Password is required"_s);
    QVERIFY(!model.busy());
    // The fixture server never saw a login request.
    QVERIFY(!ui.server.targets().contains(u"/public/api/login"_s));
}

void UiViewModelsTest::submitOutcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("banner");
    // A null banner marks the success row; the body below checks the success signal and the
    // session instead of an error.
    QTest::newRow("signed in") << 200 << kTokenReply << QString();
    QTest::newRow("refused") << 401 << QByteArray(R"({"message":"nope"})")
                             << u"Invalid credentials. Please check your email and password."_s;
    // The expected text comes from ApiException::serverError, so the row follows whatever that
    // message says.
    QTest::newRow("server failure") << 500 << QByteArray("{}") << ApiException::serverError().message();
}

void UiViewModelsTest::submitOutcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, banner);

    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    // The reply is queued before submit, so the dialog's request meets this answer.
    ui.answerLogin(status, body);
    // Baseline for the reload that a successful sign-in starts.
    const int listRequestsBefore = ui.serverListRequests();

    AuthDialogModel model;
    QSignalSpy succeeded(&model, &AuthDialogModel::succeeded);
    model.submit(u"user@example.org"_s, u"secret"_s);
    // Waits up to 20 s for the request to finish, whichever way it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), 20000);

    QVERIFY(!model.busy());
    // isNull, not isEmpty, tells the success row apart, because the row passes QString().
    if (banner.isNull()) {
        QCOMPARE(succeeded.count(), 1);
        // The first recorded emission's first argument is the success text shown to the user.
        QCOMPARE(succeeded.first().first().toString(), u"\u2713 Signed in successfully!"_s);
        QVERIFY(!model.hasError());
        QVERIFY(ui.app->auth->isAuthenticated());
        // The dialog started a reload of the server list.
        QTRY_VERIFY(ui.serverListRequests() > listRequestsBefore);
    } else {
        QCOMPARE(succeeded.count(), 0);
        QVERIFY(model.hasError());
        QCOMPARE(model.errorText(), banner);
        QVERIFY(!ui.app->auth->isAuthenticated());
    }
}

void UiViewModelsTest::submitSendsTrimmedEmailAndPasswordAsTyped()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    ui.answerLogin(200, kTokenReply);
    AuthDialogModel model;
    // The email is padded with spaces, and the password is only spaces; that password passes the
    // required check, which refuses only empty input.
    model.submit(u"  user@example.org  "_s, u"   "_s);
    QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), 20000);

    QByteArray loginBody;
    // Scans every recorded request and keeps the body of the last login request.
    for (const HttpsRequest &request : ui.server.requests()) {
        if (request.path == u"/public/api/login"_s)
            loginBody = request.body;
    }
    const QJsonObject sent = QJsonDocument::fromJson(loginBody).object();
    QCOMPARE(sent.value(u"email"_s).toString(), u"user@example.org"_s);
    // The password is sent as typed, its spaces kept.
    QCOMPARE(sent.value(u"password"_s).toString(), u"   "_s);
    // The session stores the trimmed email, the same one that was sent.
    QCOMPARE(ui.app->auth->email(), std::optional(u"user@example.org"_s));
}

void UiViewModelsTest::resubmitHidesBannerAtOnce()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    // The first attempt is refused so that a banner is up before the resubmit.
    ui.answerLogin(401, "{}");
    AuthDialogModel model;
    model.submit(u"user@example.org"_s, u"wrong"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!model.busy(), 20000);
    QVERIFY(model.hasError());

    // The next answer is delayed 300 ms, so the checks below run while the request is still in
    // flight.
    ui.answerLogin(200, kTokenReply, 300ms);
    model.submit(u"user@example.org"_s, u"right"_s);
    // Before the answer: banner gone, button busy, and Enter sends nothing more.
    QVERIFY(!model.hasError());
    QVERIFY(model.busy());
    // A second submit while busy must not send another request.
    model.submit(u"user@example.org"_s, u"right"_s);
    QTRY_VERIFY(!model.busy());
    QVERIFY(!model.hasError());
    // Two login requests in all: the refused one and a single one for the two later submits.
    QCOMPARE(ui.server.targets().count(u"/public/api/login"_s), 2);
}

void UiViewModelsTest::closedWhileWaitingLeavesSignInToSession()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    // The delay keeps the sign-in pending while the dialog is deleted.
    ui.answerLogin(200, kTokenReply, 300ms);

    // The session notifies at the start and at the very end of a sign-in.
    QSignalSpy session(ui.app->auth.get(), &AuthProvider::changed);
    int succeeded = 0;
    auto *model = new AuthDialogModel;
    QObject::connect(model, &AuthDialogModel::succeeded, model, [&succeeded] { ++succeeded; });
    model->submit(u"user@example.org"_s, u"secret"_s);
    // The baseline is taken after submit, so only a reload that the finished sign-in starts would
    // raise the count.
    const int listRequestsBefore = ui.serverListRequests();
    // Deleted while the login request is still in flight.
    delete model;

    // The session goes on and completes the sign-in without the dialog.
    QTRY_COMPARE_WITH_TIMEOUT(session.count(), 2, 20000);
    QVERIFY(ui.app->auth->isAuthenticated());
    QCOMPARE(succeeded, 0);
    // No server-list reload follows; a dialog that stays open starts one, as submitOutcome shows.
    QCOMPARE(ui.serverListRequests(), listRequestsBefore);
    QVERIFY(!ui.app->servers->isLoading());
}

void UiViewModelsTest::signOutSequence()
{
    UiHarness ui(nextPreferences());
    // A refused list sets authRequired before sign-in, so the sign-out's catalogue notification
    // shows a real change.
    ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{401, "{}"});
    QVERIFY(QTest::qWaitFor([&] { return ui.app->servers->authRequired(); }, 20000));
    ui.signIn(u"user@example.org"_s);

    QStringList events;
    SignOutAction action;
    QObject::connect(&action, &SignOutAction::closeRequested, &action, [&] { events << u"close"_s; });
    QObject::connect(&action, &SignOutAction::signedOut, &action,
                     [&](const QString &message) { events << u"message: "_s + message; });
    // Every connection uses action as its context, so all of them end when the action does.
    QObject::connect(ui.app->auth.get(), &AuthProvider::changed, &action,
                     [&] { events << u"session: "_s + (ui.app->auth->isAuthenticated() ? u"in"_s : u"out"_s); });
    QObject::connect(ui.app->servers.get(), &ServerProvider::changed, &action, [&] {
        events << u"catalogue: authRequired="_s + (ui.app->servers->authRequired() ? u"1"_s : u"0"_s);
    });

    QSignalSpy done(&action, &SignOutAction::signedOut);
    action.signOut();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);

    // At least four events are required; when it fails, the message shows the whole joined
    // sequence.
    QVERIFY2(events.size() >= 4, qPrintable(events.join(u" | "_s)));
    QCOMPARE(events.first(), u"close"_s);
    // The session must be ended right after the close, before the catalogue reacts.
    QCOMPARE(events.at(1), u"session: out"_s);
    QCOMPARE(events.last(), u"message: Signed out successfully."_s);
    // Other notifications may come in between; only the catalogue's last one before the message is
    // fixed.
    QCOMPARE(events.at(events.size() - 2), u"catalogue: authRequired=0"_s);
    QVERIFY(!ui.app->auth->isAuthenticated());
}

void UiViewModelsTest::drawerHeader_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("badge");
    // Signed out, the header shows a fixed text and no badge.
    QTest::newRow("signed out") << u"out"_s << u"Premium VPN Service"_s << false;
    QTest::newRow("signed in") << u"email"_s << u"user@example.org"_s << true;
    // A session restored from a stored token has no email, so the header falls back to
    // "Authenticated".
    QTest::newRow("signed in without address") << u"token"_s << u"Authenticated"_s << true;
}

void UiViewModelsTest::drawerHeader()
{
    QFETCH(QString, session);
    QFETCH(QString, header);
    QFETCH(bool, badge);

    UiHarness ui(nextPreferences());
    if (session == u"email"_s) {
        ui.signIn(u"user@example.org"_s);
    } else if (session == u"token"_s) {
        // Stores a token and re-checks the session, giving a signed-in state without an email.
        QCoro::waitFor(ui.app->storage->saveToken(u"stored-token"_s));
        QCoro::waitFor(ui.app->auth->checkSession());
    }
    AppDrawerModel model;
    QCOMPARE(model.headerText(), header);
    QCOMPARE(model.isAuthenticated(), badge);
    // The webmail host comes from the fixture server's host set.
    QCOMPARE(model.webmailHost(), ui.server.hosts().webmailHost);
}

void UiViewModelsTest::drawerLaunch_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("messages");
    // "throw" makes the opener raise, and the drawer's message then carries the exception's text.
    QTest::newRow("opened") << u"yes"_s << QStringList();
    QTest::newRow("not opened") << u"no"_s << QStringList{u"Could not open the link."_s};
    QTest::newRow("launcher error") << u"throw"_s << QStringList{u"Error opening link: no browser found"_s};
}

void UiViewModelsTest::drawerLaunch()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, messages);

    UiHarness ui(nextPreferences());
    QList<QUrl> asked;
    // Replaces the URL opener with a coroutine that records each URL and answers as the row says.
    UrlLauncher::setOpener([&asked, answer](QUrl url) -> QCoro::Task<bool> {
        asked.append(url);
        // An exception thrown in the coroutine is stored in the task and rethrown when the drawer
        // awaits it.
        if (answer == u"throw"_s)
            throw std::runtime_error("no browser found");
        co_return answer == u"yes"_s;
    });

    AppDrawerModel model;
    QStringList events;
    QObject::connect(&model, &AppDrawerModel::closeRequested, &model, [&] { events << u"close"_s; });
    QObject::connect(&model, &AppDrawerModel::messageShown, &model, [&](const QString &text) { events << text; });

    model.openClientArea();
    QTRY_COMPARE(asked.size(), 1);
    // The client-area URL is the portal host followed by a fixed path and query.
    QCOMPARE(asked.first().toString(),
             u"https://"_s + ui.server.hosts().portalHost + u"/clientportal/index.php?fuse=home&view=login"_s);
    // The close comes first, then the row's message, if the row has one.
    QTRY_COMPARE(events, QStringList{u"close"_s} + messages);

    // Cleared so the webmail launch is checked on its own.
    events.clear();
    model.openWebmail();
    QTRY_COMPARE(asked.size(), 2);
    QCOMPARE(asked.last().toString(), u"https://"_s + ui.server.hosts().webmailHost + u"/"_s);
    QTRY_COMPARE(events, QStringList{u"close"_s} + messages);
}

void UiViewModelsTest::drawerLaunchAnswerAfterCloseIsDropped()
{
    UiHarness ui(nextPreferences());
    bool answered = false;
    UrlLauncher::setOpener([&answered](QUrl) -> QCoro::Task<bool> {
        // A 50 ms wait inside the opener lets the drawer be deleted before the answer comes.
        QTimer timer;
        timer.start(50ms);
        co_await timer;
        answered = true;
        co_return false;
    });
    int messages = 0;
    auto *model = new AppDrawerModel;
    QObject::connect(model, &AppDrawerModel::messageShown, model, [&messages] { ++messages; });
    model->openWebmail();
    // Deleted right after the launch, while the opener is still waiting.
    delete model;
    // Waits for the opener to finish, so its answer arrives after the drawer is gone.
    QTRY_VERIFY(answered);
    // Runs any queued deliveries before counting, so a late message would be caught.
    QCoreApplication::processEvents();
    QCOMPARE(messages, 0);
}

void UiViewModelsTest::drawerLaunchesThroughDesktopServices()
{
    UiHarness ui(nextPreferences());
    BrowserStub browser;
    // cleanup reset the opener, so the drawer goes through QDesktopServices; https URLs now reach
    // browser.open instead of a real browser.
    QDesktopServices::setUrlHandler(u"https"_s, &browser, "open");
    AppDrawerModel model;
    QSignalSpy messages(&model, &AppDrawerModel::messageShown);
    model.openWebmail();
    QTRY_COMPARE(browser.opened.size(), 1);
    // Only the host is compared, since the full URL's form is not what this test is about.
    QCOMPARE(browser.opened.first().host(), QUrl(u"https://"_s + ui.server.hosts().webmailHost).host());
    QCoreApplication::processEvents();
    // A successful launch shows no message.
    QCOMPARE(messages.count(), 0);
    // Unregistered before browser is destroyed at the end of this scope, so later tests cannot
    // reach it.
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void UiViewModelsTest::firstLoadCheck()
{
    // A load running (the start-up one): nothing more is started.
    {
        UiHarness ui(nextPreferences());
        QVERIFY(ui.app->servers->isLoading());
        // A changed notification is taken as a sign that a load was started.
        QSignalSpy notifications(ui.app->servers.get(), &ServerProvider::changed);
        ServerSelectionModel model;
        model.firstLoadCheck();
        QCOMPARE(notifications.count(), 0);
        // Lets the start-up load finish before this harness is destroyed.
        QVERIFY(ui.settle());
    }
    // A list at hand: nothing is started.
    {
        UiHarness ui(nextPreferences());
        QVERIFY(ui.settle());
        QSignalSpy notifications(ui.app->servers.get(), &ServerProvider::changed);
        ServerSelectionModel model;
        QCOMPARE(model.bodyState(), ServerSelectionModel::BodyState::List);
        model.firstLoadCheck();
        QCOMPARE(notifications.count(), 0);
    }
    // Empty and idle (sign-in required): exactly one load.
    {
        UiHarness ui(nextPreferences());
        ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{401, "{}"});
        QVERIFY(QTest::qWaitFor([&] { return ui.app->servers->authRequired(); }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return !ui.app->servers->isLoading(); }, 20000));
        QSignalSpy notifications(ui.app->servers.get(), &ServerProvider::changed);
        ServerSelectionModel model;
        QCOMPARE(model.bodyState(), ServerSelectionModel::BodyState::Empty);
        model.firstLoadCheck();
        // Exactly one notification: the check started a load.
        QCOMPARE(notifications.count(), 1);
        QCOMPARE(model.bodyState(), ServerSelectionModel::BodyState::Progress);
        // A second check while that load runs starts nothing.
        model.firstLoadCheck();
        QCOMPARE(notifications.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!ui.app->servers->isLoading(), 20000);
        // The answer is still 401, so the body returns to Empty once the load ends.
        QCOMPARE(model.bodyState(), ServerSelectionModel::BodyState::Empty);
    }
}

void UiViewModelsTest::pullToReloadKeepsList()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    // The reload fails with a 404 after 200 ms, long enough for the second pull to land while it
    // runs.
    ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{404, "{}", "application/json", 200ms});
    const int requestsBefore = ui.serverListRequests();
    ServerSelectionModel model;
    QList<ServerSelectionModel::BodyState> bodies;
    // Records the body state at every change, to show the list is never swapped out while
    // reloading.
    QObject::connect(&model, &ServerSelectionModel::changed, &model, [&] { bodies.append(model.bodyState()); });

    model.refresh();
    QVERIFY(model.refreshing());
    QVERIFY(ui.app->servers->isLoading());
    // A second pull while the first reload runs starts nothing more.
    model.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!model.refreshing(), 20000);

    QVERIFY(!bodies.isEmpty());
    // Every recorded state is List: a failed reload keeps the servers already shown.
    for (ServerSelectionModel::BodyState body : std::as_const(bodies))
        QCOMPARE(body, ServerSelectionModel::BodyState::List);
    // One reload asks the candidate addresses in turn; a second one would ask them again.
    const int perLoad = ui.serverListRequests() - requestsBefore;
    QVERIFY(perLoad > 0);
    model.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!model.refreshing(), 20000);
    // Exactly double: for example, if one reload asks two addresses the total must be four, which
    // also proves the second pull during the first reload added nothing.
    QCOMPARE(ui.serverListRequests() - requestsBefore, 2 * perLoad);
}

void UiViewModelsTest::pickSelectsAndCloses()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    ServerSelectionModel model;
    QSignalSpy closed(&model, &ServerSelectionModel::closeRequested);
    QVERIFY(model.servers()->rowCount() >= 3);
    // The row is copied before the pick, so the check does not depend on the list after selection.
    const ServerModel third = model.servers()->serverAt(2);
    model.pick(2);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(ui.app->servers->selectedServerId(), third.id);
}

void UiViewModelsTest::serverListOrder_data()
{
    QTest::addColumn<QStringList>("favorites");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("listed");
    // The panel lists de-1 Frankfurt (Germany), fi-1 Helsinki (Finland),
    // us-1 New York (United States), in that order.
    QTest::newRow("catalogue order") << QStringList() << QString() << QStringList{u"de-1"_s, u"fi-1"_s, u"us-1"_s};
    QTest::newRow("a favourite first") << QStringList{u"us-1"_s} << QString()
                                       << QStringList{u"us-1"_s, u"de-1"_s, u"fi-1"_s};
    // Marked us-1 before fi-1, yet listed fi-1 first: favourites keep catalogue order, not marking
    // order.
    QTest::newRow("favourites in catalogue order") << QStringList{u"us-1"_s, u"fi-1"_s} << QString()
                                                   << QStringList{u"fi-1"_s, u"us-1"_s, u"de-1"_s};
    // An id the catalogue lacks neither shows up nor moves anything.
    QTest::newRow("an unknown id changes nothing") << QStringList{u"gone-1"_s} << QString()
                                                   << QStringList{u"de-1"_s, u"fi-1"_s, u"us-1"_s};
    // Matches the country regardless of case: "FIN" finds Finland.
    QTest::newRow("by country") << QStringList() << u"FIN"_s << QStringList{u"fi-1"_s};
    QTest::newRow("by name") << QStringList() << u"york"_s << QStringList{u"us-1"_s};
    // "e" matches all three entries, and the favourite still leads.
    QTest::newRow("filtered, favourites still first") << QStringList{u"us-1"_s} << u"e"_s
                                                      << QStringList{u"us-1"_s, u"de-1"_s, u"fi-1"_s};
    // Nothing matches, which gives the NoMatch body and its text.
    QTest::newRow("nothing matches") << QStringList{u"us-1"_s} << u"tokyo"_s << QStringList();
}

void UiViewModelsTest::serverListOrder()
{
    QFETCH(QStringList, favorites);
    QFETCH(QString, query);
    QFETCH(QStringList, listed);

    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    // Favourites are set before the model is built, so the model starts with this order.
    for (const QString &id : std::as_const(favorites))
        QCoro::waitFor(ui.app->servers->setFavorite(id, true));
    ServerSelectionModel model;
    model.setQuery(query);
    QCOMPARE(model.servers()->ids(), listed);
    QCOMPARE(model.bodyState(),
             listed.isEmpty() ? ServerSelectionModel::BodyState::NoMatch : ServerSelectionModel::BodyState::List);
    if (listed.isEmpty()) {
        // The query is quoted in the text, for example "No servers match "tokyo".".
        QCOMPARE(model.noMatchText(), u"No servers match \"%1\"."_s.arg(query));
        return;
    }
    // A pick takes the row as listed.
    QSignalSpy closed(&model, &ServerSelectionModel::closeRequested);
    // Row 0 of the filtered, reordered list is what gets selected.
    model.pick(0);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(ui.app->servers->selectedServerId(), listed.first());
}

void UiViewModelsTest::favoritesKeptAcrossReloadsAndRestarts()
{
    // Both harnesses share this file, so the second one stands for a restart.
    const QString prefs = nextPreferences();
    // Looks the row up each time, since starring moves rows.
    const auto rowOf = [](ServerSelectionModel &model, const QString &id) {
        return int(model.servers()->ids().indexOf(id));
    };
    {
        UiHarness ui(prefs);
        QVERIFY(ui.settle());
        ServerSelectionModel model;
        model.toggleFavorite(rowOf(model, u"us-1"_s));
        QTRY_COMPARE(ui.app->servers->favoriteIds(), QStringList{u"us-1"_s});
        model.toggleFavorite(rowOf(model, u"fi-1"_s));
        QTRY_COMPARE(ui.app->servers->favoriteIds(), (QStringList{u"us-1"_s, u"fi-1"_s}));
        // The star moves the row at once.
        QCOMPARE(model.servers()->ids(), (QStringList{u"fi-1"_s, u"us-1"_s, u"de-1"_s}));
        // Unstarring fi-1 removes only it, and us-1 stays.
        model.toggleFavorite(rowOf(model, u"fi-1"_s));
        QTRY_COMPARE(ui.app->servers->favoriteIds(), QStringList{u"us-1"_s});
        model.toggleFavorite(rowOf(model, u"de-1"_s));
        QTRY_COMPARE(ui.app->servers->favoriteIds(), (QStringList{u"us-1"_s, u"de-1"_s}));

        // Stand-ins during an outage and a refused list say nothing about
        // what the service lists.
        ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{404, {}});
        QCoro::waitFor(ui.app->servers->loadServers());
        QVERIFY(ui.app->servers->selectedServer()->demo);
        ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{401, "{}"});
        QCoro::waitFor(ui.app->servers->loadServers());
        QVERIFY(ui.app->servers->authRequired());
        // Neither the demo load nor the refused load touched the favourites, in memory or in
        // storage.
        QCOMPARE(ui.app->servers->favoriteIds(), (QStringList{u"us-1"_s, u"de-1"_s}));
        QCOMPARE(QCoro::waitFor(ui.app->storage->getFavoriteServerIds()), (QStringList{u"us-1"_s, u"de-1"_s}));
    }
    {
        // After a restart the favourites are back; the service has dropped
        // New York since, and with it the favourite.
        UiHarness ui(prefs);
        QVERIFY(ui.settle());
        QCOMPARE(ui.app->servers->favoriteIds(), (QStringList{u"us-1"_s, u"de-1"_s}));
        // Builds the fixture list minus its last entry, which the checks below show to be us-1.
        QJsonDocument list = QJsonDocument::fromJson(kUiServers);
        QJsonObject body = list.object();
        QJsonArray servers = body[u"data"_s].toArray();
        servers.removeLast();
        body[u"data"_s] = servers;
        ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{200, QJsonDocument(body).toJson()});
        QCoro::waitFor(ui.app->servers->loadServers());
        // A favourite the service no longer lists is dropped from memory and from storage.
        QCOMPARE(ui.app->servers->favoriteIds(), QStringList{u"de-1"_s});
        QCOMPARE(QCoro::waitFor(ui.app->storage->getFavoriteServerIds()), QStringList{u"de-1"_s});
        ServerSelectionModel model;
        // Two rows remain, with the favourite de-1 first.
        QCOMPARE(model.servers()->ids(), (QStringList{u"de-1"_s, u"fi-1"_s}));
    }
}

void UiViewModelsTest::trayMenu_data()
{
    QTest::addColumn<VpnStage>("stage");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<QString>("startFailure");
    QTest::addColumn<QString>("actionText");
    // "start", "stop", "login", "admin", or the error's text.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("signed out: the window asks for a sign-in")
        << VpnStage::disconnected << false << true << QString() << u"Connect"_s << u"login"_s;
    QTest::newRow("no server: the window says so") << VpnStage::disconnected << true << false << QString()
                                                   << u"Connect"_s << u"Please select a server first."_s;
    QTest::newRow("connects") << VpnStage::disconnected << true << true << QString() << u"Connect"_s << u"start"_s;
    QTest::newRow("rights missing: the admin dialog")
        << VpnStage::disconnected << true << true << u"Access is denied."_s << u"Connect"_s << u"admin"_s;
    QTest::newRow("start fails: its message") << VpnStage::noConnection << true << true << u"interface busy"_s
                                              << u"Connect"_s << u"Failed to start VPN: interface busy"_s;
    QTest::newRow("connected: disconnects") << VpnStage::connected << true << true << QString() << u"Disconnect"_s
                                            << u"stop"_s;
    // Reconnecting still disconnects, even signed out and without a server.
    QTest::newRow("reconnecting: disconnects") << VpnStage::reconnect << false << false << QString()
                                               << u"Disconnect"_s << u"stop"_s;
}

void UiViewModelsTest::trayMenu()
{
    QFETCH(VpnStage, stage);
    QFETCH(bool, signedIn);
    QFETCH(bool, withServer);
    QFETCH(QString, startFailure);
    QFETCH(QString, actionText);
    QFETCH(QString, outcome);

    UiHarness ui(nextPreferences());
    if (withServer) {
        QVERIFY(ui.settle());
    } else {
        // Without a server the list is refused, and the wait covers the load's end as well.
        ui.server.answer(u"/api/servers?per_page=200"_s, FixtureReply{401, "{}"});
        QVERIFY(QTest::qWaitFor([&] { return ui.app->servers->authRequired() && !ui.app->servers->isLoading(); },
                                20000));
    }
    if (signedIn)
        ui.signIn(u"user@example.org"_s);
    if (!startFailure.isEmpty())
        ui.tunnel->script.startFailure = startFailure;
    QVERIFY(ui.reportStage(stage));
    // The window sits in the tray.
    QQuickWindow window;
    // The window is registered but never shown, which is how it sits in the tray.
    ui.shell->windows().ensureInitialized(&window);

    TrayModel tray;
    QCOMPARE(tray.actionText(), actionText);
    QVERIFY(tray.actionEnabled());
    QSignalSpy snackBars(&ui.shell->navigator(), &Navigator::snackBarRequested);
    QSignalSpy adminDialogs(&ui.shell->navigator(), &Navigator::adminDialogRequested);
    QSignalSpy loginDialogs(&ui.shell->navigator(), &Navigator::loginRequiredDialogRequested);
    QSignalSpy handled(&tray, &TrayModel::actionHandled);
    const int startsBefore = ui.tunnel->calls.start;
    const int stopsBefore = ui.tunnel->calls.stop;
    tray.toggleConnection();
    QTRY_COMPARE_WITH_TIMEOUT(handled.count(), 1, 20000);

    const int starts = ui.tunnel->calls.start - startsBefore;
    const int stops = ui.tunnel->calls.stop - stopsBefore;
    // Starts and stops leave the window hidden; every other outcome shows it.
    const bool quiet = outcome == u"start"_s || outcome == u"stop"_s;
    // Only a refusal or a failure brings the window back.
    QCOMPARE(window.isVisible(), !quiet);
    QCOMPARE(loginDialogs.count(), outcome == u"login"_s ? 1 : 0);
    QCOMPARE(adminDialogs.count(), outcome == u"admin"_s ? 1 : 0);
    if (outcome == u"start"_s) {
        QCOMPARE(starts, 1);
        QTRY_COMPARE(ui.app->vpnProvider->stage(), VpnStage::connected);
        QCOMPARE(tray.actionText(), u"Disconnect"_s);
        QCOMPARE(tray.look(), TrayModel::Look::Protected);
    } else if (outcome == u"stop"_s) {
        QCOMPARE(stops, 1);
        QCOMPARE(ui.app->vpnProvider->stage(), VpnStage::disconnected);
        QCOMPARE(tray.actionText(), u"Connect"_s);
    } else if (outcome == u"login"_s) {
        QCOMPARE(starts + stops, 0);
    } else if (outcome != u"admin"_s) {
        QCOMPARE(snackBars.count(), 1);
        QCOMPARE(snackBars.first().at(0).toString(), outcome);
        QCOMPARE(snackBars.first().at(1).toBool(), true);
    }
    // Dialog outcomes come without a snack bar.
    if (outcome == u"login"_s || outcome == u"admin"_s)
        QCOMPARE(snackBars.count(), 0);
}

void UiViewModelsTest::closeHidesToTrayOnlyWithTray()
{
    WindowManager windows;
    QQuickWindow window;
    windows.ensureInitialized(&window);
    TrayModel tray;
    QSignalSpy hidden(&windows, &WindowManager::hiddenToTray);
    QSignalSpy notices(&tray, &TrayModel::noticeRequested);
    // The test changes the application-wide quit setting, so the guard restores it when the
    // function ends.
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    const auto restoreQuit = qScopeGuard([quitOnLastWindow] {
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    });

    // With the icon: a close only hides, and the first one says so.
    windows.setTrayAvailable(true);
    // Offering a tray turns off quitting on the last window close.
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
    windows.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // close returns false: the close was turned into a hide.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(notices.count(), 1);
    tray.showWindow();
    QVERIFY(window.isVisible());
    // A close through the manager hides the window too, but the notice is not repeated.
    windows.close();
    QVERIFY(!window.isVisible());
    QCOMPARE(hidden.count(), 2);
    QCOMPARE(notices.count(), 1);

    // The icon going away brings a hidden window back: nothing else could.
    windows.setTrayAvailable(false);
    QVERIFY(window.isVisible());
    // Without a tray, the last window closing quits the application again.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());

    // Without it a close closes, as it always did.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    // The real close is not counted as a hide.
    QCOMPARE(hidden.count(), 2);
}

void UiViewModelsTest::killSwitchFromDrawer()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    AppDrawerModel drawer;
    QSignalSpy errors(&drawer, &AppDrawerModel::errorShown);
    QVERIFY(!drawer.blockWhenDisconnected());

    drawer.setBlockWhenDisconnected(true);
    QTRY_VERIFY(drawer.blockWhenDisconnected());
    // The tunnel was told to block, and the setting was saved.
    QCOMPARE(ui.tunnel->calls.blockWhenDisconnected, std::optional(true));
    QVERIFY(QCoro::waitFor(ui.app->storage->getBlockWhenDisconnected()));

    // The tunnel cannot follow: the switch stays on and the message shows.
    ui.tunnel->script.blockFailure = u"nftables refused the table"_s;
    QSignalSpy changes(&drawer, &AppDrawerModel::changed);
    drawer.setBlockWhenDisconnected(false);
    QTRY_COMPARE(errors.count(), 1);
    QVERIFY2(errors.first().at(0).toString().contains(u"nftables refused the table"_s),
             qPrintable(errors.first().at(0).toString()));
    // At least one change notification, so a view can put the switch back on.
    QVERIFY(changes.count() >= 1);
    QVERIFY(drawer.blockWhenDisconnected());
    // Storage still holds true, matching the tunnel that refused the change.
    QVERIFY(QCoro::waitFor(ui.app->storage->getBlockWhenDisconnected()));
}

void UiViewModelsTest::trafficLineWhileConnected()
{
    UiHarness ui(nextPreferences());
    QVERIFY(ui.settle());
    HomeScreenModel model;
    // No traffic line while not connected.
    QCOMPARE(model.trafficLine(), QString());

    QVERIFY(ui.reportStage(VpnStage::connected));
    TunnelTraffic traffic;
    // 1.2 × 1024 × 1024 gives 1258291 bytes, shown as "1.2 MiB"; 340 × 1024 gives 348160, shown as
    // "340 KiB".
    traffic.received = quint64(1.2 * 1024 * 1024);
    traffic.sent = 340 * 1024;
    // A handshake 12 s ago, so the line ends in " s ago".
    traffic.latestHandshake = QDateTime::currentDateTimeUtc().addSecs(-12);
    QSignalSpy updates(&model, &HomeScreenModel::trafficChanged);
    ui.tunnel->reportTraffic(traffic);
    QTRY_VERIFY(updates.count() >= 1);
    QVERIFY2(model.trafficLine().startsWith(u"\u2193 1.2 MiB  \u2191 340 KiB \u00b7 handshake "_s),
             qPrintable(model.trafficLine()));
    QVERIFY(model.trafficLine().endsWith(u" s ago"_s));
    // The handshake ages with the timer's tick, also without new figures.
    const int before = int(updates.count());
    QTRY_VERIFY_WITH_TIMEOUT(updates.count() > before, 5000);

    QVERIFY(ui.reportStage(VpnStage::disconnected));
    // Disconnecting clears the line at once.
    QCOMPARE(model.trafficLine(), QString());
}

void UiViewModelsTest::announcesWhatMatters()
{
    SimulatedTunnel::Script script;
    script.startFailure = u"interface busy"_s;
    UiHarness ui(nextPreferences(), script);
    QVERIFY(ui.settle());
    ui.signIn(u"user@example.org"_s);
    HomeScreenModel model;
    QSignalSpy announced(&model, &HomeScreenModel::announced);

    // Each stage change is announced in turn; the failed press then adds its own error text.
    QVERIFY(ui.reportStage(VpnStage::connected));
    QVERIFY(ui.reportStage(VpnStage::reconnect));
    QVERIFY(ui.reportStage(VpnStage::disconnected));
    press(model);
    QStringList texts;
    for (const QList<QVariant> &arguments : std::as_const(announced))
        texts.append(arguments.at(0).toString());
    QCOMPARE(texts, (QStringList{u"Connected, protected"_s, u"Connection lost, reconnecting"_s,
                                 u"Disconnected, not protected"_s, u"Failed to start VPN: interface busy"_s}));
    // After the failed start the button is back to Connect, and the state reads not protected.
    QCOMPARE(model.connectActionText(), u"Connect"_s);
    QCOMPARE(model.connectDescription(), u"Not Protected"_s);
}

void UiViewModelsTest::titleBarFollowsWindowState()
{
    WindowManager windows;
    QQuickWindow window;
    windows.ensureInitialized(&window);
    // A size below the screen, so the window starts restored and the middle button offers
    // Maximize.
    window.resize(900, 700);
    windows.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TitleBarModel bar;
    // Waits, because the bar picks up the window state asynchronously.
    QTRY_COMPARE(bar.middleTooltip(), u"Maximize"_s);
    QCOMPARE(bar.middleKind(), WindowButtonGlyph::Kind::Maximize);

    bar.toggleMaximize();
    QTRY_VERIFY(bar.maximized());
    QCOMPARE(bar.middleTooltip(), u"Restore"_s);
    QCOMPARE(bar.middleKind(), WindowButtonGlyph::Kind::Restore);

    // Restored from outside the bar: the bar follows the event.
    window.showNormal();
    QTRY_VERIFY(!bar.maximized());
    QCOMPARE(bar.middleTooltip(), u"Maximize"_s);
}

void UiViewModelsTest::mainWindowResizableOnlyWhenRestored()
{
    WindowManager windows;
    QQuickWindow window;
    // The spy is set before initialisation, so changes made during setup are counted too.
    QSignalSpy resizable(&windows, &WindowManager::resizableChanged);
    windows.ensureInitialized(&window);
    // Applying the main-window options sets the frameless flag, the title and the minimum size
    // checked below.
    QCoro::waitFor(windows.waitUntilReadyToShow(WindowOptions::mainWindow()));
    QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window.title(), u"PELM Ruzuvodoz"_s);
    // Resizing by the edges goes through the platform, which keeps this.
    QCOMPARE(window.minimumSize(), QSize(800, 600));

    windows.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(windows.resizable());
    windows.maximize();
    QTRY_VERIFY(!windows.resizable());
    windows.unmaximize();
    QTRY_VERIFY(windows.resizable());
    // At least three changes across setup, maximize and unmaximize.
    QVERIFY(resizable.count() >= 3);
}

void UiViewModelsTest::firstFrameShownAfterTheFirstFrame()
{
    WindowManager windows;
    QQuickWindow window;
    QSignalSpy shown(&windows, &WindowManager::firstFrameShownChanged);
    // Counts the frames the window actually swapped.
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    windows.ensureInitialized(&window);
    // Nothing is reported before the window has been shown.
    QVERIFY(!windows.firstFrameShown());

    window.resize(300, 200);
    windows.show();
    QTRY_VERIFY(windows.firstFrameShown());
    QVERIFY(swapped.count() >= 1);
    // Told once, however many frames follow.
    window.update();
    QTRY_VERIFY(swapped.count() >= 2);
    QCoreApplication::processEvents();
    // One notification, however many frames followed.
    QCOMPARE(shown.count(), 1);
}

// Creates the application object and runs every test slot; the moc include that follows is needed
// because BrowserStub and the test class declare Q_OBJECT in this file.
QTEST_MAIN(UiViewModelsTest)
#include "test_ui_view_models.moc"
