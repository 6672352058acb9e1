/*
 * Holds one process-wide navigator and turns each call into a signal for the root view; QML
 * receives that same object.
 */
#include "navigator.h"

namespace {
Navigator *s_instance = nullptr;
}

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
    // The most recently constructed navigator becomes the instance.
    s_instance = this;
}

Navigator::~Navigator()
{
    // Clears only if this is still the instance, so destroying an older navigator keeps a newer
    // one in place.
    if (s_instance == this)
        s_instance = nullptr;
}

Navigator *Navigator::instance()
{
    return s_instance;
}

Navigator *NavigatorForeign::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps the QML engine from deleting the shared navigator.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void Navigator::showAuthDialog()
{
    Q_EMIT authDialogRequested();
}

void Navigator::showSnackBar(const QString &text)
{
    Q_EMIT snackBarRequested(text, false);
}

void Navigator::showErrorSnackBar(const QString &text)
{
    Q_EMIT snackBarRequested(text, true);
}

void Navigator::pushServerSelection()
{
    Q_EMIT serverSelectionRequested();
}

void Navigator::pop()
{
    Q_EMIT popRequested();
}

void Navigator::showAdminDialog()
{
    Q_EMIT adminDialogRequested();
}

void Navigator::showLoginRequiredDialog()
{
    Q_EMIT loginRequiredDialogRequested();
}
