/*
 * Opens a URL through a replaceable opener kept in a function-local static; when none is set, the
 * desktop services open it.
 */
#include "url_launcher.h"

#include <QDesktopServices>

namespace {
UrlLauncher::Opener &opener()
{
    static UrlLauncher::Opener current;
    return current;
}
} // namespace

QCoro::Task<bool> UrlLauncher::launch(QUrl url)
{
    if (opener())
        co_return co_await opener()(url);
    co_return QDesktopServices::openUrl(url);
}

void UrlLauncher::setOpener(Opener opener_)
{
    opener() = std::move(opener_);
}
