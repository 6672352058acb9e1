#pragma once

#include "server_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include <optional>

class ServerProvider;

// The catalogue's servers as rows for list views. Follows the provider's
// change notifications: rows are reset only when the list itself changes, so
// a view keeps its place when only the selection moves.
class ServerListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        CountryRole,
        CountryCodeRole,
        PingRole,
        SelectedRole,
        FavoriteRole,
    };
    Q_ENUM(Role)

    explicit ServerListModel(ServerProvider &provider, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The record behind a row, for choosing it.
    ServerModel serverAt(int row) const;

private:
    void refresh();

    ServerProvider &m_provider;
    QList<ServerModel> m_servers;
    std::optional<QString> m_selectedId;
    QStringList m_favoriteIds;
};
