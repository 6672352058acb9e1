#pragma once

#include "https_server.h"
#include "wireguard_keys.h"

#include <QSet>
#include <QString>

// The local WireGuard network the demo servers lead to: a peer reached at
// `endpoint` that routes only `tunnelSubnet`, never the default route.
struct DemoNetwork {
    WireGuardKeyPair client;
    WireGuardKeyPair peer;
    QString endpoint = QStringLiteral("172.31.201.2:51820");
    QString clientAddress = QStringLiteral("10.201.77.2/32");
    QString peerAddress = QStringLiteral("10.201.77.1/24");
    QString tunnelSubnet = QStringLiteral("10.201.77.0/24");

    static DemoNetwork generate();
};

// The account panel's API for one demo account: sign-in, device registration
// and the server list, which needs the token the sign-in issued.
class DemoPanel
{
public:
    DemoPanel(QString email, QString password, DemoNetwork network);

    HttpsReply handle(const HttpsRequest &request);

    const DemoNetwork &network() const { return m_network; }

private:
    HttpsReply login(const HttpsRequest &request);
    bool authorized(const HttpsRequest &request) const;
    QByteArray serverList() const;

    QString m_email;
    QString m_password;
    DemoNetwork m_network;
    QSet<QByteArray> m_tokens;
};
