#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

// Behaviour of the sign-in dialog: validation on submit, the sign-in request
// with its busy flag and failure banner, and the sign-up link.
class AuthDialogModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

public:
    explicit AuthDialogModel(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    bool passwordHidden() const { return m_passwordHidden; }
    bool hasError() const { return m_errorText.has_value(); }
    QString errorText() const { return m_errorText.value_or(QString()); }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }

    static QString signUpUrl();

    Q_INVOKABLE void submit(const QString &email, const QString &password);
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void openSignUp();

Q_SIGNALS:
    void changed();
    // Signed in while the dialog was still open: close it and confirm.
    void succeeded(const QString &message);

private:
    QCoro::Task<> _submit(QString email, QString password);
    bool validate(const QString &email, const QString &password);

    bool m_busy = false;
    bool m_passwordHidden = true;
    std::optional<QString> m_errorText;
    QString m_emailError;
    QString m_passwordError;
};
