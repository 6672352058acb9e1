#include "models/server_model.h"

#include "utils/json_helpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

QString ServerModel::wireGuardConfig() const
{
    if (config && !config->trimmed().isEmpty())
        return config->trimmed();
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
    if (endpoint && endpoint->contains(u':'))
        return endpoint->trimmed();
    if (config) {
        static const QRegularExpression pattern(u"Endpoint\\s*=\\s*([^\\s#]+)"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        const auto match = pattern.match(*config);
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
    const auto nameValue = pickString(json, {"name", "title", "hostname", "host"});
    const auto countryValue = pickString(json, {"country", "country_name", "location", "region", "city"});
    const auto idValue = pickString(json, {"id", "server_id", "uuid", "slug"});

    ServerModel server;
    server.id = idValue ? *idValue : QString::number(QRandomGenerator::global()->bounded(1, 1 << 30));
    server.name = nameValue ? *nameValue : countryValue.value_or(u"Server"_s);
    server.country = countryValue ? *countryValue : nameValue.value_or(u"Unknown"_s);
    server.ping = pickInt(json, {"ping", "latency", "ping_ms", "pingMs"});
    server.config = pickString(json, {"udp_configuration", "wireguard_config", "wg_config", "config", "conf",
                                      "configuration"});
    server.privateKey = pickString(json, {"private_key", "privateKey"});
    server.publicKey = pickString(json, {"public_key", "peer_public_key", "peerPublicKey", "server_public_key",
                                         "serverPublicKey"});
    server.endpoint = pickString(json, {"endpoint", "wg_endpoint", "host_endpoint"});
    server.address = pickString(json, {"address", "client_address", "tunnel_address", "ip"});
    server.dns = pickString(json, {"dns", "dns_servers"});
    server.allowedIps = pickString(json, {"allowed_ips", "allowedIPs", "allowedips"});
    server.persistentKeepalive = pickString(json, {"persistent_keepalive", "persistentKeepalive", "keepalive"});
    return server;
}
