#pragma once

#include <QDBusConnection>
#include <QObject>

// logind's word, on the system bus, that the machine has woken up. Only the
// owner of org.freedesktop.login1 is heard: anyone may send a signal.
class SleepWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SleepWatcher(QDBusConnection bus, QObject *parent = nullptr);

Q_SIGNALS:
    void resumed();

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);
};
