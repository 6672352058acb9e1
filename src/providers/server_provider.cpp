#include "server_provider.h"

#include "api_exception.h"
#include "api_service.h"
#include "console.h"
#include "country_utils.h"
#include "storage_service.h"

#include <random>

using namespace Qt::Literals::StringLiterals;

ServerProvider::ServerProvider(ApiService &api, StorageService &store, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
{ }

QString ServerProvider::selectedServerId() const
{
    return m_selectedServer ? m_selectedServer->id : QString();
}

QString ServerProvider::selectedServerName() const
{
    return m_selectedServer ? m_selectedServer->name : QString();
}

QString ServerProvider::selectedServerCountry() const
{
    return m_selectedServer ? m_selectedServer->country : QString();
}

QString ServerProvider::selectedCountryCode() const
{
    return m_selectedServer ? getCountryCode(m_selectedServer->country) : QString();
}

QString ServerProvider::selectedPingText() const
{
    return m_selectedServer ? pingText(*m_selectedServer) : u"—"_s;
}

QString ServerProvider::pingText(const ServerModel &server)
{
    return server.ping ? QString::number(*server.ping) + u" ms"_s : u"—"_s;
}

QCoro::Task<> ServerProvider::loadServers()
{
    m_isLoading = true;
    m_authRequired = false;
    Q_EMIT changed();

    // The end of a load is reported whatever happens, also when the fallback
    // restore fails and the failure goes on to the caller.
    struct EndOfLoad {
        ServerProvider *provider;
        ~EndOfLoad()
        {
            provider->m_isLoading = false;
            Q_EMIT provider->changed();
        }
    } endOfLoad{this};

    QString fallbackLine;
    try {
        const QList<ServerModel> fetched = co_await m_api.fetchServers();
        if (fetched.isEmpty()) {
            m_servers = _buildDummyServers();
            qCDebug(lcServers).noquote() << u"--- Server API returned empty list. Loaded dummy servers. ---"_s;
        } else {
            m_servers = fetched;
        }
        m_authRequired = false;
        co_await _restoreOrSelectFirst();
        co_return;
    } catch (const ApiException &failure) {
        if (failure.type() == ApiExceptionType::unauthorized) {
            m_authRequired = true;
            m_servers.clear();
            m_selectedServer.reset();
            qCDebug(lcServers).noquote() << u"--- Server API returned 401: auth required. ---"_s;
            co_return;
        }
        fallbackLine = u"--- Server API error ("_s + failure.message() + u"). Loaded dummy servers. ---"_s;
    } catch (const std::exception &failure) {
        fallbackLine =
            u"--- Server fetch exception ("_s + QString::fromUtf8(failure.what()) + u"). Loaded dummy servers. ---"_s;
    }
    m_servers = _buildDummyServers();
    qCDebug(lcServers).noquote() << fallbackLine;
    co_await _restoreOrSelectFirst();
}

QCoro::Task<> ServerProvider::_restoreOrSelectFirst()
{
    if (m_servers.isEmpty()) {
        m_selectedServer.reset();
        co_return;
    }
    const auto storedId = co_await m_store.getSelectedServerId();
    const ServerModel *chosen = &m_servers.front();
    if (storedId) {
        for (const ServerModel &server : std::as_const(m_servers)) {
            if (server.id == *storedId) {
                chosen = &server;
                break;
            }
        }
    }
    m_selectedServer = *chosen;
    co_await m_store.setSelectedServerId(m_selectedServer->id);
}

QCoro::Task<> ServerProvider::selectServer(ServerModel server)
{
    m_selectedServer = server;
    co_await m_store.setSelectedServerId(server.id);
    Q_EMIT changed();
}

void ServerProvider::clearError()
{
    m_authRequired = false;
    Q_EMIT changed();
}

QList<ServerModel> ServerProvider::_buildDummyServers()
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
    std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, 100);
    QList<ServerModel> servers;
    for (const Row &row : rows) {
        ServerModel server;
        server.id = row.id;
        server.name = row.name;
        server.country = row.country;
        server.ping = draw(generator) + 20;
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
