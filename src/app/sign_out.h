#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The sign-out sequence shared by the account dialog and the drawer: close
// the view's panel, end the session, then (if the view is still there) clear
// the catalogue's sign-in flag and confirm.
class SignOutAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SignOutAction(QObject *parent = nullptr);

    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void closeRequested();
    void signedOut(const QString &message);
    // The preferences could not be changed; the session is unchanged.
    void failed(const QString &message);

private:
    QCoro::Task<> _signOut();
};
