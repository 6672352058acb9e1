// The floor for start-up and idle cost: a bare Qt Quick window with the same
// Qt, the same QML modules and one endless rotation, nothing else. With
// --maximized it opens maximised, as the client does, for a comparison at the
// same size.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    const bool maximized = app.arguments().contains(QStringLiteral("--maximized"));
    engine.setInitialProperties({{QStringLiteral("visibility"), maximized ? QWindow::Maximized : QWindow::Windowed}});
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

ApplicationWindow {
    width: 1280; height: 800
    visible: true
    color: "#0A0E1A"
    Rectangle {
        anchors.centerIn: parent
        width: 200; height: 200; radius: 100
        color: "#00F5D4"
        RotationAnimator on rotation { from: 0; to: 360; duration: 20000; loops: Animation.Infinite }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
