#include "window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSurfaceFormat>

namespace {
WindowManager *s_instance = nullptr;
}

WindowManager::WindowManager(QObject *parent)
    : QObject(parent)
{
    s_instance = this;
}

WindowManager::~WindowManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

WindowManager *WindowManager::instance()
{
    return s_instance;
}

WindowManager *WindowManagerForeign::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void WindowManager::ensureInitialized(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        m_window->removeEventFilter(this);
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        connect(m_window, &QWindow::windowStateChanged, this, &WindowManager::onWindowStateChanged);
        connect(m_window, &QWindow::windowStateChanged, this, &WindowManager::resizableChanged);
        m_wasMaximized = m_window->windowStates().testFlag(Qt::WindowMaximized);
        // Queued: the software renderer reports the frame from inside its
        // drawing step.
        if (!m_firstFrameShown) {
            connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
                if (m_firstFrameShown)
                    return;
                m_firstFrameShown = true;
                Q_EMIT firstFrameShownChanged();
            }, Qt::QueuedConnection);
        }
    }
    Q_EMIT resizableChanged();
}

QCoro::Task<> WindowManager::waitUntilReadyToShow(WindowOptions options)
{
    if (!m_window)
        co_return;
    Qt::WindowFlags flags = Qt::Window;
    if (options.titleBarHidden)
        flags |= Qt::FramelessWindowHint;
    else if (!options.windowButtonsVisible)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    else
        flags |=
            Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (options.skipTaskbar)
        flags |= Qt::Tool;
    m_window->setFlags(flags);
    if (options.backgroundColor.isValid()) {
        if (options.backgroundColor.alpha() < 255) {
            QSurfaceFormat format = m_window->format();
            format.setAlphaBufferSize(8);
            m_window->setFormat(format);
        }
        m_window->setColor(options.backgroundColor);
    }
    if (!options.minimumSize.isEmpty())
        m_window->setMinimumSize(options.minimumSize);
    if (!options.size.isEmpty())
        m_window->resize(options.size);
    if (options.center) {
        const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->setPosition(frame.topLeft());
        }
    }
    m_window->setTitle(options.title);
    co_return;
}

QCoro::Task<bool> WindowManager::isMaximized()
{
    co_return m_window && m_window->windowStates().testFlag(Qt::WindowMaximized);
}

bool WindowManager::resizable() const
{
    return m_window && m_window->windowState() == Qt::WindowNoState;
}

void WindowManager::show()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->requestActivate();
}

void WindowManager::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void WindowManager::unmaximize()
{
    if (m_window)
        m_window->showNormal();
}

void WindowManager::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WindowManager::close()
{
    if (m_window)
        m_window->close();
}

void WindowManager::startDragging()
{
    if (m_window)
        m_window->startSystemMove();
}

void WindowManager::startResizing(int edges)
{
    if (resizable())
        m_window->startSystemResize(Qt::Edges(edges));
}

void WindowManager::setTrayAvailable(bool available)
{
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    // A hidden window is not a closed one, but the program must not end
    // with it on any platform either.
    QGuiApplication::setQuitOnLastWindowClosed(!available);
    // An icon gone from under a hidden window: the window is the only way
    // back in.
    if (!available && m_window && !m_window->isVisible())
        showFromTray();
    Q_EMIT trayAvailableChanged();
}

void WindowManager::showFromTray()
{
    if (!m_window)
        return;
    if (m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void WindowManager::quit()
{
    // exit(), not quit(): quit() first asks the windows to close, which this
    // one refuses while the icon is there.
    QCoreApplication::exit(0);
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while the window is being destroyed its events still
    // come here, and reading the pointer then would cast a bare QWindow.
    if (event->type() == QEvent::Close && m_trayAvailable && watched == m_window) {
        // The tunnel is the service's: it runs on while the window is away.
        event->ignore();
        m_window->hide();
        Q_EMIT hiddenToTray();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowManager::onWindowStateChanged(Qt::WindowState state)
{
    // Minimising a maximised window is not an unmaximise: the flag only
    // follows changes between maximised and normal.
    if (state == Qt::WindowMinimized)
        return;
    const bool nowMaximized = state == Qt::WindowMaximized || state == Qt::WindowFullScreen;
    if (nowMaximized == m_wasMaximized)
        return;
    m_wasMaximized = nowMaximized;
    if (nowMaximized)
        Q_EMIT maximized();
    else
        Q_EMIT unmaximized();
}

WindowOptions WindowOptions::mainWindow()
{
    WindowOptions options;
    options.titleBarHidden = true;
    options.windowButtonsVisible = false;
    options.size = QSize(1280, 800);
    options.center = true;
    options.minimumSize = QSize(800, 600);
    options.backgroundColor = Qt::transparent;
    options.skipTaskbar = false;
    options.title = QCoreApplication::translate("WindowManager", "PELM Ruzuvodoz");
    return options;
}
