/*
 * Serves a DemoPanel over a local HTTPS server and drives it through the client's ApiService and
 * StorageService. It checks refused sign-ins, that the server list needs a session, and the
 * WireGuard configurations the panel hands out. initTestCase must run first: it starts the server
 * with the test CA and points every client host at it. The test functions run in declaration order
 * and share one store, so the token cleared in serversNeedTheSession is saved again in
 * signInRegisterAndList.
 */
#include "account_env.h"
#include "api_exception.h"
#include "demo_panel.h"
#include "https_server.h"
#include "test_printers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The demo service's panel, served over real HTTPS and used by the real client.
class DemoPanelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // One demo account and a freshly generated network, whose keys the listing test compares
    // against each configuration.
    DemoPanel m_panel{u"demo@korvi.example"_s, u"demo-pass"_s, DemoNetwork::generate()};
    // Every request the server receives is answered by the panel.
    HttpsServer m_server{[this](const HttpsRequest &request) { return m_panel.handle(request); }};
    std::unique_ptr<StorageService> m_store;
    std::unique_ptr<ApiService> m_api;

private Q_SLOTS:
    void initTestCase()
    {
        // A port of 0 is taken as a failure to listen, which stops the setup before the client is
        // built.
        const quint16 port = m_server.listen(HttpsFixture::testCa());
        QVERIFY(port != 0);
        const QString host = u"127.0.0.1:"_s + QString::number(port);
        // Token storage and preferences live in the temporary folder owned by the test object.
        m_store = std::make_unique<StorageService>(std::make_unique<SodiumTokenSealer>(m_folder.filePath(u"key"_s)),
                                                   m_folder.filePath(u"prefs.ini"_s));
        // All four hosts point at the local server, and the test CA is added so its certificate is
        // accepted; requests time out after 10 seconds.
        m_api = std::make_unique<ApiService>(
            *m_store, HostSettings{host, host, host, host, {HttpsFixture::testCa().caCertificate}}, 10s);
    }
    void cleanupTestCase()
    {
        // The API is destroyed before the store it holds a reference to.
        m_api.reset();
        m_store.reset();
    }

    void refusedSignIns_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << u"demo@korvi.example"_s << u"nope"_s
                                        << u"Invalid credentials. Please check your email and password."_s;
        QTest::newRow("unknown account") << u"other@korvi.example"_s << u"demo-pass"_s
                                         << u"Invalid credentials. Please check your email and password."_s;
        QTest::newRow("no password") << u"demo@korvi.example"_s << QString() << u"The password field is required."_s;
    }
    void refusedSignIns()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Each refusal must surface as a bad-request ApiException carrying the panel's message.
        try {
            runTask(m_api->login(email, password));
            QFAIL("the sign-in succeeded");
        } catch (const ApiException &failure) {
            QCOMPARE(failure.type(), ApiExceptionType::badRequest);
            QCOMPARE(failure.message(), message);
        }
    }

    void serversNeedTheSession()
    {
        runTask(m_store->clearToken());
        QVERIFY_THROWS_EXCEPTION(ApiException, runTask(m_api->fetchServers()));
    }

    void signInRegisterAndList()
    {
        // An email with spaces and capitals still signs in, and the token returned is 64
        // characters long.
        const LoginResponse response = runTask(m_api->login(u" Demo@Korvi.example "_s, u"demo-pass"_s));
        QCOMPARE(response.token.size(), 64);
        // The token is saved before registering the device and listing servers, since both need
        // the session.
        runTask(m_store->saveToken(response.token));
        runTask(m_api->registerDevice());

        const QList<ServerModel> servers = runTask(m_api->fetchServers());
        QCOMPARE(servers.size(), 3);
        const DemoNetwork &network = m_panel.network();
        for (const ServerModel &server : servers) {
            const QString config = server.wireGuardConfig();
            QVERIFY2(config.contains(u"PrivateKey = "_s + network.client.privateKey), qPrintable(server.id));
            QVERIFY(config.contains(u"PublicKey = "_s + network.peer.publicKey));
            // Only the demo subnet goes through the tunnel.
            QVERIFY(config.contains(u"AllowedIPs = 10.201.77.0/24"_s));
            QVERIFY(!config.contains(u"0.0.0.0/0"_s));
            // Every server's endpoint is the same demo peer address.
            QCOMPARE(server.serverAddressForPlugin(), u"172.31.201.2:51820"_s);
        }
        QCOMPARE(servers[0].country, u"🇩🇪 Germany"_s);
    }

    void keysAreWireGuardKeys()
    {
        // Both keys must be base64 of 32 bytes. When wg is installed, the public key it derives
        // from the private one must match the pair's.
        const WireGuardKeyPair pair = WireGuardKeyPair::generate();
        QCOMPARE(QByteArray::fromBase64(pair.privateKey.toLatin1()).size(), 32);
        QCOMPARE(QByteArray::fromBase64(pair.publicKey.toLatin1()).size(), 32);
        if (QStandardPaths::findExecutable(u"wg"_s).isEmpty())
            QSKIP("wg (wireguard-tools) is not installed");
        QProcess wg;
        wg.start(u"wg"_s, {u"pubkey"_s});
        wg.write(pair.privateKey.toLatin1() + '\n');
        wg.closeWriteChannel();
        QVERIFY(wg.waitForFinished(10000));
        QCOMPARE(QString::fromLatin1(wg.readAllStandardOutput()).trimmed(), pair.publicKey);
    }
};

QTEST_GUILESS_MAIN(DemoPanelTest)
#include "test_demo_panel.moc"
