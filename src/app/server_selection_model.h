#pragma once

#include "server_model.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

class ServerListModel;

// Behaviour of the server selection page: the first-load check, the
// pull-down reload and the pick that closes the page.
class ServerSelectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServerListModel *servers READ servers CONSTANT)
    Q_PROPERTY(bool hasServers READ hasServers NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit ServerSelectionModel(QObject *parent = nullptr);

    ServerListModel *servers() const { return m_list; }
    bool hasServers() const;
    bool isLoading() const;
    bool refreshing() const { return m_refreshing; }

    // Run once after the page's first frame.
    Q_INVOKABLE void firstLoadCheck();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void pick(int row);

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    QCoro::Task<> _refresh();
    QCoro::Task<> _pick(ServerModel server);

    ServerListModel *m_list = nullptr;
    bool m_refreshing = false;
};
