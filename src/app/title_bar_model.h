#pragma once

#include "window_button_glyph.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// Behaviour of the window title bar: the account control's texts and the
// window buttons, kept in step with the window's maximised state.
class TitleBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY changed)
    Q_PROPERTY(QString accountInitial READ accountInitial NOTIFY changed)
    Q_PROPERTY(QString accountTooltip READ accountTooltip NOTIFY changed)
    Q_PROPERTY(QString accountEmailText READ accountEmailText NOTIFY changed)
    Q_PROPERTY(bool maximized READ maximized NOTIFY changed)
    Q_PROPERTY(WindowButtonGlyph::Kind middleKind READ middleKind NOTIFY changed)
    Q_PROPERTY(QString middleTooltip READ middleTooltip NOTIFY changed)

public:
    explicit TitleBarModel(QObject *parent = nullptr);

    bool isAuthenticated() const;
    QString accountInitial() const;
    QString accountTooltip() const;
    QString accountEmailText() const;
    bool maximized() const { return m_maximized; }
    WindowButtonGlyph::Kind middleKind() const;
    QString middleTooltip() const;

    // The account chip's letter: the address's first, upper-cased; "U"
    // without one. Its tooltip: the address, or "Account".
    static QString initialFor(const std::optional<QString> &email);
    static QString tooltipFor(const std::optional<QString> &email);

    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void close();
    Q_INVOKABLE void startDrag();
    Q_INVOKABLE void titleDoubleClicked();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _checkMaximized();
    QCoro::Task<> _toggleFromQuery();
    void setMaximized(bool maximized);

    bool m_maximized = false;
};
