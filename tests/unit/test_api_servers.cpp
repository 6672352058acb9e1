/*
 * Exercises ApiService::fetchServers against AccountEnv's two fixture hosts, an API host and a
 * panel host, which answer canned replies by request target. The data-driven test feeds one reply
 * to the first candidate and checks which server ids come back; the panel host's list stands for a
 * reply that was passed over. The other tests check the candidate order, the bearer header, the
 * console line printed on success, and that a 401 ends the search with an unauthorized
 * ApiException.
 */
#include "account_env.h"
#include "api_exception.h"
#include "test_printers.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Candidates are asked in this order: kFirst on the API host, kFirst on the panel host, kThird on
// the panel host, then kFourth on the API host.
const QString kFirst = u"/api/servers?per_page=200"_s;        // API host, then panel host
const QString kThird = u"/public/api/servers?per_page=200"_s; // panel host
const QString kFourth = u"/api/servers"_s;                    // API host

QStringList idsOf(const QList<ServerModel> &servers)
{
    QStringList ids;
    for (const ServerModel &server : servers)
        ids << server.id;
    return ids;
}

// Builds a JSON fixture reply with status 200 unless one is given, and leaves the last field at
// its default.
FixtureReply jsonReply(const QByteArray &body, int status = 200)
{
    return {status, body, "application/json", {}};
}

} // namespace

class ApiServersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyShapes_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        // "z" is the second candidate's list: the first reply was passed over.
        QTest::newRow("top-level array") << QByteArray("application/json")
                                         << QByteArray("[{\"id\":\"a\"},{\"id\":\"b\"}]")
                                         << QStringList{u"a"_s, u"b"_s};
        // An empty list does not count as a hit, so the search moves on to the panel host.
        QTest::newRow("empty top-level array")
            << QByteArray("application/json") << QByteArray("[]") << QStringList{u"z"_s};
        // An empty array under one key is skipped in favour of a non-empty array under another
        // key.
        QTest::newRow("data empty, servers full")
            << QByteArray("application/json") << QByteArray("{\"data\":[],\"servers\":[{\"id\":\"a\"}]}")
            << QStringList{u"a"_s};
        QTest::newRow("object under data")
            << QByteArray("application/json") << QByteArray("{\"data\":{\"meta\":1,\"servers\":[{\"id\":\"a\"}]}}")
            << QStringList{u"a"_s};
        QTest::newRow("items under result")
            << QByteArray("application/json") << QByteArray("{\"result\":{\"items\":[{\"id\":\"a\"}]}}")
            << QStringList{u"a"_s};
        // The key name need not be a known one: the number and the empty array are passed by, and
        // the array under list is used.
        QTest::newRow("unlisted key") << QByteArray("application/json")
                                      << QByteArray("{\"count\":1,\"empty\":[],\"list\":[{\"id\":\"a\"}]}")
                                      << QStringList{u"a"_s};
        // Arrays are looked for at most one object below the top, so a list nested two objects
        // deep is not found.
        QTest::newRow("two objects deep")
            << QByteArray("application/json") << QByteArray("{\"data\":{\"data\":{\"servers\":[{\"id\":\"a\"}]}}}")
            << QStringList{u"z"_s};
        // Only object elements become servers: the string, the number, null and the nested array
        // holding b are all dropped.
        QTest::newRow("text and numbers skipped")
            << QByteArray("application/json") << QByteArray("[\"x\",1,{\"id\":\"a\"},null,[{\"id\":\"b\"}]]")
            << QStringList{u"a"_s};
        QTest::newRow("only text and numbers")
            << QByteArray("application/json") << QByteArray("{\"data\":[\"x\",1]}") << QStringList{u"z"_s};
        // A non-JSON content type is passed over, whatever the body holds.
        QTest::newRow("html page") << QByteArray("text/html") << QByteArray("<html><body>Login</body></html>")
                                   << QStringList{u"z"_s};
        QTest::newRow("object without arrays")
            << QByteArray("application/json") << QByteArray("{\"data\":{\"id\":\"a\"}}") << QStringList{u"z"_s};
    }
    void replyShapes()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        AccountEnv env;
        // The row's reply goes to the first candidate. The panel host's answer below is reached
        // only when that reply yields no servers.
        env.apiHost.answer(kFirst, {200, body, contentType, {}});
        env.panelHost.answer(kFirst, jsonReply("{\"servers\":[{\"id\":\"z\"}]}"));
        QCOMPARE(idsOf(runTask(env.api.fetchServers())), ids);
    }

    void candidatesInOrderThenEmpty()
    {
        AccountEnv env;
        runTask(env.store.saveToken(u"tok"_s));
        // Each candidate fails in a different way: a 404, a 500, an HTML page, and JSON with no
        // array in it.
        env.apiHost.answer(kFirst, jsonReply("{\"message\":\"missing\"}", 404));
        env.panelHost.answer(kFirst, jsonReply("{\"message\":\"boom\"}", 500));
        env.panelHost.answer(kThird, {200, "<html></html>", "text/html", {}});
        env.apiHost.answer(kFourth, jsonReply("{\"data\":{\"id\":\"a\"}}"));
        ConsoleCapture console;
        // Running out of candidates yields an empty list rather than an exception.
        QVERIFY(runTask(env.api.fetchServers()).isEmpty());
        QCOMPARE(env.apiHost.targets(), (QStringList{kFirst, kFourth}));
        QCOMPARE(env.panelHost.targets(), (QStringList{kFirst, kThird}));
        // Failed attempts still carry the stored token.
        for (const HttpsRequest &request : env.apiHost.requests() + env.panelHost.requests())
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        // The loaded line is printed only when some candidate delivered servers.
        QVERIFY(console.starting(u"--- Loaded"_s).isEmpty());
    }

    void loadedLine()
    {
        AccountEnv env;
        env.apiHost.answer(kFirst, jsonReply("[]"));
        env.panelHost.answer(kFirst, jsonReply("[{\"id\":\"a\"},{\"id\":\"b\"}]"));
        ConsoleCapture console;
        QCOMPARE(runTask(env.api.fetchServers()).size(), 2);
        QCOMPARE(console.lines.last(), u"--- Loaded 2 servers from "_s + env.panelHost.url(kFirst) + u" ---"_s);
    }

    void unauthorizedStopsTheSearch_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("firstTimesOut");
        QTest::addColumn<int>("handlerCalls");
        QTest::newRow("with token") << true << false << 1;
        QTest::newRow("after a time-out") << true << true << 1;
        QTest::newRow("without token") << false << false << 0;
    }
    void unauthorizedStopsTheSearch()
    {
        QFETCH(bool, withToken);
        QFETCH(bool, firstTimesOut);
        QFETCH(int, handlerCalls);
        // The 300ms limit is far below the 3s delay given to the first reply, so that candidate
        // times out and the search goes on to the panel host.
        AccountEnv env(firstTimesOut ? 300ms : 10s);
        if (withToken)
            runTask(env.store.saveToken(u"tok"_s));
        if (firstTimesOut) {
            env.apiHost.answer(kFirst, {200, "[]", "application/json", 3s});
            env.panelHost.answer(kFirst, jsonReply("{\"message\":\"Unauthenticated.\"}", 401));
        } else {
            env.apiHost.answer(kFirst, jsonReply("{\"message\":\"Unauthenticated.\"}", 401));
        }
        // This later candidate would succeed, which proves the 401 stopped the search rather than
        // being skipped.
        env.panelHost.answer(kThird, jsonReply("[{\"id\":\"a\"}]"));
        int calls = 0;
        env.api.onUnauthorized = [&calls] { ++calls; };
        try {
            runTask(env.api.fetchServers());
            QFAIL("the server list did not fail");
        } catch (const ApiException &failure) {
            QCOMPARE(failure.type(), ApiExceptionType::unauthorized);
            QCOMPARE(failure.message(), u"Session expired. Please sign in again."_s);
        }
        // The handler runs only when a token was stored. Without a token, the same exception is
        // thrown but the handler is never called.
        QCOMPARE(calls, handlerCalls);
        QCOMPARE(env.apiHost.targets(), QStringList{kFirst});
        QCOMPARE(env.panelHost.targets(), firstTimesOut ? QStringList{kFirst} : QStringList{});
    }
};

QTEST_GUILESS_MAIN(ApiServersTest)
#include "test_api_servers.moc"
