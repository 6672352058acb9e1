#include "app_shell.h"
#include "detached.h"
#include "heap_reserve.h"
#include "platform_factory.h"
#include "scene_graph_backend.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorviPlugin)

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<> start(AppShell *shell)
{
    try {
        co_await shell->start();
    } catch (const std::exception &failure) {
        qCritical("%s", failure.what());
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    reserveHugePageHeap();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"korvi-vpn"_s);
    // Ties the window to its desktop entry: the Wayland app id. On X11 the
    // entry's StartupWMClass matches the class, which is the application name.
    QGuiApplication::setDesktopFileName(u"com.pelm.vpn"_s);
    // No display name: Qt's platform windows append it to every window title
    // that does not already end with it ("PELM Ruzuvodoz — <name>" on X11),
    // and the taskbar must read exactly the window's own title.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    chooseSceneGraphBackend();

    ProviderAppOptions options;
    // The session check and the server load start with the window but go out
    // once it is on screen: the TLS backend they need (OpenSSL, megabytes and
    // tens of milliseconds) is then loaded off the way to the first frame.
    options.holdRequests = true;
    // KORVI_TUNNEL=simulated plays a scripted tunnel instead of the
    // platform's, for demonstrations without privileges.
    if (qEnvironmentVariable("KORVI_TUNNEL") == u"simulated"_s)
        options.tunnel = makeSimulatedTunnel();
    AppShell shell(std::move(options));
    start(&shell);
    return QGuiApplication::exec();
}
