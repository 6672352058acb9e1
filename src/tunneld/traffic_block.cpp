/*
 * Implements the nftables traffic block. KillSwitch::ruleset builds a script that replaces a
 * dedicated inet table: its output chain drops by default and accepts loopback, the tunnel
 * interface, the peers' UDP endpoints, DHCP, DHCPv6, neighbour discovery and, optionally, DNS.
 * configEndpoints and shownEndpoints read endpoints from a wg-quick configuration and from `wg
 * show` output through the shared splitHostPort and endpointOf helpers. NftTrafficBlock runs nft
 * and wg through runCommand with a 10 s timeout. arm feeds the script on stdin, and isArmed lists
 * the table.
 */
#include "traffic_block.h"

#include "command.h"
#include "tunnel_component.h"

#include <QRegularExpression>

#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kTable = u"korvi_killswitch"_s;
constexpr auto kTimeout = 10s;

// Splits "address:port" or "[address]:port".
std::optional<std::pair<QString, quint16>> splitHostPort(QStringView text)
{
    // The last colon is taken so an IPv6 host keeps its own colons: "[fd00::1]:51820" splits
    // before 51820. No colon, or one at the start, gives nothing.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    // toUInt fails on an empty or non-numeric port, so "host:" and "host:x" give nothing, as do 0
    // and values above 65535.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    QStringView host = text.left(colon);
    // Brackets come off only as a pair, so "[fd00::1]" becomes "fd00::1".
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return std::pair{host.toString(), quint16(port)};
}

std::optional<TrafficBlock::Endpoint> endpointOf(QStringView text)
{
    const auto parts = splitHostPort(text);
    if (!parts)
        return std::nullopt;
    // QHostAddress parses only literal addresses, so a host name yields a null address and nullopt
    // here.
    const QHostAddress address(parts->first);
    if (address.isNull())
        return std::nullopt;
    return TrafficBlock::Endpoint{address, parts->second};
}

QCoro::Task<CommandResult> nft(QStringList arguments, QByteArray input = {})
{
    // The input, when given, is written to nft's standard input.
    co_return co_await runCommand(u"nft"_s, std::move(arguments), kTimeout, std::move(input));
}

} // namespace

QString KillSwitch::ruleset(const TrafficBlock::Plan &plan)
{
    // wg-quick's own rule for interface names; the name goes into the script.
    static const QRegularExpression validName(u"^[a-zA-Z0-9_=+.-]{1,15}$"_s);
    // Only these characters can reach the quoted name in the script, so a name cannot close the
    // quotes or start a new line.
    if (!validName.match(plan.interfaceName).hasMatch())
        throw TunnelError(u"Not an interface name: "_s + plan.interfaceName);

    QString rules;
    // Each rule is indented into the chain body and ends its own line.
    const auto rule = [&rules](const QString &line) { rules += u"        "_s + line + u'\n'; };
    rule(u"oifname \"lo\" accept"_s);
    rule(u"oifname \""_s + plan.interfaceName + u"\" accept"_s);
    for (const TrafficBlock::Endpoint &endpoint : plan.endpoints) {
        // Any address that is not IPv4 is written as an ip6 rule.
        const bool v4 = endpoint.address.protocol() == QAbstractSocket::IPv4Protocol;
        rule((v4 ? u"ip daddr "_s : u"ip6 daddr "_s) + endpoint.address.toString() + u" udp dport "_s
             + QString::number(endpoint.port) + u" accept"_s);
    }
    // DHCP from client port to server port, so the machine can still get an IPv4 lease.
    rule(u"udp sport 68 udp dport 67 accept"_s);
    // DHCPv6 from client to server.
    rule(u"udp sport 546 udp dport 547 accept"_s);
    // Router and neighbour solicitations and neighbour advertisements, so IPv6 address set-up and
    // neighbour resolution keep working.
    rule(u"icmpv6 type { nd-router-solicit, nd-neighbor-solicit, nd-neighbor-advert } accept"_s);
    if (plan.allowDns) {
        rule(u"udp dport 53 accept"_s);
        rule(u"tcp dport 53 accept"_s);
    }
    // Declaring the table first makes the delete valid whether or not it
    // exists; nft applies the whole script as one transaction.
    return u"table inet "_s + kTable + u"\ndelete table inet "_s + kTable + u"\ntable inet "_s + kTable
        + u" {\n    chain output {\n        type filter hook output priority filter; policy drop;\n"_s + rules
        + u"    }\n}\n"_s;
}

