/*
 * Checks what ApiService puts on the wire and on the console. This covers Authorization headers
 * built from the stored token, the length limits and credential masking of logged replies, the
 * device-registration fallback from API host to panel host, charset handling of reply bodies, and
 * refusal of redirects, cookies and oversized replies. It also covers holding and releasing
 * outgoing requests, and the ApiReplies helpers that parse a body and pick an error message. Each
 * test builds its own AccountEnv or fixtures.
 */
#include "account_env.h"
#include "api_replies.h"
#include "test_printers.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// fetchServers asks the API host for this target first.
const QString kFirstServers = u"/api/servers?per_page=200"_s;

// Our request headers as they were received, in the order sent.
HeaderMap ourHeaders(const HttpsRequest &request)
{
    HeaderMap headers;
    // Names compare case-insensitively and are stored in our spelling, so the transport's casing
    // does not matter; headers it adds itself are dropped.
    for (const auto &[name, value] : request.headers) {
        for (const char *ours : {"Content-Type", "Accept", "Authorization"}) {
            if (name.compare(ours, Qt::CaseInsensitive) == 0)
                headers.append({QString::fromLatin1(ours), QString::fromUtf8(value)});
        }
    }
    return headers;
}

} // namespace

class ApiRequestsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The prefix check is case-sensitive: "bearer abc" gets a second prefix, while "Bearer  abc"
    // already starts with "Bearer " and stays. An empty or absent token sends no Authorization
    // header.
    void authHeaders_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("authorization");
        QTest::newRow("token") << std::optional(u"abc"_s) << std::optional(u"Bearer abc"_s);
        QTest::newRow("already bearer") << std::optional(u"Bearer abc"_s) << std::optional(u"Bearer abc"_s);
        QTest::newRow("other case") << std::optional(u"bearer abc"_s) << std::optional(u"Bearer bearer abc"_s);
        QTest::newRow("no single space") << std::optional(u"Bearer  abc"_s) << std::optional(u"Bearer  abc"_s);
        QTest::newRow("empty") << std::optional(QString()) << std::optional<QString>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    }
    void authHeaders()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, authorization);
        AccountEnv env;
        if (stored)
            runTask(env.store.saveToken(*stored));
        HeaderMap expected{{u"Content-Type"_s, u"application/json"_s}, {u"Accept"_s, u"application/json"_s}};
        if (authorization)
            expected.append({u"Authorization"_s, *authorization});
        // No answer is set, so the reply is a 404; only the first request's headers are compared.
        runTask(env.api.fetchServers());
        QCOMPARE(ourHeaders(env.apiHost.requests().first()), expected);
    }

    // GET replies are logged up to 800 characters with "..." when cut, and POST replies up to 500
    // with no marker; the rows sit on each side of both limits.
    void logCuts_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("logged");
        QTest::newRow("GET 800 whole") << QByteArray("GET") << 800 << QString(800, u'a');
        QTest::newRow("GET 801 cut") << QByteArray("GET") << 801 << QString(800, u'a') + u"..."_s;
        QTest::newRow("POST 500 whole") << QByteArray("POST") << 500 << QString(500, u'a');
        QTest::newRow("POST 501 cut") << QByteArray("POST") << 501 << QString(500, u'a');
    }
    void logCuts()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, length);
        QFETCH(QString, logged);
        AccountEnv env;
        const QString target = method == "GET" ? kFirstServers : u"/api/device_register"_s;
        env.apiHost.answer(target, {299, QByteArray(length, 'a'), "text/plain", {}});
        ConsoleCapture console;
        const QString url = env.apiHost.url(target);
        if (method == "GET")
            runTask(env.api.fetchServers());
        else
            runTask(env.api.registerDevice());
        // GET and POST replies use different prefixes; the first captured line is the request line
        // with method and full URL.
        const QString prefix = method == "GET" ? u"--- RAW SERVER API RESPONSE: 299 | "_s : u"--- RESPONSE 299 | "_s;
        QCOMPARE(console.starting(prefix), QStringList{prefix + logged + u" ---"_s});
        QCOMPARE(console.lines.first(), u"--- "_s + QString::fromLatin1(method) + u" "_s + url + u" ---"_s);
    }

    // A long token masks to three characters: what is cut is the masked text.
    void cutAppliesToMaskedText_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        // The JSON is left open so each row can close it or add a member; 900 token characters
        // would pass either limit if cut before masking.
        const QByteArray token = "{\"token\":\"" + QByteArray(900, 't') + "\"";
        const QString masked = u"{\"token\":\""_s + kCredentialMask + u"\""_s;
        const QString then = masked + u",\"x\":\""_s;
        QTest::newRow("GET whole") << QByteArray("GET") << token + "}" << masked + u"}"_s;
        // Worked example: then is the masked token text plus ,"x":" and the line keeps 800
        // characters in all, so 800 minus then.size() letters follow, then "...".
        QTest::newRow("GET cut") << QByteArray("GET") << token + ",\"x\":\"" + QByteArray(1000, 'a') + "\"}"
                                 << then + QString(800 - then.size(), u'a') + u"..."_s;
        // POST keeps 500 characters in all and adds no marker.
        QTest::newRow("POST cut") << QByteArray("POST") << token + ",\"x\":\"" + QByteArray(1000, 'a') + "\"}"
                                  << then + QString(500 - then.size(), u'a');
    }
    void cutAppliesToMaskedText()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        AccountEnv env;
        const QString target = method == "GET" ? kFirstServers : u"/api/device_register"_s;
        env.apiHost.answer(target, {200, body, "application/json", {}});
        ConsoleCapture console;
        if (method == "GET")
            runTask(env.api.fetchServers());
        else
            runTask(env.api.registerDevice());
        const QString prefix = method == "GET" ? u"--- RAW SERVER API RESPONSE: 200 | "_s : u"--- RESPONSE 200 | "_s;
        QCOMPARE(console.starting(prefix), QStringList{prefix + logged + u" ---"_s});
    }

    // A password, token and private key travel through sign-in, registration and a server fetch,
    // and none may appear in any console line.
    void noCredentialInAnyLine()
    {
        AccountEnv env;
        const QString password = u"S3cret-Pa55word"_s;
        const QString token = u"tok-S3CRET-token-value"_s;
        const QString privateKey = u"cPRIVATEkeyPRIVATEkeyPRIVATEkeyPRIVATEkey0="_s;
        env.panelHost.answer(u"/public/api/login"_s,
                             {200, (u"{\"token\":\""_s + token + u"\"}"_s).toUtf8(), "application/json", {}});
        env.apiHost.answer(u"/api/device_register"_s, {200, "{}", "application/json", {}});
        // The \n are JSON escapes, so the key also sits inside one config string and the check
        // covers it there.
        const QString config = u"[Interface]\\nPrivateKey = "_s + privateKey + u"\\nAddress = 10.0.0.2/32"_s;
        env.apiHost.answer(u"/api/servers?per_page=200"_s,
                           {200,
                            (u"{\"data\":[{\"id\":\"a\",\"private_key\":\""_s + privateKey + u"\",\"config\":\""_s
                             + config + u"\"}]}"_s)
                                .toUtf8(),
                            "application/json",
                            {}});
        ConsoleCapture console;
        const LoginResponse response = runTask(env.api.login(u"user@example.com"_s, password));
        runTask(env.store.saveToken(response.token));
        runTask(env.api.registerDevice());
        QCOMPARE(runTask(env.api.fetchServers()).size(), 1);

        // More than ten lines shows the logging ran, so the absence checks cannot pass on empty
        // output.
        QVERIFY(console.lines.size() > 10);
        for (const QString &line : std::as_const(console.lines)) {
            QVERIFY2(!line.contains(password), qPrintable(line));
            QVERIFY2(!line.contains(u"S3CRET-token"_s), qPrintable(line));
            QVERIFY2(!line.contains(u"PRIVATEkey"_s), qPrintable(line));
        }
        // The sign-in body is written twice, masked both times.
        const QString maskedBody = u"--- BODY: {\"email\":\"user@example.com\",\"password\":\""_s + kCredentialMask
            + u"\",\"device_id\":\"windows_desktop_client\"} ---"_s;
        QCOMPARE(console.starting(u"--- BODY: {\"email\""_s), (QStringList{maskedBody, maskedBody}));
        QCOMPARE(
            console.starting(u"--- SENDING LOGIN REQUEST TO: "_s),
            QStringList{u"--- SENDING LOGIN REQUEST TO: "_s + env.panelHost.url(u"/public/api/login"_s) + u" ---"_s});
        // The last HEADERS line belongs to the server fetch, which carries the saved token, shown
        // only as the mask.
        QCOMPARE(console.starting(u"--- HEADERS: "_s).last(),
                 u"--- HEADERS: {Content-Type: application/json, Accept: application/json, Authorization: "_s
                     + kCredentialMask + u"} ---"_s);
        // The raw sign-in reply is written whole, token masked.
        QCOMPARE(console.starting(u"--- RAW LOGIN RESPONSE: "_s),
                 QStringList{u"--- RAW LOGIN RESPONSE: 200 | BODY: {\"token\":\""_s + kCredentialMask + u"\"} ---"_s});
    }

    // Registration tries the API host, then the panel host. Per the rows, only 404, 405 or an
    // unreachable API host move on; any other status, success or failure, ends it.
    void deviceRegistration_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<bool>("firstReachable");
        QTest::addColumn<bool>("secondTried");
        QTest::newRow("404 goes on") << 404 << true << true;
        QTest::newRow("405 goes on") << 405 << true << true;
        QTest::newRow("500 stops") << 500 << true << false;
        QTest::newRow("401 stops") << 401 << true << false;
        QTest::newRow("success stops") << 200 << true << false;
        // The status is unused in this row, as the API host is replaced by a closed port.
        QTest::newRow("unreachable goes on") << 0 << false << true;
    }
    void deviceRegistration()
    {
        QFETCH(int, firstStatus);
        QFETCH(bool, firstReachable);
        QFETCH(bool, secondTried);

        QTemporaryDir folder;
        HttpsFixture api;
        HttpsFixture panel;
        api.answer(u"/api/device_register"_s, {firstStatus, "{}", "application/json", {}});
        // The panel answers 500, which still counts as a try in its request list.
        panel.answer(u"/api/device_register"_s, {500, "{}", "application/json", {}});
        HostSettings hosts = api.hosts();
        hosts.panelHost = panel.host();
        if (!firstReachable)
            hosts.apiHost = u"127.0.0.1:"_s + QString::number(closedPort());
        StorageService store(std::make_unique<SodiumTokenSealer>(folder.filePath(u"key"_s)),
                             folder.filePath(u"prefs.ini"_s));
        // registerDevice finishes without throwing even when a host answers 500 or cannot be
        // reached.
        runTask(store.saveToken(u"tok"_s));
        ApiService client(store, hosts, 10s);
        runTask(client.registerDevice());

        // Both hosts must get the same request: POST with device_id windows_pc_id and the saved
        // token as Bearer.
        const auto expectedRequest = [](const HttpsRequest &request) {
            return request.method == "POST" && request.path == u"/api/device_register"_s
                && request.body == "{\"device_id\":\"windows_pc_id\"}"
                && request.header("Authorization") == "Bearer tok";
        };
        QCOMPARE(api.requests().size(), firstReachable ? 1 : 0);
        if (firstReachable)
            QVERIFY(expectedRequest(api.requests().first()));
        QCOMPARE(panel.requests().size(), secondTried ? 1 : 0);
        if (secondTried)
            QVERIFY(expectedRequest(panel.requests().first()));
    }

    // With a 200 ms client time-out and 3 s delays, the API attempt times out and the panel
    // attempt follows. registerDevice still returns quietly, and the panel request is polled for
    // rather than assumed present at once.
    void deviceRegistrationTimeOutsEndQuietly()
    {
        AccountEnv env(200ms);
        env.apiHost.answer(u"/api/device_register"_s, {200, "{}", "application/json", 3s});
        env.panelHost.answer(u"/api/device_register"_s, {200, "{}", "application/json", 3s});
        runTask(env.api.registerDevice());
        QTRY_COMPARE_WITH_TIMEOUT(env.panelHost.requests().size(), 1, 10000);
        QCOMPARE(env.apiHost.requests().size(), 1);
    }

    // A charset parameter decides the decoding, quoted or not. JSON without one is UTF-8, while
    // other types and a missing content type decode as Latin-1. Invalid UTF-8 or an unknown
    // charset yields no text.
    void bodyDecoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("json is utf-8") << QByteArray("application/json") << QByteArray("caf\xc3\xa9")
                                       << std::optional(u"café"_s);
        QTest::newRow("declared latin-1")
            << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("caf\xe9") << std::optional(u"café"_s);
        QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"utf-8\"") << QByteArray("caf\xc3\xa9")
                                        << std::optional(u"café"_s);
        QTest::newRow("no charset is latin-1")
            << QByteArray("text/html") << QByteArray("caf\xc3\xa9") << std::optional(u"cafÃ©"_s);
        QTest::newRow("no content type") << QByteArray() << QByteArray("caf\xe9") << std::optional(u"café"_s);
        QTest::newRow("invalid utf-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("caf\xe9")
                                       << std::optional<QString>();
        QTest::newRow("unknown charset") << QByteArray("text/plain; charset=x-unknown") << QByteArray("a")
                                         << std::optional<QString>();
    }
    void bodyDecoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<QString>, text);
        AccountEnv env;
        env.apiHost.answer(kFirstServers, {200, bytes, contentType, {}});
        ConsoleCapture console;
        runTask(env.api.fetchServers());
        // The reply line shows the decoded text; a body that does not decode
        // abandons the request before any reply line.
        const QString prefix = u"--- RAW SERVER API RESPONSE: 200 | "_s;
        const QStringList lines = console.starting(prefix);
        QVERIFY(lines.size() <= 1);
        std::optional<QString> decoded;
        if (!lines.isEmpty())
            decoded = lines.first().mid(prefix.size()).chopped(4);
        QCOMPARE(decoded, text);
    }

    // A 302 fails the sign-in with its status in the message, and the Location target is never
    // requested.
    void redirectsAreNotFollowed()
    {
        AccountEnv env;
        env.panelHost.answer(u"/public/api/login"_s,
                             {302, {}, {}, {}, {{"Location", env.panelHost.url(u"/elsewhere"_s).toUtf8()}}});
        try {
            runTask(env.api.login(u"user@example.com"_s, u"pw"_s));
            QFAIL("the sign-in succeeded");
        } catch (const ApiException &failure) {
            QCOMPARE(failure.message(), u"Login failed (302)."_s);
        }
        QCOMPARE(env.panelHost.targets(), QStringList{u"/public/api/login"_s});
    }

    // The cookie set by the sign-in reply must not return on any later request to either host; the
    // sign-in request itself is left out.
    void cookiesAreNotKept()
    {
        AccountEnv env;
        env.panelHost.answer(u"/public/api/login"_s,
                             {200, R"({"token":"t"})", "application/json", {}, {{"Set-Cookie", "panel=s3ssion; Path=/"}}});
        runTask(env.api.login(u"user@example.com"_s, u"pw"_s));
        runTask(env.api.registerDevice());
        runTask(env.api.fetchServers());
        const QList<HttpsRequest> later = env.panelHost.requests().mid(1) + env.apiHost.requests();
        QVERIFY(!later.isEmpty());
        for (const HttpsRequest &request : later)
            QVERIFY2(request.header("Cookie").isEmpty(), qPrintable(request.target()));
    }

    // Requests made while held are not sent; releasing sends them, and tasks made before the
    // release still complete.
    void heldRequestsGoOnRelease()
    {
        AccountEnv env;
        env.panelHost.answer(u"/public/api/login"_s, {200, R"({"token":"t"})", "application/json", {}});
        env.api.holdRequests();
        QCoro::Task<LoginResponse> login = env.api.login(u"user@example.com"_s, u"pw"_s);
        QCoro::Task<QList<ServerModel>> servers = env.api.fetchServers();
        // Nothing leaves while held, however long the event loop runs.
        QTest::qWait(300);
        QVERIFY(env.panelHost.requests().isEmpty());
        QVERIFY(env.apiHost.requests().isEmpty());

        env.api.releaseRequests();
        QCOMPARE(runTask(std::move(login)).token, u"t"_s);
        runTask(std::move(servers));
        // Each host's first target is the held call meant for it.
        QCOMPARE(env.panelHost.targets().first(), u"/public/api/login"_s);
        QCOMPARE(env.apiHost.targets().first(), kFirstServers);
        // Released, the gate stays open.
        const qsizetype before = env.panelHost.requests().size() + env.apiHost.requests().size();
        runTask(env.api.registerDevice());
        QVERIFY(env.panelHost.requests().size() + env.apiHost.requests().size() > before);
    }

    // The padded body passes the 16 MiB limit; fetchServers then returns an empty list without
    // throwing and logs a refusal line instead of a reply line.
    void oversizedReplyIsRefused()
    {
        AccountEnv env;
        // 17 * 1024 * 1024 = 17,825,792 spaces, plus the brackets and one object.
        const QByteArray huge = "[" + QByteArray(17 * 1024 * 1024, ' ') + "{\"id\":\"a\"}]";
        env.apiHost.answer(kFirstServers, {200, huge, "application/json", {}});
        ConsoleCapture console;
        QVERIFY(runTask(env.api.fetchServers()).isEmpty());
        QCOMPARE(console.starting(u"--- Reply from "_s),
                 QStringList{u"--- Reply from "_s + env.apiHost.url(kFirstServers) + u" refused: larger than 16 MiB ---"_s});
        QVERIFY(console.starting(u"--- RAW SERVER API RESPONSE: 200"_s).isEmpty());
    }

    // _tryDecode yields nothing for blank or non-JSON text, and _extractMessage then yields
    // nothing, as it does for an array or an empty errors object. Per the rows, error beats detail
    // and is trimmed, a non-text message gives way to msg, and an errors element comes back
    // untrimmed.
    void tryDecodeAndExtractMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("blank") << u" \n\t"_s << false << std::optional<QString>();
        QTest::newRow("not json") << u"<html>"_s << false << std::optional<QString>();
        QTest::newRow("array") << u"[\"message\"]"_s << true << std::optional<QString>();
        QTest::newRow("error beats detail")
            << u"{\"detail\":\"d\",\"error\":\" e \"}"_s << true << std::optional(u"e"_s);
        QTest::newRow("number message passed over")
            << u"{\"message\":5,\"msg\":\"m\"}"_s << true << std::optional(u"m"_s);
        QTest::newRow("element unchanged")
            << u"{\"errors\":{\"f\":[\" spaced \"]}}"_s << true << std::optional(u" spaced "_s);
        QTest::newRow("errors empty object") << u"{\"errors\":{}}"_s << true << std::optional<QString>();
    }
    void tryDecodeAndExtractMessage()
    {
        QFETCH(QString, text);
        QFETCH(bool, decodes);
        QFETCH(std::optional<QString>, message);
        const auto decoded = ApiReplies::_tryDecode(text);
        QCOMPARE(decoded.has_value(), decodes);
        QCOMPARE(ApiReplies::_extractMessage(decoded), message);
    }
};

QTEST_GUILESS_MAIN(ApiRequestsTest)
#include "test_api_requests.moc"
