// The client's window while connected, for the idle figures: the same shell
// as korvi-vpn on a simulated tunnel that reports itself up as soon as the
// window is shown, so the rings turn and the timer ticks with nothing else
// going on.
#include "app_shell.h"
#include "scene_graph_backend.h"
#include "simulated_tunnel.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

#include <QCoroTask>

#include <cstdio>
#include <exception>

Q_IMPORT_QML_PLUGIN(KorviPlugin)

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<> start(AppShell *shell, SimulatedTunnel *tunnel)
{
    try {
        co_await shell->start();
        tunnel->reportStage(TunnelComponent::Stage::connected);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"korvi-vpn"_s);
    chooseSceneGraphBackend();

    auto component = std::make_unique<SimulatedTunnel>();
    SimulatedTunnel *tunnel = component.get();
    ProviderAppOptions options;
    options.tunnel = std::move(component);
    AppShell shell(std::move(options));
    start(&shell, tunnel);
    return QGuiApplication::exec();
}
