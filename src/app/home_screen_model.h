#pragma once

#include "vpn_stage.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// Behaviour of the home screen: what a press of the connect button does, and
// the texts derived from the connection stage.
class HomeScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool ringsActive READ ringsActive NOTIFY changed)
    Q_PROPERTY(QString pillLabel READ pillLabel NOTIFY changed)
    Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY changed)
    Q_PROPERTY(int stage READ stageIndex NOTIFY changed)

public:
    explicit HomeScreenModel(QObject *parent = nullptr);

    bool connected() const;
    bool ringsActive() const;
    QString pillLabel() const;
    QString stageLabel() const;
    int stageIndex() const;

    // The connect button's action; nothing waits for it.
    Q_INVOKABLE void handleConnect();

Q_SIGNALS:
    void changed();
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
};
