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

ServerSelectionModel::BodyState ServerSelectionModel::bodyStateFor(bool isLoading, bool hasServers)
{
    if (hasServers)
        return BodyState::List;
    return isLoading ? BodyState::Progress : BodyState::Empty;
}

ServerSelectionModel::BodyState ServerSelectionModel::bodyState() const
{
    const ServerProvider *provider = QmlProviders::servers();
    if (!provider)
        return BodyState::Empty;
    return bodyStateFor(provider->isLoading(), !provider->servers().isEmpty());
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
