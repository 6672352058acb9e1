#include "app_shell.h"

#include "api_service.h"
#include "app_theme.h"
#include "auth_provider.h"
#include "flag_image_provider.h"
#include "qml_providers.h"

#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

AppShell::AppShell(ProviderAppOptions options)
    : m_options(std::move(options))
    , m_fonts(std::async(std::launch::async, &AppTheme::registerFonts))
{
    prepareEngine(m_engine);
    // A window re-lays out all its text on its next frame whenever the font
    // database changes after the window was made: made once the fonts are
    // in, it has nothing to redo.
    if (!m_fonts.get())
        qWarning("--- Bundled fonts could not be loaded ---");
    AppTheme::applyFonts();
    m_view = std::make_unique<QQuickView>(&m_engine, nullptr);
}

AppShell::~AppShell()
{
    m_view->setSource({});
    QmlProviders::clear();
}

QCoro::Task<> AppShell::start()
{
    m_windows.ensureInitialized(m_view.get());
    co_await m_windows.waitUntilReadyToShow(WindowOptions::mainWindow());
    m_windows.show();
    m_windows.maximize();

    buildProviders();
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setSource(QUrl(u"qrc:/Korvi/qml/KorviVpnApp.qml"_s));
    if (m_view->status() != QQuickView::Ready)
        throw std::runtime_error("the root view did not load");
}

void AppShell::buildProviders()
{
    m_app = buildProviderApp(std::move(m_options));
    QmlProviders::install(*m_app);
    // Held requests go once the window is on screen (a no-op when nothing is
    // held), and after two seconds at the latest: a window that is never
    // exposed must still sign in and load the servers.
    if (m_windows.firstFrameShown()) {
        m_app->api->releaseRequests();
    } else {
        const auto release = [this] { m_app->api->releaseRequests(); };
        QObject::connect(&m_windows, &WindowManager::firstFrameShownChanged, &m_windows, release);
        QTimer::singleShot(std::chrono::seconds(2), &m_windows, release);
    }
    QObject::connect(m_app->auth.get(), &AuthProvider::snackBarRequested, &m_navigator, &Navigator::showSnackBar);
}

void AppShell::prepareEngine(QQmlEngine &engine)
{
    // The Korvi module is compiled in; its qmldir sits at qrc:/Korvi.
    engine.addImportPath(u"qrc:/"_s);
    engine.addImageProvider(u"flags"_s, new FlagImageProvider);
    QObject::connect(&engine, &QQmlEngine::quit, qApp, &QCoreApplication::quit);
}