// hasHostNames must point to a bool; it is reset here, then set by any Endpoint that fails as an
// address.
QList<TrafficBlock::Endpoint> KillSwitch::configEndpoints(QStringView config, bool *hasHostNames)
{
    QList<TrafficBlock::Endpoint> endpoints;
    *hasHostNames = false;
    for (QStringView line : config.split(u'\n')) {
        line = line.left(line.indexOf(u'#')).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || line.left(equals).trimmed().compare(u"Endpoint", Qt::CaseInsensitive) != 0)
            continue;
        const QStringView value = line.mid(equals + 1).trimmed();
        // A value with a valid port whose host is not a literal address counts as a host name; a
        // value without a valid port counts as neither.
        if (const auto endpoint = endpointOf(value))
            endpoints.append(*endpoint);
        else if (splitHostPort(value))
            *hasHostNames = true;
    }
    return endpoints;
}

QList<TrafficBlock::Endpoint> KillSwitch::shownEndpoints(QStringView output)
{
    QList<TrafficBlock::Endpoint> endpoints;
    for (QStringView line : output.split(u'\n', Qt::SkipEmptyParts)) {
        // A peer shown as "(none)" fails endpointOf and is dropped.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            continue;
        if (const auto endpoint = endpointOf(line.mid(tab + 1).trimmed()))
            endpoints.append(*endpoint);
    }
    return endpoints;
}

QCoro::Task<> NftTrafficBlock::check()
{
    // Fails when nft is missing or the kernel lacks nftables.
    const QStringList arguments{u"list"_s, u"tables"_s};
    const CommandResult result = co_await nft(arguments);
    if (!result.ok)
        throw TunnelError(u"Traffic cannot be blocked here: nftables does not work ("_s + result.output + u")."_s);
}

QCoro::Task<bool> NftTrafficBlock::isArmed()
{
    // Listing succeeds only when the table exists; any failure, including nft itself failing,
    // reads as not armed.
    const QStringList arguments{u"list"_s, u"table"_s, u"inet"_s, kTable};
    const CommandResult result = co_await nft(arguments);
    co_return result.ok;
}

QCoro::Task<> NftTrafficBlock::arm(Plan plan)
{
    const QString script = KillSwitch::ruleset(plan);
    // "-f -" reads the script from stdin; nft applies it as one transaction, so an armed block is
    // replaced without a gap.
    const QStringList arguments{u"-f"_s, u"-"_s};
    const CommandResult result = co_await nft(arguments, script.toUtf8());
    if (!result.ok)
        throw TunnelError(u"Traffic could not be blocked: "_s + result.output);
}

QCoro::Task<> NftTrafficBlock::disarm()
{
    // Disarming when no table exists does nothing, so repeated calls succeed.
    if (!co_await isArmed())
        co_return;
    const QStringList arguments{u"delete"_s, u"table"_s, u"inet"_s, kTable};
    const CommandResult result = co_await nft(arguments);
    if (!result.ok)
        throw TunnelError(u"The traffic block could not be removed: "_s + result.output);
}

QCoro::Task<QList<TrafficBlock::Endpoint>> NftTrafficBlock::liveEndpoints(QString interfaceName)
{
    const QStringList arguments{u"show"_s, interfaceName, u"endpoints"_s};
    const CommandResult result = co_await runCommand(u"wg"_s, arguments, kTimeout);
    // A failing wg gives an empty list rather than an error.
    co_return result.ok ? KillSwitch::shownEndpoints(result.output) : QList<Endpoint>{};
}
