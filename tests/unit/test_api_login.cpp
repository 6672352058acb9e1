/*
 * Drives ApiService::login against local HTTPS fixtures and checks four things: the ApiException
 * type and message for each reply status and body, the token taken from successful replies, the
 * exact request sent, and how time-outs, refused connections and untrusted certificates are
 * reported. Each row builds a fresh AccountEnv, or its own store and fixture, so nothing carries
 * over between rows. loginFailure turns a thrown ApiException into an optional, so table rows can
 * compare it directly.
 */
#include "account_env.h"
#include "api_exception.h"
#include "test_printers.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The failure of a sign-in, or none when it succeeded.
std::optional<ApiException> loginFailure(AccountEnv &env, const QString &email = u"user@example.com"_s,
                                         const QString &password = u"pw"_s)
{
    // runTask rethrows the task's failure, so an ApiException from login lands in the catch; any
    // other exception passes through and fails the test.
    try {
        runTask(env.api.login(email, password));
    } catch (const ApiException &failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

class ApiLoginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Per the rows, 401 always gives the fixed credentials text and 5xx the fixed server text. 422
    // takes its text from the body, other statuses without a message fall back to the status
    // number, and a success without a usable token is an unknown-type failure.
    void statusTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ApiExceptionType>("type");
        QTest::addColumn<QString>("message");

        const QByteArray json = "application/json";
        const QString invalidCredentials = u"Invalid credentials. Please check your email and password."_s;
        const QString noToken = u"FormatException: Login response did not contain a token."_s;
        QTest::newRow("401 whatever the body") << 401 << json << QByteArray("{\"message\":\"Locked out\"}")
                                               << ApiExceptionType::badRequest << invalidCredentials;
        // The blank message is passed over, and the first element of the email entry in errors
        // supplies the text.
        QTest::newRow("422 errors first member") << 422 << json
                                                 << QByteArray("{\"message\":\"  \",\"errors\":{\"email\":[\"The email "
                                                               "field is required.\"],\"password\":[\"x\"]}}")
                                                 << ApiExceptionType::badRequest << u"The email field is required."_s;
        // A number element becomes its decimal text, so [42,7] gives "42".
        QTest::newRow("422 number element")
            << 422 << json << QByteArray("{\"errors\":{\"code\":[42,7]}}") << ApiExceptionType::badRequest << u"42"_s;
        QTest::newRow("422 message trimmed") << 422 << json << QByteArray("{\"message\":\"  Bad input  \"}")
                                             << ApiExceptionType::badRequest << u"Bad input"_s;
        // An error member that is an object is skipped, and detail is taken before msg.
        QTest::newRow("422 error object passed over")
            << 422 << json << QByteArray("{\"error\":{\"code\":1},\"detail\":\"Detail text\",\"msg\":\"later\"}")
            << ApiExceptionType::badRequest << u"Detail text"_s;
        QTest::newRow("422 empty body") << 422 << json << QByteArray() << ApiExceptionType::badRequest
                                        << u"Validation error."_s;
        // An errors array, an errors member holding plain text, or an empty first array all end in
        // the generic "Validation error.".
        QTest::newRow("422 errors array") << 422 << json << QByteArray("{\"errors\":[\"a\"]}")
                                          << ApiExceptionType::badRequest << u"Validation error."_s;
        QTest::newRow("422 errors member text") << 422 << json << QByteArray("{\"errors\":{\"email\":\"bad\"}}")
                                                << ApiExceptionType::badRequest << u"Validation error."_s;
        QTest::newRow("422 empty first array") << 422 << json << QByteArray("{\"errors\":{\"email\":[],\"b\":[\"x\"]}}")
                                               << ApiExceptionType::badRequest << u"Validation error."_s;
        QTest::newRow("500") << 500 << json << QByteArray() << ApiExceptionType::server
                             << u"Server error. Please try again later."_s;
        QTest::newRow("503 with a message") << 503 << json << QByteArray("{\"message\":\"Maintenance\"}")
                                            << ApiExceptionType::server << u"Server error. Please try again later."_s;
        // Without a message, another 4xx status is reported as "Login failed (403).", number
        // included.
        QTest::newRow("403 empty body") << 403 << json << QByteArray() << ApiExceptionType::badRequest
                                        << u"Login failed (403)."_s;
        QTest::newRow("404 msg") << 404 << json << QByteArray("{\"msg\":\"No such route\"}")
                                 << ApiExceptionType::badRequest << u"No such route"_s;
        // A success status whose body holds no token, whether empty, an array or an object without
        // one, becomes an unknown-type failure.
        QTest::newRow("200 empty body") << 200 << json << QByteArray() << ApiExceptionType::unknown << noToken;
        QTest::newRow("200 array") << 200 << json << QByteArray("[1,2]") << ApiExceptionType::unknown << noToken;
        QTest::newRow("200 without token")
            << 200 << json << QByteArray("{\"user\":{\"id\":1}}") << ApiExceptionType::unknown << noToken;
        // The body bytes are not valid UTF-8, so the body is refused before any token is looked
        // for.
        QTest::newRow("200 not utf-8") << 200 << json << QByteArray("{\"token\":\"\xff\xfe\"}")
                                       << ApiExceptionType::unknown << u"The reply body is not valid utf-8"_s;
    }
    void statusTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(ApiExceptionType, type);
        QFETCH(QString, message);

        AccountEnv env;
        // Sign-in goes to the panel host at /public/api/login, not to the API host.
        env.panelHost.answer(u"/public/api/login"_s, {status, body, contentType, {}});
        const auto failure = loginFailure(env);
        QVERIFY(failure.has_value());
        QCOMPARE(failure->type(), type);
        QCOMPARE(failure->message(), message);
    }

    // Per the rows, the token is trimmed, may come from data.api_token or access_token, and a
    // leading "Bearer " is kept as received.
    void success_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token");
        QTest::newRow("top level") << QByteArray("{\"token\":\"  tok-1  \"}") << u"tok-1"_s;
        QTest::newRow("nested") << QByteArray("{\"data\":{\"api_token\":\"tok-2\"}}") << u"tok-2"_s;
        QTest::newRow("bearer kept") << QByteArray("{\"access_token\":\"Bearer tok-3\"}") << u"Bearer tok-3"_s;
    }
    void success()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        AccountEnv env;
        // 201 counts as success too; the success banner must be the last console line written.
        env.panelHost.answer(u"/public/api/login"_s, {201, body, "application/json", {}});
        ConsoleCapture console;
        QCOMPARE(runTask(env.api.login(u"user@example.com"_s, u"pw"_s)).token, token);
        QCOMPARE(console.lines.last(), u"--- LOGIN SUCCESS ---"_s);
    }

    void requestCarriesTrimmedEmailAndOrderedBody()
    {
        AccountEnv env;
        // A stored token is never sent with a sign-in.
        runTask(env.store.saveToken(u"old-token"_s));
        env.panelHost.answer(u"/public/api/login"_s, {200, "{\"token\":\"t\"}", "application/json", {}});
        // The email's spaces and tab are trimmed, while the password goes untouched with its quote
        // JSON-escaped, and the keys are sent as email, password, device_id.
        runTask(env.api.login(u"  user@example.com \t"_s, u" p\"w "_s));

        const auto requests = env.panelHost.requests();
        QCOMPARE(requests.size(), 1);
        const HttpsRequest &request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(
            request.body,
            QByteArray(
                "{\"email\":\"user@example.com\",\"password\":\" p\\\"w \",\"device_id\":\"windows_desktop_client\"}"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(request.header("Authorization").isEmpty());
        // The API host sees nothing, since sign-in uses only the panel host.
        QVERIFY(env.apiHost.requests().isEmpty());
    }

    // Covers a reply held 3 s against a 300 ms client time-out, a port with no listener, and a
    // certificate whose CA the client no longer trusts.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<ApiExceptionType>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("time-out") << u"slow"_s << ApiExceptionType::timeout << u"Request timed out. Try again."_s;
        QTest::newRow("refused") << u"closed"_s << ApiExceptionType::network
                                 << u"Network error. Check your connection and try again."_s;
        QTest::newRow("untrusted certificate")
            << u"untrusted"_s << ApiExceptionType::network << u"Network error. Check your connection and try again."_s;
    }
    void transportFailures()
    {
        QFETCH(QString, setup);
        QFETCH(ApiExceptionType, type);
        QFETCH(QString, message);

        QTemporaryDir folder;
        HttpsFixture panel;
        panel.answer(u"/public/api/login"_s, {200, "{\"token\":\"t\"}", "application/json", 3s});
        HostSettings hosts = panel.hosts();
        if (setup == u"closed"_s)
            hosts.panelHost = u"127.0.0.1:"_s + QString::number(closedPort());
        if (setup == u"untrusted"_s)
            hosts.extraCaCertificates.clear();
        StorageService store(std::make_unique<SodiumTokenSealer>(folder.filePath(u"key"_s)),
                             folder.filePath(u"prefs.ini"_s));
        // The slow row's 300 ms is far below the 3 s delay; the others get 10 s, so only their own
        // failure can occur.
        ApiService api(store, hosts, setup == u"slow"_s ? 300ms : 10s);
        ConsoleCapture console;
        try {
            runTask(api.login(u"user@example.com"_s, u"pw"_s));
            QFAIL("the sign-in succeeded");
        } catch (const ApiException &failure) {
            QCOMPARE(failure.type(), type);
            QCOMPARE(failure.message(), message);
        }
        // A refused certificate is said on the console with the toolkit's reason.
        const QStringList refusals = console.starting(u"--- TLS certificate refused"_s);
        QCOMPARE(refusals.size(), setup == u"untrusted"_s ? 1 : 0);
        // Either wording is accepted, since the reason text comes from the TLS library.
        if (setup == u"untrusted"_s)
            QVERIFY2(refusals.first().contains(u"self signed"_s, Qt::CaseInsensitive)
                         || refusals.first().contains(u"issuer"_s, Qt::CaseInsensitive),
                     qPrintable(refusals.first()));
    }
};

QTEST_GUILESS_MAIN(ApiLoginTest)
#include "test_api_login.moc"
