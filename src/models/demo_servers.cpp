/*
 * Builds the list of demo servers from a fixed table of four rows. Each server gets the row's id,
 * name and country, a random ping, the demo mark, and a tunnel configuration text in [Interface]
 * and [Peer] sections built from the row's address and endpoint. The list keeps the table's order.
 */
#include "demo_servers.h"

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace DemoServers {

QList<ServerModel> _buildDummyServers()
{
    struct Row {
        QString id, name, country, address, endpoint;
    };
    const Row rows[] = {
        {u"dummy_us_ny"_s, u"🇺🇸 US - New York"_s, u"🇺🇸 United States"_s, u"10.0.0.2/32"_s, u"192.0.2.1:51820"_s},
        {u"dummy_uk_lon"_s, u"🇬🇧 UK - London"_s, u"🇬🇧 United Kingdom"_s, u"10.0.0.3/32"_s, u"198.51.100.1:51820"_s},
        {u"dummy_de_fra"_s, u"🇩🇪 Germany - Frankfurt"_s, u"🇩🇪 Germany"_s, u"10.0.0.4/32"_s, u"203.0.113.1:51820"_s},
        {u"dummy_ae_dxb"_s, u"🇦🇪 UAE - Dubai"_s, u"🇦🇪 United Arab Emirates"_s, u"10.0.0.5/32"_s, u"198.18.0.1:51820"_s},
    };
    // The generator is seeded from random_device on each call, so pings differ between calls; a
    // draw of 0 to 100 plus 20 gives a ping from 20 to 120.
    std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 100);
    QList<ServerModel> servers;
    for (const Row &row : rows) {
        ServerModel server;
        server.id = row.id;
        server.name = row.name;
        server.country = row.country;
        server.ping = draw(generator) + 20;
        // The demo flag is what marks these entries apart from servers loaded from the service.
        server.demo = true;
        // Placeholder keys of documentation addresses: nothing real is behind them.
        server.config = u"[Interface]\n"_s
                        u"PrivateKey = "_s
            + QStringLiteral(KORVI_DEMO_PRIVATE_KEY)
            + u"\n"_s
              u"Address = "_s
            + row.address
            + u"\n"_s
              u"DNS = 1.1.1.1\n"_s
              u"\n"_s
              u"[Peer]\n"_s
              u"PublicKey = sampleserverpeer+value+not+real+xyz=\n"_s
              u"Endpoint = "_s
            + row.endpoint
            + u"\n"_s
              u"AllowedIPs = 0.0.0.0/0, ::/0\n"_s
              u"PersistentKeepalive = 25\n"_s;
        servers.append(server);
    }
    return servers;
}

} // namespace DemoServers
