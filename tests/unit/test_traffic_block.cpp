// The kill switch's rules as text: which endpoints a configuration and
// WireGuard name, and the nft script built from them. nft itself loads the
// script in the end-to-end tests.
#include "traffic_block.h"
#include "tunnel_component.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Endpoints = QList<TrafficBlock::Endpoint>;

namespace {

// Builds an expected endpoint from an address string and a port.
TrafficBlock::Endpoint endpoint(const QString &address, quint16 port)
{
    return {QHostAddress(address), port};
}

} // namespace

class TrafficBlockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configEndpoints_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<Endpoints>("endpoints");
        QTest::addColumn<bool>("hostNames");
        QTest::newRow("IPv4") << u"[Peer]\nEndpoint = 192.0.2.1:51820"_s << Endpoints{endpoint(u"192.0.2.1"_s, 51820)}
                              << false;
        // The key matches regardless of case and surrounding spaces, the trailing # comment is
        // dropped, and the IPv6 brackets are stripped.
        QTest::newRow("IPv6, odd spacing and case") << u"[Peer]\n  endpoint=[2001:db8::1]:443  # ours"_s
                                                    << Endpoints{endpoint(u"2001:db8::1"_s, 443)} << false;
        QTest::newRow("two peers") << u"[Peer]\nEndpoint = 192.0.2.1:1\n[Peer]\nEndpoint = 192.0.2.2:2"_s
                                   << Endpoints{endpoint(u"192.0.2.1"_s, 1), endpoint(u"192.0.2.2"_s, 2)} << false;
        // A host name yields no endpoint but sets the flag, telling the caller that a peer could
        // not be listed as an address.
        QTest::newRow("host name") << u"[Peer]\nEndpoint = vpn.example:51820"_s << Endpoints{} << true;
        QTest::newRow("commented out") << u"[Peer]\n# Endpoint = 192.0.2.1:51820"_s << Endpoints{} << false;
        QTest::newRow("no port") << u"[Peer]\nEndpoint = 192.0.2.1"_s << Endpoints{} << false;
        // 70000 is outside the 16-bit port range, so the entry is dropped just like one with no
        // port.
        QTest::newRow("port out of range") << u"[Peer]\nEndpoint = 192.0.2.1:70000"_s << Endpoints{} << false;
    }
    void configEndpoints()
    {
        QFETCH(QString, config);
        QFETCH(Endpoints, endpoints);
        QFETCH(bool, hostNames);
        // seen starts at the opposite of the expected value, so the comparison below proves
        // configEndpoints wrote the flag in both cases instead of leaving it untouched.
        bool seen = !hostNames;
        QCOMPARE(KillSwitch::configEndpoints(config, &seen), endpoints);
        QCOMPARE(seen, hostNames);
    }

    void shownEndpoints()
    {
        // Each line is a key, a tab and an endpoint. The bracketed IPv6 form is parsed, and a
        // "(none)" line names no endpoint and is skipped.
        const QString output = u"AAAA=\t192.0.2.2:51820\nBBBB=\t[2001:db8::2]:51821\nCCCC=\t(none)\n"_s;
        QCOMPARE(KillSwitch::shownEndpoints(output),
                 (Endpoints{endpoint(u"192.0.2.2"_s, 51820), endpoint(u"2001:db8::2"_s, 51821)}));
    }

    void rulesetLetsOutOnlyWhatTheTunnelNeeds()
    {
        const TrafficBlock::Plan plan{
            u"rozizar"_s, {endpoint(u"192.0.2.2"_s, 51820), endpoint(u"2001:db8::2"_s, 443)}, false};
        const QString script = KillSwitch::ruleset(plan);
        QVERIFY(script.contains(u"policy drop;"_s));
        for (const QString &rule : {u"oifname \"lo\" accept"_s, u"oifname \"rozizar\" accept"_s,
                                    u"ip daddr 192.0.2.2 udp dport 51820 accept"_s,
                                    u"ip6 daddr 2001:db8::2 udp dport 443 accept"_s,
                                    u"udp sport 68 udp dport 67 accept"_s})
            QVERIFY2(script.contains(rule), qPrintable(rule));
        // Without allowDns, no rule opens port 53.
        QVERIFY(!script.contains(u"dport 53"_s));

        TrafficBlock::Plan lookingUp = plan;
        lookingUp.allowDns = true;
        QVERIFY(KillSwitch::ruleset(lookingUp).contains(u"udp dport 53 accept"_s));

        // The name goes into the script: nothing but an interface name.
        TrafficBlock::Plan injected = plan;
        injected.interfaceName = u"x\" accept\n#"_s;
        // A quote and newline in the name would end the quoted oifname and add rules of its own,
        // so ruleset throws TunnelError instead of building a script.
        QVERIFY_THROWS_EXCEPTION(TunnelError, KillSwitch::ruleset(injected));
    }
};

QTEST_GUILESS_MAIN(TrafficBlockTest)
#include "test_traffic_block.moc"
