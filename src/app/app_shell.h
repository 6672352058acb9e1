#pragma once

#include "navigator.h"
#include "provider_app.h"
#include "window_manager.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QQuickView>

#include <future>
#include <memory>

// The window's one wiring path: the window manager, the navigator key, the
// state holders offered to the views, the QML engine's preparation and the
// root view. The program, the screenshot tool and the tests all build their
// window through it.
class AppShell
{
public:
    explicit AppShell(ProviderAppOptions options = {});
    ~AppShell();
    AppShell(const AppShell &) = delete;
    AppShell &operator=(const AppShell &) = delete;

    // The program's start, in order: the window prepared with its options,
    // shown and maximised, then the state holders built and the root view
    // loaded. Fails when the root view cannot be loaded.
    QCoro::Task<> start();

    // The steps of start() for tests that bring their own engine: the state
    // holders built and offered to the views, and an engine made ready for
    // the Korvi module (flags, import path). The shell's own engine is made
    // ready, and the bundled fonts applied, when the shell is built.
    void buildProviders();
    void prepareEngine(QQmlEngine &engine);

    ProviderApp &app() { return *m_app; }
    QQuickView &view() { return *m_view; }
    WindowManager &windows() { return m_windows; }
    Navigator &navigator() { return m_navigator; }

private:
    ProviderAppOptions m_options;
    // Registered on a worker while the engine is made (before it in this
    // list, so the worker starts first).
    std::future<bool> m_fonts;
    WindowManager m_windows;
    Navigator m_navigator;
    std::unique_ptr<ProviderApp> m_app;
    // Declared last: the view and its engine go before the state holders
    // they read.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickView> m_view;
};
