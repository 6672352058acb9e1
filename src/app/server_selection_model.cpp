/*
 * Backs the server page by wrapping the server provider's catalogue in a list model and a
 * search-and-order filter, and turning the provider's loading state and the filter's row counts
 * into the page's body state. Every change, whether from the provider, the filter's rows or the
 * query, is folded into the one changed signal that all the properties notify on. Picks, favourite
 * toggles and reloads run as detached coroutines. Each checks a QPointer after its await, since
 * the page may be gone by then.
 */
#include "server_selection_model.h"

#include "console.h"
#include "detached.h"
#include "qml_providers.h"
#include "server_search.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

ServerSelectionModel::ServerSelectionModel(QObject *parent)
    : QObject(parent)
{
    // Without a provider the list and the filter stay null, and every method below falls back on
    // its empty answer.
    if (ServerProvider *provider = QmlProviders::servers()) {
        m_list = new ServerListModel(*provider, this);
        m_filter = new ServerListFilter(*m_list, this);
        connect(provider, &ServerProvider::changed, this, &ServerSelectionModel::changed);
        // Row changes in the filter, such as a catalogue reload or a favourite moving, can flip
        // bodyState between List, NoMatch and Empty.
        connect(m_filter, &QAbstractItemModel::rowsInserted, this, &ServerSelectionModel::changed);
        connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &ServerSelectionModel::changed);
        connect(m_filter, &QAbstractItemModel::modelReset, this, &ServerSelectionModel::changed);
    }
}

ServerSelectionModel::BodyState ServerSelectionModel::bodyStateFor(bool isLoading, bool hasServers, bool hasMatches)
{
    // For example, a reload over a shown list (loading, servers, matches) stays List, and an empty
    // catalogue that has finished loading gives Empty.
    if (hasServers)
        return hasMatches ? BodyState::List : BodyState::NoMatch;
    return isLoading ? BodyState::Progress : BodyState::Empty;
}

ServerSelectionModel::BodyState ServerSelectionModel::bodyState() const
{
    const ServerProvider *provider = QmlProviders::servers();
    if (!provider || !m_filter)
        return BodyState::Empty;
    // hasServers counts the unfiltered catalogue and hasMatches counts the filtered rows, so a
    // query that hides everything gives NoMatch rather than Empty.
    return bodyStateFor(provider->isLoading(), m_list->rowCount() > 0, m_filter->rowCount() > 0);
}

QString ServerSelectionModel::query() const
{
    return m_filter ? m_filter->query() : QString();
}

void ServerSelectionModel::setQuery(const QString &query)
{
    if (!m_filter || query == m_filter->query())
        return;
    m_filter->setQuery(query);
    // query and noMatchText notify through changed, even when the filter's row count stays the
    // same.
    Q_EMIT changed();
}

QString ServerSelectionModel::noMatchText() const
{
    // The query is shown simplified, so leading, trailing or doubled spaces do not appear in the
    // message.
    return tr("No servers match \"%1\".").arg(query().simplified());
}

void ServerSelectionModel::firstLoadCheck()
{
    ServerProvider *provider = QmlProviders::servers();
    // A load already running (start-up, sign-in) or a list at hand: nothing to do.
    if (provider && provider->servers().isEmpty() && !provider->isLoading())
        startDetached(provider->loadServers(), lcServers(), u"Server load"_s);
}

void ServerSelectionModel::refresh()
{
    // One reload at a time: a second pull while one runs changes nothing.
    if (m_refreshing)
        return;
    startDetached(_refresh(), lcServers(), u"Server reload"_s);
}

QCoro::Task<> ServerSelectionModel::_refresh()
{
    // The page can be destroyed while the load is awaited; self is then null and the flag is left
    // alone.
    QPointer self(this);
    ServerProvider *provider = QmlProviders::servers();
    if (!provider)
        co_return;
    m_refreshing = true;
    Q_EMIT changed();
    try {
        co_await provider->loadServers();
    } catch (...) {
        if (self) {
            m_refreshing = false;
            Q_EMIT changed();
        }
        // Rethrown after the refreshing flag is cleared, so startDetached still sees and logs the
        // failure.
        throw;
    }
    if (self) {
        m_refreshing = false;
        Q_EMIT changed();
    }
}

void ServerSelectionModel::pick(int row)
{
    // row indexes the filtered, ordered rows as the view lists them, not the catalogue.
    if (!m_filter || row < 0 || row >= m_filter->rowCount())
        return;
    startDetached(_pick(m_filter->serverAt(row)), lcServers(), u"Server choice"_s);
}

void ServerSelectionModel::toggleFavorite(int row)
{
    const ServerProvider *provider = QmlProviders::servers();
    if (!provider || !m_filter || row < 0 || row >= m_filter->rowCount())
        return;
    const QString id = m_filter->serverAt(row).id;
    // Sets the opposite of the current favourite state, which is read from the provider rather
    // than from the row.
    startDetached(_setFavorite(id, !provider->isFavorite(id)), lcServers(), u"Favourite"_s);
}

QCoro::Task<> ServerSelectionModel::_setFavorite(QString id, bool favorite)
{
    QPointer self(this);
    ServerProvider *provider = QmlProviders::servers();
    if (!provider)
        co_return;
    try {
        co_await provider->setFavorite(std::move(id), favorite);
    } catch (const std::exception &failure) {
        // The failure's text goes to the view as an error message, and only if the model still
        // exists.
        if (self)
            Q_EMIT errorShown(QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<> ServerSelectionModel::_pick(ServerModel server)
{
    QPointer self(this);
    ServerProvider *provider = QmlProviders::servers();
    if (!provider)
        co_return;
    // A choice that cannot be stored keeps the page open; startDetached logs it.
    co_await provider->selectServer(std::move(server));
    if (self)
        Q_EMIT closeRequested();
}
