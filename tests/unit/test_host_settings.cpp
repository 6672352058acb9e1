/*
 * Checks HostSettings: which host strings validHost accepts, how fromEnvironment takes environment
 * variables over the defaults and logs a line for a refused one, and how an extra CA bundle file
 * is loaded. cleanup runs after each test function and unsets every variable, so one test's
 * environment never reaches the next.
 */
#include "console.h"
#include "host_settings.h"
#include "https_fixture.h"
#include "test_printers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class HostSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        for (const char *name :
             {"KORVI_API_HOST", "KORVI_PANEL_HOST", "KORVI_PORTAL_HOST", "KORVI_WEBMAIL_HOST", "KORVI_CA_BUNDLE"})
            qunsetenv(name);
    }

    void validHost_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        // Accepted are a name or address with an optional port in range, and a bracketed IPv6
        // literal. Anything that would add a path, query, fragment, user part or scheme to a URL
        // is refused.
        QTest::newRow("name") << u"panel.example.com"_s << true;
        QTest::newRow("name and port") << u"panel.example.com:8443"_s << true;
        QTest::newRow("ipv4 and port") << u"127.0.0.1:4443"_s << true;
        QTest::newRow("ipv6 literal") << u"[::1]:4443"_s << true;
        QTest::newRow("path") << u"panel.example.com/evil"_s << false;
        QTest::newRow("query") << u"panel.example.com?x=1"_s << false;
        QTest::newRow("fragment") << u"panel.example.com#x"_s << false;
        QTest::newRow("user part") << u"user@panel.example.com"_s << false;
        QTest::newRow("scheme") << u"https://panel.example.com"_s << false;
        QTest::newRow("port out of range") << u"panel.example.com:70000"_s << false;
        QTest::newRow("empty port") << u"panel.example.com:"_s << false;
        QTest::newRow("space") << u"panel example.com"_s << false;
    }
    void validHost()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QCOMPARE(HostSettings::validHost(value).has_value(), accepted);
    }

    void environmentOverridesDefaults()
    {
        qputenv("KORVI_API_HOST", "api.test.example:4443");
        qputenv("KORVI_PANEL_HOST", "panel.test.example");
        // Not a valid host, so only this variable is refused and logged while the other two apply.
        qputenv("KORVI_PORTAL_HOST", "not a host/");
        QStringList lines;
        // The sink lives only while fromEnvironment runs, so only the lines it logs are captured.
        const HostSettings settings = [&] {
            ScopedConsoleSink capture([&](const QString &line) { lines << line; });
            return HostSettings::fromEnvironment();
        }();
        QCOMPARE(lines, QStringList{u"--- Ignoring KORVI_PORTAL_HOST: not a host[:port] ---"_s});
        QCOMPARE(settings.apiHost, u"api.test.example:4443"_s);
        QCOMPARE(settings.panelHost, u"panel.test.example"_s);
        // A refused value keeps the compiled-in default.
        QCOMPARE(settings.portalHost, HostSettings::defaults().portalHost);
        QCOMPARE(settings.webmailHost, HostSettings::defaults().webmailHost);
        QVERIFY(settings.extraCaCertificates.isEmpty());
        // httpsUrl joins the scheme, the host with its port, and the path.
        QCOMPARE(HostSettings::httpsUrl(settings.apiHost, u"/api/servers"_s),
                 u"https://api.test.example:4443/api/servers"_s);
    }

    // The compiled-in defaults must pass the same check as values from the environment.
    void defaultsAreReservedNames()
    {
        const HostSettings settings = HostSettings::defaults();
        for (const QString &host : {settings.apiHost, settings.panelHost, settings.portalHost, settings.webmailHost})
            QVERIFY2(HostSettings::validHost(host).has_value(), qPrintable(host));
    }

    void caBundle_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("certificates");
        QTest::newRow("missing file") << u"/nonexistent/bundle.pem"_s << 0;
        // An empty file name in a row means a file holding text that is not PEM is written below.
        QTest::newRow("not pem") << QString() << 0;
        QTest::newRow("test ca") << HttpsFixture::testCa().caFile << 1;
    }
    void caBundle()
    {
        QFETCH(QString, file);
        QFETCH(int, certificates);
        QTemporaryDir folder;
        if (file.isEmpty()) {
            file = folder.filePath(u"bundle.pem"_s);
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a certificate");
        }
        qputenv("KORVI_CA_BUNDLE", QFile::encodeName(file));
        const HostSettings settings = HostSettings::fromEnvironment();
        // A missing file or one without certificates adds no certificate rather than failing.
        QCOMPARE(settings.extraCaCertificates.size(), qsizetype(certificates));
        // A loaded certificate must also be among the CA certificates of the SSL configuration.
        if (certificates > 0)
            QVERIFY(settings.sslConfiguration().caCertificates().contains(HttpsFixture::testCa().caCertificate));
    }
};

QTEST_GUILESS_MAIN(HostSettingsTest)
#include "test_host_settings.moc"
