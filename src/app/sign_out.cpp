/*
 * Signs the user out as a detached coroutine. The panel is closed first, then the auth provider's
 * logout is awaited. A failure is reported through failed, while success clears the server
 * catalogue's error and emits a confirmation.
 */
#include "sign_out.h"

#include "console.h"
#include "detached.h"
#include "qml_providers.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

SignOutAction::SignOutAction(QObject *parent)
    : QObject(parent)
{ }

void SignOutAction::signOut()
{
    startDetached(_signOut(), lcSession(), u"Sign-out"_s);
}

QCoro::Task<> SignOutAction::_signOut()
{
    QPointer self(this);
    AuthProvider *auth = QmlProviders::auth();
    // Emitted before the provider check, so the panel closes even when there is no auth provider.
    Q_EMIT closeRequested();
    if (!auth)
        co_return;
    QString failure;
    try {
        co_await auth->logout();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isNull()) {
        Q_EMIT failed(failure);
        co_return;
    }
    if (ServerProvider *servers = QmlProviders::servers())
        servers->clearError();
    Q_EMIT signedOut(tr("Signed out successfully."));
}
