#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ApiException;
class ApiService;
class StorageService;

// Whether the user is signed in and as whom; sign-in, sign-out and session
// expiry. The token itself lives only in the store.
class AuthProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QString email READ emailText NOTIFY changed)

public:
    // Registers `_handleUnauthorized` as the API client's `onUnauthorized`.
    AuthProvider(ApiService &api, StorageService &store, QObject *parent = nullptr);

    // Set by the shell: starts a tunnel disconnect and a server list reload.
    std::function<void()> onLogout;

    bool isAuthenticated() const { return m_isAuthenticated; }
    const std::optional<QString> &email() const { return m_email; }
    QString emailText() const { return m_email.value_or(QString()); }

    // The sign-in form's checks, made before anything is sent: empty when
    // the value will do, else what the user is told about it.
    static QString validateEmail(const QString &value);
    static QString validatePassword(const QString &value);
    // What the user is told about a failed sign-in.
    static QString loginFailureText(const ApiException &failure);

    QCoro::Task<> checkSession();
    // Fails with ApiException only.
    QCoro::Task<> login(QString email, QString password);
    QCoro::Task<> logout();

Q_SIGNALS:
    void changed();
    // A message for the user; the window shows it as a snack bar after its
    // next frame (there is none to show when no window is up).
    void snackBarRequested(const QString &text);

private:
    // Session expiry: the API client starts it when the server list is
    // refused with 401; nobody waits for it.
    QCoro::Task<> _handleUnauthorized();
    QCoro::Task<> expire();
    QCoro::Task<> endSession();

    ApiService &m_api;
    StorageService &m_store;
    bool m_isAuthenticated = false;
    std::optional<QString> m_email;
};
