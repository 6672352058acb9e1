#pragma once

#include "server_model.h"
#include "server_search.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

class ServerListModel;

// Behaviour of the server selection page: what its body shows, the search,
// the favourites, the first-load check, the pull-down reload and the pick
// that closes the page.
class ServerSelectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServerListFilter *servers READ servers CONSTANT)
    Q_PROPERTY(BodyState bodyState READ bodyState NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY changed)

public:
    // The body: a progress indicator, the list, "No servers available.", or
    // the text that nothing matches the search.
    enum class BodyState { Progress, List, Empty, NoMatch };
    Q_ENUM(BodyState)

    explicit ServerSelectionModel(QObject *parent = nullptr);

    ServerListFilter *servers() const { return m_filter; }
    BodyState bodyState() const;
    bool refreshing() const { return m_refreshing; }
    QString query() const;
    void setQuery(const QString &query);
    QString noMatchText() const;

    // A list at hand is shown even while a reload runs; an empty catalogue
    // shows progress only while a load runs; a list the search empties says
    // so.
    static BodyState bodyStateFor(bool isLoading, bool hasServers, bool hasMatches = true);

    // Run once after the page's first frame.
    Q_INVOKABLE void firstLoadCheck();
    Q_INVOKABLE void refresh();
    // Rows as listed (searched and ordered).
    Q_INVOKABLE void pick(int row);
    Q_INVOKABLE void toggleFavorite(int row);

Q_SIGNALS:
    void changed();
    void closeRequested();
    void errorShown(const QString &message);

private:
    QCoro::Task<> _refresh();
    QCoro::Task<> _pick(ServerModel server);
    QCoro::Task<> _setFavorite(QString id, bool favorite);

    ServerListModel *m_list = nullptr;
    ServerListFilter *m_filter = nullptr;
    bool m_refreshing = false;
};
