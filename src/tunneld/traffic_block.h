#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringView>

// Blocking traffic when the tunnel drops: while armed, nothing leaves the
// machine except through the tunnel interface, loopback, the peers' endpoints
// (UDP) and the local link's address set-up (DHCP, IPv6 neighbour discovery).
// It stays armed whatever happens to the tunnel, until it is disarmed.
class TrafficBlock
{
public:
    struct Endpoint {
        QHostAddress address;
        quint16 port = 0;
        bool operator==(const Endpoint &) const = default;
    };
    struct Plan {
        QString interfaceName;
        QList<Endpoint> endpoints;
        // While a tunnel whose endpoint is a host name comes up, that name
        // must be looked up: DNS may leave in the clear until it is up.
        bool allowDns = false;
        bool operator==(const Plan &) const = default;
    };

    virtual ~TrafficBlock() = default;

    // Fails when blocking cannot work here (no nftables).
    virtual QCoro::Task<> check() = 0;
    virtual QCoro::Task<bool> isArmed() = 0;
    // Arms, or replaces the rules of an armed block in one step.
    virtual QCoro::Task<> arm(Plan plan) = 0;
    virtual QCoro::Task<> disarm() = 0;
    // The endpoints a live interface sends to, as WireGuard resolved them.
    virtual QCoro::Task<QList<Endpoint>> liveEndpoints(QString interfaceName) = 0;
};

// The block as an nftables table of its own ("inet korvi_killswitch"), so it
// never touches the machine's other rules and goes in one command.
class NftTrafficBlock : public TrafficBlock
{
public:
    QCoro::Task<> check() override;
    QCoro::Task<bool> isArmed() override;
    QCoro::Task<> arm(Plan plan) override;
    QCoro::Task<> disarm() override;
    QCoro::Task<QList<Endpoint>> liveEndpoints(QString interfaceName) override;
};

namespace KillSwitch {

// The nft script that creates or replaces the table for `plan`.
QString ruleset(const TrafficBlock::Plan &plan);

// The peers' endpoints written in a wg-quick configuration. A host name is
// not an address: `hasHostNames` tells that one was seen.
QList<TrafficBlock::Endpoint> configEndpoints(QStringView config, bool *hasHostNames);

// The endpoints in `wg show <interface> endpoints` ("<key>\t<address>:<port>",
// "(none)" for a peer without one).
QList<TrafficBlock::Endpoint> shownEndpoints(QStringView output);

} // namespace KillSwitch
