/*
 * Gives QML the drawer's account and kill-switch state and its link actions, looking up the auth
 * and settings providers through QmlProviders on every call, so an absent provider yields false or
 * a default text rather than a failure. Each provider's changed signal is passed on as this
 * model's changed. Setting the kill switch and opening a link run as detached coroutines: a failed
 * setting emits changed and errorShown, and a link first emits closeRequested, then messageShown
 * if it fails.
 */
#include "app_drawer_model.h"

#include "console.h"
#include "detached.h"
#include "qml_providers.h"
#include "url_launcher.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

AppDrawerModel::AppDrawerModel(QObject *parent)
    : QObject(parent)
{
    // The connections are made only here: a provider absent at construction never has its changes
    // passed on, even though the getters look it up again each time.
    if (AuthProvider *auth = QmlProviders::auth())
        connect(auth, &AuthProvider::changed, this, &AppDrawerModel::changed);
    if (SettingsProvider *settings = QmlProviders::settings())
        connect(settings, &SettingsProvider::changed, this, &AppDrawerModel::changed);
}

bool AppDrawerModel::blockWhenDisconnected() const
{
    const SettingsProvider *settings = QmlProviders::settings();
    return settings && settings->blockWhenDisconnected();
}

void AppDrawerModel::setBlockWhenDisconnected(bool on)
{
    // Returns before the setting is saved; the coroutine is handed to startDetached under the
    // tunnel log category.
    startDetached(_setBlockWhenDisconnected(on), lcTunnel(), u"Kill switch"_s);
}

QCoro::Task<> AppDrawerModel::_setBlockWhenDisconnected(bool on)
{
    // The model may be destroyed while the setting is awaited; the guard lets signals fire only if
    // it still exists.
    QPointer self(this);
    SettingsProvider *settings = QmlProviders::settings();
    if (!settings)
        co_return;
    try {
        co_await settings->setBlockWhenDisconnected(on);
    } catch (const std::exception &failure) {
        // The switch springs back to the setting as it is.
        if (self) {
            Q_EMIT changed();
            Q_EMIT errorShown(QString::fromUtf8(failure.what()));
        }
    }
}

bool AppDrawerModel::isAuthenticated() const
{
    const AuthProvider *auth = QmlProviders::auth();
    return auth && auth->isAuthenticated();
}

QString AppDrawerModel::headerText() const
{
    const AuthProvider *auth = QmlProviders::auth();
    if (!auth || !auth->isAuthenticated())
        return tr("Premium VPN Service");
    // An authenticated account with no email shows the text Authenticated.
    return auth->email().value_or(tr("Authenticated"));
}

QString AppDrawerModel::webmailHost() const
{
    return QmlProviders::hosts().webmailHost;
}

QString AppDrawerModel::clientAreaUrl()
{
    return QmlProviders::hosts().clientPortalSignInUrl();
}

QString AppDrawerModel::webmailUrl()
{
    return HostSettings::httpsUrl(QmlProviders::hosts().webmailHost, u"/"_s);
}

void AppDrawerModel::openClientArea()
{
    // Emitted before the launch starts, so the drawer closes even when the link then fails.
    Q_EMIT closeRequested();
    startDetached(_launch(QUrl(clientAreaUrl())), lcUi(), u"Client Area link"_s);
}

void AppDrawerModel::openWebmail()
{
    Q_EMIT closeRequested();
    startDetached(_launch(QUrl(webmailUrl())), lcUi(), u"Webmail link"_s);
}

QCoro::Task<> AppDrawerModel::_launch(QUrl address)
{
    QPointer self(this);
    QString message;
    try {
        // A false result and an exception both end in a single message, which is shown only if the
        // model is still alive.
        if (!co_await UrlLauncher::launch(address))
            message = tr("Could not open the link.");
    } catch (const std::exception &error) {
        message = tr("Error opening link: %1").arg(QString::fromUtf8(error.what()));
    }
    if (self && !message.isEmpty())
        Q_EMIT messageShown(message);
}
