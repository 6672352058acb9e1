#include "app/provider_app.h"
#include "navigator.h"
#include "platform/platform_tunnel.h"
#include "platform/simulated_tunnel.h"
#include "providers/auth_provider.h"
#include "qml_providers.h"
#include "services/token_sealer.h"
#include "ui_setup.h"
#include "window_manager.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickView>

#include <QCoroTask>

#include <memory>

Q_IMPORT_QML_PLUGIN(KorviPlugin)

using namespace Qt::Literals::StringLiterals;

namespace {

// KORVI_TUNNEL=simulated plays a scripted tunnel instead of the platform's,
// for demonstrations without privileges.
std::unique_ptr<TunnelComponent> chooseTunnel()
{
    if (qEnvironmentVariable("KORVI_TUNNEL") == u"simulated"_s) {
        SimulatedTunnel::Script script;
        script.stepDelay = std::chrono::milliseconds(600);
        return std::make_unique<SimulatedTunnel>(script);
    }
    return makePlatformTunnel();
}

struct Shell {
    WindowManager windows;
    Navigator navigator;
    QQuickView view;
    std::unique_ptr<ProviderApp> providers;
};

// The shell outlives the event loop, so a pointer to it stays valid.
QCoro::Task<> start(Shell *shell)
{
    shell->windows.ensureInitialized(&shell->view);
    co_await shell->windows.waitUntilReadyToShow(WindowOptions::mainWindow());
    shell->windows.show();
    shell->windows.maximize();

    const HostSettings hosts = HostSettings::fromEnvironment();
    ProviderAppOptions providerOptions;
    providerOptions.hosts = hosts;
    shell->providers = buildProviderApp(chooseTunnel(), std::move(providerOptions));
    QmlProviders::install(*shell->providers, hosts);
    QObject::connect(shell->providers->auth.get(), &AuthProvider::snackBarRequested, &shell->navigator,
                     &Navigator::showSnackBar);

    QQmlEngine &engine = *shell->view.engine();
    prepareQmlEngine(engine);
    QObject::connect(&engine, &QQmlEngine::quit, qApp, &QCoreApplication::quit);
    shell->view.setResizeMode(QQuickView::SizeRootObjectToView);
    shell->view.setSource(QUrl(u"qrc:/Korvi/qml/KorviVpnApp.qml"_s));
    if (shell->view.status() == QQuickView::Error)
        QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"korvi-vpn"_s);
    QGuiApplication::setApplicationDisplayName(u"PELM Ruzuvodoz VPN"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    Shell shell;
    start(&shell);
    const int code = QGuiApplication::exec();
    // Views go before the state holders they read.
    shell.view.setSource({});
    return code;
}
