#include "server_selection_model.h"

#include "console.h"
#include "detached.h"
#include "qml_providers.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

ServerSelectionModel::ServerSelectionModel(QObject *parent)
    : QObject(parent)
{
    if (ServerProvider *provider = QmlProviders::servers()) {
        m_list = new ServerListModel(*provider, this);
        connect(provider, &ServerProvider::changed, this, &ServerSelectionModel::changed);
    }
}

bool ServerSelectionModel::hasServers() const
{
    const ServerProvider *provider = QmlProviders::servers();
    return provider && !provider->servers().isEmpty();
}

bool ServerSelectionModel::isLoading() const
{
    const ServerProvider *provider = QmlProviders::servers();
    return provider && provider->isLoading();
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
    startDetached(_refresh(), lcServers(), u"Server reload"_s);
}

QCoro::Task<> ServerSelectionModel::_refresh()
{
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
        throw;
    }
    if (self) {
        m_refreshing = false;
        Q_EMIT changed();
    }
}

void ServerSelectionModel::pick(int row)
{
    if (!m_list || row < 0 || row >= m_list->rowCount())
        return;
    startDetached(_pick(m_list->serverAt(row)), lcServers(), u"Server choice"_s);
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
