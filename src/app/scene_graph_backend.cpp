/*
 * Chooses the scene graph at startup: a set QT_QUICK_BACKEND is left alone, KORVI_RENDERER forces
 * software or OpenGL, and otherwise a GPU probe decides whether to switch to the software scene
 * graph. The probe creates a throwaway OpenGL context on an offscreen surface and reads its
 * renderer name.
 */
#include "scene_graph_backend.h"

#include "console.h"

#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether the window would be drawn without a GPU: no OpenGL at all, or
// OpenGL on a software rasteriser.
bool withoutGpu()
{
#if QT_CONFIG(opengl)
#ifdef Q_OS_LINUX
    // Mesa reaches a GPU only through a render node (NVIDIA's own driver
    // through its device); without one, asking would only load the software
    // rasteriser to hear its name.
    const bool renderNode = !QDir(u"/dev/dri"_s).entryList({u"renderD*"_s}, QDir::System).isEmpty();
    // Without a render node or an NVIDIA device node, the probe reports no GPU without creating a
    // context.
    if (!renderNode && !QFile::exists(u"/dev/nvidia0"_s))
        return true;
#endif
    QOpenGLContext context;
    // A context that cannot be created or made current also counts as no GPU.
    if (!context.create())
        return true;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return true;
    // A null renderer string becomes empty, which isSoftwareRenderer treats as software.
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
    return isSoftwareRenderer(renderer);
#else
    return true;
#endif
}

} // namespace

RendererSetting parseRendererSetting(const QString &value)
{
    // Case and surrounding spaces are ignored, so " Software " gives software; "auto", an empty
    // value or anything else gives automatic.
    const QString setting = value.trimmed().toLower();
    if (setting == u"software"_s)
        return RendererSetting::software;
    if (setting == u"opengl"_s)
        return RendererSetting::openGl;
    return RendererSetting::automatic;
}

bool isSoftwareRenderer(const QString &rendererName)
{
    static const QStringList markers{u"llvmpipe"_s, u"softpipe"_s, u"swrast"_s, u"software rasterizer"_s,
                                     u"gdi generic"_s, u"basic render driver"_s};
    // Markers are matched as substrings of the lowercased name.
    const QString name = rendererName.toLower();
    if (name.isEmpty())
        return true;
    for (const QString &marker : markers) {
        if (name.contains(marker))
            return true;
    }
    return false;
}

void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    switch (parseRendererSetting(qEnvironmentVariable("KORVI_RENDERER"))) {
    case RendererSetting::software:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        break;
    case RendererSetting::openGl:
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        break;
    // When a GPU is found, Qt's default graphics API stays in place.
    case RendererSetting::automatic:
        if (withoutGpu()) {
            qCDebug(lcUi, "No GPU: the window is drawn by the software scene graph");
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        }
        break;
    }
}
