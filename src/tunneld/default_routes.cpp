/*
 * Keeps the main table's default routes current from rtnetlink datagrams. apply walks every
 * message of a datagram: route messages go through defaultRouteOf, which returns a route only for
 * a unicast default of the main table, and link messages drop the routes of interfaces that went
 * down or away. The set persists across calls, so a dump followed by notifications builds it up;
 * each call reports whether the set changed and whether the datagram ended a dump.
 */
#include "default_routes.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The route of a route message, if it is a unicast default route of the main
// table.
std::optional<DefaultRoutes::Route> defaultRouteOf(const nlmsghdr *header)
{
    // Too short to hold an rtmsg: nothing is read from it.
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
        return std::nullopt;
    const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(header));
    // Cached clones are not routes anyone set.
    if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST || (route->rtm_flags & RTM_F_CLONED))
        return std::nullopt;
    DefaultRoutes::Route parsed;
    parsed.family = route->rtm_family;
    // Tables above 255 are only in the attribute.
    quint32 table = route->rtm_table;
    // Payload after the rtmsg; RTA_OK stops before an attribute that would run past it.
    int length = int(RTM_PAYLOAD(header));
    for (auto *attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        const auto *data = static_cast<const char *>(RTA_DATA(attribute));
        const auto size = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
        case RTA_TABLE:
            // Each 32-bit attribute is copied only when it is long enough, and through memcpy, so
            // no unaligned read is made.
            if (size >= sizeof(quint32))
                std::memcpy(&table, data, sizeof(quint32));
            break;
        case RTA_OIF:
            if (size >= sizeof(quint32))
                std::memcpy(&parsed.interfaceIndex, data, sizeof(quint32));
            break;
        case RTA_PRIORITY:
            if (size >= sizeof(quint32))
                std::memcpy(&parsed.priority, data, sizeof(quint32));
            break;
        case RTA_GATEWAY:
        case RTA_VIA:
        case RTA_MULTIPATH:
        case RTA_NH_ID:
            // The type byte goes before the raw bytes, so a gateway and a next-hop id with equal
            // bytes still compare unequal.
            parsed.via += char(attribute->rta_type);
            parsed.via += QByteArray(data, qsizetype(size));
            break;
        default:
            break;
        }
    }
    if (table != RT_TABLE_MAIN)
        return std::nullopt;
    return parsed;
}

} // namespace

DefaultRoutes::Outcome DefaultRoutes::apply(QByteArrayView datagram, unsigned tunnelIndex)
{
    Outcome outcome;
    const QList<Route> before = m_routes;
    int length = int(datagram.size());
    for (auto *header = reinterpret_cast<const nlmsghdr *>(datagram.data()); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
        switch (header->nlmsg_type) {
        case NLMSG_DONE:
            outcome.dumpDone = true;
            break;
        case RTM_NEWROUTE:
        case RTM_DELROUTE: {
            const auto parsed = defaultRouteOf(header);
            // With tunnelIndex 0 no route is skipped; otherwise routes out of the tunnel itself
            // stay out of the set.
            if (!parsed || (tunnelIndex != 0 && parsed->interfaceIndex == tunnelIndex))
                break;
            const Route &route = *parsed;
            if (header->nlmsg_type == RTM_DELROUTE) {
                // Only a route equal in every field is removed.
                m_routes.removeAll(route);
                break;
            }
            // A replacement takes the place of the route of the same metric;
            // the kernel does not report the old one removed.
            if (header->nlmsg_flags & NLM_F_REPLACE)
                m_routes.removeIf([&route](const Route &known) {
                    return known.family == route.family && known.priority == route.priority;
                });
            if (!m_routes.contains(route))
                m_routes.append(route);
            break;
        }
        case RTM_NEWLINK:
        case RTM_DELLINK: {
            // An interface taken down or away loses its routes without a
            // route message.
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
                break;
            const auto *link = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
            // An interface reported up keeps its routes; one reported down or deleted loses every
            // route on its index.
            if (header->nlmsg_type == RTM_NEWLINK && (link->ifi_flags & IFF_UP))
                break;
            m_routes.removeIf([link](const Route &known) { return known.interfaceIndex == unsigned(link->ifi_index); });
            break;
        }
        default:
            break;
        }
    }
    // Compared as sets: the order of arrival says nothing.
    outcome.changed = before.size() != m_routes.size()
        || std::any_of(before.cbegin(), before.cend(),
                       [this](const Route &route) { return !m_routes.contains(route); });
    return outcome;
}
