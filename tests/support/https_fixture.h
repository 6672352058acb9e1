#pragma once

#include "host_settings.h"
#include "https_server.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <chrono>
#include <future>

// What the fixture answers to one request target (path plus query).
struct FixtureReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // The answer is held back this long; the client's wait goes on meanwhile.
    std::chrono::milliseconds delay{0};
    QList<std::pair<QByteArray, QByteArray>> headers = {};
};

// A real HTTPS server on 127.0.0.1 with a certificate of a per-process test
// CA, answering per test. It runs in its own thread, so a delayed answer does
// not hold up the client under test.
class HttpsFixture
{
public:
    HttpsFixture();
    ~HttpsFixture();
    HttpsFixture(const HttpsFixture &) = delete;
    HttpsFixture &operator=(const HttpsFixture &) = delete;

    // "127.0.0.1:<port>"
    QString host() const { return m_host; }
    QString url(const QString &target) const { return QStringLiteral("https://") + m_host + target; }

    // Targets without an answer get 404 with an empty body.
    void answer(const QString &target, FixtureReply reply);
    QList<HttpsRequest> requests() const;
    QStringList targets() const;

    // Every host on this server, the test CA trusted.
    HostSettings hosts() const;
    static const LocalCa &testCa();

private:
    class Thread;
    HttpsReply respond(const HttpsRequest &request);

    mutable QMutex m_mutex;
    QHash<QString, FixtureReply> m_replies;
    QList<HttpsRequest> m_requests;
    QSemaphore m_stop;
    std::unique_ptr<Thread> m_thread;
    QString m_host;
};

// A port on 127.0.0.1 on which nothing listens.
quint16 closedPort();
