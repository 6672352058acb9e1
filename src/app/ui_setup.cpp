#include "ui_setup.h"

#include "app_theme.h"
#include "flag_image_provider.h"
#include "utils/console.h"

#include <QQmlEngine>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {
QCoro::Task<> logFailure(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (const std::exception &failure) {
        consoleLine(u"--- "_s + what + u" failed: "_s + QString::fromUtf8(failure.what()) + u" ---"_s);
    }
}
} // namespace

void startDetached(QCoro::Task<> task, QString what)
{
    logFailure(std::move(task), std::move(what));
}

void prepareQmlEngine(QQmlEngine &engine)
{
    if (!AppTheme::installFonts())
        consoleLine(u"--- Bundled fonts could not be loaded ---"_s);
    // The Korvi module is compiled in; its qmldir sits at qrc:/Korvi.
    engine.addImportPath(u"qrc:/"_s);
    engine.addImageProvider(u"flags"_s, new FlagImageProvider);
}
