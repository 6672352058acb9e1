#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The navigator key: the one handle by which code outside a view reaches the
// root of the user interface (its page stack, its dialogs and its snack-bar
// host). The root view connects to these signals while it exists.
class Navigator : public QObject
{
    Q_OBJECT

public:
    explicit Navigator(QObject *parent = nullptr);
    ~Navigator() override;

    // The shell's one navigator.
    static Navigator *instance();

    Q_INVOKABLE void showAuthDialog();
    Q_INVOKABLE void showSnackBar(const QString &text);
    Q_INVOKABLE void showErrorSnackBar(const QString &text);
    Q_INVOKABLE void pushServerSelection();
    Q_INVOKABLE void pop();
    // The home screen's dialogs, for requests from outside the screen (the
    // tray's connect).
    Q_INVOKABLE void showAdminDialog();
    Q_INVOKABLE void showLoginRequiredDialog();

Q_SIGNALS:
    void authDialogRequested();
    void snackBarRequested(const QString &text, bool isError);
    void serverSelectionRequested();
    void popRequested();
    void adminDialogRequested();
    void loginRequiredDialogRequested();
};

// The QML face of the shell's navigator. A foreign registration, because Qt
// 6.4 builds a default-constructible QML_SINGLETON afresh instead of asking
// create() for the existing one.
struct NavigatorForeign {
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON
public:
    static Navigator *create(QQmlEngine *, QJSEngine *);
};
