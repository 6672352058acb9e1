#pragma once

#include "home_screen_model.h"
#include "server_model.h"
#include "vpn_stage.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <optional>

// Behaviour of the status icon: its look and tooltip, and its menu's
// Connect/Disconnect (the connect button's own rules), current server, Show
// window and Quit. Closing the window hides it while the icon is there; the
// first time that happens a notification says so.
class TrayModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Look look READ look NOTIFY changed)
    Q_PROPERTY(QString iconSource READ iconSource NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY tooltipChanged)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY changed)
    Q_PROPERTY(QString serverText READ serverText NOTIFY changed)
    Q_PROPERTY(QString noticeTitle READ noticeTitle CONSTANT)
    Q_PROPERTY(QString noticeText READ noticeText CONSTANT)
    Q_PROPERTY(bool hostPresent READ hostPresent NOTIFY hostPresentChanged)

public:
    enum class Look { NotProtected, Connecting, Protected };
    Q_ENUM(Look)

    explicit TrayModel(QObject *parent = nullptr);

    Look look() const;
    QString iconSource() const;
    QString tooltip() const;
    QString actionText() const;
    bool actionEnabled() const;
    QString serverText() const;
    QString noticeTitle() const;
    QString noticeText() const;
    // Whether the desktop can show a status icon at all. On Linux that is a
    // StatusNotifierItem host on the session bus; the icon is made only
    // then, as the toolkit's fallback would need a widgets application.
    bool hostPresent() const { return m_hostPresent; }

    static Look lookFor(VpnStage stage);
    static QString iconSourceFor(Look look);
    // The product, the stage, the server, and the connected time while
    // connected, one to a line.
    static QString tooltipFor(VpnStage stage, const std::optional<ServerModel> &server, int elapsedSeconds);
    static QString serverTextFor(const std::optional<ServerModel> &server);

    // The connect button's press: disconnects, or connects after the
    // sign-in and server checks. A refusal or failure shows the window with
    // its message.
    Q_INVOKABLE void toggleConnection();
    Q_INVOKABLE void showWindow();
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void changed();
    void tooltipChanged();
    // Show the notification that the app keeps running behind the icon.
    void noticeRequested();
    // A menu action has been answered to its end.
    void actionHandled();
    void hostPresentChanged();

private:
    void onWindowHidden();
    void showWindowWith(const std::function<void()> &request);

    HomeScreenModel m_press;
    bool m_noticeShown = false;
    bool m_hostPresent = false;
};
