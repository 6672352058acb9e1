/*
 * Backs the home screen by reading the VPN and server state holders through QmlProviders on every
 * property read, falling back to disconnected or empty values when a holder is absent. Provider
 * signals are relayed as changed, elapsedChanged and trafficChanged. onConnectionChanged compares
 * each stage with the last one seen to decide the extra signals and spoken announcements. The
 * connect button runs _handleConnect detached. It disconnects an engaged tunnel; otherwise it
 * checks sign-in and the chosen server, then connects and routes failures to the error box, the
 * admin dialog or the sign-in dialog.
 */
#include "home_screen_model.h"

#include "connect_checks.h"
#include "console.h"
#include "detached.h"
#include "navigator.h"
#include "qml_providers.h"
#include "stage_texts.h"
#include "traffic_text.h"
#include "vpn_exception.h"

#include <QPointer>
#include <QScopeGuard>


using namespace Qt::Literals::StringLiterals;

HomeScreenModel::HomeScreenModel(QObject *parent)
    : QObject(parent)
{
    if (VpnProvider *vpn = QmlProviders::vpn()) {
        // Seeded with the current stage so the first change signal announces only a real
        // transition, not a move away from the default.
        m_announcedStage = vpn->stage();
        connect(vpn, &VpnProvider::changed, this, &HomeScreenModel::onConnectionChanged);
        connect(vpn, &VpnProvider::elapsedChanged, this, &HomeScreenModel::elapsedChanged);
        // The handshake ages with every second, whether the figures change or not.
        connect(vpn, &VpnProvider::elapsedChanged, this, &HomeScreenModel::trafficChanged);
        connect(vpn, &VpnProvider::trafficChanged, this, &HomeScreenModel::trafficChanged);
    }
    if (ServerProvider *servers = QmlProviders::servers())
        connect(servers, &ServerProvider::changed, this, &HomeScreenModel::changed);
}

void HomeScreenModel::onConnectionChanged()
{
    // Reached only through the holder's own signal, so the holder is assumed present here.
    const VpnStage stage = QmlProviders::vpn()->stage();
    const QString text = StageTexts::announcement(m_announcedStage, stage);
    // A stage change alters the timer and traffic texts even when no second has ticked, so those
    // signals are re-emitted only then.
    const bool stageMoved = stage != m_announcedStage;
    m_announcedStage = stage;
    Q_EMIT changed();
    if (stageMoved) {
        Q_EMIT elapsedChanged();
        Q_EMIT trafficChanged();
    }
    // StageTexts decides from the old and new stage whether anything is worth speaking; an empty
    // text means stay silent.
    if (!text.isEmpty())
        Q_EMIT announced(text);
}

bool HomeScreenModel::connected() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return vpn && vpn->stage() == VpnStage::connected;
}

bool HomeScreenModel::ringsActive() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    // The rings animate during a busy transition as well as while connected.
    return connected() || (vpn && vpn->isBusy());
}

QString HomeScreenModel::pillLabel() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return StageTexts::_pillLabel(vpn ? vpn->stage() : VpnStage::disconnected);
}

QString HomeScreenModel::stageLabel() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return StageTexts::_stageLabel(vpn ? vpn->stage() : VpnStage::disconnected);
}

int HomeScreenModel::stageIndex() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    // The stage property exposes the enum's integer value, so QML compares against VpnStage's
    // numeric values.
    return static_cast<int>(vpn ? vpn->stage() : VpnStage::disconnected);
}

bool HomeScreenModel::busy() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return vpn && vpn->isBusy();
}

int HomeScreenModel::elapsed() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return vpn ? vpn->elapsed() : 0;
}

bool HomeScreenModel::errorBoxShown() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return vpn && vpn->hasErrorMessage();
}

QString HomeScreenModel::errorText() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return vpn ? vpn->errorMessage() : QString();
}

HomeScreenModel::CardLook HomeScreenModel::cardLookFor(bool loading, bool authRequired)
{
    // Order matters: a loading catalogue shows the loading row even when it also requires a
    // sign-in.
    if (loading)
        return CardLook::Loading;
    return authRequired ? CardLook::SignIn : CardLook::Server;
}

QString HomeScreenModel::cardTitleFor(const std::optional<ServerModel> &server)
{
    return server ? server->country : tr("Select a Server");
}

QString HomeScreenModel::pingLineFor(const std::optional<ServerModel> &server)
{
    // Without a server the line shows an em dash; with one, ServerProvider::pingText supplies the
    // value.
    return tr("Ping: %1").arg(server ? ServerProvider::pingText(*server) : u"\u2014"_s);
}

HomeScreenModel::CardLook HomeScreenModel::cardLook() const
{
    const ServerProvider *servers = QmlProviders::servers();
    return servers ? cardLookFor(servers->isLoading(), servers->authRequired()) : CardLook::Server;
}

bool HomeScreenModel::cardHighlighted() const
{
    const ServerProvider *servers = QmlProviders::servers();
    return servers && servers->authRequired();
}

bool HomeScreenModel::cardHasServer() const
{
    const ServerProvider *servers = QmlProviders::servers();
    return servers && servers->hasSelectedServer();
}

QString HomeScreenModel::cardTitle() const
{
    const ServerProvider *servers = QmlProviders::servers();
    return cardTitleFor(servers ? servers->selectedServer() : std::nullopt);
}

QString HomeScreenModel::cardCountryCode() const
{
    const ServerProvider *servers = QmlProviders::servers();
    return servers ? servers->selectedCountryCode() : QString();
}

QString HomeScreenModel::pingLine() const
{
    const ServerProvider *servers = QmlProviders::servers();
    return pingLineFor(servers ? servers->selectedServer() : std::nullopt);
}

