#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// Behaviour of the navigation drawer: the account header texts, the two web
// links and the kill switch. Lives as long as the open panel.
class AppDrawerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    Q_PROPERTY(QString webmailHost READ webmailHost CONSTANT)
    Q_PROPERTY(bool blockWhenDisconnected READ blockWhenDisconnected NOTIFY changed)

public:
    explicit AppDrawerModel(QObject *parent = nullptr);

    bool isAuthenticated() const;
    QString headerText() const;
    QString webmailHost() const;
    bool blockWhenDisconnected() const;

    static QString clientAreaUrl();
    static QString webmailUrl();

    Q_INVOKABLE void openClientArea();
    Q_INVOKABLE void openWebmail();
    // Applied and stored; a failure leaves the setting as it was and shows
    // its message.
    Q_INVOKABLE void setBlockWhenDisconnected(bool on);

Q_SIGNALS:
    void changed();
    void closeRequested();
    void messageShown(const QString &message);
    void errorShown(const QString &message);

private:
    QCoro::Task<> _launch(QUrl address);
    QCoro::Task<> _setBlockWhenDisconnected(bool on);
};
