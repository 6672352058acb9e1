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
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Navigator(QObject *parent = nullptr);
    ~Navigator() override;

    static Navigator *instance();
    static Navigator *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void showAuthDialog();
    Q_INVOKABLE void showSnackBar(const QString &text);
    Q_INVOKABLE void showErrorSnackBar(const QString &text);
    Q_INVOKABLE void pushServerSelection();
    Q_INVOKABLE void pop();

Q_SIGNALS:
    void authDialogRequested();
    void snackBarRequested(const QString &text, bool isError);
    void serverSelectionRequested();
    void popRequested();
};
