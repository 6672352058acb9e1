/*
 * Tracks the kernel's routing table over a netlink socket and emits defaultRouteChanged once
 * changes have settled. start opens the socket, binds it to link and IPv4/IPv6 route
 * notifications, attaches a socket notifier to readMessages and requests a full route dump.
 * readMessages drains the socket, passes each batch to DefaultRoutes::apply along with the tunnel
 * interface's index, and restarts a single-shot settle timer whose timeout emits the signal.
 * Changes read before the first dump completes are not reported. Lost messages (ENOBUFS) count as
 * a change and trigger a fresh dump.
 */
#include "route_watcher.h"

#include "console.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// Must run straight after the failing system call, before another call can overwrite errno.
QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

RouteWatcher::RouteWatcher(QString tunnelInterface, std::chrono::milliseconds settleTime, QObject *parent)
    : QObject(parent)
    , m_tunnelInterface(std::move(tunnelInterface))
{
    // start() restarts a running timer, so a burst collapses into one signal: with a 1 s settle,
    // three changes 200 ms apart emit once, 1 s after the last.
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, &RouteWatcher::defaultRouteChanged);
}

RouteWatcher::~RouteWatcher()
{
    // The notifier goes first, so nothing still watches the descriptor when close releases it.
    m_notifier.reset();
    if (m_socket >= 0)
        ::close(m_socket);
}

bool RouteWatcher::start()
{
    // Non-blocking, so the drain loop in readMessages ends on EAGAIN instead of stalling the event
    // loop; close-on-exec keeps the socket out of commands the service starts.
    m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (m_socket < 0) {
        qCWarning(lcService).noquote() << (u"--- Network changes will not be noticed: "_s + lastSystemError()
                                           + u" ---"_s);
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // The link group reports interfaces that come and go; the two route groups cover both address
    // families.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        qCWarning(lcService).noquote() << (u"--- Network changes will not be noticed: "_s + lastSystemError()
                                           + u" ---"_s);
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &RouteWatcher::readMessages);
    // The dump's replies arrive on this same socket through readMessages, and m_known stays false
    // until the dump has ended.
    requestRoutes();
    return true;
}

void RouteWatcher::requestRoutes()
{
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    // The length covers the header plus the rtmsg; AF_UNSPEC with NLM_F_DUMP asks for the routes
    // of every family.
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.route.rtm_family = AF_UNSPEC;
    if (::send(m_socket, &request, sizeof request, 0) < 0)
        qCWarning(lcService).noquote() << (u"--- The routes could not be read: "_s + lastSystemError() + u" ---"_s);
}

void RouteWatcher::readMessages()
{
    // Aligned so the netlink messages in the buffer can be read in place as nlmsghdr structures.
    alignas(nlmsghdr) char buffer[64 * 1024];
    for (;;) {
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t size = ::recvfrom(m_socket, buffer, sizeof buffer, MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr *>(&sender), &senderSize);
        if (size < 0 && errno == ENOBUFS) {
            // Messages were lost: what is known may be wrong, so it counts as
            // a change, and the routes are read afresh.
            m_routes.clear();
            m_settle.start();
            requestRoutes();
            continue;
        }
        // Zero or an error other than ENOBUFS, EAGAIN included once drained, ends this round until
        // the notifier fires again.
        if (size <= 0)
            return;
        // Only the kernel speaks for the routes.
        if (sender.nl_pid != 0)
            continue;
        // The index is looked up on every batch, so a tunnel interface created later is seen;
        // if_nametoindex gives 0 while it does not exist.
        const DefaultRoutes::Outcome outcome =
            m_routes.apply(QByteArrayView(buffer, size), ::if_nametoindex(m_tunnelInterface.toLocal8Bit().constData()));
        // Changes found before the first dump ends describe the table as it already was, so they
        // start no timer.
        if (outcome.changed && m_known)
            m_settle.start();
        if (outcome.dumpDone)
            m_known = true;
    }
}
