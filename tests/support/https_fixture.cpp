/*
 * Runs one HttpsServer per fixture on its own thread, answering each request from a mutex-guarded
 * table of replies keyed by target and recording every request. The constructor blocks until the
 * thread hands back its port through a promise. The destructor releases the stop semaphore so
 * delayed replies end at once, then quits and joins the thread.
 */
#include "https_fixture.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

class HttpsFixture::Thread : public QThread
{
public:
    explicit Thread(HttpsFixture &fixture)
        : m_fixture(fixture)
    { }

    std::promise<quint16> port;

protected:
    void run() override
    {
        HttpsServer server([this](const HttpsRequest &request) { return m_fixture.respond(request); });
        // A port of 0 makes the constructor throw; the value is set before exec, which only
        // returns on quit.
        port.set_value(server.listen(testCa()));
        exec();
    }

private:
    HttpsFixture &m_fixture;
};

HttpsFixture::HttpsFixture()
    : m_thread(std::make_unique<Thread>(*this))
{
    testCa();
    auto port = m_thread->port.get_future();
    m_thread->start();
    const quint16 listening = port.get();
    if (listening == 0)
        throw std::runtime_error("The HTTPS fixture cannot listen");
    m_host = u"127.0.0.1:"_s + QString::number(listening);
}

HttpsFixture::~HttpsFixture()
{
    // Wakes a delayed answer at once.
    m_stop.release(1000);
    m_thread->quit();
    m_thread->wait();
}

const LocalCa &HttpsFixture::testCa()
{
    static QTemporaryDir folder;
    static const LocalCa ca = LocalCa::create(folder.path());
    return ca;
}

void HttpsFixture::answer(const QString &target, FixtureReply reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(target, std::move(reply));
}

QList<HttpsRequest> HttpsFixture::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList HttpsFixture::targets() const
{
    QStringList targets;
    for (const HttpsRequest &request : requests())
        targets << request.target();
    return targets;
}

HostSettings HttpsFixture::hosts() const
{
    return HostSettings{m_host, m_host, m_host, m_host, {testCa().caCertificate}};
}

HttpsReply HttpsFixture::respond(const HttpsRequest &request)
{
    FixtureReply reply{404, {}, {}, {}, {}};
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        reply = m_replies.value(request.target(), reply);
    }
    // Normally this wait times out after the delay; after the destructor's release it succeeds at
    // once, and the permit goes back for any other waiting reply.
    if (reply.delay.count() > 0 && m_stop.tryAcquire(1, int(reply.delay.count())))
        m_stop.release();
    return {reply.status, reply.body, reply.contentType, reply.headers};
}

quint16 closedPort()
{
    // The probe closes on return, so the port was free a moment ago and nothing listens on it now.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
