#pragma once

#include <QUrl>

#include <QCoroTask>

#include <functional>

// Opens web addresses in the user's browser. Tests replace the opener to
// script a refusal or an error.
class UrlLauncher
{
public:
    // Answers whether the address was handed to a browser; may throw.
    using Opener = std::function<QCoro::Task<bool>(QUrl)>;

    static QCoro::Task<bool> launch(QUrl url);
    // An empty opener restores the desktop's own.
    static void setOpener(Opener opener);
};
