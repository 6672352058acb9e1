#pragma once

#include "server_model.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

class ServerListModel;

// Behaviour of the server selection page: what its body shows, the
// first-load check, the pull-down reload and the pick that closes the page.
class ServerSelectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServerListModel *servers READ servers CONSTANT)
    Q_PROPERTY(BodyState bodyState READ bodyState NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    // The body: a progress indicator, the list, or "No servers available.".
    enum class BodyState { Progress, List, Empty };
    Q_ENUM(BodyState)

    explicit ServerSelectionModel(QObject *parent = nullptr);

    ServerListModel *servers() const { return m_list; }
    BodyState bodyState() const;
    bool refreshing() const { return m_refreshing; }

    // A list at hand is shown even while a reload runs; an empty catalogue
    // shows progress only while a load runs.
    static BodyState bodyStateFor(bool isLoading, bool hasServers);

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
