#pragma once

#include <QString>

// Which scene graph draws the window. A GPU draws the whole window every
// frame at little cost; a software OpenGL renderer (Mesa's llvmpipe, the
// Windows GDI renderer) spends whole cores on the same frames, where the
// software scene graph repaints only what changed.
//
// KORVI_RENDERER picks it: "software", "opengl", or "auto" (also when unset
// or unknown): the software scene graph exactly when OpenGL is missing or
// runs on a software renderer, Qt's own choice otherwise. QT_QUICK_BACKEND,
// when set, wins over all of this.
enum class RendererSetting { automatic, software, openGl };

RendererSetting parseRendererSetting(const QString &value);

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasteriser;
// a renderer without a name counts as one.
bool isSoftwareRenderer(const QString &rendererName);

// Applies KORVI_RENDERER. Call it after the application object is made and
// before the first window.
void chooseSceneGraphBackend();
