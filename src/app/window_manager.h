#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>
#include <QString>

#include <QCoroTask>

struct WindowOptions {
    bool titleBarHidden = false;
    bool windowButtonsVisible = true;
    QSize size;
    bool center = false;
    QSize minimumSize;
    QColor backgroundColor;
    bool skipTaskbar = false;
    QString title;

    // The client's window: frameless, 1280 x 800 centred, at least 800 x 600.
    static WindowOptions mainWindow();
};

// The frameless main window's manager: applies the start options and carries
// out the title bar's requests. Listeners follow maximised()/unmaximised();
// a listener registers by connecting and unregisters by going away.
class WindowManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit WindowManager(QObject *parent = nullptr);
    ~WindowManager() override;

    static WindowManager *instance();
    static WindowManager *create(QQmlEngine *, QJSEngine *);

    // Binds the manager to the application's one window.
    void ensureInitialized(QQuickWindow *window);
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options);
    QCoro::Task<bool> isMaximized();

    Q_INVOKABLE void show();
    Q_INVOKABLE void maximize();
    Q_INVOKABLE void unmaximize();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void close();
    Q_INVOKABLE void startDragging();

Q_SIGNALS:
    void maximized();
    void unmaximized();

private:
    void onWindowStateChanged(Qt::WindowState state);

    QPointer<QQuickWindow> m_window;
    bool m_wasMaximized = false;
};
