/*
 * Backs the custom title bar. It gives the account button its initial, tooltip and email from the
 * auth provider. The middle window button shows Maximize or Restore according to a cached
 * maximised flag. The flag is queried once at construction and then follows the window manager's
 * maximized and unmaximized signals, while the buttons only ask the window manager to act. Every
 * property notifies through changed.
 */
#include "title_bar_model.h"

#include "console.h"
#include "detached.h"
#include "qml_providers.h"
#include "window_manager.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

TitleBarModel::TitleBarModel(QObject *parent)
    : QObject(parent)
{
    if (AuthProvider *auth = QmlProviders::auth())
        connect(auth, &AuthProvider::changed, this, &TitleBarModel::changed);
    if (WindowManager *windows = WindowManager::instance()) {
        connect(windows, &WindowManager::maximized, this, [this] { setMaximized(true); });
        connect(windows, &WindowManager::unmaximized, this, [this] { setMaximized(false); });
    }
    // The first state comes from an asynchronous query; until it answers, the flag stays false and
    // the button shows Maximize.
    startDetached(_checkMaximized(), lcUi(), u"Window state query"_s);
}

bool TitleBarModel::isAuthenticated() const
{
    const AuthProvider *auth = QmlProviders::auth();
    return auth && auth->isAuthenticated();
}

QString TitleBarModel::initialFor(const std::optional<QString> &email)
{
    // An address starting with "a" gives "A", and a missing or empty address gives the translated
    // "U".
    if (email && !email->isEmpty())
        return email->left(1).toUpper();
    return tr("U");
}

QString TitleBarModel::tooltipFor(const std::optional<QString> &email)
{
    // An address that is present but empty is returned empty; only a missing one falls back to
    // "Account".
    return email.value_or(tr("Account"));
}

QString TitleBarModel::accountInitial() const
{
    const AuthProvider *auth = QmlProviders::auth();
    return initialFor(auth ? auth->email() : std::nullopt);
}

QString TitleBarModel::accountTooltip() const
{
    const AuthProvider *auth = QmlProviders::auth();
    return tooltipFor(auth ? auth->email() : std::nullopt);
}

QString TitleBarModel::accountEmailText() const
{
    const AuthProvider *auth = QmlProviders::auth();
    // Shows an em dash when there is no provider or no known address.
    return auth && auth->email() ? *auth->email() : u"\u2014"_s;
}

WindowButtonGlyph::Kind TitleBarModel::middleKind() const
{
    return m_maximized ? WindowButtonGlyph::Kind::Restore : WindowButtonGlyph::Kind::Maximize;
}

QString TitleBarModel::middleTooltip() const
{
    return m_maximized ? tr("Restore") : tr("Maximize");
}

void TitleBarModel::setMaximized(bool maximized)
{
    // Both the start-up query and the window manager's signals land here, and an unchanged state
    // emits nothing.
    if (m_maximized == maximized)
        return;
    m_maximized = maximized;
    Q_EMIT changed();
}

void TitleBarModel::minimize()
{
    if (WindowManager *windows = WindowManager::instance())
        windows->minimize();
}

void TitleBarModel::toggleMaximize()
{
    WindowManager *windows = WindowManager::instance();
    if (!windows)
        return;
    // The flag itself follows the window manager's event.
    if (m_maximized)
        windows->unmaximize();
    else
        windows->maximize();
}

void TitleBarModel::close()
{
    if (WindowManager *windows = WindowManager::instance())
        windows->close();
}

void TitleBarModel::startDrag()
{
    if (WindowManager *windows = WindowManager::instance())
        windows->startDragging();
}

void TitleBarModel::titleDoubleClicked()
{
    // A double-click asks the window manager for the current state instead of trusting the cached
    // flag, then toggles it.
    startDetached(_toggleFromQuery(), lcUi(), u"Window maximise toggle"_s);
}

QCoro::Task<> TitleBarModel::_checkMaximized()
{
    QPointer self(this);
    WindowManager *windows = WindowManager::instance();
    if (!windows)
        co_return;
    // self guards the store, since the model may be destroyed while the query is pending.
    const bool maximized = co_await windows->isMaximized();
    if (self)
        setMaximized(maximized);
}

QCoro::Task<> TitleBarModel::_toggleFromQuery()
{
    WindowManager *windows = WindowManager::instance();
    if (!windows)
        co_return;
    // Nothing of this object is touched after the await, so no QPointer guard is needed.
    const bool maximized = co_await windows->isMaximized();
    if (maximized)
        windows->unmaximize();
    else
        windows->maximize();
}
