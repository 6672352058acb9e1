#include "ui_setup.h"

#include "app_theme.h"
#include "flag_image_provider.h"
#include "utils/console.h"

#include <QQmlEngine>


using namespace Qt::Literals::StringLiterals;

void prepareQmlEngine(QQmlEngine &engine)
{
    if (!AppTheme::installFonts())
        consoleLine(u"--- Bundled fonts could not be loaded ---"_s);
    // The Korvi module is compiled in; its qmldir sits at qrc:/Korvi.
    engine.addImportPath(u"qrc:/"_s);
    engine.addImageProvider(u"flags"_s, new FlagImageProvider);
}
