/*
 * Drives the sign-in dialog. submit() refuses a second press and starts _submit detached. _submit
 * validates both fields, marks the model busy and awaits the session holder's login, then either
 * stores a failure text or starts a server reload and emits succeeded. Every state change goes out
 * through the single changed() signal, which QML reads back through the getters.
 */
#include "auth_dialog_model.h"

#include "api_exception.h"
#include "console.h"
#include "detached.h"
#include "qml_providers.h"
#include "url_launcher.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

AuthDialogModel::AuthDialogModel(QObject *parent)
    : QObject(parent)
{ }

QString AuthDialogModel::signUpUrl()
{
    return QmlProviders::hosts().clientPortalSignInUrl();
}

// Both messages are recomputed and published on every call, so errors from an earlier attempt
// clear once the fields are valid; true only when both validators return empty text.
bool AuthDialogModel::validate(const QString &email, const QString &password)
{
    m_emailError = AuthProvider::validateEmail(email);
    m_passwordError = AuthProvider::validatePassword(password);
    Q_EMIT changed();
    return m_emailError.isEmpty() && m_passwordError.isEmpty();
}

void AuthDialogModel::submit(const QString &email, const QString &password)
{
    // Enter in the password field while a sign-in is under way, like the
    // disabled button, sends nothing more.
    if (m_busy)
        return;
    startDetached(_submit(email, password), lcSession(), u"Sign-in"_s);
}

QCoro::Task<> AuthDialogModel::_submit(QString email, QString password)
{
    if (!validate(email, password))
        co_return;
    AuthProvider *auth = QmlProviders::auth();
    if (!auth)
        co_return;

    // Taken before the await because the model may be destroyed while login runs, and only this
    // guard tells.
    QPointer self(this);
    m_busy = true;
    m_errorText.reset();
    Q_EMIT changed();

    std::optional<QString> failure;
    try {
        co_await auth->login(email.trimmed(), password);
    } catch (const ApiException &error) {
        failure = AuthProvider::loginFailureText(error);
    } catch (const std::exception &error) {
        failure = tr("Unexpected error: %1").arg(QString::fromUtf8(error.what()));
    }
    // Closed while waiting: the session holder finished the sign-in; the
    // dialog has nothing left to do.
    if (!self)
        co_return;

    if (failure) {
        m_errorText = failure;
        Q_EMIT changed();
    } else {
        if (ServerProvider *servers = QmlProviders::servers())
            startDetached(servers->loadServers(), lcServers(), u"Server reload after sign-in"_s);
        Q_EMIT succeeded(tr("\u2713 Signed in successfully!"));
    }
    if (self) {
        m_busy = false;
        Q_EMIT changed();
    }
}

void AuthDialogModel::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    Q_EMIT changed();
}

void AuthDialogModel::openSignUp()
{
    // The launcher's answer and failures are deliberately ignored here.
    startDetached(
        [](QUrl url) -> QCoro::Task<> {
            try {
                co_await UrlLauncher::launch(url);
            } catch (const std::exception &) { }
        }(QUrl(signUpUrl())),
        lcUi(), u"Sign-up link"_s);
}
