#include "auth_provider.h"

#include "api_exception.h"
#include "api_service.h"
#include "console.h"
#include "storage_service.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

AuthProvider::AuthProvider(ApiService &api, StorageService &store, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_store(store)
{
    // Queued: the refused load first records the catalogue's sign-in state,
    // and only then is the session cleared and the reload started.
    m_api.onUnauthorized = [self = QPointer(this)] {
        if (self)
            QMetaObject::invokeMethod(
                self, [self] { if (self) self->expire(); }, Qt::QueuedConnection);
    };
}

QString AuthProvider::validateEmail(const QString &value)
{
    if (value.trimmed().isEmpty())
        return tr("Email is required");
    if (value.contains(u'@'))
        return {};
    return tr("Enter a valid email address");
}

QString AuthProvider::validatePassword(const QString &value)
{
    if (value.isEmpty())
        return tr("Password is required");
    return {};
}

QString AuthProvider::loginFailureText(const ApiException &failure)
{
    return failure.type() == ApiExceptionType::unauthorized ? ApiException::invalidCredentials().message()
                                                            : failure.message();
}

QCoro::Task<> AuthProvider::checkSession()
{
    const auto token = co_await m_store.getToken();
    const auto email = co_await m_store.getEmail();
    m_email = email;
    m_isAuthenticated = token && !token->isEmpty();
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::login(QString email, QString password)
{
    Q_EMIT changed();
    const QString trimmed = email.trimmed();
    try {
        const LoginResponse response = co_await m_api.login(trimmed, password);
        co_await m_store.saveSession(response.token, trimmed);
        m_email = trimmed;
        m_isAuthenticated = true;
    } catch (const ApiException &) {
        Q_EMIT changed();
        throw;
    } catch (const std::exception &failure) {
        Q_EMIT changed();
        throw ApiException::unknown(QString::fromUtf8(failure.what()));
    }
    try {
        co_await m_api.registerDevice();
    } catch (const std::exception &) {
        // Registration is best effort; the session stands without it.
    }
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::endSession()
{
    co_await m_store.clearToken();
    co_await m_store.clearEmail();
    m_email.reset();
    m_isAuthenticated = false;
    Q_EMIT changed();
    if (onLogout)
        onLogout();
}

QCoro::Task<> AuthProvider::logout()
{
    co_await endSession();
}

QCoro::Task<> AuthProvider::expire()
{
    // Nobody waits for an expiry; its failure (the store) is reported here
    // rather than lost.
    try {
        co_await _handleUnauthorized();
    } catch (const std::exception &failure) {
        qCWarning(lcSession).noquote() << (u"--- Session expiry failed: "_s + QString::fromUtf8(failure.what()) + u" ---"_s);
    }
}

QCoro::Task<> AuthProvider::_handleUnauthorized()
{
    // Only a held session can expire: a refusal that arrives while signed out
    // (a token-less reload after sign-out) must not clear and reload again.
    if (!m_isAuthenticated)
        co_return;
    co_await endSession();
    Q_EMIT snackBarRequested(ApiException::sessionExpired().message());
}
