// The service's view of the default routes, from rtnetlink messages crafted
// as the kernel writes them: which messages change it and which do not.
#include "default_routes.h"

#include <QTest>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace {

// Interface index passed to apply as the tunnel's; default routes through it are not counted, as
// the rows on it show.
constexpr unsigned kTunnelIndex = 9;
// Interface index of the plain default route; link messages on this index are the ones that change
// the state.
constexpr unsigned kEthernet = 2;

// Fields of one route message. By default it describes an IPv4 unicast default route in the main
// table, via the gateway below on kEthernet, and each row changes only the fields it needs.
struct RouteSpec {
    quint16 type = RTM_NEWROUTE;
    quint16 flags = 0;
    unsigned char family = AF_INET;
    unsigned char dstLen = 0;
    quint32 table = RT_TABLE_MAIN;
    bool tableAttribute = true;
    unsigned interfaceIndex = kEthernet;
    QByteArray gateway = QByteArray("\xc0\x00\x02\xfe", 4); // 192.0.2.254
    quint32 priority = 0;
    unsigned char routeType = RTN_UNICAST;
    unsigned routeFlags = 0;
};

// Appends an rtattr whose length counts its header plus the payload, then zero padding up to
// RTA_ALIGN so the next attribute starts aligned. For example, a 4-byte payload gives rta_len 8
// and no padding.
void appendAttribute(QByteArray &message, unsigned short type, const QByteArray &payload)
{
    rtattr attribute{};
    attribute.rta_type = type;
    attribute.rta_len = RTA_LENGTH(payload.size());
    message += QByteArray(reinterpret_cast<const char *>(&attribute), sizeof attribute) + payload;
    message += QByteArray(RTA_ALIGN(attribute.rta_len) - attribute.rta_len, '\0');
}

// Raw bytes of a 32-bit value in host byte order, the order netlink uses for integers.
QByteArray u32(quint32 value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// nlmsg_len covers the header and the body but not the trailing padding. Padding to NLMSG_ALIGN
// lets several messages be concatenated into one datagram.
QByteArray withHeader(quint16 type, quint16 flags, QByteArray body)
{
    nlmsghdr header{};
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_len = NLMSG_LENGTH(body.size());
    QByteArray message = QByteArray(reinterpret_cast<const char *>(&header), NLMSG_HDRLEN) + body;
    return message + QByteArray(NLMSG_ALIGN(message.size()) - message.size(), '\0');
}

// Builds a whole route message: rtmsg, an optional table attribute, an optional priority
// attribute, then gateway and output interface.
QByteArray route(const RouteSpec &spec)
{
    rtmsg body{};
    body.rtm_family = spec.family;
    body.rtm_dst_len = spec.dstLen;
    // As the kernel writes it: tables above 255 only in the attribute.
    body.rtm_table = spec.table < 256 ? spec.table : RT_TABLE_COMPAT;
    body.rtm_type = spec.routeType;
    body.rtm_flags = spec.routeFlags;
    QByteArray payload(reinterpret_cast<const char *>(&body), sizeof body);
    // Leaving RTA_TABLE out makes a reader fall back to rtm_table.
    if (spec.tableAttribute)
        appendAttribute(payload, RTA_TABLE, u32(spec.table));
    // A priority of zero means no attribute at all, so the default spec carries no metric.
    if (spec.priority != 0)
        appendAttribute(payload, RTA_PRIORITY, u32(spec.priority));
    appendAttribute(payload, RTA_GATEWAY, spec.gateway);
    appendAttribute(payload, RTA_OIF, u32(spec.interfaceIndex));
    return withHeader(spec.type, spec.flags, payload);
}

// Builds a link message for one interface index; flags 0 means the interface is not up.
QByteArray link(quint16 type, unsigned index, unsigned flags)
{
    ifinfomsg body{};
    body.ifi_family = AF_UNSPEC;
    body.ifi_index = int(index);
    body.ifi_flags = flags;
    return withHeader(type, 0, QByteArray(reinterpret_cast<const char *>(&body), sizeof body));
}

// Starts from the default spec and lets a lambda change it, so each row states only its
// differences.
template<typename Change>
RouteSpec modified(Change change)
{
    RouteSpec spec;
    change(spec);
    return spec;
}

// The plain default route, and an IPv6 default with metric 1024, used by the rows as routes
// already known.
const QByteArray kDefault = route({});
const QByteArray kIpv6Default = route(modified([](RouteSpec &s) {
    s.family = AF_INET6;
    s.gateway = QByteArray("\xfe\x80\0\0\0\0\0\0\0\0\0\0\0\0\0\x01", 16);
    s.priority = 1024;
}));

} // namespace

class DefaultRoutesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changes_data()
    {
        QTest::addColumn<QList<QByteArray>>("known");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("changed");

        // Each message in known is applied first and must itself report a change. The row's
        // datagram is then applied, and only its changed flag is compared.
        const QList<QByteArray> none;
        const QList<QByteArray> ethernet{kDefault};
        QTest::newRow("a first default route") << none << kDefault << true;
        QTest::newRow("the same route written again") << ethernet << kDefault << false;
        // A replace carrying exactly the known IPv6 route leaves the view as it was.
        QTest::newRow("an IPv6 default refreshed by an advertisement")
            << QList<QByteArray>{kIpv6Default} << route(modified([](RouteSpec &s) {
                   s.flags = NLM_F_REPLACE;
                   s.family = AF_INET6;
                   s.gateway = QByteArray("\xfe\x80\0\0\0\0\0\0\0\0\0\0\0\0\0\x01", 16);
                   s.priority = 1024;
               }))
            << false;
        QTest::newRow("another gateway in its place") << ethernet << route(modified([](RouteSpec &s) {
            s.flags = NLM_F_REPLACE;
            s.gateway = QByteArray("\xc0\x00\x02\xfd", 4);
        })) << true;
        QTest::newRow("a second default of another metric") << ethernet << route(modified([](RouteSpec &s) {
            s.priority = 600;
            s.interfaceIndex = 3;
        })) << true;
        QTest::newRow("the default removed")
            << ethernet << route(modified([](RouteSpec &s) { s.type = RTM_DELROUTE; })) << true;
        // Removing a default on an interface that holds no known default changes nothing.
        QTest::newRow("a default removed that was not known") << ethernet << route(modified([](RouteSpec &s) {
            s.type = RTM_DELROUTE;
            s.interfaceIndex = 4;
        })) << false;
        QTest::newRow("a route to a network") << none << route(modified([](RouteSpec &s) { s.dstLen = 24; })) << false;
        // Defaults outside the main table are ignored, whether the table number exceeds 255 and
        // travels only in the attribute, or is small like 100.
        QTest::newRow("wg-quick's default in the table of its fwmark") << none << route(modified([](RouteSpec &s) {
            s.table = 51820;
            s.interfaceIndex = kTunnelIndex;
        })) << false;
        QTest::newRow("a default of another table")
            << none << route(modified([](RouteSpec &s) { s.table = 100; })) << false;
        QTest::newRow("a default through the tunnel in the main table")
            << none << route(modified([](RouteSpec &s) { s.interfaceIndex = kTunnelIndex; })) << false;
        // Without RTA_TABLE the table comes from rtm_table, which holds main here, so the route
        // counts.
        QTest::newRow("the main table without the table attribute")
            << none << route(modified([](RouteSpec &s) { s.tableAttribute = false; })) << true;
        QTest::newRow("an unreachable default")
            << none << route(modified([](RouteSpec &s) { s.routeType = RTN_UNREACHABLE; })) << false;
        // Neither unreachable defaults nor cached clones count as defaults.
        QTest::newRow("a cached clone") << none << route(modified([](RouteSpec &s) { s.routeFlags = RTM_F_CLONED; }))
                                        << false;
        // Link messages count only when they take down or remove the interface of a known default;
        // an interface coming up changes nothing.
        QTest::newRow("the default's interface taken down") << ethernet << link(RTM_NEWLINK, kEthernet, 0) << true;
        QTest::newRow("the default's interface removed") << ethernet << link(RTM_DELLINK, kEthernet, 0) << true;
        QTest::newRow("another interface taken down") << ethernet << link(RTM_NEWLINK, 3, 0) << false;
        QTest::newRow("an interface coming up") << ethernet << link(RTM_NEWLINK, kEthernet, IFF_UP) << false;
        // Both messages in the datagram are applied in order, so a route added and then removed
        // nets to no change.
        QTest::newRow("a route added and removed in one datagram")
            << ethernet
            << route(modified([](RouteSpec &s) { s.gateway = QByteArray("\xc0\x00\x02\x01", 4); }))
                + route(modified([](RouteSpec &s) {
                      s.type = RTM_DELROUTE;
                      s.gateway = QByteArray("\xc0\x00\x02\x01", 4);
                  }))
            << false;
    }
    void changes()
    {
        QFETCH(QList<QByteArray>, known);
        QFETCH(QByteArray, datagram);
        QFETCH(bool, changed);
        // A fresh view for each row, because apply keeps state between calls.
        DefaultRoutes routes;
        for (const QByteArray &message : known)
            QVERIFY(routes.apply(message, kTunnelIndex).changed);
        const DefaultRoutes::Outcome outcome = routes.apply(datagram, kTunnelIndex);
        QCOMPARE(outcome.changed, changed);
        // None of these datagrams holds NLMSG_DONE, so none may report the end of a dump.
        QVERIFY(!outcome.dumpDone);
    }

    // A dump reply ends with NLMSG_DONE flagged NLM_F_MULTI. apply reports both the route change
    // before it and the end of the dump.
    void tellsTheEndOfADump()
    {
        DefaultRoutes routes;
        const DefaultRoutes::Outcome outcome =
            routes.apply(route({}) + withHeader(NLMSG_DONE, NLM_F_MULTI, u32(0)), kTunnelIndex);
        QVERIFY(outcome.changed);
        QVERIFY(outcome.dumpDone);
    }
};

QTEST_GUILESS_MAIN(DefaultRoutesTest)
#include "test_default_routes.moc"
