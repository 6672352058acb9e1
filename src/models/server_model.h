#pragma once

#include "json.h"

#include <QString>

#include <optional>

// One VPN server the user can connect to. Built once (from a server list entry
// or directly for the demonstration servers) and never changed afterwards.
struct ServerModel {
    QString id;
    QString name;
    QString country;
    std::optional<qint64> ping;
    std::optional<QString> config;
    std::optional<QString> privateKey;
    std::optional<QString> publicKey;
    std::optional<QString> endpoint;
    std::optional<QString> address;
    std::optional<QString> dns;
    std::optional<QString> allowedIps;
    std::optional<QString> persistentKeepalive;
    // One of the built-in demonstration servers: offered for a preview when the
    // service yields no list, never connected (its keys are placeholders).
    bool demo = false;

    // wg-quick configuration text: the delivered one, or one assembled from the
    // separate values; empty when neither is usable.
    QString wireGuardConfig() const;
    // The peer's host:port for the tunnel component; never empty.
    QString serverAddressForPlugin() const;

    static std::optional<QString> _parseEndpointHostPort(const std::optional<QString> &endpoint,
                                                         const std::optional<QString> &config);
    // Never fails for an object; anything else yields a record of defaults.
    static ServerModel fromJson(const Json &json);
};