QString HomeScreenModel::connectActionText() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return StageTexts::actionText(vpn ? vpn->stage() : VpnStage::disconnected);
}

QString HomeScreenModel::connectDescription() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    return vpn ? StageTexts::spokenStatus(vpn->stage(), vpn->elapsed()) : StageTexts::statusText(VpnStage::disconnected);
}

QString HomeScreenModel::timerAccessibleName() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    // connected() has already confirmed the holder exists, so vpn is not null below.
    if (!connected())
        return tr("Not connected");
    return tr("Connected for %1").arg(StageTexts::spokenDuration(vpn->elapsed()));
}

QString HomeScreenModel::cardAccessibleName() const
{
    switch (cardLook()) {
    case CardLook::Loading:
        return tr("Loading servers...");
    case CardLook::SignIn:
        return tr("Please Login");
    case CardLook::Server:
        break;
    }
    // Without a server only the title is spoken, since there is no ping to report.
    if (!cardHasServer())
        return cardTitle();
    return tr("Server %1, %2").arg(cardTitle(), pingLine());
}

QString HomeScreenModel::cardAccessibleDescription() const
{
    return cardLook() == CardLook::SignIn ? tr("Tap to sign in and load premium servers") : tr("Opens the server list");
}

QString HomeScreenModel::trafficLine() const
{
    const VpnProvider *vpn = QmlProviders::vpn();
    // As above, connected() guarantees vpn is present when the line is built.
    if (!connected())
        return {};
    return TrafficText::line(vpn->traffic(), QDateTime::currentDateTimeUtc());
}

void HomeScreenModel::tapCard()
{
    Navigator *navigator = Navigator::instance();
    const ServerProvider *servers = QmlProviders::servers();
    if (!navigator || !servers)
        return;
    // authRequired is read at the moment of the tap, so a tap after signing in goes straight to
    // the server list.
    if (servers->authRequired())
        navigator->showAuthDialog();
    else
        navigator->pushServerSelection();
}

QString HomeScreenModel::adminDialogBody()
{
#ifdef Q_OS_WIN
    return tr("WireGuard requires administrator privileges on Windows.") + u"\n\n"_s
        + tr("Please close the app, right-click the icon, and select \"Run as administrator\".");
#else
    // The window never runs as root here: the tunnel service connects, and
    // polkit decides who may ask it.
    return tr("Connecting needs the PELM Ruzuvodoz VPN tunnel service (korvi-tunneld) and the right to manage "
              "VPN tunnels.")
        + u"\n\n"_s
        + tr("Install the PELM Ruzuvodoz VPN package or start the service (systemctl start korvi-tunneld), "
             "or ask an administrator to let your account manage VPN tunnels.");
#endif
}

QString HomeScreenModel::loginDialogBody()
{
    return connectRefusalText(ConnectRefusal::signedOut);
}

void HomeScreenModel::handleConnect()
{
    startDetached(_handleConnect(), lcTunnel(), u"Connect button"_s);
}

QCoro::Task<> HomeScreenModel::_handleConnect()
{
    QPointer self(this);
    // Emits pressHandled on every exit path, including early returns and caught failures, but only
    // while the model still exists.
    const auto handled = qScopeGuard([self] {
        if (self)
            Q_EMIT self->pressHandled();
    });
    VpnProvider *vpn = QmlProviders::vpn();
    ServerProvider *servers = QmlProviders::servers();
    AuthProvider *auth = QmlProviders::auth();
    if (!vpn || !servers || !auth)
        co_return;

    // The decision uses the stage as it was at the press, whatever arrives
    // while a request is under way.
    if (tunnelEngaged(vpn->stage())) {
        // While the tunnel is engaged the press means disconnect; failures are reported only if
        // the model outlived the await.
        try {
            co_await vpn->disconnect();
        } catch (const VpnException &failure) {
            if (self)
                _showError(failure.message());
        } catch (const std::exception &failure) {
            if (self)
                _showError(QString::fromUtf8(failure.what()));
        }
        co_return;
    }

    // A signed-out refusal opens the login dialog; any other refusal goes to the error box as
    // text.
    if (const auto refusal = checkConnect(auth->isAuthenticated(), servers->selectedServer())) {
        if (*refusal == ConnectRefusal::signedOut)
            _showAuthRequiredDialog();
        else
            _showError(connectRefusalText(*refusal));
        co_return;
    }
    // Copied into a local before the await, so later changes of selection cannot affect the server
    // being connected.
    const ServerModel server = *servers->selectedServer();

    // Stays other when a non-VPN exception is caught, so that failure is shown as a plain error
    // rather than the admin dialog.
    VpnException::Kind kind = VpnException::Kind::other;
    QString failureText;
    try {
        co_await vpn->connect(server);
        // Success returns here; every failure falls through to the shared reporting below.
        co_return;
    } catch (const VpnException &failure) {
        kind = failure.kind();
        failureText = failure.message();
    } catch (const std::exception &failure) {
        failureText = QString::fromUtf8(failure.what());
    }
    if (!self)
        co_return;
    if (kind == VpnException::Kind::adminRequired)
        _showAdminDialog();
    else
        _showError(failureText);
}

void HomeScreenModel::_showError(const QString &message)
{
    // Every error is both shown and announced, so screen-reader users hear it too.
    Q_EMIT errorShown(message);
    Q_EMIT announced(message);
}

void HomeScreenModel::_showAdminDialog()
{
    Q_EMIT adminDialogRequested();
}

void HomeScreenModel::_showAuthRequiredDialog()
{
    Q_EMIT authRequiredDialogRequested();
}
