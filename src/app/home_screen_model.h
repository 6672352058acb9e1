#pragma once

#include "server_model.h"
#include "vpn_stage.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

// Behaviour of the home screen: what a press of the connect button does, the
// texts derived from the connection stage, whether the error box shows, and
// the server card's look, texts and tap route.
class HomeScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool ringsActive READ ringsActive NOTIFY changed)
    Q_PROPERTY(QString pillLabel READ pillLabel NOTIFY changed)
    Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY changed)
    Q_PROPERTY(int stage READ stageIndex NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool errorBoxShown READ errorBoxShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(CardLook cardLook READ cardLook NOTIFY changed)
    Q_PROPERTY(bool cardHighlighted READ cardHighlighted NOTIFY changed)
    Q_PROPERTY(bool cardHasServer READ cardHasServer NOTIFY changed)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY changed)
    Q_PROPERTY(QString cardCountryCode READ cardCountryCode NOTIFY changed)
    Q_PROPERTY(QString pingLine READ pingLine NOTIFY changed)
    Q_PROPERTY(QString adminDialogBody READ adminDialogBody CONSTANT)
    Q_PROPERTY(QString connectActionText READ connectActionText NOTIFY changed)
    Q_PROPERTY(QString connectDescription READ connectDescription NOTIFY elapsedChanged)
    Q_PROPERTY(QString timerAccessibleName READ timerAccessibleName NOTIFY elapsedChanged)
    Q_PROPERTY(QString cardAccessibleName READ cardAccessibleName NOTIFY changed)
    Q_PROPERTY(QString cardAccessibleDescription READ cardAccessibleDescription NOTIFY changed)
    Q_PROPERTY(QString trafficLine READ trafficLine NOTIFY trafficChanged)
    Q_PROPERTY(QString loginDialogBody READ loginDialogBody CONSTANT)

public:
    // The server card's content row.
    enum class CardLook { Loading, SignIn, Server };
    Q_ENUM(CardLook)

    explicit HomeScreenModel(QObject *parent = nullptr);

    // What the "Admin Required" dialog tells the user to do on this platform.
    static QString adminDialogBody();
    // What the "Login Required" dialog says: the signed-out refusal.
    static QString loginDialogBody();

    bool connected() const;
    bool ringsActive() const;
    QString pillLabel() const;
    QString stageLabel() const;
    int stageIndex() const;
    bool busy() const;
    // Whole seconds connected; the timer's tick notifies elapsedChanged only.
    int elapsed() const;

    // The error box shows whenever the connection state holds a message,
    // an empty one too.
    bool errorBoxShown() const;
    QString errorText() const;

    CardLook cardLook() const;
    // The stronger frame while the catalogue asks for a sign-in, whatever the
    // content.
    bool cardHighlighted() const;
    bool cardHasServer() const;
    QString cardTitle() const;
    QString cardCountryCode() const;
    QString pingLine() const;

    // For assistive technology: what a press does, the state with the
    // connected time, the timer, and the server card.
    QString connectActionText() const;
    QString connectDescription() const;
    QString timerAccessibleName() const;
    QString cardAccessibleName() const;
    QString cardAccessibleDescription() const;
    // Received and sent bytes and the handshake's age while connected; empty
    // otherwise.
    QString trafficLine() const;

    // Loading wins over the sign-in prompt, which wins over the server.
    static CardLook cardLookFor(bool loading, bool authRequired);
    // The country of the chosen server, or "Select a Server".
    static QString cardTitleFor(const std::optional<ServerModel> &server);
    // "Ping: <n> ms", or "Ping: —" without a server or without a ping.
    static QString pingLineFor(const std::optional<ServerModel> &server);

    // The connect button's action; nothing waits for it.
    Q_INVOKABLE void handleConnect();
    // The server card's action: the sign-in dialog while the catalogue
    // requires a sign-in, else the server selection page.
    Q_INVOKABLE void tapCard();

Q_SIGNALS:
    void changed();
    // Every second while connected, and with every change of stage.
    void elapsedChanged();
    void trafficChanged();
    // A change the user should hear about without looking: a connection made
    // or lost, a failure.
    void announced(const QString &text);
    void errorShown(const QString &message);
    void adminDialogRequested();
    void authRequiredDialogRequested();
    // A press has been answered to its end (the view was still in place).
    void pressHandled();

private:
    QCoro::Task<> _handleConnect();
    void _showError(const QString &message);
    void _showAdminDialog();
    void _showAuthRequiredDialog();
    void onConnectionChanged();

    VpnStage m_announcedStage = VpnStage::disconnected;
};
