/*
 * Keeps the server catalogue, the chosen server and the starred ids, and refreshes them through
 * loadServers. A load first reads the favourites once, then fetches the list from the API client.
 * An empty list, or any failure other than a 401, puts demonstration servers in its place. The
 * load then restores the stored selection or takes the first row, and prunes favourites the
 * service no longer lists, but only when the list is real. Selection and favourites are written
 * through the storage service, and every visible change is reported through the single changed
 * signal, which the selected-server getters serve.
 */
#include "server_provider.h"

#include "api_exception.h"
#include "api_service.h"
#include "console.h"
#include "country_utils.h"
#include "demo_servers.h"
#include "storage_service.h"

#include <algorithm>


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
    // The dash also stands for a selected server without a ping, through pingText.
    return m_selectedServer ? pingText(*m_selectedServer) : u"—"_s;
}

QString ServerProvider::pingText(const ServerModel &server)
{
    // Only a missing ping gives the dash; a ping of 0 is present and prints "0 ms".
    return server.ping ? QString::number(*server.ping) + u" ms"_s : u"—"_s;
}

QCoro::Task<> ServerProvider::loadServers()
{
    // This first changed() goes out before any await, so screens show loading and drop a stale
    // sign-in prompt at once.
    m_isLoading = true;
    m_authRequired = false;
    Q_EMIT changed();

    // The end of a load is reported whatever happens, also when the fallback
    // restore fails and the failure goes on to the caller.
    struct EndOfLoad {
        ServerProvider *provider;
        // Runs on each exit from the coroutine body: the normal end, the co_return in the 401
        // branch, and an exception from _restoreOrSelectFirst in the fallback.
        ~EndOfLoad()
        {
            provider->m_isLoading = false;
            Q_EMIT provider->changed();
        }
    } endOfLoad{this};

    // A read failure is swallowed inside, so the fetch below always runs.
    co_await _readFavorites();
    QString fallbackLine;
    try {
        const QList<ServerModel> fetched = co_await m_api.fetchServers();
        if (fetched.isEmpty()) {
            m_servers = DemoServers::_buildDummyServers();
            qCDebug(lcServers).noquote() << u"--- Server API returned empty list. Loaded dummy servers. ---"_s;
        } else {
            m_servers = fetched;
        }
        m_authRequired = false;
        co_await _restoreOrSelectFirst();
        // The guard is the fetched list, not m_servers: after an empty reply m_servers holds demo
        // servers, whose ids would drop every real favourite.
        if (!fetched.isEmpty())
            co_await _dropVanishedFavorites();
        co_return;
    } catch (const ApiException &failure) {
        // A 401 leaves the list and the selection empty instead of showing demo servers, and it
        // leaves the stored selection id as it was.
        if (failure.type() == ApiExceptionType::unauthorized) {
            m_authRequired = true;
            m_servers.clear();
            m_selectedServer.reset();
            qCDebug(lcServers).noquote() << u"--- Server API returned 401: auth required. ---"_s;
            co_return;
        }
        // The fallback is done after the try because co_await is not allowed inside a catch
        // handler.
        fallbackLine = u"--- Server API error ("_s + failure.message() + u"). Loaded dummy servers. ---"_s;
    } catch (const std::exception &failure) {
        fallbackLine =
            u"--- Server fetch exception ("_s + QString::fromUtf8(failure.what()) + u"). Loaded dummy servers. ---"_s;
    }
    m_servers = DemoServers::_buildDummyServers();
    qCDebug(lcServers).noquote() << fallbackLine;
    co_await _restoreOrSelectFirst();
}

QCoro::Task<> ServerProvider::_restoreOrSelectFirst()
{
    if (m_servers.isEmpty()) {
        m_selectedServer.reset();
        co_return;
    }
    // If the stored id matches no server, for example one dropped from the list, the first row is
    // chosen and stored in its place, unless that row is a demo.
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
    // The pointer into m_servers is copied here, with no await between the search and the copy, so
    // the list cannot change under it.
    m_selectedServer = *chosen;
    // A demonstration stand-in during an outage must not overwrite the
    // user's real choice: it comes back when the service does.
    if (!m_selectedServer->demo)
        co_await m_store.setSelectedServerId(m_selectedServer->id);
}

QCoro::Task<> ServerProvider::_readFavorites()
{
    // Once a read succeeds, later loads keep the in-memory list. setFavorite also sets the flag,
    // so a load after a star does not overwrite it with the stored ids.
    if (m_favoritesRead)
        co_return;
    // Unreadable favourites must not cost the user the list: none are
    // starred, and the next load reads them again.
    try {
        m_favoriteIds = co_await m_store.getFavoriteServerIds();
        m_favoritesRead = true;
    } catch (const std::exception &failure) {
        qCWarning(lcServers).noquote() << (u"--- Favourite servers cannot be read: "_s
                                           + QString::fromUtf8(failure.what()) + u" ---"_s);
    }
}

QCoro::Task<> ServerProvider::_dropVanishedFavorites()
{
    // Only the service's own list says a server is gone: demonstration
    // stand-ins and a list refused for want of a sign-in say nothing.
    QStringList kept;
    // The starred order is kept: ids are taken in m_favoriteIds order, and each is kept only if
    // some server carries it.
    for (const QString &id : std::as_const(m_favoriteIds)) {
        const bool listed = std::any_of(m_servers.cbegin(), m_servers.cend(),
                                        [&id](const ServerModel &server) { return server.id == id; });
        if (listed)
            kept.append(id);
    }
    if (kept == m_favoriteIds)
        co_return;
    // No changed() is emitted here; the one at the end of the load publishes the pruned list.
    m_favoriteIds = kept;
    // Not stored now, stored with the next change or the next load.
    try {
        co_await m_store.setFavoriteServerIds(kept);
    } catch (const std::exception &failure) {
        qCWarning(lcServers).noquote() << (u"--- Favourite servers cannot be stored: "_s
                                           + QString::fromUtf8(failure.what()) + u" ---"_s);
    }
}

QCoro::Task<> ServerProvider::setFavorite(QString id, bool favorite)
{
    // Empty ids and toggles to the current state return without a write, which also keeps
    // duplicate ids out of the list.
    if (id.isEmpty() || isFavorite(id) == favorite)
        co_return;
    QStringList ids = m_favoriteIds;
    if (favorite)
        ids.append(id);
    else
        ids.removeAll(id);
    co_await m_store.setFavoriteServerIds(ids);
    m_favoriteIds = ids;
    // Marks the favourites as read, so a first load after a star does not replace them with a
    // fresh read.
    m_favoritesRead = true;
    Q_EMIT changed();
}

QCoro::Task<> ServerProvider::selectServer(ServerModel server)
{
    // Set before the write: if storing throws, the new selection stays in memory but changed() is
    // not emitted.
    m_selectedServer = server;
    co_await m_store.setSelectedServerId(server.id);
    Q_EMIT changed();
}

void ServerProvider::clearError()
{
    // Only the sign-in flag is reset; the empty list left by a 401 stays until the next load.
    m_authRequired = false;
    Q_EMIT changed();
}
