/*
 * Tests ServerProvider's load cycle against a fixture API host and the storage supplied by
 * AccountEnv. Cases cover each kind of reply: a list, an empty list, a 401, and an unreadable
 * token key. Further tests cover how the selected id is restored and stored across outages and
 * sign-ins, the demonstration server list, the copy that servers() returns, clearError and
 * selectServer, and ServerListModel built on top. The tests expect each load to send changed as
 * loading starts and again as it ends, to restore the stored id when it is listed and otherwise
 * fall back to the first server, and to show demonstration servers for an empty list without
 * overwriting a stored real choice.
 */
#include "account_env.h"
#include "server_list_model.h"
#include "demo_servers.h"
#include "server_provider.h"
#include "test_printers.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kFirst = u"/api/servers?per_page=200"_s;
// The demonstration servers' ids, in the order _buildDummyServers returns them.
const QStringList kDummyIds{u"dummy_us_ny"_s, u"dummy_uk_lon"_s, u"dummy_de_fra"_s, u"dummy_ae_dxb"_s};

QStringList idsOf(const QList<ServerModel> &servers)
{
    QStringList ids;
    for (const ServerModel &server : servers)
        ids << server.id;
    return ids;
}

// A successful JSON reply carrying the given body.
FixtureReply serverList(const QByteArray &body)
{
    return {200, body, "application/json", {}};
}

} // namespace

class ServerProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("authRequired");
        QTest::addColumn<QString>("line");
        QTest::newRow("service list") << u"list"_s << QStringList{u"a"_s, u"b"_s} << u"b"_s << false << QString();
        QTest::newRow("empty list") << u"empty"_s << kDummyIds << u"dummy_us_ny"_s << false
                                    << u"--- Server API returned empty list. Loaded dummy servers. ---"_s;
        QTest::newRow("refused") << u"401"_s << QStringList{} << QString() << true
                                 << u"--- Server API returned 401: auth required. ---"_s;
        // A damaged key reads as no session: the list is asked for without one.
        QTest::newRow("token key damaged") << u"broken key"_s << kDummyIds << u"dummy_us_ny"_s << false
                                           << u"--- Server API returned empty list. Loaded dummy servers. ---"_s;
    }
    void loadOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(QStringList, ids);
        QFETCH(QString, selected);
        QFETCH(bool, authRequired);
        QFETCH(QString, line);
        AccountEnv env;
        runTask(env.store.saveToken(u"tok"_s));
        runTask(env.store.setSelectedServerId(u"b"_s));
        if (outcome == u"list"_s)
            env.apiHost.answer(kFirst, serverList("[{\"id\":\"a\"},{\"id\":\"b\"}]"));
        if (outcome == u"401"_s)
            env.apiHost.answer(kFirst, {401, {}, {}, {}});
        if (outcome == u"broken key"_s) {
            // Overwriting the key file with five bytes leaves the saved token unreadable.
            QFile key(env.folder.filePath(u"token.key"_s));
            QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
            key.write("short");
        }
        ServerProvider servers(env.api, env.store);
        QList<std::pair<bool, bool>> seen; // isLoading, authRequired at each notification
        connect(&servers, &ServerProvider::changed, this, [&] {
            seen.append({servers.isLoading(), servers.authRequired()});
        });
        ConsoleCapture console;

        runTask(servers.loadServers());
        // Exactly two notifications: loading starts with the flag clear, then ends with the
        // outcome's authRequired.
        QCOMPARE(seen, (QList<std::pair<bool, bool>>{{true, false}, {false, authRequired}}));
        QCOMPARE(idsOf(servers.servers()), ids);
        QCOMPARE(servers.selectedServerId(), selected);
        QCOMPARE(servers.hasSelectedServer(), !selected.isEmpty());
        // A refusal or a demonstration stand-in keeps the stored choice for the
        // next successful load.
        QCOMPARE(runTask(env.store.getSelectedServerId()),
                 std::optional(selected.isEmpty() || selected.startsWith(u"dummy_"_s) ? u"b"_s : selected));
        if (!line.isEmpty())
            QVERIFY2(console.lines.contains(line), qPrintable(console.lines.join(u'\n')));
    }

    void restoreRulesAcrossOutages()
    {
        AccountEnv env;
        runTask(env.store.setSelectedServerId(u"srv-2"_s));
        ServerProvider servers(env.api, env.store);

        // Service unreachable: demonstration servers stand in, and the real
        // choice stays stored.
        env.apiHost.answer(kFirst, serverList("[]"));
        runTask(servers.loadServers());
        // An empty list brings in the demonstration servers, and the first is selected without
        // touching the stored choice.
        QCOMPARE(servers.selectedServerId(), u"dummy_us_ny"_s);
        QVERIFY(servers.selectedServer()->demo);
        QCOMPARE(runTask(env.store.getSelectedServerId()), std::optional(u"srv-2"_s));

        // Back online: the user's choice comes back.
        env.apiHost.answer(kFirst, serverList("{\"data\":[{\"id\":\"srv-1\"},{\"id\":\"srv-2\"}]}"));
        runTask(servers.loadServers());
        QCOMPARE(servers.selectedServerId(), u"srv-2"_s);
        QCOMPARE(runTask(env.store.getSelectedServerId()), std::optional(u"srv-2"_s));

        // A demonstration server the user picked is restored among them in the
        // next outage; back online it matches nothing and the first real
        // server is chosen and stored.
        env.apiHost.answer(kFirst, serverList("[]"));
        runTask(servers.loadServers());
        // Index 3 is dummy_ae_dxb; choosing it stores it, so the following outage restores it.
        runTask(servers.selectServer(servers.servers().at(3)));
        runTask(servers.loadServers());
        QCOMPARE(servers.selectedServerId(), u"dummy_ae_dxb"_s);
        env.apiHost.answer(kFirst, serverList("{\"data\":[{\"id\":\"srv-1\"},{\"id\":\"srv-2\"}]}"));
        runTask(servers.loadServers());
        QCOMPARE(servers.selectedServerId(), u"srv-1"_s);
        QCOMPARE(runTask(env.store.getSelectedServerId()), std::optional(u"srv-1"_s));

        // After a refusal and a sign-in, the earlier choice comes back.
        runTask(servers.selectServer(servers.servers().at(1)));
        runTask(env.store.saveToken(u"tok"_s));
        env.apiHost.answer(kFirst, {401, {}, {}, {}});
        runTask(servers.loadServers());
        QVERIFY(servers.authRequired());
        // The refusal empties the list and clears the selection but keeps srv-2 stored.
        QVERIFY(!servers.hasSelectedServer());
        env.apiHost.answer(kFirst, serverList("{\"data\":[{\"id\":\"srv-1\"},{\"id\":\"srv-2\"}]}"));
        runTask(servers.loadServers());
        QCOMPARE(servers.selectedServerId(), u"srv-2"_s);
    }

    void dummyServers()
    {
        // The first build is the baseline for the ping comparisons below.
        const QList<ServerModel> first = DemoServers::_buildDummyServers();
        QCOMPARE(idsOf(first), kDummyIds);
        QCOMPARE(first[0].name, u"🇺🇸 US - New York"_s);
        QCOMPARE(first[3].country, u"🇦🇪 United Arab Emirates"_s);
        QCOMPARE(*first[1].config,
                 u"[Interface]\nPrivateKey = Rk2vNq8TzHwYc4LmPd7SbJ0+dummysecret+notrealone=\nAddress = 10.0.0.3/32\n"
                 u"DNS = 1.1.1.1\n\n[Peer]\nPublicKey = sampleserverpeer+value+not+real+xyz=\n"
                 u"Endpoint = 198.51.100.1:51820\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25\n"_s);
        QCOMPARE(first[2].serverAddressForPlugin(), u"203.0.113.1:51820"_s);
        // Demonstration servers carry their whole configuration as text, with no separate key or
        // endpoint fields.
        QVERIFY(!first[0].privateKey && !first[0].endpoint);
        // Pings are drawn anew for every build; 50 builds of four cannot all agree.
        bool differ = false;
        for (int build = 0; build < 50; ++build) {
            const QList<ServerModel> again = DemoServers::_buildDummyServers();
            QCOMPARE(idsOf(again), kDummyIds);
            for (qsizetype i = 0; i < again.size(); ++i) {
                // Every ping falls in the range 20 to 120 inclusive.
                QVERIFY(*again[i].ping >= 20 && *again[i].ping <= 120);
                differ = differ || again[i].ping != first[i].ping;
            }
        }
        QVERIFY(differ);
    }

    void serversIsACopy()
    {
        AccountEnv env;
        env.apiHost.answer(kFirst, serverList("[{\"id\":\"a\"}]"));
        ServerProvider servers(env.api, env.store);
        runTask(servers.loadServers());
        // servers() returns a list by value, so clearing this copy leaves the provider untouched.
        QList<ServerModel> copy = servers.servers();
        copy.clear();
        QCOMPARE(servers.servers().size(), 1);
        // A copy taken before a reload keeps the old contents afterwards.
        const QList<ServerModel> before = servers.servers();
        env.apiHost.answer(kFirst, serverList("[{\"id\":\"x\"},{\"id\":\"y\"}]"));
        runTask(servers.loadServers());
        QCOMPARE(idsOf(before), QStringList{u"a"_s});
    }

    void selectAndClearError()
    {
        AccountEnv env;
        runTask(env.store.saveToken(u"tok"_s));
        env.apiHost.answer(kFirst, {401, {}, {}, {}});
        ServerProvider servers(env.api, env.store);
        runTask(servers.loadServers());
        const auto requests = env.apiHost.requests().size();
        QSignalSpy changed(&servers, &ServerProvider::changed);

        // clearError lowers the flag with a single notification and sends no request.
        servers.clearError();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!servers.authRequired());
        QVERIFY(servers.servers().isEmpty());
        QCOMPARE(env.apiHost.requests().size(), requests);

        // A server absent from the current list can be selected; it is stored, and its country
        // code is derived as de.
        const ServerModel chosen = DemoServers::_buildDummyServers().at(2);
        runTask(servers.selectServer(chosen));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(servers.selectedServerId(), u"dummy_de_fra"_s);
        QCOMPARE(servers.selectedCountryCode(), u"de"_s);
        QCOMPARE(runTask(env.store.getSelectedServerId()), std::optional(u"dummy_de_fra"_s));
    }

    void listModel()
    {
        AccountEnv env;
        env.apiHost.answer(kFirst,
                           serverList("[{\"id\":\"a\",\"name\":\"Tokyo 1\",\"country\":\"Japan\",\"ping\":0},"
                                      "{\"id\":\"b\",\"country\":\"Sweden\"}]"));
        ServerProvider servers(env.api, env.store);
        ServerListModel model(servers);
        // The tester checks the model's invariants on every change made below.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        runTask(servers.loadServers());

        QCOMPARE(model.rowCount(), 2);
        const auto at = [&model](int row, ServerListModel::Role role) { return model.data(model.index(row), role); };
        QCOMPARE(at(0, ServerListModel::NameRole).toString(), u"Tokyo 1"_s);
        // The country Japan maps to the code jp.
        QCOMPARE(at(0, ServerListModel::CountryCodeRole).toString(), u"jp"_s);
        // A ping of zero still reads 0 ms, while a missing ping reads as a dash.
        QCOMPARE(at(0, ServerListModel::PingRole).toString(), u"0 ms"_s);
        QCOMPARE(at(1, ServerListModel::PingRole).toString(), u"—"_s);
        // With no name, the country is shown.
        QCOMPARE(at(1, ServerListModel::NameRole).toString(), u"Sweden"_s);
        // Nothing is stored, so the first row carries the selection mark.
        QVERIFY(at(0, ServerListModel::SelectedRole).toBool());
        QVERIFY(!at(1, ServerListModel::SelectedRole).toBool());
        QCOMPARE(model.roleNames().value(ServerListModel::CountryCodeRole), QByteArray("countryCode"));

        // A new choice moves the mark without resetting the rows.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        runTask(servers.selectServer(model.serverAt(1)));
        QCOMPARE(reset.size(), 0);
        QVERIFY(dataChanged.size() > 0);
        QVERIFY(at(1, ServerListModel::SelectedRole).toBool());
        QVERIFY(!at(0, ServerListModel::SelectedRole).toBool());

        // A different list resets them.
        env.apiHost.answer(kFirst, {401, {}, {}, {}});
        runTask(env.store.saveToken(u"tok"_s));
        runTask(servers.loadServers());
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ServerProviderTest)
#include "test_server_provider.moc"
