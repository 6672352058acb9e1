#pragma once

#include "server_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

class ApiService;
class StorageService;

// The servers the user can choose from and the chosen one. Whenever the
// service yields no list for a reason other than a 401, four demonstration
// servers stand in, so the list is empty after a load only when a sign-in is
// required.
class ServerProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool authRequired READ authRequired NOTIFY changed)
    Q_PROPERTY(bool hasSelectedServer READ hasSelectedServer NOTIFY changed)
    Q_PROPERTY(QString selectedServerId READ selectedServerId NOTIFY changed)
    Q_PROPERTY(QString selectedServerName READ selectedServerName NOTIFY changed)
    Q_PROPERTY(QString selectedServerCountry READ selectedServerCountry NOTIFY changed)
    Q_PROPERTY(QString selectedCountryCode READ selectedCountryCode NOTIFY changed)
    Q_PROPERTY(QString selectedPingText READ selectedPingText NOTIFY changed)
    Q_PROPERTY(QStringList favoriteIds READ favoriteIds NOTIFY changed)

public:
    ServerProvider(ApiService &api, StorageService &store, QObject *parent = nullptr);

    // A copy: later loads do not change it.
    QList<ServerModel> servers() const { return m_servers; }
    const std::optional<ServerModel> &selectedServer() const { return m_selectedServer; }
    bool isLoading() const { return m_isLoading; }
    bool authRequired() const { return m_authRequired; }

    bool hasSelectedServer() const { return m_selectedServer.has_value(); }
    QString selectedServerId() const;
    QString selectedServerName() const;
    QString selectedServerCountry() const;
    QString selectedCountryCode() const;
    // The ping as "<n> ms", or "—" when there is no server or no ping.
    QString selectedPingText() const;

    // The starred servers' ids, in the order starred. Read from the
    // preferences by the first load; ids the service no longer lists are
    // dropped after every load of its real list.
    QStringList favoriteIds() const { return m_favoriteIds; }
    bool isFavorite(const QString &id) const { return m_favoriteIds.contains(id); }

    // Notifies exactly twice: at its start and at its end.
    QCoro::Task<> loadServers();
    QCoro::Task<> selectServer(ServerModel server);
    // Stores the new list first; a failure leaves the favourites unchanged.
    QCoro::Task<> setFavorite(QString id, bool favorite);
    Q_INVOKABLE void clearError();

    static QString pingText(const ServerModel &server);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _restoreOrSelectFirst();
    QCoro::Task<> _readFavorites();
    QCoro::Task<> _dropVanishedFavorites();

    ApiService &m_api;
    StorageService &m_store;
    QList<ServerModel> m_servers;
    std::optional<ServerModel> m_selectedServer;
    bool m_isLoading = false;
    bool m_authRequired = false;
    QStringList m_favoriteIds;
    bool m_favoritesRead = false;
};
