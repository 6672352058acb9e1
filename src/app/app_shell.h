#pragma once

#include "app_theme.h"
#include "navigator.h"
#include "provider_app.h"
#include "window_manager.h"

#include <QCoroTask>
#include <QQuickView>

#include <future>
#include <memory>

class QQmlEngine;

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
    // the Korvi module (fonts, flags, import path).
    void buildProviders();
    void prepareEngine(QQmlEngine &engine);

    ProviderApp &app() { return *m_app; }
    QQuickView &view() { return m_view; }
    WindowManager &windows() { return m_windows; }
    Navigator &navigator() { return m_navigator; }

private:
    ProviderAppOptions m_options;
    // Registered on a worker while the view and its engine are made (before
    // them in this list, so the worker starts first).
    std::shared_future<bool> m_fonts;
    WindowManager m_windows;
    Navigator m_navigator;
    std::unique_ptr<ProviderApp> m_app;
    // Declared last: the view goes before the state holders it reads.
    QQuickView m_view;
};
