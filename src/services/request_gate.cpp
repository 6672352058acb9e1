#include "request_gate.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QSslSocket>
#include <QThreadPool>

void RequestGate::openWhenTlsReady()
{
    if (m_open || m_opening)
        return;
    m_opening = true;
    // Loading OpenSSL and setting it up takes tens of milliseconds and
    // megabytes; the first request would otherwise do it on the UI thread.
    QThreadPool::globalInstance()->start([gate = QPointer(this)] {
        QSslSocket::supportsSsl();
        // Posted to the application, which outlives the pool's tasks: the
        // gate itself may be gone by the time this runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [gate] {
                if (gate)
                    gate->open();
            },
            Qt::QueuedConnection);
    });
}

QCoro::Task<> RequestGate::passage()
{
    if (!m_open)
        co_await qCoro(this, &RequestGate::opened);
}

void RequestGate::open()
{
    if (m_open)
        return;
    m_open = true;
    Q_EMIT opened();
}
