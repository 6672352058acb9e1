#pragma once

#include "api_service.h"
#include "console.h"
#include "https_fixture.h"
#include "run_task.h"
#include "sodium_token_sealer.h"
#include "storage_service.h"

#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// One test's world: a preferences file and key in a private folder, an API
// host and a panel host (two HTTPS fixtures), and the client pointed at them.
struct AccountEnv {
    explicit AccountEnv(std::chrono::milliseconds timeout = std::chrono::seconds(10))
        : store(std::make_unique<SodiumTokenSealer>(folder.filePath(QStringLiteral("token.key"))),
                folder.filePath(QStringLiteral("prefs.ini")))
        , api(store, hosts(), timeout)
    { }

    HostSettings hosts() const
    {
        HostSettings settings = apiHost.hosts();
        settings.panelHost = panelHost.host();
        return settings;
    }

    QTemporaryDir folder;
    HttpsFixture apiHost;
    HttpsFixture panelHost;
    StorageService store;
    ApiService api;
};

// Collects the console lines written while it lives.
struct ConsoleCapture {
    QStringList lines;
    ScopedConsoleSink sink{[this](const QString &line) { lines << line; }};

    QStringList starting(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }
};
