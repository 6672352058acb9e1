/*
 * Exercises AuthProvider over the fixture hosts and StorageService of AccountEnv. checkSession
 * only reads the store. login posts credentials to the panel host and stores the token and trimmed
 * email, then registers the device with the new token, trying the API host before the panel host.
 * Each login tested here emits changed twice, the first time before any request. Logout and
 * session expiry clear the token and email but keep the selected server; expiry comes through the
 * API client's onUnauthorized hook and runs queued.
 */
#include "account_env.h"
#include "file_size_limit.h"
#include "api_exception.h"
#include "auth_provider.h"
#include "test_printers.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kLogin = u"/public/api/login"_s;
const QString kRegister = u"/api/device_register"_s;

} // namespace

class AuthProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A session counts only with a non-empty token, and the stored email is reported either way.
    void checkSession_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("empty store") << std::optional<QString>() << std::optional<QString>() << false;
        QTest::newRow("token and email") << std::optional(u"tok"_s) << std::optional(u"a@b.example"_s) << true;
        QTest::newRow("email without token") << std::optional<QString>() << std::optional(u"a@b.example"_s) << false;
        QTest::newRow("empty token") << std::optional(QString()) << std::optional(u"a@b.example"_s) << false;
    }
    void checkSession()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(std::optional<QString>, email);
        QFETCH(bool, signedIn);
        AccountEnv env;
        if (token)
            runTask(env.store.saveToken(*token));
        if (email)
            runTask(env.store.saveEmail(*email));
        AuthProvider auth(env.api, env.store);
        QSignalSpy changed(&auth, &AuthProvider::changed);
        runTask(auth.checkSession());
        // checkSession emits changed exactly once, whatever the store holds.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(auth.isAuthenticated(), signedIn);
        QCOMPARE(auth.email(), email);
        // The service is not asked.
        QVERIFY(env.apiHost.requests().isEmpty());
        QVERIFY(env.panelHost.requests().isEmpty());
    }

    void loginSignsInAfterRegistration()
    {
        AccountEnv env;
        // Login is answered by the panel host. Registration fails with a 404 on the API host and
        // succeeds on the panel host.
        env.panelHost.answer(kLogin, {200, "{\"token\":\"tok-9\"}", "application/json", {}});
        env.apiHost.answer(kRegister, {404, {}, {}, {}});
        env.panelHost.answer(kRegister, {200, "{}", "application/json", {}});
        AuthProvider auth(env.api, env.store);
        QSignalSpy changed(&auth, &AuthProvider::changed);
        // What listeners see at each notification.
        QList<std::pair<bool, qsizetype>> seen;
        connect(&auth, &AuthProvider::changed, this, [&] {
            seen.append({auth.isAuthenticated(), env.panelHost.requests().size()});
        });

        // Surrounding spaces are trimmed from the email before it is stored and reported.
        runTask(auth.login(u"  user@example.com  "_s, u"pw"_s));
        QCOMPARE(changed.size(), 2);
        QVERIFY(auth.isAuthenticated());
        QCOMPARE(auth.email(), std::optional(u"user@example.com"_s));
        QCOMPARE(runTask(env.store.getToken()), std::optional(u"tok-9"_s));
        QCOMPARE(runTask(env.store.getEmail()), std::optional(u"user@example.com"_s));
        // First notification before anything was sent, the second after the
        // registration reached its second candidate.
        QCOMPARE(seen, (QList<std::pair<bool, qsizetype>>{{false, 0}, {true, 2}}));
        // The registration request uses the token that the login just returned.
        QCOMPARE(env.panelHost.requests().last().header("Authorization"), QByteArray("Bearer tok-9"));
    }

    void failedRegistrationStillSignsIn()
    {
        AccountEnv env;
        env.panelHost.answer(kLogin, {200, "{\"token\":\"tok\"}", "application/json", {}});
        // Both registration candidates fail, yet the login result stands and changed still fires
        // twice.
        env.apiHost.answer(kRegister, {404, {}, {}, {}});
        env.panelHost.answer(kRegister, {404, {}, {}, {}});
        AuthProvider auth(env.api, env.store);
        QSignalSpy changed(&auth, &AuthProvider::changed);
        runTask(auth.login(u"user@example.com"_s, u"pw"_s));
        QCOMPARE(changed.size(), 2);
        QVERIFY(auth.isAuthenticated());
    }

    void refusedLoginLeavesStateAsItWas()
    {
        AccountEnv env;
        // A 401 on login maps to the credentials message, not to the session-expired message used
        // for the server list.
        env.panelHost.answer(kLogin, {401, "{\"message\":\"no\"}", "application/json", {}});
        AuthProvider auth(env.api, env.store);
        QSignalSpy changed(&auth, &AuthProvider::changed);
        try {
            runTask(auth.login(u"user@example.com"_s, u"bad"_s));
            QFAIL("the sign-in succeeded");
        } catch (const ApiException &failure) {
            QCOMPARE(failure.message(), u"Invalid credentials. Please check your email and password."_s);
        }
        // changed still fires twice. Nothing was stored, and registration was never attempted, so
        // the API host saw no request.
        QCOMPARE(changed.size(), 2);
        QVERIFY(!auth.isAuthenticated());
        QCOMPARE(auth.email(), std::nullopt);
        QCOMPARE(runTask(env.store.getToken()), std::nullopt);
        QVERIFY(env.apiHost.requests().isEmpty());
    }

    void storeFailureBecomesUnknown()
    {
        AccountEnv env;
        env.panelHost.answer(kLogin, {200, "{\"token\":\"tok\"}", "application/json", {}});
        // The prefs path lies under /dev/null, which is not a directory, so the settings file
        // cannot be written even though the login request itself succeeds.
        StorageService broken(std::make_unique<SodiumTokenSealer>(env.folder.filePath(u"key2"_s)),
                              u"/dev/null/prefs.ini"_s);
        // This ApiService runs on the broken store, so the whole sign-in goes through it.
        ApiService api(broken, env.hosts(), 10s);
        AuthProvider auth(api, broken);
        QSignalSpy changed(&auth, &AuthProvider::changed);
        try {
            runTask(auth.login(u"user@example.com"_s, u"pw"_s));
            QFAIL("the sign-in succeeded");
        } catch (const ApiException &failure) {
            // A storage failure surfaces as an unknown ApiException that carries the store's
            // message.
            QCOMPARE(failure.type(), ApiExceptionType::unknown);
            QVERIFY(failure.message().contains(u"cannot be written"_s));
        }
        QCOMPARE(changed.size(), 2);
        QVERIFY(!auth.isAuthenticated());
    }

    void sessionIsStoredWholeOrNotAtAll()
    {
        AccountEnv env;
        env.panelHost.answer(kLogin, {200, "{\"token\":\"tok\"}", "application/json", {}});
        AuthProvider auth(env.api, env.store);
        {
            // While this zero limit is held, the login's write fails and login throws; the next
            // write after the block succeeds.
            const FileSizeLimit full(0);
            QVERIFY_THROWS_EXCEPTION(ApiException, runTask(auth.login(u"a@example.com"_s, u"pw"_s)));
        }
        QVERIFY(!auth.isAuthenticated());
        // Nothing lingers to be written by the next successful write either.
        runTask(env.store.setSelectedServerId(u"srv"_s));
        // A second store over the folder's files reads back only what reached disk: the server id,
        // but neither half of the failed session.
        StorageService restarted(std::make_unique<SodiumTokenSealer>(env.folder.filePath(u"token.key"_s)),
                                 env.folder.filePath(u"prefs.ini"_s));
        QCOMPARE(runTask(restarted.getToken()), std::nullopt);
        QCOMPARE(runTask(restarted.getEmail()), std::nullopt);
        QCOMPARE(runTask(restarted.getSelectedServerId()), std::optional(u"srv"_s));
    }

    void logoutClearsSessionAndCallsBack()
    {
        AccountEnv env;
        runTask(env.store.saveToken(u"tok"_s));
        runTask(env.store.saveEmail(u"a@b.example"_s));
        runTask(env.store.setSelectedServerId(u"srv-3"_s));
        AuthProvider auth(env.api, env.store);
        runTask(auth.checkSession());
        QStringList events;
        connect(&auth, &AuthProvider::changed, this, [&] { events << u"changed"_s; });
        // The callback records whether the provider still looked signed in when it ran.
        auth.onLogout = [&] { events << (auth.isAuthenticated() ? u"callback signed in"_s : u"callback"_s); };
        QSignalSpy snackBar(&auth, &AuthProvider::snackBarRequested);

        runTask(auth.logout());
        // changed comes before the logout callback, and the callback already sees the signed-out
        // state.
        QCOMPARE(events, (QStringList{u"changed"_s, u"callback"_s}));
        QVERIFY(!auth.isAuthenticated());
        QCOMPARE(auth.email(), std::nullopt);
        QCOMPARE(runTask(env.store.getToken()), std::nullopt);
        QCOMPARE(runTask(env.store.getEmail()), std::nullopt);
        // Logout removes the token and email but keeps the selected server, and it requests no
        // snack bar.
        QCOMPARE(runTask(env.store.getSelectedServerId()), std::optional(u"srv-3"_s));
        QCOMPARE(snackBar.size(), 0);
    }

    void expiryOnlyEndsAHeldSession_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void expiryOnlyEndsAHeldSession()
    {
        QFETCH(bool, signedIn);
        AccountEnv env;
        if (signedIn)
            runTask(env.store.saveToken(u"tok"_s));
        runTask(env.store.saveEmail(u"a@b.example"_s));
        AuthProvider auth(env.api, env.store);
        runTask(auth.checkSession());
        int callbacks = 0;
        auth.onLogout = [&] { ++callbacks; };
        QSignalSpy changed(&auth, &AuthProvider::changed);
        QSignalSpy snackBar(&auth, &AuthProvider::snackBarRequested);

        // The path the API client takes on a refused server list; the expiry
        // runs queued, after the refused request's caller.
        env.api.onUnauthorized();
        // Nothing happens synchronously; the expiry is delivered only once the event loop runs.
        QCOMPARE(changed.size(), 0);
        QCoreApplication::processEvents();
        // Only a held session is ended: changed, the logout callback and one snack bar each happen
        // once, and none of them happen when no token was stored.
        QCOMPARE(changed.size(), signedIn ? 1 : 0);
        QCOMPARE(callbacks, signedIn ? 1 : 0);
        QCOMPARE(snackBar.size(), signedIn ? 1 : 0);
        if (signedIn) {
            QCOMPARE(snackBar.first().first().toString(), u"Session expired. Please sign in again."_s);
            // Expiry clears the stored email as well.
            QCOMPARE(runTask(env.store.getEmail()), std::nullopt);
        } else {
            // A signed-out state is left exactly as it is.
            QCOMPARE(auth.email(), std::optional(u"a@b.example"_s));
        }
        QVERIFY(!auth.isAuthenticated());
    }

    void serverListRefusalStartsExpiry()
    {
        AccountEnv env;
        runTask(env.store.saveToken(u"tok"_s));
        // The first server-list candidate refuses, which throws and triggers the provider's
        // expiry.
        env.apiHost.answer(u"/api/servers?per_page=200"_s, {401, {}, "application/json", {}});
        AuthProvider auth(env.api, env.store);
        runTask(auth.checkSession());
        QSignalSpy snackBar(&auth, &AuthProvider::snackBarRequested);
        QVERIFY_THROWS_EXCEPTION(ApiException, runTask(env.api.fetchServers()));
        // QTRY_COMPARE spins the event loop until the queued expiry posts its snack bar.
        QTRY_COMPARE(snackBar.size(), 1);
        QVERIFY(!auth.isAuthenticated());
        // Expiry also removes the token from the store.
        QCOMPARE(runTask(env.store.getToken()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AuthProviderTest)
#include "test_auth_provider.moc"
