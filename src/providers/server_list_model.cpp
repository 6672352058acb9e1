/*
 * Exposes the provider's server list to QML as a flat list model with one role per field. It keeps
 * its own copy of the rows, the selected id and the favourite ids, and refreshes them on every
 * provider change. A change in the rows resets the model; otherwise only the selected and
 * favourite roles are signalled as changed.
 */
#include "server_list_model.h"

#include "country_utils.h"
#include "server_provider.h"

#include <algorithm>

namespace {

// Returns the selected server's id, or none when no server is selected.
std::optional<QString> selectedId(const ServerProvider &provider)
{
    if (const auto &server = provider.selectedServer())
        return server->id;
    return std::nullopt;
}

} // namespace

ServerListModel::ServerListModel(ServerProvider &provider, QObject *parent)
    : QAbstractListModel(parent)
    , m_provider(provider)
    , m_servers(provider.servers())
    , m_selectedId(selectedId(provider))
    , m_favoriteIds(provider.favoriteIds())
{
    connect(&m_provider, &ServerProvider::changed, this, &ServerListModel::refresh);
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_servers.size());
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid or child indexes before the row is used to index the copy.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ServerModel &server = m_servers[index.row()];
    switch (role) {
    case IdRole:
        return server.id;
    // The display role and the name role give the same text.
    case Qt::DisplayRole:
    case NameRole:
        return server.name;
    case CountryRole:
        return server.country;
    case CountryCodeRole:
        return getCountryCode(server.country);
    case PingRole:
        return ServerProvider::pingText(server);
    case SelectedRole:
        return m_selectedId == server.id;
    case FavoriteRole:
        return m_favoriteIds.contains(server.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    return {
        {IdRole, "id"},     {NameRole, "name"},         {CountryRole, "country"}, {CountryCodeRole, "countryCode"},
        {PingRole, "ping"}, {SelectedRole, "selected"},   {FavoriteRole, "favorite"},
    };
}

ServerModel ServerListModel::serverAt(int row) const
{
    // QList::value returns a default ServerModel for an out-of-range row rather than failing.
    return m_servers.value(row);
}

void ServerListModel::refresh()
{
    const QList<ServerModel> servers = m_provider.servers();
    // Only the fields shown in roles other than selected and favourite are compared. Example: a
    // new ping makes the rows differ and resets the model; a new favourite alone does not.
    const auto sameRecord = [](const ServerModel &a, const ServerModel &b) {
        return a.id == b.id && a.name == b.name && a.country == b.country && a.ping == b.ping;
    };
    // The four-iterator std::equal also returns false when the lengths differ.
    const bool sameRows = std::equal(servers.begin(), servers.end(), m_servers.begin(), m_servers.end(), sameRecord);
    // The selection and favourites are read on every refresh, because data() reads them for both
    // outcomes.
    m_selectedId = selectedId(m_provider);
    m_favoriteIds = m_provider.favoriteIds();
    if (!sameRows) {
        beginResetModel();
        m_servers = servers;
        endResetModel();
        return;
    }
    // The rows are copied even when equal, so fields not compared, which serverAt returns, stay
    // current.
    m_servers = servers;
    // An empty list has no range to signal; index(0) to index(-1) would be invalid.
    if (!m_servers.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_servers.size()) - 1), {SelectedRole, FavoriteRole});
}
