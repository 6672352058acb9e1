/*
 * Builds server records from loosely shaped server list entries, then derives a wg-quick
 * configuration and a host:port for the tunnel component. fromJson maps many alternative key
 * spellings onto a fixed set of fields in one pass over the object, with defaults for id, name and
 * country. wireGuardConfig prefers a delivered configuration text and otherwise assembles one from
 * the separate values. serverAddressForPlugin reads the endpoint, falling back to the Endpoint
 * line of that configuration.
 */
#include "server_model.h"

#include "json_helpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>
#include <limits>
#include <string_view>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

QString ServerModel::wireGuardConfig() const
{
    // A configuration made only of whitespace counts as none, so the separate values get their
    // chance.
    if (config && !config->trimmed().isEmpty())
        return config->trimmed();
    // Without these three no usable peer section can be written; the other values have defaults or
    // may be left out.
    if (!privateKey || !publicKey || !endpoint)
        return {};

    QString text;
    text += u"[Interface]\n"_s;
    text += u"PrivateKey = "_s + *privateKey + u'\n';
    text += u"Address = "_s + address.value_or(u"10.0.0.2/32"_s) + u'\n';
    if (dns && !dns->isEmpty())
        text += u"DNS = "_s + *dns + u'\n';
    text += u'\n';
    text += u"[Peer]\n"_s;
    text += u"PublicKey = "_s + *publicKey + u'\n';
    text += u"Endpoint = "_s + *endpoint + u'\n';
    text += u"AllowedIPs = "_s + allowedIps.value_or(u"0.0.0.0/0, ::/0"_s) + u'\n';
    text += u"PersistentKeepalive = "_s + persistentKeepalive.value_or(u"25"_s) + u'\n';
    // Trimming drops the newline after the last line, matching the trimmed form returned for a
    // delivered configuration.
    return text.trimmed();
}

QString ServerModel::serverAddressForPlugin() const
{
    const auto parsed = _parseEndpointHostPort(endpoint, config);
    if (!parsed || parsed->isEmpty())
        return u"127.0.0.1:1"_s;
    return *parsed;
}

std::optional<QString> ServerModel::_parseEndpointHostPort(const std::optional<QString> &endpoint,
                                                           const std::optional<QString> &config)
{
    // A colon marks a value that already carries a port; a port-less value is used only when no
    // configuration is present.
    if (endpoint && endpoint->contains(u':'))
        return endpoint->trimmed();
    if (config) {
        static const QRegularExpression pattern(u"Endpoint\\s*=\\s*([^\\s#]+)"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        const auto match = pattern.match(*config);
        // A configuration without an Endpoint line yields nothing, even when a port-less endpoint
        // value exists.
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).trimmed();
    }
    if (endpoint)
        return endpoint->trimmed();
    return std::nullopt;
}

ServerModel ServerModel::fromJson(const Json &json)
{
    // One pass over the members instead of one search per key name: for each
    // field the qualifying value under the earliest key of its list wins,
    // exactly as reading the lists one key after another would give.
    enum Field {
        Id,
        Name,
        Country,
        Ping,
        Config,
        PrivateKey,
        PublicKey,
        Endpoint,
        Address,
        Dns,
        AllowedIps,
        Keepalive,
        FieldCount
    };
    struct Place {
        Field field;
        int rank;
    };
    // Built on the first call only: each key spelling maps to its field and its position in that
    // field's list, a lower rank being a preferred spelling.
    static const auto keys = [] {
        std::unordered_map<std::string_view, Place> table;
        const auto add = [&table](Field field, std::initializer_list<std::string_view> names) {
            int rank = 0;
            for (const auto name : names)
                table.emplace(name, Place{field, rank++});
        };
        add(Id, {"id", "server_id", "uuid", "slug"});
        add(Name, {"name", "title", "hostname", "host"});
        add(Country, {"country", "country_name", "location", "region", "city"});
        add(Ping, {"ping", "latency", "ping_ms", "pingMs"});
        add(Config, {"udp_configuration", "wireguard_config", "wg_config", "config", "conf", "configuration"});
        add(PrivateKey, {"private_key", "privateKey"});
        add(PublicKey, {"public_key", "peer_public_key", "peerPublicKey", "server_public_key", "serverPublicKey"});
        add(Endpoint, {"endpoint", "wg_endpoint", "host_endpoint"});
        add(Address, {"address", "client_address", "tunnel_address", "ip"});
        add(Dns, {"dns", "dns_servers"});
        add(AllowedIps, {"allowed_ips", "allowedIPs", "allowedips"});
        add(Keepalive, {"persistent_keepalive", "persistentKeepalive", "keepalive"});
        return table;
    }();

    std::array<std::optional<QString>, FieldCount> text;
    // Lowest rank taken so far per field; the maximum means none yet, so any qualifying key wins
    // the first time.
    std::array<int, FieldCount> bestRank;
    bestRank.fill(std::numeric_limits<int>::max());
    std::optional<qint64> ping;
    if (json.is_object()) {
        for (auto member = json.begin(); member != json.end(); ++member) {
            const auto place = keys.find(member.key());
            // Unknown keys, and keys ranked no better than one already taken, are skipped. For
            // {"title":"A","name":"B"} in either order the name ends as "B", because title (rank
            // 1) loses to name (rank 0).
            if (place == keys.end() || place->second.rank >= bestRank[place->second.field])
                continue;
            const auto [field, rank] = place->second;
            if (field == Ping) {
                // A value that does not read as a whole number takes no rank, so a later spelling
                // of the ping can still supply one.
                if (auto number = wholeNumber(member.value())) {
                    ping = number;
                    bestRank[field] = rank;
                }
                continue;
            }
            // A whole-number id ("id": 12, a common shape) is taken as its
            // decimal text: passing it over would give the server a new random
            // id on every load and lose the user's choice.
            if (field == Id && (member.value().is_number_integer())) {
                // Unsigned and signed integers are each read through their own type, so every
                // integer id keeps its exact digits.
                text[field] = member.value().is_number_unsigned()
                    ? QString::number(member.value().get<quint64>())
                    : QString::number(member.value().get<qint64>());
                bestRank[field] = rank;
                continue;
            }
            // Values of other types, and blank strings just below, neither fill the field nor
            // claim its rank.
            if (!member.value().is_string())
                continue;
            QString value = jsonText(member.value()).trimmed();
            if (value.isEmpty())
                continue;
            text[field] = std::move(value);
            bestRank[field] = rank;
        }
    }

    ServerModel server;
    // Without an id, a random one between 1 and 2^30 − 1 is drawn, different on each call.
    server.id = text[Id] ? *text[Id] : QString::number(QRandomGenerator::global()->bounded(1, 1 << 30));
    // Name and country stand in for each other; with neither present, "Server" and "Unknown" are
    // used.
    server.name = text[Name] ? *text[Name] : text[Country].value_or(u"Server"_s);
    server.country = text[Country] ? *text[Country] : text[Name].value_or(u"Unknown"_s);
    server.ping = ping;
    server.config = std::move(text[Config]);
    server.privateKey = std::move(text[PrivateKey]);
    server.publicKey = std::move(text[PublicKey]);
    server.endpoint = std::move(text[Endpoint]);
    server.address = std::move(text[Address]);
    server.dns = std::move(text[Dns]);
    server.allowedIps = std::move(text[AllowedIps]);
    server.persistentKeepalive = std::move(text[Keepalive]);
    return server;
}
