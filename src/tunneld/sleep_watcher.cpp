/*
 * Turns logind's PrepareForSleep signal on the given bus into resumed. If the subscription fails,
 * it logs the reason and the object stays silent.
 */
#include "sleep_watcher.h"

#include "console.h"

#include <QDBusError>

using namespace Qt::Literals::StringLiterals;

SleepWatcher::SleepWatcher(QDBusConnection bus, QObject *parent)
    : QObject(parent)
{
    // The connection follows the name's owner: logind may start after us.
    if (!bus.connect(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s,
                     u"PrepareForSleep"_s, this, SLOT(onPrepareForSleep(bool))))
        qCWarning(lcService).noquote() << (u"--- Resumes will not be noticed: "_s + bus.lastError().message()
                                           + u" ---"_s);
}

void SleepWatcher::onPrepareForSleep(bool goingToSleep)
{
    // true is sent just before sleeping and is ignored; false comes on waking.
    if (!goingToSleep)
        Q_EMIT resumed();
}
