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
// out the title bar's and the resize grips' requests. Listeners follow
// maximised()/unmaximised(); a listener registers by connecting and
// unregisters by going away. While a status icon is in the tray, closing the
// window hides it instead, and only quit() ends the program.
class WindowManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool resizable READ resizable NOTIFY resizableChanged)
    Q_PROPERTY(bool trayAvailable READ trayAvailable WRITE setTrayAvailable NOTIFY trayAvailableChanged)
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)

public:
    explicit WindowManager(QObject *parent = nullptr);
    ~WindowManager() override;

    // The shell's one window manager.
    static WindowManager *instance();

    // Binds the manager to the application's one window.
    void ensureInitialized(QQuickWindow *window);
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options);
    QCoro::Task<bool> isMaximized();
    // Shown in its normal state: not maximised, full screen or minimised.
    // Only then does the window take resizing by its edges.
    bool resizable() const;
    bool trayAvailable() const { return m_trayAvailable; }
    void setTrayAvailable(bool available);
    // The window has shown its first frame, and the event loop has come
    // round since: what the first picture does not need waits for this.
    bool firstFrameShown() const { return m_firstFrameShown; }

    Q_INVOKABLE void show();
    Q_INVOKABLE void maximize();
    Q_INVOKABLE void unmaximize();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void close();
    Q_INVOKABLE void startDragging();
    // Hands resizing by the given edges (Qt::Edges) to the platform, which
    // keeps the minimum size.
    Q_INVOKABLE void startResizing(int edges);
    // Back from the tray: shown, no longer minimised, raised and active.
    Q_INVOKABLE void showFromTray();
    // Ends the program, also while the window would only hide.
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void maximized();
    void unmaximized();
    void resizableChanged();
    void trayAvailableChanged();
    void firstFrameShownChanged();
    // A close hid the window behind the status icon.
    void hiddenToTray();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onWindowStateChanged(Qt::WindowState state);

    QPointer<QQuickWindow> m_window;
    bool m_wasMaximized = false;
    bool m_trayAvailable = false;
    bool m_firstFrameShown = false;
};

// The QML face of the shell's window manager, registered like the navigator's
// (see navigator.h) so that QML gets the one bound to the window.
struct WindowManagerForeign {
    Q_GADGET
    QML_FOREIGN(WindowManager)
    QML_NAMED_ELEMENT(WindowManager)
    QML_SINGLETON
public:
    static WindowManager *create(QQmlEngine *, QJSEngine *);
};
