#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The default routes of the main routing table, as the kernel's rtnetlink
// messages (route and link notifications, or the replies to a route dump)
// tell them. Routes of other tables (wg-quick's own, in the table of its
// fwmark) and routes through the tunnel's interface are not the way to the
// peer and are left out. Kept as a set, so that a route written again as it
// was (a router advertisement refreshing it, say) is no change.
class DefaultRoutes
{
public:
    struct Route {
        unsigned char family = 0;
        unsigned interfaceIndex = 0; // 0 for a route over several paths
        quint32 priority = 0;
        QByteArray via; // gateway, next hops or next-hop object, as sent
        bool operator==(const Route &) const = default;
    };

    struct Outcome {
        bool changed = false;  // the set is not what it was before the datagram
        bool dumpDone = false; // the datagram ended a dump
    };

    // One datagram of netlink messages. `tunnelIndex`: the interface index of
    // the tunnel, 0 when it is not there.
    Outcome apply(QByteArrayView datagram, unsigned tunnelIndex);
    void clear() { m_routes.clear(); }

private:
    QList<Route> m_routes;
};
